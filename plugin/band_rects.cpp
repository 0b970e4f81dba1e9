/*
 * Fills the filter record's in, out and mask rectangles, planes, rates and paddings for each way
 * the filter asks the host for pixels: one row band at a time, the whole filter rectangle, one
 * source rectangle, or scaled preview input. The band, whole-filter and scaled requests also
 * record the run's row bounds relative to the filter top, and set its work area. The rest sizes
 * and centres preview rectangles, renders the preview, and paces progress reports and abort checks
 * against the host's callbacks.
 */
#include "plugin/band_rects.h"

#include "host/host_suites.h"
#include "host/rect_path.h"
#include "plugin/globals_record.h"
#include "plugin/host_render.h"
#include "render/glue_compositor.h"
#include "render/render_run.h"
#include "render/run_services.h"

namespace {

constexpr int16_t kReplicatePadding = -1;  // the host replicates edge pixels
// 1.0 in 16.16 fixed point: one source pixel per output pixel.
constexpr Fixed16 kUnitRate = 65536;
// Host signature that RequestScaledInput compares against fr->hostSig.
constexpr FourCC kHostSigPsp8 = MakeFourCC('P', 'S', 'P', '8');

// Takes top, left, bottom, right, reorders them for SetRect16, and truncates each to 16 bits.
Rect MakeRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  Rect r{};
  SetRect16(&r, int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
  return r;
}

// A zero-size rect at a corner, used where no mask rows are wanted.
Rect EmptyRectAt(int32_t top, int32_t left) { return MakeRect(top, left, top, left); }

void MoveRect(Rect* r, int32_t dx, int32_t dy) { OffsetRect16(r, int16_t(dx), int16_t(dy)); }

int32_t RectWidth(const Rect& r) { return int32_t(r.right) - r.left; }
int32_t RectHeight(const Rect& r) { return int32_t(r.bottom) - r.top; }

// Covers every plane from 0 to planes - 1, so with 4 planes the high plane is 3.
void SetWholePlanes(FilterRecord* fr) {
  fr->inLoPlane = 0;
  fr->outLoPlane = 0;
  fr->inHiPlane = int16_t(fr->planes - 1);
  fr->outHiPlane = int16_t(fr->planes - 1);
}

void SetPaddings(FilterRecord* fr) {
  fr->inputPadding = kReplicatePadding;
  fr->outputPadding = kReplicatePadding;
  fr->maskPadding = kReplicatePadding;
}

// Rows of maskRect and inRect relative to the top of the filter rectangle.
void SetBandBounds(GlobalsRecord* globals) {
  const FilterRecord* fr = globals->filterRecord;
  RunRecord& run = globals->job.run;
  int32_t top = fr->filterRect.top;
  // Last rows are inclusive. Filter top 10 with inRect rows 19 to 20 gives first 9 and last 9, and
  // an empty mask at the top gives first 0 and last -1.
  run.maskFirstRow = fr->maskRect.top - top;
  run.maskLastRow = fr->maskRect.bottom - top - 1;
  run.inFirstRow = fr->inRect.top - top;
  run.inLastRow = fr->inRect.bottom - top - 1;
}

int32_t RunModeOf(const GlobalsRecord* globals) {
  const ParameterBlock* block = GetParameterBlock(globals);
  // Without a parameter block, the run counts as a host run.
  return block ? block->runMode : RunModeHost;
}

}  // namespace

void SetWorkArea(GlobalsRecord* globals, const Rect* rect, int32_t scale) {
  // Writes the preview scale only when there is a parameter block; the run's area is always set.
  if (ParameterBlock* block = GetParameterBlock(globals)) block->previewScale = scale;
  SetRunArea(&globals->job.run, rect);
}

