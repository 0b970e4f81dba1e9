// TIFF files through libtiff, on our own stream procedures so that a read
// works on any input the program opened and a write records why it failed.
//
// Reading: grey and RGB at 8 or 16 bits or 32-bit float, in strips or tiles,
// with the samples of a pixel together or in planes, keep their depth; other
// kinds the library can turn into RGBA (palettes, 1, 2 and 4-bit grey,
// min-is-white, YCbCr) come through its RGBA path as 8-bit. Colours stored
// multiplied by their alpha (associated alpha) are divided by it, as the
// image in memory keeps them apart. Before anything is allocated, every
// strip or tile must lie inside the file, an uncompressed one must hold the
// bytes its rows need, and the data must be able to fill the image.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <tiffio.h>

#include "app/image_codecs.h"
#include "render/worker_pool.h"

namespace {

// --- library messages ------------------------------------------------------------

struct TiffMessages {
  std::string error;  // the first error the library reported
};

int KeepTiffError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  auto* messages = static_cast<TiffMessages*>(user);
  if (messages && messages->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    messages->error = text;
    (void)module;
  }
  return 1;  // handled: nothing reaches the library's global handler
}

int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffOptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using TiffOptionsPtr = std::unique_ptr<TIFFOpenOptions, TiffOptionsDeleter>;

TiffOptionsPtr MakeTiffOptions(TiffMessages* messages, int64_t memoryLimit) {
  TiffOptionsPtr options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepTiffError, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffWarning, nullptr);
  if (memoryLimit > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(memoryLimit));
  return options;
}

struct TiffCloser {
  void operator()(TIFF* t) const {
    if (t) TIFFClose(t);
  }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// --- stream procedures: reading from a FILE --------------------------------------

struct TiffSource {
  FILE* file;
  int64_t length;
};

tmsize_t SourceRead(thandle_t handle, void* data, tmsize_t size) {
  auto* source = static_cast<TiffSource*>(handle);
  return size <= 0 ? 0 : tmsize_t(std::fread(data, 1, size_t(size), source->file));
}
tmsize_t SourceWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t SourceSeek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  if (offset > toff_t(INT64_MAX)) return toff_t(-1);
  if (fseeko(source->file, off_t(offset), whence) != 0) return toff_t(-1);
  return toff_t(ftello(source->file));
}
int SourceClose(thandle_t) { return 0; }
toff_t SourceSize(thandle_t handle) { return toff_t(static_cast<TiffSource*>(handle)->length); }
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// --- stream procedures: writing to a file descriptor -----------------------------
//
// The library writes a file in many small pieces (a seek and a write for
// every strip). They gather in a buffer that goes to the file in large
// writes at its own offsets; a seek only moves the position. A failed write
// is kept and reported when the file is finished.

constexpr size_t kTargetBufferBytes = size_t(1) << 20;

struct TiffTarget {
  int fd;
  int error;  // errno of the first failed call
  uint64_t at = 0;    // where the next write goes
  uint64_t size = 0;  // of the file with the buffered bytes
  PixelBytes buffer;  // bytes from bufferAt on, not yet in the file
  size_t used = 0;
  uint64_t bufferAt = 0;
};

void OpenTarget(TiffTarget* target, int fd) {
  target->fd = fd;
  target->error = 0;
  struct stat st;
  target->size = fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

// The buffered bytes go to the file.
bool FlushTarget(TiffTarget* target) {
  WriteOut(target->fd, target->buffer.data(), target->used, int64_t(target->bufferAt), &target->error);
  target->used = 0;
  return target->error == 0;
}

tmsize_t TargetRead(thandle_t handle, void* data, tmsize_t size) {
  auto* target = static_cast<TiffTarget*>(handle);
  if (!FlushTarget(target) || size <= 0) return 0;
  const ssize_t n = pread(target->fd, data, size_t(size), off_t(target->at));
  if (n <= 0) return 0;
  target->at += uint64_t(n);
  return tmsize_t(n);
}
tmsize_t TargetWrite(thandle_t handle, void* data, tmsize_t size) {
  auto* target = static_cast<TiffTarget*>(handle);
  if (size < 0 || target->error != 0) return -1;
  if (target->used > 0 && target->at != target->bufferAt + target->used && !FlushTarget(target)) return -1;
  if (target->buffer.size() < kTargetBufferBytes) target->buffer.resize(kTargetBufferBytes);
  if (target->used == 0) target->bufferAt = target->at;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t left = size_t(size);
  while (left > 0) {
    const size_t n = std::min(left, target->buffer.size() - target->used);
    std::memcpy(target->buffer.data() + target->used, bytes, n);
    target->used += n;
    bytes += n;
    left -= n;
    if (target->used == target->buffer.size()) {
      if (!FlushTarget(target)) return -1;
      target->bufferAt = target->at + uint64_t(size) - left;
    }
  }
  target->at += uint64_t(size);
  target->size = std::max(target->size, target->at);
  return size;
}
toff_t TargetSeek(thandle_t handle, toff_t offset, int whence) {
  auto* target = static_cast<TiffTarget*>(handle);
  const uint64_t base = whence == SEEK_CUR ? target->at : whence == SEEK_END ? target->size : 0;
  const int64_t at = int64_t(base) + int64_t(offset);  // a seek back comes as a wrapped offset
  if (at < 0) return toff_t(-1);
  target->at = uint64_t(at);
  return toff_t(target->at);
}
int TargetClose(thandle_t handle) { return FlushTarget(static_cast<TiffTarget*>(handle)) ? 0 : -1; }
toff_t TargetSize(thandle_t handle) { return toff_t(static_cast<TiffTarget*>(handle)->size); }

// --- reading ---------------------------------------------------------------------

struct TiffKind {
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0;
  uint16_t compression = COMPRESSION_NONE;
  bool hasPhotometric = false;
  bool alpha = false;       // an extra sample that is alpha
  bool associated = false;  // ... and the colours are stored multiplied by it
  bool tiled = false;
};

TiffKind ReadKind(TIFF* tif) {
  TiffKind k;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &k.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &k.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &k.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &k.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &k.format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &k.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &k.compression);
  k.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &k.photometric) == 1;
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraCount > 0 && extraTypes)
  {
    k.alpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    k.associated = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  k.tiled = TIFFIsTiled(tif) != 0;
  return k;
}

