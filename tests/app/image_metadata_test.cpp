// In process: EXIF data read as directories and written back, from either
// byte order and from damaged or hostile data; the checks every block a
// reader finds passes before it is kept; and the fitting of EXIF and XMP
// (the panorama's description and its pose among it) to a reprojected
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/image_metadata.h"
#include "app/panorama_pose.h"
#include "app/xmp_packets.h"
#include "tests/app/metadata_blocks.h"

namespace {

// A TIFF structure written by hand, in either byte order.
struct TiffBuilder {
  bool big;
  std::string bytes;
  void U16(uint32_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(char((v >> (8 * (big ? 1 - i : i))) & 0xFF));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * (big ? 3 - i : i))) & 0xFF));
  }
  void Header(uint32_t firstDirectory) {
    bytes = big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    U32(firstDirectory);
  }
  // An entry whose value fits in the entry (left-aligned).
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t inlineValue, int valueBytes) {
    U16(tag);
    U16(type);
    U32(count);
    const size_t at = bytes.size();
    if (valueBytes == 2) {
      U16(inlineValue);
      U16(0);
    } else {
      U32(inlineValue);
    }
    (void)at;
  }
};

const ExifTag* Find(const std::vector<ExifTag>& tags, uint16_t tag) {
  for (const ExifTag& t : tags)
    if (t.tag == tag) return &t;
  return nullptr;
}

uint32_t Le32(const std::string& v, size_t at = 0) {
  uint32_t x = 0;
  for (int i = 0; i < 4; ++i) x |= uint32_t(uint8_t(v[at + size_t(i)])) << (8 * i);
  return x;
}

// IFD0: Orientation 6, Make "Camera" (7 bytes, stored after the
// directories), the EXIF pointer; the EXIF directory: an exposure time 1/250
// (a rational, stored after it), PixelXDimension 4000; a thumbnail
// directory after IFD0 that is never to be read.
std::string CameraExif(bool big) {
  TiffBuilder b{big, {}};
  b.Header(8);
  // IFD0 at 8: 3 entries -> 2 + 36 + 4 = 42 bytes; EXIF IFD at 50.
  b.U16(3);
  b.Entry(0x010F, 2, 7, 100, 4);   // Make, at 100
  b.Entry(0x0112, 3, 1, 6, 2);     // Orientation
  b.Entry(0x8769, 4, 1, 50, 4);    // EXIF IFD
  b.U32(120);                      // IFD1, the thumbnail's
  b.bytes.resize(50, '\0');
  b.U16(2);
  b.Entry(0x829A, 5, 1, 108, 4);   // ExposureTime, at 108
  b.Entry(0xA002, 4, 1, 4000, 4);  // PixelXDimension
  b.U32(0);
  b.bytes.resize(100, '\0');
  b.bytes += std::string("Camera\0", 7);
  b.bytes.resize(108, '\0');
  b.U32(1);
  b.U32(250);
  b.bytes.resize(120, '\0');
  b.U16(1);
  b.Entry(0x0201, 4, 1, 999, 4);   // JPEGInterchangeFormat of the thumbnail
  b.U32(0);
  return b.bytes;
}

TEST(ExifDirectories, ReadFromEitherByteOrderTheSame) {
  for (const bool big : {false, true}) {
    ExifDirectories d;
    ASSERT_TRUE(ParseExif(CameraExif(big), &d)) << big;
    ASSERT_EQ(d.image.size(), 2u) << big;  // the pointer is made anew when written
    const ExifTag* make = Find(d.image, 0x010F);
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(AsciiValue(*make), "Camera");
    const ExifTag* orientation = Find(d.image, 0x0112);
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->value, std::string("\x06\x00", 2)) << big;
    const ExifTag* exposure = Find(d.exif, 0x829A);
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(Le32(exposure->value, 0), 1u) << big;
    EXPECT_EQ(Le32(exposure->value, 4), 250u) << big;
    EXPECT_EQ(Find(d.image, 0x0201), nullptr);
    // Written little-endian and read again: the same directories.
    ExifDirectories again;
    ASSERT_TRUE(ParseExif(SerializeExif(d), &again));
    ASSERT_EQ(again.image.size(), d.image.size());
    ASSERT_EQ(again.exif.size(), d.exif.size());
    for (size_t i = 0; i < d.exif.size(); ++i) EXPECT_EQ(again.exif[i].value, d.exif[i].value);
  }
}

