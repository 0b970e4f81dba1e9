// --resolution N writes N pixels per inch into a PNG, JPEG or TIFF OUT, as
// exiftool (an independent reader) reads it back, whatever resolution IN
// had; without it OUT keeps IN's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;

// exiftool's value of each tag, numbers as stored, "-" for one not there.
std::vector<std::string> Tags(const std::string& path, const std::vector<std::string>& tags) {
  std::string command = "exiftool -f -s3 -n";
  for (const std::string& tag : tags) command += " -" + tag;
  const std::string text = RunTool(command + " " + ShellQuote(path));
  std::vector<std::string> values;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    values.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return values;
}

// The pixels per inch a file gives across and down, as exiftool reads them:
// a PNG in pixels per metre (pHYs), a JPEG and a TIFF with a unit. 0 where
// the file gives none in those units.
void PixelsPerInch(const std::string& path, double* x, double* y) {
  *x = *y = 0;
  const bool png = path.ends_with(".png"), jpeg = path.ends_with(".jpg");
  const std::vector<std::string> v =
      png ? Tags(path, {"PixelsPerUnitX", "PixelsPerUnitY", "PixelUnits"})
          : (jpeg ? Tags(path, {"JFIF:XResolution", "JFIF:YResolution", "JFIF:ResolutionUnit"})
                  : Tags(path, {"XResolution", "YResolution", "ResolutionUnit"}));
  ASSERT_EQ(v.size(), 3u) << path;
  const double toInches = png ? 0.0254 : 1.0;
  if (v[2] != (png || jpeg ? "1" : "2")) return;  // metres; JFIF's and TIFF's inches
  *x = std::atof(v[0].c_str()) * toInches;
  *y = std::atof(v[1].c_str()) * toInches;
}

class PrintResolution : public ProgramTest {};

TEST_F(PrintResolution, OutReadsBackAtTheResolutionGiven) {
  if (std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no exiftool";
  std::string error;
  ImageFile pano = ShapedImage(64, 32, 3, 8);
  for (size_t i = 0; i < pano.pixels.size(); ++i) pano.pixels[i] = uint8_t(i * 7 % 251);
  ASSERT_TRUE(WriteImageFile(Path("plain.png"), pano, &error)) << error;
  // An IN with a resolution of its own, which --resolution replaces.
  pano.metadata.resolution = Resolution{72, 72, ResolutionUnit::Inch};
  ASSERT_TRUE(WriteImageFile(Path("at72.jpg"), pano, &error)) << error;
  const struct {
    const char* in;
    const char* out;
    bool given;    // --resolution 300
    long wanted;   // the pixels per inch OUT reads back at; 0 for none
  } cases[] = {
      {"plain.png", "o.png", true, 300}, {"plain.png", "o.jpg", true, 300}, {"plain.png", "o.tif", true, 300},
      {"at72.jpg", "o2.png", true, 300},
      // Without --resolution OUT keeps IN's; a TIFF always has one.
      {"at72.jpg", "o3.tif", false, 72}, {"plain.png", "o4.png", false, 0}, {"plain.png", "o5.tif", false, 72},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.in) + " to " + c.out + (c.given ? " at 300" : "");
    std::vector<std::string> args = {"render", Path(c.in), Path(c.out), "-q", "--output", "icosahedron", "--size",
                                     "64x46"};
    if (c.given) args.insert(args.end(), {"--resolution", "300"});
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << label << ": " << run.err;
    double x = 0, y = 0;
    PixelsPerInch(Path(c.out), &x, &y);
    EXPECT_EQ(std::lround(x), c.wanted) << label;
    EXPECT_EQ(std::lround(y), c.wanted) << label;
  }
}

}  // namespace