// Kinds read sample for sample at their own depth.
bool PlainKind(const TiffKind& k) {
  const bool depth = ((k.bits == 8 || k.bits == 16) && k.format == SAMPLEFORMAT_UINT) ||
                     (k.bits == 32 && k.format == SAMPLEFORMAT_IEEEFP);
  const bool colour = k.hasPhotometric &&
                      (k.photometric == PHOTOMETRIC_MINISBLACK || k.photometric == PHOTOMETRIC_RGB) &&
                      k.samples >= 1 && k.samples <= 4 && !(k.photometric == PHOTOMETRIC_RGB && k.samples < 3);
  return depth && colour;
}

std::string PhotometricName(const TiffKind& k) {
  if (!k.hasPhotometric) return "no colour interpretation";
  switch (k.photometric) {
    case PHOTOMETRIC_MINISWHITE: return "min-is-white grey";
    case PHOTOMETRIC_MINISBLACK: return "grey";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_PALETTE: return "palette";
    case PHOTOMETRIC_MASK: return "transparency mask";
    case PHOTOMETRIC_SEPARATED: return "CMYK (separated)";
    case PHOTOMETRIC_YCBCR: return "YCbCr";
    case PHOTOMETRIC_CIELAB: return "CIE L*a*b*";
    case PHOTOMETRIC_LOGL: return "LogL";
    case PHOTOMETRIC_LOGLUV: return "LogLuv";
    default: return "colour interpretation " + std::to_string(k.photometric);
  }
}

std::string SampleFormatName(uint16_t format) {
  switch (format) {
    case SAMPLEFORMAT_UINT: return "unsigned integer";
    case SAMPLEFORMAT_INT: return "signed integer";
    case SAMPLEFORMAT_IEEEFP: return "floating-point";
    default: return "complex or unknown";
  }
}

struct TiffRead {
  const InputStream* in = nullptr;
  const ReadOptions* options = nullptr;
  TiffSource* source = nullptr;
  int64_t length = 0;  // of the file; of a pipe, as far as it may be read
  TIFF* tif = nullptr;
  TiffMessages* messages = nullptr;
  TiffKind kind;
  ImageFile image;
  std::string error;
  bool stopped = false;
  bool dataProvesSize = false;  // the compression's own bound showed the data can fill the image
};

bool ReadFailed(TiffRead* r, const std::string& what) {
  r->error = r->in->name + ": " + what;
  if (!r->messages->error.empty()) r->error += " (" + r->messages->error + ")";
  return false;
}

bool Stop(TiffRead* r) {
  if (!StopAsked(*r->options)) return false;
  r->stopped = true;
  return true;
}

// The most bytes of the image in memory that one byte of strip or tile data
// may fill. Where the compression bounds its output the bound is proved
// (deflate: 1032 bytes a byte; PackBits: 128 bytes for a run of 2 bytes;
// LZW: a code of 9 to 12 bits stands for a string no longer than the codes
// read since the table was last cleared, some five thousand at most, so
// fewer than 4096 bytes a byte). JPEG takes a bit at least for each 8 x 8
// block with Huffman coding but arithmetic coding has no such floor, and
// the others (fax, LZMA, Zstandard, ...) bound nothing known: for them the
// bound is one of plausibility, well above what pictures take, and memory
// is taken only as their rows arrive. `pixelBytes` is a pixel's size in
// memory.
struct StrileRatio {
  double bytesPerByte;
  bool proved;
};

StrileRatio StrileRatioOf(uint16_t compression, int64_t pixelBytes) {
  switch (compression) {
    case COMPRESSION_NONE: return {1.0, true};
    case COMPRESSION_PACKBITS: return {64.0, true};
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return {1032.0, true};
    case COMPRESSION_LZW: return {4096.0, true};
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return {8.0 * 64.0 * double(pixelBytes), false};  // arithmetic coding has no floor
    default: return {4096.0, false};
  }
}

// The bytes of the file that strip or tile data covers: overlapping or
// shared ranges count once, so that strips that all point at one stream
// cannot pass for a file that holds them all.
uint64_t CoveredBytes(std::vector<std::pair<uint64_t, uint64_t>> ranges) {
  std::sort(ranges.begin(), ranges.end());
  uint64_t covered = 0, reached = 0;
  for (const auto& [start, end] : ranges) {
    const uint64_t from = std::max(start, reached);
    if (end > from) covered += end - from;
    reached = std::max(reached, end);
  }
  return covered;
}

// Every strip or tile inside the file, uncompressed ones as long as their
// rows, and data enough to fill the image in memory.
bool CheckStriles(TiffRead* r, const ImageHeader& header) {
  TIFF* tif = r->tif;
  const int64_t length = r->length;
  const bool tiled = r->kind.tiled;
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const char* noun = tiled ? "tile" : "strip";
  if (count == 0) return ReadFailed(r, std::string("bad TIFF: no ") + noun + "s");
  uint32_t rowsPerStrip = 0;
  if (!tiled) TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const uint32_t stripsPerPlane = tiled ? 0 : TIFFNumberOfStrips(tif) / std::max<uint32_t>(
                                                  1, r->kind.planar == PLANARCONFIG_SEPARATE ? r->kind.samples : 1);
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  ranges.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int failed = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &failed);
    if (failed) return ReadFailed(r, std::string("bad TIFF: cannot read the offset of ") + noun + " " + std::to_string(i));
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &failed);
    if (failed) return ReadFailed(r, std::string("bad TIFF: cannot read the size of ") + noun + " " + std::to_string(i));
    if (offset > uint64_t(length) || bytes > uint64_t(length) - offset)
      return ReadFailed(r, "bad TIFF: " + std::string(noun) + " " + std::to_string(i) + " of the " +
                               std::to_string(r->kind.width) + " x " + std::to_string(r->kind.height) + " image (" +
                               std::to_string(bytes) + " bytes at " + std::to_string(offset) +
                               ") lies past the end of the file (" + std::to_string(length) + " bytes)");
    ranges.emplace_back(offset, offset + bytes);
    if (r->kind.compression != COMPRESSION_NONE) continue;
    uint64_t need = 0;
    if (tiled) {
      need = uint64_t(TIFFTileSize64(tif));
    } else {
      const uint32_t first = stripsPerPlane > 0 ? (i % stripsPerPlane) * rowsPerStrip : 0;
      const uint32_t rows = first < r->kind.height ? std::min(rowsPerStrip, r->kind.height - first) : 0;
      need = uint64_t(TIFFVStripSize64(tif, rows));
    }
    if (bytes < need)
      return ReadFailed(r, "bad TIFF: the " + std::to_string(r->kind.width) + " x " + std::to_string(r->kind.height) +
                               " image's uncompressed " + noun + " " + std::to_string(i) + " holds " +
                               std::to_string(bytes) + " bytes, fewer than the " + std::to_string(need) +
                               " its pixels need");
  }
  const uint64_t covered = CoveredBytes(std::move(ranges));
  const StrileRatio ratio = StrileRatioOf(r->kind.compression, header.channels * (header.bitsPerChannel / 8));
  r->dataProvesSize = ratio.proved;
  const double margin = ratio.proved ? 65536.0 : double(r->options->plausibleMargin);
  if (double(DecodedBytes(header)) <= ratio.bytesPerByte * double(covered) + margin) return true;
  if (!ratio.proved && !r->options->refuseImplausibleSizes) return true;
  r->error = r->in->name + ": the TIFF says " + std::to_string(header.width) + " x " + std::to_string(header.height) +
             " pixels, more than the " + std::to_string(covered) + " bytes of its " + noun + "s can " +
             (ratio.proved ? "hold" : std::string("plausibly hold") + kImplausibleSizeAdvice);
  return false;
}