TEST(ExifDirectories, FittedToTheWrittenPicture) {
  ImageMetadata m;
  m.exif = CameraExif(true);
  m.resolution = Resolution{300, 300, ResolutionUnit::Inch};
  const ImageMetadata fitted = MetadataForImage(m, 640, 320);
  ExifDirectories d;
  ASSERT_TRUE(ParseExif(fitted.exif, &d));
  EXPECT_EQ(Find(d.image, 0x0112), nullptr);  // orientation
  ASSERT_NE(Find(d.image, 0x010F), nullptr);
  ASSERT_NE(Find(d.exif, 0xA002), nullptr);
  EXPECT_EQ(Le32(Find(d.exif, 0xA002)->value), 640u);
  ASSERT_NE(Find(d.exif, 0xA003), nullptr);
  EXPECT_EQ(Le32(Find(d.exif, 0xA003)->value), 320u);
  ASSERT_NE(Find(d.image, 0x011A), nullptr);
  EXPECT_EQ(Le32(Find(d.image, 0x011A)->value), 300u);
  EXPECT_EQ(Le32(Find(d.image, 0x011A)->value, 4), 1u);
  // Only IFD0 follows the header: no thumbnail directory.
  EXPECT_EQ(Le32(fitted.exif, 8 + 2 + 12 * uint32_t(d.image.size() + 1)), 0u);
  EXPECT_EQ(ExifResolution(fitted.exif).x, 300.0);
}

// Damaged and hostile data: a directory that claims more entries than the
// data holds, values past the end, directories that point at each other,
// counts that would need gigabytes. Nothing is read outside the data, and
// what cannot be read is left out.
TEST(ExifDirectories, DamagedDataIsReadNoFurtherThanItGoes) {
  // No TIFF header.
  ExifDirectories d;
  EXPECT_FALSE(ParseExif("Exif\0\0II*\0", &d));
  EXPECT_FALSE(ParseExif(std::string("II*\0\x08\0\0", 7), &d));
  // 5000 entries claimed, 1 there.
  TiffBuilder many{false, {}};
  many.Header(8);
  many.U16(5000);
  many.Entry(0x010F, 2, 4, 0x41424300, 4);
  EXPECT_FALSE(ParseExif(many.bytes, &d));
  // A little-endian IFD0 of the given entries (tag, type, count, inline
  // value or offset) and the next directory's offset.
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  auto directory = [](const std::vector<Entry>& entries, uint32_t next) {
    TiffBuilder b{false, {}};
    b.Header(8);
    b.U16(uint32_t(entries.size()));
    for (const Entry& e : entries) b.Entry(e.tag, e.type, e.count, e.value, e.type == 3 ? 2 : 4);
    b.U32(next);
    return b.bytes;
  };
  // A value whose offset lies past the end: that tag is left out, the rest kept.
  ASSERT_TRUE(ParseExif(directory({{0x010F, 2, 40, 0x7FFFFFF0}, {0x0112, 3, 1, 1}}, 0), &d));
  EXPECT_EQ(Find(d.image, 0x010F), nullptr);
  EXPECT_NE(Find(d.image, 0x0112), nullptr);
  // A count whose bytes overflow 32 bits: that tag is left out, the rest kept.
  ASSERT_TRUE(ParseExif(directory({{0x9286, 5, 0x40000000, 8}, {0x0112, 3, 1, 1}}, 0), &d));
  EXPECT_EQ(Find(d.image, 0x9286), nullptr);
  EXPECT_NE(Find(d.image, 0x0112), nullptr);
  // The EXIF directory is IFD0 itself, whose interoperability pointer points
  // back, and the next directory is itself too.
  ASSERT_TRUE(ParseExif(directory({{0x8769, 4, 1, 8}, {0xA005, 4, 1, 8}}, 8), &d));
  EXPECT_TRUE(ParseExif(SerializeExif(d), &d));
  // An unknown type: the tag is left out.
  ASSERT_TRUE(ParseExif(directory({{0x010F, 99, 1, 0}}, 0), &d));
  EXPECT_TRUE(d.image.empty());
  // Every cut of real data: read or refused, never read past its end.
  const std::string camera = CameraExif(false);
  for (size_t n = 0; n < camera.size(); ++n) ParseExif(camera.substr(0, n), &d);
  // Unreadable EXIF is not written at all.
  ImageMetadata m;
  m.exif = "not EXIF data";
  EXPECT_EQ(MetadataForImage(m, 10, 10).exif, "");
}

