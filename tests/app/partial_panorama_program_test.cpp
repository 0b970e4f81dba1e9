// A partial equirectangular panorama whose XMP panorama description (GPano,
// written by exiftool, an independent writer) gives its cropped area
// renders as the whole panorama padded by hand with what stands for "no
// picture"; the padding renders as the render's own "no
// picture" at every depth; a picture not twice as wide as high without a
// description is warned of, and a description that cannot place it is
// named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace {

using program_runner::Contains;
using program_runner::ProgramRun;
using program_runner::ProgramTest;

// The whole panorama and where the partial one lies in it.
constexpr int32_t kWholeWidth = 128, kWholeHeight = 64;
constexpr int32_t kLeft = 16, kTop = 8, kWidth = 96, kHeight = 48;

// A picture with detail everywhere, so that a shift by a pixel shows.
ImageFile Picture(int32_t width, int32_t height, int32_t channels) {
  ImageFile image = ShapedImage(width, height, channels, 8);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = image.pixels.data() + (size_t(y) * width + x) * size_t(channels);
      for (int32_t c = 0; c < channels; ++c) pixel[c] = uint8_t((x * 37 + y * 11 + c * 71) % 200 + 30);
      if (channels == 4) pixel[3] = 255;
    }
  }
  return image;
}

// The part of `image` at (left, top), width x height.
ImageFile Cropped(const ImageFile& image, int32_t left, int32_t top, int32_t width, int32_t height) {
  ImageFile part = ShapedImage(width, height, image.channels, image.bitsPerChannel);
  const size_t pixel = size_t(BytesPerPixel(image));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(part.pixels.data() + size_t(RowBytes(part)) * y,
                image.pixels.data() + size_t(RowBytes(image)) * (top + y) + pixel * left, size_t(RowBytes(part)));
  return part;
}

// `image` with every pixel outside the part at (left, top) set to `fill`.
ImageFile PaddedByHand(const ImageFile& image, const std::vector<uint8_t>& fill) {
  ImageFile padded = image;
  const size_t pixel = size_t(BytesPerPixel(image));
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (x >= kLeft && x < kLeft + kWidth && y >= kTop && y < kTop + kHeight) continue;
      std::memcpy(padded.pixels.data() + size_t(RowBytes(image)) * y + pixel * x, fill.data(), pixel);
    }
  }
  return padded;
}

// exiftool's arguments that write a GPano cropped area.
std::string GPanoArguments(int32_t fullWidth, int32_t fullHeight, int32_t left, int32_t top, int32_t width,
                           int32_t height) {
  auto tag = [](const char* name, int32_t value) {
    return std::string(" -XMP-GPano:") + name + "=" + std::to_string(value);
  };
  return " -XMP-GPano:ProjectionType=equirectangular" + tag("FullPanoWidthPixels", fullWidth) +
         tag("FullPanoHeightPixels", fullHeight) + tag("CroppedAreaLeftPixels", left) +
         tag("CroppedAreaTopPixels", top) + tag("CroppedAreaImageWidthPixels", width) +
         tag("CroppedAreaImageHeightPixels", height);
}

// The colours the renders take, so that the mid colour is 128,0,128.
const std::vector<std::string> kColours = {"--backdrop", "0,0,255", "--tab-colour", "255,0,0"};

class PartialPanorama : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The program's writers keep no cropped description (it describes IN's
    // pixels): exiftool writes them into the test's pictures.
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no exiftool";
  }
  // Writes the picture with a GPano description of its cropped area.
  void WriteDescribed(const std::string& name, const ImageFile& image, int32_t fullWidth, int32_t fullHeight,
                      int32_t left, int32_t top, int32_t width, int32_t height) {
    std::string error;
    ASSERT_TRUE(WriteImageFile(Path(name), image, &error)) << error;
    const std::string command = "exiftool -q -overwrite_original" +
                                GPanoArguments(fullWidth, fullHeight, left, top, width, height) + " " +
                                ShellQuote(Path(name));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  ImageFile Render(const std::string& in, const std::string& out, std::vector<std::string> options,
                   std::string* err = nullptr) {
    std::vector<std::string> args = {"render", Path(in), Path(out), "-y"};
    args.insert(args.end(), kColours.begin(), kColours.end());
    args.insert(args.end(), options.begin(), options.end());
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << in << ": " << run.err;
    if (err != nullptr) *err = run.err;
    ImageFile image;
    std::string error;
    EXPECT_TRUE(ReadImageFile(Path(out), &image, &error)) << error;
    return image;
  }
};