// --- reading from a pipe ----------------------------------------------------------
//
// The library seeks in the file: a pipe's bytes are kept as they come, as
// far as its directory lies (at most the memory budget's bytes), then, once
// the image is accepted, as far as its strips or tiles reach.

// A pipe whose length is not known yet seems this long to the library, so
// that it takes the directory's strip sizes as they are.
constexpr int64_t kUnboundedPipeLength = int64_t(1) << 62;

// Where the last byte of strip or tile data lies; 0 when the directory
// cannot say (CheckStriles then does).
uint64_t StrileExtent(TIFF* tif, bool tiled) {
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t extent = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int failed = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &failed);
    const uint64_t bytes = failed ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &failed);
    if (failed || bytes > UINT64_MAX - offset) return 0;
    extent = std::max(extent, offset + bytes);
  }
  return extent;
}

// Reads a pipe as far as the strips or tiles reach, once the directory shows
// that they fit the memory the budget leaves beside the image and that they
// can fill the image (CheckStriles as if they were all there). Metadata
// directories may lie a little further.
bool FetchStriles(TiffRead* r, const ImageHeader& header) {
  PipeInput* pipe = r->in->pipe;
  const uint64_t extent = StrileExtent(r->tif, r->kind.tiled);
  const int64_t budget = r->options->decoderMemory;
  const int64_t share = std::max(budget - DecodedBytes(header), kPipeHeaderBytes);
  const char* noun = r->kind.tiled ? "tiles" : "strips";
  if (budget > 0 && extent > uint64_t(share)) {
    r->error = r->in->name + ": the TIFF's " + noun + " reach " + std::to_string(extent) +
               " bytes into the pipe, more than the memory budget leaves for them beside the image (" +
               ByteSizeText(share) + ")";
    return false;
  }
  r->length = int64_t(std::min<uint64_t>(extent, uint64_t(kUnboundedPipeLength)));
  if (!CheckStriles(r, header)) return false;
  LimitPipe(pipe, budget > 0 ? r->length : 0, "for the TIFF's image data");
  if (!ReachPipe(pipe, r->length) && !pipe->ended)
    return ReadFailed(r, std::string("cannot read the pipe: ") + std::strerror(errno));
  LimitPipe(pipe, std::max(pipe->received, int64_t(extent)) + kPipeHeaderBytes, "beyond the TIFF's image data");
  r->length = pipe->ended ? pipe->received : pipe->limit;
  r->source->length = r->length;
  return true;
}

// --- reading groups of strips on several threads ------------------------------------
//
// A large image in strips, with the samples of a pixel together, in a file
// that can be read at any offset: groups of strips are decoded by the
// library on worker threads, each through a handle of its own on the file,
// straight into the image's rows.

// Small groups, many to a wave, so that the threads of a wave finish nearly
// together: a picture's busy strips take far longer to decode than plain
// ones.
constexpr uint32_t kStripsPerReadGroup = 16;
// Smaller images are read on the calling thread.
constexpr int64_t kParallelReadPixels = 1 << 20;

struct PreadSource {
  int fd;
  int64_t length;
  uint64_t at = 0;
};

tmsize_t PreadRead(thandle_t handle, void* data, tmsize_t size) {
  auto* source = static_cast<PreadSource*>(handle);
  auto* bytes = static_cast<uint8_t*>(data);
  tmsize_t done = 0;
  while (done < size) {
    const ssize_t n = pread(source->fd, bytes + done, size_t(size - done), off_t(source->at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
    source->at += uint64_t(n);
  }
  return done;
}
toff_t PreadSeek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<PreadSource*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = source->at;
  if (whence == SEEK_END) base = uint64_t(source->length);
  source->at = base + offset;
  return toff_t(source->at);
}
toff_t PreadSize(thandle_t handle) { return toff_t(static_cast<PreadSource*>(handle)->length); }

struct ReadGroups {
  TiffRead* r;
  int fd;
  uint32_t rowsPerStrip;
  uint32_t firstGroup;
  std::vector<std::string>* errors;  // one a group of the wave, empty when it was read
};

void ReadStripGroup(void* arg, int32_t index) {
  const auto* w = static_cast<const ReadGroups*>(arg);
  TiffRead* r = w->r;
  std::string& error = (*w->errors)[size_t(index)];
  TiffMessages messages;
  TiffOptionsPtr options = MakeTiffOptions(&messages, r->options->decoderMemory);
  PreadSource source{w->fd, r->length};
  TiffPtr tif(TIFFClientOpenExt(r->in->name.c_str(), "rm", &source, PreadRead, SourceWrite, PreadSeek, SourceClose,
                                PreadSize, NoMap, NoUnmap, options.get()));
  const uint32_t first = (w->firstGroup + uint32_t(index)) * kStripsPerReadGroup * w->rowsPerStrip;
  const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(first) + uint64_t(kStripsPerReadGroup) * w->rowsPerStrip,
                                                    r->kind.height));
  if (!tif) {
    error = "TIFF read failed at row " + std::to_string(first);
  } else {
    const size_t rowBytes = size_t(RowBytes(r->image));
    for (uint32_t y = first; y < last; ++y) {
      if (TIFFReadScanline(tif.get(), r->image.pixels.data() + rowBytes * y, y, 0) < 0) {
        error = "TIFF read failed at row " + std::to_string(y);
        break;
      }
    }
  }
  if (!error.empty() && !messages.error.empty()) error += " (" + messages.error + ")";
}

