// Settings files are held to the ranges of the options: every field that has
// an option takes the ends of its option's range and refuses what lies just
// past them, NaN and the largest integers, as the file stores them (also
// where the filter's reader of an older version would replace the value),
// naming the option. The ranges and field numbers here are the dialogs' and
// the file format's, written out apart from the program's tables.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/settings_file_io.h"
#include "app/settings_ranges.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"
#include "tests/settings/test_files.h"

namespace {

uint32_t FloatWord(float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

constexpr uint32_t kIntMin = 0x80000000u;
constexpr uint32_t kIntMax = 0x7FFFFFFFu;
constexpr uint32_t Word(int32_t value) { return uint32_t(value); }

// The default settings as a current file without a thumbnail.
std::vector<uint8_t> DefaultFile() {
  ScratchFile file("defaults");
  std::unique_ptr<ParameterBlock> block(new ParameterBlock());
  std::memset(block.get(), 0, sizeof *block);
  SetDefaultSettings(block.get());
  EXPECT_EQ(SaveSettingsFile(block.get(), nullptr, file.path.c_str()), kFileOk);
  std::vector<uint8_t> bytes = ReadAllBytes(file.path);
  EXPECT_EQ(bytes.size(), 96u * 4u);
  return bytes;
}

struct Checked {
  SettingsFileVerdict verdict;
  std::string error;
};

Checked CheckBytes(const ScratchFile& file, const std::vector<uint8_t>& bytes) {
  WriteAllBytes(file.path, bytes);
  Checked c{SettingsFileVerdict::Taken, ""};
  c.verdict = CheckSettingsFile(file.path, &c.error);
  return c;
}

enum class Stored { Integer, Real, Channel };

// A field of the file that has an option: the values at the ends of the
// option's range and just past them, as the file stores them.
struct RangedField {
  const char* option;
  int field;
  Stored stored;
  std::vector<uint32_t> taken;
  std::vector<uint32_t> refused;
};

std::vector<uint32_t> Reals(std::initializer_list<float> values) {
  std::vector<uint32_t> words;
  for (float v : values) words.push_back(FloatWord(v));
  return words;
}

// An angle of the dialog's slider from `low` to `high`: the float and its
// whole-number twin.
std::vector<RangedField> Angle(const char* option, int realField, int wholeField, float low, float high) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  return {
      {option, realField, Stored::Real, Reals({low, high}),
       Reals({std::nextafter(low, -inf), std::nextafter(high, inf), nan, -nan, inf, -inf, FLT_MAX, -FLT_MAX})},
      {option, wholeField, Stored::Integer, {Word(int32_t(low)), Word(int32_t(high))},
       {Word(int32_t(low) - 1), Word(int32_t(high) + 1), kIntMin, kIntMax}},
  };
}

RangedField Whole(const char* option, int field, int32_t low, int32_t high) {
  return {option, field, Stored::Integer, {Word(low), Word(high)}, {Word(low - 1), Word(high + 1), kIntMin, kIntMax}};
}

std::vector<RangedField> Colour(const char* option, int firstField) {
  std::vector<RangedField> fields;
  for (int c = 0; c < 3; ++c)
    fields.push_back({option, firstField + c, Stored::Channel, {0, 65535}, {Word(-1), 65536, kIntMin, kIntMax}});
  return fields;
}

// Every field of a current file that has an option, with the option's range.
std::vector<RangedField> RangedFields() {
  std::vector<RangedField> fields;
  auto add = [&](const std::vector<RangedField>& more) { fields.insert(fields.end(), more.begin(), more.end()); };
  add(Angle("latitude", 91, 15, -90, 90));
  add(Angle("longitude", 92, 25, -180, 180));
  add(Angle("spin", 93, 16, -180, 180));
  add(Angle("fov", 94, 40, 0, 180));
  add(Angle("tabs", 95, 26, 0, 100));
  add(Angle("sharpen", 96, 82, 0, 100));
  add(Colour("tab-colour", 2));
  add(Colour("backdrop", 5));
  add({Whole("input", 11, 1, 29), Whole("glue", 43, 1, 62), Whole("grid", 88, 1, 7),
       Whole("face-size", 81, 2, 30000), Whole("cube-side", 76, 2, 30000), Whole("brick-layers", 72, 3, 150),
       Whole("preview-quality", 89, 1, 3), Whole("brick-colorset", 79, 0, 4095)});
  // The outputs are numbered with gaps: the ends, and the numbers beside the gaps.
  fields.push_back({"output", 21, Stored::Integer, {1, 262, 1037, 1040, 10053},
                    {0, 263, 1036, 1041, 10052, 10054, kIntMin, kIntMax}});
  const std::pair<const char*, int> booleans[] = {
      {"flip", 22},         {"faces", 47},          {"sphere-plan", 74},      {"sphere-stats", 75},
      {"ldraw", 77},        {"brick-diffusion", 78}, {"brick-plates", 80},    {"transparent-gaps", 83},
      {"edges", 84},        {"anamorphosis", 86},   {"dehalo", 87},           {"indicatrix", 90},
  };
  for (const auto& [option, field] : booleans) fields.push_back(Whole(option, field, 0, 1));
  return fields;
}

TEST(SettingsFileRanges, EveryFieldWithAnOptionTakesItsEndsAndRefusesWhatLiesPast) {
  const std::vector<uint8_t> base = DefaultFile();
  ScratchFile file("ranged");
  ASSERT_EQ(CheckBytes(file, base).verdict, SettingsFileVerdict::Taken);
  for (const RangedField& f : RangedFields()) {
    for (const uint32_t word : f.taken) {
      std::vector<uint8_t> bytes = base;
      PutFieldWord(&bytes, f.field, word);
      const Checked c = CheckBytes(file, bytes);
      EXPECT_EQ(c.verdict, SettingsFileVerdict::Taken) << f.option << " field " << f.field << " " << word << ": "
                                                       << c.error;
    }
    for (const uint32_t word : f.refused) {
      std::vector<uint8_t> bytes = base;
      PutFieldWord(&bytes, f.field, word);
      const Checked c = CheckBytes(file, bytes);
      EXPECT_EQ(c.verdict, SettingsFileVerdict::OutOfRange) << f.option << " field " << f.field << " " << word;
      EXPECT_NE(c.error.find(file.path + ": the settings file holds --" + f.option + " "), std::string::npos)
          << f.option << " field " << f.field << ": " << c.error;
    }
  }
}

// Each field with a range above holds an option, and each option has its fields there.
TEST(SettingsFileRanges, TheTableCoversEveryOption) {
  std::set<std::string> listed;
  for (const RangedField& f : RangedFields()) listed.insert(f.option);
  std::set<std::string> options;
  for (const SettingOption& option : SettingOptions()) options.insert(option.name);
  EXPECT_EQ(listed, options);
}

// One word of a current file changed to NaN's bits, INT_MIN or INT_MAX: a
// field with an option refuses it (but -0.0, INT_MIN's bits, is an angle in
// range), the version word makes no settings file, and the fields without
// an option (kept for older programs, never read by a render) take it.
TEST(SettingsFileRanges, EveryWordOfAFileChangedAlone) {
  std::set<int> ranged;
  std::set<int> reals;
  for (const RangedField& f : RangedFields()) {
    ranged.insert(f.field);
    if (f.stored == Stored::Real) reals.insert(f.field);
  }
  const int kPictureBlocks[] = {66, 85};
  const std::vector<uint8_t> base = DefaultFile();
  ScratchFile file("word");
  for (int field = 1; field <= 96; ++field) {
    if (field == kPictureBlocks[0] || field == kPictureBlocks[1]) continue;
    for (const uint32_t word : {FloatWord(std::nanf("")), kIntMin, kIntMax}) {
      std::vector<uint8_t> bytes = base;
      PutFieldWord(&bytes, field, word);
      SettingsFileVerdict expected = SettingsFileVerdict::Taken;
      if (field == 1) expected = SettingsFileVerdict::Unreadable;
      if (ranged.count(field) != 0 && !(reals.count(field) != 0 && word == kIntMin))
        expected = SettingsFileVerdict::OutOfRange;
      EXPECT_EQ(CheckBytes(file, bytes).verdict, expected) << "field " << field << " word " << word;
    }
  }
}

// Files of older versions: where the reader replaces a stored value (spin
// before version 19, tabs before 20, the field of view before 21, faces
// before 27, the output before 7) or clamps it (a negative field of view of
// output 14 before 34), the value as stored is held to the range; where it
// renumbers one, the value it means today is.
TEST(SettingsFileRanges, OlderFilesAreHeldToTheRangesAsTheyStoreTheirValues) {
  const std::vector<uint8_t> base = DefaultFile();
  ScratchFile file("old");
  struct Case {
    int32_t version;
    int field;
    uint32_t word;
    const char* says;  // empty: taken
    int outputField = 0;
    uint32_t output = 0;
  } cases[] = {
      {18, 16, 180, ""},
      {18, 16, 181, "--spin 181 in its whole-number field, out of range"},
      {18, 16, kIntMax, "--spin 2147483647"},
      {19, 26, 100, ""},
      {19, 26, 101, "--tabs 101"},
      {19, 26, kIntMin, "--tabs -2147483648"},
      {20, 40, 180, ""},
      {20, 40, Word(-1), "--fov -1"},
      {8, 40, 181, "--fov 181"},
      {24, 47, 1, ""},
      {24, 47, 2, "--faces 2, which is neither on (1) nor off (0)"},
      {26, 47, kIntMax, "--faces 2147483647"},
      {33, 40, 180, "", 21, 14},
      {33, 40, Word(-5), "--fov -5", 21, 14},
      {6, 21, 3, ""},
      {6, 21, kIntMax, "--output -2147483648 (stored as 2147483647 by a version-6 file), which is none"},
      {27, 21, 0, ""},
      {27, 21, Word(-1), "--output 0 (stored as -1 by a version-27 file)"},
      {28, 21, 24, ""},
      {14, 25, Word(-80), ""},
      {14, 25, 280, ""},
      {14, 25, Word(-81), "--longitude 181 (stored as -81 by a version-14 file) in its whole-number field"},
      {14, 25, 281, "--longitude -181 (stored as 281 by a version-14 file)"},
      {14, 25, kIntMin, "--longitude"},
      {23, 11, 8, ""},
      {23, 11, 9, "--input 30 (stored as 9 by a version-23 file), which is none"},
      {23, 11, 0, "--input 0"},
      {23, 11, kIntMax, "--input 2147483647"},
      {29, 5, 65536, "--backdrop with a red of 65536, out of range (0 to 65535 a channel)"},
      {44, 40, 181, "--fov 181", 21, 35},
      // A version-30 file ends for the reader after its legacy picture: the
      // brick fields it still holds are not read, a version-31 file's are.
      {30, 72, 0, ""},
      {31, 72, 0, "--brick-layers 0"},
      {46, 90, 1, ""},
      {46, 90, Word(-1), "--indicatrix -1"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = AsVersion(base, c.version);
    ASSERT_LE(c.field, LastFieldOf(c.version)) << c.version;
    PutFieldWord(&bytes, c.field, c.word);
    if (c.outputField != 0) PutFieldWord(&bytes, c.outputField, c.output);
    const Checked checked = CheckBytes(file, bytes);
    const std::string label = "version " + std::to_string(c.version) + " field " + std::to_string(c.field) + " " +
                              std::to_string(int32_t(c.word));
    if (c.says[0] == '\0') {
      EXPECT_EQ(checked.verdict, SettingsFileVerdict::Taken) << label << ": " << checked.error;
    } else {
      EXPECT_EQ(checked.verdict, SettingsFileVerdict::OutOfRange) << label;
      EXPECT_NE(checked.error.find(c.says), std::string::npos) << label << ": " << checked.error;
    }
  }
}

// A file that is refused leaves the block as it was; one that is taken
// loads as the filter's reader reads it.
TEST(SettingsFileRanges, ARefusedFileChangesNothing) {
  std::vector<uint8_t> bytes = DefaultFile();
  PutFieldWord(&bytes, 21, 46);
  PutFieldWord(&bytes, 72, 100000);
  ScratchFile file("refused");
  WriteAllBytes(file.path, bytes);
  std::unique_ptr<ParameterBlock> block(new ParameterBlock());
  std::memset(block.get(), 0, sizeof *block);
  SetDefaultSettings(block.get());
  const ParameterBlock before = *block;
  std::string error;
  EXPECT_EQ(LoadSettingsFileInto(file.path, block.get(), &error), SettingsFileVerdict::OutOfRange);
  EXPECT_NE(error.find("--brick-layers 100000"), std::string::npos) << error;
  EXPECT_EQ(std::memcmp(&before, block.get(), sizeof before), 0);
  PutFieldWord(&bytes, 72, 150);
  WriteAllBytes(file.path, bytes);
  EXPECT_EQ(LoadSettingsFileInto(file.path, block.get(), &error), SettingsFileVerdict::Taken) << error;
  EXPECT_EQ(block->outputProjection, 46);
  EXPECT_EQ(block->brickLayers, 150);
}

// What the program saves, it takes again: settings that the options refuse
// are not written.
TEST(SettingsFileRanges, SettingsThatTheOptionsRefuseAreNotSaved) {
  ScratchFile file("saved");
  std::unique_ptr<ParameterBlock> block(new ParameterBlock());
  std::memset(block.get(), 0, sizeof *block);
  SetDefaultSettings(block.get());
  ImageFile result;
  result.width = 4;
  result.height = 2;
  result.channels = 3;
  result.bitsPerChannel = 8;
  result.pixels.assign(4 * 2 * 3, 90);
  std::string error;
  ASSERT_TRUE(SaveSettingsWithThumbnail(file.path, *block, result, &error)) << error;
  EXPECT_EQ(CheckSettingsFile(file.path, &error), SettingsFileVerdict::Taken) << error;
  std::remove(file.path.c_str());
  struct Bad {
    void (*spoil)(ParameterBlock*);
    const char* says;
  } bad[] = {
      {[](ParameterBlock* b) { b->latitude = 1000.0f; }, "--latitude 1000, out of range"},
      {[](ParameterBlock* b) { b->fovInteger = -5; }, "--fov -5 in its whole-number field"},
      {[](ParameterBlock* b) { b->brickLayers = 0; }, "--brick-layers 0"},
      {[](ParameterBlock* b) { b->outputProjection = 0; }, "--output 0, which is none"},
      {[](ParameterBlock* b) { b->dehalo = 2; }, "--dehalo 2"},
  };
  for (const Bad& b : bad) {
    ParameterBlock spoiled = *block;
    b.spoil(&spoiled);
    EXPECT_FALSE(SaveSettingsWithThumbnail(file.path, spoiled, result, &error)) << b.says;
    EXPECT_NE(error.find(file.path + ": not saved: the run's settings hold " + b.says), std::string::npos) << error;
    EXPECT_TRUE(ReadAllBytes(file.path).empty()) << b.says;
  }
}

}  // namespace
