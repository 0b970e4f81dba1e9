/*
 * Builds the EXIF and Photoshop IPTC metadata blocks for exported JPEG files, and saves images and
 * rasters as JPEG with them. Each block is built in two passes over one body function. A measuring
 * pass only adds up sizes; a writing pass then fills a buffer allocated to exactly that size, and
 * a block whose written size differs is dropped. Keywords are gathered into the IPTC block from
 * the plan, the export kind and the settings before building. SaveJpeg encodes into one memory
 * buffer with the host's ICC profile and writes it out in one block. All numbers are big-endian.
 */
#include "export/metadata_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "export/export_files.h"
#include "export/export_plan.h"
#include "host/host_memory.h"
#include "host/parameter_block.h"
#include "host/text_utils.h"
#include "image/image_record.h"
#include "platform/shell_os.h"
#include "projection/names.h"
#include "render/glue_modes.h"
#include "settings/jpeg_image.h"
#include "settings/jpeg_memory.h"

namespace {

constexpr char kProductName[] = "Orbalix 2";
constexpr char kCaption[] = "Made with Orbalix 2";
// When a header is asked for, the EXIF payload starts with these six bytes.
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kPhotoshopHeader[] = "Photoshop 3.0";  // 14 bytes with its zero byte
constexpr uint32_t kExifBodyBytes = 36;
// Dataset lengths are written in two bytes, so anything over 32767 is refused rather than given an
// extended length.
constexpr uint32_t kMaxIptcData = 32767;

// With measure set, only the count is answered and nothing is touched. Otherwise the bytes go in
// only when all of them fit; if they do not, it writes none and answers 0.
uint32_t PutBytes(MetadataStream* stream, const void* data, uint32_t count, bool measure) {
  if (measure) return count;
  if (stream->writePosition == nullptr || stream->buffer == nullptr) return 0;
  const uint32_t used = uint32_t(stream->writePosition - stream->buffer);
  if (count > stream->capacity - used) return 0;  // a build never runs past its buffer
  if (count > 0) std::memcpy(stream->writePosition, data, count);
  stream->writePosition += count;
  stream->byteCount += count;
  return count;
}

uint32_t PutU32(MetadataStream* stream, uint32_t value, bool measure) {
  // Most significant byte first: 26 becomes 00 00 00 1A.
  const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  return PutBytes(stream, bytes, 4, measure);
}

// The writing build: a buffer of exactly `size` bytes. False when the block
// is built already, has nothing to hold, or there is no memory.
bool StartBuild(MetadataStream* stream, uint32_t size) {
  if (stream->buffer != nullptr || size == 0) return false;
  stream->buffer = static_cast<uint8_t*>(std::malloc(size));
  if (stream->buffer == nullptr) return false;
  stream->capacity = size;
  stream->byteCount = 0;
  stream->writePosition = stream->buffer;
  return true;
}

// A build that did not fill its measured size leaves the block empty.
uint32_t EndBuild(MetadataStream* stream, uint32_t size) {
  stream->writePosition = nullptr;
  // A shortfall means some put refused its bytes. The buffer is freed and the stream reset, so no
  // partial block is ever used.
  if (stream->byteCount == size) return size;
  std::free(stream->buffer);
  stream->buffer = nullptr;
  stream->byteCount = 0;
  stream->capacity = 0;
  return 0;
}

// After the optional identifier comes a TIFF structure in Motorola order: the 'MM' mark, 42, the
// offset 8 of the only directory, one Software entry, a zero next-directory link, and then the
// name text.
uint32_t ExifBody(MetadataStream* stream, bool withHeader, bool measure) {
  uint32_t n = 0;
  if (withHeader) n += PutBytes(stream, kExifHeader, 6, measure);
  n += PutBytes(stream, "MM", 2, measure);
  n += PutMetadataU16(stream, 42, measure);
  n += PutU32(stream, 8, measure);
  n += PutMetadataU16(stream, 1, measure);        // one directory entry
  n += PutMetadataU16(stream, 0x0131, measure);   // Software
  n += PutMetadataU16(stream, 2, measure);        // ASCII
  // The ASCII count includes the zero byte that PutMetadataCString writes.
  n += PutU32(stream, sizeof kProductName, measure);
  // Offsets count from 'MM': 8 bytes of header, 2 of entry count, 12 of entry and 4 of next link
  // make 26.
  n += PutU32(stream, 26, measure);               // where the text starts
  n += PutU32(stream, 0, measure);                // no next directory
  n += PutMetadataCString(stream, kProductName, measure);
  return n;
}

// Writes a text as a record-2 dataset without its zero byte.
uint32_t PutIptcText(MetadataStream* stream, uint8_t dataset, const char* text, bool measure) {
  return PutIptcDataset(stream, 2, dataset, text, uint32_t(std::strlen(text)), measure);
}

// Wraps the records as a Photoshop image resource. It writes the optional header with its zero
// byte, '8BIM', resource id 1028, an empty name padded to two bytes and a 4-byte length. `records`
// must be the measured length from WriteIptcRecords.
uint32_t PhotoshopForm(IptcBlock* block, bool withHeader, uint32_t records, bool measure) {
  MetadataStream* stream = &block->stream;
  uint32_t n = 0;
  if (withHeader) n += PutBytes(stream, kPhotoshopHeader, sizeof kPhotoshopHeader, measure);
  n += PutBytes(stream, "8BIM", 4, measure);
  n += PutMetadataU16(stream, 1028, measure);
  n += PutMetadataU16(stream, 0, measure);  // empty name, padded
  n += PutU32(stream, records, measure);
  n += WriteIptcRecords(block, measure);
  return n;
}

// True when text begins with prefix, ASCII case ignored; an empty prefix matches any text.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    if (*text == 0) return false;
    if (LowerAscii(*text) != LowerAscii(*prefix)) return false;
  }
  return true;
}

}  // namespace

