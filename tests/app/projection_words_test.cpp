// The words users say for projections stand for the outputs and inputs that
// draw them, as the table says and however users spell them; no word hides a
// projection's own name; an output and an input that one word names draw
// the same projection (a render through both comes back as it was); and
// each output's kind agrees with what the render knows of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/image_files.h"
#include "app/projection_words.h"
#include "projection/names.h"
#include "projection/output_nets.h"
#include "projection/output_table.h"
#include "tests/app/program_runner.h"

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;

int32_t Named(SettingKind kind, const std::string& name) {
  for (const NamedChoice& choice : NamedChoices(kind)) {
    if (choice.name == name) return choice.number;
  }
  return -1;
}

// Our reading of what each word draws, written out again: the output and
// input by their own names ("" for none), and other spellings users write.
struct Reading {
  const char* word;
  const char* output;
  const char* input;
  std::vector<const char*> spellings;
};
const Reading kReadings[] = {
    {"fisheye", "polar", "circular 180", {"Fisheye", "fish-eye", "FISH EYE"}},
    {"full-frame fisheye", "", "full-frame 180", {"full frame fisheye"}},
    {"azimuthal equidistant", "polar", "polar", {"Azimuthal-Equidistant"}},
    {"little planet", "stereographic", "", {"Little Planet", "little-planet", "littleplanet"}},
    {"tiny planet", "stereographic", "", {}},
    {"gnomonic", "rectilinear", "", {}},
    {"perspective", "rectilinear", "", {}},
    {"cube map", "horizontal cross", "horizontal cross", {"cubemap", "Cube-Map"}},
    {"plate carree", "equirectangular", "equirectangular", {"Plate Carr\xC3\xA9" "e", "plate-carree", "PLATECARREE"}},
    {"latlong", "equirectangular", "equirectangular", {"lat-long", "lat/long", "Lat Long", "lat_long"}},
    {"equirect", "equirectangular", "equirectangular", {}},
    {"equidistant cylindrical", "equirectangular", "equirectangular", {}},
    {"Lambert azimuthal equal-area", "mirror ball", "mirror ball", {"lambert azimuthal equal area"}},
    {"Lambert cylindrical equal-area", "equal-area cylinder", "equal-area cylinder", {}},
    {"Hammer-Aitoff", "Hammer", "Hammer", {"hammer aitoff"}},
    {"Peirce quincuncial", "Peirce quincunx", "", {}},
    {"Pannini", "Panini", "", {}},
};

TEST(ProjectionWords, EachWordStandsForWhatTheTableReads) {
  std::set<std::string> read;
  for (const Reading& r : kReadings) {
    read.insert(NormalWord(r.word));
    std::vector<std::string> spellings = {r.word};
    spellings.insert(spellings.end(), r.spellings.begin(), r.spellings.end());
    for (const std::string& spelling : spellings) {
      const int32_t output = r.output[0] != 0 ? Named(SettingKind::Output, r.output) : 0;
      const int32_t input = r.input[0] != 0 ? Named(SettingKind::Input, r.input) : 0;
      ASSERT_NE(output, -1) << r.output;
      ASSERT_NE(input, -1) << r.input;
      EXPECT_EQ(LookUpChoice(SettingKind::Output, spelling), output) << spelling;
      EXPECT_EQ(LookUpChoice(SettingKind::Input, spelling), input) << spelling;
      // The list finds the choice by the word.
      if (output != 0) {
        const std::vector<std::string> words = WordsOfChoice(SettingKind::Output, output);
        EXPECT_NE(std::find(words.begin(), words.end(), std::string(r.word)), words.end()) << r.word;
      }
    }
  }
  // And the table holds no word this reading does not.
  for (const ProjectionWords& row : ProjectionWordTable()) {
    for (const std::string& word : WordsOfRow(row)) EXPECT_EQ(read.count(NormalWord(word)), 1u) << word;
  }
}

