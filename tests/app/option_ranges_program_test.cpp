// Every option that takes a number takes the range of its control in the
// filter's dialogs (the sliders of the main dialog, the edits of the export
// dialogs): the ends are taken, a value just outside is a usage error that
// names the range, and nothing is written.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/image_files.h"
#include "tests/app/program_runner.h"

namespace fs = std::filesystem;

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;

struct Range {
  std::vector<std::string> command;  // before IN and OUT
  const char* option;
  const char* lowest;
  const char* largest;
  const char* below;  // just outside
  const char* above;
  const char* says;   // the range as the message gives it
};

// The ranges of the dialogs' controls.
const Range kRanges[] = {
    {{"render"}, "--latitude", "-90", "90", "-90.5", "90.01", "(from -90 to 90)"},
    {{"render"}, "--longitude", "-180", "180", "-180.5", "180.5", "(from -180 to 180)"},
    {{"render"}, "--spin", "-180", "180", "-181", "181", "(from -180 to 180)"},
    {{"render"}, "--fov", "0", "180", "-10", "400", "(from 0 to 180)"},
    {{"render"}, "--tabs", "0", "100", "-0.1", "100.5", "(from 0 to 100)"},
    {{"render"}, "--sharpen", "0", "100", "-1", "101", "(from 0 to 100)"},
    {{"render"}, "--face-size", "2", "30000", "1", "30001", "from 2 to 30000"},
    {{"render"}, "--cube-side", "2", "30000", "1", "30001", "from 2 to 30000"},
    {{"render"}, "--brick-layers", "3", "150", "2", "151", "from 3 to 150"},
    {{"render"}, "--preview-quality", "1", "3", "0", "4", "from 1 to 3"},
    {{"render"}, "--brick-colorset", "0", "4095", "-1", "4096", "from 0 to 4095"},
    {{"render"}, "--backdrop", "0,0,0", "255,255,255", "-1,0,0", "256,0,0", "0-255"},
    {{"render"}, "--tab-colour", "0,0,0", "255,255,255", "0,-1,0", "0,0,256", "0-255"},
    {{"render"}, "--threads", "1", "256", "0", "257", "from 1 to 256"},
    {{"render"}, "--size", "1x1", "32767x1", "0x1", "32768x1", "from 1 to 32767"},
    {{"export", "psd"}, "--size", "2x2", "30000x2", "1x2", "2x30001", "from 2 to 30000"},
    {{"export", "cube"}, "--cube-side", "2", "30000", "1", "30001", "from 2 to 30000"},
};

// The values that are only checked, never rendered (too large to render in a test).
bool TooLargeToRender(const std::string& value) {
  return value.find("30000") != std::string::npos || value.find("32767") != std::string::npos;
}

TEST_F(ProgramTest, EveryNumberOptionTakesTheRangeOfItsControl) {
  std::string error;
  ImageFile image;
  image.width = 16;
  image.height = 8;
  image.channels = 3;
  image.bitsPerChannel = 8;
  image.pixels.assign(16 * 8 * 3, 128);
  ASSERT_TRUE(WriteImageFile(Path("in.png"), image, &error)) << error;
  for (const Range& range : kRanges) {
    const bool export_ = range.command[0] == "export";
    const std::string out = export_ ? (range.command[1] == "cube" ? Path("faces") : Path("o.psd")) : Path("o.png");
    auto run = [&](const std::string& value) {
      std::vector<std::string> args = range.command;
      args.insert(args.end(), {Path("in.png"), out, "-y", range.option, value});
      return Run(args);
    };
    const std::string label = range.command.back() + " " + range.option;
    for (const char* value : {range.below, range.above}) {
      const ProgramRun refused = run(value);
      EXPECT_EQ(refused.exitCode, 2) << label << " " << value << ": " << refused.err;
      EXPECT_NE(refused.err.find(range.option), std::string::npos) << label << ": " << refused.err;
      EXPECT_NE(refused.err.find(range.says), std::string::npos) << label << ": " << refused.err;
      EXPECT_FALSE(fs::exists(out)) << label << " " << value;
    }
    for (const char* value : {range.lowest, range.largest}) {
      if (TooLargeToRender(value)) continue;
      const ProgramRun taken = run(value);
      EXPECT_EQ(taken.exitCode, 0) << label << " " << value << ": " << taken.err;
      std::error_code ignored;
      fs::remove_all(out, ignored);
    }
  }
}

// The table above covers every setting option that takes a number.
TEST(OptionRanges, TheTableCoversEveryNumberOption) {
  std::set<std::string> listed;
  for (const Range& range : kRanges) listed.insert(std::string(range.option).substr(2));
  for (const SettingOption& option : SettingOptions()) {
    if (option.kind == SettingKind::Angle || option.kind == SettingKind::Integer ||
        option.kind == SettingKind::Colour || option.kind == SettingKind::BrickColours) {
      EXPECT_EQ(listed.count(option.name), 1u) << option.name;
    }
  }
}

}  // namespace
