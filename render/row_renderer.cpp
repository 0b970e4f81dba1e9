#include "render/row_renderer.h"

#include <cstdint>
#include <cstring>

#include "host/host_memory.h"
#include "host/parameter_block.h"
#include "render/column_record.h"
#include "render/glue_compositor.h"
#include "render/render_job.h"
#include "render/renderer.h"
#include "render/row_pipeline.h"
#include "render/run_record.h"
#include "render/source_acquisition.h"

namespace {

constexpr HostError kNoHostBuffers = -108;

// Records the column array can hold.
int32_t ColumnCapacity(const Renderer* renderer) {
  if (renderer->columnRecords == nullptr) return 0;
  return renderer->columnRecordBufferSize / int32_t(sizeof(ColumnRecord));
}

// An export target may be wider than the host's rectangle that sized the
// column array: the array grows (cleared) before the first row.
bool EnsureColumnCapacity(Renderer* renderer, int32_t records) {
  if (ColumnCapacity(renderer) >= records) return true;
  const int64_t bytes = int64_t(records) * int64_t(sizeof(ColumnRecord));
  if (bytes > INT32_MAX) return false;
  const BufferProcs* procs = RenderBufferProcs(renderer);
  FreeBuffer(&renderer->columnRecords, &renderer->columnRecordSlot, procs);
  renderer->columnRecordBufferSize = 0;
  renderer->columnRecords = AllocBuffer(bytes, &renderer->columnRecordSlot, procs);
  if (renderer->columnRecords == nullptr) return false;
  std::memset(renderer->columnRecords, 0, size_t(bytes));
  renderer->columnRecordBufferSize = int32_t(bytes);
  renderer->columnRecordCount = records;
  return true;
}

}  // namespace

void EnsurePixelRecordBuffer(Renderer* renderer, int32_t width) {
  renderer->columnRecordCount = width + 4;
  int64_t need = int64_t(renderer->columnRecordCount) * kColumnRecordBytes;
  if (need <= renderer->columnRecordBufferSize) return;
  const BufferProcs* procs = RenderBufferProcs(renderer);
  FreeBuffer(&renderer->columnRecords, &renderer->columnRecordSlot, procs);
  renderer->columnRecordBufferSize = int32_t(need);
  renderer->columnRecords = AllocBuffer(need, &renderer->columnRecordSlot, procs);
  // Out of memory is the host's memory code, not a cancel.
  if (!renderer->columnRecords) SetRenderResult(renderer, kMemFullErr);
}

void RenderOutputRow(Renderer* renderer, RenderJob* job) {
  const RunRecord* run = &job->run;
  const RenderHost& host = renderer->host;
  const FilterRecord* fr = RenderDocument(renderer);
  if (fr == nullptr || GetParameterBlock(fr) == nullptr) {
    SetRenderResult(renderer, kNoHostBuffers);
    return;
  }
  // The host's buffers are needed where the row is written into them; an
  // export pass writes its own image.
  const bool toHost = run->mode != RunModeExport;
  if (toHost && (host.rowsReady == nullptr || !host.rowsReady(host.context))) {
    SetRenderResult(renderer, kNoHostBuffers);
    return;
  }
  const int32_t width = TargetWidth(fr, run);
  if (width < 1) return;
  const int32_t r = run->currentRow;
  // The run's column array must be there, as wide as the target; the bands
  // keep their own records.
  if (r == 0 && !EnsureColumnCapacity(renderer, width + 4)) {
    SetRenderResult(renderer, kMemFullErr);
    return;
  }
  if (ColumnCapacity(renderer) < width + 2) {
    SetRenderResult(renderer, kMemFullErr);
    return;
  }
  if (r == 0 && !StartRowPipeline(renderer, job)) {
    SetRenderResult(renderer, kMemFullErr);
    return;
  }
  const float* pixels = PipelineRow(renderer, r);
  if (pixels == nullptr) return;

  if (toHost) {
    if (host.writeRow != nullptr) host.writeRow(host.context, job, r, pixels, width);
  } else {
    CompositeJobRow(renderer, job, r, pixels, width);
  }
  if (r >= run->rowTotal - 1) StopRowPipeline(renderer);
}
