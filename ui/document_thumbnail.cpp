/*
 * Builds the document thumbnail from the host's own pixels. It asks the host for the largest
 * centred square of the filter area, sampled down when the host allows it, then converts that
 * square to 8-bit RGBA and scales it into the thumbnail image. MakeDocumentThumbnail changes the
 * host's input rectangle and input rate only for one advanceState call. Afterwards it puts back
 * the input, output and mask rectangles. It saves the output buffer's bytes first and copies them
 * back only when the host's output rectangle and row bytes are unchanged.
 */
#include "ui/document_thumbnail.h"

#include <cstring>
#include <memory>
#include <vector>

#include "host/parameter_block.h"
#include "host/rect_path.h"
#include "image/channel_scale.h"
#include "image/filter_tables.h"
#include "image/sample_edge.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "settings/settings_with_thumbnail.h"
#include "settings/thumbnail.h"

namespace {

// The square is read at a reduced rate when the host can sample, so that a
// large document never needs a picture much larger than the thumbnail.
constexpr int32_t kThumbnailReadSide = 2 * kThumbnailSide;

}  // namespace

void ConvertHostImageToRgb8(const GlobalsRecord* globals, const Rect& rect, PixelRaster* image) {
  const FilterRecord* fr = globals ? globals->filterRecord : nullptr;
  // Only a 4-channel raster is filled. A missing filter record, input buffer or pixel array leaves
  // the image untouched.
  if (!fr || !fr->inData || !image || !image->pixels || image->channels != 4) return;
  // The plane count comes from the inclusive plane range: inLoPlane 0 and inHiPlane 2 give 3
  // planes. Fewer than 3 planes means one plane is repeated as grey.
  const int32_t planes = fr->inHiPlane - fr->inLoPlane + 1;
  const int32_t inWidth = int32_t(fr->inRect.right) - fr->inRect.left;
  const int32_t inHeight = int32_t(fr->inRect.bottom) - fr->inRect.top;
  const bool grey = planes < 3;
  const int32_t depth = fr->depth;
  // Sample width follows from depth and mode: float modes or depth 32 read 4-byte floats, depth 16
  // reads 2 bytes, and anything else reads 1 byte.
  const bool floats = depth == 32 || fr->imageMode == kImageModeRGB96 || fr->imageMode == kImageModeGray32;
  const int32_t bytes = floats ? 4 : depth == 16 ? 2 : 1;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const int32_t iy = y - rect.top;
    // Rows outside the delivered input, or past the raster's height, are skipped, so those raster
    // bytes keep whatever they held.
    if (y < 0 || y >= inHeight || iy >= image->height) continue;
    const uint8_t* row = static_cast<const uint8_t*>(fr->inData) + int64_t(y) * fr->inRowBytes;
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const int32_t ix = x - rect.left;
      if (x < 0 || x >= inWidth || ix >= image->width) continue;
      // Planes are interleaved per pixel. With x = 5, 3 planes and 2-byte samples, the pixel
      // starts 30 bytes into the row.
      const uint8_t* pixel = row + int64_t(x) * planes * bytes;
      uint8_t rgb[3];
      for (int32_t c = 0; c < 3; ++c) {
        // For grey input every channel reads plane 0, so red, green and blue are equal.
        const uint8_t* sample = pixel + (grey ? 0 : c) * bytes;
        if (floats) {
          float f;
          // memcpy reads the float without requiring the host buffer to be aligned for it.
          std::memcpy(&f, sample, 4);
          rgb[c] = uint8_t(SqrtToByte(f));
        } else if (bytes == 2) {
          uint16_t v;
          std::memcpy(&v, sample, 2);
          rgb[c] = uint8_t(Host16ToByte(v));
        } else {
          rgb[c] = sample[0];
        }
      }
      uint8_t* out = image->pixels + (int64_t(iy) * image->width + ix) * 4;
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
      out[3] = 255;
    }
  }
}