// The cropped picture, its description written by exiftool, renders as the
// whole picture padded by hand with the mid colour (with an alpha channel:
// transparency), in a map and a view; so does a description of the picture
// at twice its size.
TEST_F(PartialPanorama, RendersAsThePicturePaddedByHand) {
  std::string error;
  const std::vector<std::vector<std::string>> views = {
      {"--output", "Mollweide", "--size", "120x60"},
      {"--output", "little planet", "--latitude", "-90", "--size", "80x80"}};
  const struct {
    int32_t channels, scale;
  } cases[] = {{3, 1}, {4, 1}, {3, 2}};
  for (const auto& c : cases) {
    const ImageFile whole = Picture(kWholeWidth, kWholeHeight, c.channels);
    const std::vector<uint8_t> fill =
        c.channels == 3 ? std::vector<uint8_t>{128, 0, 128} : std::vector<uint8_t>{0, 0, 0, 0};
    ASSERT_TRUE(WriteImageFile(Path("padded.png"), PaddedByHand(whole, fill), &error)) << error;
    WriteDescribed("part.png", Cropped(whole, kLeft, kTop, kWidth, kHeight), kWholeWidth * c.scale,
                   kWholeHeight * c.scale, kLeft * c.scale, kTop * c.scale, kWidth * c.scale, kHeight * c.scale);
    for (const std::vector<std::string>& view : views) {
      const std::string label = std::to_string(c.channels) + " channels, " + view[1] + ", described at x" +
                                std::to_string(c.scale);
      std::string err;
      const ImageFile fromPart = Render("part.png", "from-part.png", view, &err);
      const ImageFile fromPadded = Render("padded.png", "from-padded.png", view);
      ASSERT_EQ(fromPart.width, fromPadded.width) << label;
      ASSERT_EQ(fromPart.height, fromPadded.height) << label;
      ASSERT_EQ(fromPart.channels, fromPadded.channels) << label;
      EXPECT_TRUE(fromPart.pixels == fromPadded.pixels) << label;
      EXPECT_EQ(Contains(err, "orbalix: " + Path("part.png") + ": its XMP panorama description (GPano) puts it at "
                              "left 16, top 8 of a whole panorama of 128 x 64 pixels: it is placed there"),
                "")
          << label;
    }
  }
}

// The padding is what the render draws where IN has no picture, in every
// layout: an equirectangular OUT of the placed picture shows at its top row
// the colour that a half-equi IN (which covers longitudes -90 to 90) gets
// at its far left.
TEST_F(PartialPanorama, ThePaddingRendersAsNoPictureAtEveryDepth) {
  const struct {
    int32_t channels, bits;
    const char* file;
    const char* gaps;
  } layouts[] = {{1, 8, "grey.png", "on"},   {3, 16, "rgb16.png", "on"},   {1, 16, "grey16.tif", "on"},
                 {3, 32, "float.tif", "on"}, {4, 16, "rgba16.png", "off"}, {2, 8, "greya.png", "on"}};
  std::string error, files;
  for (const auto& l : layouts) {
    ASSERT_TRUE(WriteImageFile(Path(l.file), ConvertDepth(Picture(kWidth, kHeight, l.channels), l.bits), &error))
        << error;
    files += " " + ShellQuote(Path(l.file));
  }
  const std::string command = "exiftool -q -overwrite_original" +
                              GPanoArguments(kWholeWidth, kWholeHeight, kLeft, kTop, kWidth, kHeight) + files;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const auto& l : layouts) {
    const std::vector<std::string> options = {"--transparent-gaps", l.gaps, "--size", "128x64", "--output",
                                              "equirectangular"};
    std::vector<std::string> halfEqui = options;
    halfEqui.insert(halfEqui.end(), {"--input", "half-equi"});
    const ImageFile fromPart = Render(l.file, std::string("out-") + l.file, options);
    const ImageFile noPicture = Render(l.file, std::string("half-") + l.file, halfEqui);
    ASSERT_EQ(fromPart.bitsPerChannel, noPicture.bitsPerChannel) << l.file;
    const size_t pixel = size_t(BytesPerPixel(fromPart));
    const uint8_t* padding = fromPart.pixels.data() + pixel * 64;                       // top row, middle
    const uint8_t* none = noPicture.pixels.data() + size_t(RowBytes(noPicture)) * 32;  // middle row, far left
    EXPECT_EQ(std::vector<uint8_t>(padding, padding + pixel), std::vector<uint8_t>(none, none + pixel)) << l.file;
  }
}

