// The orbalix program keeps what a host keeps with a document: the colour
// profile, EXIF and XMP data and the resolution go from IN to OUT in every
// pairing of the three formats. exiftool, an independent reader and
// writer, puts them into IN and reads them back from OUT. What described
// IN's pixels and no longer holds for the reprojected picture (its
// orientation, its thumbnail, its pixel size, its panorama projection) is
// fixed or left out. Damaged blocks in IN are left out or rebuilt, so that
// exiftool finds OUT sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "app/image_files.h"
#include "tests/app/metadata_blocks.h"
#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;

using metadata_blocks::TestProfile;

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

// --- blocks put into files as they stand, damage and all ------------------------------

std::string FileBytes(const std::string& path) { return program_runner::ReadText(path); }

// A PNG chunk of that type and data.
std::string PngChunk(const char* type, const std::string& data) {
  std::string chunk;
  metadata_blocks::Be32(&chunk, uint32_t(data.size()));
  const std::string body = type + data;
  chunk += body;
  metadata_blocks::Be32(&chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  return chunk;
}

std::string Deflated(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()));
  out.resize(size);
  return out;
}

// The block in a PNG's own chunk, right after its header chunk.
std::string PngWithBlock(const std::string& png, metadata_blocks::BlockKind kind, const std::string& block) {
  std::string chunk;
  switch (kind) {
    case metadata_blocks::BlockKind::Exif: chunk = PngChunk("eXIf", block); break;
    case metadata_blocks::BlockKind::Profile:
      chunk = PngChunk("iCCP", std::string("ICC profile\0\0", 13) + Deflated(block));
      break;
    case metadata_blocks::BlockKind::Xmp:
      chunk = PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + block);
      break;
  }
  const size_t afterHeader = 8 + 25;
  return png.substr(0, afterHeader) + chunk + png.substr(afterHeader);
}

// The block in a JPEG's own segment, right after its start.
std::string JpegWithBlock(const std::string& jpeg, metadata_blocks::BlockKind kind, const std::string& block) {
  std::string data;
  int marker = 0xE1;
  switch (kind) {
    case metadata_blocks::BlockKind::Exif: data = std::string("Exif\0\0", 6) + block; break;
    case metadata_blocks::BlockKind::Profile:
      marker = 0xE2;
      data = std::string("ICC_PROFILE\0\x01\x01", 14) + block;
      break;
    case metadata_blocks::BlockKind::Xmp: data = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + block; break;
  }
  std::string segment = {char(0xFF), char(marker), char((data.size() + 2) >> 8), char((data.size() + 2) & 0xFF)};
  return jpeg.substr(0, 2) + segment + data + jpeg.substr(2);
}

// A TIFF of the image with the XMP packet as it stands: the writer fits
// the packets it writes, so a stand-in of the same length (which binds no
// namespace, so that the writer keeps it as it is) is written and then
// overwritten in the file with the packet itself.
void WriteTiffWithPacket(const std::string& path, ImageFile image, const std::string& packet) {
  std::string standIn;
  while (standIn.size() < packet.size()) standIn += "a stand-in for the packet; ";
  standIn.resize(packet.size());
  image.metadata.xmp = standIn;
  std::string error;
  ASSERT_TRUE(WriteImageFile(path, image, &error)) << error;
  std::string bytes = program_runner::ReadText(path);
  const size_t at = bytes.find(standIn);
  ASSERT_NE(at, std::string::npos) << path;
  bytes.replace(at, standIn.size(), packet);
  program_runner::WriteBytes(path, bytes);
}

// --- panoramas and their poses --------------------------------------------------------

// A direction of the world (x east, y up, z north) or of a panorama (x to
// the right of its centre, y up, z its centre).
struct Direction {
  double x, y, z;
};

constexpr double kRadians = 3.14159265358979323846 / 180.0;

