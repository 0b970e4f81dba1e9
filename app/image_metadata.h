// What a host keeps with a document besides its pixels: the colour profile,
// the EXIF and XMP data and the resolution. The readers fill it from the
// file, the writers put it into every format that can hold it. Before it is
// written it is fitted to the written image: what described IN's pixels and
// no longer holds for a reprojected picture is fixed or dropped (see
// MetadataForImage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

enum class ResolutionUnit { None, Inch, Centimetre };  // None: only the shape of the pixels

struct Resolution {
  double x = 0;  // pixels a unit; 0 when the file gives none
  double y = 0;
  ResolutionUnit unit = ResolutionUnit::None;
  bool known() const { return x > 0 && y > 0; }
};

struct ImageMetadata {
  std::string iccProfile;  // the ICC profile as it is stored
  std::string exif;        // EXIF as a TIFF structure ("II*\0" or "MM\0*", offsets from its start), as PNG holds it
  std::string xmp;         // the XMP packet
  Resolution resolution;
};

// --- EXIF as tags ------------------------------------------------------------------

// One tag of an image file directory, its value in little-endian order.
struct ExifTag {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::string value;
};

// The directories of EXIF data that are kept: the image's own (IFD0), the
// EXIF directory, the GPS directory and the interoperability directory.
// The thumbnail's directory (IFD1) is never read.
struct ExifDirectories {
  std::vector<ExifTag> image;
  std::vector<ExifTag> exif;
  std::vector<ExifTag> gps;
  std::vector<ExifTag> interop;
};

// The tags that point to the other directories; they are made anew when the
// directories are written.
constexpr uint16_t kExifIfdTag = 0x8769;
constexpr uint16_t kGpsIfdTag = 0x8825;
constexpr uint16_t kInteropIfdTag = 0xA005;

// Reads `size` bytes at `offset` of a TIFF structure into `out`; false when
// they are not all there.
using TiffBytesReader = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;

// The tags of the directory at `offset` of a classic TIFF structure of
// `length` bytes; false when it cannot be read whole. A directory holds at
// most a few thousand tags and a few megabytes of values. A tag that cannot
// be read (of an unknown type, its value outside the data) is left out.
// `damage`, when given and empty, gets what was first found wrong.
bool ReadTiffDirectory(const TiffBytesReader& read, uint64_t length, bool bigEndian, uint64_t offset,
                       std::vector<ExifTag>* tags, std::string* damage = nullptr);
// EXIF data (a TIFF structure) as its directories; false when it is not one
// or its first directory cannot be read. Tags and directories that cannot be
// read are left out, as is a directory that a pointer finds a second time
// (directories that point at each other); `damage` as above.
bool ParseExif(const std::string& exif, ExifDirectories* directories, std::string* damage = nullptr);
// The directories as a little-endian TIFF structure.
std::string SerializeExif(const ExifDirectories& directories);
// The EXIF and GPS directories (and the interoperability directory the EXIF
// one points to) as they sit at `base` of a little-endian TIFF file; their
// offsets in the file (0 for one that is empty).
std::string SerializeSubDirectories(const ExifDirectories& directories, uint64_t base, uint64_t* exifOffset,
                                    uint64_t* gpsOffset);

// The tags without those numbered in `dropped`.
std::vector<ExifTag> WithoutTags(const std::vector<ExifTag>& tags, std::initializer_list<uint16_t> dropped);

// The value of an ASCII tag, without its final NUL.
std::string AsciiValue(const ExifTag& tag);
ExifTag AsciiTag(uint16_t tag, const std::string& text);

// --- checking what a file holds -----------------------------------------------------

using MetadataNote = std::function<void(const std::string& note)>;

// Checks the blocks a reader found before they are kept, telling `note` of
// what was wrong ("the EXIF data is damaged (...); left out"):
// - EXIF that is not a TIFF structure, or whose first directory cannot be
//   read, goes; EXIF with tags or directories that cannot be read is made
//   anew from the tags that read cleanly.
// - A colour profile goes unless its header gives its size, carries the
//   profile signature and has a table of tags that lies inside it.
// - An XMP packet goes unless it is well-formed XML (trailing NULs, which
//   some writers pad it with, are taken off first).
void CheckMetadata(ImageMetadata* metadata, const MetadataNote& note);

// What is wrong with a colour profile; empty when nothing is.
std::string IccProfileFault(const std::string& profile);

// --- fitting to the written image ----------------------------------------------------

// What a run made of IN's panorama, as far as the XMP description of the
// panorama (GPano) needs to know it.
struct OutputPanorama {
  // OUT draws the whole sphere equirectangular (twice as wide as high), and
  // IN was read as a whole equirectangular panorama.
  bool wholeEquirectangular = false;
  // OUT is IN turned by the angles below and nothing else: no mirror image,
  // no blend with IN as it was.
  bool turnKnown = false;
  double latitude = 0, longitude = 0, spin = 0;  // the run's turn, in degrees
};

// The metadata as it is written with an image of width x height pixels that
// the filter drew:
// - EXIF: the thumbnail directory goes (it shows IN); the orientation goes
//   (the pixels are written as they are to be shown); the EXIF pixel
//   dimensions become the image's; the subject area and location (pixel
//   positions in IN), the image's unique id (it is another image) and
//   IFD0's image size and strip and tile layout (the file's own business)
//   go; IFD0's resolution becomes the resolution the file is written with.
//   EXIF that cannot be read goes whole.
// - XMP: tiff:ImageWidth, tiff:ImageLength, exif:PixelXDimension and
//   exif:PixelYDimension become the image's size and tiff:Orientation 1.
//   The panorama's own description (the GPano properties) stays only where
//   `panorama` says OUT is a whole equirectangular panorama and IN's
//   described a whole one: its sizes and cropped area become OUT's, its
//   projection equirectangular, its pose follows the run's turn (or goes,
//   with the initial view, where the turn is not known), and what described
//   IN's pixels goes. Elsewhere it goes, since it described IN's
//   projection.
// - The profile and the resolution stay as they are.
ImageMetadata MetadataForImage(const ImageMetadata& metadata, int32_t width, int32_t height,
                               const OutputPanorama& panorama = {});

// The resolution IFD0 of EXIF data gives (XResolution, YResolution,
// ResolutionUnit); none when it gives none.
Resolution ExifResolution(const std::string& exif);

// The resolution in pixels per inch when it has a unit.
double PixelsPerInch(double value, ResolutionUnit unit);
// A resolution in pixels per metre (PNG's unit) as the nearest whole number
// of pixels per inch when it is one within a twentieth, else per centimetre.
Resolution ResolutionFromPixelsPerMetre(uint32_t x, uint32_t y, bool metres);
