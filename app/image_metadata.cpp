/*
 * Reads, checks and rewrites EXIF data, which is a small TIFF: a header, IFD0, and the Exif, GPS
 * and Interop directories that IFD0's pointer tags lead to. It also checks a colour profile's
 * header and tag table, and converts resolutions. ParseExif reads each directory through
 * ReadTiffDirectory, which leaves out damaged tags and holds every value little-endian.
 * SerializeExif writes the directories back as a little-endian TIFF, with IFD0 at offset 8 and the
 * sub-directories after it; each pointer is filled in once the sizes before it are known.
 * MetadataForImage fits EXIF and XMP to an output's size, and CheckMetadata drops or rebuilds
 * damaged parts and reports each change through its note.
 */
#include "app/image_metadata.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/xmp_packets.h"

namespace {

// What one directory may hold at most: more is taken for a damaged or
// hostile file, and the directory is not read.
constexpr uint32_t kMostTags = 4096;
// The sum of one directory's value bytes (16 MiB); passing it refuses the whole directory, not
// just the tag.
constexpr uint64_t kMostDirectoryBytes = uint64_t(16) << 20;

// A colour profile: its header, then the count of its tags and their table,
// 12 bytes a tag (signature, offset, size).
constexpr uint64_t kIccTableStart = 132;
// The profile's signature sits at byte 36, and its tag count at byte 128, just before the table.
constexpr uint64_t kIccSignatureAt = 36;
constexpr uint64_t kIccTagBytes = 12;

// TIFF field type numbers; RATIONAL (5) and IFD (13) appear below as literals.
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeAscii = 2;

// Bytes of one value of the type, 0 for an unknown type.
uint32_t TypeBytes(uint16_t type) {
  // Example: three SHORTs take 2 × 3 = 6 bytes, more than the 4 an entry holds, so the value lies
  // at an offset.
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;        // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

// The size of the units whose bytes turn when the byte order changes.
uint32_t SwapUnit(uint16_t type) {
  switch (type) {
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: case 5: case 10: return 4;  // a rational is two longs
    case 12: return 8;
    default: return 1;
  }
}

// Reverses each unit in place, so a big-endian SHORT 01 02 becomes 02 01; single bytes and data
// that is already little-endian stay as they are.
void ToLittleEndian(uint16_t type, bool bigEndian, std::string* value) {
  const uint32_t unit = SwapUnit(type);
  if (!bigEndian || unit == 1) return;
  for (size_t at = 0; at + unit <= value->size(); at += unit)
    std::reverse(value->begin() + long(at), value->begin() + long(at + unit));
}

// Reads up to 4 bytes as an unsigned number: 12 34 gives 0x1234 big-endian and 0x3412
// little-endian.
uint32_t Get(const uint8_t* p, int bytes, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
  return v;
}

// Values are already little-endian once read; a value shorter than 4 bytes gives 0.
uint32_t LittleLong(const std::string& value) {
  return value.size() < 4 ? 0 : Get(reinterpret_cast<const uint8_t*>(value.data()), 4, false);
}

// The offset a pointer tag holds (LONG or IFD, one value).
bool PointerValue(const ExifTag& tag, uint64_t* offset) {
  if ((tag.type != kTypeLong && tag.type != 13) || tag.count != 1) return false;
  *offset = LittleLong(tag.value);
  return true;
}

// The value is stored little-endian, as parsed values are, and inline, so filling in a placeholder
// later never changes a directory's size.
ExifTag LongTag(uint16_t tag, uint32_t value) {
  ExifTag t{tag, kTypeLong, 1, std::string(4, '\0')};
  for (int i = 0; i < 4; ++i) t.value[size_t(i)] = char((value >> (8 * i)) & 0xFF);
  return t;
}

void Put(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

// Rounds up to an even count (5 becomes 6), so each value starts on an even offset.
uint64_t Padded(uint64_t bytes) { return (bytes + 1) & ~uint64_t(1); }

// The bytes a directory of these tags takes, its values included.
uint64_t DirectoryBytes(const std::vector<ExifTag>& tags) {
  // 2 bytes of count, 12 per entry and 4 for the next-directory offset, plus the values too long
  // to sit inline. Example: two tags, one with a 10-byte value: 2 + 24 + 4 + 10 = 40.
  uint64_t bytes = 2 + 12 * uint64_t(tags.size()) + 4;
  for (const ExifTag& t : tags)
    if (t.value.size() > 4) bytes += Padded(t.value.size());
  return bytes;
}

// The directory at file offset `at`, its larger values right after it; no
// next directory.
void WriteDirectory(std::vector<ExifTag> tags, uint64_t at, std::string* out) {
  // Entries go in ascending tag order; the stable sort keeps duplicates in their given order.
  std::stable_sort(tags.begin(), tags.end(), [](const ExifTag& a, const ExifTag& b) { return a.tag < b.tag; });
  // The first long value goes just past the entries. This must agree with DirectoryBytes, or the
  // offsets SerializeSubDirectories planned would point at the wrong bytes.
  uint64_t data = at + 2 + 12 * uint64_t(tags.size()) + 4;
  Put(out, uint32_t(tags.size()), 2);
  std::string values;
  for (const ExifTag& t : tags) {
    Put(out, t.tag, 2);
    Put(out, t.type, 2);
    Put(out, t.count, 4);
    if (t.value.size() <= 4) {
      out->append(t.value);
      out->append(4 - t.value.size(), '\0');
    } else {
      Put(out, uint32_t(data), 4);
      values.append(t.value);
      // The padding matches Padded, so `data` keeps tracking where the next value lands.
      if (t.value.size() % 2 != 0) values.push_back('\0');
      data += Padded(t.value.size());
    }
  }
  Put(out, 0, 4);
  out->append(values);
}

// Replaces the first tag with the same number, otherwise appends it.
void SetTag(std::vector<ExifTag>* tags, const ExifTag& tag) {
  for (ExifTag& t : *tags) {
    if (t.tag == tag.tag) {
      t = tag;
      return;
    }
  }
  tags->push_back(tag);
}

ExifTag RationalTag(uint16_t tag, double value) {
  // Whole numbers stay whole; others keep three decimals.
  const uint32_t denominator = std::fabs(value - std::round(value)) < 1e-9 ? 1 : 1000;
  const double scaled = std::round(value * denominator);
  const uint32_t numerator = scaled < 1.0 ? 1u : (scaled > 4294967295.0 ? 4294967295u : uint32_t(scaled));
  ExifTag t{tag, 5, 1, {}};
  Put(&t.value, numerator, 4);
  Put(&t.value, denominator, 4);
  return t;
}

std::string FitExif(const std::string& exif, int32_t width, int32_t height, const Resolution& resolution) {
  if (exif.empty()) return exif;
  ExifDirectories d;
  // EXIF that cannot be parsed is left out of the output entirely.
  if (!ParseExif(exif, &d)) return {};
  // IFD0's layout tags, its orientation, and profile and XMP copies that the
  // file carries in their own places.
  d.image = WithoutTags(d.image, {0x100, 0x101, 0x102, 0x103, 0x106, 0x111, 0x112, 0x115, 0x116, 0x117, 0x11C, 0x142,
                              0x143, 0x144, 0x145, 0x152, 0x153, 0x201, 0x202, 0x2BC, 0x8773});
  // The subject area and location, and the unique id of IN.
  d.exif = WithoutTags(d.exif, {0x9214, 0xA214, 0xA420});
  // Pixel dimensions are written only into an Exif directory that already exists; none is created
  // for them.
  if (!d.exif.empty()) {
    SetTag(&d.exif, LongTag(0xA002, uint32_t(width)));
    SetTag(&d.exif, LongTag(0xA003, uint32_t(height)));
  }
  if (resolution.known()) {
    SetTag(&d.image, RationalTag(0x11A, resolution.x));
    SetTag(&d.image, RationalTag(0x11B, resolution.y));
    const uint32_t unit =
        resolution.unit == ResolutionUnit::Inch ? 2 : (resolution.unit == ResolutionUnit::Centimetre ? 3 : 1);
    ExifTag t{0x128, kTypeShort, 1, {}};
    Put(&t.value, unit, 2);
    SetTag(&d.image, t);
  }
  // With every directory empty, no EXIF is written at all rather than a bare header.
  if (d.image.empty() && d.exif.empty() && d.gps.empty()) return {};
  return SerializeExif(d);
}

}  // namespace

// Keeps order and drops every tag with a listed number, duplicates included.
std::vector<ExifTag> WithoutTags(const std::vector<ExifTag>& tags, std::initializer_list<uint16_t> dropped) {
  std::vector<ExifTag> kept;
  for (const ExifTag& t : tags)
    if (std::find(dropped.begin(), dropped.end(), t.tag) == dropped.end()) kept.push_back(t);
  return kept;
}

// Returns false only when the directory itself is unusable (out of range, too many tags, values
// over the limit), possibly with some tags already pushed. A single bad tag is skipped and noted,
// and only the first damage message is kept.
bool ReadTiffDirectory(const TiffBytesReader& read, uint64_t length, bool bigEndian, uint64_t offset,
                       std::vector<ExifTag>* tags, std::string* damage) {
  tags->clear();
  auto damaged = [&](const std::string& what) {
    if (damage && damage->empty()) *damage = what;
    return false;
  };
  uint8_t head[2];
  if (offset + 2 > length || !read(offset, 2, head)) return damaged("a directory lies outside the data");
  const uint32_t count = Get(head, 2, bigEndian);
  if (count > kMostTags) return damaged("a directory claims " + std::to_string(count) + " tags");
  // The count was capped at 4096 before this multiplication and the allocation below.
  if (offset + 2 + 12 * uint64_t(count) > length) return damaged("a directory runs past the end of the data");
  std::vector<uint8_t> entries(size_t(12) * count);
  if (count > 0 && !read(offset + 2, entries.size(), entries.data()))
    return damaged("a directory runs past the end of the data");
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + size_t(12) * i;
    ExifTag t;
    t.tag = uint16_t(Get(e, 2, bigEndian));
    t.type = uint16_t(Get(e + 2, 2, bigEndian));
    t.count = Get(e + 4, 4, bigEndian);
    // Computed in 64 bits, so a count near 2^32 times 8 bytes cannot overflow.
    const uint64_t bytes = uint64_t(TypeBytes(t.type)) * t.count;
    if (TypeBytes(t.type) == 0) {  // a type this reader does not know: the tag is left out
      damaged("a tag of unknown type " + std::to_string(t.type));
      continue;
    }
    // A value the data cannot hold (a count too large for it, an offset
    // past its end) is left out before memory is taken for it.
    const uint64_t at = bytes <= 4 ? 0 : Get(e + 8, 4, bigEndian);
    if (bytes > 4 && (bytes > length || at + bytes > length)) {
      damaged(bytes > length ? "a tag counts more values than the data holds" : "a value lies outside the data");
      continue;
    }
    total += bytes;
    if (total > kMostDirectoryBytes) return damaged("a directory's values pass 16 MiB");
    t.value.resize(size_t(bytes));
    if (bytes <= 4) {
      std::memcpy(t.value.data(), e + 8, size_t(bytes));
    } else if (!read(at, size_t(bytes), reinterpret_cast<uint8_t*>(t.value.data()))) {
      damaged("a value cannot be read");
      continue;
    }
    // Once swapped, values read the same whatever the file's byte order was, which LittleLong and
    // ExifResolution rely on.
    ToLittleEndian(t.type, bigEndian, &t.value);
    tags->push_back(std::move(t));
  }
  return true;
}

// Fails only on a missing header or an unreadable IFD0; later damage is noted in `damage` and
// parsing goes on.
bool ParseExif(const std::string& exif, ExifDirectories* d, std::string* damage) {
  *d = ExifDirectories{};
  auto damaged = [&](const std::string& what) {
    if (damage && damage->empty()) *damage = what;
  };
  if (exif.size() < 8) {
    damaged("shorter than a TIFF header");
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(exif.data());
  const bool big = std::memcmp(bytes, "MM\0*", 4) == 0;
  if (!big && std::memcmp(bytes, "II*\0", 4) != 0) {
    damaged("no TIFF header");
    return false;
  }
  const TiffBytesReader read = [&](uint64_t offset, size_t size, uint8_t* out) {
    if (offset + size > exif.size()) return false;
    std::memcpy(out, bytes + offset, size);
    return true;
  };
  const uint64_t length = exif.size();
  // The header's second word is the offset of IFD0.
  const uint64_t first = Get(bytes + 4, 4, big);
  if (!ReadTiffDirectory(read, length, big, first, &d->image, damage)) return false;
  // The next directory (the thumbnail's) is never read, but a pointer past
  // the end marks the data as damaged.
  uint8_t word[4];
  // This check only records damage and never changes the result.
  if (read(first, 2, word)) {
    const uint64_t nextAt = first + 2 + 12 * uint64_t(Get(word, 2, big));
    if (read(nextAt, 4, word) && Get(word, 4, big) >= length) damaged("the next directory lies outside the data");
  }
  // Each pointer is followed once, and never to a directory already read: a
  // directory that points back is left out.
  std::vector<uint64_t> visited{first};
  // Every tag carrying the pointer number is followed; ReadTiffDirectory clears `into` first, so a
  // later duplicate replaces the earlier one's tags.
  auto follow = [&](const std::vector<ExifTag>& from, uint16_t pointer, std::vector<ExifTag>* into) {
    for (const ExifTag& t : from) {
      if (t.tag != pointer) continue;
      uint64_t offset = 0;
      if (!PointerValue(t, &offset)) {
        damaged("a directory pointer of the wrong type");
      } else if (std::find(visited.begin(), visited.end(), offset) != visited.end()) {
        damaged("directories point at each other");
      } else {
        visited.push_back(offset);
        // A sub-directory that fails is kept empty rather than half-filled.
        if (!ReadTiffDirectory(read, length, big, offset, into, damage)) into->clear();
      }
    }
  };
  follow(d->image, kExifIfdTag, &d->exif);
  follow(d->image, kGpsIfdTag, &d->gps);
  // Interop is followed only after Exif has been read, since its pointer lives there.
  follow(d->exif, kInteropIfdTag, &d->interop);
  // Old pointer tags are dropped because their offsets mean nothing after a rewrite; SerializeExif
  // adds fresh ones.
  d->image = WithoutTags(d->image, {kExifIfdTag, kGpsIfdTag});
  d->exif = WithoutTags(d->exif, {kInteropIfdTag});
  d->gps = WithoutTags(d->gps, {kInteropIfdTag});
  return true;
}

// Lays out Exif, then Interop, then GPS from the file offset `base`. An Interop directory is
// written only alongside Exif, and the offset of any absent directory stays 0.
std::string SerializeSubDirectories(const ExifDirectories& d, uint64_t base, uint64_t* exifOffset,
                                    uint64_t* gpsOffset) {
  std::vector<ExifTag> exif = d.exif;
  *exifOffset = 0;
  *gpsOffset = 0;
  const bool withInterop = !d.exif.empty() && !d.interop.empty();
  // This placeholder makes Exif's size include the pointer entry before the pointer's target
  // offset is known.
  if (withInterop) exif.push_back(LongTag(kInteropIfdTag, 0));  // placed below
  uint64_t at = base;
  if (!exif.empty()) {
    *exifOffset = at;
    at += DirectoryBytes(exif);
  }
  const uint64_t interopOffset = at;
  if (withInterop) {
    // The placeholder is the last tag, since it was pushed last.
    exif.back() = LongTag(kInteropIfdTag, uint32_t(interopOffset));
    at += DirectoryBytes(d.interop);
  }
  if (!d.gps.empty()) *gpsOffset = at;
  std::string out;
  if (!exif.empty()) WriteDirectory(exif, *exifOffset, &out);
  if (withInterop) WriteDirectory(d.interop, interopOffset, &out);
  if (!d.gps.empty()) WriteDirectory(d.gps, *gpsOffset, &out);
  return out;
}

// Always writes little-endian with IFD0 at offset 8, whatever order the source used.
std::string SerializeExif(const ExifDirectories& d) {
  std::vector<ExifTag> image = d.image;
  // The pointers take their places in IFD0 first, so that its size is known.
  if (!d.exif.empty()) image.push_back(LongTag(kExifIfdTag, 0));
  if (!d.gps.empty()) image.push_back(LongTag(kGpsIfdTag, 0));
  const uint64_t imageOffset = 8;
  uint64_t exifOffset = 0, gpsOffset = 0;
  const std::string sub = SerializeSubDirectories(d, imageOffset + DirectoryBytes(image), &exifOffset, &gpsOffset);
  for (ExifTag& t : image) {
    if (t.tag == kExifIfdTag) t = LongTag(kExifIfdTag, uint32_t(exifOffset));
    if (t.tag == kGpsIfdTag) t = LongTag(kGpsIfdTag, uint32_t(gpsOffset));
  }
  std::string out("II*\0", 4);
  Put(&out, uint32_t(imageOffset), 4);
  WriteDirectory(image, imageOffset, &out);
  out += sub;
  return out;
}

std::string AsciiValue(const ExifTag& tag) {
  std::string text = tag.value;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The terminating NUL counts in the tag's count: "abc" gives a count of 4.
ExifTag AsciiTag(uint16_t tag, const std::string& text) {
  std::string value = text;
  value.push_back('\0');
  return ExifTag{tag, kTypeAscii, uint32_t(value.size()), value};
}

// The profile and resolution are copied unchanged; only EXIF and XMP are fitted to the new size.
ImageMetadata MetadataForImage(const ImageMetadata& metadata, int32_t width, int32_t height,
                               const OutputPanorama& panorama) {
  ImageMetadata fitted = metadata;
  fitted.exif = FitExif(metadata.exif, width, height, metadata.resolution);
  fitted.xmp = FitXmp(metadata.xmp, width, height, panorama);
  return fitted;
}

// An empty answer means no fault was found. Sizes and offsets are read big-endian, and each 32-bit
// sum of offset and size fits in 64 bits.
std::string IccProfileFault(const std::string& profile) {
  const auto* p = reinterpret_cast<const uint8_t*>(profile.data());
  const uint64_t size = profile.size();
  if (size < kIccTableStart) return "it is shorter than a profile's header";
  const uint64_t declared = Get(p, 4, true);
  if (declared != size)
    return "its header gives " + std::to_string(declared) + " bytes, it holds " + std::to_string(size);
  if (std::memcmp(p + kIccSignatureAt, "acsp", 4) != 0) return "it has no profile signature";
  const uint64_t count = Get(p + kIccTableStart - 4, 4, true);
  // 12 × count stays within 64 bits even for the largest 32-bit count.
  if (kIccTableStart + kIccTagBytes * count > size)
    return "its table of " + std::to_string(count) + " tags does not fit in it";
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = p + kIccTableStart + kIccTagBytes * i;
    const uint64_t offset = Get(entry + 4, 4, true), bytes = Get(entry + 8, 4, true);
    if (offset + bytes > size) return "a tag lies outside it";
  }
  return {};
}

// EXIF, profile and XMP are checked independently, in that order; `note` may be empty.
void CheckMetadata(ImageMetadata* m, const MetadataNote& note) {
  auto tell = [&](const std::string& text) {
    if (note) note(text);
  };
  if (!m->exif.empty()) {
    ExifDirectories d;
    std::string damage;
    if (!ParseExif(m->exif, &d, &damage)) {
      tell("the EXIF data is damaged (" + damage + "); left out");
      m->exif.clear();
    } else if (!damage.empty()) {
      const bool any = !d.image.empty() || !d.exif.empty() || !d.gps.empty();
      tell("the EXIF data is damaged (" + damage + "); " +
           (any ? "only the tags that read cleanly are kept" : "left out"));
      m->exif = any ? SerializeExif(d) : std::string();
    }
  }
  if (!m->iccProfile.empty()) {
    const std::string fault = IccProfileFault(m->iccProfile);
    if (!fault.empty()) {
      tell("the colour profile is damaged (" + fault + "); left out");
      m->iccProfile.clear();
    }
  }
  while (!m->xmp.empty() && m->xmp.back() == '\0') m->xmp.pop_back();
  if (!m->xmp.empty()) {
    const std::string fault = XmpPacketFault(m->xmp);
    if (!fault.empty()) {
      tell("the XMP packet " + fault + "; left out");
      m->xmp.clear();
    }
  }
}

Resolution ExifResolution(const std::string& exif) {
  Resolution r;
  ExifDirectories d;
  if (exif.empty() || !ParseExif(exif, &d)) return r;
  // The default unit when no tag names one; unit codes other than 1 and 3 also read as inch.
  uint32_t unit = 2;  // inches, when the data names none
  for (const ExifTag& t : d.image) {
    const auto* v = reinterpret_cast<const uint8_t*>(t.value.data());
    // Only a single RATIONAL counts; a zero denominator yields 0.
    if ((t.tag == 0x11A || t.tag == 0x11B) && t.type == 5 && t.count == 1) {
      const uint32_t denominator = Get(v + 4, 4, false);
      (t.tag == 0x11A ? r.x : r.y) = denominator == 0 ? 0.0 : double(Get(v, 4, false)) / denominator;
    }
    if (t.tag == 0x128 && t.type == kTypeShort && t.count == 1) unit = Get(v, 2, false);
  }
  r.unit = unit == 3 ? ResolutionUnit::Centimetre : (unit == 1 ? ResolutionUnit::None : ResolutionUnit::Inch);
  // A resolution that is not known is reset to the default.
  if (!r.known()) r = Resolution{};
  return r;
}

// Only centimetres convert: 118.11 × 2.54 ≈ 300; inch and none pass through unchanged.
double PixelsPerInch(double value, ResolutionUnit unit) {
  return unit == ResolutionUnit::Centimetre ? value * 2.54 : value;
}

// With `metres` false, the values are kept as a bare ratio in the default unit. Example: 11811
// px/m × 0.0254 = 299.9994, within 0.05 of 300, giving 300 per inch; 4000 px/m gives 101.6, not
// near a whole number, so it becomes 40 per centimetre.
Resolution ResolutionFromPixelsPerMetre(uint32_t x, uint32_t y, bool metres) {
  Resolution r;
  // A zero on either axis gives the default Resolution.
  if (x == 0 || y == 0) return r;
  if (!metres) {
    r.x = x;
    r.y = y;
    return r;
  }
  const double dpiX = x * 0.0254, dpiY = y * 0.0254;
  if (std::fabs(dpiX - std::round(dpiX)) < 0.05 && std::fabs(dpiY - std::round(dpiY)) < 0.05) {
    r.x = std::round(dpiX);
    r.y = std::round(dpiY);
    r.unit = ResolutionUnit::Inch;
  } else {
    r.x = x / 100.0;
    r.y = y / 100.0;
    r.unit = ResolutionUnit::Centimetre;
  }
  return r;
}