// A word that spelt a projection's own name (or a name recorded actions
// show) would never be reached, or would take that name from it.
TEST(ProjectionWords, NoWordIsTheNameOfAProjection) {
  for (const SettingKind kind : {SettingKind::Output, SettingKind::Input}) {
    std::set<std::string> names;
    for (const NamedChoice& choice : NamedChoices(kind)) {
      names.insert(NormalWord(choice.name));
      for (const std::string& recorded : choice.recordedNames) names.insert(NormalWord(recorded));
    }
    for (const ProjectionWords& row : ProjectionWordTable()) {
      for (const std::string& word : WordsOfRow(row)) EXPECT_EQ(names.count(NormalWord(word)), 0u) << word;
    }
  }
}

TEST(OutputKinds, EachKindAgreesWithWhatTheRenderKnows) {
  int32_t nets = 0;
  for (const NamedChoice& output : NamedChoices(SettingKind::Output)) {
    const int32_t n = output.number;
    const OutputEntry& row = OutputEntryFor(n);
    const OutputKind kind = OutputKindOf(n);
    EXPECT_NE(kind, kOutputKindNone) << output.name;
    EXPECT_STRNE(OutputKindName(kind), "") << output.name;
    // Nets are what the face exports take; layouts what else a net draws.
    const bool solid = IsNetOfSolid(SolidExportOutput(n));
    EXPECT_EQ(kind == kOutputKindNet, solid) << output.name;
    EXPECT_EQ(kind == kOutputKindLayout, OutputDrawnOnNet(n) && !solid) << output.name;
    EXPECT_EQ(kind == kOutputKindGores, row.family == kFamilyGore) << output.name;
    EXPECT_EQ(kind == kOutputKindBrick, n == kOutputBrickPreview) << output.name;
    // A view spans --fov or is scaled by it; a sheet of views is drawn by
    // the views' family.
    if (kind == kOutputKindView) {
      EXPECT_NE(OutputFovUseFor(n), kFovUnused) << output.name;
      EXPECT_NE(OutputFovUseFor(n), kFovShape) << output.name;
    }
    if (kind == kOutputKindViews) {
      EXPECT_EQ(row.family, kFamilyView) << output.name;
    }
    if (row.family == kFamilyView) {
      EXPECT_TRUE(kind == kOutputKindView || kind == kOutputKindViews) << output.name;
    }
    nets += kind == kOutputKindNet;
  }
  EXPECT_GT(nets, 100);
}

class ProjectionWordsProgram : public ProgramTest {};

// The list shows each output's kind in its column, as the table gives it,
// and a pattern that is a kind lists just the outputs of that kind.
TEST_F(ProjectionWordsProgram, TheListShowsEachOutputsKind) {
  const ProgramRun all = Run({"list", "outputs"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  std::istringstream lines(all.out);
  int32_t rows = 0;
  for (std::string line; std::getline(lines, line); ++rows) {
    std::istringstream words(line);
    int32_t number = 0;
    std::string kind;
    ASSERT_TRUE(words >> number >> kind) << line;
    EXPECT_EQ(kind, OutputKindName(OutputKindOf(number))) << line;
  }
  EXPECT_EQ(rows, int32_t(NamedChoices(SettingKind::Output).size()));
  const ProgramRun nets = Run({"list", "outputs", "NET"});
  ASSERT_EQ(nets.exitCode, 0) << nets.err;
  std::istringstream netLines(nets.out);
  std::set<int32_t> listed;
  for (std::string line; std::getline(netLines, line);) listed.insert(std::atoi(line.c_str()));
  std::set<int32_t> expected;
  for (const NamedChoice& output : NamedChoices(SettingKind::Output)) {
    if (OutputKindOf(output.number) == kOutputKindNet) expected.insert(output.number);
  }
  EXPECT_EQ(listed, expected);
  // A word finds its projection in the list, with the words shown beside it.
  const ProgramRun fisheye = Run({"list", "outputs", "fisheye"});
  EXPECT_EQ(fisheye.exitCode, 0);
  EXPECT_EQ(fisheye.out, "    3  map     polar  (also fisheye, azimuthal equidistant)\n");
}

// The help shows the table, a line for each row.
TEST_F(ProjectionWordsProgram, TheHelpShowsTheTable) {
  const ProgramRun help = Run({"--help"});
  for (const ProjectionWords& row : ProjectionWordTable())
    EXPECT_NE(help.out.find("\n  " + std::string(row.words)), std::string::npos) << row.words;
  EXPECT_NE(help.out.find("output 3 (polar); input 8 (circular 180)"), std::string::npos);
}

// A panorama whose red codes longitude and green latitude, at 16 bits.
ImageFile CodedPanorama(int32_t width, int32_t height) {
  ImageFile image = ShapedImage(width, height, 3, 16);
  auto* samples = reinterpret_cast<uint16_t*>(image.pixels.data());
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint16_t* pixel = samples + (size_t(y) * width + size_t(x)) * 3;
      pixel[0] = uint16_t(std::lround((x + 0.5) / width * 65535.0));
      pixel[1] = uint16_t(std::lround((1.0 - (y + 0.5) / height) * 65535.0));
      pixel[2] = 32768;
    }
  }
  return image;
}

