// In process: a render at a size of its own goes the export road (the
// render run in export mode into an image of that size). At the document's
// own size that road must give exactly what the document's own render gives,
// for every kind of document, with and without transparency and glue, so
// that --size changes the size and nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/filter_run.h"
#include "app/image_files.h"
#include "app/sized_render.h"
#include "tests/app/program_runner.h"

namespace {

// Text-like detail: a hash of the position in every channel, with a few
// transparent holes where the image has alpha.
ImageFile BusyImage(int32_t width, int32_t height, int32_t channels, int32_t bits) {
  ImageFile image = ShapedImage(width, height, channels, bits);
  const bool alpha = channels == 2 || channels == 4;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t c = 0; c < channels; ++c) {
        // Each sample hashes its own x, y and channel, so neighbouring pixels and channels differ;
        // h % 1000 / 999 then maps the hash onto 0..1 in steps of about 0.001.
        const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (uint32_t(c) * 83492791u);
        double v = double(h % 1000u) / 999.0;
        // With alpha, the last channel is only fully clear or fully opaque: clear where (x/5 +
        // y/3) is a multiple of 7, so x 0..4, y 0..2 gives 0 (a hole) while x 5, y 0 gives 1.
        if (alpha && c == channels - 1) v = (x / 5 + y / 3) % 7 == 0 ? 0.0 : 1.0;
        // The index counts samples, with channels interleaved within each pixel and rows laid end
        // to end; the 16- and 32-bit branches multiply it by the sample's byte size.
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c);
        if (bits == 8) {
          image.pixels[at] = uint8_t(std::lround(v * 255));
        } else if (bits == 16) {
          const uint16_t s = uint16_t(std::lround(v * 65535));
          // memcpy stores the sample into the byte vector without a typed store through a cast
          // pointer; any depth other than 8 or 16 is written as a 32-bit float.
          std::memcpy(image.pixels.data() + at * 2, &s, 2);
        } else {
          const float f = float(v);
          std::memcpy(image.pixels.data() + at * 4, &f, 4);
        }
      }
    }
  }
  return image;
}

std::vector<SettingValue> Settings(const std::vector<std::pair<const char*, const char*>>& named) {
  std::vector<SettingValue> values;
  for (const auto& [name, text] : named) {
    SettingValue v;
    std::string error;
    // A parse failure fails the test with the parser's message but, being non-fatal, still appends
    // whatever v holds, so the case runs on.
    EXPECT_TRUE(ParseSettingValue(*FindSettingOption(name), text, &v, &error)) << error;
    values.push_back(v);
  }
  return values;
}

struct SameSizeCase {
  int32_t channels;
  int32_t bits;
  std::vector<std::pair<const char*, const char*>> settings;
};

class SizedRenderAtOwnSize : public ::testing::TestWithParam<SameSizeCase> {};

TEST_P(SizedRenderAtOwnSize, GivesTheDocumentsOwnRender) {
  const SameSizeCase& c = GetParam();
  const ImageFile source = BusyImage(96, 64, c.channels, c.bits);
  FilterRunSettings settings;
  settings.settings = Settings(c.settings);

  // The document's own render works in place on a copy, leaving the source untouched for the
  // backdrop and the second copy.
  ImageFile own = source;
  FilterRunOutcome outcome;
  ASSERT_TRUE(RunFilterOnImage(&own, settings, &outcome)) << outcome.message;

  ImageFile document = source;
  SizedRender sized;
  // The sized render is given the untouched source as its backdrop while the document copy is
  // passed separately.
  sized.backdrop = &source;
  ASSERT_TRUE(RenderImageAtSize(&document, settings, &sized, &outcome)) << outcome.message;
  ASSERT_TRUE(sized.rendered);
  ASSERT_EQ(sized.result.width, own.width);
  ASSERT_EQ(sized.result.height, own.height);
  ASSERT_EQ(sized.result.channels, own.channels);
  ASSERT_EQ(sized.result.bitsPerChannel, own.bitsPerChannel);
  size_t differing = 0;
  // Bytes are compared one by one and counted rather than stopped at the first difference, so a
  // failure reports how many of the whole differ.
  for (size_t i = 0; i < own.pixels.size(); ++i) differing += own.pixels[i] != sized.result.pixels[i];
  EXPECT_EQ(differing, 0u) << "of " << own.pixels.size() << " bytes";
}

using Named = std::vector<std::pair<const char*, const char*>>;
// The cases cover one to four channels at 8, 16 and 32 bits, with and without alpha, backdrop
// colour, gaps and glue modes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SizedRenderAtOwnSize,
    ::testing::Values(SameSizeCase{3, 8, Named{{"output", "Mollweide"}, {"backdrop", "200,30,90"}}},
                      SameSizeCase{1, 8, Named{{"output", "Mollweide"}, {"backdrop", "200,30,90"}}},
                      SameSizeCase{4, 8, Named{{"output", "Mollweide"}}},
                      SameSizeCase{2, 8, Named{{"output", "Peirce quincunx"}, {"transparent-gaps", "off"}}},
                      SameSizeCase{3, 16, Named{{"output", "stereographic"}, {"latitude", "-30"}, {"fov", "150"}}},
                      SameSizeCase{4, 16, Named{{"output", "cube"}, {"tabs", "20"}}},
                      SameSizeCase{3, 32, Named{{"output", "Mollweide"}, {"grid", "30"}}},
                      SameSizeCase{4, 32, Named{{"output", "Mollweide"}}},
                      SameSizeCase{3, 8, Named{{"output", "Mollweide"}, {"glue", "multiply"}}},
                      SameSizeCase{4, 8, Named{{"output", "Peirce quincunx"}, {"glue", "difference"}}},
                      SameSizeCase{1, 16, Named{{"output", "orthographic"}, {"glue", "screen"}, {"edges", "on"}}}),
    [](const ::testing::TestParamInfo<SameSizeCase>& info) {
      // Names keep only the letters and digits of each option and value, as gtest allows no
      // punctuation: channels 3, 8 bits, output Mollweide and backdrop 200,30,90 give
      // 3x8bitoutputMollweidebackdrop2003090; all eleven names here differ.
      std::string name = std::to_string(info.param.channels) + "x" + std::to_string(info.param.bits) + "bit";
      for (const auto& [option, value] : info.param.settings) {
        for (const char* text : {option, value})
          for (const char* c = text; *c != 0; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

}  // namespace