Direction AtAngles(double longitude, double latitude) {
  const double lon = longitude * kRadians, lat = latitude * kRadians;
  return {std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
}

double LongitudeOf(const Direction& d) { return std::atan2(d.x, d.z) / kRadians; }
double LatitudeOf(const Direction& d) { return std::asin(std::clamp(d.y, -1.0, 1.0)) / kRadians; }

// A panorama's pose as its description gives it (heading of its centre
// clockwise from north, pitch of its centre above the horizon, roll: as it
// grows the horizon turns counter-clockwise in the picture) turns a
// direction of the world into one of the panorama: the heading is undone
// first, then the pitch, then the roll.
Direction WorldToPanorama(double heading, double pitch, double roll, Direction d) {
  const double h = -heading * kRadians, p = -pitch * kRadians, r = -roll * kRadians;
  d = {d.x * std::cos(h) + d.z * std::sin(h), d.y, -d.x * std::sin(h) + d.z * std::cos(h)};
  d = {d.x, d.y * std::cos(p) + d.z * std::sin(p), -d.y * std::sin(p) + d.z * std::cos(p)};
  return {d.x * std::cos(r) + d.y * std::sin(r), -d.x * std::sin(r) + d.y * std::cos(r), d.z};
}

// A 16-bit equirectangular panorama whose red and green give each pixel's
// longitude and latitude.
ImageFile CoordinatePanorama(int32_t width, int32_t height) {
  ImageFile image = ShapedImage(width, height, 3, 16);
  auto* samples = reinterpret_cast<uint16_t*>(image.pixels.data());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint16_t* p = samples + (size_t(y) * size_t(width) + size_t(x)) * 3;
      p[0] = uint16_t(std::lround((x + 0.5) / width * 65535));
      p[1] = uint16_t(std::lround((y + 0.5) / height * 65535));
    }
  return image;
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

// Every block of the table (sound EXIF, profiles and XMP packets, and each
// damaged as hostile files damage them) in a PNG, a JPEG and a TIFF IN, each
// rendered to an OUT of another format: a damaged block is left out, with
// a note on stderr that says so, or (EXIF) made anew from the tags that read
// cleanly; and exiftool, reading every OUT at once, finds no error in any
// and the sound blocks whole.
TEST_F(ProgramMetadata, DamagedBlocksInAnyInAreLeftOutOrRebuiltAndOutIsSound) {
  using metadata_blocks::BlockKind;
  using metadata_blocks::Kept;
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("base.png"), Gradient(16, 8), &error)) << error;
  ASSERT_TRUE(WriteImageFile(Path("base.jpg"), Gradient(16, 8), &error)) << error;
  const std::string png = FileBytes(Path("base.png")), jpeg = FileBytes(Path("base.jpg"));
  const std::vector<metadata_blocks::Block> blocks = metadata_blocks::Blocks();
  const char* formats[] = {"png", "jpg", "tif"};
  struct Out {
    std::string label, path;
    const metadata_blocks::Block* block;
  };
  std::vector<Out> outs;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const metadata_blocks::Block& block = blocks[b];
    for (size_t f = 0; f < 3; ++f) {
      const std::string in = Path("in-" + std::to_string(b) + "." + formats[f]);
      const std::string out = Path("out-" + std::to_string(b) + "-" + formats[f] + "." + formats[(b + f + 1) % 3]);
      const std::string label = std::string(block.label) + ", " + formats[f] + " -> " + formats[(b + f + 1) % 3];
      if (f == 0) program_runner::WriteBytes(in, PngWithBlock(png, block.kind, block.bytes));
      if (f == 1) program_runner::WriteBytes(in, JpegWithBlock(jpeg, block.kind, block.bytes));
      if (f == 2 && block.kind == BlockKind::Exif) {
        // The EXIF directories of a TIFF are the file's own.
        program_runner::WriteBytes(in, metadata_blocks::ExifStructure(block.exifFault, true));
        if (block.exifFault == metadata_blocks::ExifFault::None && block.kept == Kept::Nothing) continue;
      } else if (f == 2 && block.kind == BlockKind::Xmp) {
        WriteTiffWithPacket(in, Gradient(16, 8), block.bytes);
      } else if (f == 2) {
        ImageFile image = Gradient(16, 8);
        image.metadata.iccProfile = block.bytes;
        ASSERT_TRUE(WriteImageFile(in, image, &error)) << error;
      }
      const ProgramRun run = Run({"render", in, out, "-y", "-q"});
      ASSERT_EQ(run.exitCode, 0) << label << ": " << run.err;
      // libpng refuses a damaged profile itself, and a TIFF's EXIF
      // directories are rebuilt as they are read.
      const bool ownCheck = !(f == 0 && block.kind == BlockKind::Profile) && !(f == 2 && block.kind == BlockKind::Exif);
      if (ownCheck && block.note[0] != '\0') {
        EXPECT_EQ(program_runner::Contains(run.err, "orbalix: " + in + ": " + block.note), "") << label;
      }
      if (block.note[0] == '\0') {
        EXPECT_EQ(run.err, "") << label;
      }
      outs.push_back({label, out, &block});
    }
  }
  // One reading of every OUT: a line of tab-separated values a file, and
  // exiftool's check of each file's structure.
  std::string command = "exiftool -T -f -n -FileName -Validate -ICC_Profile:ProfileDescription "
                        "-IFD0:Make -ExifIFD:DateTimeOriginal -ExifIFD:ExposureTime -ExifIFD:UserComment "
                        "-XMP-dc:Title";
  for (const Out& o : outs) command += " " + ShellQuote(o.path);
  const std::string table = RunTool(command);
  size_t at = 0;
  for (const Out& o : outs) {
    const size_t end = table.find('\n', at);
    ASSERT_NE(end, std::string::npos) << o.label << ": " << table;
    std::vector<std::string> fields;
    for (size_t from = at; from <= end;) {
      const size_t tab = std::min(table.find('\t', from), end);
      fields.push_back(table.substr(from, tab - from));
      from = tab + 1;
    }
    at = end + 1;
    ASSERT_EQ(fields.size(), 8u) << o.label;
    EXPECT_EQ(o.path.substr(o.path.rfind('/') + 1), fields[0]);
    // Validate: the counts of errors, warnings and minor warnings.
    if (fields[1].rfind("0 ", 0) != 0)
      ADD_FAILURE() << o.label << ": " << RunTool("exiftool -validate -warning -a " + ShellQuote(o.path));
    const Kept kept = o.block->kept;
    switch (o.block->kind) {
      case BlockKind::Profile:
        EXPECT_EQ(fields[2], kept == Kept::Whole ? "Orbalix test profile" : "-") << o.label;
        break;
      case BlockKind::Xmp: EXPECT_EQ(fields[7], kept == Kept::Whole ? metadata_blocks::kTitle : "-") << o.label; break;
      case BlockKind::Exif: {
        const std::vector<std::string> expected = {
            kept == Kept::Nothing ? "-" : metadata_blocks::kMake,
            kept == Kept::Whole || kept == Kept::Rebuilt ? metadata_blocks::kDateTimeOriginal : "-",
            kept == Kept::Whole ? "0.004" : "-", "-"};
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 3, fields.begin() + 7), expected) << o.label;
        break;
      }
    }
  }
}

