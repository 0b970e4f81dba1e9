/*
 * Shows the main dialog's preview by handing the host's output buffer to its displayPixels
 * callback, converting 16-bit and float samples to 8 bits first. The area inside control 18 is
 * framed, the buffer is centred in it, and the white outside is filled around a smaller image.
 * Zooming and panning only change the parameter block's previewScale and pan offsets, then ask the
 * host for input at that scale again. TransferHostRow then composites that input over a
 * checkerboard through the selection mask and the transparency into the output buffer, and
 * DrawPreview shows the result. During a render, ShowOutputInPreview shows the rows finished so
 * far and first notifies an optional observer.
 */
#include "ui/preview_display.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/host_memory.h"
#include "host/host_suites.h"
#include "host/parameter_block.h"
#include "host/rect_path.h"
#include "image/channel_scale.h"
#include "image/sample_edge.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "render/glue_compositor.h"
#include "ui/control_table.h"
#include "ui/control_values.h"
#include "ui/dialog_geometry.h"
#include "ui/dialog_services.h"
#include "ui/main_dialog_state.h"

namespace {

// The image is drawn 2 pixels inside the control on each side, and the frame sits 1 pixel outside
// that inset area.
constexpr int32_t kPreviewInset = 2;
constexpr RgbColour kFrameColour = {0, 0, 0};
constexpr RgbColour kOutsideColour = {255, 255, 255};

// The Rect fields are widened to int32_t before subtracting, so the difference is computed in 32
// bits.
int32_t Width(const Rect& r) { return int32_t(r.right) - r.left; }
int32_t Height(const Rect& r) { return int32_t(r.bottom) - r.top; }

// Counts as 16-bit only when both the mode is 16-bit and the host depth is 16; IsFloatMode, by
// contrast, is true on depth 32 alone.
bool IsSixteenBitMode(int32_t mode, int32_t depth) {
  return (mode == kImageModeGray16 || mode == kImageModeRGB48) && depth == 16;
}
bool IsFloatMode(int32_t mode, int32_t depth) {
  return mode == kImageModeRGB96 || mode == kImageModeGray32 || depth == 32;
}

// The 8-bit image mode a converted deep map is shown in.
int32_t EightBitModeOf(int32_t mode) {
  // Gray16 and Gray32 are shown as greyscale; every other mode, RGB48 and RGB96 included, is shown
  // as RGB.
  switch (mode) {
    case kImageModeGray16:
    case kImageModeGray32:
      return kImageModeGrayScale;
    default:
      return kImageModeRGBColor;
  }
}

ParameterBlock* BlockOf(const MainDialog* dialog) { return GetParameterBlock(dialog->globals); }

// Set through SetPreviewRowObserver and called at the start of every ShowOutputInPreview, before
// any check for an open dialog.
PreviewRowObserver gRowObserver = nullptr;

}  // namespace

uint8_t SixteenBitToDisplayByte(uint16_t sample) { return uint8_t(Host16ToByte(sample)); }


