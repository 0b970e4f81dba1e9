// Metadata blocks for the tests, sound and damaged as broken or hostile
// files damage them: EXIF data (directories that point at each other,
// values outside the data, counts too large for it, data cut short), colour
// profiles (a size that is not theirs, an absurd count of tags, a tag
// outside) and XMP packets (not XML, cut short). Each comes with what a
// reader is to keep of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace metadata_blocks {

inline void Be32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((v >> shift) & 0xFF));
}
inline void Le16(std::string* out, uint32_t v) {
  for (int i = 0; i < 2; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}
inline void Le32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

inline int32_t Fixed(double v) { return int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// A small ICC profile of an RGB display: a header, a description (which
// readers show as its name) and a white point.
inline std::string TestProfile(const std::string& description) {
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

inline std::string WithBe32At(std::string bytes, size_t at, uint32_t v) {
  std::string word;
  Be32(&word, v);
  return bytes.replace(at, 4, word);
}

// --- EXIF --------------------------------------------------------------------------

// How the EXIF directory of the test data is damaged.
enum class ExifFault { None, LoopBack, OffsetOutside, HugeCount, CutShort };

constexpr uint16_t kMakeTag = 0x010F;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kExposureTimeTag = 0x829A;
constexpr uint16_t kUserCommentTag = 0x9286;
constexpr uint16_t kInteropTag = 0xA005;
constexpr char kMake[] = "Camera";
constexpr char kDateTimeOriginal[] = "2021:05:06 07:08:09";

struct TiffEntry {
  uint16_t tag, type;
  uint32_t count, value;  // inline value or offset
};

inline void PutDirectory(std::string* out, const std::vector<TiffEntry>& entries) {
  Le16(out, uint32_t(entries.size()));
  for (const TiffEntry& e : entries) {
    Le16(out, e.tag);
    Le16(out, e.type);
    Le32(out, e.count);
    if (e.type == 3 && e.count == 1) {
      Le16(out, e.value);
      Le16(out, 0);
    } else {
      Le32(out, e.value);
    }
  }
  Le32(out, 0);  // no next directory
}

// A little-endian TIFF structure: IFD0 with Make and a pointer to the EXIF
// directory, which holds DateTimeOriginal and, by the fault, ExposureTime
// (1/250), an interoperability pointer back to IFD0, a UserComment whose
// value lies far past the end, or an ExposureTime of a billion values; or
// the data cut in the middle of the EXIF directory. With `imageTags`, IFD0
// also describes an 8 x 4 grey picture, and the structure is a whole TIFF
// file (its EXIF directory last, so that a cut ends the file there).
inline std::string ExifStructure(ExifFault fault, bool imageTags) {
  constexpr uint32_t kWidth = 8, kHeight = 4;
  std::vector<TiffEntry> image;
  if (imageTags) {
    image = {{256, 3, 1, kWidth}, {257, 3, 1, kHeight}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
             {273, 4, 1, 0},      {277, 3, 1, 1},       {278, 3, 1, kHeight}, {279, 4, 1, kWidth * kHeight}};
  }
  image.push_back({kMakeTag, 2, uint32_t(sizeof kMake), 0});
  image.push_back({0x8769, 4, 1, 0});
  const uint32_t ifd0 = 8;
  const uint32_t makeAt = ifd0 + 2 + 12 * uint32_t(image.size()) + 4;
  const uint32_t stripAt = makeAt + 8;
  const uint32_t exifAt = stripAt + (imageTags ? kWidth * kHeight : 0);
  std::vector<TiffEntry> exif = {{kDateTimeOriginalTag, 2, uint32_t(sizeof kDateTimeOriginal), 0}};
  switch (fault) {
    case ExifFault::None:
    case ExifFault::CutShort: exif.push_back({kExposureTimeTag, 5, 1, 0}); break;
    case ExifFault::LoopBack: exif.push_back({kInteropTag, 4, 1, ifd0}); break;
    case ExifFault::OffsetOutside: exif.push_back({kUserCommentTag, 7, 40, 0x7FFFFFF0}); break;
    case ExifFault::HugeCount: exif.push_back({kExposureTimeTag, 5, 0x40000000, 0}); break;
  }
  const uint32_t valuesAt = exifAt + 2 + 12 * uint32_t(exif.size()) + 4;
  exif[0].value = valuesAt;
  if (exif[1].tag == kExposureTimeTag) exif[1].value = valuesAt + 20;
  for (TiffEntry& e : image) {
    if (e.tag == kMakeTag) e.value = makeAt;
    if (e.tag == 0x8769) e.value = exifAt;
    if (e.tag == 273) e.value = stripAt;
  }
  std::string out("II*\0", 4);
  Le32(&out, ifd0);
  PutDirectory(&out, image);
  out += std::string(kMake, sizeof kMake) + '\0';
  for (uint32_t i = 0; imageTags && i < kWidth * kHeight; ++i) out.push_back(char(i * 8));
  PutDirectory(&out, exif);
  out += std::string(kDateTimeOriginal, sizeof kDateTimeOriginal);
  Le32(&out, 1);
  Le32(&out, 250);
  if (fault == ExifFault::CutShort) out.resize(exifAt + 2 + 6);
  return out;
}

// --- XMP ---------------------------------------------------------------------------

inline std::string TitledPacket(const std::string& title) {
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         " <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
         "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" +
         title +
         "</rdf:li></rdf:Alt></dc:title>\n"
         " </rdf:Description>\n"
         "</rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end='w'?>";
}

// The packet with a document type put before its root: `declarations` as
// they stand ("SYSTEM '...'" or "[<!ENTITY ...>]").
inline std::string WithDocumentType(const std::string& packet, const std::string& declarations) {
  const size_t root = packet.find("<x:xmpmeta");
  return packet.substr(0, root) + "<!DOCTYPE x:xmpmeta " + declarations + ">\n" + packet.substr(root);
}

// Entities six levels deep, each ten of the one below: "&f;" stands for
// 100,000 copies of "lol".
inline std::string NestedEntities() {
  std::string declarations = "[\n<!ENTITY a \"lol\">\n";
  for (char level = 'b'; level <= 'f'; ++level) {
    declarations += std::string("<!ENTITY ") + level + " \"";
    for (int k = 0; k < 10; ++k) declarations += std::string("&") + char(level - 1) + ";";
    declarations += "\">\n";
  }
  return declarations + "]";
}

// --- the table ---------------------------------------------------------------------

enum class BlockKind { Exif, Profile, Xmp };

// What a reader keeps of a block.
enum class Kept {
  Whole,     // the block as it is
  Rebuilt,   // EXIF: Make and DateTimeOriginal, not the damaged tag
  MakeOnly,  // EXIF: IFD0 alone (the EXIF directory cannot be read)
  Nothing,
};

struct Block {
  const char* label;
  BlockKind kind;
  std::string bytes;  // EXIF as a TIFF structure
  Kept kept;
  const char* note;  // what the note on the damage says; empty for a sound block
  ExifFault exifFault = ExifFault::None;
};

constexpr char kTitle[] = "A sound packet";

inline std::vector<Block> Blocks() {
  const std::string profile = TestProfile("Orbalix test profile");
  const std::string packet = TitledPacket(kTitle);
  auto exif = [](const char* label, ExifFault fault, Kept kept, const char* note) {
    return Block{label, BlockKind::Exif, ExifStructure(fault, false), kept, note, fault};
  };
  return {
      exif("EXIF: sound", ExifFault::None, Kept::Whole, ""),
      exif("EXIF: directories that point at each other", ExifFault::LoopBack, Kept::Rebuilt,
           "the EXIF data is damaged (directories point at each other); only the tags that read cleanly are kept"),
      exif("EXIF: a value far past the end", ExifFault::OffsetOutside, Kept::Rebuilt,
           "the EXIF data is damaged (a value lies outside the data)"),
      exif("EXIF: a count of a billion rationals", ExifFault::HugeCount, Kept::Rebuilt,
           "the EXIF data is damaged (a tag counts more values than the data holds)"),
      exif("EXIF: cut in its EXIF directory", ExifFault::CutShort, Kept::MakeOnly,
           "the EXIF data is damaged (a directory runs past the end of the data)"),
      {"EXIF: no TIFF header", BlockKind::Exif, "MM\x01\x02 and nothing more", Kept::Nothing,
       "the EXIF data is damaged (no TIFF header); left out"},
      {"profile: sound", BlockKind::Profile, profile, Kept::Whole, ""},
      {"profile: a size that is not its own", BlockKind::Profile,
       WithBe32At(profile, 0, uint32_t(profile.size() + 64)), Kept::Nothing,
       "the colour profile is damaged (its header gives"},
      {"profile: 268 million tags", BlockKind::Profile, WithBe32At(profile, 128, 0x10000000u), Kept::Nothing,
       "the colour profile is damaged (its table of 268435456 tags does not fit in it); left out"},
      {"profile: a tag outside", BlockKind::Profile, WithBe32At(profile, 132 + 4, uint32_t(profile.size() - 8)),
       Kept::Nothing, "the colour profile is damaged (a tag lies outside it); left out"},
      {"XMP: sound", BlockKind::Xmp, packet, Kept::Whole, ""},
      {"XMP: not XML", BlockKind::Xmp, "not XML at all <", Kept::Nothing, "the XMP packet is not well-formed XML ("},
      {"XMP: cut short", BlockKind::Xmp, packet.substr(0, packet.size() * 3 / 5), Kept::Nothing,
       "the XMP packet is not well-formed XML ("},
      // XMP has no place for a document type: one is never read.
      {"XMP: a document type of nested entities", BlockKind::Xmp,
       WithDocumentType(TitledPacket("&f;"), NestedEntities()), Kept::Nothing,
       "the XMP packet has a document type (XMP has no place for one); left out"},
      {"XMP: a document type naming an outside file", BlockKind::Xmp,
       WithDocumentType(TitledPacket(kTitle), "SYSTEM 'file:///etc/hostname'"), Kept::Nothing,
       "the XMP packet has a document type (XMP has no place for one); left out"},
  };
}

}  // namespace metadata_blocks
