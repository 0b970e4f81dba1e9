// The host's document: a grey or RGB image at 8, 16 or 32 bits a channel,
// with optional transparency, an optional selection mask and a filter
// rectangle anywhere inside it. Pixels are stored planes-interleaved, row by
// row, exactly as the host hands them to a filter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "platform/pixel_bytes.h"

struct HostDocument {
  int32_t width = 0;
  int32_t height = 0;
  int16_t colourPlanes = 3;       // 1 grey, 3 RGB
  bool hasTransparency = false;   // one more plane after the colour planes
  int32_t depth = 8;              // bits a channel: 8, 16 or 32 (float)
  PixelBytes pixels;              // width * height * planes * (depth / 8) bytes
  bool hasMask = false;           // a selection mask, one byte a pixel
  std::vector<uint8_t> mask;      // width * height bytes
  Rect filterRect{};              // the selection's bounds (or the whole image)
  std::string iccProfile;         // the document's colour profile (ICC bytes); empty: none
};

int16_t DocumentPlanes(const HostDocument& doc);
int32_t DocumentBytesPerChannel(const HostDocument& doc);
int16_t DocumentImageMode(const HostDocument& doc);
uint8_t* DocumentPixelAddress(HostDocument& doc, int32_t x, int32_t y);
