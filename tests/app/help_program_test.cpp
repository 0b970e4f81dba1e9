// What --help tells a user holds: its examples of the common jobs run as
// written (on a small IN, at a sixteenth of their sizes) and make what
// their captions say, README.md shows the same commands and the same list
// of what --fov does on each output (which names the outputs by the output
// table's field-of-view column), every line fits an 80-column terminal, and
// the renders turn, span and fill as the help says (read from a panorama
// whose colours code longitude and latitude).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/command_line.h"
#include "app/image_files.h"
#include "projection/output_table.h"
#include "tests/app/program_runner.h"

namespace fs = std::filesystem;

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;

constexpr size_t kTerminalColumns = 80;
// The examples run at their sizes divided by this.
constexpr int32_t kExampleShrink = 16;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The example commands of a text: each line that starts with "orbalix "
// after `heading`, with the lines that a trailing backslash carries on,
// as single lines of words.
std::vector<std::string> ExampleCommands(const std::string& text, const std::string& heading) {
  std::vector<std::string> commands;
  const size_t from = text.find(heading);
  if (from == std::string::npos) return commands;
  const std::vector<std::string> lines = Lines(text.substr(from));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("    orbalix ", 0) != 0) continue;
    std::string command = lines[i];
    while (command.size() > 1 && command.back() == '\\' && i + 1 < lines.size())
      command = command.substr(0, command.size() - 1) + " " + lines[++i];
    commands.push_back(Joined(Words(command)));
  }
  return commands;
}

// The size a PSD document's header gives; 0 x 0 when it is none.
void PsdSize(const std::string& path, int32_t* width, int32_t* height) {
  const std::string bytes = ReadText(path);
  *width = *height = 0;
  if (bytes.size() < 26 || bytes.compare(0, 4, "8BPS") != 0) return;
  auto word = [&](size_t at) {
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value = (value << 8) | uint8_t(bytes[at + k]);
    return int32_t(value);
  };
  *height = word(14);
  *width = word(18);
}

class Help : public ProgramTest {
 protected:
  std::string HelpText() {
    const ProgramRun run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    return run.out;
  }
};

TEST_F(Help, EveryLineFitsAnEightyColumnTerminal) {
  for (const std::string& line : Lines(HelpText())) EXPECT_LT(line.size(), kTerminalColumns) << line;
}

// Each example runs with a small IN and OUT in the test's folder, at a
// sixteenth of its sizes, and writes what its command says at those sizes.
TEST_F(Help, TheExamplesRunAndMakeWhatTheySay) {
  std::string error;
  ImageFile pano = ShapedImage(64, 32, 3, 8);
  for (size_t i = 0; i < pano.pixels.size(); ++i) pano.pixels[i] = uint8_t(i * 7 % 251);
  ASSERT_TRUE(WriteImageFile(Path("pano.jpg"), pano, &error)) << error;
  const std::vector<std::string> commands = ExampleCommands(HelpText(), "\nExamples:\n");
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    std::vector<std::string> args = Words(command);
    ASSERT_GE(args.size(), 4u) << command;
    args.erase(args.begin());  // "orbalix"
    const bool render = args[0] == "render";
    const size_t in = render ? 1 : 2;
    ASSERT_LT(in + 1, args.size()) << command;
    EXPECT_EQ(args[in], "pano.jpg") << command;
    args[in] = Path("pano.jpg");
    const std::string outName = args[in + 1];
    args[in + 1] = Path(outName);
    int32_t width = 0, height = 0, side = 0;
    for (size_t k = in + 2; k + 1 < args.size(); ++k) {
      if (args[k] == "--size") {
        ASSERT_TRUE(ParseSize(args[k + 1], &width, &height)) << command;
        width = std::max(width / kExampleShrink, 2);
        height = std::max(height / kExampleShrink, 2);
        args[k + 1] = std::to_string(width) + "x" + std::to_string(height);
      } else if (args[k] == "--cube-side" || args[k] == "--face-size") {
        side = std::max(std::stoi(args[k + 1]) / kExampleShrink, 2);
        args[k + 1] = std::to_string(side);
      }
    }
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << command << ": " << run.err;
    if (render) {
      ImageFile out;
      ASSERT_TRUE(ReadImageFile(Path(outName), &out, &error)) << command << ": " << error;
      EXPECT_EQ(out.width, width) << command;
      EXPECT_EQ(out.height, height) << command;
    } else if (args[1] == "cube") {
      for (const char* face : {"_d", "_u", "_l", "_b", "_r", "_f"}) {
        const std::string path = Path(outName + "/Cube map" + face + ".psd");
        int32_t w = 0, h = 0;
        PsdSize(path, &w, &h);
        EXPECT_EQ(w, side) << command << ": " << path;
        EXPECT_EQ(h, side) << command << ": " << path;
      }
    } else if (args[1] == "obj") {
      const std::string stem = Path(outName.substr(0, outName.rfind('.')));
      for (const char* extension : {".obj", ".mtl", ".stl"}) EXPECT_TRUE(fs::exists(stem + extension)) << command;
      ImageFile texture;
      ASSERT_TRUE(ReadImageFile(stem + ".jpg", &texture, &error)) << command << ": " << error;
      EXPECT_EQ(texture.width, side) << command;
      EXPECT_EQ(texture.height, side) << command;
    } else {
      ADD_FAILURE() << "no check of what this example makes: " << command;
    }
  }
}

