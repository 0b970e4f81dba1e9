/*
 * Implements the renderer's host callbacks over the globals record and drives the two renders
 * whose rows go to the host. BindRendererHost fills the RenderHost table with the adapters below;
 * each adapter recovers the globals from the context pointer, and tiles are read by writing a
 * request into the host's rectangles and calling advanceState. StartRender prepares the final
 * render and leaves the first band's rectangles for the host, after which the continue phase steps
 * the rows. RenderWholeImage prepares, renders every row and finishes in one call for the preview.
 * Both renders first call AcquireSourceImage, which reads the source once and restores the host's
 * rectangles and scale afterwards.
 */
#include "plugin/host_render.h"

#include "host/host_memory.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "render/glue_compositor.h"
#include "render/render_run.h"
#include "render/run_services.h"

namespace {

GlobalsRecord* Shell(void* context) { return static_cast<GlobalsRecord*>(context); }

const FilterRecord* HostDocument(void* context) { return Shell(context)->filterRecord; }

HostError HostResult(void* context) { return GetResult(Shell(context)); }

void SetHostResult(void* context, HostError code) { SetResult(Shell(context), code); }

// The request overwrites the host's rectangles. The host's code goes both to the caller and into
// the result word, so later GetResult checks also see a refused tile.
HostError ReadHostTile(void* context, const Rect* rect) {
  GlobalsRecord* globals = Shell(context);
  RequestSourceRect(globals, rect);
  const HostError result = CallAdvanceState(globals->filterRecord->advanceState);
  SetResult(globals, result);
  return result;
}

bool HostRowsReady(void* context) {
  const FilterRecord* fr = Shell(context)->filterRecord;
  // Rows can be written only once the host has delivered both its input and its output buffer for
  // the band.
  return fr->inData != nullptr && fr->outData != nullptr;
}

void WriteHostRow(void* context, const RenderJob* job, int32_t row, const float* pixels, int32_t width) {
  CompositeJobRow(&Shell(context)->renderer, job, row, pixels, width);
}

void ReportHostProgress(void* context, int32_t runMode, int32_t done, int32_t total) {
  GlobalsRecord* globals = Shell(context);
  // The pass count handed on is the export's layer total.
  GetRunServices().reportProgress(globals, runMode, done, total, globals->exportProgress.layerTotal);
}

bool TestHostAbort(void* context, int32_t runMode) { return GetRunServices().testAbort(Shell(context), runMode); }

// Hosts that redraw their own window slowly see the preview every 100 rows.
bool HostShowsRowsSlowly(FourCC hostSig) {
  // Matches exactly two host signatures.
  return hostSig == MakeFourCC('8', 'B', 'I', 'M') || hostSig == MakeFourCC('8', 'E', 'L', 'E');
}

void ShowHostRows(void* context, int32_t row) {
  GlobalsRecord* globals = Shell(context);
  if (!HostCanPreview(globals)) return;
  // For these hosts only rows 99, 199, 299 and so on are shown, so row 150 returns here.
  if (HostShowsRowsSlowly(globals->filterRecord->hostSig) && row % 100 != 99) return;
  GetRunServices().showRows(globals, row);
}

}  // namespace

void BindRendererHost(GlobalsRecord* globals) {
  RenderHost& host = globals->renderer.host;
  host.context = globals;
  host.document = HostDocument;
  host.result = HostResult;
  host.setResult = SetHostResult;
  host.readTile = ReadHostTile;
  host.rowsReady = HostRowsReady;
  host.writeRow = WriteHostRow;
  host.reportProgress = ReportHostProgress;
  host.testAbort = TestHostAbort;
  host.showRows = ShowHostRows;
  // The renderer's tables are the work record itself, so they are null until the start phase has
  // allocated it.
  globals->renderer.tables = globals->workRecord;
}