// Where one word names both an output and an input, they draw the same
// projection: a panorama drawn in the output by the word and read back by
// the input of the same word comes back as it was (away from the poles,
// the date line and the seams of the faces, where the sampling differs).
TEST_F(ProjectionWordsProgram, TheOutputAndTheInputOfAWordAreOneProjection) {
  std::string error;
  constexpr int32_t kWidth = 256, kHeight = 128;
  ASSERT_TRUE(WriteImageFile(Path("coded.png"), CodedPanorama(kWidth, kHeight), &error)) << error;
  // Each drawn at the proportions its input reads: a disc, the cube's cross
  // of four faces by three, maps twice as wide as high.
  const struct {
    const char* word;
    const char* size;
  } words[] = {{"azimuthal equidistant", "384x384"},        {"cube map", "384x288"},
               {"latlong", "512x256"},                      {"Lambert azimuthal equal-area", "384x384"},
               {"Lambert cylindrical equal-area", "512x256"}, {"Hammer-Aitoff", "512x256"}};
  for (const auto& [word, size] : words) {
    ProgramRun run = Run({"render", Path("coded.png"), Path("drawn.png"), "-y", "--output", word, "--size", size});
    ASSERT_EQ(run.exitCode, 0) << word << ": " << run.err;
    run = Run({"render", Path("drawn.png"), Path("back.png"), "-y", "--input", word, "--output", "equirectangular",
               "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)});
    ASSERT_EQ(run.exitCode, 0) << word << ": " << run.err;
    ImageFile back;
    ASSERT_TRUE(ReadImageFile(Path("back.png"), &back, &error)) << error;
    ASSERT_EQ(back.channels, 3);
    ASSERT_EQ(back.bitsPerChannel, 16);
    const auto* samples = reinterpret_cast<const uint16_t*>(back.pixels.data());
    double worst = 0;
    for (int32_t y = kHeight / 4; y < 3 * kHeight / 4; y += 3) {
      for (int32_t x = kWidth / 8; x < 7 * kWidth / 8; x += 3) {
        const uint16_t* pixel = samples + (size_t(y) * kWidth + size_t(x)) * 3;
        const double longitude = pixel[0] / 65535.0 * 360.0 - 180.0;
        const double latitude = pixel[1] / 65535.0 * 180.0 - 90.0;
        const double wantLongitude = (x + 0.5) / kWidth * 360.0 - 180.0;
        const double wantLatitude = 90.0 - (y + 0.5) / kHeight * 180.0;
        worst = std::fmax(worst, std::fmax(std::fabs(longitude - wantLongitude), std::fabs(latitude - wantLatitude)));
      }
    }
    // Less than a pixel of the panorama (1.4 degrees); 0.2 as they stand.
    EXPECT_LT(worst, 1.0) << word;
  }
}

// --output takes a word as it takes the name it stands for: the same bytes.
TEST_F(ProjectionWordsProgram, AWordRendersAsItsProjection) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("coded.png"), CodedPanorama(64, 32), &error)) << error;
  ASSERT_EQ(Run({"render", Path("coded.png"), Path("a.png"), "--output", "little planet", "--latitude", "-90",
                 "--size", "48x48"}).exitCode, 0);
  ASSERT_EQ(Run({"render", Path("coded.png"), Path("b.png"), "--output", "stereographic", "--latitude", "-90",
                 "--size", "48x48"}).exitCode, 0);
  EXPECT_EQ(program_runner::ReadText(Path("a.png")), program_runner::ReadText(Path("b.png")));
}

}  // namespace