TEST_F(Help, TheReadmeShowsTheSameExamples) {
  const std::string readme = ReadText(std::string(ORBALIX_SOURCE_DIR) + "/README.md");
  const std::vector<std::string> help = ExampleCommands(HelpText(), "\nExamples:\n");
  const std::vector<std::string> shown = ExampleCommands(readme, "\n## Examples\n");
  EXPECT_FALSE(help.empty());
  EXPECT_EQ(shown, help);
}

// The lines of the section of a help text under `heading`, up to the blank
// line that ends it.
std::vector<std::string> SectionLines(const std::string& text, const std::string& heading) {
  std::vector<std::string> section;
  const std::vector<std::string> lines = Lines(text);
  size_t i = 0;
  while (i < lines.size() && lines[i] != heading) ++i;
  for (++i; i < lines.size() && !lines[i].empty(); ++i) section.push_back(lines[i]);
  return section;
}

// The first indented block of README.md after `heading`, as --help indents
// it: the block's own four spaces of indent become the two of a help
// section.
std::vector<std::string> ReadmeBlockAfter(const std::string& readme, const std::string& heading) {
  std::vector<std::string> block;
  const std::vector<std::string> lines = Lines(readme);
  size_t i = 0;
  while (i < lines.size() && lines[i] != heading) ++i;
  while (i < lines.size() && lines[i].rfind("    ", 0) != 0) ++i;
  for (; i < lines.size() && lines[i].rfind("    ", 0) == 0; ++i) block.push_back(lines[i].substr(2));
  return block;
}

// The Field of view section of --help ends with the list of what --fov does
// on each output, and README.md shows that list, line for line.
TEST_F(Help, TheReadmeShowsTheSameFieldOfViewList) {
  const std::vector<std::string> list = FieldOfViewListLines();
  const std::vector<std::string> section = SectionLines(HelpText(), "Field of view:");
  ASSERT_FALSE(list.empty());
  ASSERT_GT(section.size(), list.size());
  const std::vector<std::string> shown(section.end() - ptrdiff_t(list.size()), section.end());
  EXPECT_EQ(shown, list);
  const std::string readme = ReadText(std::string(ORBALIX_SOURCE_DIR) + "/README.md");
  EXPECT_EQ(ReadmeBlockAfter(readme, "### Field of view"), shown)
      << "README.md's Field of view section shows another list than --help: copy --help's";
}

// The list names every output whose row of the output table uses --fov once,
// in the group of its use, and no other output; each group after its own
// sentence.
TEST_F(Help, TheFieldOfViewListNamesTheOutputsByTheirUse) {
  std::map<std::string, OutputFovUse> useOf;
  for (const NamedChoice& output : NamedChoices(SettingKind::Output)) useOf[output.name] = OutputFovUseFor(output.number);
  std::set<std::string> listed;
  std::set<OutputFovUse> groups;
  std::vector<std::string> group;  // the names after the latest sentence
  auto endGroup = [&] {
    if (group.empty()) return;
    const OutputFovUse use = useOf[group.front()];
    EXPECT_NE(use, kFovUnused) << group.front();
    EXPECT_TRUE(groups.insert(use).second) << "a second group of the use of " << group.front();
    for (const std::string& name : group) {
      EXPECT_EQ(useOf[name], use) << name << " in the group of " << group.front();
      EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
    }
    group.clear();
  };
  for (const std::string& line : FieldOfViewListLines()) {
    if (line.rfind("    ", 0) != 0) {
      endGroup();
      continue;
    }
    std::istringstream names(line.substr(4));
    for (std::string name; std::getline(names, name, ',');) {
      if (name.rfind(' ', 0) == 0) name.erase(0, 1);
      if (!name.empty()) group.push_back(name);
    }
  }
  endGroup();
  std::set<std::string> usingFov;
  for (const auto& [name, use] : useOf) {
    if (use != kFovUnused) usingFov.insert(name);
  }
  EXPECT_EQ(listed, usingFov);
  EXPECT_GE(groups.size(), 3u);
}