// Asks the host for the single row the run is on, clamped into the filter rectangle, plus a mask
// band around it.
void SetNextBandRects(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  const Rect filter = fr->filterRect;
  SetWorkArea(globals, &filter, 1);
  int32_t rows = RectHeight(filter);
  fr->inRect = filter;
  fr->outRect = filter;
  fr->maskRect = EmptyRectAt(filter.top, filter.left);

  const RunRecord& run = globals->job.run;
  int32_t offset = run.currentRow;
  // Filter rows 10 to 20 with currentRow 15 give offset 9 and row 19, so in and out cover rows 19
  // to 20.
  if (offset > rows - 1) offset = rows - 1;
  if (offset < 0) offset = 0;
  int32_t row = filter.top + offset;
  fr->inRect.top = fr->outRect.top = int16_t(row);
  fr->inRect.bottom = fr->outRect.bottom = int16_t(row + 1);

  // The mask band covers rows row - 2 to row + 1 where the filter allows.
  if (fr->haveMask) {
    // In the same example the top is max(17, 10) = 17 and the bottom min(21, 20) = 20, giving mask
    // rows 17 to 19; a bottom at or above the top gets one row.
    int32_t top = row - 2 < filter.top ? filter.top : row - 2;
    int32_t bottom = row + 2 > filter.bottom ? filter.bottom : row + 2;
    if (bottom <= top) bottom = top + 1;
    fr->maskRect = MakeRect(top, filter.left, bottom, filter.right);
  }
  // Without bandRectsFollowRow no mask rows are asked for, even when there is a mask.
  if (!run.bandRectsFollowRow) fr->maskRect = EmptyRectAt(filter.top, filter.left);

  SetWholePlanes(fr);
  fr->inputRate = kUnitRate;
  fr->maskRate = kUnitRate;
  SetPaddings(fr);
  SetBandBounds(globals);
  // In export the mask rect is moved by the saved filter rect's left and top after the band bounds
  // were recorded from the unmoved rect.
  if (run.mode == RunModeExport) {
    MoveRect(&fr->maskRect, globals->savedFilterRect.left, globals->savedFilterRect.top);
  }
}

// Asks for the whole filter rectangle at once at scale 1, with the same mask rules as the band
// request.
void SetWholeFilterRects(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  const Rect filter = fr->filterRect;
  SetWorkArea(globals, &filter, 1);
  fr->inRect = filter;
  fr->outRect = filter;
  fr->maskRect = fr->haveMask ? filter : EmptyRectAt(filter.top, filter.left);
  if (!globals->job.run.bandRectsFollowRow) fr->maskRect = EmptyRectAt(filter.top, filter.left);
  SetWholePlanes(fr);
  fr->inputRate = kUnitRate;
  fr->maskRate = kUnitRate;
  SetPaddings(fr);
  SetBandBounds(globals);
}

// rect is relative to the filter rectangle's top-left and is moved into host coordinates. out is a
// 1x1 rect at that corner, and no mask is asked for. The work area and band bounds are left as
// they were.
void RequestSourceRect(GlobalsRecord* globals, const Rect* rect) {
  FilterRecord* fr = globals->filterRecord;
  const Rect filter = fr->filterRect;
  fr->inRect = *rect;
  MoveRect(&fr->inRect, filter.left, filter.top);
  fr->maskRect = EmptyRectAt(filter.top, filter.left);
  fr->outRect = MakeRect(filter.top, filter.left, filter.top + 1, filter.left + 1);
  SetWholePlanes(fr);
  fr->inputRate = kUnitRate;
  fr->maskRate = kUnitRate;
  SetPaddings(fr);
}