HostError DisplayRowsThroughHost(GlobalsRecord* globals, const PSPixelMap* map, const Rect32* source,
                                 int32_t destinationRow, int32_t destinationColumn, void* deviceContext) {
  const FilterRecord* fr = globals ? globals->filterRecord : nullptr;
  // No callback, map, source or drawing context means nothing is drawn and no error is reported.
  if (!fr || !map || !source || !DisplayPixelsAvailable(fr->displayPixels) || !deviceContext) return kNoErr;
  PSPixelMap shown = *map;
  // A map whose left edge lies past its right is shown with the two swapped.
  if (shown.bounds.left > shown.bounds.right) std::swap(shown.bounds.left, shown.bounds.right);
  const bool sixteen = IsSixteenBitMode(map->imageMode, fr->depth);
  const bool floats = !sixteen && IsFloatMode(map->imageMode, fr->depth);
  // 8-bit maps need no conversion and go to the host unchanged.
  if (!sixteen && !floats) return fr->displayPixels(&shown, source, destinationRow, destinationColumn, deviceContext);

  // Only the rows and columns asked for are converted; the converted map
  // holds exactly them.
  Rect32 part = *source;
  // The source is clipped to the map's bounds. For example, with source.top 5 and bounds.top 10,
  // conversion starts at row 10, and the destination row is shifted down by 5 at the call below.
  if (part.left < shown.bounds.left) part.left = shown.bounds.left;
  if (part.top < shown.bounds.top) part.top = shown.bounds.top;
  if (part.right > shown.bounds.right) part.right = shown.bounds.right;
  if (part.bottom > shown.bounds.bottom) part.bottom = shown.bounds.bottom;
  const int32_t width = part.right - part.left;
  const int32_t height = part.bottom - part.top;
  // colBytes is used here as the number of samples per pixel. Each converted sample becomes one
  // byte, so an output row is width × samples bytes.
  const int32_t samples = shown.colBytes;  // samples a pixel
  const int32_t sampleBytes = sixteen ? 2 : 4;
  if (width <= 0 || height <= 0 || samples <= 0 || !map->baseAddr) return kNoErr;
  const int64_t rowBytes = int64_t(width) * samples;
  BufferId slot = 0;
  // The buffer comes from the host's buffer procedures and is released after displayPixels
  // returns. A failed allocation shows nothing and still answers kNoErr.
  void* buffer = AllocBuffer(rowBytes * height, &slot, RunBufferProcs(globals));
  if (!buffer) return kNoErr;  // nothing shown, nothing reported
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (int32_t y = 0; y < height; ++y) {
    // The input offset counts whole input rows and then sampleBytes per sample, because the source
    // samples are 2 or 4 bytes wide.
    const uint8_t* row = static_cast<const uint8_t*>(map->baseAddr) +
                         int64_t(part.top - shown.bounds.top + y) * map->rowBytes +
                         int64_t(part.left - shown.bounds.left) * samples * sampleBytes;
    uint8_t* dest = out + int64_t(y) * rowBytes;
    for (int64_t k = 0; k < rowBytes; ++k) {
      if (sixteen) {
        uint16_t v;
        std::memcpy(&v, row + k * 2, 2);
        dest[k] = SixteenBitToDisplayByte(v);
      } else {
        float v;
        std::memcpy(&v, row + k * 4, 4);
        dest[k] = uint8_t(FloatToByte(v));
      }
    }
  }
  // The converted map describes only the clipped part, with the 8-bit mode and the tight row
  // length of the temporary buffer.
  shown.bounds = part;
  shown.imageMode = EightBitModeOf(map->imageMode);
  shown.rowBytes = int32_t(rowBytes);
  shown.baseAddr = buffer;
  const HostError result = fr->displayPixels(&shown, &part, destinationRow + (part.top - source->top),
                                             destinationColumn + (part.left - source->left), deviceContext);
  FreeBuffer(&buffer, &slot, RunBufferProcs(globals));
  return result;
}

ItemRect GetPreviewArea(const MainDialog* dialog) {
  ItemRect r = GetControlRectInClient(dialog->port, kIdPreview);
  // A control no more than 4 pixels wide or high leaves an empty area. A 200 × 150 control gives a
  // 196 × 146 area.
  if (r.right - r.left <= 2 * kPreviewInset || r.bottom - r.top <= 2 * kPreviewInset) return ItemRect{0, 0, 0, 0};
  return ItemRect{r.left + kPreviewInset, r.top + kPreviewInset, r.right - kPreviewInset, r.bottom - kPreviewInset};
}

