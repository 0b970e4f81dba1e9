// The orbalix program's further export kinds end to end: JPEG pictures,
// the geometry refusal, the brick sphere's files, the presets page and the
// preset-folder conversion.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"
#include "tests/export_readers/program_support.h"
#include "tests/export_results/results_support.h"

namespace fs = std::filesystem;

namespace {

class ExportKinds : public ::testing::Test {
 protected:
  std::unique_ptr<TestFolder> folder = std::make_unique<TestFolder>("kinds");
  int exitCode = -1;
  std::string err, out;

  void SetUp() override {
    fs::create_directories(folder->path / "tmp");
    std::string error;
    ASSERT_TRUE(WriteSamplePicture(Path("in.png"), &error)) << error;
  }
  std::string Path(const std::string& name) const { return *folder / name; }

  void Run(const std::vector<std::string>& args) {
    exitCode = ShellExitCode(ProgramCommand(Path("tmp"), args) + " >" + ShellQuote(Path("stdout.txt")) + " 2>" +
                             ShellQuote(Path("stderr.txt")));
    err = ReadWholeFile(Path("stderr.txt"));
    out = ReadWholeFile(Path("stdout.txt"));
    fs::remove(Path("stderr.txt"));
    fs::remove(Path("stdout.txt"));
  }

  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder->path / sub)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ExportKinds, JpegPictureAtItsSize) {
  Run({"export", "jpeg", Path("in.png"), Path("out.jpg"), "--size", "40x20"});
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_EQ(RunTool("exiftool -s3 -ImageSize -Software " + ShellQuote(Path("out.jpg"))), "40x20\nOrbalix 2\n");
  Run({"export", "jpeg", Path("in.png"), Path("big.jpg"), "--size", "40000x10"});
  EXPECT_EQ(exitCode, 2);
  EXPECT_NE(err.find("at most 32767 pixels a side"), std::string::npos) << err;
  Run({"export", "jpeg", Path("in.png"), Path("out.png")});
  EXPECT_EQ(exitCode, 2);
  EXPECT_FALSE(fs::exists(Path("big.jpg")));
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

// The exports drawn from the faces of a net refuse an output without one
// as a usage error, naming it by number and name however it was given and
// where the nets are listed, and write nothing.
TEST_F(ExportKinds, FaceExportsOfAnOutputThatIsNoNetAreRefused) {
  struct Case {
    const char* target;
    const char* output;  // as given
    const char* named;   // as the refusal names it
  };
  const Case cases[] = {{"obj", "1", "output 1 (equirectangular)"},
                        {"faces", "Mollweide", "output 46 (Mollweide)"},
                        {"facemap", "46", "output 46 (Mollweide)"}};
  for (const Case& c : cases) {
    const std::string out = std::string("flat.") + (c.target == std::string("obj") ? "obj" : "psd");
    Run({"export", c.target, Path("in.png"), Path(out), "--output", c.output});
    EXPECT_EQ(exitCode, 2) << c.target;
    EXPECT_NE(err.find("orbalix: export " + std::string(c.target) + " needs an output that is the net of a solid, and " +
                       c.named + " is not one: 'orbalix list outputs net' lists the nets\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(Names(""), (std::vector<std::string>{"in.png", "tmp"}));
  }
  // Their size is the face size.
  Run({"export", "faces", Path("in.png"), Path("f.psd"), "--size", "10x10"});
  EXPECT_EQ(exitCode, 2);
  EXPECT_NE(err.find("takes its size from --face-size"), std::string::npos) << err;
}

// The tetrahedron's net (output 6): four files side by side, the OBJ loaded
// by assimp with the net's four faces, the STL closed and outward by admesh.
TEST_F(ExportKinds, TetrahedronGeometryReadByAssimpAndAdmesh) {
  Run({"export", "obj", Path("in.png"), Path("my tetra.obj"), "--output", "6", "--face-size", "64"});
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_EQ(Names(""), (std::vector<std::string>{"in.png", "my tetra.obj", "my_tetra.jpg", "my_tetra.mtl",
                                                  "my_tetra.stl", "tmp"}));
  const std::string obj = ReadWholeFile(Path("my tetra.obj"));
  size_t faces = 0, normals = 0;
  for (const std::string& line : SplitLines(obj)) {
    faces += line.rfind("f ", 0) == 0 ? 1 : 0;
    normals += line.rfind("vn ", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(faces, 4u);
  EXPECT_EQ(normals, 4u);
  EXPECT_NE(obj.find("mtllib my_tetra.mtl\n"), std::string::npos);
  const std::string info = RunTool("cd " + ShellQuote(folder->path.string()) + " && assimp info 'my tetra.obj' 2>&1");
  EXPECT_NE(info.find("Faces:              4\n"), std::string::npos) << info;
  EXPECT_NE(info.find("'my_tetra.jpg'"), std::string::npos);
  const std::string mesh = RunTool("admesh " + ShellQuote(Path("my_tetra.stl")) + " 2>&1");
  EXPECT_NE(mesh.find("Backwards edges       :     0"), std::string::npos) << mesh;
  EXPECT_NE(mesh.find("Number of parts       :     1"), std::string::npos);
  EXPECT_NE(mesh.find("Total disconnected facets        :     0"), std::string::npos);
  EXPECT_NE(mesh.find("Facets reversed       :     0"), std::string::npos);
  EXPECT_NE(mesh.find("Volume   :  2.66666"), std::string::npos) << "positive: the normals point outward";
  EXPECT_EQ(RunTool("exiftool -s3 -ImageSize " + ShellQuote(Path("my_tetra.jpg"))), "64x64\n");
}

TEST_F(ExportKinds, BrickSphereFilesAsTheSwitchesAsk) {
  Run({"export", "brick", Path("in.png"), Path("ball"), "--brick-layers", "8", "--sphere-plan", "on",
       "--sphere-stats", "on", "--ldraw", "on"});
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_EQ(Names("ball"), (std::vector<std::string>{"LDraw file.ldr", "Sphere plan.psd", "Sphere statistics.html"}));
  const std::string model = ReadWholeFile(Path("ball/LDraw file.ldr"));
  EXPECT_EQ(model.rfind("0 Lego sphere generated by Orbalix 2 on ", 0), 0u);
  EXPECT_EQ(model.substr(model.size() - 3), "0\r\n");
  EXPECT_NE(model.find("0 Layer 8 of 8\r\n"), std::string::npos);
  EXPECT_NE(ReadWholeFile(Path("ball/Sphere statistics.html")).find("Cell count for 8-layer sphere:"),
            std::string::npos);
  EXPECT_EQ(RunTool("exiftool -s3 -LayerCount " + ShellQuote(Path("ball/Sphere plan.psd"))), "8\n");

  Run({"export", "brick", Path("in.png"), Path("none"), "--sphere-plan", "off", "--sphere-stats", "off",
       "--ldraw", "off"});
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(err.find("nothing to export"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Path("none")));
}

// The RMSE of the middle thirds of two 300 x 150 pictures as ImageMagick
// measures it, 0..1.
double PictureDifference(const std::string& a, const std::string& b) {
  const std::string middle = "[100x50+100+50]";
  const std::string report =
      RunTool("compare -metric RMSE " + ShellQuote(a + middle) + " " + ShellQuote(b + middle) + " null: 2>&1");
  const size_t open = report.find('(');
  return open == std::string::npos ? 1.0 : std::atof(report.c_str() + open + 1);
}

// The dots are the settings files named after the page, dot 1 first; each
// picture is IN rendered with its dot's settings, whatever the options say
// of the run's own settings.
TEST_F(ExportKinds, DotsPageShowsTheDotsNamedOnTheCommandLine) {
  ASSERT_TRUE(WritePreset(Path("mollweide.q2q"), 0, 46));
  ASSERT_TRUE(WritePreset(Path("square.q2q"), 0, 21));
  Run({"export", "dots", Path("in.png"), Path("dots.html"), Path("mollweide.q2q"), Path("square.q2q"), "--output",
       "cube"});
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_NE(err.find("orbalix: wrote " + Path("dots.html") + " with 2 memory dots\n"), std::string::npos) << err;
  EXPECT_EQ(Names("web_images"), (std::vector<std::string>{"bottom.gif", "dot 1.jpg", "dot 2.jpg", "left.gif",
                                                           "right.gif", "top.gif"}));
  const std::string page = ReadWholeFile(Path("dots.html"));
  EXPECT_NE(page.find("alt=\"dot 1.jpg\""), std::string::npos);
  EXPECT_NE(page.find("alt=\"dot 2.jpg\""), std::string::npos);
  // The pictures are 300 x 150, IN as its dot's settings render it (the
  // middle, where both outputs show the sphere).
  for (const char* dot : {"mollweide", "square"}) {
    Run({"render", Path("in.png"), Path(std::string(dot) + ".png"), "--settings", Path(std::string(dot) + ".q2q"),
         "--size", "300x150"});
    ASSERT_EQ(exitCode, 0) << err;
  }
  EXPECT_EQ(RunTool("identify -format '%wx%h' " + ShellQuote(Path("web_images/dot 1.jpg"))), "300x150");
  EXPECT_LT(PictureDifference(Path("web_images/dot 1.jpg"), Path("mollweide.png")), 0.05);
  EXPECT_LT(PictureDifference(Path("web_images/dot 2.jpg"), Path("square.png")), 0.05);
  EXPECT_GT(PictureDifference(Path("web_images/dot 1.jpg"), Path("square.png")), 0.1);

  // Without a dot there is nothing to show; a dot that is no settings file
  // is refused before the run.
  Run({"export", "dots", Path("in.png"), Path("none.html")});
  EXPECT_EQ(exitCode, 2);
  EXPECT_NE(err.find("the settings files (.q2q) of the dots"), std::string::npos) << err;
  Run({"export", "dots", Path("in.png"), Path("none.html"), Path("in.png")});
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(err.find("in.png"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Path("none.html")));
}

// A cube map or a brick sphere goes into a folder, or (a cube map) beside a
// PSD document: an OUT that names a picture is refused, and no folder of
// that name is made.
TEST_F(ExportKinds, FolderExportsRefuseAnOutThatNamesAPicture) {
  for (const char* target : {"cube", "brick"}) {
    for (const char* name : {"sky.png", "sky.JPG", "sky.tiff"}) {
      Run({"export", target, Path("in.png"), Path(name)});
      EXPECT_EQ(exitCode, 2) << target << " " << name;
      EXPECT_NE(err.find("names a picture file"), std::string::npos) << err;
      EXPECT_FALSE(fs::exists(Path(name))) << target << " " << name;
    }
  }
  Run({"export", "cube", Path("in.png"), Path("sky"), "--cube-side", "8"});
  EXPECT_EQ(exitCode, 0) << err;
  EXPECT_EQ(Names("sky").size(), 6u);
}

TEST_F(ExportKinds, PresetsPageOfAFolder) {
  fs::create_directory(Path("presets"));
  ASSERT_TRUE(WritePreset(Path("presets/one.q2q"), 10));
  ASSERT_TRUE(WritePreset(Path("presets/two.Q2Q"), 200));
  Run({"export", "presets", Path("presets"), Path("page.html")});
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_NE(err.find("orbalix: wrote " + Path("page.html") + " with 2 presets"), std::string::npos) << err;
  EXPECT_EQ(Names("web_images"),
            (std::vector<std::string>{"bottom.gif", "left.gif", "one.jpg", "right.gif", "top.gif", "two.jpg"}));
  EXPECT_EQ(RunTool("exiftool -s3 -Keywords " + ShellQuote(Path("web_images/one.jpg"))),
            "Orbalix 2, panorama, gallery, preset\n");
}

// .q9q files are converted and renamed, .q5q files converted in place; a
// .q2q file and a name that only holds the extension are left alone. The
// folder is converted whole or not at all: a .q9q whose .q5q name is taken
// stops the conversion before any file changes.
TEST_F(ExportKinds, ConvertPresetsTakesOnlyOldExtensionsAndLosesNothing) {
  fs::create_directory(Path("old"));
  ASSERT_TRUE(WritePreset(Path("old/a.q9q"), 1));
  ASSERT_TRUE(WritePreset(Path("old/b.Q5Q"), 2));
  ASSERT_TRUE(WritePreset(Path("old/c.q2q"), 3));
  ASSERT_TRUE(WritePreset(Path("old/d.q9q"), 4));
  ASSERT_TRUE(WritePreset(Path("old/d.q5q"), 5));
  ASSERT_TRUE(WritePreset(Path("old/e.q9q.bak"), 6));
  const std::vector<std::string> names = Names("old");
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(ReadWholeFile(Path("old/" + name)));
  Run({"export", "convert-presets", Path("in.png"), Path("old")});
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(err.find("could not be converted (the first: d.q9q); no preset was changed"), std::string::npos) << err;
  EXPECT_EQ(Names("old"), names);
  for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(ReadWholeFile(Path("old/" + names[k])), before[k]) << names[k];

  fs::remove(Path("old/d.q5q"));
  Run({"export", "convert-presets", Path("in.png"), Path("old")});
  EXPECT_EQ(exitCode, 0) << err;
  EXPECT_NE(err.find(Path("old") + ": 3 presets converted, 2 renamed to .q5q"), std::string::npos) << err;
  EXPECT_EQ(Names("old"), (std::vector<std::string>{"a.q5q", "b.Q5Q", "c.q2q", "d.q5q", "e.q9q.bak"}));
  EXPECT_NE(ReadWholeFile(Path("old/b.Q5Q")), before[1]) << "converted with a new thumbnail";
  EXPECT_EQ(ReadWholeFile(Path("old/c.q2q")), before[2]);
  EXPECT_EQ(ReadWholeFile(Path("old/e.q9q.bak")), before[5]);
  for (const char* name : {"a.q5q", "b.Q5Q", "d.q5q"}) {
    auto block = std::make_unique<ParameterBlock>();
    auto thumbnail = std::make_unique<SettingsThumbnail>();
    InitSettingsThumbnail(thumbnail.get());
    uint8_t hasPicture = 0;
    EXPECT_EQ(ReadSettingsFile(block.get(), thumbnail.get(), Path(std::string("old/") + name).c_str(),
                               kReadAllFields, &hasPicture),
              kFileOk)
        << name;
    EXPECT_EQ(hasPicture, 1) << name;
  }
}

// A preset converted from a picture that is red above and blue below: its
// new thumbnail is the picture rendered with the preset's settings (the
// default ones show an equirectangular picture as it is) and scaled down,
// red above and blue below, as the picture scaled down is.
TEST_F(ExportKinds, AConvertedPresetsThumbnailIsThePictureScaledDown) {
  ImageFile halves;
  halves.width = 64;
  halves.height = 32;
  halves.channels = 3;
  halves.bitsPerChannel = 8;
  halves.pixels.assign(size_t(64) * 32 * 3, 0);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) halves.pixels[(size_t(y) * 64 + size_t(x)) * 3 + (y < 16 ? 0 : 2)] = 255;
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("halves.png"), halves, &error)) << error;
  fs::create_directory(Path("old"));
  ASSERT_TRUE(WritePreset(Path("old/a.q9q"), 1));
  Run({"export", "convert-presets", Path("halves.png"), Path("old")});
  ASSERT_EQ(exitCode, 0) << err;
  auto block = std::make_unique<ParameterBlock>();
  auto thumbnail = std::make_unique<SettingsThumbnail>();
  InitSettingsThumbnail(thumbnail.get());
  uint8_t hasPicture = 0;
  ASSERT_EQ(ReadSettingsFile(block.get(), thumbnail.get(), Path("old/a.q5q").c_str(), kReadAllFields, &hasPicture),
            kFileOk);
  ASSERT_EQ(hasPicture, 1);
  // The thumbnail brought to the picture's size, pixel by pixel against it,
  // but for the rows where the halves meet.
  std::vector<uint8_t> rgba(size_t(64) * 32 * 4);
  PixelRaster shown{64, 32, 4, rgba.data()};
  CopyThumbnailToImage(thumbnail.get(), &shown);
  int32_t compared = 0;
  for (int32_t y = 0; y < 32; ++y) {
    if (y >= 14 && y < 18) continue;
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t* is = &rgba[(size_t(y) * 64 + size_t(x)) * 4];
      const uint8_t* was = &halves.pixels[(size_t(y) * 64 + size_t(x)) * 3];
      for (int32_t c = 0; c < 3; ++c) {
        if (std::abs(int(is[c]) - int(was[c])) > 48) {
          ADD_FAILURE() << "at " << x << ", " << y << ": " << int(is[0]) << " " << int(is[1]) << " " << int(is[2])
                        << " where the picture has " << int(was[0]) << " " << int(was[1]) << " " << int(was[2]);
          return;
        }
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 64 * 28);
}

}  // namespace
