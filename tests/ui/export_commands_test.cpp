// The exports that the main dialog's buttons start, in a filter run through
// the test host: the brick sphere's plan, statistics page and LDraw model,
// the polyhedron's geometry, and the pages of the memory dots and of a
// folder of presets, each written to the files the choosers answered.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dialog_run_fixture.h"
#include "tests/exports/psd_walker.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"
#include "ui/control_bindings.h"
#include "ui/export_commands.h"
#include "ui/export_dialogs.h"
#include "ui/file_choosers.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed afterwards.
struct OutputFolder {
  fs::path path;
  explicit OutputFolder(const std::string& name) : path(DialogRun::TemporaryFile("u3 exports " + name)) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~OutputFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Proposed() {
  std::vector<std::string> names;
  for (const StandInFileRequest& r : GetStandInWorld().fileRequests) names.push_back(r.proposed);
  return names;
}

TEST(ExportCommands, BrickSphereWritesPlanPageAndModelAndCancelWritesNothing) {
  OutputFolder out("brick");
  DialogRun r;
  r.NewDocument(96, 48);
  r.OpenHost();
  r.steps.push_back([&](StandInDialog* d) {
    // Cancel: no chooser, no file.
    SetStandInDriver(kBrickSphereTemplate, [](StandInDialog* b) {
      StandInClick(b, 2);
      return false;
    });
    StandInClick(d, 64);
    EXPECT_TRUE(GetStandInWorld().fileRequests.empty());
    // OK with all three results: each file is asked for in turn and written.
    SetStandInDriver(kBrickSphereTemplate, [](StandInDialog* b) {
      StandInType(b, 3, "6");
      for (int32_t id : {kBrickPlan, kBrickStatistics, kBrickLDraw}) {
        if (FindStandInItem(b, id)->check == 0) StandInClick(b, id);
      }
      StandInClick(b, 1);
      return false;
    });
    QueueStandInFileAnswer(true, out.File("plan.psd").c_str());
    QueueStandInFileAnswer(true, out.File("counts.html").c_str());
    QueueStandInFileAnswer(true, out.File("ball.ldr").c_str());
    StandInClick(d, 64);
  });
  EXPECT_EQ(r.Run(kIdOk), kNoErr);
  EXPECT_EQ(Proposed(), (std::vector<std::string>{"Sphere plan.psd", "Sphere statistics", "LDraw file"}));
  // Each chooser opens where the one before it ended.
  std::vector<std::string> folders;
  for (const StandInFileRequest& request : GetStandInWorld().fileRequests) folders.push_back(request.folder);
  const std::string chosen = (out.path / "").string();  // with the system's separator at its end
  EXPECT_EQ(folders, (std::vector<std::string>{"", chosen, chosen}));
  EXPECT_STREQ(r.Block()->exportFolder, chosen.c_str());
  EXPECT_EQ(ReadAll(out.File("plan.psd")).substr(0, 4), "8BPS");
  EXPECT_NE(ReadAll(out.File("counts.html")).find("Cell count for 6-layer sphere:"), std::string::npos);
  const std::string model = ReadAll(out.File("ball.ldr"));
  EXPECT_NE(model.find("0 Layer 6 of 6\r\n"), std::string::npos);
  EXPECT_EQ(model.substr(model.size() - 3), "0\r\n");
  EXPECT_EQ(r.Block()->brickLayers, 6);
}

TEST(ExportCommands, FacetWritesTheGeometryOfTheNet) {
  OutputFolder out("facet");
  DialogRun r;
  r.NewDocument(96, 48);
  r.OpenHost();
  r.steps.push_back([&](StandInDialog*) {
    r.Block()->outputProjection = 6;  // the tetrahedron's net
    WriteSettingsToControls(DialogRun::Dialog());
  });
  r.steps.push_back([&](StandInDialog* d) {
    SetStandInDriver(kExportFacesTemplate, [](StandInDialog* f) {
      StandInClick(f, kFacesGeometry);
      StandInType(f, 3, "32");
      StandInClick(f, 1);
      return false;
    });
    QueueStandInFileAnswer(true, out.File("my tetra.obj").c_str());
    StandInClick(d, kIdFacet);
  });
  EXPECT_EQ(r.Run(kIdOk), kNoErr);
  for (const char* name : {"my tetra.obj", "my_tetra.mtl", "my_tetra.stl", "my_tetra.jpg"})
    EXPECT_TRUE(fs::exists(out.File(name))) << name;
  EXPECT_NE(ReadAll(out.File("my tetra.obj")).find("mtllib my_tetra.mtl\n"), std::string::npos);
  EXPECT_EQ(r.Block()->faceSize, 32);
}

// The faces dialog's other two choices on the cube's net: a layer per face,
// each face alone filling the picture, and the map of the faces twice as
// wide as high. Only what the dialog stores changes: every other setting
// is as it was.
TEST(ExportCommands, FacetWritesTheImagesOfTheFacesAndTheMapOfFaces) {
  OutputFolder out("faces");
  DialogRun r;
  r.NewDocument(96, 48);
  r.OpenHost();
  std::vector<uint8_t> before, after;
  auto bytes = [](const ParameterBlock* block) {
    ParameterBlock copy = *block;
    // What the dialog and its choosers store, and the entry points' export kind.
    copy.faceSize = copy.faceExportMode = copy.exportKind = 0;
    std::memset(copy.exportFolder, 0, sizeof copy.exportFolder);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&copy);
    return std::vector<uint8_t>(p, p + sizeof copy);
  };
  r.steps.push_back([&](StandInDialog*) {
    r.Block()->outputProjection = 7;  // the cube's net
    r.Block()->tabs = 0;
    WriteSettingsToControls(DialogRun::Dialog());
  });
  r.steps.push_back([&](StandInDialog* d) {
    before = bytes(r.Block());
    for (const int32_t choice : {kFacesImages, kFacesMap}) {
      SetStandInDriver(kExportFacesTemplate, [choice](StandInDialog* f) {
        EXPECT_EQ(FindStandInItem(f, choice)->enabled, 1);
        StandInClick(f, choice);
        StandInType(f, 3, "40");
        StandInClick(f, 1);
        return false;
      });
      QueueStandInFileAnswer(true, out.File(choice == kFacesImages ? "faces.psd" : "map.psd").c_str());
      StandInClick(d, kIdFacet);
    }
    after = bytes(r.Block());
  });
  EXPECT_EQ(r.Run(kIdOk), kNoErr);
  EXPECT_EQ(Proposed(), (std::vector<std::string>{"Poly faces.psd", "Polyhedron"}));
  EXPECT_EQ(before, after);
  EXPECT_EQ(r.Block()->faceSize, 40);
  EXPECT_EQ(r.Block()->faceExportMode, 2);

