// The orbalix program keeps what a host keeps with a document: the colour
// profile, EXIF and XMP data and the resolution go from IN to OUT in every
// pairing of the three formats. exiftool, an independent reader and
// writer, puts them into IN and reads them back from OUT. What described
// IN's pixels and no longer holds for the reprojected picture (its
// orientation, its thumbnail, its pixel size, its panorama projection) is
// fixed or left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;

void Be32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((v >> shift) & 0xFF));
}

int32_t Fixed(double v) { return int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// A small ICC profile of an RGB display: a header, a description (which
// readers show as its name) and a white point.
std::string TestProfile(const std::string& description) {
  std::string desc = "desc" + std::string(4, '\0');
  Be32(&desc, uint32_t(description.size() + 1));
  desc += description + '\0';
  desc += std::string(8, '\0') + std::string(3, '\0') + std::string(67, '\0');
  while (desc.size() % 4 != 0) desc.push_back('\0');
  std::string white = "XYZ " + std::string(4, '\0');
  for (double v : {0.9642, 1.0, 0.8249}) Be32(&white, uint32_t(Fixed(v)));
  const uint32_t tableEnd = 128 + 4 + 2 * 12;
  std::string table;
  Be32(&table, 2);
  table += "desc";
  Be32(&table, tableEnd);
  Be32(&table, uint32_t(desc.size()));
  table += "wtpt";
  Be32(&table, tableEnd + uint32_t(desc.size()));
  Be32(&table, uint32_t(white.size()));
  std::string header;
  Be32(&header, tableEnd + uint32_t(desc.size() + white.size()));
  header += std::string(4, '\0');
  Be32(&header, 0x02100000);
  header += "mntrRGB XYZ " + std::string(12, '\0') + "acsp" + std::string(24, '\0');
  Be32(&header, 0);  // perceptual
  for (double v : {0.9642, 1.0, 0.8249}) Be32(&header, uint32_t(Fixed(v)));
  header += std::string(128 - header.size(), '\0');
  return header + table + desc + white;
}

ImageFile Gradient(int32_t width, int32_t height) {
  ImageFile image = ShapedImage(width, height, 3, 8);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t((i * 7) % 251);
  return image;
}

// What exiftool reads back, one line a tag, "-" for a tag that is not there.
std::vector<std::string> ReadTags(const std::string& path, const std::vector<std::string>& tags) {
  std::string command = "exiftool -f -s3 -n";
  for (const std::string& tag : tags) command += " -" + tag;
  std::string text = RunTool(command + " " + ShellQuote(path));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class ProgramMetadata : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no exiftool";
    std::ofstream(Path("test.icc"), std::ios::binary) << TestProfile("Orbalix test profile");
  }

  // IN of the format, 240 x 120 pixels, with every kind of metadata
  // written into it by exiftool.
  std::string MakeInput(const std::string& extension) {
    const std::string in = Path("in." + extension);
    std::string error;
    EXPECT_TRUE(WriteImageFile(in, Gradient(240, 120), &error)) << error;
    // The thumbnail: a small JPEG made by the program's own writer.
    EXPECT_TRUE(WriteImageFile(Path("thumb.jpg"), Gradient(16, 8), &error)) << error;
    std::string command =
        "exiftool -q -q -overwrite_original '-icc_profile<=" + Path("test.icc") +
        "' -Artist='Ada Example' -Copyright='(c) Ada Example' -Make=Camera -Model='Model X'"
        " -DateTimeOriginal='2021:05:06 07:08:09' -GPSLatitude=47.5 -GPSLatitudeRef=N -GPSLongitude=8.25"
        " -GPSLongitudeRef=E -Orientation#=6 -ExifImageWidth=240 -ExifImageHeight=120"
        " -XMP-dc:Creator='Ada Example' -XMP-dc:Title='A test' -XMP-GPano:ProjectionType=equirectangular"
        " -XMP-GPano:FullPanoWidthPixels=240 -XMP-exif:ExifImageWidth=240 -XMP-tiff:ImageWidth=240"
        " -XMP-tiff:Orientation#=6"
        " -XResolution=300 -YResolution=300 -ResolutionUnit=inches";
    if (extension == "jpg") command += " '-ThumbnailImage<=" + Path("thumb.jpg") + "'";
    EXPECT_EQ(std::system((command + " " + ShellQuote(in)).c_str()), 0);
    return in;
  }
};

