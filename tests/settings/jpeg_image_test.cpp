/*
 * Tests the JPEG functions that work on ImageRecord images: encoding a rectangle into a memory
 * block, decoding a block into a record, and writing a block with a size header to a file. Image
 * wraps a record's init, create and free so that each case releases its pixels. The fixture skips
 * every case when the build has no codec.
 */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_record.h"
#include "image/pixel_access.h"
#include "settings/jpeg_image.h"
#include "test_files.h"

namespace {

struct Image {
  ImageRecord record;
  // A failed creation is reported but is not fatal, so the test carries on.
  Image(int32_t w, int32_t h, int32_t mode) {
    InitImageRecord(&record, nullptr, nullptr);
    EXPECT_TRUE(CreateImageRecord(&record, w, h, mode, 0, 0));
  }
  ~Image() { FreeImageRecord(&record); }
};

}  // namespace

class JpegImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!JpegCodecAvailable()) GTEST_SKIP() << "this build has no JPEG codec";
  }
};

// An 8 × 8 source comes back from a 16 × 16 decode with its last column and last row carried out
// to the edge.
TEST_F(JpegImage, ImagesEncodeAtLeastSixteenSquareAndDecodeBack) {
  Image source(8, 8, PixelRgba8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) PutPixelRgba8(x, y, &source.record, 0, x == 7 ? 250 : 20, 20, y == 7 ? 250 : 20, 255);
  // Room for 6 bytes per pixel of the 16 × 16 minimum, plus 4096 spare bytes.
  std::vector<uint8_t> block(16 * 16 * 6 + 4096);
  int32_t count = 0;
  Rect rect = {0, 0, 8, 8};
  ASSERT_EQ(EncodeJpegToBlock(&source.record, &rect, block.data(), int32_t(block.size()), 95, false, &count, 0,
                              nullptr, nullptr, nullptr),
            kJpegOk);
  Image back(16, 16, PixelRgba8);
  Rect full = {0, 0, 16, 16};
  ASSERT_EQ(DecodeJpegBlock(&back.record, &full, block.data(), count), kJpegOk);
  uint32_t r, g, b, a;
  GetPixelRgba8(15, 3, &back.record, 0, &r, &g, &b, &a);  // the last column, repeated
  EXPECT_GT(r, 200u);
  EXPECT_EQ(a, 255u);
  GetPixelRgba8(3, 15, &back.record, 0, &r, &g, &b, &a);  // the last row, repeated
  EXPECT_GT(b, 200u);
  EXPECT_LT(r, 60u);
  // Too small a target refuses the stream; a grey target takes its luma.
  Rect small = {0, 0, 16, 15};
  EXPECT_EQ(DecodeJpegBlock(&back.record, &small, block.data(), count), kJpegRefused);
  Image grey(16, 16, PixelGray8);
  ASSERT_EQ(DecodeJpegBlock(&grey.record, &full, block.data(), count), kJpegOk);
}

TEST_F(JpegImage, TheJpegWriterPutsTheBlockHeaderFirst) {
  ScratchFile file("jpegblock");
  Image source(40, 20, PixelRgba8);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) PutPixelRgba8(x, y, &source.record, 0, uint32_t(x * 6), uint32_t(y * 12), 90, 255);
  FileHandle h = kNoFile;
  ASSERT_EQ(OpenFileSpec(file.path.c_str(), &h, 1), kFileOk);
  EXPECT_EQ(WriteJpegBlock(&source.record, h, true, 80, 0, nullptr, nullptr, nullptr), kFileOk);
  CloseFileHandle(h);
  std::vector<uint8_t> bytes = ReadAllBytes(file.path);
  ASSERT_GT(bytes.size(), 20u);
  // The first 12 bytes are big-endian 32-bit values: 1, width 40 and height 20. The next four give
  // the stream's byte count, so the file is 16 bytes plus that count.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 40, 0, 0, 0, 20}));
  uint32_t count = uint32_t(bytes[12]) << 24 | uint32_t(bytes[13]) << 16 | uint32_t(bytes[14]) << 8 | bytes[15];
  EXPECT_EQ(bytes.size(), 16u + count);
  // The stream itself begins with the JPEG start-of-image marker FF D8.
  EXPECT_EQ(bytes[16], 0xFF);
  EXPECT_EQ(bytes[17], 0xD8);

  ImageRecord empty;
  InitImageRecord(&empty, nullptr, nullptr);
  // A null record returns 1, and a record that is initialised but never created returns 2.
  EXPECT_EQ(WriteJpegBlock(nullptr, h, true, 80, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(WriteJpegBlock(&empty, h, true, 80, 0, nullptr, nullptr, nullptr), 2);
}

// A JPEG has no transparency: the pages' pictures of a render whose backdrop
// is see-through must show it over white (not as the black beneath), and flat
// tones keep their level. Flat 8 x 8 blocks at quality 100 carry only their
// mean, so they come back within a level.
TEST_F(JpegImage, SeeThroughPixelsShowOverWhiteAndTonesKeepTheirLevel) {
  struct Case {
    uint32_t value, alpha, expected;
  };
  // The expected value is the colour over white: value × alpha / 255 + 255 × (255 − alpha) / 255.
  // For value 0 and alpha 128 that is 0 + 127 = 127, and any value with alpha 0 gives 255.
  const Case cases[] = {{100, 255, 100}, {1, 255, 1}, {254, 255, 254}, {0, 0, 255}, {0, 128, 127}, {200, 0, 255}};
  for (const Case& c : cases) {
    Image source(16, 16, PixelRgba8);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) PutPixelRgba8(x, y, &source.record, 0, c.value, c.value, c.value, c.alpha);
    std::vector<uint8_t> block(16 * 16 * 6 + 4096);
    int32_t count = 0;
    Rect rect = {0, 0, 16, 16};
    ASSERT_EQ(EncodeJpegToBlock(&source.record, &rect, block.data(), int32_t(block.size()), 100, false, &count, 0,
                                nullptr, nullptr, nullptr),
              kJpegOk);
    Image back(16, 16, PixelRgba8);
    ASSERT_EQ(DecodeJpegBlock(&back.record, &rect, block.data(), count), kJpegOk);
    uint32_t r, g, b, a;
    GetPixelRgba8(5, 9, &back.record, 0, &r, &g, &b, &a);
    EXPECT_NEAR(int(r), int(c.expected), 1) << "value " << c.value << " alpha " << c.alpha;
    EXPECT_NEAR(int(g), int(c.expected), 1) << "value " << c.value << " alpha " << c.alpha;
    EXPECT_NEAR(int(b), int(c.expected), 1) << "value " << c.value << " alpha " << c.alpha;
  }
}