uint32_t PutMetadataByte(MetadataStream* stream, uint8_t value, bool measure) {
  return PutBytes(stream, &value, 1, measure);
}

uint32_t PutMetadataU16(MetadataStream* stream, uint16_t value, bool measure) {
  // Two bytes, high byte first.
  const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
  return PutBytes(stream, bytes, 2, measure);
}

// Writes the text with its zero byte; a null text writes nothing and counts 0.
uint32_t PutMetadataCString(MetadataStream* stream, const char* text, bool measure) {
  if (text == nullptr) return 0;
  return PutBytes(stream, text, uint32_t(std::strlen(text) + 1), measure);
}

// Each dataset is the 0x1C tag, the record and dataset numbers, a two-byte length and the data, so
// a 9-byte text takes 14 bytes.
uint32_t PutIptcDataset(MetadataStream* stream, uint8_t record, uint8_t dataset, const void* data, uint32_t length,
                        bool measure) {
  // Data that is too long, or a length without data, gives 0 in both passes, so the dataset is
  // left out of the size and the write alike.
  if (length > kMaxIptcData || (length > 0 && data == nullptr)) return 0;
  const uint8_t head[5] = {0x1C, record, dataset, uint8_t(length >> 8), uint8_t(length)};
  if (measure) return length + 5;
  // All or nothing: a dataset is never cut short.
  if (stream->writePosition == nullptr ||
      length + 5 > stream->capacity - uint32_t(stream->writePosition - stream->buffer))
    return 0;
  return PutBytes(stream, head, 5, false) + PutBytes(stream, data, length, false);
}

// Zeroes the stream so it has no buffer and no counts; a block must be initialised before it is
// built.
void InitExifBlock(MetadataStream* stream) { std::memset(stream, 0, sizeof *stream); }

// Frees the buffer and resets the stream, so the block can be freed again or rebuilt.
void FreeExifBlock(MetadataStream* stream) {
  std::free(stream->buffer);
  InitExifBlock(stream);
}

// Measures first, then writes into a buffer of that size. A buffer already present, or a failed
// build, answers 0; with measure set, only the size is answered.
uint32_t BuildExifBlock(MetadataStream* stream, bool withHeader, bool measure) {
  if (stream->buffer != nullptr) return 0;
  const uint32_t size = ExifBody(stream, withHeader, true);
  if (measure) return size;
  if (!StartBuild(stream, size)) return 0;
  ExifBody(stream, withHeader, false);
  return EndBuild(stream, size);
}

void InitIptcBlock(IptcBlock* block) { std::memset(block, 0, sizeof *block); }

void FreeIptcBlock(IptcBlock* block) {
  std::free(block->stream.buffer);
  InitIptcBlock(block);
}