// Exports leave where IN has no picture transparent: the placed picture of
// an IN without alpha exports as the picture padded with transparency.
TEST_F(PartialPanorama, ExportsPadWithTransparency) {
  std::string error;
  WriteDescribed("part.png", Cropped(Picture(kWholeWidth, kWholeHeight, 3), kLeft, kTop, kWidth, kHeight),
                 kWholeWidth, kWholeHeight, kLeft, kTop, kWidth, kHeight);
  ASSERT_TRUE(WriteImageFile(Path("padded.png"), PaddedByHand(Picture(kWholeWidth, kWholeHeight, 4), {0, 0, 0, 0}),
                             &error))
      << error;
  for (const char* in : {"part.png", "padded.png"}) {
    std::vector<std::string> args = {"export", "psd", Path(in), Path(std::string(in) + ".psd"), "--output",
                                     "Mollweide", "-q"};
    args.insert(args.end(), kColours.begin(), kColours.end());
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << in << ": " << run.err;
  }
  EXPECT_EQ(program_runner::ReadText(Path("part.png.psd")), program_runner::ReadText(Path("padded.png.psd")));
}

// Without a description a picture not twice as wide as high is stretched,
// with a warning that says so; a picture twice as wide as high, or read in
// another projection, is read without a word; a description that cannot
// place the picture is named.
TEST_F(PartialPanorama, WarnsOfWhatItDoes) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("band.png"), Picture(kWidth, 40, 3), &error)) << error;
  ASSERT_TRUE(WriteImageFile(Path("whole.png"), Picture(kWholeWidth, kWholeHeight, 3), &error)) << error;
  WriteDescribed("outside.png", Picture(kWidth, kHeight, 3), kWholeWidth, kWholeHeight, 64, kTop, kWidth, kHeight);
  const struct {
    const char* in;
    std::vector<std::string> options;
    std::string err;  // the whole of stderr but the line of success
  } cases[] = {
      {"band.png", {}, "orbalix: " + Path("band.png") + ": 96 x 40 pixels is not twice as wide as high: read as an "
                       "equirectangular panorama it is stretched over the whole sphere, 360 by 180 degrees (a partial "
                       "panorama is placed in the whole where its XMP gives a GPano cropped area; --input names "
                       "another projection)\n"},
      {"band.png", {"--input", "cylindrical"}, ""},
      {"whole.png", {}, ""},
      {"outside.png", {}, "orbalix: " + Path("outside.png") + ": its XMP panorama description (GPano) cannot place it: "
                          "its cropped area of 96 x 48 pixels at left 64, top 8 does not lie inside its whole "
                          "panorama of 128 x 64 pixels; it is read as the whole panorama\n"},
  };
  for (const auto& c : cases) {
    std::string err;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--size", "32x16"});
    Render(c.in, "o.png", options, &err);
    const std::string success = "orbalix: wrote " + Path("o.png") + " (32 x 16 pixels)\n";
    ASSERT_TRUE(err.ends_with(success)) << err;
    EXPECT_EQ(err.substr(0, err.size() - success.size()), c.err) << c.in;
  }
}

}  // namespace