  const WalkedPsd faces = WalkPsd(ReadFileBytes(out.File("faces.psd")));
  EXPECT_TRUE(faces.errors.empty());
  ASSERT_EQ(faces.layers.size(), 6u);
  EXPECT_EQ(faces.height, 40u);
  EXPECT_GE(faces.width, 39u);  // a square, up to the rounding of its measure
  // Each face fills its layer: opaque in the middle and at the middle of
  // every side, transparent nowhere inside.
  for (size_t k = 0; k < faces.layers.size(); ++k) {
    const int32_t w = int32_t(faces.width), h = int32_t(faces.height);
    const int32_t at[][2] = {{w / 2, h / 2}, {1, h / 2}, {w - 2, h / 2}, {w / 2, 1}, {w / 2, h - 2}};
    for (const auto& p : at) EXPECT_EQ(faces.LayerSample(k, 0, p[0], p[1]), 255u) << k << " " << p[0] << "," << p[1];
  }
  const WalkedPsd map = WalkPsd(ReadFileBytes(out.File("map.psd")));
  EXPECT_TRUE(map.errors.empty());
  EXPECT_EQ(map.layers.size(), 1u);
  EXPECT_EQ(map.width, 80u);
  EXPECT_EQ(map.height, 40u);
}

TEST(ExportCommands, MemoryDotsPageIsWrittenAndShown) {
  OutputFolder out("dots");
  DialogRun r;
  r.NewDocument(96, 48);
  r.OpenHost();
  r.steps.push_back([&](StandInDialog* d) {
    DialogRun::ClickWithMouse(d, kMemoryDotIds[2]);  // a second filled dot
    QueueStandInFileAnswer(true, out.File("dots.html").c_str());
    DialogRun::ClickWithMouse(d, kIdDotThumbnail, kMouseRight);
  });
  EXPECT_EQ(r.Run(kIdOk), kNoErr);
  ASSERT_EQ(GetStandInWorld().fileRequests.size(), 1u);
  EXPECT_EQ(GetStandInWorld().fileRequests[0].title, kSaveHtmlTitle);
  EXPECT_EQ(GetStandInWorld().fileRequests[0].proposed, "Orbalix 2 memory dots.html");
  const std::string page = ReadAll(out.File("dots.html"));
  EXPECT_NE(page.find("memory dots"), std::string::npos);
  EXPECT_TRUE(fs::exists(out.File("web_images/dot 1.jpg")));
  EXPECT_TRUE(fs::exists(out.File("web_images/dot 3.jpg")));
  EXPECT_EQ(GetStandInWorld().webPages, (std::vector<std::string>{out.File("dots.html")}));
}