// Preview input at n source pixels per pixel: the filter rect is panned, clipped, passed through
// ScaleRect with 1 and n, and cut to previewRect's size. Without sampling, n falls to 1.
void RequestScaledInput(GlobalsRecord* globals, int32_t n) {
  FilterRecord* fr = globals->filterRecord;
  SetWholePlanes(fr);
  if (HostLacksSampling(globals)) {
    n = 1;
    if (ParameterBlock* block = GetParameterBlock(globals)) block->previewScale = 1;
  }
  const ParameterBlock* block = GetParameterBlock(globals);
  int32_t panX = block ? block->previewPanX : 0;
  int32_t panY = block ? block->previewPanY : 0;
  const Rect filter = fr->filterRect;

  Rect in = filter;
  MoveRect(&in, panX, panY);
  ClipRect(&in, &filter);
  ScaleRect(&in, 1, n);
  if (RectWidth(in) > RectWidth(globals->previewRect)) in.right = int16_t(in.left + RectWidth(globals->previewRect));
  if (RectHeight(in) > RectHeight(globals->previewRect)) {
    in.bottom = int16_t(in.top + RectHeight(globals->previewRect));
  }
  fr->inRect = in;
  fr->outRect = in;
  fr->maskRect = in;
  // out keeps in's size but starts at the filter rectangle's top-left.
  MoveRect(&fr->outRect, filter.left - in.left, filter.top - in.top);
  // For that host when scaling, the mask rect is first moved to start at 0,0 and then moved by the
  // pan divided by n.
  if (fr->hostSig == kHostSigPsp8 && n > 1) {
    MoveRect(&fr->maskRect, -fr->maskRect.left, -fr->maskRect.top);
    MoveRect(&fr->maskRect, panX / n, panY / n);
  }
  // Gives n in 16.16, so n = 4 gives 262144.
  fr->inputRate = Fixed16(uint32_t(n) << 16);
  fr->maskRate = fr->inputRate;
  SetPaddings(fr);
  SetBandBounds(globals);

  if (fr->advanceState) {
    // A start whose render a host's job replaces reads its source and no
    // more: the scaled input is not delivered.
    const HostError result = globals->renderJob == kRenderJobHeld ? kNoErr : CallAdvanceState(fr->advanceState);
    // The result is stored either way; only a success sets the work area to the delivered in rect
    // at scale n.
    SetResult(globals, result);
    if (result == kNoErr) {
      const Rect delivered = fr->inRect;
      SetWorkArea(globals, &delivered, n);
    }
  }
}

void EmptyHostRects(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  fr->inRect = MakeRect(0, 0, 0, 0);
  fr->outRect = MakeRect(0, 0, 0, 0);
  fr->maskRect = MakeRect(0, 0, 0, 0);
}

// A missing callback counts as success.
HostError CallAdvanceState(AdvanceStateProc advanceState) { return advanceState ? advanceState() : kNoErr; }

bool HostHasAdvanceState(const GlobalsRecord* globals) {
  return AdvanceStateAvailable(globals->filterRecord->advanceState);
}

bool HostCanPreview(const GlobalsRecord* globals) {
  const FilterRecord* fr = globals->filterRecord;
  return AdvanceStateAvailable(fr->advanceState) && DisplayPixelsAvailable(fr->displayPixels);
}

// True when the host cannot preview or reports no sampling support.
bool HostLacksSampling(const GlobalsRecord* globals) {
  return !HostCanPreview(globals) || globals->filterRecord->samplingSupport == 0;
}

// The scale is the larger of the two per-side ceilings of image size over the smaller of the image
// and preview sides. An image of 1000x600 with a 300x300 preview gives 4 and 2, so 4. preview
// becomes the image passed through ScaleRect with 1 and s. previewReduction keeps s even when the
// host lacks sampling and *scale is 1.
void ComputePreviewScale(const Rect* image, Rect* preview, int32_t* scale, GlobalsRecord* globals) {
  int32_t wi = RectWidth(*image);
  int32_t hi = RectHeight(*image);
  int32_t a = wi < RectWidth(*preview) ? wi : RectWidth(*preview);
  int32_t b = hi < RectHeight(*preview) ? hi : RectHeight(*preview);
  // An empty image or preview would divide by zero: count such a side as 1.
  if (a < 1) a = 1;
  if (b < 1) b = 1;
  int32_t sx = (wi + a - 1) / a;
  int32_t sy = (hi + b - 1) / b;
  int32_t s = sx > sy ? sx : sy;
  if (s < 1) s = 1;
  CopyRect16(preview, image);
  ScaleRect(preview, 1, s);
  globals->previewReduction = s;
  *scale = HostLacksSampling(globals) ? 1 : s;
}

