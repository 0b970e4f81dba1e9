/*
 * Moves the settings thumbnail (kThumbnailSide square, 8-bit RGBA) to and from rasters of other
 * sizes, and reads and writes its block in a settings file. Scaling goes through two temporary
 * image records sharing one Lanczos table, copied by CopyImageScaled. A write scales the thumbnail
 * to the asked size, encodes it as JPEG and stores a header (flag, width, height, byte count) plus
 * the block, or a lone 0 flag for no picture. A read takes that header back, then skips the block
 * or decodes it and scales it into the thumbnail; the legacy reader takes raw RGB triples instead.
 */
#include "settings/thumbnail.h"

#include "image/channel_scale.h"
#include "image/filter_tables.h"
#include "image/image_copy.h"
#include "image/image_record.h"
#include "image/level_building.h"
#include "image/pixel_access.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A view onto the thumbnail's own buffer, not a copy: scaling into it writes the thumbnail itself.
PixelRaster ThumbnailRaster(SettingsThumbnail* thumbnail) {
  return {kThumbnailSide, kThumbnailSide, 4, thumbnail->rgba};
}

// The Lanczos tables of the thumbnail's image records, built once.
const FilterTables* ThumbnailFilterTables() {
  // A function-local static, so the table is built on the first call only and every record made
  // here shares it.
  static const FilterTables* tables = [] {
    static FilterTables built;
    BuildLanczosFilterTable(&built);
    return &built;
  }();
  return tables;
}

// An 8-bit RGBA image record holding a raster (grey rasters as grey RGB).
bool RasterToImage(const PixelRaster* raster, ImageRecord* image) {
  InitImageRecord(image, nullptr, ThumbnailFilterTables());
  if (!CreateImage(image, raster->width, raster->height, PixelRgba8, FetchClamp)) return false;
  for (int32_t y = 0; y < raster->height; ++y) {
    for (int32_t x = 0; x < raster->width; ++x) {
      // Pixel offset is (y * width + x) * channels; with width 128 and 4 channels, pixel (2, 1)
      // starts at byte 520.
      const uint8_t* s = raster->pixels + (size_t(y) * size_t(raster->width) + size_t(x)) * size_t(raster->channels);
      if (raster->channels == 4) {
        PutPixelRgba8(x, y, image, 0, s[0], s[1], s[2], s[3]);
      } else {
        // Any channel count other than 4 is read as grey from its first byte, fully opaque.
        PutPixelRgba8(x, y, image, 0, s[0], s[0], s[0], 255);
      }
    }
  }
  BuildAllLevels(image);
  return true;
}

// A filtered scaled copy of one raster into another (CopyImageScaled of the
// image module); an exact copy at equal sizes. Grey targets take the
// luminance.
void ScaleRaster(const PixelRaster* from, PixelRaster* to) {
  ImageRecord source;
  ImageRecord target;
  // The target is initialised even when the source failed, so the unconditional free of the target
  // below always meets an initialised record; `to` is then left untouched.
  const bool made = RasterToImage(from, &source);
  InitImageRecord(&target, nullptr, ThumbnailFilterTables());
  if (made && CreateImage(&target, to->width, to->height, PixelRgba8, FetchClamp)) {
    CopyImageScaled(&source, &target);
    for (int32_t y = 0; y < to->height; ++y) {
      for (int32_t x = 0; x < to->width; ++x) {
        uint32_t r = 0, g = 0, b = 0, a = 0;
        GetPixelRgba(x, y, &target, 0, &r, &g, &b, &a);
        uint8_t* d = to->pixels + (size_t(y) * size_t(to->width) + size_t(x)) * size_t(to->channels);
        if (to->channels == 4) {
          d[0] = uint8_t(r);
          d[1] = uint8_t(g);
          d[2] = uint8_t(b);
          d[3] = uint8_t(a);
        } else {
          // Grey targets keep one byte per pixel, the grey of the scaled RGB; alpha is dropped.
          d[0] = uint8_t(GreyOfRgb(int32_t(r), int32_t(g), int32_t(b)));
        }
      }
    }
  }
  FreeImageRecord(&target);
  if (made) FreeImageRecord(&source);
}

bool RasterHasPixels(const PixelRaster* image) {
  return image != nullptr && image->pixels != nullptr && image->width > 0 && image->height > 0;
}

}  // namespace

// Zeroing clears every field; exists is set before painting because the painter returns at once
// for a thumbnail that does not exist.
void InitSettingsThumbnail(SettingsThumbnail* thumbnail) {
  std::memset(thumbnail, 0, sizeof *thumbnail);
  thumbnail->exists = true;
  PaintThumbnailBackground(thumbnail);
}