// Drops empty, overlong and surplus words, and any word that a held keyword begins with, case
// ignored. With "texturemap" held, "TextureMap" and "texture" are dropped, but "texturemaps" is
// added.
void AddIptcKeyword(IptcBlock* block, const char* text) {
  if (block == nullptr || text == nullptr || text[0] == 0) return;
  if (block->keywordCount < 0 || block->keywordCount >= kIptcMaxKeywords) return;
  // A longer word would leave no room for the zero byte in its slot.
  if (std::strlen(text) > size_t(kIptcKeywordBytes - 1)) return;
  for (int32_t k = 0; k < block->keywordCount; ++k) {
    if (StartsWithNoCase(block->keywords[k], text)) return;
  }
  std::memcpy(block->keywords[block->keywordCount], text, std::strlen(text) + 1);
  ++block->keywordCount;
}

// Writes or measures, in order: the record version, the maker's web address, today's UTC date as
// YYYYMMDD, the caption, the product name as dataset 25, and each held keyword, also as dataset
// 25.
uint32_t WriteIptcRecords(IptcBlock* block, bool measure) {
  MetadataStream* s = &block->stream;
  const uint8_t version[2] = {0, 2};
  uint32_t n = PutIptcDataset(s, 2, 0, version, 2, measure);
  n += PutIptcText(s, 115, kMakerWebAddress, measure);
  int32_t year = 0, month = 0, day = 0, hour = 0;
  GetUtcDateParts(&year, &month, &day, &hour);
  char date[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d", int(year), int(month), int(day));
  n += PutIptcText(s, 55, date, measure);
  n += PutIptcText(s, 120, kCaption, measure);
  n += PutIptcText(s, 25, kProductName, measure);
  // Clamps the count to the slots that exist, so no read goes past the array.
  const int32_t count = block->keywordCount < 0 ? 0 : (block->keywordCount > kIptcKeywordSlots ? kIptcKeywordSlots
                                                                                                : block->keywordCount);
  for (int32_t k = 0; k < count; ++k) {
    const char* word = block->keywords[k];
    // strnlen bounds each keyword to its slot even if it has no zero byte.
    if (word[0] != 0) n += PutIptcDataset(s, 2, 25, word, uint32_t(strnlen(word, kIptcKeywordBytes - 1)), measure);
  }
  // An odd total gets a zero pad byte so the resource data stays even. The measuring pass counts
  // the pad too.
  if (n % 2 != 0) n += PutMetadataByte(s, 0, measure);
  return n;
}

// The records are measured first because their length is written before them. A refused or short
// write then leaves the block empty through EndBuild.
uint32_t BuildPhotoshopIptcBlock(IptcBlock* block, bool withHeader, bool measure) {
  if (block->stream.buffer != nullptr) return 0;
  const uint32_t records = WriteIptcRecords(block, true);
  const uint32_t size = PhotoshopForm(block, withHeader, records, true);
  if (measure) return size;
  if (!StartBuild(&block->stream, size)) return 0;
  PhotoshopForm(block, withHeader, records, false);
  return EndBuild(&block->stream, size);
}

// Adds words for the plan's depth and kind and for the given export kind. AddIptcKeyword skips a
// word already held, so when face textures come from both the plan and the kind, each word appears
// once.
void AddDocumentKeywords(IptcBlock* block, const ExportPlan* plan, int32_t kind) {
  // Four bytes per channel marks high dynamic range.
  if (plan != nullptr && plan->bytesPerChannel == 4) {
    AddIptcKeyword(block, "HDR");
    AddIptcKeyword(block, "high dynamic range");
  }
  AddIptcKeyword(block, "panorama");
  if (plan != nullptr) {
    switch (plan->kind) {
      case ExportBrickPlan:
        AddIptcKeyword(block, "lego");
        AddIptcKeyword(block, "sphere");
        break;
      case ExportFaceTextures:
        AddIptcKeyword(block, "3D");
        AddIptcKeyword(block, "texturemap");
        AddIptcKeyword(block, "obj");
        break;
      case ExportCubeFaces: {
        AddIptcKeyword(block, "cube");
        AddIptcKeyword(block, "cubemap");
        // Indexed by currentLayer 1..6, with row 0 unused: layer 3 adds "left" and "270", while
        // layer 1 adds only "bottom".
        static const char* const kFaceWords[7][2] = {{nullptr, nullptr}, {"bottom", nullptr}, {"top", nullptr},
                                                     {"left", "270"},    {"back", "180"},     {"right", "90"},
                                                     {"front", "0"}};
        if (plan->currentLayer >= 1 && plan->currentLayer <= 6) {
          for (const char* word : kFaceWords[plan->currentLayer]) {
            if (word != nullptr) AddIptcKeyword(block, word);
          }
        }
        break;
      }
      case ExportPolyFaces:
        AddIptcKeyword(block, "polyhedron");
        break;
      default:
        break;
    }
  }
  if (kind == ExportFaceTextures) {
    AddIptcKeyword(block, "texturemap");
    AddIptcKeyword(block, "3D");
    AddIptcKeyword(block, "obj");
  } else if (kind == ExportPresetThumbnail) {
    AddIptcKeyword(block, "gallery");
    AddIptcKeyword(block, "preset");
  }
}

// Adds the projection's name and keyword for every export except brick plans and cube faces. It
// then adds words for plates or bricks, a grid above 1, anamorphosis, and any glue mode other than
// normal. Null settings add nothing.
void AddSettingsKeywords(IptcBlock* block, const ParameterBlock* p) {
  if (p == nullptr) return;
  if (p->exportKind != ExportBrickPlan && p->exportKind != ExportCubeFaces) {
    AddIptcKeyword(block, OutputProjectionName(p->outputProjection));
    AddIptcKeyword(block, OutputProjectionKeyword(uint32_t(p->outputProjection)));
  }
  if (p->exportKind == ExportBrickPlan) AddIptcKeyword(block, p->brickPlates != 0 ? "plates" : "bricks");
  if (p->grid > 1) {
    AddIptcKeyword(block, "grid");
    AddIptcKeyword(block, "graticule");
  }
  if (p->anamorphosis != 0) AddIptcKeyword(block, "anamorphic");
  if (p->glue != kGlueNormal) AddIptcKeyword(block, GlueModeName(p->glue));
}

// Reads the UTC time once, so all parts belong to the same moment.
void GetUtcDateParts(int32_t* year, int32_t* month, int32_t* day, int32_t* hour) {
  UtcDateTime now{};
  CurrentUtcTime(&now);
  *year = now.year;
  *month = now.month;
  *day = now.day;
  *hour = now.hour;
}

void GetDateTimeParts(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                      int32_t* second) {
  UtcDateTime now{};
  CurrentUtcTime(&now);
  *year = now.year;
  *month = now.month;
  *day = now.day;
  *hour = now.hour;
  *minute = now.minute;
  *second = now.second;
}

// Answers the host's ICC profile, locked in memory, with its size. It answers null with size 0
// when there is no document or profile, the size is not positive, or profiles may not be used. A
// non-null answer must be released with UnlockHostProfile.
const uint8_t* LockHostProfile(const FilterRecord* document, uint32_t* size) {
  *size = 0;
  if (document == nullptr || document->iCCprofileData == nullptr || document->iCCprofileSize <= 0 ||
      document->canUseICCProfiles == 0)
    return nullptr;
  const char* data = LockHostHandle(document->handleProcs, document->iCCprofileData, false);
  if (data == nullptr) return nullptr;
  *size = uint32_t(document->iCCprofileSize);
  return reinterpret_cast<const uint8_t*>(data);
}

void UnlockHostProfile(const FilterRecord* document) {
  UnlockHostHandle(document->handleProcs, document->iCCprofileData);
}

namespace {

// Encodes a picture of width x height with both blocks and the host's
// profile into memory and writes it to the file.
template <typename EncodeProc>
int16_t SaveJpeg(const FilterRecord* fr, int32_t width, int32_t height, FileHandle file, int32_t kind,
                 EncodeProc encode) {
  // An empty picture answers 1 without touching the file. A side over kJpegMaxSide or an area over
  // kJpegMaxPixels answers kExportJpegTooLarge.
  if (width < 1 || height < 1) return 1;
  if (width > kJpegMaxSide || height > kJpegMaxSide || int64_t(width) * height > kJpegMaxPixels)
    return kExportJpegTooLarge;
  IptcBlock iptc;
  InitIptcBlock(&iptc);
  MetadataStream exif;
  InitExifBlock(&exif);
  // No plan is given, so only the export kind's keywords and the general ones are added.
  AddDocumentKeywords(&iptc, nullptr, kind);
  // A block that fails to build keeps a null buffer and is then left out of the encode.
  BuildPhotoshopIptcBlock(&iptc, true, false);
  BuildExifBlock(&exif, true, false);
  uint32_t profileSize = 0;
  const uint8_t* profile = LockHostProfile(fr, &profileSize);
  int16_t result = kExportDone;
  // Room for the pixels and every segment that may go along; within the
  // limits above this stays below 2 GiB.
  const int32_t streamWidth = width < 16 ? 16 : width;
  const int32_t streamHeight = height < 16 ? 16 : height;
  const int64_t capacity = int64_t(streamWidth) * streamHeight * 6 + profileSize + 3 * 65536;
  std::unique_ptr<uint8_t[]> work;
  // new (std::nothrow) gives null instead of throwing, which is reported as no memory.
  if (capacity <= INT32_MAX) work.reset(new (std::nothrow) uint8_t[size_t(capacity)]);
  if (work == nullptr) {
    result = kExportNoMemory;
  } else {
    const JpegMarkerBlock iptcMarker = {iptc.stream.buffer, iptc.stream.byteCount};
    const JpegMarkerBlock exifMarker = {exif.buffer, exif.byteCount};
    int32_t count = 0;
    const int16_t encoded = encode(work.get(), int32_t(capacity), &count, profileSize, profile,
                                   iptc.stream.buffer ? &iptcMarker : nullptr, exif.buffer ? &exifMarker : nullptr);
    if (encoded != kJpegOk) {
      // A bad image answers 1, a missing codec kExportKindUnavailable, and every other encode
      // failure kExportNoMemory.
      result = encoded == kJpegBadImage ? int16_t(1)
                                        : (encoded == kJpegNoCodec ? kExportKindUnavailable : kExportNoMemory);
    } else {
      // The whole encoding goes out in one block; writing fewer bytes than were encoded is a write
      // failure.
      const int32_t expected = count;
      result = WriteBlock(file, &count, work.get());
      if (result == kFileOk && count != expected) result = kExportWriteFailed;
    }
  }
  // Cleanup runs on every path: the profile is unlocked only when it was locked, and both blocks
  // are freed.
  if (profile != nullptr) UnlockHostProfile(fr);
  FreeIptcBlock(&iptc);
  FreeExifBlock(&exif);
  return result;
}

}  // namespace

// Saves level 0 of the image whole at quality 80. Without an image or a level 0 it answers 1.
int16_t SaveImageAsJpegFile(const FilterRecord* document, const ImageRecord* image, FileHandle file, int32_t kind,
                            bool close) {
  int16_t result = 1;
  if (image != nullptr && ImageHasLevel(image, 0)) {
    const int32_t width = image->levelWidth[0], height = image->levelHeight[0];
    result = SaveJpeg(document, width, height, file, kind,
                      [&](uint8_t* block, int32_t capacity, int32_t* count, uint32_t iccSize, const uint8_t* icc,
                          const JpegMarkerBlock* iptc, const JpegMarkerBlock* exif) {
                        const Rect rect = {0, 0, int16_t(height), int16_t(width)};
                        return EncodeJpegToBlock(image, &rect, block, capacity, 80, false, count, iccSize, icc,
                                                 iptc, exif);
                      });
  }
  // With close set, the file is cut at the current position, dropping any longer old contents, and
  // closed even after a failed save. A cut failure is answered only when the save succeeded.
  if (close && file != kNoFile) {
    const int16_t cut = TruncateFileHere(file);
    if (result == kExportDone) result = cut;
    CloseFileHandle(file);
  }
  return result;
}

// The same save for a plain pixel raster; a null raster or one without pixels answers 1 without
// touching the file.
int16_t SaveRasterAsJpegFile(const FilterRecord* document, const PixelRaster* raster, FileHandle file,
                             int32_t kind) {
  if (raster == nullptr || raster->pixels == nullptr) return 1;
  return SaveJpeg(document, raster->width, raster->height, file, kind,
                  [&](uint8_t* block, int32_t capacity, int32_t* count, uint32_t iccSize, const uint8_t* icc,
                      const JpegMarkerBlock* iptc, const JpegMarkerBlock* exif) {
                    return EncodeJpegToBlock(raster, block, capacity, 80, false, count, iccSize, icc, iptc, exif);
                  });
}
