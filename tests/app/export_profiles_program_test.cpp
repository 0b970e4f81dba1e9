// The export documents keep IN's colour profile, as a render's OUT does: the
// program hands it to the filter as a host hands a document's profile, and
// every PSD (image resource 1039), JPEG (APP2) and the texture of the
// geometry export carries it. exiftool reads the profile back from each
// document, its description and its bytes. An IN without a profile gives
// documents without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;

// A wide-gamut RGB profile of Debian's colord-data (tools/install-deps.sh).
constexpr const char* kProfilePath = "/usr/share/color/icc/colord/ProPhotoRGB.icc";

// One export: the command's words after IN (OUT relative to the test's
// folder) and the documents it writes that hold a picture.
struct ExportCase {
  const char* target;
  std::vector<std::string> options;
  const char* out;
  std::vector<std::string> documents;
};

const std::vector<ExportCase>& ExportCases() {
  static const std::vector<ExportCase> cases = {
      {"cube", {"--cube-side", "8"}, "cube",
       {"cube/Cube map_d.psd", "cube/Cube map_u.psd", "cube/Cube map_l.psd", "cube/Cube map_b.psd",
        "cube/Cube map_r.psd", "cube/Cube map_f.psd"}},
      {"faces", {"--output", "6", "--face-size", "8"}, "faces.psd", {"faces.psd"}},
      {"facemap", {"--output", "6", "--face-size", "8"}, "facemap.psd", {"facemap.psd"}},
      {"psd", {}, "plain.psd", {"plain.psd"}},
      {"jpeg", {}, "plain.jpg", {"plain.jpg"}},
      {"obj", {"--output", "6", "--face-size", "8"}, "solid.obj", {"solid.jpg"}},
  };
  return cases;
}

class ExportProfiles : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no exiftool";
    profile = ReadText(kProfilePath);
    ASSERT_FALSE(profile.empty()) << kProfilePath << " is missing (tools/install-deps.sh installs colord-data)";
  }

  // A 32 x 16 IN of the format in the folder `name`, with `iccProfile`.
  std::string MakeInput(const std::string& name, const std::string& extension, const std::string& iccProfile) {
    std::filesystem::create_directories(dir / name);
    ImageFile image = ShapedImage(32, 16, 3, 8);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t((i * 13) % 251);
    image.metadata.iccProfile = iccProfile;
    const std::string in = Path(name + "/in." + extension);
    std::string error;
    EXPECT_TRUE(WriteImageFile(in, image, &error)) << error;
    return in;
  }

  // Runs every export of IN in its folder; the documents written, by path.
  std::vector<std::string> ExportAll(const std::string& name, const std::string& in) {
    std::vector<std::string> documents;
    for (const ExportCase& c : ExportCases()) {
      std::vector<std::string> args = {"export", c.target, in, Path(name + "/" + c.out)};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const ProgramRun run = Run(args);
      EXPECT_EQ(run.exitCode, 0) << name << " " << c.target << ": " << run.err;
      for (const std::string& document : c.documents) documents.push_back(Path(name + "/" + document));
    }
    return documents;
  }

  // The profile description of each file, "-" where it has none: one
  // exiftool call, one line a file in the order given.
  static std::vector<std::string> Descriptions(const std::vector<std::string>& files) {
    std::string command = "exiftool -T -f -ICC_Profile:ProfileDescription";
    for (const std::string& file : files) command += " " + ShellQuote(file);
    std::vector<std::string> lines;
    const std::string text = RunTool(command);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  // The profile bytes of each file as exiftool extracts them: one call that
  // writes FILE's profile beside it as FILE.icc (no file where there is none).
  static void ExtractProfiles(const std::vector<std::string>& files) {
    std::string command = "exiftool -q -q -b -ICC_Profile -w! %d%f.%e.icc";
    for (const std::string& file : files) command += " " + ShellQuote(file);
    std::system(command.c_str());
  }

  std::string profile;
};

TEST_F(ExportProfiles, EveryDocumentCarriesTheProfileOfIn) {
  const std::string description = Descriptions({kProfilePath}).at(0);
  ASSERT_EQ(description, "ProPhoto RGB");
  std::vector<std::string> documents;
  for (const char* format : {"png", "jpg", "tif"}) {
    const std::string in = MakeInput(format, format, profile);
    const std::vector<std::string> written = ExportAll(format, in);
    documents.insert(documents.end(), written.begin(), written.end());
  }
  const std::vector<std::string> found = Descriptions(documents);
  ASSERT_EQ(found.size(), documents.size());
  ExtractProfiles(documents);
  for (size_t i = 0; i < documents.size(); ++i) {
    EXPECT_EQ(found[i], description) << documents[i];
    EXPECT_TRUE(ReadText(documents[i] + ".icc") == profile) << documents[i] << ": not the bytes of IN's profile";
  }
}

TEST_F(ExportProfiles, AnInWithoutAProfileGivesDocumentsWithout) {
  const std::vector<std::string> documents = ExportAll("bare", MakeInput("bare", "png", ""));
  const std::vector<std::string> found = Descriptions(documents);
  ASSERT_EQ(found.size(), documents.size());
  ExtractProfiles(documents);
  for (size_t i = 0; i < documents.size(); ++i) {
    EXPECT_EQ(found[i], "-") << documents[i];
    EXPECT_FALSE(std::filesystem::exists(documents[i] + ".icc")) << documents[i];
  }
}

}  // namespace