namespace {

// Steps 1 to 4 of drawing the preview: the frame, then the output buffer
// centred in the area. Answers the rectangle the image took (empty when
// nothing was shown).
// rows: how many rows of the buffer to show from its top (all when negative).
ItemRect ShowOutputBuffer(MainDialog* dialog, bool clearFirst, int32_t rows) {
  GlobalsRecord* globals = dialog->globals;
  const FilterRecord* fr = globals->filterRecord;
  const ItemRect area = GetPreviewArea(dialog);
  // An empty area draws nothing, not even the frame.
  if (area.right <= area.left) return ItemRect{0, 0, 0, 0};
  if (clearFirst) PortFillRect(dialog->port, area, kOutsideColour);
  PortFrameRect(dialog->port, ItemRect{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1}, kFrameColour);
  // The frame is drawn even when the host has no output buffer yet.
  if (!fr || !fr->outData) return ItemRect{0, 0, 0, 0};
  const Rect out = fr->outRect;
  const int32_t width = Width(out);
  const int32_t height = Height(out);
  if (width <= 0 || height <= 0) return ItemRect{0, 0, 0, 0};
  // Centring example: with area.left 2, area.right 198 and a 100-pixel-wide image, left is (2 +
  // 198 − 100) / 2 = 50.
  const int32_t left = (area.left + area.right - width) / 2;
  const int32_t top = (area.top + area.bottom - height) / 2;
  PSPixelMap map{};
  map.version = 1;
  map.bounds = Rect32{out.top, out.left, out.bottom, out.right};
  map.imageMode = fr->imageMode;
  map.rowBytes = fr->outRowBytes;
  // Pixels are interleaved, one byte per plane position, so colBytes is the output plane count.
  map.colBytes = fr->outHiPlane - fr->outLoPlane + 1;
  map.planeBytes = 1;
  map.baseAddr = fr->outData;
  Rect32 source = map.bounds;
  // A row count no smaller than the height, or a negative one, shows the whole buffer.
  if (rows >= 0 && rows < height) source.bottom = source.top + rows;
  if (source.bottom > source.top) {
    DisplayRowsThroughHost(globals, &map, &source, top, left, PortHostDrawingContext(dialog->port));
  }
  // This returns the full image rectangle even when only some rows were drawn. DrawPreview uses it
  // to fill around the image.
  return ItemRect{left, top, left + width, top + height};
}

}  // namespace

void DrawPreview(MainDialog* dialog, int32_t fillOutside) {
  if (!dialog || !dialog->port) return;
  PortBeginDrawing(dialog->port);
  const ItemRect image = ShowOutputBuffer(dialog, false, -1);
  if (fillOutside) {
    // The white around a smaller image, the image itself left alone.
    const ItemRect area = GetPreviewArea(dialog);
    // With no image shown, the whole area turns white.
    if (image.right <= image.left) {
      PortFillRect(dialog->port, area, kOutsideColour);
    } else {
      // The bands are the full-width strips above and below the image, then the strips to its left
      // and right between the image's top and bottom rows.
      const ItemRect bands[4] = {{area.left, area.top, area.right, image.top},
                                 {area.left, image.bottom, area.right, area.bottom},
                                 {area.left, image.top, image.left, image.bottom},
                                 {image.right, image.top, area.right, image.bottom}};
      for (const ItemRect& band : bands) {
        // An image larger than the area yields bands with no size, and those are skipped.
        if (band.right > band.left && band.bottom > band.top) PortFillRect(dialog->port, band, kOutsideColour);
      }
    }
  }
  PortEndDrawing(dialog->port);
}

void SetPreviewRowObserver(PreviewRowObserver observer) { gRowObserver = observer; }

void ShowOutputInPreview(GlobalsRecord* globals, int32_t fillOutside) {
  if (gRowObserver) gRowObserver(globals, fillOutside);
  MainDialog* dialog = GetDialogModuleState().mainDialog;
  // The observer has already been told. Drawing happens only for the open main dialog of these
  // globals, once it has a port and has not ended.
  if (!globals || !dialog || dialog->globals != globals || !dialog->port || dialog->ended) return;
  PortBeginDrawing(dialog->port);
  // The render's progress passes the row it finished: the rows so far are shown.
  ShowOutputBuffer(dialog, fillOutside == 0, fillOutside >= 0 ? fillOutside + 1 : -1);
  PortEndDrawing(dialog->port);
}