void MakeDocumentThumbnail(GlobalsRecord* globals) {
  // Returns before touching the host when it offers no advanceState.
  if (!globals || !globals->filterRecord || !HostHasAdvanceState(globals)) return;
  std::unique_ptr<SettingsThumbnail> thumbnail(new SettingsThumbnail());
  ThumbnailFromImage(&globals->renderer.thumbnailImage, thumbnail.get());
  if (!thumbnail->exists) return;
  if (!GetParameterBlock(globals)) return;
  FilterRecord* fr = globals->filterRecord;
  if (globals->workRecord) BuildLanczosFilterTable(&globals->workRecord->filterTables);
  // The background is painted before any read, so a failed or empty read still leaves a complete
  // thumbnail.
  PaintThumbnailBackground(thumbnail.get());

  const Rect filter = fr->filterRect;
  const int32_t width = int32_t(filter.right) - filter.left;
  const int32_t height = int32_t(filter.bottom) - filter.top;
  // The square's side is the shorter dimension. A 300 x 200 filter area gives side 200 and a
  // square from (50, 0) to (250, 200).
  const int32_t side = width < height ? width : height;
  if (side > 0) {
    // The host delivers the square in place of what it delivered last: the
    // rectangles go back afterwards.
    const Rect inBefore = fr->inRect;
    const Rect maskBefore = fr->maskRect;
    // The output buffer holds the preview: kept, to be put back once the
    // host delivers the same rectangle again.
    const Rect outBefore = fr->outRect;
    const int32_t outRowBytes = fr->outRowBytes;
    const int32_t outRows = int32_t(outBefore.bottom) - outBefore.top;
    std::vector<uint8_t> keptOutput;
    // Output bytes are kept only when there is an output buffer with a positive size.
    if (fr->outData && outRowBytes > 0 && outRows > 0) {
      const uint8_t* out = static_cast<const uint8_t*>(fr->outData);
      keptOutput.assign(out, out + size_t(outRowBytes) * size_t(outRows));
    }
    // The square, centred, relative to the filter rectangle's corner.
    Rect square{};
    SetRect16(&square, int16_t((width - side) / 2), int16_t((height - side) / 2), int16_t((width - side) / 2 + side),
              int16_t((height - side) / 2 + side));
    int32_t rate = 1;
    // The division rounds up, so the sampled side never exceeds kThumbnailReadSide. A side 2.5
    // times that constant gives rate 3.
    if (!HostLacksSampling(globals)) rate = (side + kThumbnailReadSide - 1) / kThumbnailReadSide;
    if (rate < 1) rate = 1;
    RequestSourceRect(globals, &square);
    if (rate > 1) {
      ScaleRect(&fr->inRect, 1, rate);
      // The rate is written in 16.16 fixed point: rate 3 becomes 3 << 16.
      fr->inputRate = Fixed16(uint32_t(rate) << 16);
    }
    const HostError result = CallAdvanceState(fr->advanceState);
    // The read size comes from inRect as the host left it after the call, not from the requested
    // square.
    const int32_t readWidth = int32_t(fr->inRect.right) - fr->inRect.left;
    const int32_t readHeight = int32_t(fr->inRect.bottom) - fr->inRect.top;
    if (result == kNoErr && readWidth > 0 && readHeight > 0) {
      // The buffer starts zeroed, so any part the conversion skips stays black with alpha 0.
      std::vector<uint8_t> pixels(size_t(readWidth) * size_t(readHeight) * 4, 0);
      PixelRaster picture{readWidth, readHeight, 4, pixels.data()};
      Rect all{};
      SetRect16(&all, 0, 0, int16_t(readWidth), int16_t(readHeight));
      ConvertHostImageToRgb8(globals, all, &picture);
      CopyImageToThumbnail(thumbnail.get(), &picture);
    }
    fr->inRect = inBefore;
    fr->outRect = outBefore;
    fr->maskRect = maskBefore;
    // The dialog's preview goes on from its own input, asked for again.
    const ParameterBlock* settings = GetParameterBlock(globals);
    // advanceState replaced the delivered input, so in preview mode the preview's scaled input is
    // requested again.
    if (settings->runMode == RunModePreview) RequestScaledInput(globals, settings->previewScale);
    // The saved bytes are copied back only when the buffer's layout matches the one they were
    // taken from; otherwise they would land on the wrong rows.
    if (!keptOutput.empty() && fr->outData && fr->outRowBytes == outRowBytes &&
        std::memcmp(&fr->outRect, &outBefore, sizeof(Rect)) == 0) {
      std::memcpy(fr->outData, keptOutput.data(), keptOutput.size());
    }
  }
  // This runs even when the read failed, so the image then carries the painted background.
  ThumbnailToImage(thumbnail.get(), &globals->renderer.thumbnailImage);
}
