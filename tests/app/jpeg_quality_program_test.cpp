// render --quality: a JPEG OUT at a quality of the IJG scale (1 to 100) that
// JPEG tools share, read back by djpeg, which shares no code with our
// writer: its quantisation tables are the standard's baseline tables scaled
// as that scale says, its colours are subsampled 4:2:0, a lower quality
// makes a smaller file, and a run without the option writes the same bytes
// as --quality 92. Values outside 1 to 100, and an OUT that is no JPEG, are
// usage errors that write nothing. export jpeg, at the filter's own quality
// 80, has tables nearest to those of quality 94 on that scale.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"

namespace fs = std::filesystem;

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;

// The baseline tables of the JPEG standard's informative annex, in natural
// (row by row) order.
constexpr int kBaseLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kBaseChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A baseline table at `quality` on the IJG scale: below 50 the tables grow
// as 50 / quality, above it they shrink toward 1 at 100.
std::vector<int> ScaledTable(const int base[64], int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::vector<int> table(64);
  for (int k = 0; k < 64; ++k) table[k] = std::clamp((base[k] * scale + 50) / 100, 1, 255);
  return table;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What djpeg says of the file as it decodes it (its trace at the second
// level lists the tables and the components' sampling).
std::string DjpegTrace(const std::string& path) {
  const std::string trace = path + ".trace";
  const std::string command =
      "djpeg -verbose -verbose -outfile /dev/null " + ShellQuote(path) + " 2>" + ShellQuote(trace);
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::string text = ReadText(trace);
  fs::remove(trace);
  return text;
}

// The tables of the trace, table 0 first, each in natural order.
std::vector<std::vector<int>> QuantisationTables(const std::string& trace) {
  std::vector<std::vector<int>> tables;
  std::istringstream lines(trace);
  std::string line;
  int rowsLeft = 0;
  while (std::getline(lines, line)) {
    if (line.find("Define Quantization Table") != std::string::npos) {
      tables.emplace_back();
      rowsLeft = 8;
      continue;
    }
    if (rowsLeft == 0) continue;
    std::istringstream row(line);
    for (int value = 0; row >> value;) tables.back().push_back(value);
    --rowsLeft;
  }
  return tables;
}

// "1x1" or "2x2": the sampling of each component as the trace gives it.
std::vector<std::string> ComponentSampling(const std::string& trace) {
  std::vector<std::string> sampling;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    int component = 0, h = 0, v = 0, table = 0;
    if (std::sscanf(line.c_str(), " Component %d: %dhx%dv q=%d", &component, &h, &v, &table) == 4)
      sampling.push_back(std::to_string(h) + "x" + std::to_string(v));
  }
  return sampling;
}

class JpegQuality : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Fine detail in every channel, so that the quality shows in the size.
    ImageFile image = ShapedImage(96, 48, 3, 8);
    uint32_t state = 12345;
    for (uint8_t& sample : image.pixels) {
      state = state * 1664525u + 1013904223u;
      sample = uint8_t(state >> 24);
    }
    std::string error;
    ASSERT_TRUE(WriteImageFile(Path("in.png"), image, &error)) << error;
  }
  ProgramRun Render(const std::string& out, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"render", Path("in.png"), Path(out), "-y"};
    args.insert(args.end(), options.begin(), options.end());
    return Run(args);
  }
};

TEST_F(JpegQuality, TheRangeIsOneToAHundred) {
  const struct {
    const char* value;
    int exitCode;
  } cases[] = {{"1", 0}, {"100", 0}, {"0", 2}, {"101", 2}, {"-1", 2}, {"50.5", 2}, {"high", 2}, {"", 2}};
  for (const auto& c : cases) {
    const ProgramRun run = Render("o.jpg", {"--quality", c.value});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.value << ": " << run.err;
    if (c.exitCode == 0) {
      ImageFile out;
      std::string error;
      EXPECT_TRUE(ReadImageFile(Path("o.jpg"), &out, &error)) << c.value << ": " << error;
      fs::remove(Path("o.jpg"));
      continue;
    }
    EXPECT_NE(run.err.find("--quality: expected a whole number from 1 to 100, not \"" + std::string(c.value) + "\""),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Path("o.jpg"))) << c.value;
  }
}