void InitDialogPreview(MainDialog* dialog) {
  GlobalsRecord* globals = dialog->globals;
  ParameterBlock* block = BlockOf(dialog);
  FilterRecord* fr = globals->filterRecord;
  // Set before the early return so that zoom limits stay valid without a preview.
  dialog->wholeImageScale = 1;
  if (!block || !fr || !block->canPreview) return;
  const ItemRect area = GetControlRectInClient(dialog->port, kIdPreview);
  const Rect control = ItemRectToHostRect(area);
  Rect fitted{};
  // The filter rectangle is fitted into the preview control, and the fitted rectangle is stored in
  // both the globals and the dialog.
  FitPreviewRect(globals, &fr->filterRect, &control, &fitted);
  globals->previewRect = fitted;
  dialog->fittedPreview = fitted;
  Rect scaled = fitted;
  int32_t scale = 1;
  ComputePreviewScale(&fr->filterRect, &scaled, &scale, globals);
  RequestScaledInput(globals, scale);
  block->previewScale = scale;
  // The pan starts at the image's top-left corner.
  block->previewPanX = 0;
  block->previewPanY = 0;
  RequestScaledInput(globals, block->previewScale);
  ShowBusyCursor();
  // A failure to get the scaled input switches the preview off and clears the error.
  if (GetResult(globals) != kNoErr) {
    // The dialog runs on without a preview.
    block->canPreview = 0;
    SetResult(globals, kNoErr);
  } else {
    RenderPreviewImage(globals);
  }
  RestoreArrowCursor();
  // The scale at dialog start shows the whole image, and it becomes the limit for zooming out in
  // ZoomPreview and UpdateZoomButtons.
  dialog->wholeImageScale = block->previewScale;
}

bool PreviewCanZoom(const MainDialog* dialog) {
  const GlobalsRecord* globals = dialog->globals;
  const ParameterBlock* block = BlockOf(dialog);
  // Zooming needs a parameter block, an enabled preview, a filter record and a host that can
  // sample the input.
  return block && block->canPreview && globals->filterRecord && !HostLacksSampling(globals);
}

void ClampViewOffset(MainDialog* dialog, int32_t scale) {
  ParameterBlock* block = BlockOf(dialog);
  const FilterRecord* fr = dialog->globals->filterRecord;
  // A scale below 1 is treated as 1.
  if (scale < 1) scale = 1;
  Rect scaled = fr->filterRect;
  ScaleRect(&scaled, 1, scale);
  // The largest pan is how much the scaled image exceeds the fitted preview, times the scale. An
  // image no bigger than the preview allows no pan at all.
  int32_t maxX = (Width(scaled) - Width(dialog->fittedPreview)) * scale;
  int32_t maxY = (Height(scaled) - Height(dialog->fittedPreview)) * scale;
  if (maxX < 0) maxX = 0;
  if (maxY < 0) maxY = 0;
  if (block->previewPanX > maxX) block->previewPanX = maxX;
  if (block->previewPanY > maxY) block->previewPanY = maxY;
  if (block->previewPanX < 0) block->previewPanX = 0;
  if (block->previewPanY < 0) block->previewPanY = 0;
}

void ZoomViewAboutCentre(MainDialog* dialog, int32_t oldScale, int32_t newScale) {
  ParameterBlock* block = BlockOf(dialog);
  const FilterRecord* fr = dialog->globals->filterRecord;
  const Rect in = fr->inRect;
  // The view centre is taken from the current input rectangle at the old scale. The new pan puts
  // that centre in the middle of a view that spans the fitted preview at the new scale.
  const int32_t centreX = (int32_t(in.left) + in.right) * oldScale / 2;
  const int32_t centreY = (int32_t(in.top) + in.bottom) * oldScale / 2;
  const int32_t viewWidth = Width(dialog->fittedPreview) * newScale;
  const int32_t viewHeight = Height(dialog->fittedPreview) * newScale;
  block->previewPanX = centreX - viewWidth / 2 - fr->filterRect.left;
  block->previewPanY = centreY - viewHeight / 2 - fr->filterRect.top;
  ClampViewOffset(dialog, newScale);
}

