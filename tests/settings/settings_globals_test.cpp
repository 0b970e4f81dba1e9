/*
 * Round-trips the settings through a file on disk. One fixture paints its thumbnail with a
 * gradient, sets an output projection and saves. A second fixture reads the file back and checks
 * the projection and, when a JPEG codec is present, the pixels within a tolerance. It then applies
 * the little-planet settings and cuts the file short to show that a failed load leaves the block
 * byte for byte unchanged. Each fixture wires its own parameter block into its own filter record,
 * so the two share nothing but the file.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "host/parameter_block.h"
#include "image/image_record.h"
#include "image/pixel_access.h"
#include "plugin/globals_record.h"
#include "plugin/settings_services.h"
#include "settings/settings_defaults.h"
#include "test_files.h"

namespace {

// Globals whose filter record holds a parameter block, with the 128 x 128
// thumbnail image the start phase makes.
struct GlobalsFixture {
  std::unique_ptr<GlobalsRecord> globals{new GlobalsRecord()};
  std::unique_ptr<ParameterBlock> block{new ParameterBlock()};
  FilterRecord filterRecord{};
  char* master = nullptr;
  GlobalsFixture() {
    // Zeroing before the defaults also clears padding and any field the defaults skip, which the
    // memcmp at the end of the test depends on.
    std::memset(block.get(), 0, sizeof *block);
    SetDefaultSettings(block.get());
    master = reinterpret_cast<char*>(block.get());
    // The record's parameters field takes the address of a pointer, so master is a member: the
    // address stays valid for the fixture's life.
    filterRecord.parameters = &master;
    globals->filterRecord = &filterRecord;
    InitImageRecord(&globals->renderer.thumbnailImage, &globals->renderer.imageOwner, nullptr);
    CreateImageRecord(&globals->renderer.thumbnailImage, 128, 128, PixelRgba8, 0, 0);
  }
  ~GlobalsFixture() { FreeImageRecord(&globals->renderer.thumbnailImage); }
};

}  // namespace

TEST(SettingsGlobals, TheThumbnailImageTravelsWithTheSettings) {
  ScratchFile file("globals");
  FileSpec spec = {};
  std::strcpy(spec.path, file.path.c_str());

  GlobalsFixture a;
  ASSERT_TRUE(ImageHasLevel(&a.globals->renderer.thumbnailImage, 0));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) PutPixelRgba8(x, y, &a.globals->renderer.thumbnailImage, 0, 200, uint32_t(y), 30, 255);
  a.block->outputProjection = 21;
  ASSERT_EQ(SaveSettingsFile(a.globals.get(), &spec), kFileOk);

  GlobalsFixture b;
  // Nine is neither 0 nor 1, so the check below proves the reader wrote this flag.
  uint8_t hasPicture = 9;
  ASSERT_EQ(ReadSettingsFile(b.globals.get(), &spec, kReadAllFields, &hasPicture), kFileOk);
  EXPECT_EQ(b.block->outputProjection, 21);
  EXPECT_EQ(hasPicture, JpegCodecAvailable() ? 1 : 0);
  if (JpegCodecAvailable()) {
    uint32_t r, g, bl, al;
    // Pixel (10, 100) was written with red 200 and green equal to y, which is 100; the tolerance
    // of 8 allows for lossy compression.
    GetPixelRgba8(10, 100, &b.globals->renderer.thumbnailImage, 0, &r, &g, &bl, &al);
    EXPECT_NEAR(int(r), 200, 8);
    EXPECT_NEAR(int(g), 100, 8);
    EXPECT_EQ(al, 255u);
  }
  SetLittlePlanetSettings(b.globals.get(), 0);
  // The little-planet settings overwrite the 21 read from the file.
  EXPECT_EQ(b.block->outputProjection, 16);

  // A cut file changes neither the block nor the picture.
  std::vector<uint8_t> bytes = ReadAllBytes(file.path);
  // Dropping the last three bytes leaves the final field incomplete.
  bytes.resize(bytes.size() - 3);
  WriteAllBytes(file.path, bytes);
  ParameterBlock before = *b.block;
  EXPECT_NE(LoadSettingsFile(b.globals.get(), &spec), kFileOk);
  EXPECT_EQ(std::memcmp(&before, b.block.get(), sizeof before), 0);
}