// Resolutions per centimetre that are no whole number of dots per inch, X
// and Y apart, from each format's own fields (a PNG's pixels per metre, a
// JPEG's JFIF density in dots per centimetre, a TIFF's resolution unit 3)
// to each format, read back by exiftool. Each format holds them in its own
// terms and rounding: PNG as whole pixels per metre, JPEG as whole dots per
// centimetre where they are whole and else as whole dots per inch, TIFF as
// they are.
TEST_F(ProgramMetadata, CentimetreResolutionsGoFromInToOutInEachFormatsTerms) {
  struct In {
    const char* extension;
    const char* tags;  // what exiftool writes into IN
    double x, y;       // the resolution in pixels per centimetre
  } ins[] = {
      {"png", "-PNG-pHYs:PixelsPerUnitX=4512 -PNG-pHYs:PixelsPerUnitY=6230 -PNG-pHYs:PixelUnits=meters", 45.12, 62.3},
      {"jpg", "-JFIF:XResolution=118 -JFIF:YResolution=47 -JFIF:ResolutionUnit=cm", 118, 47},
      {"tif", "-IFD0:XResolution=118.11 -IFD0:YResolution=59.06 -IFD0:ResolutionUnit=cm", 118.11, 59.06},
  };
  std::string command = "exiftool -q -q -overwrite_original";
  std::string error;
  for (const In& in : ins) {
    const std::string path = Path(std::string("res-in.") + in.extension);
    ASSERT_TRUE(WriteImageFile(path, Gradient(16, 8), &error)) << error;
    command += std::string(command.back() == 'l' ? " " : " -execute ") + in.tags + " " + ShellQuote(path);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  constexpr double kCentimetresAnInch = 2.54;
  const std::vector<std::string> outFormats = {"png", "jpg", "tif"};
  std::string reading = "exiftool -T -f -n -PNG-pHYs:PixelsPerUnitX -PNG-pHYs:PixelsPerUnitY -PNG-pHYs:PixelUnits "
                        "-JFIF:XResolution -JFIF:YResolution -JFIF:ResolutionUnit -IFD0:XResolution "
                        "-IFD0:YResolution -IFD0:ResolutionUnit";
  for (const In& in : ins) {
    for (const std::string& outFormat : outFormats) {
      const std::string out = Path(std::string("res-") + in.extension + "." + outFormat);
      const ProgramRun run = Run({"render", Path(std::string("res-in.") + in.extension), out, "-y"});
      ASSERT_EQ(run.exitCode, 0) << in.extension << " -> " << outFormat << ": " << run.err;
      reading += " " + ShellQuote(out);
    }
  }
  // One reading of the nine OUTs, a line each: the three fields of PNG, of
  // JPEG and of TIFF.
  std::istringstream lines(RunTool(reading));
  for (const In& in : ins) {
    for (size_t f = 0; f < outFormats.size(); ++f) {
      const std::string label = std::string(in.extension) + " -> " + outFormats[f];
      std::string line;
      ASSERT_TRUE(std::getline(lines, line)) << label;
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
      ASSERT_EQ(fields.size(), 9u) << label << ": " << line;
      double x = 0, y = 0, unit = 0;
      if (outFormats[f] == "png") {
        x = std::round(in.x * 100), y = std::round(in.y * 100), unit = 1;  // per metre
      } else if (outFormats[f] == "jpg") {
        const bool whole = in.x == std::round(in.x) && in.y == std::round(in.y);
        const double scale = whole ? 1.0 : kCentimetresAnInch;
        x = std::round(in.x * scale), y = std::round(in.y * scale), unit = whole ? 2 : 1;
      } else {
        x = in.x, y = in.y, unit = 3;
      }
      EXPECT_NEAR(std::atof(fields[3 * f].c_str()), x, 0.001) << label << ": " << line;
      EXPECT_NEAR(std::atof(fields[3 * f + 1].c_str()), y, 0.001) << label << ": " << line;
      EXPECT_EQ(std::atof(fields[3 * f + 2].c_str()), unit) << label << ": " << line;
    }
  }
}

// An equirectangular IN whose panorama description gives a pose, rendered
// to equirectangular OUTs (as it is, smaller, turned) and to OUTs that are
// no whole equirectangular panorama. exiftool reads every OUT's
// description back at once: kept with OUT's size where OUT is a whole
// panorama, its pose dropped where a mirror image cannot have one, and gone
// elsewhere. The turned OUT's pose is checked against its pixels: a
// direction of the world, found through IN's pose in IN and through OUT's
// pose in OUT, shows the same point of IN.
TEST_F(ProgramMetadata, PanoramaDescriptionStaysUpToDateOnWholeEquirectangularOuts) {
  std::string error;
  const std::string in = Path("pano.png");
  ASSERT_TRUE(WriteImageFile(in, CoordinatePanorama(360, 180), &error)) << error;
  const std::string describe =
      "exiftool -q -q -overwrite_original -XMP-dc:Title=Pano -XMP-GPano:ProjectionType=equirectangular"
      " -XMP-GPano:UsePanoramaViewer=True -XMP-GPano:FullPanoWidthPixels=360 -XMP-GPano:FullPanoHeightPixels=180"
      " -XMP-GPano:CroppedAreaImageWidthPixels=360 -XMP-GPano:CroppedAreaImageHeightPixels=180"
      " -XMP-GPano:CroppedAreaLeftPixels=0 -XMP-GPano:CroppedAreaTopPixels=0 -XMP-GPano:PoseHeadingDegrees=10"
      " -XMP-GPano:PosePitchDegrees=5 -XMP-GPano:PoseRollDegrees=-3 -XMP-GPano:InitialViewHeadingDegrees=90"
      " -XMP-GPano:LargestValidInteriorRectWidth=300 " + ShellQuote(in);
  ASSERT_EQ(std::system(describe.c_str()), 0);
  const std::string kept = "equirectangular";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // ProjectionType, FullPanoWidthPixels, FullPanoHeightPixels,
    // CroppedAreaImageWidthPixels, CroppedAreaImageHeightPixels,
    // CroppedAreaLeftPixels, CroppedAreaTopPixels, PoseHeadingDegrees,
    // PosePitchDegrees, PoseRollDegrees, InitialViewHeadingDegrees,
    // LargestValidInteriorRectWidth, UsePanoramaViewer; "*" for a pose
    // the pixels check.
    std::vector<std::string> expected;
  } cases[] = {
      {"plain", {}, {kept, "360", "180", "360", "180", "0", "0", "10", "5", "-3", "90", "-", "True"}},
      {"smaller", {"--size", "200x100"}, {kept, "200", "100", "200", "100", "0", "0", "10", "5", "-3", "90", "-", "True"}},
      {"turned",
       {"--size", "200x100", "--latitude", "30", "--longitude", "40", "--spin", "20"},
       {kept, "200", "100", "200", "100", "0", "0", "*", "*", "*", "90", "-", "True"}},
      {"mirrored", {"--flip", "on"}, {kept, "360", "180", "360", "180", "0", "0", "-", "-", "-", "-", "-", "True"}},
      {"turned and blended with IN", {"--longitude", "40", "--glue", "difference"},
       {kept, "360", "180", "360", "180", "0", "0", "-", "-", "-", "-", "-", "True"}},
      {"Mollweide", {"--output", "Mollweide"}, {}},
      {"a view", {"--output", "rectilinear", "--size", "200x100"}, {}},
      {"square", {"--size", "180x180"}, {}},
      {"half-angle", {"--anamorphosis", "on"}, {}},
      {"IN read as a mirror ball", {"--input", "mirror ball"}, {}},
  };
  std::string reading =
      "exiftool -T -f -n -XMP-GPano:ProjectionType -XMP-GPano:FullPanoWidthPixels -XMP-GPano:FullPanoHeightPixels"
      " -XMP-GPano:CroppedAreaImageWidthPixels -XMP-GPano:CroppedAreaImageHeightPixels"
      " -XMP-GPano:CroppedAreaLeftPixels -XMP-GPano:CroppedAreaTopPixels -XMP-GPano:PoseHeadingDegrees"
      " -XMP-GPano:PosePitchDegrees -XMP-GPano:PoseRollDegrees -XMP-GPano:InitialViewHeadingDegrees"
      " -XMP-GPano:LargestValidInteriorRectWidth -XMP-GPano:UsePanoramaViewer -XMP-dc:Title -Validate";
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", in, Path(std::string(c.name) + ".png"), "-y"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    reading += " " + ShellQuote(Path(std::string(c.name) + ".png"));
  }
  std::istringstream lines(RunTool(reading));
  std::vector<std::string> turnedPose;
  for (const Case& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << c.name;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    ASSERT_EQ(fields.size(), 15u) << c.name << ": " << line;
    EXPECT_EQ(fields[13], "Pano") << c.name;
    EXPECT_EQ(fields[14].rfind("0 ", 0), 0u) << c.name << ": " << fields[14];
    std::vector<std::string> expected = c.expected;
    if (expected.empty()) expected.assign(13, "-");
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] == "*") continue;
      EXPECT_EQ(fields[i], expected[i]) << c.name << ": field " << i << " of " << line;
    }
    if (std::string(c.name) == "turned") turnedPose = {fields[7], fields[8], fields[9]};
  }
  ASSERT_EQ(turnedPose.size(), 3u);
  ImageFile turned;
  ASSERT_TRUE(ReadImageFile(Path("turned.png"), &turned, &error)) << error;
  const double heading = std::atof(turnedPose[0].c_str()), pitch = std::atof(turnedPose[1].c_str()),
               roll = std::atof(turnedPose[2].c_str());
  int32_t checked = 0;
  for (double worldLongitude = -150; worldLongitude < 180; worldLongitude += 30) {
    for (double worldLatitude : {-40.0, 0.0, 40.0}) {
      const Direction world = AtAngles(worldLongitude, worldLatitude);
      const Direction inDirection = WorldToPanorama(10, 5, -3, world);
      const Direction outDirection = WorldToPanorama(heading, pitch, roll, world);
      const double inLongitude = LongitudeOf(inDirection), inLatitude = LatitudeOf(inDirection);
      const double outLongitude = LongitudeOf(outDirection), outLatitude = LatitudeOf(outDirection);
      // Away from the seam of IN's coordinates and from the poles.
      if (std::fabs(inLongitude) > 160 || std::fabs(inLatitude) > 70 || std::fabs(outLatitude) > 70) continue;
      const int32_t x = std::clamp(int32_t((outLongitude + 180) / 360 * turned.width), 0, turned.width - 1);
      const int32_t y = std::clamp(int32_t((90 - outLatitude) / 180 * turned.height), 0, turned.height - 1);
      const auto* pixel = reinterpret_cast<const uint16_t*>(turned.pixels.data()) + (size_t(y) * turned.width + x) * 3;
      const double shownLongitude = pixel[0] / 65535.0 * 360 - 180, shownLatitude = 90 - pixel[1] / 65535.0 * 180;
      EXPECT_NEAR(shownLongitude, inLongitude, 3.0) << worldLongitude << ", " << worldLatitude;
      EXPECT_NEAR(shownLatitude, inLatitude, 3.0) << worldLongitude << ", " << worldLatitude;
      ++checked;
    }
  }
  EXPECT_GE(checked, 20);
}