// True when the strips were read (or failed) in groups; false when the image
// is not one for this road.
bool ReadStripGroupsInParallel(TiffRead* r, bool* ok) {
  TIFF* tif = r->tif;
  const TiffKind& k = r->kind;
  const int32_t threads = RenderThreadCount();
  const int fd = r->in->file ? fileno(r->in->file) : -1;
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (threads <= 1 || fd < 0 || k.planar != PLANARCONFIG_CONTIG || rowsPerStrip == 0 ||
      int64_t(k.width) * k.height < kParallelReadPixels || TIFFScanlineSize(tif) != tmsize_t(RowBytes(r->image)))
    return false;
  const uint64_t strips = (uint64_t(k.height) + rowsPerStrip - 1) / rowsPerStrip;
  const uint32_t groupCount = uint32_t((strips + kStripsPerReadGroup - 1) / kStripsPerReadGroup);
  if (groupCount < 2) return false;
  const uint32_t wave = uint32_t(threads) * 8;
  // The pixels are fresh memory: back them on all threads first (see
  // PreparePagesInParallel) rather than page by page as the strips land,
  // when the compression's bound showed that the file can fill them. Else
  // memory is taken only as the strips' rows arrive.
  if (r->dataProvesSize) {
    const auto pixels = reinterpret_cast<uintptr_t>(r->image.pixels.data());
    PreparePagesInParallel({{pixels, pixels + r->image.pixels.size()}}, threads);
  }
  *ok = false;
  for (uint32_t g0 = 0; g0 < groupCount; g0 += wave) {
    if (Stop(r)) return true;
    const uint32_t count = std::min(wave, groupCount - g0);
    std::vector<std::string> errors(count);
    ReadGroups w{r, fd, rowsPerStrip, g0, &errors};
    RunParallel(int32_t(count), threads, ReadStripGroup, &w);
    for (const std::string& error : errors) {
      if (!error.empty()) {
        r->error = r->in->name + ": " + error;
        return true;
      }
    }
  }
  *ok = true;
  return true;
}

bool ReadPlainStrips(TiffRead* r) {
  TIFF* tif = r->tif;
  const TiffKind& k = r->kind;
  const size_t rowBytes = size_t(RowBytes(r->image));
  const size_t bytesPerSample = k.bits / 8;
  if (bool ok = false; ReadStripGroupsInParallel(r, &ok)) return ok;
  PixelBytes line(size_t(std::max<tmsize_t>(TIFFScanlineSize(tif), 0)));
  if (k.planar == PLANARCONFIG_CONTIG) {
    if (line.size() < rowBytes) return ReadFailed(r, "bad TIFF: scanline size");
    for (uint32_t y = 0; y < k.height; ++y) {
      if (Stop(r)) return false;
      if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return ReadFailed(r, "TIFF read failed at row " + std::to_string(y));
      std::memcpy(r->image.pixels.data() + rowBytes * y, line.data(), rowBytes);
    }
    return true;
  }
  if (line.size() < size_t(k.width) * bytesPerSample) return ReadFailed(r, "bad TIFF: scanline size");
  for (uint16_t s = 0; s < k.samples; ++s)
    for (uint32_t y = 0; y < k.height; ++y) {
      if (Stop(r)) return false;
      if (TIFFReadScanline(tif, line.data(), y, s) < 0) return ReadFailed(r, "TIFF read failed at row " + std::to_string(y));
      uint8_t* dst = r->image.pixels.data() + rowBytes * y;
      for (uint32_t x = 0; x < k.width; ++x)
        std::memcpy(dst + (size_t(x) * k.samples + s) * bytesPerSample, line.data() + size_t(x) * bytesPerSample,
                    bytesPerSample);
    }
  return true;
}

bool ReadPlainTiles(TiffRead* r) {
  TIFF* tif = r->tif;
  const TiffKind& k = r->kind;
  uint32_t tileWidth = 0, tileHeight = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
  if (tileWidth == 0 || tileHeight == 0) return ReadFailed(r, "bad TIFF: tiles without a size");
  const tmsize_t tileBytes = TIFFTileSize(tif);
  const size_t bytesPerSample = k.bits / 8;
  const bool planes = k.planar == PLANARCONFIG_SEPARATE;
  const size_t tilePixelBytes = planes ? bytesPerSample : bytesPerSample * k.samples;
  if (tileBytes <= 0 || uint64_t(tileBytes) < uint64_t(tileWidth) * tileHeight * tilePixelBytes)
    return ReadFailed(r, "bad TIFF: tile size");
  PixelBytes tile(static_cast<size_t>(tileBytes));
  const size_t rowBytes = size_t(RowBytes(r->image));
  const uint16_t planeCount = planes ? k.samples : 1;
  for (uint32_t ty = 0; ty < k.height; ty += tileHeight) {
    for (uint32_t tx = 0; tx < k.width; tx += tileWidth) {
      for (uint16_t s = 0; s < planeCount; ++s) {
        if (Stop(r)) return false;
        if (TIFFReadTile(tif, tile.data(), tx, ty, 0, s) < 0)
          return ReadFailed(r, "TIFF read failed in the tile at " + std::to_string(tx) + ", " + std::to_string(ty));
        const uint32_t rows = std::min(tileHeight, k.height - ty);
        const uint32_t columns = std::min(tileWidth, k.width - tx);
        for (uint32_t y = 0; y < rows; ++y) {
          const uint8_t* src = tile.data() + size_t(y) * tileWidth * tilePixelBytes;
          uint8_t* dst = r->image.pixels.data() + rowBytes * (ty + y) + size_t(tx) * k.samples * bytesPerSample;
          if (!planes) {
            std::memcpy(dst, src, size_t(columns) * tilePixelBytes);
            continue;
          }
          for (uint32_t x = 0; x < columns; ++x)
            std::memcpy(dst + (size_t(x) * k.samples + s) * bytesPerSample, src + size_t(x) * bytesPerSample,
                        bytesPerSample);
        }
      }
    }
  }
  return true;
}