void PaintThumbnailBackground(SettingsThumbnail* thumbnail) {
  if (thumbnail == nullptr || !thumbnail->exists) return;
  for (int32_t y = 0; y < kThumbnailSide; ++y) {
    // A vertical ramp: row 0 is white (255), the last row of 128 is 255 - 127 = 128.
    uint8_t grey = uint8_t(255 - y);
    for (int32_t x = 0; x < kThumbnailSide; ++x) {
      uint8_t* p = &thumbnail->rgba[size_t(y * kThumbnailSide + x) * 4];
      p[0] = p[1] = p[2] = grey;
      p[3] = 255;
    }
  }
}

void CopyThumbnailToImage(const SettingsThumbnail* thumbnail, PixelRaster* image) {
  if (thumbnail == nullptr || !thumbnail->exists || !RasterHasPixels(image)) return;
  // The cast only fits the raster type: the thumbnail is the scaling's source and is only read.
  PixelRaster from = {kThumbnailSide, kThumbnailSide, 4, const_cast<uint8_t*>(thumbnail->rgba)};
  ScaleRaster(&from, image);
}

void CopyImageToThumbnail(SettingsThumbnail* thumbnail, const PixelRaster* image) {
  if (thumbnail == nullptr || !thumbnail->exists || !RasterHasPixels(image)) return;
  PixelRaster to = ThumbnailRaster(thumbnail);
  ScaleRaster(image, &to);
}

int16_t WriteJpegBlock(const PixelRaster* image, FileHandle handle, bool writeHeader, int32_t quality,
                       uint32_t iccSize, const uint8_t* iccData, const JpegMarkerBlock* iptc,
                       const JpegMarkerBlock* exif, int32_t limit) {
  if (image == nullptr) return 1;
  if (image->pixels == nullptr) return 2;
  // Streams are at least 16 on each side; a 10 x 40 raster is reckoned as 16 x 40, and these sizes
  // also go into the header.
  int32_t streamWidth = image->width < 16 ? 16 : image->width;
  int32_t streamHeight = image->height < 16 ? 16 : image->height;
  // Work space is 6 bytes per pixel, the ICC profile and 128 KB; for 128 x 128 without a profile
  // that is 98304 + 131072 = 229376 bytes.
  int64_t workBytes = int64_t(streamWidth) * streamHeight * 6 + (iccData != nullptr ? iccSize : 0) + 2 * 65536;
  if (limit > 0 && workBytes > limit) workBytes = limit;
  std::vector<uint8_t> block;
  int32_t count = 0;
  int16_t encoded = kJpegNoCodec;
  // An estimate above INT32_MAX is not tried: encoded stays kJpegNoCodec and the no-picture branch
  // below is taken.
  if (workBytes <= INT32_MAX) {
    block.resize(size_t(workBytes));
    encoded = EncodeJpegToBlock(image, block.data(), int32_t(workBytes), quality, false, &count, iccSize, iccData,
                                iptc, exif);
  }
  if (encoded != kJpegOk) {
    // Nothing usable to store: the block says "no picture".
    return writeHeader ? WriteInt32BE(0, handle) : kFileWriteFailed;
  }
  // Header order must match ReadSettingsThumbnail: flag 1, width, height, byte count.
  if (writeHeader) {
    WriteInt32BE(1, handle);
    WriteInt32BE(streamWidth, handle);
    WriteInt32BE(streamHeight, handle);
    WriteInt32BE(count, handle);
  }
  return WriteBlock(handle, &count, block.data());
}

int16_t WriteSettingsThumbnail(const SettingsThumbnail* thumbnail, FileHandle handle, bool writeHeader,
                               int32_t width, int32_t height, int32_t quality, const JpegMarkerBlock* iptc,
                               const JpegMarkerBlock* exif) {
  // Sides outside 1 to 4096 store no picture: a 0 flag in header form, nothing at all otherwise.
  if (thumbnail == nullptr || !thumbnail->exists || width < 1 || height < 1 || width > 4096 || height > 4096) {
    return writeHeader ? WriteInt32BE(0, handle) : kFileOk;
  }
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  PixelRaster image = {width, height, 4, pixels.data()};
  CopyThumbnailToImage(thumbnail, &image);
  if (writeHeader) {
    // The header form carries no ICC profile and is capped at kThumbnailBlockBytes, the largest
    // block the reader will decode.
    return WriteJpegBlock(&image, handle, true, quality, 0, nullptr, iptc, exif, kThumbnailBlockBytes);
  }
  return WriteJpegBlock(&image, handle, false, quality, thumbnail->iccSize, thumbnail->iccData, iptc, exif);
}

int16_t WriteNoThumbnail(FileHandle handle) { return WriteInt32BE(0, handle); }

