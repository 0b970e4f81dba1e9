// Small image files that announce far more pixels than they can honestly
// fill, made byte for byte: the seeds of the image readers' fuzz targets
// (make_image_corpus) and the fixtures of the program's tests.
//
//   ArithmeticJpeg   an arithmetic-coded JPEG whose frame header is made to say
//                    width x height; the decoder fills the rest from zero
//                    data, which the standard allows for arithmetic coding
//   SharedStripTiff  a deflate or LZW TIFF whose strips all point at one
//                    short stream
//   BlankPng         a PNG of blank rows, deflated in pieces (OneBitPng: 1-bit
//                    grey)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace hostile_images {

inline void PutBe32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((v >> shift) & 0xFF));
}

inline void PutLe16(std::string* out, uint16_t v) {
  out->push_back(char(v & 0xFF));
  out->push_back(char(v >> 8));
}

inline void PutLe32(std::string* out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(char((v >> shift) & 0xFF));
}

enum class JpegCoding { Progressive, Arithmetic };

// A 16 x 16 RGB JPEG, progressive or arithmetic-coded, with its frame
// header then changed to say width x height.
inline std::string JpegSaying(uint16_t width, uint16_t height, JpegCoding coding) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (coding == JpegCoding::Progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = coding == JpegCoding::Arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(16 * 3, 90);
  while (cinfo.next_scanline < 16) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  // SOF2, the progressive frame; SOF9, the sequential frame of arithmetic coding.
  const size_t sof = jpeg.find(coding == JpegCoding::Progressive ? "\xFF\xC2" : "\xFF\xC9");
  if (sof == std::string::npos) return {};
  jpeg[sof + 5] = char(height >> 8);
  jpeg[sof + 6] = char(height & 0xFF);
  jpeg[sof + 7] = char(width >> 8);
  jpeg[sof + 8] = char(width & 0xFF);
  return jpeg;
}

inline std::string ArithmeticJpeg(uint16_t width, uint16_t height) {
  return JpegSaying(width, height, JpegCoding::Arithmetic);
}

// A little-endian RGB TIFF of width x height in `strips` strips that all
// point at one stream of a few compressed bytes (deflate, or LZW when `lzw`).
inline std::string SharedStripTiff(uint32_t width, uint32_t height, uint32_t strips, bool lzw) {
  // The one stream: a few blank bytes, as the compression writes them.
  std::string stream;
  if (lzw) {
    // Clear (256), the byte 0, end of information (257): three 9-bit codes, MSB first.
    stream = std::string("\x80\x00\x20\x20", 4);
  } else {
    const std::string blank(32, '\0');
    std::string packed(64, '\0');
    uLongf n = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(blank.data()),
              uLong(blank.size()), 9);
    packed.resize(n);
    stream = packed;
  }
  const uint32_t rowsPerStrip = (height + strips - 1) / strips;
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const uint16_t kShort = 3, kLong = 4;
  const uint32_t entries = 10;
  const uint32_t ifd = 8;
  const uint32_t ifdBytes = 2 + entries * 12 + 4;
  const uint32_t bitsAt = ifd + ifdBytes;
  const uint32_t offsetsAt = bitsAt + 6;
  const uint32_t countsAt = offsetsAt + 4 * strips;
  const uint32_t streamAt = countsAt + 4 * strips;
  const Entry table[entries] = {
      {256, kLong, 1, width},
      {257, kLong, 1, height},
      {258, kShort, 3, bitsAt},
      {259, kShort, 1, lzw ? 5u : 8u},
      {262, kShort, 1, 2},
      {273, kLong, strips, offsetsAt},
      {277, kShort, 1, 3},
      {278, kLong, 1, rowsPerStrip},
      {279, kLong, strips, countsAt},
      {284, kShort, 1, 1},
  };
  std::string tiff("II*\0", 4);
  PutLe32(&tiff, ifd);
  PutLe16(&tiff, uint16_t(entries));
  for (const Entry& e : table) {
    PutLe16(&tiff, e.tag);
    PutLe16(&tiff, e.type);
    PutLe32(&tiff, e.count);
    if (e.type == kShort && e.count == 1) {
      PutLe16(&tiff, uint16_t(e.value));
      PutLe16(&tiff, 0);
    } else {
      PutLe32(&tiff, e.value);
    }
  }
  PutLe32(&tiff, 0);
  for (int i = 0; i < 3; ++i) PutLe16(&tiff, 8);
  for (uint32_t s = 0; s < strips; ++s) PutLe32(&tiff, streamAt);
  for (uint32_t s = 0; s < strips; ++s) PutLe32(&tiff, uint32_t(stream.size()));
  return tiff + stream;
}

inline void PutPngChunk(std::string* out, const char* type, const std::string& data) {
  PutBe32(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out->append(body);
  PutBe32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A valid PNG of width x height blank rows (every sample 0) of `bitDepth`
// bits and `colourType` (0 grey, 2 RGB, 4 grey and alpha, 6 RGBA),
// compressed as tightly as deflate can at `level`: about a thousandth of
// its stored rows.
inline std::string BlankPng(uint32_t width, uint32_t height, int bitDepth, int colourType, int level = 9) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  PutBe32(&ihdr, width);
  PutBe32(&ihdr, height);
  ihdr += char(bitDepth);
  ihdr += char(colourType);
  ihdr += std::string(3, '\0');
  PutPngChunk(&png, "IHDR", ihdr);
  const uint64_t samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  z_stream z{};
  deflateInit(&z, level);
  const std::vector<uint8_t> rows(size_t(1) << 20, 0);  // filter byte 0 and blank samples alike
  uint64_t left = ((uint64_t(width) * samples * uint64_t(bitDepth) + 7) / 8 + 1) * height;
  std::string packed;
  std::vector<uint8_t> out(size_t(1) << 16);
  for (;;) {
    const uint64_t chunk = left < rows.size() ? left : rows.size();
    z.next_in = const_cast<Bytef*>(rows.data());
    z.avail_in = uInt(chunk);
    left -= chunk;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      status = deflate(&z, flush);
      packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH && status == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  PutPngChunk(&png, "IDAT", packed);
  PutPngChunk(&png, "IEND", "");
  return png;
}

inline std::string OneBitPng(uint32_t width, uint32_t height) { return BlankPng(width, height, 1, 0); }

}  // namespace hostile_images
