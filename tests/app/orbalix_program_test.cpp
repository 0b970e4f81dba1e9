// The orbalix program end to end: the built binary runs on small files of each
// format and depth and on each kind of bad input, and the settings it is
// given reach the filter.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/filter_run.h"
#include "app/image_files.h"
#include "app/settings_file_io.h"
#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace fs = std::filesystem;

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;

// Wraps text in single quotes for a POSIX shell, turning each embedded quote into '\'' (close the
// quote, add an escaped quote, reopen). For example, it's becomes 'it'\''s'. The progress-bar test
// needs this to pass the program path and file paths through the script command unharmed, even
// when they hold spaces or quotes.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A smooth image of the given kind: every channel a gentle ramp, alpha opaque
// with a soft hole, so a faithful reprojection changes it little.
ImageFile SmoothImage(int32_t width, int32_t height, int32_t channels, int32_t bits) {
  ImageFile image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.bitsPerChannel = bits;
  // The buffer is sized by RowBytes, which is the same row stride used below to place each sample.
  // All three depths (8, 16 and 32 bits) share this layout, and only the sample width differs.
  image.pixels.resize(size_t(RowBytes(image)) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t c = 0; c < channels; ++c) {
        const bool alpha = (channels == 2 && c == 1) || (channels == 4 && c == 3);
        // A colour channel gets 0.2 + 0.6 times a sine ramp that runs from 0 to 1, scaled by (y +
        // 1) / height, so every value stays between 0.2 and 0.8. The wave has one period across
        // the width, and adding c shifts the phase so the channels differ. Example: at x = 0, c =
        // 0 and the last row, sin is 0, the ramp is 0.5 and the scale is 1, giving 0.2 + 0.3 =
        // 0.5.
        double v = alpha ? 1.0 : 0.2 + 0.6 * (0.5 + 0.5 * std::sin(6.2831853 * x / width + c)) * (y + 1.0) / height;
        // The soft hole is a 3 x 3 block around the centre, since |dx| < 2 covers -1, 0 and 1.
        // There alpha is 0.5 instead of opaque.
        if (alpha && std::abs(x - width / 2) < 2 && std::abs(y - height / 2) < 2) v = 0.5;
        // The byte offset is the row start plus (x * channels + c) samples of bits / 8 bytes each.
        // Example: 16-bit RGB with x = 2 and c = 1 gives (2*3 + 1) * 2 = 14 bytes into the row.
        uint8_t* p = image.pixels.data() + size_t(y) * size_t(RowBytes(image)) +
                     size_t(x * channels + c) * size_t(bits / 8);
        // Integer depths are rounded to the nearest code (0..255 or 0..65535). Wider samples go in
        // through memcpy in host byte order, so no aligned pointer cast is needed.
        if (bits == 8) {
          *p = uint8_t(std::lround(v * 255));
        } else if (bits == 16) {
          const uint16_t s = uint16_t(std::lround(v * 65535));
          std::memcpy(p, &s, 2);
        } else {
          const float f = float(v);
          std::memcpy(p, &f, 4);
        }
      }
    }
  }
  return image;
}

// Reads sample number index, counted across all channels and rows, and returns it on a 0..1 scale
// for 8- and 16-bit images. Float samples come back as stored. Because index is not split into row
// and column, the caller can walk the whole image with one counter.
double Sample(const ImageFile& image, size_t index) {
  const uint8_t* p = image.pixels.data() + index * size_t(image.bitsPerChannel / 8);
  if (image.bitsPerChannel == 8) return *p / 255.0;
  if (image.bitsPerChannel == 16) {
    uint16_t s;
    std::memcpy(&s, p, 2);
    return s / 65535.0;
  }
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// Returns the mean absolute difference, in Sample's units, over every sample of a. The count comes
// from a alone, so b must have at least as many samples; each caller first checks that the sizes
// match.
double MeanDifference(const ImageFile& a, const ImageFile& b) {
  const size_t count = size_t(a.width) * size_t(a.height) * size_t(a.channels);
  double sum = 0;
  for (size_t i = 0; i < count; ++i) sum += std::fabs(Sample(a, i) - Sample(b, i));
  return sum / double(count);
}

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed write is reported
// but the calling test goes on.
void WriteOrDie(const std::string& path, const ImageFile& image) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(path, image, &error)) << error;
}

// One row of the format table. It gives the file extension, the channel count and depth written as
// input, and the depth and channel count expected in the rendered output.
struct FileKind {
  const char* extension;
  int32_t channels;
  int32_t bits;        // of the input
  int32_t outBits;     // the output keeps the depth where the format allows
  int32_t outChannels;
};

// Joins the program fixture (Path, Run, Leftovers) with a parameter, so every FileKind below runs
// as its own test.
class ProgramFormats : public ProgramTest, public ::testing::WithParamInterface<FileKind> {};