void TakeHostJobSettings(const GlobalsRecord* globals, RenderJob* job) {
  job->settings = *GetParameterBlock(globals);
  const Rect& output = globals->savedFilterRect;
  // Example: a rectangle with left 10 and right 110 gives an output width of 100.
  job->outputWidth = int32_t(output.right) - output.left;
  job->outputHeight = int32_t(output.bottom) - output.top;
  // Without a filter record the source is taken to be as large as the saved output.
  const Rect& source = globals->filterRecord != nullptr ? globals->filterRecord->filterRect : output;
  job->sourceWidth = int32_t(source.right) - source.left;
  job->sourceHeight = int32_t(source.bottom) - source.top;
}

void StartRender(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  RunRecord* run = &globals->job.run;
  *run = RunRecord{};
  run->mode = RunModeHost;
  ClearPreviewPan(globals);
  BuildRunTables(&globals->renderer);
  AcquireSourceImage(globals);
  // Nothing is prepared or rendered from a source that could not be read.
  if (GetResult(globals) != kNoErr) return;
  // The rectangle is saved only after the source has been read. TakeHostJobSettings below reads it
  // for the output size, so this line must come first.
  globals->savedFilterRect = fr->filterRect;
  const Rect filter = fr->filterRect;
  SetWorkArea(globals, &filter, 1);
  TakeHostJobSettings(globals, &globals->job);
  PrepareRender(&globals->renderer, &globals->job);
  if (GetResult(globals) != kNoErr) return;
  // Set after preparation so that SetNextBandRects requests the band of the current row.
  // HandleStartSelector then has the host deliver it through advanceState.
  run->bandRectsFollowRow = 1;
  SetNextBandRects(globals);
}

void RenderWholeImage(GlobalsRecord* globals) {
  AcquireSourceImage(globals);
  if (GetResult(globals) != kNoErr) return;
  // The work area is what the host delivered last (RequestScaledInput).
  RunRecord* run = &globals->job.run;
  run->mode = RunModePreview;
  run->target = nullptr;
  // The preview's input and mask rows span exactly the clipped rows.
  run->maskFirstRow = run->inFirstRow = run->clipFirstRow;
  run->maskLastRow = run->inLastRow = run->clipLastRow;
  Renderer* renderer = &globals->renderer;
  BuildRunTables(renderer);
  TakeHostJobSettings(globals, &globals->job);
  PrepareRender(renderer, &globals->job);
  // Rows are rendered only when preparation succeeded, the host can preview and it delivered input
  // data.
  if (GetResult(globals) == kNoErr && HostCanPreview(globals) && globals->filterRecord->inData) {
    RenderAllRows(renderer, &globals->job);
  }
  // What the preparation built goes back whether or not rows were rendered.
  FinishRender(renderer, &globals->job);
}

void AcquireSourceImage(GlobalsRecord* globals) {
  ParameterBlock* block = GetParameterBlock(globals);
  // InitStartState clears sourceLoaded at every start, so the source is read once per invocation.
  if (block->sourceLoaded) return;
  const int32_t pixelMode = SourcePixelMode(globals->filterRecord);
  if (pixelMode == kUnknownPixelKind) {
    // A document we cannot read in a known pixel kind is refused, never read
    // into buffers of another size.
    GetRunServices().refuseDocumentMode();
    SetResult(globals, kRefusedByAlert);
    return;
  }
  const Rect filter = globals->filterRecord->filterRect;
  // A session image that cannot be created for the filter area sets its own result code, and
  // nothing is read.
  if (!CreateSessionImage(&globals->renderer.images[0], int32_t(filter.right) - filter.left,
                          int32_t(filter.bottom) - filter.top, pixelMode)) {
    SetResult(globals, kSourceImageUnavailable);
    return;
  }
  ReadSourceTiles(globals);
}

