// The image files the program writes, read by tools that share no code with
// our readers: pngcheck, tiffinfo, djpeg, exiftool and ImageMagick. For every
// channel layout (grey, grey + alpha, RGB, RGBA) at every depth (8, 16, float),
// and for TIFF deflated and uncompressed, each format's own checker and exiftool must take the file without a warning
// and report the layout the format stores (PNG: float as 16 bits; JPEG: 8-bit
// grey or RGB, alpha dropped), and ImageMagick must decode the pixels we wrote.
// A file our own reader accepts can still be malformed for everyone else (a
// TIFF whose alpha lacks its ExtraSamples tag, say).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/image_files.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command with its output and its messages kept apart.
ToolRun RunTool(const std::string& command, const fs::path& scratch) {
  const fs::path out = scratch / "tool.out", err = scratch / "tool.err";
  const int status = std::system((command + " >'" + out.string() + "' 2>'" + err.string() + "'").c_str());
  ToolRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = FileText(out);
  run.err = FileText(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "Key: value" lines (exiftool -S) as a lookup.
std::string TagValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
  }
  return "";
}

constexpr int32_t kWidth = 45;
constexpr int32_t kHeight = 29;

// Sample c of pixel (x, y) in 0..1: smooth (JPEG keeps it close), different
// along x and y and in every channel, so that a mirrored, flipped or
// channel-swapped picture differs; alpha runs against the colours.
float SampleValue(int32_t x, int32_t y, int32_t c, int32_t channels) {
  const float fx = float(x) / (kWidth - 1), fy = float(y) / (kHeight - 1);
  const bool alpha = (channels == 2 || channels == 4) && c == channels - 1;
  if (alpha) return 0.95f - 0.7f * fy + 0.05f * fx;
  return 0.1f + 0.55f * fx + 0.25f * fy * float(c + 1) / 3.0f;
}

ImageFile MakePicture(int32_t channels, int32_t bits) {
  ImageFile image;
  image.width = kWidth;
  image.height = kHeight;
  image.channels = channels;
  image.bitsPerChannel = bits;
  image.pixels.resize(size_t(RowBytes(image)) * size_t(kHeight));
  size_t i = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      for (int32_t c = 0; c < channels; ++c, ++i) {
        const float v = SampleValue(x, y, c, channels);
        if (bits == 8) {
          image.pixels[i] = uint8_t(std::lround(v * 255.0f));
        } else if (bits == 16) {
          const uint16_t s = uint16_t(std::lround(v * 65535.0f));
          std::memcpy(image.pixels.data() + 2 * i, &s, 2);
        } else {
          std::memcpy(image.pixels.data() + 4 * i, &v, 4);
        }
      }
    }
  }
  return image;
}

enum class Format { Png, Tiff, Jpeg };

struct WrittenCase {
  Format format;
  int32_t channels;
  int32_t bits;
  bool uncompressed = false;  // a TIFF with its strips stored as they are
};

// What the file holds for an image of this layout.
struct StoredLayout {
  int32_t channels;
  int32_t bits;
  bool isFloat;
};

StoredLayout Stored(const WrittenCase& c) {
  switch (c.format) {
    case Format::Png: return {c.channels, c.bits == 8 ? 8 : 16, false};
    case Format::Tiff: return {c.channels, c.bits, c.bits == 32};
    case Format::Jpeg: return {c.channels >= 3 ? 3 : 1, 8, false};
  }
  return {};
}

const char* Extension(Format f) { return f == Format::Png ? ".png" : f == Format::Tiff ? ".tif" : ".jpg"; }

std::string LayoutName(int32_t channels) {
  static const char* const kNames[5] = {"", "grey", "grey_alpha", "rgb", "rgba"};
  return kNames[channels];
}