// Colours stored multiplied by alpha, divided by it in place (a pixel
// without alpha keeps colour 0).
template <typename Sample>
void DivideByAlpha(ImageFile* image, double full) {
  const size_t channels = size_t(image->channels);
  const size_t count = size_t(image->width) * size_t(image->height);
  auto* samples = reinterpret_cast<Sample*>(image->pixels.data());
  for (size_t p = 0; p < count; ++p) {
    Sample* pixel = samples + p * channels;
    const double a = double(pixel[channels - 1]);
    for (size_t c = 0; c + 1 < channels; ++c) {
      if (a <= 0.0) {
        pixel[c] = Sample(0);
      } else if (full > 0.0) {
        pixel[c] = Sample(std::min(full, std::floor(double(pixel[c]) * full / a + 0.5)));
      } else {
        pixel[c] = Sample(double(pixel[c]) / a);
      }
    }
  }
}

void SeparateAssociatedAlpha(ImageFile* image) {
  if (image->channels != 2 && image->channels != 4) return;
  switch (image->bitsPerChannel) {
    case 8: DivideByAlpha<uint8_t>(image, 255.0); break;
    case 16: DivideByAlpha<uint16_t>(image, 65535.0); break;
    default: DivideByAlpha<float>(image, 0.0); break;
  }
}

// Whatever the library turns into RGBA, as 8-bit grey or RGB with or without
// alpha, a band of rows at a time.
bool ReadThroughRgba(TiffRead* r, TIFFRGBAImage* rgba) {
  const TiffKind& k = r->kind;
  const bool grey = k.hasPhotometric && (k.photometric == PHOTOMETRIC_MINISBLACK ||
                                         k.photometric == PHOTOMETRIC_MINISWHITE);
  const int32_t channels = r->image.channels;
  const uint32_t band = std::max<uint32_t>(1, std::min<uint32_t>(k.height, (1u << 20) / std::max<uint32_t>(k.width, 1)));
  std::vector<uint32_t> raster(size_t(k.width) * band);
  rgba->req_orientation = ORIENTATION_TOPLEFT;
  for (uint32_t y0 = 0; y0 < k.height; y0 += band) {
    if (Stop(r)) return false;
    const uint32_t rows = std::min(band, k.height - y0);
    rgba->row_offset = int(y0);
    rgba->col_offset = 0;
    if (!TIFFRGBAImageGet(rgba, raster.data(), k.width, rows))
      return ReadFailed(r, "TIFF read failed near row " + std::to_string(y0));
    for (uint32_t y = 0; y < rows; ++y) {
      uint8_t* dst = r->image.pixels.data() + size_t(RowBytes(r->image)) * (y0 + y);
      for (uint32_t x = 0; x < k.width; ++x) {
        const uint32_t p = raster[size_t(y) * k.width + x];
        uint32_t c[4] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p)};
        // The library answers colours multiplied by alpha; the image keeps them apart.
        if (r->kind.alpha)
          for (int i = 0; i < 3; ++i) c[i] = c[3] ? std::min<uint32_t>(255, (c[i] * 255 + c[3] / 2) / c[3]) : 0;
        uint8_t* d = dst + size_t(x) * size_t(channels);
        if (grey) {
          d[0] = uint8_t(c[0]);
          if (channels == 2) d[1] = uint8_t(c[3]);
        } else {
          d[0] = uint8_t(c[0]);
          d[1] = uint8_t(c[1]);
          d[2] = uint8_t(c[2]);
          if (channels == 4) d[3] = uint8_t(c[3]);
        }
      }
    }
  }
  return true;
}

bool TiffReadSteps(TiffRead* r) {
  TIFF* tif = r->tif;
  TiffKind& k = r->kind;
  k = ReadKind(tif);
  if (k.width == 0 || k.height == 0) return ReadFailed(r, "bad TIFF: no image size");
  if (k.hasPhotometric && k.photometric == PHOTOMETRIC_SEPARATED)
    return ReadFailed(r, "CMYK and multichannel TIFF files are not supported (grey and RGB only)");
  ImageHeader header;
  header.format = ImageFormat::Tiff;
  header.width = k.width;
  header.height = k.height;
  const bool plain = PlainKind(k);
  char why[1024] = {};
  if (plain) {
    header.channels = k.samples;
    header.bitsPerChannel = k.bits;
  } else if (TIFFRGBAImageOK(tif, why)) {
    const bool grey = k.hasPhotometric && (k.photometric == PHOTOMETRIC_MINISBLACK ||
                                           k.photometric == PHOTOMETRIC_MINISWHITE);
    header.channels = (grey ? 1 : 3) + (k.alpha ? 1 : 0);
    header.bitsPerChannel = 8;
  } else {
    r->error = r->in->name + ": unsupported TIFF: " + std::to_string(k.samples) + " sample(s) of " +
               std::to_string(k.bits) + " bits (" + SampleFormatName(k.format) + "), " + PhotometricName(k) +
               " (" + why + "); grey or RGB at 8 or 16 bits, 32-bit float, or what converts to 8-bit RGBA";
    return false;
  }
  if (!AcceptImageHeader(header, *r->options, r->in->name, &r->error)) return false;
  if (r->in->pipe && !FetchStriles(r, header)) return false;
  if (!CheckStriles(r, header)) return false;
  if (plain) {
    SizeImage(header, &r->image);
    if (!(k.tiled ? ReadPlainTiles(r) : ReadPlainStrips(r))) return false;
    if (k.associated) SeparateAssociatedAlpha(&r->image);
    return true;
  }
  TIFFRGBAImage rgba;
  // Stop at the first strip or tile that cannot be read, rather than leave it blank.
  if (!TIFFRGBAImageBegin(&rgba, tif, 1, why)) return ReadFailed(r, std::string("unsupported TIFF: ") + why);
  SizeImage(header, &r->image);
  const bool done = ReadThroughRgba(r, &rgba);
  TIFFRGBAImageEnd(&rgba);
  return done;
}

// --- metadata ----------------------------------------------------------------------

// The text tags of the image's directory that EXIF data holds too; they go
// from a TIFF into the EXIF data of other formats and back.
constexpr uint32_t kTextTags[] = {TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,     TIFFTAG_MODEL,        TIFFTAG_SOFTWARE,
                                  TIFFTAG_DATETIME,         TIFFTAG_ARTIST,   TIFFTAG_HOSTCOMPUTER, TIFFTAG_COPYRIGHT};

