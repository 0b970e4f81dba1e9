/*
 * Connects image records to the row-based JPEG codec. A reader callback turns level 0 of a record
 * into 8-bit RGB rows for encoding, and a writer callback stores decoded rows back into level 0 in
 * the record's pixel mode. EncodeJpegToBlock and DecodeJpegBlock only check the record and rect
 * before handing these callbacks to EncodeJpegRows and DecodeJpegRows. WriteJpegBlock sizes a work
 * buffer for the whole image and encodes into it with its own tables (standardTables false). It
 * then writes the stream to the file, optionally after a header of flag, stream size and byte
 * count.
 */
#include "settings/jpeg_image.h"

#include <memory>
#include <new>

#include "image/channel_scale.h"
#include "image/image_record.h"
#include "image/pixel_access.h"

namespace {

int32_t RectWidth(const Rect* rect) { return int32_t(rect->right) - int32_t(rect->left); }
int32_t RectHeight(const Rect* rect) { return int32_t(rect->bottom) - int32_t(rect->top); }

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Called once per stream row with the padded stream width, so x and y may lie past the image; both
// are clamped to the last column and row, which repeats the edge.
void ReadImageRow(const void* source, int32_t y, int32_t width, uint8_t* rgb) {
  const ImageRecord* image = static_cast<const ImageRecord*>(source);
  int32_t maxX = image->levelWidth[0] - 1;
  int32_t sy = ClampInt(y, 0, image->levelHeight[0] - 1);
  for (int32_t x = 0; x < width; ++x) {
    float pixel[4];
    GetPixelFloatRgba(ClampInt(x, 0, maxX), sy, image, 0, pixel);
    // A JPEG holds no transparency: a see-through pixel is shown over white,
    // as a page or a viewer would show it, not as the black under it.
    float alpha = pixel[3];
    // Alpha is clamped to 0..1 before use so the blend with white below stays within 0..1.
    if (!(alpha >= 0.0f)) alpha = 0.0f;  // NaN too
    if (alpha > 1.0f) alpha = 1.0f;
    for (int c = 0; c < 3; ++c) {
      float v = pixel[c];
      if (!(v >= 0.0f)) v = 0.0f;  // NaN too
      if (v > 1.0f) v = 1.0f;
      // Mixes with white by the uncovered share: red 0.5 at alpha 0.5 gives 0.5 * 0.5 + 0.5 =
      // 0.75, which is 191.25 before rounding to a byte.
      if (alpha < 1.0f) v = v * alpha + (1.0f - alpha);
      rgb[x * 3 + c] = uint8_t(RoundScaledChannel(v * 255.0f, 255.0f));
    }
  }
}

// Receives decoded rows of 1 (gray) or 3 (RGB) components. Rows below the image are dropped and
// each row is cut to the image width, so a stream smaller than the image leaves the rest of the
// level untouched.
void WriteImageRow(void* target, int32_t y, const uint8_t* row, int32_t width, int32_t components) {
  ImageRecord* image = static_cast<ImageRecord*>(target);
  if (y >= image->levelHeight[0]) return;
  int32_t n = width < image->levelWidth[0] ? width : image->levelWidth[0];
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t* p = row + x * components;
    // A one-component stream repeats its single value as red, green and blue.
    uint8_t r = p[0], g = components == 3 ? p[1] : p[0], b = components == 3 ? p[2] : p[0];
    switch (image->pixelMode) {
      case PixelRgba8:
        PutPixelRgba8(x, y, image, 0, r, g, b, 255);
        break;
      case PixelGray8:
        // Gray targets take a one-component value as it is and reduce RGB with GreyOfRgb.
        PutPixelGray8(x, y, image, 0, components == 3 ? uint8_t(GreyOfRgb(r, g, b)) : r);
        break;
      default: {
        // Other pixel modes get the bytes scaled to 0..1 with full opacity.
        const float pixel[4] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
        PutPixelFloatRgba(x, y, image, 0, pixel);
        break;
      }
    }
  }
}

}  // namespace

int16_t EncodeJpegToBlock(const ImageRecord* image, const Rect* rect, uint8_t* block, int32_t capacity,
                          int32_t quality, bool standardTables, int32_t* byteCountOut, uint32_t iccSize,
                          const uint8_t* iccData, const JpegMarkerBlock* iptc, const JpegMarkerBlock* exif) {
  // The rect gives only the stream size; reading starts at pixel 0, 0 of level 0.
  if (image == nullptr || !ImageHasLevel(image, 0) || rect == nullptr) return kJpegBadImage;
  JpegRowReader reader = {ReadImageRow, image};
  return EncodeJpegRows(&reader, RectWidth(rect), RectHeight(rect), block, capacity, quality, standardTables,
                        byteCountOut, iccSize, iccData, iptc, exif);
}

int16_t DecodeJpegBlock(ImageRecord* image, const Rect* rect, const uint8_t* block, int32_t size) {
  if (image == nullptr || !ImageHasLevel(image, 0) || rect == nullptr) return kJpegBadImage;
  JpegRowWriter writer = {WriteImageRow, image, RectWidth(rect), RectHeight(rect)};
  return DecodeJpegRows(&writer, block, size);
}

int16_t WriteJpegBlock(const ImageRecord* image, FileHandle handle, bool writeHeader, int32_t quality,
                       uint32_t iccSize, const uint8_t* iccData, const JpegMarkerBlock* iptc,
                       const JpegMarkerBlock* exif) {
  if (image == nullptr) return 1;
  if (!ImageHasLevel(image, 0)) return 2;
  int32_t width = image->levelWidth[0];
  int32_t height = image->levelHeight[0];
  // The encoder pads streams to at least 16 x 16, so the buffer and header use the padded size: a
  // 10 x 40 image is written as 16 x 40.
  int32_t streamWidth = width < 16 ? 16 : width;
  int32_t streamHeight = height < 16 ? 16 : height;
  // Room for the pixels and for every segment that may go along.
  int64_t capacity = int64_t(streamWidth) * streamHeight * 6 + (iccData != nullptr ? iccSize : 0) + 2 * 65536;
  int32_t count = 0;
  int16_t encoded = kJpegBadImage;
  std::unique_ptr<uint8_t[]> work;
  // A size past INT32_MAX or a failed allocation leaves encoded at kJpegBadImage, which takes the
  // failure path below.
  if (capacity <= INT32_MAX) work.reset(new (std::nothrow) uint8_t[size_t(capacity)]);
  if (work != nullptr) {
    Rect rect = {0, 0, int16_t(height), int16_t(width)};
    encoded = EncodeJpegToBlock(image, &rect, work.get(), int32_t(capacity), quality, false, &count, iccSize,
                                iccData, iptc, exif);
  }
  // On failure the header variant writes only the flag 0; without a header nothing is written.
  if (encoded != kJpegOk) return writeHeader ? WriteInt32BE(0, handle) : kFileOk;
  if (writeHeader) {
    WriteInt32BE(1, handle);
    WriteInt32BE(streamWidth, handle);
    WriteInt32BE(streamHeight, handle);
    WriteInt32BE(count, handle);
  }
  // count was set by the encoder to the number of stream bytes in work.
  return WriteBlock(handle, &count, work.get());
}