// As --tiff-compression is for a TIFF only, --quality is for a JPEG only:
// before any work, and whatever the case of the extension.
TEST_F(JpegQuality, AnOutputThatIsNoJpegIsRefused) {
  for (const char* out : {"o.png", "o.tif", "o.tiff"}) {
    const ProgramRun run = Render(out, {"--quality", "80"});
    EXPECT_EQ(run.exitCode, 2) << out;
    EXPECT_NE(run.err.find("--quality: " + Path(out) + " is not a JPEG file"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path(out))) << out;
  }
  for (const char* out : {"o.jpeg", "O.JPG"}) EXPECT_EQ(Render(out, {"--quality", "80"}).exitCode, 0) << out;
}

// The tables djpeg reads are those of the IJG scale at the quality asked
// for (and at 92 without the option), the colours are subsampled 4:2:0 at
// any quality, and a lower quality makes a smaller file.
TEST_F(JpegQuality, TheTablesAreThoseOfTheIjgScale) {
  const struct {
    const char* out;
    std::vector<std::string> options;
    int quality;
  } cases[] = {{"q1.jpg", {"--quality", "1"}, 1},    {"q50.jpg", {"--quality", "50"}, 50},
               {"q95.jpg", {"--quality", "95"}, 95}, {"q100.jpg", {"--quality", "100"}, 100},
               {"default.jpg", {}, 92},              {"q92.jpg", {"--quality=92"}, 92}};
  for (const auto& c : cases) {
    const ProgramRun run = Render(c.out, c.options);
    ASSERT_EQ(run.exitCode, 0) << c.out << ": " << run.err;
    const std::string trace = DjpegTrace(Path(c.out));
    const std::vector<std::vector<int>> tables = QuantisationTables(trace);
    ASSERT_EQ(tables.size(), 2u) << c.out << ":\n" << trace;
    EXPECT_EQ(tables[0], ScaledTable(kBaseLuma, c.quality)) << c.out;
    EXPECT_EQ(tables[1], ScaledTable(kBaseChroma, c.quality)) << c.out;
    EXPECT_EQ(ComponentSampling(trace), (std::vector<std::string>{"2x2", "1x1", "1x1"})) << c.out << ":\n" << trace;
  }
  EXPECT_LT(fs::file_size(Path("q50.jpg")), fs::file_size(Path("q95.jpg")));
  EXPECT_LT(fs::file_size(Path("q1.jpg")), fs::file_size(Path("q50.jpg")));
  EXPECT_TRUE(ReadText(Path("default.jpg")) == ReadText(Path("q92.jpg")));
}

// export jpeg writes at the filter's own quality 80, which the help puts at
// about 94 on the IJG scale: of all the qualities of that scale, 94 has the
// tables nearest to the file's (by the mean of their ratios' logarithms),
// and the colours are at full resolution.
TEST_F(JpegQuality, ExportJpegIsAboutQuality94) {
  const ProgramRun run = Run({"export", "jpeg", Path("in.png"), Path("export.jpg")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string trace = DjpegTrace(Path("export.jpg"));
  const std::vector<std::vector<int>> tables = QuantisationTables(trace);
  ASSERT_EQ(tables.size(), 2u) << trace;
  int nearest = 0;
  double nearestDistance = 0;
  for (int quality = 1; quality <= 100; ++quality) {
    const std::vector<int> luma = ScaledTable(kBaseLuma, quality), chroma = ScaledTable(kBaseChroma, quality);
    double distance = 0;
    for (int k = 0; k < 64; ++k) {
      distance += std::fabs(std::log(double(tables[0][k]) / luma[k]));
      distance += std::fabs(std::log(double(tables[1][k]) / chroma[k]));
    }
    if (nearest == 0 || distance < nearestDistance) {
      nearest = quality;
      nearestDistance = distance;
    }
  }
  EXPECT_EQ(nearest, 94);
  EXPECT_EQ(ComponentSampling(trace), (std::vector<std::string>{"1x1", "1x1", "1x1"})) << trace;
}

}  // namespace