TEST(ExportCommands, PresetsPageShowsTheChosenFoldersPresets) {
  OutputFolder out("presets");
  fs::create_directories(out.path / "presets");
  for (const char* name : {"version_47.q2q", "default_settings.q2q"}) {
    fs::copy_file(fs::path(ORBALIX_SOURCE_DIR) / "tests/settings/data" / name, out.path / "presets" / name);
  }
  DialogRun r;
  r.NewDocument(64, 32);
  r.OpenHost();
  r.steps.push_back([&](StandInDialog* d) {
    // A cancelled folder chooser ends the command.
    QueueStandInFileAnswer(false, "");
    StandInClick(d, 15);
    EXPECT_EQ(GetStandInWorld().fileRequests.size(), 1u);
    QueueStandInFileAnswer(true, out.File("presets/default_settings.q2q").c_str());
    QueueStandInFileAnswer(true, out.File("presets.html").c_str());
    StandInClick(d, 15);
  });
  EXPECT_EQ(r.Run(kIdOk), kNoErr);
  const std::vector<StandInFileRequest>& asked = GetStandInWorld().fileRequests;
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].title, kChooseSourceFolderTitle);
  EXPECT_EQ(asked[1].kind, kFileKindSettings);
  EXPECT_EQ(asked[1].panel, 1);  // with the thumbnail panel
  EXPECT_FALSE(asked[1].save);
  EXPECT_EQ(asked[2].proposed, "Orbalix 2 presets.html");
  const std::string page = ReadAll(out.File("presets.html"));
  EXPECT_NE(page.find("version_47"), std::string::npos);
  EXPECT_NE(page.find("default_settings"), std::string::npos);
  EXPECT_TRUE(fs::exists(out.File("web_images/version_47.jpg")));
  EXPECT_EQ(GetStandInWorld().webPages, (std::vector<std::string>{out.File("presets.html")}));
  EXPECT_EQ(std::string(r.Block()->presetFolder), out.File("presets/"));
}

TEST(ExportCommands, CtrlOnTheThumbnailConvertsTheOldPresetsOfAFolderAndKeepsTheSettings) {
  OutputFolder out("convert");
  fs::copy_file(fs::path(ORBALIX_SOURCE_DIR) / "tests/settings/data/default_settings.q2q", out.path / "old.q9q");
  DialogRun r;
  r.NewDocument(64, 32);
  r.OpenHost();
  r.steps.push_back([&](StandInDialog* d) {
    StandInType(d, 86, "33");  // latitude
    QueueStandInFileAnswer(true, out.File("any.q2q").c_str());
    DialogRun::ClickWithMouse(d, kIdDotThumbnail, kMouseLeft, kKeyControl);
    EXPECT_EQ(DialogRun::Text(d, 86), "33");
  });
  EXPECT_EQ(r.Run(kIdOk), kNoErr);
  EXPECT_EQ(GetStandInWorld().fileRequests.back().title, kChooseSourceFolderTitle);
  EXPECT_FALSE(fs::exists(out.File("old.q9q")));
  ASSERT_TRUE(fs::exists(out.File("old.q5q")));
  // Re-saved with a thumbnail rendered from its settings.
  auto block = std::make_unique<ParameterBlock>();
  auto thumbnail = std::make_unique<SettingsThumbnail>();
  InitSettingsThumbnail(thumbnail.get());
  uint8_t hasPicture = 0;
  EXPECT_EQ(ReadSettingsFile(block.get(), thumbnail.get(), out.File("old.q5q").c_str(), kReadAllFields, &hasPicture),
            kFileOk);
  EXPECT_EQ(hasPicture, 1);
  EXPECT_EQ(r.Block()->latitude, 33.0f);
}

}  // namespace