// A panorama whose red codes longitude (-180 at its left edge to 180 at its
// right) and green latitude (90 at its top to -90 at its bottom), at 16 bits.
ImageFile CodedPanorama() {
  constexpr int32_t kWidth = 360, kHeight = 180;
  ImageFile image = ShapedImage(kWidth, kHeight, 3, 16);
  auto* samples = reinterpret_cast<uint16_t*>(image.pixels.data());
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint16_t* pixel = samples + (size_t(y) * kWidth + size_t(x)) * 3;
      pixel[0] = uint16_t(std::lround((x + 0.5) / kWidth * 65535.0));
      pixel[1] = uint16_t(std::lround((1.0 - (y + 0.5) / kHeight) * 65535.0));
      pixel[2] = 32768;
    }
  }
  return image;
}

constexpr double kAny = std::numeric_limits<double>::quiet_NaN();

// The longitude and latitude that pixel (x, y) of OUT shows, in degrees.
void Direction(const ImageFile& out, int32_t x, int32_t y, double* longitude, double* latitude) {
  const auto* pixel = reinterpret_cast<const uint16_t*>(out.pixels.data()) + (size_t(y) * out.width + x) * 3;
  *longitude = pixel[0] / 65535.0 * 360.0 - 180.0;
  *latitude = pixel[1] / 65535.0 * 180.0 - 90.0;
}

// --longitude, --latitude and --spin turn the view the way the help says;
// --fov spans the shorter side of a view, and stereographic spans about 180
// degrees at --fov 90 and about 286 at 120.
TEST_F(Help, TheViewTurnsAndSpansAsTheHelpSays) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("coded.png"), CodedPanorama(), &error)) << error;
  const struct {
    std::vector<std::string> options;
    int32_t x, y;  // the pixel of OUT looked at
    double longitude, latitude;
    const char* says;
  } cases[] = {
      {{"--size", "101x101"}, 50, 50, 0, 0, "the centre of OUT shows the centre of IN"},
      {{"--size", "101x101", "--longitude", "90"}, 50, 50, 90, 0, "--longitude 90 looks a quarter turn right"},
      {{"--size", "101x101", "--longitude", "-45"}, 50, 50, -45, 0, "a negative longitude looks left"},
      {{"--size", "101x101", "--latitude", "30"}, 50, 50, 0, 30, "--latitude 30 looks up"},
      {{"--size", "101x101", "--latitude", "30"}, 50, 0, 0, 60, "and the picture moves down"},
      {{"--size", "101x101", "--latitude", "-90"}, 50, 50, kAny, -89, "--latitude -90 looks straight down"},
      {{"--size", "101x101", "--spin", "90"}, 100, 50, 0, 30, "--spin 90 turns north to the right"},
      {{"--size", "101x101", "--spin", "90"}, 50, 0, -30, 0, "and west to the top: clockwise"},
      {{"--size", "101x101", "--spin", "-90"}, 100, 50, 0, -30, "a negative spin turns anticlockwise"},
      {{"--size", "161x81"}, 80, 0, 0, 30, "--fov 60 spans the height of a wide view"},
      {{"--size", "161x81"}, 160, 40, 49, 0, "and more than 60 degrees across its width"},
      {{"--size", "81x161"}, 80, 80, 30, 0, "--fov 60 spans the width of a tall view"},
      {{"--size", "101x101", "--output", "stereographic", "--fov", "90"}, 50, 0, kAny, 90,
       "stereographic at --fov 90 spans about 180 degrees"},
      {{"--size", "101x101", "--output", "stereographic", "--fov", "120"}, 100, 50, 143, 0,
       "stereographic at --fov 120 spans about 286 degrees"},
  };
  // Cases with the same options look at one render.
  std::map<std::string, ImageFile> renders;
  for (const auto& c : cases) {
    ImageFile& out = renders[Joined(c.options)];
    if (out.pixels.empty()) {
      std::vector<std::string> args = {"render", Path("coded.png"), Path("o.png"), "-y", "--output", "rectilinear",
                                       "--fov", "60"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const ProgramRun run = Run(args);
      ASSERT_EQ(run.exitCode, 0) << c.says << ": " << run.err;
      ASSERT_TRUE(ReadImageFile(Path("o.png"), &out, &error)) << error;
    }
    ASSERT_EQ(out.bitsPerChannel, 16);
    double longitude = 0, latitude = 0;
    Direction(out, c.x, c.y, &longitude, &latitude);
    if (!std::isnan(c.longitude)) {
      EXPECT_NEAR(longitude, c.longitude, 3.0) << c.says;
    }
    if (!std::isnan(c.latitude)) {
      EXPECT_NEAR(latitude, c.latitude, 3.0) << c.says;
    }
  }
}