// The EXIF data of a TIFF: the text tags, and the EXIF and GPS directories
// as the file holds them, read by their offsets (a classic TIFF only).
std::string ReadTiffExif(TiffRead* r) {
  TIFF* tif = r->tif;
  ExifDirectories d;
  for (uint32_t tag : kTextTags) {
    char* text = nullptr;
    if (TIFFGetField(tif, tag, &text) == 1 && text != nullptr && text[0] != 0)
      d.image.push_back(AsciiTag(uint16_t(tag), text));
  }
  if (!TIFFIsBigTIFF(tif)) {
    FILE* file = r->in->file;
    const TiffBytesReader read = [file](uint64_t offset, size_t size, uint8_t* out) {
      return fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
    };
    const bool big = TIFFIsBigEndian(tif) != 0;
    const uint64_t length = uint64_t(r->length);
    // A directory is read once: one that a pointer finds again (directories
    // that point at each other) is left out.
    std::vector<uint64_t> visited{uint64_t(TIFFCurrentDirOffset(tif))};
    auto readOnce = [&](uint64_t at, std::vector<ExifTag>* tags) {
      const bool again = std::find(visited.begin(), visited.end(), at) != visited.end();
      visited.push_back(at);
      if (again || !ReadTiffDirectory(read, length, big, at, tags)) tags->clear();
    };
    uint64_t offset = 0;
    if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &offset) == 1) readOnce(offset, &d.exif);
    if (TIFFGetField(tif, TIFFTAG_GPSIFD, &offset) == 1) readOnce(offset, &d.gps);
    for (const ExifTag& t : d.exif) {
      if (t.tag == kInteropIfdTag && t.count == 1 && t.value.size() == 4) {
        const auto* v = reinterpret_cast<const uint8_t*>(t.value.data());
        readOnce(uint64_t(v[0]) | uint64_t(v[1]) << 8 | uint64_t(v[2]) << 16 | uint64_t(v[3]) << 24, &d.interop);
      }
    }
    std::vector<ExifTag> kept;
    for (const ExifTag& t : d.exif)
      if (t.tag != kInteropIfdTag) kept.push_back(t);
    d.exif = kept;
  }
  if (d.image.empty() && d.exif.empty() && d.gps.empty()) return {};
  return SerializeExif(d);
}

void ReadTiffMetadata(TiffRead* r) {
  TIFF* tif = r->tif;
  ImageMetadata& m = r->image.metadata;
  uint32_t count = 0;
  void* data = nullptr;
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) == 1 && data != nullptr && count > 0)
    m.iccProfile.assign(static_cast<const char*>(data), count);
  if (TIFFGetField(tif, TIFFTAG_XMLPACKET, &count, &data) == 1 && data != nullptr && count > 0)
    m.xmp.assign(static_cast<const char*>(data), count);
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1 && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) == 1 && x > 0 &&
      y > 0 && std::isfinite(x) && std::isfinite(y)) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    m.resolution.x = x;
    m.resolution.y = y;
    m.resolution.unit = unit == RESUNIT_CENTIMETER
                            ? ResolutionUnit::Centimetre
                            : (unit == RESUNIT_NONE ? ResolutionUnit::None : ResolutionUnit::Inch);
  }
  m.exif = ReadTiffExif(r);
}

}  // namespace

IoResult ReadTiff(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error) {
  TiffMessages messages;
  TiffSource source{in.file, in.length};
  if (in.pipe) {
    if (!KeepPipeBytes(in.pipe)) {
      *error = in.name + ": cannot read the pipe again from its start";
      return IoResult::Failed;
    }
    in.pipe->limitWhy = "before the TIFF's directory (the memory budget)";
    source.length = in.pipe->limit > 0 ? in.pipe->limit : kUnboundedPipeLength;
  }
  TiffOptionsPtr tiffOptions = MakeTiffOptions(&messages, options.decoderMemory);
  TiffPtr tif(TIFFClientOpenExt(in.name.c_str(), "rm", &source, SourceRead, SourceWrite, SourceSeek, SourceClose,
                                SourceSize, NoMap, NoUnmap, tiffOptions.get()));
  if (!tif) {
    *error = in.pipe && in.pipe->overLimit
                 ? PipeLimitText(*in.pipe, in.name)
                 : in.name + ": bad TIFF file" + (messages.error.empty() ? "" : " (" + messages.error + ")");
    return IoResult::Failed;
  }
  TiffRead r;
  r.in = &in;
  r.options = &options;
  r.source = &source;
  r.length = source.length;
  r.tif = tif.get();
  r.messages = &messages;
  if (!TiffReadSteps(&r)) {
    if (r.stopped) return IoResult::Stopped;
    *error = in.pipe && in.pipe->overLimit ? PipeLimitText(*in.pipe, in.name) : r.error;
    return IoResult::Failed;
  }
  ReadTiffMetadata(&r);
  *out = std::move(r.image);
  return IoResult::Ok;
}