// Every block of the table through the checks a reader makes: a sound one
// stays as it was, a damaged one goes, or (EXIF) is made anew from the tags
// that read cleanly, and the note says what was wrong.
TEST(MetadataChecks, DamagedBlocksGoOrAreRebuiltFromTheirSoundTags) {
  using metadata_blocks::Kept;
  for (const metadata_blocks::Block& block : metadata_blocks::Blocks()) {
    ImageMetadata m;
    std::string* slot = block.kind == metadata_blocks::BlockKind::Exif
                            ? &m.exif
                            : (block.kind == metadata_blocks::BlockKind::Profile ? &m.iccProfile : &m.xmp);
    *slot = block.bytes;
    std::vector<std::string> notes;
    CheckMetadata(&m, [&](const std::string& note) { notes.push_back(note); });
    if (block.note[0] == '\0') {
      EXPECT_TRUE(notes.empty()) << block.label << ": " << (notes.empty() ? "" : notes[0]);
    } else {
      ASSERT_EQ(notes.size(), 1u) << block.label;
      EXPECT_EQ(notes[0].rfind(block.note, 0), 0u) << block.label << ": " << notes[0];
    }
    switch (block.kept) {
      case Kept::Whole: EXPECT_EQ(*slot, block.bytes) << block.label; break;
      case Kept::Nothing: EXPECT_EQ(*slot, "") << block.label; break;
      case Kept::Rebuilt:
      case Kept::MakeOnly: {
        ExifDirectories d;
        std::string damage;
        ASSERT_TRUE(ParseExif(*slot, &d, &damage)) << block.label;
        EXPECT_EQ(damage, "") << block.label << ": the rebuilt data is sound";
        ASSERT_NE(Find(d.image, metadata_blocks::kMakeTag), nullptr) << block.label;
        EXPECT_EQ(AsciiValue(*Find(d.image, metadata_blocks::kMakeTag)), metadata_blocks::kMake);
        const ExifTag* date = Find(d.exif, metadata_blocks::kDateTimeOriginalTag);
        EXPECT_EQ(date != nullptr, block.kept == Kept::Rebuilt) << block.label;
        EXPECT_EQ(Find(d.exif, metadata_blocks::kExposureTimeTag), nullptr) << block.label;
        EXPECT_EQ(Find(d.exif, metadata_blocks::kUserCommentTag), nullptr) << block.label;
        EXPECT_TRUE(d.interop.empty()) << block.label;
        break;
      }
    }
  }
  // Padding after a packet is no fault.
  ImageMetadata padded;
  padded.xmp = metadata_blocks::TitledPacket("padded") + std::string(3, '\0');
  CheckMetadata(&padded, [](const std::string& note) { ADD_FAILURE() << note; });
  EXPECT_EQ(padded.xmp, metadata_blocks::TitledPacket("padded"));
}

