/*
 * Tests the image file layer: writing and reading PNG, JPEG and TIFF, reading from memory with
 * header checks and stop requests, and resampling. Most tests build a patterned image with
 * MakeRamp, write it with WriteImageFile or draw a TIFF layout straight through libtiff or libpng,
 * then read it back with ReadImageFile or ReadImageFromMemory and compare samples or error text.
 * All files go into one temporary folder per process. Tests that change the global thread count
 * with SetRenderThreadCount set it back to 0 before any assertion can return early, so later tests
 * start from the same setting.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/image_files.h"
#include "render/worker_pool.h"
#include "tools/fuzz/hostile_images.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir() {
  // The folder name carries the process id, so test runs in parallel processes do not share files;
  // create_directories leaves an existing folder as it is, so every call returns the same folder.
  fs::path dir = fs::temp_directory_path() / ("orbalix-imagefiles-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// A small image whose every sample differs, so swapped channels or rows show.
ImageFile MakeRamp(int32_t width, int32_t height, int32_t channels, int32_t bits) {
  // Samples are stored interleaved, row after row, in native byte order for 16 and 32 bits, which
  // the memcpy calls below rely on.
  ImageFile image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.bitsPerChannel = bits;
  // The buffer is sized from RowBytes, while the loop writes samples back to back from the start,
  // so the pattern assumes rows with no gap between them.
  image.pixels.resize(size_t(RowBytes(image)) * size_t(height));
  size_t count = size_t(width) * size_t(height) * size_t(channels);
  for (size_t i = 0; i < count; ++i) {
    switch (bits) {
      // 37 is odd, so 256 samples in a row take all 256 values once: sample 0 is 11, sample 1 is
      // 48.
      case 8: image.pixels[i] = uint8_t((i * 37 + 11) & 0xFF); break;
      case 16: {
        // 4099 is odd, so neighbouring samples always differ: sample 0 is 7, sample 1 is 4106.
        uint16_t v = uint16_t((i * 4099 + 7) & 0xFFFF);
        std::memcpy(image.pixels.data() + i * 2, &v, 2);
        break;
      }
      default: {
        // Sample 0 is -1.0, sample 8 is 0.0, sample 16 is 1.0, and later samples go above 1, so a
        // writer that clips to 0..1 changes the pixels.
        float v = float(i) * 0.125f - 1.0f;  // float keeps values outside 0..1
        std::memcpy(image.pixels.data() + i * 4, &v, 4);
      }
    }
  }
  return image;
}

// One format and depth to round-trip; storedBits is the depth the file is expected to come back
// with, and lossless asks for an exact sample match after converting the source to that depth.
struct RoundTripCase {
  const char* extension;
  int32_t channels;
  int32_t bits;
  bool lossless;
  int32_t storedBits;
};

class ImageFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ImageFileRoundTrip, WritesAndReadsBack) {
  const RoundTripCase& c = GetParam();
  ImageFile image = MakeRamp(7, 5, c.channels, c.bits);
  fs::path path = TempDir() / (std::string("ramp") + std::to_string(c.channels) + "_" + std::to_string(c.bits) +
                               c.extension);
  std::string error;
  ASSERT_TRUE(WriteImageFile(path.string(), image, &error)) << error;
  ImageFile back;
  ASSERT_TRUE(ReadImageFile(path.string(), &back, &error)) << error;
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.bitsPerChannel, c.storedBits);
  if (c.lossless) {
    EXPECT_EQ(back.channels, c.channels);
    // The source is converted to storedBits first, so a change of depth made by the format, such
    // as 32-bit float becoming 16-bit in PNG, is part of the expected result and not a mismatch.
    EXPECT_EQ(back.pixels, ConvertDepth(image, c.storedBits).pixels);
  }
  fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImageFileRoundTrip,
    ::testing::Values(RoundTripCase{".png", 1, 8, true, 8}, RoundTripCase{".png", 2, 8, true, 8},
                      RoundTripCase{".png", 3, 8, true, 8}, RoundTripCase{".png", 4, 16, true, 16},
                      RoundTripCase{".png", 3, 32, false, 16}, RoundTripCase{".tif", 1, 8, true, 8},
                      RoundTripCase{".tiff", 4, 16, true, 16}, RoundTripCase{".tif", 3, 32, true, 32},
                      RoundTripCase{".TIF", 2, 32, true, 32}, RoundTripCase{".jpg", 3, 8, false, 8},
                      RoundTripCase{".jpeg", 1, 16, false, 8}, RoundTripCase{".jpg", 4, 8, false, 8}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      // Skipping the first character drops the dot, so ".png" with 3 channels at 8 bits gives the
      // test name "png_c3_b8"; ".TIF" and ".tif" stay distinct by case.
      std::string ext = info.param.extension + 1;
      return ext + "_c" + std::to_string(info.param.channels) + "_b" + std::to_string(info.param.bits);
    });

TEST(ImageFiles, JpegKeepsColoursClose) {
  ImageFile image = MakeRamp(16, 16, 3, 8);
  // Each pixel gets the colour 40, 100, 160, one value per channel; a flat colour keeps JPEG error
  // within the tolerance of 3 checked below.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(40 + (i % 3) * 60);
  fs::path path = TempDir() / "flat.jpg";
  std::string error;
  ASSERT_TRUE(WriteImageFile(path.string(), image, &error)) << error;
  ImageFile back;
  ASSERT_TRUE(ReadImageFile(path.string(), &back, &error)) << error;
  ASSERT_EQ(back.channels, 3);
  for (size_t i = 0; i < back.pixels.size(); ++i) EXPECT_NEAR(back.pixels[i], image.pixels[i], 3) << i;
}

TEST(ImageFiles, ErrorsLeaveNothingBehind) {
  fs::path dir = TempDir();
  std::string error;
  ImageFile image;
  // Missing file, a text file, and an unknown extension.
  EXPECT_FALSE(ReadImageFile((dir / "missing.png").string(), &image, &error));
  // Each failing read must leave a message naming the cause; these checks match parts of the
  // messages, not the whole text.
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  std::ofstream(dir / "text.png") << "not an image";
  // The file has a .png name but text inside, and the error must say it is not a PNG.
  EXPECT_FALSE(ReadImageFile((dir / "text.png").string(), &image, &error));
  EXPECT_NE(error.find("not a PNG"), std::string::npos);
  // A PNG cut short fails cleanly.
  ImageFile ramp = MakeRamp(64, 64, 3, 8);
  ASSERT_TRUE(WriteImageFile((dir / "whole.png").string(), ramp, &error));
  {
    std::ifstream in(dir / "whole.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Only the first half of a valid PNG is kept, so the reader meets the end of the data in the
    // middle of the image.
    std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  EXPECT_FALSE(ReadImageFile((dir / "cut.png").string(), &image, &error));
  EXPECT_FALSE(WriteImageFile((dir / "out.bmp").string(), ramp, &error));
  EXPECT_NE(error.find("unknown output format"), std::string::npos);
  // A refused format must not create even an empty output file.
  EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  // An unwritable folder: no file and no temporary left.
  EXPECT_FALSE(WriteImageFile((dir / "no-such-folder" / "x.png").string(), ramp, &error));
  // After a write into a folder that does not exist, no entry in the folder may have ".part" in
  // its name, so a failed write leaves no partial file behind.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST(ImageFiles, ResampleKeepsFlatImagesAndAlphaColours) {
  // MakeRamp is used only for its size and layout; every pixel is then set to 200, 100, 50 with
  // alpha switching between 0 and 255 from pixel to pixel.
  ImageFile flat = MakeRamp(40, 20, 4, 8);
  for (size_t i = 0; i < flat.pixels.size(); i += 4) {
    flat.pixels[i] = 200;
    flat.pixels[i + 1] = 100;
    flat.pixels[i + 2] = 50;
    flat.pixels[i + 3] = (i / 4) % 2 ? 255 : 0;  // alternate clear pixels must not darken the colour
  }
  // A 2:1 shrink, an uneven shrink and an enlargement, so samples both fall between source pixels
  // and cover several of them.
  for (auto [w, h] : {std::pair{20, 20}, {13, 7}, {81, 33}}) {
    ImageFile out = ResampleImage(flat, w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
      // Fully clear output pixels are skipped; only visible pixels must keep the colour within 1.
      if (out.pixels[i + 3] == 0) continue;
      EXPECT_NEAR(out.pixels[i], 200, 1);
      EXPECT_NEAR(out.pixels[i + 1], 100, 1);
      EXPECT_NEAR(out.pixels[i + 2], 50, 1);
    }
  }
}

// --- TIFF kinds -----------------------------------------------------------------

struct TiffLayout {
  // The fields map one to one onto the TIFF tags of the same meaning; extraAlpha 0 means no
  // extra-samples tag is written.
  uint16_t photometric;
  uint16_t bits;
  uint16_t samples;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint32_t tileSide = 0;  // 0: strips of 5 rows
  uint16_t extraAlpha = 0;
};

// Writes `width` x `height` samples (packed as the layout says) to a TIFF.
void WriteTiffLayout(const std::string& path, const TiffLayout& l, uint32_t width, uint32_t height,
                     const std::vector<uint8_t>& packedRows, const std::vector<uint16_t>& palette = {}) {
  // ASSERT_ macros return from this void helper on failure, so the caller goes on with a missing
  // or partial file and fails at its own read.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, l.sampleFormat);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  if (l.extraAlpha) {
    uint16_t extra = l.extraAlpha;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (!palette.empty()) {
    // A colour map must hold 2^bits entries; the palette triples fill the first entries and the
    // rest stay 0; with 2 bits that makes 4 entries.
    const size_t n = size_t(1) << l.bits;
    std::vector<uint16_t> r(n), g(n), b(n);
    // The palette holds red, green and blue as triples, so entry i reads from palette[3i],
    // palette[3i+1] and palette[3i+2].
    for (size_t i = 0; i * 3 + 2 < palette.size() && i < n; ++i) {
      r[i] = palette[i * 3];
      g[i] = palette[i * 3 + 1];
      b[i] = palette[i * 3 + 2];
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  // Bytes in one row of one plane, rounded up to whole bytes: 12 pixels at 2 bits give (24 + 7) /
  // 8 = 3. With separate planes a row holds one sample a pixel.
  const size_t planeRow = (size_t(width) * (l.planar == PLANARCONFIG_SEPARATE ? 1 : l.samples) * l.bits + 7) / 8;
  // packedRows holds all rows of plane 0, then all rows of plane 1 and so on; row y of plane p
  // starts at (p x height + y) x planeRow.
  const uint16_t planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
  if (l.tileSide == 0) {
    // Rows are written in strips of 5, so a height that is not a multiple of 5 ends with a shorter
    // strip, as 23 rows end with 3.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5);
    // All rows of one plane are written before the next plane starts, the order libtiff needs for
    // scanline writes with separate planes.
    for (uint16_t p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row(packedRows.begin() + long((size_t(p) * height + y) * planeRow),
                                 packedRows.begin() + long((size_t(p) * height + y + 1) * planeRow));
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, p), 0);
      }
  } else {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, l.tileSide);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, l.tileSide);
    // Bytes of one pixel in one plane, which is exact only for samples of whole bytes; the tiled
    // cases here use 8 bits or more.
    const size_t pixelBytes = planeRow / width;
    std::vector<uint8_t> tile(size_t(TIFFTileSize(tif)));
    for (uint16_t p = 0; p < planes; ++p)
      for (uint32_t ty = 0; ty < height; ty += l.tileSide)
        for (uint32_t tx = 0; tx < width; tx += l.tileSide) {
          // Each tile is zeroed first, so the part of an edge tile that lies past the image holds
          // zeros and no data from the tile before.
          std::fill(tile.begin(), tile.end(), 0);
          for (uint32_t y = 0; y < l.tileSide && ty + y < height; ++y)
            for (uint32_t x = 0; x < l.tileSide && tx + x < width; ++x)
              std::memcpy(&tile[(size_t(y) * l.tileSide + x) * pixelBytes],
                          &packedRows[(size_t(p) * height + ty + y) * planeRow + size_t(tx + x) * pixelBytes], pixelBytes);
          // The zero is the depth coordinate, which a flat image does not use; p selects the
          // plane.
          ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, p), 0);
        }
  }
  TIFFClose(tif);
}

// The interleaved samples of `image` as planes, one after the other.
std::vector<uint8_t> AsPlanes(const ImageFile& image) {
  // Samples must be whole bytes: 16 bits gives 2 bytes a sample, copied in the order they are
  // stored.
  const size_t bytes = size_t(image.bitsPerChannel / 8);
  std::vector<uint8_t> planes;
  // The output is every pixel's channel 0, then every pixel's channel 1 and so on, the plane order
  // WriteTiffLayout takes for separate planes.
  for (int32_t c = 0; c < image.channels; ++c)
    for (size_t p = 0; p < size_t(image.width) * size_t(image.height); ++p)
      for (size_t k = 0; k < bytes; ++k)
        planes.push_back(image.pixels[(p * size_t(image.channels) + size_t(c)) * bytes + k]);
  return planes;
}

TEST(ImageFiles, TiffTilesAndPlanesKeepTheirDepth) {
  const fs::path dir = TempDir();
  struct Case {
    const char* name;
    int32_t channels, bits;
    TiffLayout layout;
  } cases[] = {
      {"tiles16.tif", 3, 16, {PHOTOMETRIC_RGB, 16, 3, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, 16}},
      {"tilesplanes8.tif", 2, 8,
       {PHOTOMETRIC_MINISBLACK, 8, 2, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, 16, EXTRASAMPLE_UNASSALPHA}},
      {"tilesfloat.tif", 4, 32,
       {PHOTOMETRIC_RGB, 32, 4, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_CONTIG, 32, EXTRASAMPLE_UNASSALPHA}},
      {"stripsplanes16.tif", 3, 16, {PHOTOMETRIC_RGB, 16, 3, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, 0}},
  };
  for (const Case& c : cases) {
    const ImageFile image = MakeRamp(40, 23, c.channels, c.bits);
    const std::string path = (dir / c.name).string();
    std::vector<uint8_t> packed(image.pixels.begin(), image.pixels.end());
    // Separate-plane layouts need the samples regrouped by channel; contiguous layouts use the
    // interleaved pixels as they are.
    if (c.layout.planar == PLANARCONFIG_SEPARATE) packed = AsPlanes(image);
    WriteTiffLayout(path, c.layout, 40, 23, packed);
    ImageFile back;
    std::string error;
    ASSERT_TRUE(ReadImageFile(path, &back, &error)) << c.name << ": " << error;
    EXPECT_EQ(back.channels, c.channels) << c.name;
    EXPECT_EQ(back.bitsPerChannel, c.bits) << c.name;
    // The reader must return interleaved samples at the file's own depth, whatever the tiling or
    // plane layout.
    EXPECT_EQ(back.pixels, image.pixels) << c.name;
  }
}

// Colours stored multiplied by alpha (associated alpha) are divided back to
// the nearest level, round(c x full / a): every pair of colour and alpha at
// 8 bits, and at 16 bits a spread of alphas (the smallest and largest among
// them) with colours up to a little above them, in RGBA and grey. A colour
// above its alpha (no associated colour is) saturates; a pixel without
// alpha keeps colour 0.
TEST(ImageFiles, TiffColoursStoredMultipliedByAlphaAreDividedOutRounded) {
  // Each case writes colours with associated alpha and checks that the reader divides out alpha
  // with rounding, sample by sample.
  const fs::path dir = TempDir();
  struct Case {
    const char* name;
    uint16_t bits, samples;
    uint32_t width, height;
  } cases[] = {{"assoc8.tif", 8, 4, 256, 256}, {"assoc16.tif", 16, 4, 509, 260}, {"assocgrey16.tif", 16, 2, 300, 7}};
  for (const Case& c : cases) {
    // The largest sample value at the case's depth, used both to scale colours and to cap them.
    const uint32_t full = c.bits == 8 ? 255 : 65535;
    std::vector<uint32_t> stored(size_t(c.width) * c.height * c.samples);
    // A linear congruential generator with a fixed seed, so the 16-bit samples are the same on
    // every run; the low 8 bits of the state are dropped.
    uint32_t state = 99991;
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return state >> 8;
    };
    const uint32_t specialAlphas[] = {0, 1, 2, 3, 6, 255, 256, 32767, 32768, 65534, 65535};
    for (uint32_t y = 0; y < c.height; ++y) {
      // At 8 bits the row is the alpha; at 16 bits a few special ones, then any.
      const uint32_t alpha = c.bits == 8 ? y : (y < std::size(specialAlphas) ? specialAlphas[y] : next() % (full + 1));
      // At 8 bits the 256 rows give alphas 0 to 255, and in channel 0 x x 97 mod 256 meets all 256
      // values across the 256 columns, since 97 is odd, so every colour and alpha pair occurs.
      for (uint32_t x = 0; x < c.width; ++x) {
        uint32_t* p = &stored[(size_t(y) * c.width + x) * c.samples];
        for (uint16_t s = 0; s + 1 < c.samples; ++s) {
          // Colours may go up to about an eighth above alpha plus 2, capped at full: alpha 256
          // allows colours up to 290, so some colours exceed their alpha and must saturate.
          const uint32_t above = std::min(full, alpha + alpha / 8 + 2);
          p[s] = c.bits == 8 ? (x * (s + 1) * 97 + s) % 256 : (next() % (above + 1));
        }
        // The last sample of each pixel is the alpha.
        p[c.samples - 1] = alpha;
      }
    }
    // Samples are packed at the file's depth, 16-bit ones in native byte order.
    std::vector<uint8_t> packed(stored.size() * (c.bits / 8));
    for (size_t i = 0; i < stored.size(); ++i) {
      if (c.bits == 8) {
        packed[i] = uint8_t(stored[i]);
      } else {
        const uint16_t v = uint16_t(stored[i]);
        std::memcpy(&packed[i * 2], &v, 2);
      }
    }
    const uint16_t photometric = c.samples == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    const std::string path = (dir / c.name).string();
    // Strips of 5 rows with the extra sample marked as associated alpha, so the reader must divide
    // it out.
    WriteTiffLayout(path, {photometric, c.bits, c.samples, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, 0,
                           EXTRASAMPLE_ASSOCALPHA},
                    c.width, c.height, packed);
    ImageFile back;
    std::string error;
    ASSERT_TRUE(ReadImageFile(path, &back, &error)) << c.name << ": " << error;
    ASSERT_EQ(back.channels, c.samples) << c.name;
    ASSERT_EQ(back.bitsPerChannel, c.bits) << c.name;
    int wrong = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
      // The index of the first sample of this sample's pixel, from which the alpha, the last
      // sample, is read.
      const size_t pixel = i - i % c.samples;
      const uint64_t a = stored[pixel + c.samples - 1];
      const bool isAlpha = i % c.samples == size_t(c.samples - 1);
      // Rounded half up, in whole numbers.
      const uint64_t expected =
          isAlpha ? a : (a == 0 ? 0 : std::min<uint64_t>(full, (2 * uint64_t(stored[i]) * full + a) / (2 * a)));
      // Expected colour is round(c x full / a) with halves rounded up: c = 1, a = 2, full = 255
      // gives (510 + 2) / 4 = 128. Alpha 0 gives 0, and the result never exceeds full.
      uint32_t got = back.pixels[i];
      if (c.bits == 16) {
        uint16_t v;
        std::memcpy(&v, &back.pixels[i * 2], 2);
        got = v;
      }
      // Every mismatch is counted, but only the first five are reported, so a broken divide does
      // not flood the log.
      if (got != expected && ++wrong <= 5)
        ADD_FAILURE() << c.name << ": sample " << i << " stored " << stored[i] << " at alpha " << a << " reads "
                      << got << ", not " << expected;
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(ImageFiles, PaletteAndFewBitTiffsComeThroughTheRgbaPath) {
  const fs::path dir = TempDir();
  std::string error;
  ImageFile back;
  // A 4-entry palette of 2-bit indexes, four to a byte.
  const std::vector<uint16_t> palette = {65535, 0, 0, 0, 65535, 0, 0, 0, 65535, 32896, 32896, 32896};
  // Rows of 12 pixels at 2 bits are 3 bytes each, four indexes a byte with the first in the top
  // two bits.
  std::vector<uint8_t> indexes;
  for (int y = 0; y < 6; ++y)
    for (int b = 0; b < 3; ++b) indexes.push_back(uint8_t(0x1B ^ (y << 6)));  // 0,1,2,3 (first index varies)
  WriteTiffLayout((dir / "palette.tif").string(), {PHOTOMETRIC_PALETTE, 2, 1}, 12, 6, indexes, palette);
  ASSERT_TRUE(ReadImageFile((dir / "palette.tif").string(), &back, &error)) << error;
  // A palette image is read as 8-bit RGB with three channels.
  ASSERT_EQ(back.channels, 3);
  ASSERT_EQ(back.bitsPerChannel, 8);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      // The same unpacking as the writer's order: byte y x 3 + x / 4, shifted so pixel 0 of each
      // byte is its top two bits.
      const int index = (indexes[size_t(y * 3 + x / 4)] >> (6 - 2 * (x % 4))) & 3;
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(back.pixels[size_t((y * 12 + x) * 3 + c)], palette[size_t(index * 3 + c)] >> 8) << x << "," << y;
    }

  // One bit a pixel, min-is-black, and four bits, min-is-white: grey.
  std::vector<uint8_t> bits = {0xA5, 0x0F, 0xFF, 0x00};
  // 16 x 2 pixels at one bit each fill the four bytes; with min-is-black a set bit is white.
  WriteTiffLayout((dir / "onebit.tif").string(), {PHOTOMETRIC_MINISBLACK, 1, 1}, 16, 2, bits);
  ASSERT_TRUE(ReadImageFile((dir / "onebit.tif").string(), &back, &error)) << error;
  ASSERT_EQ(back.channels, 1);
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(back.pixels[size_t(i)], ((bits[size_t(i / 8)] >> (7 - i % 8)) & 1) ? 255 : 0) << i;
  std::vector<uint8_t> nibbles = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  // Sixteen 4-bit pixels 0 to 15, two a byte, top nibble first; with min-is-white 0 is white.
  WriteTiffLayout((dir / "white.tif").string(), {PHOTOMETRIC_MINISWHITE, 4, 1}, 16, 1, nibbles);
  ASSERT_TRUE(ReadImageFile((dir / "white.tif").string(), &back, &error)) << error;
  ASSERT_EQ(back.channels, 1);
  // A 4-bit value v becomes 255 - v x 17: 0 gives 255 and 15 gives 0, scaling 15 up to 255 and
  // turning it over.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.pixels[size_t(i)], 255 - i * 17) << i;
}

TEST(ImageFiles, UnsupportedAndShortTiffsSayWhy) {
  const fs::path dir = TempDir();
  std::string error;
  ImageFile back;
  // 8 x 4 grey pixels of 4 bytes each, all bytes 7; only the format matters here.
  std::vector<uint8_t> samples(size_t(8) * 4 * 4, 7);
  WriteTiffLayout((dir / "signed.tif").string(), {PHOTOMETRIC_MINISBLACK, 32, 1, SAMPLEFORMAT_INT}, 8, 4, samples);
  EXPECT_FALSE(ReadImageFile((dir / "signed.tif").string(), &back, &error));
  // The message must spell out the layout it refused: sample count, depth, sample format and
  // colour model.
  EXPECT_NE(error.find("unsupported TIFF: 1 sample(s) of 32 bits (signed integer), grey"), std::string::npos) << error;

  // An uncompressed strip shorter than its rows (the library takes the size
  // its rows need): refused before reading.
  TIFF* tif = TIFFOpen((dir / "short.tif").string().c_str(), "w");
  // This file is written with raw libtiff calls so the strip can be given fewer bytes than its
  // rows take.
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 64);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 64);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
  uint8_t scrap[100] = {};
  // A 64 x 64 strip at 8 bits takes 4096 bytes, but only 100 are written with no compression.
  TIFFWriteRawStrip(tif, 0, scrap, sizeof scrap);
  TIFFClose(tif);
  EXPECT_FALSE(ReadImageFile((dir / "short.tif").string(), &back, &error));
  // The message gives the strip, the image size, the bytes the strip needs and its offset 8, the
  // first byte after the header.
  EXPECT_NE(error.find("strip 0 of the 64 x 64 image (4096 bytes at 8) lies past the end of the file"), std::string::npos)
      << error;
}

TEST(ImageFiles, BrokenTiffDataIsAnError) {
  const fs::path dir = TempDir();
  // Deflated strips whose data is overwritten past the stream's header: the
  // plain path and the RGBA path (a palette) must both fail, not leave rows blank.
  std::vector<uint8_t> samples(size_t(64) * 64);
  // A repeating pattern of 13 values, so deflate has something to compress and the stream is more
  // than its header.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t((i * 7) % 13);
  // 256 entries, all the same grey, for the 8-bit palette case.
  const std::vector<uint16_t> palette(size_t(256) * 3, 30000);
  struct Case {
    const char* name;
    TiffLayout layout;
    bool withPalette;
  } cases[] = {{"grey_broken.tif", {PHOTOMETRIC_MINISBLACK, 8, 1}, false},
               {"palette_broken.tif", {PHOTOMETRIC_PALETTE, 8, 1}, true}};
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    WriteTiffLayout(path, c.layout, 64, 64, samples, c.withPalette ? palette : std::vector<uint16_t>{});
    ImageFile back;
    std::string error;
    // The undamaged file must read first, so a later failure comes from the bytes overwritten
    // below.
    ASSERT_TRUE(ReadImageFile(path, &back, &error)) << c.name << ": " << error;
    // The first strip's data starts right after the 8-byte file header.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The writes start 4 bytes into the first strip's data, past the deflate stream's 2-byte
    // header, so the stream opens normally and fails inside its data.
    file.seekp(8 + 4);
    const std::string garbage(12, '\xFF');
    file.write(garbage.data(), std::streamsize(garbage.size()));
    file.close();
    // The error must carry the file name, so the failing file can be told apart.
    EXPECT_FALSE(ReadImageFile(path, &back, &error)) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
  }
}

// --- reading: interlace, memory, the header check and stopping ----------------------

TEST(ImageFiles, InterlacedPngReadsLikeAPlainOne) {
  // 37 x 19 is not a multiple of 8, so the Adam7 passes cover partial blocks at the right and
  // bottom edges.
  const ImageFile image = MakeRamp(37, 19, 4, 16);
  const std::string path = (TempDir() / "interlaced.png").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 37, 19, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG stores 16-bit samples high byte first; set after the header is written, this makes libpng
  // take them low byte first, the order memcpy left them in on a little-endian host.
  png_set_swap(png);
  std::vector<png_bytep> rows;
  for (int y = 0; y < 19; ++y) rows.push_back(const_cast<png_bytep>(image.pixels.data()) + size_t(RowBytes(image)) * y);
  // png_write_image splits the rows into the interlace passes itself, so the full rows are passed
  // once.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  ImageFile back;
  std::string error;
  ASSERT_TRUE(ReadImageFile(path, &back, &error)) << error;
  // Samples must equal the source's exactly, as for a non-interlaced file.
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(ImageFiles, ReadersShowTheHeaderFirstAndStopBetweenRows) {
  const fs::path dir = TempDir();
  for (const char* name : {"h.png", "h.jpg", "h.tif"}) {
    const ImageFile image = MakeRamp(30, 20, 3, 8);
    const std::string path = (dir / name).string();
    std::string error;
    ASSERT_TRUE(WriteImageFile(path, image, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});

    // The header as the image will be, before anything is decoded.
    ImageHeader seen;
    // acceptHeader sees the header before any pixels are decoded; returning false ends the read as
    // Failed with the message set through why.
    ReadOptions refuse;
    refuse.acceptHeader = [&](const ImageHeader& header, std::string* why) {
      seen = header;
      *why = "refused";
      return false;
    };
    ImageFile out;
    EXPECT_EQ(ReadImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, refuse, &out,
                                  &error),
              IoResult::Failed);
    EXPECT_EQ(error, "refused") << name;
    EXPECT_EQ(seen.width, 30);
    EXPECT_EQ(seen.height, 20);
    EXPECT_EQ(seen.channels, 3);
    EXPECT_EQ(seen.bitsPerChannel, 8);
    // A refused header leaves the output with no pixels.
    EXPECT_TRUE(out.pixels.empty());

    int asked = 0;
    ReadOptions stop;
    // stop returns true on its third call; the read must end as Stopped and ask no more, so asked
    // stays at 3 for all three formats.
    stop.stop = [&] { return ++asked == 3; };
    EXPECT_EQ(ReadImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, stop, &out,
                                  &error),
              IoResult::Stopped)
        << name;
    EXPECT_EQ(asked, 3) << name;

    // From memory as from the file.
    ImageFile fromFile;
    ASSERT_TRUE(ReadImageFile(path, &fromFile, &error)) << error;
    // ReadOptions{} sets no header check and no stop, so the memory read must match the file read
    // byte for byte.
    ASSERT_EQ(ReadImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, ReadOptions{},
                                  &out, &error),
              IoResult::Ok)
        << error;
    EXPECT_EQ(out.pixels, fromFile.pixels) << name;
  }
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes, binary so no line endings are changed.
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A TIFF is written with its strips encoded on several threads: the file is
// the same bytes on any thread count, for strips of one row and of many,
// one group of strips and many, and samples that do not compress. Large
// ones are read back in groups of strips on several threads too.
TEST(ImageFiles, TiffFilesAreTheSameBytesOnAnyThreadCount) {
  struct Case {
    int32_t width, height, channels, bits;
    bool noise;
  };
  // The cases vary row width, height, channels and depth, and two use noise, so strips of one or
  // of many rows and data that does not compress are both written.
  const Case cases[] = {
      {2000, 1000, 4, 8, false}, {2048, 900, 3, 8, true}, {300, 700, 3, 8, false},
      {1000, 300, 3, 16, false}, {50, 3000, 1, 32, false}, {7, 1800, 2, 8, true},
  };
  const fs::path dir = TempDir();
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                              std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits";
    ImageFile image = MakeRamp(c.width, c.height, c.channels, c.bits);
    if (c.noise) {
      uint32_t state = 12345;
      // Each byte takes the top 8 bits of the generator state, giving bytes that deflate cannot
      // shrink much.
      for (uint8_t& b : image.pixels) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
      }
    }
    std::string one;
    for (int32_t threads : {1, 2, 7}) {
      SetRenderThreadCount(threads);
      const fs::path path = dir / ("threads" + std::to_string(threads) + ".tif");
      std::string error;
      const bool written = WriteImageFile(path.string(), image, &error);
      ImageFile back;
      const bool read = written && ReadImageFile(path.string(), &back, &error);
      // The count is set back before the asserts below, since an ASSERT failure returns from the
      // test at once.
      SetRenderThreadCount(0);
      ASSERT_TRUE(written) << label << ": " << error;
      ASSERT_TRUE(read) << label << ", " << threads << " threads: " << error;
      EXPECT_TRUE(back.pixels == image.pixels) << label << ", " << threads << " threads";
      const std::string bytes = FileBytes(path);
      // The one-thread file is the reference; files written on 2 and 7 threads must be the same
      // bytes.
      if (threads == 1) {
        one = bytes;
      } else {
        EXPECT_TRUE(bytes == one) << label << ", " << threads << " threads";
      }
    }
  }
}

// A damaged strip in the middle of a large TIFF stops the read with its row,
// on one thread and on several.
TEST(ImageFiles, ADamagedStripOfALargeTiffIsAnError) {
  const fs::path dir = TempDir();
  const fs::path path = dir / "damaged.tif";
  std::string error;
  // 2000 x 1000 RGB at 8 bits, large enough for the reader to read groups of strips on several
  // threads.
  ASSERT_TRUE(WriteImageFile(path.string(), MakeRamp(2000, 1000, 3, 8), &error)) << error;
  std::string bytes = FileBytes(path);
  // 4000 bytes from the middle of the file are overwritten with 0xFF, damaging at least one
  // strip's data.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4000; ++i) bytes[i] = char(0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  for (int32_t threads : {1, 7}) {
    SetRenderThreadCount(threads);
    ImageFile out;
    const bool read = ReadImageFile(path.string(), &out, &error);
    SetRenderThreadCount(0);
    EXPECT_FALSE(read) << threads << " threads";
    // The read must fail with a message giving the row, whether one thread or seven read it.
    EXPECT_NE(error.find("TIFF read failed at row"), std::string::npos) << threads << " threads: " << error;
  }
}

// The rows are resampled side by side: any thread count gives the bytes of
// one thread, and a stop asked between waves of rows ends the resample.
TEST(ImageFiles, ResamplingGivesTheSameBytesOnAnyThreadCount) {
  for (int32_t bits : {8, 16}) {
    for (int32_t channels : {1, 4}) {
      // An uneven 1013 x 517 source, resampled to a tall, a wide and a same-width size, so rows
      // split unevenly among threads.
      const ImageFile image = MakeRamp(1013, 517, channels, bits);
      for (auto [w, h] : {std::pair{331, 1100}, {1500, 97}, {1013, 200}}) {
        // The one-thread result is the reference for each size.
        SetRenderThreadCount(1);
        const ImageFile one = ResampleImage(image, w, h);
        for (int32_t threads : {3, 8}) {
          SetRenderThreadCount(threads);
          const ImageFile many = ResampleImage(image, w, h);
          EXPECT_EQ(many.pixels, one.pixels) << bits << " bits " << channels << " channels " << w << "x" << h << ", "
                                             << threads << " threads";
        }
        SetRenderThreadCount(0);
      }
    }
  }
  // Asked once a row in both passes, and a stop is final.
  const ImageFile image = MakeRamp(400, 900, 3, 8);
  // stop returns true when it is asked for the stopAt-th time, counted from 0. The full run asks
  // 900 + 450 times, so 0, 2 and 899 stop in the first 900 asks and 900 and 1200 in the 450 that
  // follow.
  for (int32_t stopAt : {0, 2, 899, 900, 1200}) {
    int32_t asked = 0;
    ImageFile out;
    EXPECT_EQ(ResampleImageInto(image, 200, 450, [&] { return asked++ == stopAt; }, &out), IoResult::Stopped)
        << stopAt;
    // asked ends at stopAt + 1, so once stop returns true it is not asked again.
    EXPECT_EQ(asked, stopAt + 1) << stopAt;
  }
  int32_t asked = 0;
  ImageFile out;
  // This stop is never true, so the resample runs through and asks 900 + 450 = 1350 times in all.
  EXPECT_EQ(ResampleImageInto(image, 200, 450, [&] { return ++asked < 0; }, &out), IoResult::Ok);
  EXPECT_EQ(asked, 900 + 450);
}

TEST(ImageFiles, ResamplingInPlaceMatchesResampling) {
  for (int32_t channels : {1, 2, 3, 4}) {
    // A 29 x 17 source at 16 bits, with a shrink, a wide-short size and the same size, for one to
    // four channels.
    const ImageFile image = MakeRamp(29, 17, channels, 16);
    for (auto [w, h] : {std::pair{13, 40}, {60, 9}, {29, 17}}) {
      ImageFile inPlace = image;
      // A null stop function is accepted here, and the in-place result must match a copying
      // resample.
      ASSERT_EQ(ResampleImageInPlace(&inPlace, w, h, nullptr), IoResult::Ok);
      const ImageFile copy = ResampleImage(image, w, h);
      EXPECT_EQ(inPlace.width, w);
      EXPECT_EQ(inPlace.pixels, copy.pixels) << channels << " " << w << "x" << h;
    }
  }
}

}  // namespace

namespace {

// A file that its compression could fill but that no picture of its length
// plausibly needs is refused while the reader is asked to (the program's
// default); a reader told the user takes such files on reads it whole. A
// file its compression cannot fill is refused either way.
TEST(ImageFiles, PlausibilityRefusesOnlyWhatTheCompressionCouldFill) {
  // provablyShort marks the file whose compression cannot fill the size it announces, which must
  // be refused even when plausibility checks are off.
  struct Case {
    const char* name;
    std::string bytes;
    bool provablyShort;
  };
  const Case cases[] = {
      {"one-bit.png", hostile_images::OneBitPng(4000, 4000), false},
      {"arithmetic.jpg", hostile_images::ArithmeticJpeg(4000, 4000), false},
      {"shared-strips.tif", hostile_images::SharedStripTiff(4000, 4000, 64, false), true},
  };
  for (const Case& c : cases) {
    for (const bool refuse : {true, false}) {
      ReadOptions options;
      options.refuseImplausibleSizes = refuse;
      // The margin is 1 MiB (1 << 20 bytes).
      options.plausibleMargin = int64_t(1) << 20;
      ImageFile image;
      std::string error;
      const IoResult result = ReadImageFromMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                                  c.name, options, &image, &error);
      // With refusal on, every case fails; with it off, only the provably short one does, with
      // "can hold" in its message in place of "can plausibly hold".
      if (refuse || c.provablyShort) {
        EXPECT_EQ(result, IoResult::Failed) << c.name << " refuse " << refuse;
        EXPECT_NE(error.find(c.provablyShort ? "can hold" : "can plausibly hold"), std::string::npos)
            << c.name << ": " << error;
        EXPECT_TRUE(image.pixels.empty()) << c.name;
      } else {
        // Taken files must read whole at the 4000 x 4000 their headers announce.
        EXPECT_EQ(result, IoResult::Ok) << c.name << ": " << error;
        EXPECT_EQ(image.width, 4000) << c.name;
        EXPECT_EQ(image.height, 4000) << c.name;
      }
    }
  }
}

// Every seed of the image readers' fuzz corpora, read as the fuzz targets
// read them (a small budget): an image of the size its header announced, or
// a message and no pixels. The seeds that announce far more pixels than
// their bytes can fill are refused for that, whatever the budget.
TEST(ImageFiles, EveryReaderSeedReadsOrIsRefusedAndTheHostileOnesForTheirSize) {
  // Counts hostile seeds refused for their size; exactly three are expected across the three
  // corpora.
  int hostile = 0;
  for (const char* target : {"png_reader", "jpeg_reader", "tiff_reader"}) {
    // ORBALIX_SOURCE_DIR must be defined by the build, pointing at the source tree that holds the
    // fuzz corpora.
    const fs::path folder = fs::path(ORBALIX_SOURCE_DIR) / "tools/fuzz/corpus" / target;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string bytes = FileBytes(entry.path());
      const std::string name = entry.path().filename().string();
      // Seeds whose file name starts with "hostile_" announce far more pixels than their bytes can
      // fill.
      const bool isHostile = name.rfind("hostile_", 0) == 0;
      // 16 MiB (16 << 20 bytes) is the budget; 0 means no budget, under which acceptHeader takes
      // every header.
      for (const int64_t budget : {int64_t(16) << 20, int64_t(0)}) {
        ImageHeader announced;
        ReadOptions options;
        options.acceptHeader = [&](const ImageHeader& header, std::string* why) {
          announced = header;
          // A header is taken when there is no budget or its decoded size fits: at 16 MiB a 2048 x
          // 2048 RGBA image at 8 bits, 16 MiB exactly, fits.
          if (budget == 0 || DecodedBytes(header) <= budget) return true;
          *why = "over the budget";
          return false;
        };
        options.decoderMemory = budget;
        ImageFile image;
        std::string error;
        // The hostile seeds are only read without a budget: they are refused first.
        if (budget == 0 && !isHostile) continue;
        const IoResult result =
            ReadImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, options, &image,
                                &error);
        // No stop function is set, so Stopped means the reader reported a state it was never asked
        // for.
        ASSERT_NE(result, IoResult::Stopped) << name;
        if (isHostile && budget == 0) {
          EXPECT_EQ(result, IoResult::Failed) << name;
          EXPECT_TRUE(error.find("can hold") != std::string::npos ||
                      error.find("can plausibly hold") != std::string::npos)
              << name << ": " << error;
          ++hostile;
        }
        // Any failure must carry a message and no pixels.
        if (result == IoResult::Failed) {
          EXPECT_FALSE(error.empty()) << name;
          EXPECT_TRUE(image.pixels.empty()) << name;
          continue;
        }
        EXPECT_EQ(image.width, announced.width) << name;
        EXPECT_EQ(image.height, announced.height) << name;
        // A read that succeeds must give the announced size and a pixel buffer of exactly RowBytes
        // x height bytes.
        EXPECT_EQ(image.pixels.size(), size_t(RowBytes(image)) * size_t(image.height)) << name;
      }
    }
  }
  EXPECT_EQ(hostile, 3);
}

// A TIFF whose strips share bytes counts them once: strips that all point at
// one stream are refused, however many there are, while the same image with
// strips of their own reads.
TEST(ImageFiles, TiffStripsThatShareTheirBytesCountThemOnce) {
  const fs::path dir = TempDir();
  // A flat 600 x 600 RGB image, every sample 77, built in place.
  const ImageFile flat = [] {
    ImageFile image;
    image.width = 600;
    image.height = 600;
    image.channels = 3;
    image.bitsPerChannel = 8;
    image.pixels.assign(size_t(600) * 600 * 3, 77);
    return image;
  }();
  std::string error;
  // Written by the program's own writer, each strip has its own data, and the file must read back
  // exactly.
  ASSERT_TRUE(WriteImageFile((dir / "own.tif").string(), flat, &error)) << error;
  ImageFile read;
  ASSERT_TRUE(ReadImageFile((dir / "own.tif").string(), &read, &error)) << error;
  EXPECT_EQ(read.pixels, flat.pixels);
  for (const bool lzw : {false, true}) {
    // The same image size with strips sharing one stream, with deflate and with LZW; both must
    // fail with "more than the" in the message.
    const std::string shared = hostile_images::SharedStripTiff(600, 600, 600, lzw);
    ImageFile out;
    EXPECT_EQ(ReadImageFromMemory(reinterpret_cast<const uint8_t*>(shared.data()), shared.size(), "shared.tif",
                                  ReadOptions{}, &out, &error),
              IoResult::Failed);
    EXPECT_NE(error.find("more than the"), std::string::npos) << error;
  }
}

}  // namespace
