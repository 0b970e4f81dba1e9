/*
 * Derives a document's plane count, bytes per channel, image mode and pixel addresses from its
 * fields, assuming interleaved, row-major pixels.
 */
#include "platform/host/host_document.h"

#include <cstddef>

int16_t DocumentPlanes(const HostDocument& doc) { return int16_t(doc.colourPlanes + (doc.hasTransparency ? 1 : 0)); }

int32_t DocumentBytesPerChannel(const HostDocument& doc) { return doc.depth / 8; }

int16_t DocumentImageMode(const HostDocument& doc) {
  const bool grey = doc.colourPlanes == 1;
  switch (doc.depth) {
    case 16:
      return grey ? kImageModeGray16 : kImageModeRGB48;
    case 32:
      return grey ? kImageModeGray32 : kImageModeRGB96;
    default:
      // Any depth other than 16 or 32 gets the 8-bit modes.
      return grey ? kImageModeGrayScale : kImageModeRGBColor;
  }
}

uint8_t* DocumentPixelAddress(HostDocument& doc, int32_t x, int32_t y) {
  const size_t pixelBytes = size_t(DocumentPlanes(doc)) * size_t(DocumentBytesPerChannel(doc));
  // Example: width 100, RGB with transparency at 8 bits (4 bytes a pixel), pixel (2,1) starts at
  // (1*100+2)*4 = 408.
  return doc.pixels.data() + (size_t(y) * size_t(doc.width) + size_t(x)) * pixelBytes;
}