void ReadSourceTiles(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  ParameterBlock* block = GetParameterBlock(globals);
  // Working at scale 1 and making the tile requests overwrite the host's in, out and mask
  // rectangles and the preview scale. These are saved here and put back after a successful read,
  // then the input is asked for again at the old scale.
  const Rect savedIn = fr->inRect;
  const Rect savedOut = fr->outRect;
  const Rect savedMask = fr->maskRect;
  const int32_t savedScale = block->previewScale;
  const Rect filter = fr->filterRect;
  SetWorkArea(globals, &filter, 1);
  // A tile the host refused leaves its code in the result word.
  if (ReadSourceImage(&globals->renderer, block->inputProjection) != kNoErr) return;
  // After the read, progress is reported as 1 of 100.
  ReportProgressSource(globals, 1, 100);
  block->sourceLoaded = 1;
  fr->inRect = savedIn;
  fr->outRect = savedOut;
  fr->maskRect = savedMask;
  block->previewScale = savedScale;
  RequestScaledInput(globals, savedScale);
}

void GetOutputSize(GlobalsRecord* globals, float* w, float* h, float* aspect) {
  const Rect& r = globals->savedFilterRect;
  *w = float(r.right - r.left);
  *h = float(r.bottom - r.top);
  *aspect = *h / *w;
}

void CompositeGluePixel(int32_t x, int32_t y, const float colour[4], GlobalsRecord* globals) {
  CompositeTarget target;
  const ParameterBlock* block = GetParameterBlock(globals);
  if (block == nullptr) return;
  const int32_t* tent = globals->workRecord != nullptr ? globals->workRecord->tentTable : nullptr;
  // The target is rebuilt for every pixel, so a change in the glue setting or in the run takes
  // effect on the next pixel.
  PrepareCompositeTargetFor(globals->filterRecord, &globals->job.run, block->glue, tent, &target);
  CompositeTargetPixel(&target, x, y, colour);
}

void CompositePixel(int32_t x, int32_t y, const float colour[4], GlobalsRecord* globals) {
  CompositeGluePixel(x, y, colour, globals);
}

void FreeRunBuffers(GlobalsRecord* globals) {
  Renderer& r = globals->renderer;
  ReleaseRunTables(&r);
  // The blocks go back in this fixed order: reserves 0 and 1, the column records, the thumbnail,
  // reserves 2 to 4, the work record, reserves 5 and 6, then the session images.
  const BufferProcs* procs = RunBufferProcs(globals);
  GlobalsRecord& g = *globals;
  FreeBuffer(&g.reserveBlocks[0], &g.reserveSlots[0], procs);
  FreeBuffer(&g.reserveBlocks[1], &g.reserveSlots[1], procs);
  FreeBuffer(&r.columnRecords, &r.columnRecordSlot, procs);
  FreeImageRecord(&r.thumbnailImage);
  for (int32_t i = 2; i < 5; ++i) FreeBuffer(&g.reserveBlocks[i], &g.reserveSlots[i], procs);
  // The work record is passed through a local void pointer, so the field and the renderer's tables
  // are nulled by hand afterwards, leaving no pointer into the freed block.
  void* work = g.workRecord;
  FreeBuffer(&work, &g.workRecordSlot, procs);
  g.workRecord = nullptr;
  r.tables = nullptr;
  for (int32_t i = 5; i < kReserveBlockCount; ++i) FreeBuffer(&g.reserveBlocks[i], &g.reserveSlots[i], procs);
  for (ImageRecord& image : r.images) FreeImageRecord(&image);
}

void FailRunAllocation(GlobalsRecord* globals) {
  // The failure code is written before the host's rectangles are emptied, so the host gets neither
  // a code nor a request for more rows from the failed run.
  SetResult(globals, kRunAllocationFailed);
  EmptyHostRects(globals);
}

void ClearPreviewPan(GlobalsRecord* globals) {
  ParameterBlock* block = GetParameterBlock(globals);
  block->previewPanX = 0;
  block->previewPanY = 0;
}