TEST_P(ProgramFormats, RendersEachFormatAndDepth) {
  const FileKind kind = GetParam();
  // 64 x 32 keeps the 2:1 shape of an equirectangular source, which is the default input the
  // render reads it as.
  const ImageFile source = SmoothImage(64, 32, kind.channels, kind.bits);
  const std::string in = Path(std::string("in.") + kind.extension);
  const std::string out = Path(std::string("out.") + kind.extension);
  WriteOrDie(in, source);
  std::string error;
  ImageFile written;
  // The source is read back from disk so the comparison is against what the file really holds (a
  // JPEG is lossy), not against the in-memory ramp.
  ASSERT_TRUE(ReadImageFile(in, &written, &error)) << error;

  // There is no -y: the output does not exist yet, so no overwrite permission is needed.
  const ProgramRun run = Run({"render", in, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // No bar when stderr is not a terminal: the line of success alone.
  EXPECT_EQ(run.err, "orbalix: wrote " + out + " (64 x 32 pixels)\n");
  // The result must keep the source size, channels and depth, and its mean difference from the
  // file read back must stay under 0.03 on the 0..1 sample scale.
  ImageFile result;
  ASSERT_TRUE(ReadImageFile(out, &result, &error)) << error;
  EXPECT_EQ(result.width, 64);
  EXPECT_EQ(result.height, 32);
  EXPECT_EQ(result.channels, kind.outChannels);
  EXPECT_EQ(result.bitsPerChannel, kind.outBits);
  // The default settings draw the equirectangular source as itself.
  EXPECT_LT(MeanDifference(written, result), 0.03);
  // Leftovers is given the names of the input and the output; the expected empty list means the
  // run left nothing else in the test folder.
  EXPECT_EQ(Leftovers({fs::path(in).filename().string(), fs::path(out).filename().string()}),
            std::vector<std::string>{});
}

// Each case expects the output to keep the input's depth and channels. This covers PNG at 8 and 16
// bits, JPEG grey and RGB at 8 bits, and TIFF up to 32-bit float with 1 to 4 channels.
INSTANTIATE_TEST_SUITE_P(AllKinds, ProgramFormats,
                         ::testing::Values(FileKind{"png", 1, 8, 8, 1}, FileKind{"png", 2, 8, 8, 2},
                                           FileKind{"png", 3, 8, 8, 3}, FileKind{"png", 4, 8, 8, 4},
                                           FileKind{"png", 1, 16, 16, 1}, FileKind{"png", 4, 16, 16, 4},
                                           FileKind{"png", 3, 16, 16, 3}, FileKind{"jpg", 1, 8, 8, 1},
                                           FileKind{"jpg", 3, 8, 8, 3}, FileKind{"tif", 1, 8, 8, 1},
                                           FileKind{"tif", 4, 8, 8, 4}, FileKind{"tif", 3, 16, 16, 3},
                                           FileKind{"tif", 2, 16, 16, 2}, FileKind{"tif", 1, 32, 32, 1},
                                           FileKind{"tif", 3, 32, 32, 3}, FileKind{"tif", 4, 32, 32, 4}));

// A file of one tone, rendered with glue "normal" and the identity map,
// comes back sample for sample at every kind the program reads: grey and RGB,
// with and without alpha (opaque and partly transparent), 8 and 16 bits and
// float. 16-bit file samples pass the host's 0..32768 on the way, so the
// tones are those a host value gives.
TEST_F(ProgramTest, FlatFilesRenderToThemselvesWithGlueNormal) {
  // One file kind, the tones to try in it and the alpha sample its alpha channel holds. Integer
  // tones are whole codes, so the casts below store them exactly.
  struct Case {
    const char* extension;
    int32_t channels, bits;
    std::vector<double> tones;  // file units
    double alpha;               // of the files with alpha, file units
  };
  const std::vector<double> tones8 = {0, 1, 50, 100, 128, 200, 254, 255};
  // The host's 0, 1, 655, 16384, 32767 and 32768 as 16-bit file samples.
  std::vector<double> tones16;
  // Each host value h becomes round(h * 65535 / 32768). For example, 16384 gives 32767.5, which
  // rounds to 32768; 32768 gives 65535; 655 gives about 1309.98, which rounds to 1310.
  for (double host : {0, 1, 655, 16384, 32767, 32768}) tones16.push_back(std::round(host * 65535 / 32768));
  const std::vector<double> tonesFloat = {0, 0.25, 1, 4};
  // The alpha values cover opaque (255, 65535), partly transparent (77, 19998, 0.5) and no alpha
  // channel at all (0, unused).
  const Case cases[] = {
      {"png", 1, 8, tones8, 0},       {"png", 3, 8, tones8, 0},         {"png", 2, 8, tones8, 77},
      {"png", 4, 8, tones8, 255},     {"png", 4, 8, tones8, 77},        {"png", 1, 16, tones16, 0},
      {"png", 3, 16, tones16, 0},     {"png", 4, 16, tones16, 19998},   {"tif", 2, 16, tones16, 65535},
      {"tif", 1, 32, tonesFloat, 0},  {"tif", 3, 32, tonesFloat, 0},    {"tif", 4, 32, tonesFloat, 0.5},
  };
  for (const Case& c : cases) {
    for (double tone : c.tones) {
      const std::string what = std::to_string(c.channels) + " channels of " + std::to_string(c.bits) +
                               " bits, tone " + std::to_string(tone);
      ImageFile flat;
      flat.width = 48;
      flat.height = 24;
      flat.channels = c.channels;
      flat.bitsPerChannel = c.bits;
      flat.pixels.resize(size_t(RowBytes(flat)) * 24);
      const bool hasAlpha = c.channels == 2 || c.channels == 4;
      // In a channel with alpha, the last sample of each pixel (index modulo channels equal to
      // channels - 1) takes the alpha value; every other sample takes the tone.
      for (size_t i = 0; i < size_t(48) * 24 * size_t(c.channels); ++i) {
        const double v = hasAlpha && i % size_t(c.channels) == size_t(c.channels - 1) ? c.alpha : tone;
        uint8_t* p = flat.pixels.data() + i * size_t(c.bits / 8);
        if (c.bits == 8) {
          *p = uint8_t(v);
        } else if (c.bits == 16) {
          const uint16_t s = uint16_t(v);
          std::memcpy(p, &s, 2);
        } else {
          const float f = float(v);
          std::memcpy(p, &f, 4);
        }
      }
      const std::string in = Path(std::string("flat.") + c.extension);
      const std::string out = Path(std::string("out.") + c.extension);
      WriteOrDie(in, flat);
      // -y is needed because out.* is left over from the previous tone and would otherwise be
      // refused as existing.
      const ProgramRun run = Run({"render", in, out, "--glue", "normal", "-y"});
      ASSERT_EQ(run.exitCode, 0) << what << ": " << run.err;
      ImageFile source, result;
      std::string error;
      // Both the input and the output are read through the same reader, so they are compared in
      // the same units.
      ASSERT_TRUE(ReadImageFile(in, &source, &error)) << error;
      ASSERT_TRUE(ReadImageFile(out, &result, &error)) << error;
      ASSERT_EQ(result.channels, c.channels) << what;
      ASSERT_EQ(result.bitsPerChannel, c.bits) << what;
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < size_t(48) * 24 * size_t(c.channels); ++i) {
        // Counts every differing sample, and the post-increment test records only the first index.
        // The equality is exact: a flat tone must come back unchanged.
        if (Sample(result, i) != Sample(source, i) && differ++ == 0) first = i;
      }
      EXPECT_EQ(differ, 0u) << what << ": sample " << first << " is " << Sample(result, first) << " of "
                            << Sample(source, first);
    }
  }
}

TEST_F(ProgramTest, OutputFormatFollowsTheExtension) {
  const std::string in = Path("in.tif");
  WriteOrDie(in, SmoothImage(40, 20, 4, 16));
  struct Case {
    const char* name;
    ImageFormat format;
    int32_t bits, channels;
  } cases[] = {{"a.png", ImageFormat::Png, 16, 4}, {"b.JPG", ImageFormat::Jpeg, 8, 3}, {"c.tiff", ImageFormat::Tiff, 16, 4}};
  for (const Case& c : cases) {
    const ProgramRun run = Run({"render", in, Path(c.name)});
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    ImageFile result;
    std::string error;
    ASSERT_TRUE(ReadImageFile(Path(c.name), &result, &error)) << error;
    EXPECT_EQ(result.bitsPerChannel, c.bits) << c.name;
    EXPECT_EQ(result.channels, c.channels) << c.name;
  }
}

TEST_F(ProgramTest, SizeResamplesTheDocument) {
  const std::string in = Path("in.png");
  WriteOrDie(in, SmoothImage(64, 32, 3, 8));
  // --size 48x48 turns the 64 x 32 source into a square document, and the Mollweide output fills
  // it.
  ProgramRun run = Run({"render", in, Path("square.png"), "--size", "48x48", "--output", "Mollweide"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ImageFile result;
  std::string error;
  ASSERT_TRUE(ReadImageFile(Path("square.png"), &result, &error)) << error;
  EXPECT_EQ(result.width, 48);
  EXPECT_EQ(result.height, 48);

  // Each bad size is refused with exit code 2 and a message naming --size: a missing height, a
  // zero side, an empty side, a negative side or trailing text.
  for (const char* bad : {"48", "0x10", "x10", "10x", "-3x4", "12x4y"}) {
    run = Run({"render", in, Path("bad.png"), "--size", bad});
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_NE(run.err.find("--size"), std::string::npos) << run.err;
  }
  // None of the refused runs may have created the output.
  EXPECT_FALSE(fs::exists(Path("bad.png")));
}

// The thread count changes nothing in the picture; a bad count is a usage
// error that writes nothing.
TEST_F(ProgramTest, ThreadsRenderTheSamePicture) {
  const std::string in = Path("in.png");
  // A tall 16-bit source (96 x 160) gives several rows for each thread at 3 and 8 threads.
  WriteOrDie(in, SmoothImage(96, 160, 3, 16));
  ImageFile pictures[3];
  const char* counts[] = {"1", "3", "8"};
  for (int k = 0; k < 3; ++k) {
    const std::string out = Path(std::string("threads") + counts[k] + ".png");
    const ProgramRun run = Run({"render", in, out, "--output", "Peirce quincunx", "--grid", "15", "--threads",
                                counts[k]});
    ASSERT_EQ(run.exitCode, 0) << counts[k] << ": " << run.err;
    std::string error;
    ASSERT_TRUE(ReadImageFile(out, &pictures[k], &error)) << error;
  }
  // The pixels must match byte for byte, not just come close: splitting the rows among threads may
  // not change any sample.
  EXPECT_TRUE(pictures[1].pixels == pictures[0].pixels);
  EXPECT_TRUE(pictures[2].pixels == pictures[0].pixels);

  // The empty string and 100000 are refused just like zero, negative, non-numeric and fractional
  // counts. The range table gives the top as 256.
  for (const char* bad : {"0", "-2", "two", "1.5", "100000", ""}) {
    const ProgramRun run = Run({"render", in, Path("bad.png"), "--threads", bad});
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_NE(run.err.find("--threads"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(Path("bad.png")));
}

TEST_F(ProgramTest, SettingsShapeThePicture) {
  WriteOrDie(Path("in.png"), SmoothImage(64, 32, 3, 8));
  ProgramRun run = Run({"render", Path("in.png"), Path("oval.png"), "--output", "Mollweide", "--backdrop", "255,0,0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Run({"render", Path("in.png"), Path("plain.png"), "--backdrop", "255,0,0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ImageFile oval, plain;
  std::string error;
  ASSERT_TRUE(ReadImageFile(Path("oval.png"), &oval, &error)) << error;
  ASSERT_TRUE(ReadImageFile(Path("plain.png"), &plain, &error)) << error;
  // The corner lies outside the Mollweide oval: the backdrop; the whole
  // equirectangular picture has no outside.
  const uint8_t* corner = oval.pixels.data();
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 0);
  EXPECT_EQ(corner[2], 0);
  // Green of the first plain pixel: the ramp never falls below 0.2, so any real picture pixel has
  // a non-zero green.
  EXPECT_NE(plain.pixels[1], 0);
  // The centre of the 64 x 32 result is pixel (32, 16), at byte (16 * 64 + 32) * 3 = 3168. Its
  // green is checked to be non-zero, so it is picture and not the red backdrop.
  const size_t centre = (size_t(16) * 64 + 32) * 3;
  EXPECT_NE(oval.pixels[centre + 1], 0);
}

// The --brick-* options reach the brick preview: the colour set decides the
// bricks' colours, and layers, plates and diffusion each change the picture.
TEST_F(ProgramTest, BrickOptionsShapeTheBrickPreview) {
  WriteOrDie(Path("in.png"), SmoothImage(64, 64, 3, 8));
  // Index 2 is left empty for the output path, which the render lambda fills in for each picture.
  const std::vector<std::string> base = {"render", Path("in.png"), "", "--output", "brick preview", "--backdrop", "0,0,0"};
  // The lambda uses EXPECT rather than ASSERT because it returns an image, and gtest's ASSERT
  // macros can only be used in functions that return void.
  auto render = [&](const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> args = base;
    args[2] = Path(name);
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    ImageFile image;
    std::string error;
    EXPECT_TRUE(ReadImageFile(Path(name), &image, &error)) << error;
    return image;
  };
  // Red bricks only: no green or blue anywhere, and red bricks in every view.
  const ImageFile red = render("red.png", {"--brick-colorset", "red"});
  ASSERT_EQ(red.pixels.size(), size_t(64 * 64 * 3));
  int32_t redPixels = 0;
  for (size_t i = 0; i < red.pixels.size(); i += 3) {
    EXPECT_EQ(red.pixels[i + 1], 0);
    EXPECT_EQ(red.pixels[i + 2], 0);
    // Counts pixels with any red. Over half of the 64 x 64 must be red bricks, so red really
    // covers the preview and is not just absent green and blue.
    redPixels += red.pixels[i] > 0;
  }
  EXPECT_GT(redPixels, 64 * 64 / 2);
  const ImageFile plain = render("plain.png", {});
  // The number 8 is 1 << 3 and must give exactly the picture that the name red gives.
  const ImageFile mask = render("mask.png", {"--brick-colorset", "8"});  // bit 3: red
  EXPECT_EQ(mask.pixels, red.pixels);
  EXPECT_NE(plain.pixels, red.pixels);
  EXPECT_NE(render("layers.png", {"--brick-layers", "9"}).pixels, plain.pixels);
  EXPECT_NE(render("plates.png", {"--brick-plates", "on"}).pixels, plain.pixels);
  EXPECT_NE(render("diffused.png", {"--brick-diffusion", "on"}).pixels, plain.pixels);
  // Layers 20, colour set 63 and plates off are given explicitly, and the picture must equal the
  // plain one. These values therefore reproduce what is used when the options are left out.
  EXPECT_EQ(render("default.png", {"--brick-layers", "20", "--brick-colorset", "63", "--brick-plates", "off"}).pixels,
            plain.pixels);

  // Bad values are usage errors that say what is allowed.
  struct Bad {
    const char* option;
    const char* value;
    const char* says;
  };
  // Each bad value must be refused with exit code 2 and a message quoting the allowed range or the
  // allowed words.
  const Bad bads[] = {{"--brick-layers", "2", "from 3 to 150"},
                      {"--brick-layers", "151", "from 3 to 150"},
                      {"--brick-colorset", "4096", "0 to 4095"},
                      {"--brick-colorset", "red,pink", "unknown brick colour \"pink\"; the colours are black, blue"},
                      {"--brick-plates", "maybe", "on or off"}};
  for (const Bad& bad : bads) {
    const ProgramRun run = Run({"render", Path("in.png"), Path("bad.png"), bad.option, bad.value});
    EXPECT_EQ(run.exitCode, 2) << bad.option << " " << bad.value;
    EXPECT_NE(run.err.find(bad.says), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(Path("bad.png")));
}

TEST_F(ProgramTest, ListsNamesWithNumbers) {
  ProgramRun run = Run({"list", "outputs"});
  ASSERT_EQ(run.exitCode, 0);
  // Each line is the number right-aligned in five columns, the group (map or view), then the name,
  // with any other names the lookup accepts in parentheses.
  EXPECT_NE(run.out.find("   46  map     Mollweide\n"), std::string::npos);
  EXPECT_NE(run.out.find("   16  view    stereographic  (also little planet, tiny planet)\n"), std::string::npos);
  run = Run({"list", "inputs"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("    1  equirectangular  (also plate carree, latlong, equirect, equidistant cylindrical)\n"),
            std::string::npos);
  run = Run({"list", "glue"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("    1  normal\n"), std::string::npos);
  // An unknown list kind and a missing list kind are both usage errors.
  EXPECT_EQ(Run({"list", "colours"}).exitCode, 2);
  EXPECT_EQ(Run({"list"}).exitCode, 2);
}

TEST_F(ProgramTest, HelpAndUsageErrors) {
  ProgramRun run = Run({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // rfind with position 0 only matches at the start, so this checks that the help text begins with
  // the usage line.
  EXPECT_EQ(run.out.rfind("Usage: orbalix render IN OUT", 0), 0u);
  EXPECT_NE(run.out.find("--latitude"), std::string::npos);
  EXPECT_EQ(Run({"render", "-h"}).exitCode, 0);
  // No arguments, an unknown command and a render with one path are all usage errors (exit code
  // 2).
  EXPECT_EQ(Run({}).exitCode, 2);
  EXPECT_EQ(Run({"paint"}).exitCode, 2);
  EXPECT_EQ(Run({"render", Path("only-one.png")}).exitCode, 2);
  run = Run({"render", Path("a.png"), Path("b.png"), "--colour", "red"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("unknown option '--colour'"), std::string::npos) << run.err;
  // An option at the end with no value is also a usage error.
  EXPECT_EQ(Run({"render", Path("a.png"), Path("b.png"), "--latitude"}).exitCode, 2);
}

TEST_F(ProgramTest, UnknownNamesListTheNearestOnes) {
  const std::string in = Path("in.png");
  WriteOrDie(in, SmoothImage(16, 8, 3, 8));
  ProgramRun run = Run({"render", in, Path("o.png"), "--output", "molweide"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("unknown output projection \"molweide\"; nearest names: \"Mollweide\""), std::string::npos)
      << run.err;
  run = Run({"render", in, Path("o.png"), "--glue", "multipli"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("\"multiply\""), std::string::npos) << run.err;
  // An input number with no projection behind it is refused before anything is written.
  run = Run({"render", in, Path("o.png"), "--input", "999"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_FALSE(fs::exists(Path("o.png")));
  // Names are matched whatever their case, numbers by number.
  EXPECT_EQ(Run({"render", in, Path("o.png"), "--output", "MOLLWEIDE", "--glue=9", "--input", "Equirectangular"})
                .exitCode,
            0);
}

TEST_F(ProgramTest, BadInputsFailAndWriteNothing) {
  std::ofstream(Path("text.png")) << "not an image at all\n";
  std::ofstream(Path("empty.jpg"));
  // A five-channel TIFF: a multichannel document.
  {
    // libtiff writes a 4 x 2 image with five 8-bit samples per pixel, which the reader must refuse
    // as multichannel.
    TIFF* tif = TIFFOpen(Path("five.tif").c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 5);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One row is 4 pixels times 5 samples, which is 20 bytes, all zero.
    uint8_t row[20] = {};
    for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(tif, row, y, 0);
    TIFFClose(tif);
  }
  // Wider than a host document may be.
  WriteOrDie(Path("wide.png"), SmoothImage(32768, 1, 1, 8));
  // A header that claims 100000 x 100000 pixels and no pixel data: refused
  // by its size, before any decoding.
  {
    // libpng writes only the signature and a header claiming 100000 x 100000 RGB. No pixel rows
    // and no end chunk follow, so the program can only refuse the file by its claimed size.
    FILE* f = std::fopen(Path("huge.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 100000, 100000, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
  }
  WriteOrDie(Path("good.png"), SmoothImage(16, 8, 3, 8));
  // An output that exists beforehand must survive every failure unchanged.
  std::ofstream(Path("keep.png")) << "old contents";

  // Exit code 1 marks a file that cannot be read or written, and 2 a usage error. The only output
  // path given is keep.png, which must survive every case, including those run with -y.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"render", Path("missing.png"), Path("keep.png"), "-y"}, 1, "cannot open"},
      {{"render", Path("text.png"), Path("keep.png"), "-y"}, 1, "not a PNG, JPEG or TIFF"},
      {{"render", Path("empty.jpg"), Path("keep.png"), "-y"}, 1, "empty.jpg"},
      {{"render", Path("five.tif"), Path("keep.png"), "-y"}, 1, "multichannel"},
      {{"render", Path("wide.png"), Path("keep.png"), "-y"}, 1, "at most 32767"},
      {{"render", Path("huge.png"), Path("keep.png"), "-y"}, 1, "100000 x 100000 pixels; a side may be at most 32767"},
      {{"render", Path("good.png"), Path("keep.png"), "-y", "--size", "40000x10"}, 2, "from 1 to 32767"},
      {{"render", Path("good.png"), Path("keep.png")}, 2, "keep.png exists; add --overwrite (-y)"},
      {{"render", Path("good.png"), Path("keep.bmp")}, 2, "unknown output format"},
      {{"render", Path("good.png"), Path("no/such/folder/out.png")}, 1, "not writable"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Every error message starts with the program's prefix.
    EXPECT_EQ(run.err.rfind("orbalix: ", 0), 0u) << run.err;
  }
  // The old contents prove that no failure truncated or replaced the output, not even in the runs
  // allowed to overwrite it.
  EXPECT_TRUE(ReadText(Path("keep.png")) == "old contents");
  EXPECT_EQ(Leftovers({"text.png", "empty.jpg", "five.tif", "wide.png", "huge.png", "good.png", "keep.png"}),
            std::vector<std::string>{});
}

TEST_F(ProgramTest, UnwritableOutputLeavesNothingHalfWritten) {
  WriteOrDie(Path("good.png"), SmoothImage(16, 8, 3, 8));
  // The output's name is taken by a folder: refused before any work.
  fs::create_directories(Path("taken.png"));
  std::ofstream(Path("taken.png/inside")) << "x";
  const ProgramRun run = Run({"render", Path("good.png"), Path("taken.png")});
  // Refused as a usage error (exit code 2) before the input is rendered, and the folder and its
  // file are left as they were.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(Path("taken.png") + " is a folder"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_directory(Path("taken.png")));
  EXPECT_EQ(Leftovers({"good.png", "taken.png", "taken.png/inside"}), std::vector<std::string>{});
}

// The bar rises over the whole run and never goes back: reading the source
// and rendering the rows are one count, for a render in place and for one
// at its own size.
TEST_F(ProgramTest, ProgressBarOnlyOnATerminal) {
  // The script command gives the program a terminal as its stderr. Without it, the bar cannot be
  // seen, so the test is skipped.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script command to make a terminal";
  WriteOrDie(Path("in.png"), SmoothImage(32, 200, 3, 8));
  // This folder is handed to script as TMPDIR below, so any temporary files land inside the test
  // folder.
  fs::create_directories(dir / "tmp");
  // The empty size renders in place; 48x300 renders at a size of its own. The bar must behave the
  // same in both.
  for (const std::string size : {"", "48x300"}) {
    // script runs the program with a terminal as its stderr and copies what it shows.
    std::string inner = Quote(ORBALIX_PROGRAM) + " render -y " + Quote(Path("in.png")) + " " + Quote(Path("o.png"));
    if (!size.empty()) inner += " --size " + size;
    // script -q runs quietly, -e passes on the child's exit code and -c gives the command. The
    // typescript goes to /dev/null, and what the terminal shows is captured from stdout into
    // shown.txt.
    const std::string command = "TMPDIR=" + Quote((dir / "tmp").string()) + " script -qec " + Quote(inner) +
                                " /dev/null >" + Quote(Path("shown.txt"));
    ASSERT_EQ(std::system(command.c_str()), 0) << size;
    const std::string shown = ReadText(Path("shown.txt"));
    EXPECT_NE(shown.find("orbalix ["), std::string::npos) << shown;
    // A full bar of hashes at 100% shows that the run reached its end on the terminal.
    EXPECT_NE(shown.find("########################################] 100%"), std::string::npos) << shown;
    // The percentages read from the captured screen must rise and never fall, even though reading
    // and rendering are reported as separate steps.
    EXPECT_TRUE(RoseWithoutFalling(ShownPercentages(shown), 6)) << size;
  }
  // Without a terminal the program draws no bar: it says only its lines.
  const ProgramRun run = Run({"render", Path("in.png"), Path("o.png"), "-y"});
  EXPECT_EQ(run.exitCode, 0);
  // Without a terminal there is no bar prefix, no carriage return for redrawing and no percent
  // sign.
  EXPECT_EQ(run.err.find("orbalix ["), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('%'), std::string::npos) << run.err;
}

// In process: the settings of the command line are the filter's settings at
// the end of the run, floats and integer twins alike.
TEST(FilterRun, SettingsReachTheFilter) {
  std::vector<SettingValue> values;
  // ASSERT inside this void lambda leaves only the lambda, so a value that fails to parse is
  // reported but is not added.
  auto add = [&](const char* name, const char* text) {
    SettingValue v;
    std::string error;
    // FindSettingOption is dereferenced straight away, so every name used here must be a known
    // option.
    ASSERT_TRUE(ParseSettingValue(*FindSettingOption(name), text, &v, &error)) << error;
    values.push_back(v);
  };
  add("output", "mollweide");
  add("input", "7");
  add("glue", "Multiply");
  add("grid", "15");
  add("latitude", "12.5");
  add("longitude", "-100.25");
  add("spin", "3");
  add("fov", "90");
  add("backdrop", "#102030");
  add("tab-colour", "255,0,128");
  add("edges", "on");
  add("transparent-gaps", "off");
  add("face-size", "321");
  add("brick-layers", "40");
  add("brick-colorset", "black, White,light gray");
  add("brick-plates", "on");
  add("brick-diffusion", "yes");

  ImageFile image = SmoothImage(24, 12, 3, 8);
  FilterRunSettings settings;
  settings.settings = values;
  FilterRunOutcome outcome;
  ASSERT_TRUE(RunFilterOnImage(&image, settings, &outcome)) << outcome.message;
  const ParameterBlock& b = outcome.settingsUsed;
  // The output name is lowercase here and still resolves to 46, the Mollweide number shown by list
  // outputs.
  EXPECT_EQ(b.outputProjection, 46);
  EXPECT_EQ(b.inputProjection, 7);
  EXPECT_EQ(b.glue, 9);
  // The grid spacing 15 is stored as a position in the grid list, not as degrees, just as
  // LookUpChoice turns 45 into 7.
  EXPECT_EQ(b.grid2, 5);
  EXPECT_EQ(b.latitude, 12.5f);
  // The integer twin of a float angle holds it rounded, so 12.5 becomes 13.
  EXPECT_EQ(b.latitudeInteger, 13);
  EXPECT_EQ(b.longitude, -100.25f);
  EXPECT_EQ(b.spin, 3.0f);
  EXPECT_EQ(b.fov, 90.0f);
  EXPECT_EQ(b.fovInteger, 90);
  // Each 8-bit colour part is widened to 16 bits by multiplying by 257, so 0x10 becomes 0x1010 and
  // 255 becomes 65535.
  EXPECT_EQ(b.backdropRed, 0x1010);
  EXPECT_EQ(b.backdropGreen, 0x2020);
  EXPECT_EQ(b.backdropBlue, 0x3030);
  EXPECT_EQ(b.tabRed, 65535);
  EXPECT_EQ(b.tabGreen, 0);
  // 128 * 257 = 32896.
  EXPECT_EQ(b.tabBlue, 128 * 257);
  EXPECT_EQ(b.edges, 1);
  EXPECT_EQ(b.transparentGaps, 0);
  EXPECT_EQ(b.faceSize, 321);
  EXPECT_EQ(b.brickLayers, 40);
  // Each named brick colour sets one bit of the set. Names are matched regardless of case and
  // spacing after commas, and the three names give three bits.
  EXPECT_EQ(b.brickColorset, 1 | 16 | 64);
  EXPECT_EQ(b.brickPlates, 1);
  EXPECT_EQ(b.brickDiffusion, 1);
  // showDialog stays 0: the run is driven by the command line alone.
  EXPECT_EQ(b.showDialog, 0u);
}

// A global record fed by a free function, cleared before each run, so the test can read every
// (done, total) pair the filter reported.
std::vector<std::pair<int32_t, int32_t>> gHeardProgress;
void HearProgress(int32_t done, int32_t total) { gHeardProgress.emplace_back(done, total); }

// In process: the filter reports reading the source and rendering the rows
// each from its own start; the sink hears one count that never falls.
TEST(FilterRun, ProgressNeverFallsOverARun) {
  // Rendering in place (equirectangular) and rendering a Mollweide are both checked, since each
  // has a reading step and a rendering step.
  for (const char* output : {"equirectangular", "Mollweide"}) {
    SettingValue value;
    std::string error;
    ASSERT_TRUE(ParseSettingValue(*FindSettingOption("output"), output, &value, &error)) << error;
    ImageFile image = SmoothImage(24, 200, 3, 8);
    FilterRunSettings settings;
    settings.settings = {value};
    settings.progress = HearProgress;
    FilterRunOutcome outcome;
    gHeardProgress.clear();
    ASSERT_TRUE(RunFilterOnImage(&image, settings, &outcome)) << outcome.message;
    // At least six reports are required, so the check below sees a real sequence and not a single
    // final report.
    ASSERT_GE(gHeardProgress.size(), 6u) << output;
    double before = 0;
    for (const auto& [done, total] : gHeardProgress) {
      ASSERT_GT(total, 0);
      // Progress is compared as done / total, since the total may change between steps. total > 0
      // is asserted first, so the division is never by zero.
      const double part = double(done) / double(total);
      EXPECT_GE(part, before) << output << ": " << done << " of " << total;
      before = part;
    }
    // The last report must be above 90%, so the count reaches nearly the end rather than stopping
    // early.
    EXPECT_GT(before, 0.9) << output;
  }
}

TEST(FilterRun, LookUpByNameNumberAndSpacing) {
  // LookUpChoice returns 0 when nothing matches, so the second check shows the name was really
  // found.
  EXPECT_EQ(LookUpChoice(SettingKind::Output, "Peirce quincunx"), LookUpChoice(SettingKind::Output, "peirce QUINCUNX"));
  EXPECT_NE(LookUpChoice(SettingKind::Output, "Peirce quincunx"), 0);
  EXPECT_EQ(LookUpChoice(SettingKind::Output, "16"), 16);
  EXPECT_EQ(LookUpChoice(SettingKind::Output, "0"), 0);
  // 261 is a number with no projection, so the lookup gives 0.
  EXPECT_EQ(LookUpChoice(SettingKind::Output, "261"), 0);  // a number without a projection
  EXPECT_EQ(LookUpChoice(SettingKind::Input, "30"), 0);
  EXPECT_EQ(LookUpChoice(SettingKind::Glue, "62"), 62);
  EXPECT_EQ(LookUpChoice(SettingKind::Glue, "63"), 0);
  // none and 0 both give grid position 1; spacings are given in degrees, so 7 matches nothing.
  EXPECT_EQ(LookUpChoice(SettingKind::Grid, "none"), 1);
  EXPECT_EQ(LookUpChoice(SettingKind::Grid, "0"), 1);
  EXPECT_EQ(LookUpChoice(SettingKind::Grid, "45"), 7);
  EXPECT_EQ(LookUpChoice(SettingKind::Grid, "7"), 0);  // spacings are degrees, not positions
  // Messages name a choice by number and name.
  EXPECT_EQ(ChoiceInWords(SettingKind::Output, 46), "output 46 (Mollweide)");
  EXPECT_EQ(ChoiceInWords(SettingKind::Input, 1), "input 1 (equirectangular)");
  EXPECT_EQ(ChoiceInWords(SettingKind::Glue, 4), "glue mode 4 (difference)");
  // A number with no name is shown as the number alone.
  EXPECT_EQ(ChoiceInWords(SettingKind::Output, 261), "output 261");
  const std::vector<std::string> near = NearestChoiceNames(SettingKind::Output, "quincunx", 3);
  ASSERT_FALSE(near.empty());
  EXPECT_NE(near[0].find("quincunx"), std::string::npos);

  SettingValue v;
  std::string error;
  // Refused colours: a part above 255, too few parts, too few hex digits, a non-hex digit,
  // non-numbers and too many parts.
  for (const char* bad : {"256,0,0", "1,2", "#12345", "#12345g", "a,b,c", "1,2,3,4"})
    EXPECT_FALSE(ParseSettingValue(*FindSettingOption("backdrop"), bad, &v, &error)) << bad;
  // Refused angles: empty text, words, nan, inf, and 1e400, which lies outside the range of a
  // double.
  for (const char* bad : {"", "abc", "nan", "inf", "1e400"})
    EXPECT_FALSE(ParseSettingValue(*FindSettingOption("latitude"), bad, &v, &error)) << bad;
  EXPECT_FALSE(ParseSettingValue(*FindSettingOption("edges"), "maybe", &v, &error));
  EXPECT_FALSE(ParseSettingValue(*FindSettingOption("face-size"), "-1", &v, &error));
}

TEST(FilterRun, DocumentLimits) {
  ImageFile image;
  image.width = 32767;
  image.height = 1;
  image.channels = 4;
  image.bitsPerChannel = 32;
  std::string error;
  // 32767 is the largest side allowed, even at four channels of 32-bit float; 32768 is refused
  // with a message giving the limit.
  EXPECT_TRUE(ImageFitsDocument(image, &error));
  image.height = 32768;
  EXPECT_FALSE(ImageFitsDocument(image, &error));
  EXPECT_NE(error.find("32767"), std::string::npos);
  image.height = 1;
  // Five channels are refused as multichannel whatever the size.
  image.channels = 5;
  EXPECT_FALSE(ImageFitsDocument(image, &error));
  EXPECT_NE(error.find("multichannel"), std::string::npos);
}

}  // namespace

namespace {

TEST(FilterRun, SettingsFileThenOptions) {
  // mkdtemp replaces the XXXXXX in place, which pattern.data() allows, since a std::string buffer
  // is writable.
  std::string pattern = (fs::temp_directory_path() / "orbalix-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  // A settings file of a first run, saved with its thumbnail.
  ImageFile image = SmoothImage(24, 12, 3, 8);
  FilterRunSettings first;
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
           {"output", "Mollweide"}, {"latitude", "20.5"}, {"backdrop", "0,0,255"}, {"glue", "screen"}}) {
    SettingValue v;
    std::string error;
    ASSERT_TRUE(ParseSettingValue(*FindSettingOption(name), text, &v, &error)) << error;
    first.settings.push_back(v);
  }
  FilterRunOutcome outcome;
  ASSERT_TRUE(RunFilterOnImage(&image, first, &outcome)) << outcome.message;
  std::string error;
  const std::string saved = (dir / "first.q2q").string();
  // The settings used by the first run are saved together with a thumbnail of the rendered image.
  // CheckSettingsFile must then accept the file.
  ASSERT_TRUE(SaveSettingsWithThumbnail(saved, outcome.settingsUsed, image, &error)) << error;
  EXPECT_EQ(CheckSettingsFile(saved, &error), SettingsFileVerdict::Taken) << error;

  // A second run starts from the file; its options replace single settings.
  FilterRunSettings second;
  // The settings file is loaded first, and the listed options override single fields. Here only
  // spin changes; the four saved settings come back unchanged.
  second.settingsFile = saved;
  SettingValue spin;
  ASSERT_TRUE(ParseSettingValue(*FindSettingOption("spin"), "-7.5", &spin, &error));
  second.settings.push_back(spin);
  ImageFile again = SmoothImage(24, 12, 3, 8);
  ASSERT_TRUE(RunFilterOnImage(&again, second, &outcome)) << outcome.message;
  const ParameterBlock& b = outcome.settingsUsed;
  EXPECT_EQ(b.outputProjection, 46);
  EXPECT_EQ(b.latitude, 20.5f);
  // 0,0,255 is saved in 16-bit units, so blue comes back as 65535 and red as 0.
  EXPECT_EQ(b.backdropBlue, 65535);
  EXPECT_EQ(b.backdropRed, 0);
  EXPECT_EQ(b.glue, LookUpChoice(SettingKind::Glue, "screen"));
  EXPECT_EQ(b.spin, -7.5f);

  // A file of an old version holds integer angles only: the run's floats
  // follow them. The first file's fields as a version-30 file: its first 66
  // words (the 66th, the old picture block, is 0), the version word 30.
  std::string old30 = program_runner::ReadText(saved).substr(0, 66 * 4);
  // The first four bytes become the version word 30, with the high bytes zero, taken from the
  // saved file's first 66 words.
  old30.replace(0, 4, std::string("\0\0\0\x1e", 4));
  program_runner::WriteBytes((dir / "old30.q2q").string(), old30);
  FilterRunSettings old;
  old.settingsFile = (dir / "old30.q2q").string();
  ImageFile third = SmoothImage(24, 12, 3, 8);
  ASSERT_TRUE(RunFilterOnImage(&third, old, &outcome)) << outcome.message;
  // An old file holds only integer angles, so the float latitude follows the stored integer: 20.5
  // had been kept as 21.
  EXPECT_EQ(outcome.settingsUsed.latitude, 21.0f);  // 20.5 kept whole as 21
  EXPECT_EQ(outcome.settingsUsed.latitude, float(outcome.settingsUsed.latitudeInteger));
  // The field of view follows its integer twin in the same way.
  EXPECT_EQ(outcome.settingsUsed.fov, float(outcome.settingsUsed.fovInteger));

  // A file that cannot be read stops the run before anything is drawn.
  std::ofstream(dir / "short.q2q") << "Q2";
  // A copy is taken before the run, so the test can show that the refused file left every pixel as
  // it was.
  ImageFile fourth = SmoothImage(24, 12, 3, 8);
  const ImageFile before = fourth;
  FilterRunSettings broken;
  broken.settingsFile = (dir / "short.q2q").string();
  EXPECT_FALSE(RunFilterOnImage(&fourth, broken, &outcome));
  // The failure message names the file that could not be read.
  EXPECT_NE(outcome.message.find("short.q2q"), std::string::npos) << outcome.message;
  EXPECT_EQ(fourth.pixels, before.pixels);
  fs::remove_all(dir);
}

TEST_F(ProgramTest, SettingsFilesRoundTrip) {
  WriteOrDie(Path("in.png"), SmoothImage(32, 16, 3, 8));
  // The first run saves its settings; the second loads them, changes the longitude and saves
  // again. The last file must hold both runs' choices.
  ProgramRun run = Run({"render", Path("in.png"), Path("a.png"), "--output", "sinusoidal", "--fov", "75",
                        "--save-settings", Path("a.q2q")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Run({"render", Path("in.png"), Path("b.png"), "--settings", Path("a.q2q"), "--longitude", "33",
             "--save-settings", Path("b.q2q")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ParameterBlock block{};
  std::string error;
  ASSERT_EQ(LoadSettingsFileInto(Path("b.q2q"), &block, &error), SettingsFileVerdict::Taken) << error;
  // sinusoidal is output 13, and with the field of view of 75 it survives from a.q2q through
  // b.q2q.
  EXPECT_EQ(block.outputProjection, 13);
  EXPECT_EQ(block.fov, 75.0f);
  EXPECT_EQ(block.longitude, 33.0f);

  std::ofstream(Path("bad.q2q")) << "garbage";
  // A missing file and a garbage file both fail with exit code 1, name the file and write no
  // image.
  for (const char* settings : {"missing.q2q", "bad.q2q"}) {
    run = Run({"render", Path("in.png"), Path("c.png"), "--settings", Path(settings)});
    EXPECT_EQ(run.exitCode, 1) << settings;
    EXPECT_NE(run.err.find(settings), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("c.png")));
  }
  // A settings path that cannot be written fails with exit code 1, and the image is not written
  // either.
  run = Run({"render", Path("in.png"), Path("c.png"), "--save-settings", Path("no/folder/c.q2q")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(fs::exists(Path("c.png")));
}

}  // namespace

// Net outputs through the program: the tetrahedron's, the cube's and the
// dodecahedron's nets, the "square" layout and the "balloon" and "paperlock"
// patterns are drawn (part of the picture, the rest backdrop).
TEST_F(ProgramTest, NetOutputsDrawTheNetsThatAreBuilt) {
  WriteOrDie(Path("in.png"), SmoothImage(128, 64, 3, 8));
  // Six outputs are chosen by number; --tabs 8 also draws tabs on the net outlines.
  for (const char* output : {"6", "7", "9", "21", "41", "42"}) {
    const std::string out = Path(std::string("net") + output + ".png");
    ProgramRun run = Run({"render", Path("in.png"), out, "--output", output, "--backdrop", "255,0,255", "--tabs", "8"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImageFile image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(out, &image, &error)) << error;
    int64_t backdrop = 0;
    const int64_t pixels = int64_t(image.width) * image.height;
    for (int64_t i = 0; i < pixels; ++i) {
      // The output is read as 8-bit RGB, so each pixel takes three bytes.
      const uint8_t* p = image.pixels.data() + i * 3;
      backdrop += p[0] == 255 && p[1] == 0 && p[2] == 255;
    }
    // The source samples stay between about 51 and 204, so exact 255,0,255 pixels come from the
    // magenta backdrop. Between a fifth and nine tenths of the pixels must be backdrop: the net
    // covers part of the picture and leaves the rest empty.
    EXPECT_GT(backdrop, pixels / 5) << output;
    EXPECT_LT(backdrop, pixels * 9 / 10) << output;
  }
}