// An equirectangular IN in each format whose XMP packet has a document type:
// one of entities nested six levels deep, which the panorama's description
// and the title name (300 KB each once expanded), and one that names an
// outside file, with entities of the title read from it and from another. OUT, a whole equirectangular
// panorama of another format, where the panorama's description is written
// anew, is about as small as IN and has no XMP packet at all (as exiftool
// reads it), and the note says why.
TEST_F(ProgramMetadata, APacketWithADocumentTypeIsLeftOut) {
  using metadata_blocks::WithDocumentType;
  program_runner::WriteBytes(Path("secret.txt"), "a secret sentence");
  program_runner::WriteBytes(Path("outside.dtd"), "<!ENTITY inside SYSTEM 'secret.txt'>");
  auto described = [](const std::string& software, const std::string& title) {
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
           " <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
           " xmlns:GPano='http://ns.google.com/photos/1.0/panorama/' GPano:ProjectionType='equirectangular'"
           " GPano:FullPanoWidthPixels='64' GPano:FullPanoHeightPixels='32' GPano:CroppedAreaImageWidthPixels='64'"
           " GPano:CroppedAreaImageHeightPixels='32' GPano:CaptureSoftware='" + software + "'>\n"
           "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + title + "</rdf:li></rdf:Alt></dc:title>\n"
           " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
  };
  const struct {
    const char* label;
    std::string packet;
  } packets[] = {
      {"nested entities", WithDocumentType(described("&f;", "&f;"), metadata_blocks::NestedEntities())},
      {"an outside file",
       WithDocumentType(described("Stitcher", "&secret;&inside;"), "SYSTEM 'file://" + Path("outside.dtd") +
                                                          "' [<!ENTITY secret SYSTEM 'file://" + Path("secret.txt") +
                                                          "'>]")},
  };
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("base.png"), Gradient(64, 32), &error)) << error;
  ASSERT_TRUE(WriteImageFile(Path("base.jpg"), Gradient(64, 32), &error)) << error;
  const char* formats[] = {"png", "jpg", "tif"};
  std::string reading = "exiftool -T -f -n -XMP -XMP-dc:Title -XMP-GPano:ProjectionType -ImageSize -Validate";
  std::vector<std::string> labels;
  for (size_t p = 0; p < std::size(packets); ++p) {
    for (size_t f = 0; f < 3; ++f) {
      const std::string in = Path("in-" + std::to_string(p) + "." + formats[f]);
      const std::string out = Path("out-" + std::to_string(p) + "-" + formats[f] + "." + formats[(f + 1) % 3]);
      const std::string label = std::string(packets[p].label) + ", " + formats[f] + " -> " + formats[(f + 1) % 3];
      const std::string& packet = packets[p].packet;
      if (f == 0) program_runner::WriteBytes(in, PngWithBlock(FileBytes(Path("base.png")), metadata_blocks::BlockKind::Xmp, packet));
      if (f == 1) program_runner::WriteBytes(in, JpegWithBlock(FileBytes(Path("base.jpg")), metadata_blocks::BlockKind::Xmp, packet));
      if (f == 2) WriteTiffWithPacket(in, Gradient(64, 32), packet);
      const ProgramRun run = Run({"render", in, out});
      ASSERT_EQ(run.exitCode, 0) << label << ": " << run.err;
      EXPECT_EQ(run.err, "orbalix: " + in + ": the XMP packet has a document type (XMP has no place for one); left out\n" +
                             "orbalix: wrote " + out + " (64 x 32 pixels)\n")
          << label;
      const std::string bytes = FileBytes(out);
      EXPECT_LT(bytes.size(), FileBytes(in).size() + 16384) << label;
      for (const char* part : {"DOCTYPE", "ENTITY", "lollol", "secret", "xmpmeta"})
        EXPECT_EQ(bytes.find(part), std::string::npos) << label << ": " << part;
      reading += " " + ShellQuote(out);
      labels.push_back(label);
    }
  }
  // One reading of every OUT, a line each: no packet, no title, no
  // panorama description, OUT's size, and no error in its structure.
  std::istringstream lines(RunTool(reading));
  for (const std::string& label : labels) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << label;
    EXPECT_EQ(line.substr(0, line.rfind('\t')), "-\t-\t-\t64 32") << label << ": " << line;
    EXPECT_EQ(line.substr(line.rfind('\t') + 1).rfind("0 ", 0), 0u) << label << ": " << line;
  }
}

// A file without metadata gives a file without metadata: nothing is made up,
// but for the resolution that the TIFF standard asks of every file (72 per
// inch).
TEST_F(ProgramMetadata, NothingIsAddedToAFileWithout) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("bare.png"), Gradient(64, 32), &error)) << error;
  for (const char* outFormat : {"png", "jpg", "tif"}) {
    const std::string out = Path(std::string("bare-out.") + outFormat);
    ASSERT_EQ(Run({"render", Path("bare.png"), out}).exitCode, 0);
    const bool tiff = std::string(outFormat) == "tif";
    EXPECT_EQ(ReadTags(out, {"ICC_Profile:ProfileDescription", "Artist", "XMP", "PNG-pHYs:PixelUnits",
                             "IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit", "ExifIFD:ExifImageWidth"}),
              (std::vector<std::string>{"-", "-", "-", "-", tiff ? "72" : "-", tiff ? "72" : "-", tiff ? "2" : "-",
                                        "-"}))
        << outFormat;
  }
}

}  // namespace