// Shrinks rect by 2 on every side and cuts its width and height to those of bounds; the position
// of bounds is not used.
void FitPreviewRect(GlobalsRecord* /*globals*/, const Rect* bounds, const Rect* rect, Rect* out) {
  Rect r = *rect;
  InsetRect16(&r, 2, 2);
  if (RectWidth(r) > RectWidth(*bounds)) r.right = int16_t(r.left + RectWidth(*bounds));
  if (RectHeight(r) > RectHeight(*bounds)) r.bottom = int16_t(r.top + RectHeight(*bounds));
  *out = r;
}

// Uses integer halves: a 100x50 rect centred on (0, 0, 300, 200) gets left 150 - 50 = 100 and top
// 100 - 25 = 75.
void CentreRectOn(Rect* rect, const Rect* on) {
  int32_t width = RectWidth(*rect);
  int32_t height = RectHeight(*rect);
  int32_t left = (int32_t(on->left) + on->right) / 2 - width / 2;
  int32_t top = (int32_t(on->top) + on->bottom) / 2 - height / 2;
  *rect = MakeRect(top, left, top + height, left + width);
}

void RenderPreviewImage(GlobalsRecord* globals) {
  // The preview is marked invalid first, so it stays invalid when the host cannot preview.
  if (globals->workRecord) globals->workRecord->previewValid = 0;
  GetRunServices().showBusyCursor();
  if (HostCanPreview(globals)) RenderWholeImage(globals);
  GetRunServices().restoreArrowCursor();
}

uint8_t GetMaskValue(int32_t x, int32_t y, const GlobalsRecord* globals) {
  return HostMaskValue(globals->filterRecord, &globals->job.run, x, y);
}

// The host hears every 32nd call, the first (done 0) and every call whose
// value moved on by 5 or more since the previous one.
static void ReportThrottled(GlobalsRecord* globals, int32_t done, int32_t total) {
  WorkRecord* work = globals->workRecord;
  if (!work) return;
  // The tick counts 0 to 31, and the mask wraps 32 back to 0, so the 33rd call after a report is
  // heard. A jump of done from 10 to 15 resets the tick and reports at once.
  work->progressTick &= 31;
  if (int64_t(done) - work->lastProgress >= 5) work->progressTick = 0;
  if (work->progressTick == 0 || done == 0) {
    if (ProgressProc progress = globals->filterRecord->progressProc) progress(done, total);
  }
  work->progressTick += 1;
  work->lastProgress = done;
}

// Host runs report through the throttled host callback and export runs through the run services'
// percent display; other modes report nothing.
void ReportProgress(GlobalsRecord* globals, int32_t runMode, int32_t done, int32_t total, int32_t passes) {
  if (runMode == RunModeHost) ReportThrottled(globals, done, total);
  if (runMode == RunModeExport) GetRunServices().showProgressPercent(globals, done, total, passes);
}

// Takes the mode from the parameter block, or a host run when there is none.
void ReportProgressSource(GlobalsRecord* globals, int32_t done, int32_t total) {
  if (RunModeOf(globals) == RunModeHost) ReportThrottled(globals, done, total);
}

// Preview runs never abort. Other runs ask the host only when the tick wraps to 0, once every 32nd
// call, and a non-zero low byte of the callback's result means abort.
bool TestAbort(GlobalsRecord* globals, int32_t runMode) {
  if (runMode == RunModePreview) return false;
  WorkRecord* work = globals->workRecord;
  if (!work) return false;
  work->abortTick = (work->abortTick + 1) & 31;
  if (work->abortTick != 0) return false;
  AbortProc abort = globals->filterRecord->abortProc;
  return abort && (abort() & 0xff) != 0;
}