// Every cut and every single flipped byte of sound EXIF data and of a
// sound profile: checked without reading outside the block, and what stays
// reads cleanly.
TEST(MetadataChecks, EveryCutAndFlippedByteIsReadNoFurtherThanTheData) {
  const std::string exif = metadata_blocks::ExifStructure(metadata_blocks::ExifFault::None, false);
  const std::string profile = metadata_blocks::TestProfile("p");
  std::vector<ImageMetadata> variants;
  for (size_t n = 0; n < exif.size(); ++n) {
    variants.push_back(ImageMetadata{});
    variants.back().exif = exif.substr(0, n);
    variants.push_back(ImageMetadata{});
    variants.back().exif = exif;
    variants.back().exif[n] = char(~variants.back().exif[n]);
  }
  for (size_t n = 0; n < profile.size(); n += 3) {
    variants.push_back(ImageMetadata{});
    variants.back().iccProfile = profile.substr(0, n);
    variants.push_back(ImageMetadata{});
    variants.back().iccProfile = profile;
    variants.back().iccProfile[n] = char(0xFF);
  }
  for (ImageMetadata& m : variants) {
    CheckMetadata(&m, nullptr);
    ExifDirectories d;
    std::string damage;
    if (!m.exif.empty()) {
      EXPECT_TRUE(ParseExif(m.exif, &d, &damage) && damage.empty()) << damage;
    }
    if (!m.iccProfile.empty()) {
      EXPECT_EQ(IccProfileFault(m.iccProfile), "");
    }
  }
}

TEST(XmpFitting, SizesAndOrientationFixedPanoramaDescriptionDropped) {
  struct Case {
    const char* label;
    std::string in;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"attributes",
       "<rdf:Description xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
       "xmlns:GPano='http://ns.google.com/photos/1.0/panorama/' tiff:ImageWidth='8000' tiff:Orientation=\"6\" "
       "exif:PixelXDimension='8000' exif:PixelYDimension='4000' GPano:ProjectionType='equirectangular' "
       "GPano:FullPanoWidthPixels=\"8000\" exif:PixelXDimensionNote='8000'/>",
       {"tiff:ImageWidth='640'", "tiff:Orientation=\"1\"", "exif:PixelXDimension='640'",
        "exif:PixelYDimension='320'", "exif:PixelXDimensionNote='8000'",
        "xmlns:GPano='http://ns.google.com/photos/1.0/panorama/'"},
       {"GPano:ProjectionType", "GPano:FullPanoWidthPixels", "='8000' exif"}},
      {"elements",
       "<rdf:Description xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:P='http://ns.google.com/photos/1.0/panorama/'>"
       "<tiff:ImageLength>4000</tiff:ImageLength><P:ProjectionType>equirectangular</P:ProjectionType>"
       "<P:PoseHeadingDegrees>90</P:PoseHeadingDegrees><dc:title>tiff:ImageLength</dc:title></rdf:Description>",
       {"<tiff:ImageLength>320</tiff:ImageLength>", "<dc:title>tiff:ImageLength</dc:title>"},
       {"ProjectionType", "PoseHeadingDegrees", "4000"}},
      {"other prefixes only",
       "<rdf:Description xmlns:t='http://ns.adobe.com/tiff/1.0/' t:ImageWidth='8000' other:ImageWidth='8000'/>",
       {"t:ImageWidth='640'", "other:ImageWidth='8000'"},
       {}},
  };
  for (const Case& c : cases) {
    ImageMetadata m;
    m.xmp = c.in;
    const std::string out = MetadataForImage(m, 640, 320).xmp;
    for (const std::string& part : c.present) EXPECT_NE(out.find(part), std::string::npos) << c.label << ": " << out;
    for (const std::string& part : c.absent) EXPECT_EQ(out.find(part), std::string::npos) << c.label << ": " << out;
  }
}