namespace {

// --- writing: strips encoded on several threads ------------------------------------
//
// The image is cut into groups of strips (a fixed number of strips each, so
// the groups do not depend on the thread count). Each group is encoded by
// the library on a worker thread, into a TIFF in memory of the same shape
// and settings, written row by row exactly as the file is; the calling
// thread takes the groups in order and writes each strip's encoded bytes to
// the file while the workers encode the groups after it. The file is byte
// for byte the one a row-by-row write makes.

constexpr uint32_t kStripsPerGroup = 16;
// The header of a classic TIFF.
constexpr toff_t kClassicHeaderBytes = 8;
// Images with fewer rows are written row by row on the calling thread.
constexpr int32_t kParallelWriteRows = 256;

// A TIFF in memory, written only. It is written into a given slot while it
// fits there and moves to a buffer of its own when it outgrows the slot.
struct MemoryTarget {
  uint8_t* data = nullptr;
  uint64_t size = 0;      // bytes written up to the furthest one
  uint64_t capacity = 0;  // of data
  uint64_t at = 0;
  PixelBytes own;  // data, once the slot is outgrown
};

void UseMemorySlot(MemoryTarget* m, uint8_t* slot, uint64_t slotBytes) {
  m->data = slot;
  m->capacity = slotBytes;
  m->size = 0;
  m->at = 0;
  PixelBytes().swap(m->own);
}

void GrowMemoryTarget(MemoryTarget* m, uint64_t needed) {
  PixelBytes grown(size_t(std::max(needed, 2 * m->capacity)));
  if (m->size > 0) std::memcpy(grown.data(), m->data, size_t(m->size));
  m->own.swap(grown);
  m->data = m->own.data();
  m->capacity = m->own.size();
}

tmsize_t MemoryRead(thandle_t, void*, tmsize_t) { return 0; }
tmsize_t MemoryWrite(thandle_t handle, void* data, tmsize_t size) {
  auto* m = static_cast<MemoryTarget*>(handle);
  if (size <= 0) return 0;
  const uint64_t end = m->at + uint64_t(size);
  if (end > m->capacity) GrowMemoryTarget(m, end);
  // A seek past the end leaves a gap, which reads as zero as in a file.
  if (m->at > m->size) std::memset(m->data + m->size, 0, size_t(m->at - m->size));
  std::memcpy(m->data + m->at, data, size_t(size));
  m->at = end;
  m->size = std::max(m->size, end);
  return size;
}
toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<MemoryTarget*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = m->at;
  if (whence == SEEK_END) base = m->size;
  m->at = base + offset;
  return toff_t(m->at);
}
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return toff_t(static_cast<MemoryTarget*>(handle)->size); }

// The tags of the file: the same for the file and for every group.
void SetTiffTags(TIFF* tif, const ImageFile& image, uint32_t rowsPerStrip, TiffCompression compression) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(image.channels));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(image.bitsPerChannel));
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(image.bitsPerChannel == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(image.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  if (compression == TiffCompression::Deflate) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    // The fastest deflate level, as for PNG: at the default level the encoder
    // takes a good share of a render's time for files only a few per cent
    // smaller.
    TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
  } else {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  }
  if (rowsPerStrip == 0) rowsPerStrip = TIFFDefaultStripSize(tif, 0);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  if (image.channels == 2 || image.channels == 4) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  }
}

// The resolution a TIFF gives when IN gave none: the standard asks every
// file for one.
constexpr Resolution kDefaultTiffResolution{72, 72, ResolutionUnit::Inch};

// The metadata's tags in the file's directory: the profile, the XMP packet,
// the resolution, IFD0's text tags of the EXIF data and the offsets of the
// EXIF and GPS directories written beforehand.
void SetTiffMetadata(TIFF* tif, const ImageMetadata& m, const ExifDirectories& exif, uint64_t exifOffset,
                     uint64_t gpsOffset) {
  if (!m.iccProfile.empty())
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(m.iccProfile.size()), m.iccProfile.data());
  if (!m.xmp.empty()) TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(m.xmp.size()), m.xmp.data());
  const Resolution r = m.resolution.known() ? m.resolution : kDefaultTiffResolution;
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, r.x);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, r.y);
  const uint16_t unit = r.unit == ResolutionUnit::Inch
                            ? RESUNIT_INCH
                            : (r.unit == ResolutionUnit::Centimetre ? RESUNIT_CENTIMETER : RESUNIT_NONE);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
  for (const ExifTag& t : exif.image) {
    if (t.type != 2 || std::find(std::begin(kTextTags), std::end(kTextTags), t.tag) == std::end(kTextTags)) continue;
    TIFFSetField(tif, t.tag, AsciiValue(t).c_str());
  }
  if (exifOffset != 0) TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
  if (gpsOffset != 0) TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
}

// Rows first..last-1 through the library, one at a time. The encoder may
// work on the row it is given: each row goes through a copy.
bool WriteScanlines(TIFF* tif, const ImageFile& image, uint32_t first, uint32_t last, const WriteOptions* options,
                    bool* stopped) {
  PixelBytes row(size_t(RowBytes(image)));
  for (uint32_t y = first; y < last; ++y) {
    if (options && StopAsked(*options)) {
      *stopped = true;
      return false;
    }
    std::memcpy(row.data(), image.pixels.data() + row.size() * size_t(y), row.size());
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return false;
  }
  return true;
}

struct StripGroup {
  MemoryTarget memory;
  std::vector<uint64_t> offsets;  // of each strip in memory.bytes
  std::vector<uint64_t> sizes;
  bool ok = false;
  bool finished = false;  // encoded (or failed): the caller may take it
  std::string error;
};

// Empties a slot's group for the next group it encodes and gives it its
// part of the slots' memory, one block (on huge pages where the system has
// them) that every group reuses. A slot holds the group's rows unencoded;
// deflated strips are seldom larger.
void StartStripGroup(StripGroup* group, uint8_t* slot, uint64_t slotBytes) {
  UseMemorySlot(&group->memory, slot, slotBytes);
  group->offsets.clear();
  group->sizes.clear();
  group->ok = false;
  group->finished = false;
  group->error.clear();
}

// The groups in flight: group g is encoded in slot g % slots.
struct GroupWrite {
  const ImageFile* image = nullptr;
  uint32_t rowsPerStrip = 0;
  TiffCompression compression = TiffCompression::Deflate;
  std::vector<StripGroup> groups;  // one a slot
  PixelBytes slotMemory;
  size_t slotBytes = 0;
  std::mutex mutex;
  std::condition_variable finished;
  WorkerPool pool;  // last: its threads stop before the groups and slots go
};

// Encodes group g into `group`.
void EncodeGroup(const ImageFile& image, uint32_t rowsPerStrip, TiffCompression compression, uint32_t g,
                 StripGroup& group) {
  TiffMessages messages;
  TiffOptionsPtr tiffOptions = MakeTiffOptions(&messages, 0);
  TIFF* tif = TIFFClientOpenExt("memory", "w", &group.memory, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                MemorySize, NoMap, NoUnmap, tiffOptions.get());
  if (!tif) {
    group.error = messages.error.empty() ? "failed" : messages.error;
    return;
  }
  SetTiffTags(tif, image, rowsPerStrip, compression);
  const uint32_t firstStrip = g * kStripsPerGroup;
  const uint32_t first = firstStrip * rowsPerStrip;
  const uint32_t last = std::min<uint64_t>(uint64_t(first) + uint64_t(kStripsPerGroup) * rowsPerStrip,
                                           uint32_t(image.height));
  bool stopped = false;
  bool ok = WriteScanlines(tif, image, first, last, nullptr, &stopped) && TIFFFlushData(tif);
  if (ok) {
    const uint32_t strips = (last - first + rowsPerStrip - 1) / rowsPerStrip;
    for (uint32_t s = 0; s < strips && ok; ++s) {
      int failed = 0;
      const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, firstStrip + s, &failed);
      const uint64_t size = failed ? 0 : TIFFGetStrileByteCountWithErr(tif, firstStrip + s, &failed);
      ok = !failed && offset + size <= group.memory.size;
      group.offsets.push_back(offset);
      group.sizes.push_back(size);
    }
  }
  group.ok = ok;
  if (!ok) group.error = messages.error.empty() ? "failed" : messages.error;
  // The group's TIFF is never finished: only its strips are used.
  TIFFCleanup(tif);
}