class IndependentReaders : public ::testing::TestWithParam<WrittenCase> {
 protected:
  void SetUp() override {
    const WrittenCase& c = GetParam();
    dir = fs::temp_directory_path() / ("orbalix-readers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    file = dir / (LayoutName(c.channels) + "_" + std::to_string(c.bits) + Extension(c.format));
    image = MakePicture(c.channels, c.bits);
    WriteOptions options;
    options.tiffCompression = c.uncompressed ? TiffCompression::None : TiffCompression::Deflate;
    std::string error;
    ASSERT_TRUE(WriteImageFile(file.string(), image, options, &error)) << error;
    quoted = "'" + file.string() + "'";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // The samples the file should decode to, for the stored channels, in 0..1.
  std::vector<double> ExpectedSamples() const {
    const StoredLayout s = Stored(GetParam());
    std::vector<double> samples;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t c = 0; c < s.channels; ++c) samples.push_back(SampleValue(x, y, c, image.channels));
    return samples;
  }

  fs::path dir, file;
  std::string quoted;
  ImageFile image;
};

// exiftool reads the header of every format and names what it finds wrong
// as a warning or an error.
TEST_P(IndependentReaders, ExiftoolFindsNoFaultAndTheLayout) {
  const WrittenCase& c = GetParam();
  const StoredLayout s = Stored(c);
  const ToolRun run = RunTool("exiftool -S -Warning -Error -ImageWidth -ImageHeight -BitDepth -BitsPerSample "
                              "-ColorType -ColorComponents -SamplesPerPixel -ExtraSamples -SampleFormat "
                              "-PhotometricInterpretation " + quoted, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(TagValue(run.out, "Warning"), "") << run.out;
  EXPECT_EQ(TagValue(run.out, "Error"), "") << run.out;
  EXPECT_EQ(TagValue(run.out, "ImageWidth"), std::to_string(kWidth));
  EXPECT_EQ(TagValue(run.out, "ImageHeight"), std::to_string(kHeight));
  const bool alpha = s.channels == 2 || s.channels == 4;
  const bool colour = s.channels >= 3;
  switch (c.format) {
    case Format::Png: {
      static const char* const kTypes[5] = {"", "Grayscale", "Grayscale with Alpha", "RGB", "RGB with Alpha"};
      EXPECT_EQ(TagValue(run.out, "ColorType"), kTypes[s.channels]);
      EXPECT_EQ(TagValue(run.out, "BitDepth"), std::to_string(s.bits));
      break;
    }
    case Format::Tiff: {
      std::string bits = std::to_string(s.bits);
      for (int32_t k = 1; k < s.channels; ++k) bits += " " + std::to_string(s.bits);
      EXPECT_EQ(TagValue(run.out, "BitsPerSample"), bits);
      EXPECT_EQ(TagValue(run.out, "SamplesPerPixel"), std::to_string(s.channels));
      EXPECT_EQ(TagValue(run.out, "PhotometricInterpretation"), colour ? "RGB" : "BlackIsZero");
      EXPECT_EQ(TagValue(run.out, "ExtraSamples"), alpha ? "Unassociated Alpha" : "");
      EXPECT_TRUE(Has(TagValue(run.out, "SampleFormat"), s.isFloat ? "Float" : "Unsigned")) << run.out;
      break;
    }
    case Format::Jpeg:
      EXPECT_EQ(TagValue(run.out, "ColorComponents"), std::to_string(s.channels));
      EXPECT_EQ(TagValue(run.out, "BitsPerSample"), "8");
      break;
  }
}

// Each format's own checker: pngcheck checks every chunk and its CRC,
// tiffinfo reads the directory and decodes every strip (-D), djpeg decodes
// the whole picture. None may warn.
TEST_P(IndependentReaders, TheFormatsCheckerTakesTheFileWithoutAWarning) {
  const WrittenCase& c = GetParam();
  const StoredLayout s = Stored(c);
  const bool alpha = s.channels == 2 || s.channels == 4;
  switch (c.format) {
    case Format::Png: {
      const ToolRun run = RunTool("pngcheck " + quoted, dir);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      static const char* const kTypes[5] = {"", "grayscale", "grayscale+alpha", "RGB", "RGB+alpha"};
      const std::string layout = "(" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ", " +
                                 std::to_string(s.bits * s.channels) + "-bit " + kTypes[s.channels] +
                                 ", non-interlaced";
      EXPECT_TRUE(Has(run.out, "OK: ")) << run.out;
      EXPECT_TRUE(Has(run.out, layout)) << run.out << "wanted " << layout;
      EXPECT_EQ(run.err, "");
      break;
    }
    case Format::Tiff: {
      const ToolRun run = RunTool("tiffinfo -D " + quoted, dir);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, "") << "tiffinfo warns";
      EXPECT_TRUE(Has(run.out, "Image Width: " + std::to_string(kWidth) + " Image Length: " + std::to_string(kHeight)))
          << run.out;
      EXPECT_TRUE(Has(run.out, "Samples/Pixel: " + std::to_string(s.channels) + "\n")) << run.out;
      EXPECT_TRUE(Has(run.out, "Bits/Sample: " + std::to_string(s.bits) + "\n")) << run.out;
      EXPECT_TRUE(Has(run.out, s.isFloat ? "Sample Format: IEEE floating point" : "Sample Format: unsigned integer"))
          << run.out;
      EXPECT_TRUE(Has(run.out, s.channels >= 3 ? "Photometric Interpretation: RGB color"
                                               : "Photometric Interpretation: min-is-black"))
          << run.out;
      EXPECT_EQ(Has(run.out, "Extra Samples: 1<unassoc-alpha>"), alpha) << run.out;
      EXPECT_TRUE(Has(run.out, c.uncompressed ? "Compression Scheme: None\n" : "Compression Scheme: AdobeDeflate\n"))
          << run.out;
      if (!alpha) {
        EXPECT_FALSE(Has(run.out, "Extra Samples")) << run.out;
      }
      break;
    }
    case Format::Jpeg: {
      const ToolRun run = RunTool("djpeg -pnm " + quoted, dir);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, "") << "djpeg warns";
      const std::string header = std::string(s.channels == 3 ? "P6" : "P5") + "\n" + std::to_string(kWidth) + " " +
                                 std::to_string(kHeight) + "\n255\n";
      ASSERT_EQ(run.out.substr(0, header.size()), header);
      // djpeg's decode of our JPEG stays close to the picture (lossy: a few levels).
      const std::vector<double> want = ExpectedSamples();
      ASSERT_EQ(run.out.size(), header.size() + want.size());
      double worst = 0;
      for (size_t i = 0; i < want.size(); ++i)
        worst = std::max(worst, std::fabs(uint8_t(run.out[header.size() + i]) - want[i] * 255.0));
      EXPECT_LE(worst, 4.0) << "djpeg's pixels differ from the picture";
      break;
    }
  }
}