// Outside the shape of the projection OUT takes the backdrop; where IN has
// no picture of the sphere (a half-equi IN covers longitudes -90 to 90) the
// mid colour, halfway between the tab colour and the backdrop. An IN with
// alpha leaves both transparent while --transparent-gaps is on, and so do
// the exports (a JPEG, without alpha, shows them black from render and white
// from export jpeg).
TEST_F(Help, WhereOutShowsNoPictureIsFilledAsTheHelpSays) {
  std::string error;
  // IN is green, opaque; one IN without alpha, one with.
  for (const int32_t channels : {3, 4}) {
    ImageFile image = ShapedImage(64, 64, channels, 8);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      const size_t channel = i % size_t(channels);
      image.pixels[i] = channel == 1 ? 200 : (channel == 3 ? 255 : 0);
    }
    ASSERT_TRUE(WriteImageFile(Path(channels == 3 ? "rgb.png" : "rgba.png"), image, &error)) << error;
  }
  struct Colour {
    int r, g, b, a;
  };
  constexpr Colour kBackdrop{0, 0, 255, 255}, kMid{128, 0, 128, 255}, kClear{0, 0, 0, 0}, kBlack{0, 0, 0, 255},
      kWhite{255, 255, 255, 255};
  const struct {
    std::vector<std::string> command;  // before IN
    const char* in;
    const char* out;
    const char* gaps;  // --transparent-gaps
    Colour outside, noPicture;
  } cases[] = {
      {{"render"}, "rgb.png", "o.png", "on", kBackdrop, kMid},
      {{"render"}, "rgb.png", "o.png", "off", kBackdrop, kMid},
      {{"render"}, "rgba.png", "o.png", "on", kClear, kClear},
      {{"render"}, "rgba.png", "o.png", "off", kBackdrop, kMid},
      {{"render"}, "rgba.png", "o.jpg", "on", kBlack, kBlack},
      {{"export", "jpeg"}, "rgb.png", "o.jpg", "on", kWhite, kWhite},
      {{"export", "jpeg"}, "rgb.png", "o.jpg", "off", kBackdrop, kMid},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.command;
    args.insert(args.end(), {Path(c.in), Path(c.out), "-y", "--size", "201x101", "--input", "half-equi", "--output",
                             "Mollweide", "--backdrop", "0,0,255", "--tab-colour", "255,0,0", "--transparent-gaps",
                             c.gaps});
    const std::string label = Joined(c.command) + " " + c.in + " " + c.out + " --transparent-gaps " + c.gaps;
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << label << ": " << run.err;
    ImageFile out;
    ASSERT_TRUE(ReadImageFile(Path(c.out), &out, &error)) << error;
    ASSERT_EQ(out.bitsPerChannel, 8);
    const bool lossy = std::string(c.out).ends_with(".jpg");
    auto expect = [&](int32_t x, int32_t y, const Colour& colour, const char* where) {
      const uint8_t* pixel = out.pixels.data() + (size_t(y) * out.width + x) * size_t(out.channels);
      const int alpha = out.channels == 4 ? pixel[3] : 255;
      const double tolerance = lossy ? 8 : 1;
      EXPECT_EQ(alpha, colour.a) << label << ", " << where;
      if (alpha == 0) return;
      EXPECT_NEAR(pixel[0], colour.r, tolerance) << label << ", " << where;
      EXPECT_NEAR(pixel[1], colour.g, tolerance) << label << ", " << where;
      EXPECT_NEAR(pixel[2], colour.b, tolerance) << label << ", " << where;
    };
    expect(3, 3, c.outside, "outside the oval");
    expect(20, 50, c.noPicture, "where IN has no picture");
    expect(100, 50, Colour{0, 200, 0, 255}, "the picture");
  }
}

}  // namespace