void EncodeGroupTask(void* arg, int32_t g) {
  auto* w = static_cast<GroupWrite*>(arg);
  StripGroup& group = w->groups[size_t(g) % w->groups.size()];
  EncodeGroup(*w->image, w->rowsPerStrip, w->compression, uint32_t(g), group);
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    group.finished = true;
  }
  w->finished.notify_all();
}

// Hands group g to the workers in its slot.
void SubmitGroup(GroupWrite* w, uint32_t g) {
  const size_t slot = size_t(g) % w->groups.size();
  StartStripGroup(&w->groups[slot], w->slotMemory.data() + w->slotBytes * slot, w->slotBytes);
  SubmitPoolTask(&w->pool, PoolTask{EncodeGroupTask, w, int32_t(g)});
}

}  // namespace

IoResult WriteTiff(int fd, const ImageFile& image, const WriteOptions& options, const std::string& name,
                   std::string* error) {
  TiffMessages messages;
  TiffTarget target;
  OpenTarget(&target, fd);
  TiffOptionsPtr tiffOptions = MakeTiffOptions(&messages, 0);
  TiffPtr tif(TIFFClientOpenExt(name.c_str(), "w", &target, TargetRead, TargetWrite, TargetSeek, TargetClose,
                                TargetSize, NoMap, NoUnmap, tiffOptions.get()));
  auto failed = [&]() {
    *error = WriteFailure(name, target.error, "TIFF writer: " + (messages.error.empty() ? "failed" : messages.error));
    return IoResult::Failed;
  };
  if (!tif) return failed();
  const ImageMetadata metadata = MetadataForImage(image.metadata, image.width, image.height, options.panorama);
  ExifDirectories exif;
  uint64_t exifOffset = 0, gpsOffset = 0;
  if (!metadata.exif.empty() && ParseExif(metadata.exif, &exif)) {
    // The file's own tags give its size and layout: the EXIF directory's
    // copies for compressed pictures go.
    exif.exif = WithoutTags(exif.exif, {0x9101, 0xA002, 0xA003});
    // The EXIF and GPS directories go right after the file's header, which
    // the library wrote when it opened the file; it appends the image data
    // and its directory at the end of the file, after them.
    const std::string block = SerializeSubDirectories(exif, kClassicHeaderBytes, &exifOffset, &gpsOffset);
    if (!block.empty()) {
      if (TargetSeek(&target, 0, SEEK_END) != kClassicHeaderBytes) {
        exifOffset = gpsOffset = 0;
        if (options.note) options.note("the EXIF directories could not be placed in the TIFF; they were left out");
      } else if (TargetWrite(&target, const_cast<char*>(block.data()), tmsize_t(block.size())) !=
                 tmsize_t(block.size())) {
        return failed();
      }
    }
  }
  SetTiffTags(tif.get(), image, 0, options.tiffCompression);
  SetTiffMetadata(tif.get(), metadata, exif, exifOffset, gpsOffset);
  uint32_t rowsPerStrip = 0;
  TIFFGetField(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const int32_t threads = RenderThreadCount();
  // Strips stored as they are cost nothing to encode: they go straight to
  // the file.
  if (threads <= 1 || image.height < kParallelWriteRows || rowsPerStrip == 0 ||
      options.tiffCompression == TiffCompression::None) {
    bool stopped = false;
    if (!WriteScanlines(tif.get(), image, 0, uint32_t(image.height), &options, &stopped))
      return stopped ? IoResult::Stopped : failed();
  } else {
    const uint32_t strips = (uint32_t(image.height) + rowsPerStrip - 1) / rowsPerStrip;
    const uint32_t groupCount = (strips + kStripsPerGroup - 1) / kStripsPerGroup;
    // A few groups a thread in flight, so that little of the encoded file
    // waits in memory while a slow group holds up the ones after it.
    GroupWrite w;
    w.image = &image;
    w.rowsPerStrip = rowsPerStrip;
    w.compression = options.tiffCompression;
    w.groups.resize(std::min(uint32_t(threads) * 4, groupCount));
    const size_t rawBytes = std::min(size_t(RowBytes(image)) * rowsPerStrip * kStripsPerGroup, image.pixels.size());
    w.slotBytes = (rawBytes + rawBytes / 64 + 4096 + 63) & ~size_t(63);
    w.slotMemory = PixelBytes(w.slotBytes * w.groups.size());
    StartWorkerPool(&w.pool, threads);
    const uint32_t slots = uint32_t(w.groups.size());
    for (uint32_t g = 0; g < slots; ++g) SubmitGroup(&w, g);
    for (uint32_t g = 0; g < groupCount; ++g) {
      StripGroup& group = w.groups[g % slots];
      {
        std::unique_lock<std::mutex> lock(w.mutex);
        w.finished.wait(lock, [&group] { return group.finished; });
      }
      if (!group.ok) {
        if (messages.error.empty()) messages.error = group.error;
        return failed();
      }
      for (size_t s = 0; s < group.sizes.size(); ++s) {
        if (StopAsked(options)) return IoResult::Stopped;
        const uint32_t strip = g * kStripsPerGroup + uint32_t(s);
        uint8_t* data = group.memory.data + group.offsets[s];
        if (TIFFWriteRawStrip(tif.get(), strip, data, tmsize_t(group.sizes[s])) < 0) return failed();
      }
      if (g + slots < groupCount) SubmitGroup(&w, g + slots);
    }
  }
  if (!TIFFFlush(tif.get())) return failed();
  TIFF* open = tif.release();
  TIFFClose(open);
  return target.error == 0 ? IoResult::Ok : failed();
}