// Every pairing of the three formats, OUT at another size in another projection.
TEST_F(ProgramMetadata, ProfileExifXmpAndResolutionGoFromInToOut) {
  const std::vector<std::string> tags = {"ICC_Profile:ProfileDescription", "Artist", "Copyright", "Make", "Model",
                                         "DateTimeOriginal", "GPSLatitude", "GPSLongitude", "XMP-dc:Creator",
                                         "XMP-dc:Title"};
  const std::vector<std::string> expected = {"Orbalix test profile", "Ada Example", "(c) Ada Example", "Camera",
                                             "Model X", "2021:05:06 07:08:09", "47.5", "8.25", "Ada Example",
                                             "A test"};
  for (const char* inFormat : {"png", "jpg", "tif"}) {
    const std::string in = MakeInput(inFormat);
    // exiftool sees in IN what OUT is to keep, and what OUT is to lose.
    ASSERT_EQ(ReadTags(in, tags), expected) << inFormat;
    ASSERT_EQ(ReadTags(in, {"IFD0:Orientation", "XMP-tiff:Orientation", "XMP-GPano:ProjectionType",
                            "XMP-exif:ExifImageWidth", "XMP-tiff:ImageWidth"}),
              (std::vector<std::string>{"6", "6", "equirectangular", "240", "240"}))
        << inFormat;
    if (std::string(inFormat) == "jpg") {
      ASSERT_NE(ReadTags(in, {"ThumbnailImage"})[0], "-");
    }
    for (const char* outFormat : {"png", "jpg", "tif"}) {
      const std::string label = std::string(inFormat) + " -> " + outFormat;
      const std::string out = Path(std::string("out.") + outFormat);
      const ProgramRun run = Run({"render", in, out, "-y", "--size", "200x100", "--output", "Mollweide"});
      ASSERT_EQ(run.exitCode, 0) << label << ": " << run.err;
      // One reading of OUT: the tags IN gave, what OUT is to lose or have
      // fitted (orientation, thumbnail, the panorama's description; the pixel
      // size is OUT's, which a TIFF gives in its own tags only), the
      // resolution in the format's own terms (300 per inch), and exiftool's
      // check of the file's structure.
      const bool png = std::string(outFormat) == "png", tiff = std::string(outFormat) == "tif";
      std::vector<std::string> asked = tags;
      std::vector<std::string> wanted = expected;
      const std::vector<std::pair<std::string, std::string>> more = {
          {"IFD0:Orientation", "-"},
          {"ThumbnailImage", "-"},
          {"XMP-GPano:ProjectionType", "-"},
          {"XMP-GPano:FullPanoWidthPixels", "-"},
          {"XMP-tiff:Orientation", "1"},
          {"XMP-exif:ExifImageWidth", "200"},
          {"XMP-tiff:ImageWidth", "200"},
          {"ExifIFD:ExifImageWidth", tiff ? "-" : "200"},
          {"ExifIFD:ExifImageHeight", tiff ? "-" : "100"},
          {png ? "PNG-pHYs:PixelsPerUnitX" : tiff ? "IFD0:XResolution" : "JFIF:XResolution", png ? "11811" : "300"},
          {png ? "PNG-pHYs:PixelsPerUnitY" : tiff ? "IFD0:YResolution" : "JFIF:YResolution", png ? "11811" : "300"},
          {png ? "PNG-pHYs:PixelUnits" : tiff ? "IFD0:ResolutionUnit" : "JFIF:ResolutionUnit", tiff ? "2" : "1"},
      };
      for (const auto& [tag, value] : more) {
        asked.push_back(tag);
        wanted.push_back(value);
      }
      asked.push_back("Validate");
      std::vector<std::string> found = ReadTags(out, asked);
      ASSERT_EQ(found.size(), asked.size()) << label;
      EXPECT_EQ(found.back().find("Error"), std::string::npos) << label << ": " << found.back();
      found.pop_back();
      for (size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(found[i], wanted[i]) << label << ": " << asked[i];
      ImageFile picture;
      std::string error;
      EXPECT_TRUE(ReadImageFile(out, &picture, &error)) << label << ": " << error;
      EXPECT_EQ(picture.width, 200);
    }
  }
}

// A file without metadata gives a file without metadata: nothing is made up.
TEST_F(ProgramMetadata, NothingIsAddedToAFileWithout) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("bare.png"), Gradient(64, 32), &error)) << error;
  for (const char* outFormat : {"png", "jpg", "tif"}) {
    const std::string out = Path(std::string("bare-out.") + outFormat);
    ASSERT_EQ(Run({"render", Path("bare.png"), out}).exitCode, 0);
    EXPECT_EQ(ReadTags(out, {"ICC_Profile:ProfileDescription", "Artist", "XMP", "PNG-pHYs:PixelUnits",
                             "IFD0:XResolution", "ExifIFD:ExifImageWidth"}),
              (std::vector<std::string>{"-", "-", "-", "-", "-", "-"}))
        << outFormat;
  }
}

}  // namespace