bool ZoomPreview(MainDialog* dialog, int32_t id) {
  // Only the two zoom buttons and the zoom text are handled; every other id answers false.
  if (id != kIdZoomIn && id != kIdZoomOut && id != kIdZoomText) return false;
  if (!PreviewCanZoom(dialog)) return false;
  ParameterBlock* block = BlockOf(dialog);
  const int32_t n = block->previewScale;
  int32_t next = n;
  // A larger scale value means a smaller image. Zoom out raises the scale up to the whole-image
  // scale, and zoom in lowers it down to 1.
  if (id == kIdZoomOut && n < dialog->wholeImageScale) next = n + 1;
  if (id == kIdZoomIn && n > 1) next = n - 1;
  if (id == kIdZoomText) next = 1;
  // Clicking the zoom text always reports a change, even when the scale is already 1.
  if (id != kIdZoomText && next == n) return false;
  ZoomViewAboutCentre(dialog, n, next);
  block->previewScale = next;
  // At the whole-image scale the pan is reset, so the full image is shown from its corner.
  if (next == dialog->wholeImageScale) {
    block->previewPanX = 0;
    block->previewPanY = 0;
  }
  RequestScaledInput(dialog->globals, next);
  return true;
}

void UpdateZoomButtons(MainDialog* dialog) {
  const ParameterBlock* block = BlockOf(dialog);
  if (!block || !dialog->port) return;
  const bool sampling = PreviewCanZoom(dialog);
  const int32_t scale = block->previewScale >= 1 ? block->previewScale : 1;
  PortEnableItem(dialog->port, kIdZoomOut, sampling && scale < dialog->wholeImageScale);
  PortEnableItem(dialog->port, kIdZoomIn, sampling && scale >= 2);
  char text[16];
  // Integer division sets the text: scale 1 shows "100%", scale 3 "33%".
  std::snprintf(text, sizeof(text), "%d%%", int(100 / scale));
  PortSetItemText(dialog->port, kIdZoomText, text);
  for (int32_t id : {kIdZoomText, kIdZoomOut, kIdZoomIn}) PortRedrawItem(dialog->port, id);
}

void StartPreviewDrag(MainDialog* dialog, int32_t x, int32_t y) {
  // The anchor is the last mouse point; each drag step measures from it.
  dialog->dragAnchorSet = 1;
  dialog->dragAnchor[0] = x;
  dialog->dragAnchor[1] = y;
}

void DragPreviewView(MainDialog* dialog, int32_t x, int32_t y) {
  GlobalsRecord* globals = dialog->globals;
  ParameterBlock* block = BlockOf(dialog);
  if (!block) return;
  dialog->dragPoint[0] = x;
  dialog->dragPoint[1] = y;
  // The first move of a drag only sets the anchor.
  if (!dialog->dragAnchorSet) {
    StartPreviewDrag(dialog, x, y);
    return;
  }
  const int32_t scale = block->previewScale >= 1 ? block->previewScale : 1;
  // Mouse movement is multiplied by the scale to get input pixels. For example, 5 pixels right at
  // scale 4 lowers previewPanX by 20.
  const int32_t dx = (x - dialog->dragAnchor[0]) * scale;
  const int32_t dy = (y - dialog->dragAnchor[1]) * scale;
  if (dx == 0 && dy == 0) return;
  block->previewPanX -= dx;  // the image follows the mouse
  block->previewPanY -= dy;
  ClampViewOffset(dialog, scale);
  RequestScaledInput(globals, scale);  // calls advanceState when the host has it
  SetWindowCursor(CursorShape::Grab);
  GetDialogModuleState().cursorState = int32_t(CursorShape::Grab);
  // Only after a successful request is the new input copied into the output buffer and drawn.
  if (GetResult(globals) == kNoErr) {
    TransferHostRows(globals);
    if (block->canPreview) DrawPreview(dialog, 0);
  }
  // The anchor is reset after every step, so each step pans by the movement since the previous
  // one.
  StartPreviewDrag(dialog, x, y);
}

