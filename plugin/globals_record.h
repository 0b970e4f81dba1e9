// The per-run globals record kept in the host's data handle, and the large
// work record that the start phase allocates behind it.
#pragma once

#include <cstdint>

#include "export/export_context.h"
#include "host/host_records.h"
#include "host/parameter_block.h"
#include "image/filter_tables.h"
#include "image/image_record.h"
#include "nets/net_services.h"
#include "render/render_job.h"
#include "render/renderer.h"
#include "render/run_record.h"
#include "settings/memory_dots.h"
#include "settings/undo_files.h"

struct WorkRecord;

// Blocks the start phase takes from the host beside the run's buffers and
// gives back with them: one of 32 bytes and four of 16 after the column
// records, two of 16 after the work record. Nothing reads them; the host
// sees them taken and freed among the others, in that order.
constexpr int32_t kReserveBlockCount = 7;
constexpr int32_t kReserveBlockBytes = 16;

// A job a host runs in place of the render (see RunInPlaceOfRender): none,
// held (the start ends where the render would begin, asking the host for no
// rows) and ready (the start got there; the job may run).
enum RenderJobState : uint8_t { kNoRenderJob = 0, kRenderJobHeld = 1, kRenderJobReady = 2 };

struct GlobalsRecord {
  HostError* resultPtr;        // the host's result word of the current call
  FilterRecord* filterRecord;  // the host's filter record of the current call
  Rect previewRect;
  int32_t previewReduction;
  WorkRecord* workRecord;
  // The job that the host's rectangles serve: the final render between the
  // continue calls, or the dialog's preview.
  RenderJob job;
  ExportProgress exportProgress;  // the layers of the running export job
  int32_t wideRowLength;
  Rect savedFilterRect;
  // The filter rectangle's width and height plus 3 (ComputeRowStrides).
  int32_t strideA;
  int32_t strideC;
  int32_t filterWidth;
  int32_t filterHeight;
  uint8_t firstRunFlag;
  // Host-buffer slots (0 when the block came from the fallback heap or none).
  BufferId reserveSlots[kReserveBlockCount];
  BufferId workRecordSlot;
  void* reserveBlocks[kReserveBlockCount];
  int32_t dialogOutcome;  // 1 after OK, 2 after Cancel
  int32_t undoIndex;
  void* mainDialogWindow;
  uint8_t dialogFlag;
  RenderJobState renderJob;
  // What the render keeps across runs: the session's images, meshes, column
  // records and tables, and the row pipeline and its workers. The globals
  // start cleared, and the pipeline is heap memory: the host may move the
  // record between calls.
  Renderer renderer;
};

// The render's tables, then the dialog's part.
struct WorkRecord : RenderTables {
  uint32_t workImageFlags[2];
  UndoSlots undoSlots;
  uint32_t previewValid;
  uint16_t dotControlIds[kMemoryDotCount];
  uint16_t dotStates[kMemoryDotCount];
  int32_t selectedDots[2];
  uint32_t dotWords[kMemoryDotCount];
};

// Clears every buffer slot and pointer and initialises the image records empty.
void ResetBufferSlots(GlobalsRecord* globals);
// Re-points the records inside the globals at the globals' present address
// and at this call's filter record; the host may move the globals handle
// while it is unlocked between calls. BindRendererHost follows it.
void RefreshGlobalsPointers(GlobalsRecord* globals);

// The filter record's bufferProcs and handleProcs of the current call.
const BufferProcs* RunBufferProcs(const GlobalsRecord* globals);
const HandleProcs* RunHandleProcs(const GlobalsRecord* globals);
// The block this call's filter record holds and the globals' thumbnail
// image (no block without globals).
SettingsWithThumbnail GlobalsSettings(GlobalsRecord* globals);
// What an export run in this call works with: the renderer, the settings
// block with the thumbnail image, the filter rectangle the start saved, the
// export counters and the memory dots' marks.
ExportContext ExportContextOf(GlobalsRecord* globals);
// Writes a code to the host's result word.
void SetResult(GlobalsRecord* globals, HostError code);
HostError GetResult(const GlobalsRecord* globals);

// The settings block of this call's filter record (GetParameterBlock of it).
ParameterBlock* GetParameterBlock(const GlobalsRecord* globals);
// The creation values of a new block (before SetDefaultSettings).
void SetParameterBlockCreationValues(ParameterBlock* block, GlobalsRecord* globals);