int16_t ReadSettingsThumbnail(SettingsThumbnail* thumbnail, FileHandle handle, uint8_t* hasPicture) {
  *hasPicture = 0;
  // Reset first so every early return leaves the picture size at 0.
  if (thumbnail != nullptr) thumbnail->pictureWidth = thumbnail->pictureHeight = 0;
  int32_t flag = 0, width = 0, height = 0, count = 0;
  int16_t status = ReadInt32BE(&flag, handle);
  // A 0 flag is a file without a picture; a failed read is passed up as is.
  if (status != kFileOk || flag == 0) return status;
  if (flag < 0) return kThumbnailCorrupt;
  if ((status = ReadInt32BE(&width, handle)) != kFileOk) return status;
  if ((status = ReadInt32BE(&height, handle)) != kFileOk) return status;
  if ((status = ReadInt32BE(&count, handle)) != kFileOk) return status;
  if (count < 0) return kThumbnailCorrupt;
  // The header's size is clamped to the thumbnail: 200 becomes 128, -5 becomes 0.
  width = Clamp(width, 0, kThumbnailSide);
  height = Clamp(height, 0, kThumbnailSide);
  if (thumbnail != nullptr) {
    thumbnail->pictureWidth = width;
    thumbnail->pictureHeight = height;
  }
  // Only flag 1 with a block no larger than the writer's cap is decoded; other positive flags,
  // oversized blocks and a missing codec skip the count bytes so the next field is read from the
  // right place.
  bool decodable = flag == 1 && thumbnail != nullptr && thumbnail->exists && width > 0 && height > 0 &&
                   count <= kThumbnailBlockBytes && JpegCodecAvailable();
  if (!decodable) return SkipBytes(count, handle);

  std::vector<uint8_t> block(static_cast<size_t>(count));
  int32_t moved = count;
  // An empty block reads nothing and then fails at decoding, which costs only the picture.
  if (count > 0 && (status = ReadBlock(handle, &moved, block.data())) != kFileOk) return status;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
  PixelRaster picture = {width, height, 4, pixels.data()};
  // A stream that does not decode into its picture (damaged, or wider than
  // the block says) costs only the picture: the block has been read through
  // and the settings after it are read as usual.
  if (DecodeJpegBlock(&picture, block.data(), count) != kJpegOk) return kFileOk;
  // The decoded picture, at most 128 a side, is scaled up to fill the thumbnail.
  CopyImageToThumbnail(thumbnail, &picture);
  *hasPicture = 1;
  return kFileOk;
}

int16_t ReadLegacyThumbnail(SettingsThumbnail* thumbnail, FileHandle handle, uint8_t* hasPicture) {
  *hasPicture = 0;
  if (thumbnail != nullptr) thumbnail->pictureWidth = thumbnail->pictureHeight = 0;
  int32_t flag = 0, side = 0, count = 0;
  int16_t status = ReadInt32BE(&flag, handle);
  if (status != kFileOk || flag == 0) return status;
  if ((status = ReadInt32BE(&side, handle)) != kFileOk) return status;
  if ((status = ReadInt32BE(&count, handle)) != kFileOk) return status;
  // The pixels follow at the side given. A side above 128 is more than the
  // picture holds: its pixels are passed over and only the picture is lost.
  const int32_t clamped = Clamp(side, 0, kThumbnailSide);
  if (thumbnail != nullptr) thumbnail->pictureWidth = thumbnail->pictureHeight = clamped;
  if (side > kThumbnailSide) {
    // No file holds a block of 2^31 bytes or more (a side above 26754); the
    // side is checked before its bytes are worked out, which would overflow.
    if (side > 26754) return kThumbnailCorrupt;
    // Worked in 64 bits; at the limit 26754 * 26754 * 3 = 2147329548, still below INT32_MAX, so
    // the cast keeps the value.
    const int64_t written = int64_t(side) * side * 3;
    return SkipBytes(int32_t(written), handle);
  }
  side = clamped;
  // Side is at most 128 here, so bytes is at most 49152 and cannot overflow.
  int32_t bytes = side * side * 3;
  // A side of 0 gives 0 bytes, so nothing is skipped.
  if (thumbnail == nullptr || !thumbnail->exists || side == 0) return SkipBytes(bytes, handle);
  std::vector<uint8_t> triples(static_cast<size_t>(bytes));
  int32_t moved = bytes;
  if ((status = ReadBlock(handle, &moved, triples.data())) != kFileOk) return status;
  // Every 3-byte triple becomes a 4-byte pixel, opaque.
  std::vector<uint8_t> pixels(size_t(bytes / 3) * 4);
  for (int32_t k = 0; k < side * side; ++k) {
    pixels[size_t(k) * 4 + 0] = triples[size_t(k) * 3 + 0];
    pixels[size_t(k) * 4 + 1] = triples[size_t(k) * 3 + 1];
    pixels[size_t(k) * 4 + 2] = triples[size_t(k) * 3 + 2];
    pixels[size_t(k) * 4 + 3] = 255;
  }
  // The ramp survives only where scaling fails to build its records; otherwise the scaled picture
  // covers every pixel.
  PaintThumbnailBackground(thumbnail);
  PixelRaster picture = {side, side, 4, pixels.data()};
  CopyImageToThumbnail(thumbnail, &picture);
  *hasPicture = 1;
  return kFileOk;
}