void TransferHostRow(GlobalsRecord* globals, int32_t row) {
  const FilterRecord* fr = globals->filterRecord;
  const ParameterBlock* block = GetParameterBlock(globals);
  if (!fr || !block || block->runMode != RunModePreview || !fr->inData || !fr->outData) return;
  const int32_t width = Width(fr->outRect);
  // Rows outside the output or input rectangles are skipped, as are rows where the output is wider
  // than the input.
  if (row < 0 || row >= Height(fr->outRect) || row >= Height(fr->inRect) || width > Width(fr->inRect)) return;
  const int32_t inPlanes = fr->inHiPlane - fr->inLoPlane + 1;
  const int32_t outPlanes = fr->outHiPlane - fr->outLoPlane + 1;
  // Input with fewer than 3 planes is grey, and its single plane is copied into every output
  // colour.
  const bool grey = inPlanes < 3;
  const int32_t colourPlanes = grey ? 1 : 3;
  // A plane after the colour planes is the document's transparency.
  const bool transparency = inPlanes > colourPlanes && outPlanes > colourPlanes;
  const int32_t alphaPlane = colourPlanes;
  const int32_t outColours = outPlanes >= 3 ? 3 : 1;
  const uint8_t* inRow = static_cast<const uint8_t*>(fr->inData) + int64_t(row) * fr->inRowBytes;
  uint8_t* outRow = static_cast<uint8_t*>(fr->outData) + int64_t(row) * fr->outRowBytes;
  const int32_t depth = fr->depth;
  for (int32_t x = 0; x < width; ++x) {
    // Each pixel has its own mask value, which sets how much of the image shows over the
    // checkerboard.
    const int32_t maskValue = GetMaskValue(x, row, globals);
    if (depth == 32) {
      const float* in = reinterpret_cast<const float*>(inRow) + int64_t(x) * inPlanes;
      float* out = reinterpret_cast<float*>(outRow) + int64_t(x) * outPlanes;
      float w = PreviewWeightFloat(maskValue);
      // For float samples the weight is multiplied by the input alpha and written as the output
      // alpha.
      if (transparency) {
        w *= in[alphaPlane];
        out[alphaPlane] = w;
      }
      const float checker = CheckerboardValueFloat(x, row);
      for (int32_t c = 0; c < outColours; ++c) out[c] = (1.0f - w) * checker + w * in[grey ? 0 : c];
    } else if (depth == 16) {
      const uint16_t* in = reinterpret_cast<const uint16_t*>(inRow) + int64_t(x) * inPlanes;
      uint16_t* out = reinterpret_cast<uint16_t*>(outRow) + int64_t(x) * outPlanes;
      const int32_t m = PreviewWeight(maskValue, transparency ? in[alphaPlane] : kChannelFull16, kChannelFull16);
      // At 16 and 8 bits the input alpha goes into the weight, and the output alpha is set to
      // fully opaque.
      if (transparency) out[alphaPlane] = uint16_t(kChannelFull16);
      const int32_t checker = CheckerboardValue16(x, row);
      for (int32_t c = 0; c < outColours; ++c) out[c] = uint16_t(OverCheckerboard(in[grey ? 0 : c], checker, m));
    } else {
      const uint8_t* in = inRow + int64_t(x) * inPlanes;
      uint8_t* out = outRow + int64_t(x) * outPlanes;
      const int32_t m = PreviewWeight(maskValue, transparency ? in[alphaPlane] : kChannelFull8, kChannelFull8);
      if (transparency) out[alphaPlane] = uint8_t(kChannelFull8);
      const int32_t checker = CheckerboardValue8(x, row);
      for (int32_t c = 0; c < outColours; ++c) out[c] = uint8_t(OverCheckerboard(in[grey ? 0 : c], checker, m));
    }
  }
}

void TransferHostRows(GlobalsRecord* globals) {
  const FilterRecord* fr = globals->filterRecord;
  if (!fr) return;
  const int32_t rows = Height(fr->outRect);
  // Every output row is transferred; TransferHostRow skips the ones that do not fit.
  for (int32_t row = 0; row < rows; ++row) TransferHostRow(globals, row);
}