// The pose of a turned panorama in the terms of its description: the
// heading and pitch of OUT's centre, and the roll about it.
TEST(PanoramaPoses, TheRunsTurnFollowsInsPose) {
  struct Case {
    const char* label;
    PanoramaPose in;
    double latitude, longitude, spin;
    PanoramaPose out;
  } cases[] = {
      {"no turn", {10, 5, -3}, 0, 0, 0, {10, 5, -3}},
      {"longitude adds to the heading, past north", {350, 0, 0}, 0, 20, 0, {10, 0, 0}},
      {"latitude raises the centre", {0, 0, 0}, 30, 0, 0, {0, 30, 0}},
      {"spin lowers OUT's left side: the horizon turns clockwise", {0, 0, 0}, 0, 0, 20, {0, 0, -20}},
      {"all three from a level pose", {10, 0, 0}, 30, 40, 20, {50, 30, -20}},
      {"a longitude half round from a raised pose looks down behind", {0, 20, 0}, 0, 180, 0, {180, -20, 0}},
      {"latitude from a rolled pose turns the heading", {0, 0, 90}, 30, 0, 0, {30, 0, 90}},
      {"latitude 90 looks straight up", {0, 0, 0}, 90, 0, 0, {0, 90, 0}},
  };
  for (const Case& c : cases) {
    const PanoramaPose out = TurnedPose(c.in, c.latitude, c.longitude, c.spin);
    EXPECT_NEAR(out.heading, c.out.heading, 1e-6) << c.label;
    EXPECT_NEAR(out.pitch, c.out.pitch, 1e-6) << c.label;
    EXPECT_NEAR(out.roll, c.out.roll, 1e-6) << c.label;
  }
}

// IN's panorama description (properties as attributes or as elements) on
// an OUT that is a whole equirectangular panorama, plain, turned, mirrored,
// and on one that is not.
TEST(XmpFitting, PanoramaDescriptionKeptUpToDateOnAWholeEquirectangularOut) {
  const std::string head =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
  const std::string tail = "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  const std::string attributes =
      head +
      "<rdf:Description rdf:about='' xmlns:GPano='http://ns.google.com/photos/1.0/panorama/' "
      "GPano:ProjectionType='equirectangular' GPano:FullPanoWidthPixels='8000' GPano:CroppedAreaImageWidthPixels='8000' "
      "GPano:PoseHeadingDegrees='350' GPano:InitialViewHeadingDegrees='90' GPano:CaptureSoftware='A &amp; B' "
      "GPano:LargestValidInteriorRectWidth='7000' GPano:SomethingElse='1'/>" +
      tail;
  const std::string elements =
      head +
      "<rdf:Description rdf:about='' xmlns:P='http://ns.google.com/photos/1.0/panorama/'>"
      "<P:ProjectionType>equirectangular</P:ProjectionType><P:PoseHeadingDegrees>350</P:PoseHeadingDegrees>"
      "<P:InitialViewHeadingDegrees>90</P:InitialViewHeadingDegrees><P:CaptureSoftware>A &amp; B</P:CaptureSoftware>"
      "</rdf:Description>" +
      tail;
  const std::string cropped =
      head +
      "<rdf:Description rdf:about='' xmlns:GPano='http://ns.google.com/photos/1.0/panorama/' "
      "GPano:FullPanoWidthPixels='8000' GPano:CroppedAreaImageWidthPixels='6000' GPano:PoseHeadingDegrees='0'/>" +
      tail;
  const OutputPanorama whole{true, true, 0, 0, 0};
  const OutputPanorama turned{true, true, 0, 20, 0};
  const OutputPanorama mirrored{true, false, 0, 0, 0};
  const OutputPanorama other{};
  const std::vector<std::string> sizes = {"GPano:ProjectionType=\"equirectangular\"", "GPano:FullPanoWidthPixels=\"640\"",
                                          "GPano:FullPanoHeightPixels=\"320\"",
                                          "GPano:CroppedAreaImageWidthPixels=\"640\"",
                                          "GPano:CroppedAreaImageHeightPixels=\"320\"",
                                          "GPano:CroppedAreaLeftPixels=\"0\"", "GPano:CroppedAreaTopPixels=\"0\"",
                                          "GPano:CaptureSoftware=\"A &amp; B\""};
  struct Case {
    const char* label;
    const std::string& in;
    OutputPanorama panorama;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"attributes, whole", attributes, whole, {"GPano:PoseHeadingDegrees=\"350\"", "GPano:InitialViewHeadingDegrees=\"90\""},
       {"8000", "LargestValidInteriorRect", "SomethingElse", "PosePitchDegrees"}},
      {"attributes, turned", attributes, turned,
       {"GPano:PoseHeadingDegrees=\"10\"", "GPano:PosePitchDegrees=\"0\"", "GPano:PoseRollDegrees=\"0\"",
        "GPano:InitialViewHeadingDegrees=\"90\""},
       {"8000", "350"}},
      {"elements, turned", elements, turned, {"GPano:PoseHeadingDegrees=\"10\"", "GPano:InitialViewHeadingDegrees=\"90\""},
       {"<P:ProjectionType>", "350"}},
      {"attributes, mirrored", attributes, mirrored, {}, {"PoseHeadingDegrees", "InitialViewHeadingDegrees"}},
      {"elements, another projection", elements, other, {}, {"ProjectionType", "PoseHeadingDegrees", "FullPano"}},
      {"a cropped panorama", cropped, whole, {}, {"ProjectionType", "PoseHeadingDegrees", "FullPano"}},
  };
  for (const Case& c : cases) {
    ImageMetadata m;
    m.xmp = c.in;
    const std::string out = MetadataForImage(m, 640, 320, c.panorama).xmp;
    EXPECT_EQ(XmlFault(out), "") << c.label << ": " << out;
    const bool kept = !c.present.empty();
    std::vector<std::string> present = c.present;
    if (kept) present.insert(present.end(), sizes.begin(), sizes.end());
    for (const std::string& part : present) EXPECT_NE(out.find(part), std::string::npos) << c.label << ": " << out;
    for (const std::string& part : c.absent) EXPECT_EQ(out.find(part), std::string::npos) << c.label << ": " << out;
  }
}

