/*
 * Renders the current settings into a new RGBA8 image whose sides come from SmallPictureSize for
 * kThumbnailSide. It then reads each pixel back, clamps each channel to 255, and packs the pixels
 * row by row into a tight four-byte buffer. That buffer goes to CopyImageToThumbnail. The
 * thumbnail is marked as existing only when creating and rendering the image both succeed.
 */
#include "export/thumbnail_pass.h"

#include <vector>

#include "export/export_context.h"
#include "export/export_files.h"
#include "export/export_passes.h"
#include "export/export_plan.h"
#include "host/parameter_block.h"
#include "image/image_record.h"
#include "image/pixel_access.h"
#include "projection/output_shapes.h"
#include "render/renderer.h"
#include "settings/thumbnail.h"

bool RenderSettingsThumbnail(const ExportContext* context, SettingsThumbnail* thumbnail) {
  Renderer* renderer = context != nullptr ? context->renderer : nullptr;
  if (renderer == nullptr || renderer->tables == nullptr || thumbnail == nullptr) return false;
  int32_t w = 0, h = 0;
  SmallPictureSize(context, kThumbnailSide, &w, &h);
  ImageRecord image;
  InitImageRecord(&image, &renderer->imageOwner, &renderer->tables->filterTables);
  // A side of zero or above kThumbnailSide fails here before CreateImage is called, so nothing is
  // allocated for it.
  bool ok = w >= 1 && h >= 1 && w <= kThumbnailSide && h <= kThumbnailSide &&
            CreateImage(&image, w, h, PixelRgba8, FetchClamp);
  if (ok) {
    // This flag is local and nothing sets it, so the render cannot be cancelled from outside.
    uint8_t cancel = 0;
    ok = RenderExportImage(context, &image, &cancel) == kExportDone;
  }
  if (ok) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t r = 0, g = 0, b = 0, a = 0;
        GetPixelRgba(x, y, &image, 0, &r, &g, &b, &a);
        uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        // GetPixelRgba can report channels wider than a byte, so each one is clamped rather than
        // truncated.
        p[0] = uint8_t(r > 255 ? 255 : r);
        p[1] = uint8_t(g > 255 ? 255 : g);
        p[2] = uint8_t(b > 255 ? 255 : b);
        p[3] = uint8_t(a > 255 ? 255 : a);
      }
    }
    const PixelRaster raster{w, h, 4, rgba.data()};
    CopyImageToThumbnail(thumbnail, &raster);
    thumbnail->exists = true;
  }
  // The record was initialised before any check, so it is freed on every path.
  FreeImageRecord(&image);
  return ok;
}