// ImageMagick decodes the pixels: every sample of the stored layout, in
// order, as the file's depth holds it.
TEST_P(IndependentReaders, ImageMagickDecodesThePixelsWeWrote) {
  const WrittenCase& c = GetParam();
  const StoredLayout s = Stored(c);
  static const char* const kMaps[5] = {"", "i", "ia", "rgb", "rgba"};
  const char* storage = s.isFloat ? "float" : s.bits == 16 ? "short" : "char";
  const ToolRun info = RunTool("identify -format '%w %h %[channels] %z' " + quoted, dir);
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.err, "") << "ImageMagick warns";
  static const char* const kChannels[5] = {"", "gray", "graya", "srgb", "srgba"};
  EXPECT_EQ(info.out, std::to_string(kWidth) + " " + std::to_string(kHeight) + " " + kChannels[s.channels] + " " +
                          std::to_string(s.bits));
  const ToolRun run =
      RunTool(std::string("stream -map ") + kMaps[s.channels] + " -storage-type " + storage + " " + quoted + " -", dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "") << "ImageMagick warns";
  const std::vector<double> want = ExpectedSamples();
  const size_t width = s.isFloat ? 4 : size_t(s.bits / 8);
  ASSERT_EQ(run.out.size(), want.size() * width);
  // Integer files hold the samples rounded to their depth; ImageMagick gives
  // floats rounded to its 16-bit units. JPEG is lossy.
  const double scale = s.bits == 8 ? 255.0 : 65535.0;
  const double tolerance = c.format == Format::Jpeg ? 4.0 : 0.51;
  double worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    double got = 0;
    if (s.isFloat) {
      float f;
      std::memcpy(&f, run.out.data() + 4 * i, 4);
      got = f;
    } else if (s.bits == 16) {
      uint16_t v;
      std::memcpy(&v, run.out.data() + 2 * i, 2);
      got = v;
    } else {
      got = uint8_t(run.out[i]);
    }
    const double off = std::fabs(got - want[i] * scale);
    if (off > worst) {
      worst = off;
      worstAt = i;
    }
  }
  EXPECT_LE(worst, tolerance) << "sample " << worstAt << " of " << want.size();
}

std::vector<WrittenCase> AllCases() {
  std::vector<WrittenCase> cases;
  for (Format f : {Format::Png, Format::Tiff, Format::Jpeg})
    for (int32_t channels = 1; channels <= 4; ++channels)
      for (int32_t bits : {8, 16, 32}) {
        cases.push_back({f, channels, bits});
        if (f == Format::Tiff) cases.push_back({f, channels, bits, true});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(WrittenFiles, IndependentReaders, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<WrittenCase>& info) {
                           const WrittenCase& c = info.param;
                           const std::string format =
                               c.format == Format::Png ? "png" : c.format == Format::Tiff ? "tiff" : "jpeg";
                           return format + "_" + LayoutName(c.channels) + "_" +
                                  (c.bits == 32 ? std::string("float") : std::to_string(c.bits)) +
                                  (c.uncompressed ? "_uncompressed" : "");
                         });

}  // namespace