// A packet with a document type is never fitted, nor read past its start:
// the panorama's description that names an entity is not written out with
// the entity expanded, and the packet is not written at all.
TEST(XmpFitting, APacketWithADocumentTypeIsNotWritten) {
  const std::string described = metadata_blocks::WithDocumentType(
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:GPano='http://ns.google.com/photos/1.0/panorama/' "
      "GPano:ProjectionType='equirectangular' GPano:CaptureSoftware='&f;'/></rdf:RDF></x:xmpmeta>",
      metadata_blocks::NestedEntities());
  EXPECT_EQ(XmlFault(described), "a document type");
  EXPECT_EQ(XmpPacketFault(described), "has a document type (XMP has no place for one)");
  for (const OutputPanorama& panorama : {OutputPanorama{true, true, 0, 0, 0}, OutputPanorama{}}) {
    ImageMetadata m;
    m.xmp = described;
    EXPECT_EQ(MetadataForImage(m, 640, 320, panorama).xmp, "");
  }
  // Without one, an entity is no more than a reference to nothing.
  EXPECT_NE(XmlFault("<x:xmpmeta xmlns:x='adobe:ns:meta/'>&f;</x:xmpmeta>"), "");
}

TEST(Resolutions, PngMetresAsInchesWhereTheyAreWhole) {
  struct Case {
    uint32_t x, y;
    bool metres;
    Resolution expected;
  } cases[] = {
      {11811, 11811, true, {300, 300, ResolutionUnit::Inch}},
      {2835, 2835, true, {72, 72, ResolutionUnit::Inch}},
      {10000, 10000, true, {254, 254, ResolutionUnit::Inch}},
      {10050, 5000, true, {100.5, 50, ResolutionUnit::Centimetre}},
      {2, 1, false, {2, 1, ResolutionUnit::None}},
      {0, 100, true, {}},
  };
  for (const Case& c : cases) {
    const Resolution r = ResolutionFromPixelsPerMetre(c.x, c.y, c.metres);
    EXPECT_EQ(r.x, c.expected.x) << c.x;
    EXPECT_EQ(r.y, c.expected.y) << c.x;
    EXPECT_EQ(r.unit, c.expected.unit) << c.x;
  }
}

}  // namespace
