// PNG files through libpng. Each read and write keeps its C++ state in a
// context made before the library's error jump point; the steps between the
// jump point and the end hold only plain locals, so a jump skips no destructor.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "app/image_codecs.h"

namespace {

struct PngRead {
  const InputStream* in = nullptr;
  const ReadOptions* options = nullptr;
  ImageFile image;
  std::string message;  // the library's error
  std::string refusal;  // a header refused before decoding
  bool stopped = false;
};

void PngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// A deflate stream gives at most 1032 bytes for each byte it holds, so the
// rows as the file stores them (one filter byte and the packed samples)
// must fit 1032 times the file: a file too short for them is refused before
// anything is allocated. Expanded to samples of 8 or 16 bits, a 1-bit or
// palette image grows up to 32 times more; that is only refused where it
// passes what a picture of the file's length plausibly holds.
constexpr int64_t kLargestDeflateRatio = 1032;

// The image as the first chunk (IHDR) describes it, read before the library
// parses the chunks that follow (a file cut after its header is refused for
// its size first). A transparency chunk may add alpha later. False when the
// file does not start with a header chunk; the library then says why.
bool HeaderChunk(const InputStream& in, ImageHeader* header, double* storedBytes) {
  unsigned char head[29] = {};
  const size_t n = std::fread(head, 1, sizeof head, in.file);
  std::rewind(in.file);
  if (n < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  auto be32 = [&](int at) {
    return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) | head[at + 3];
  };
  const int bitDepth = head[24];
  const int colourType = head[25];
  int channels = 0, stored = 0;
  switch (colourType) {
    case 0: channels = 1, stored = 1; break;
    case 2: channels = 3, stored = 3; break;
    case 3: channels = 3, stored = 1; break;
    case 4: channels = 2, stored = 2; break;
    case 6: channels = 4, stored = 4; break;
    default: return false;
  }
  header->format = ImageFormat::Png;
  header->width = be32(16);
  header->height = be32(20);
  header->channels = channels;
  header->bitsPerChannel = bitDepth == 16 ? 16 : 8;
  *storedBytes = double(header->height) * (1.0 + std::ceil(double(header->width) * stored * bitDepth / 8.0));
  return true;
}

bool FileCanFill(const ImageHeader& header, double storedBytes, PngRead* r) {
  if (r->in->pipe) return true;  // weighed as its rows arrive (PipeCanFill)
  const double deflated = double(r->in->length) * double(kLargestDeflateRatio);
  const std::string says = r->in->name + ": the PNG says " + std::to_string(header.width) + " x " +
                           std::to_string(header.height) + " pixels, more than its " +
                           std::to_string(r->in->length) + " bytes can";
  if (storedBytes > deflated + 65536.0) {
    r->refusal = says + " hold";
    return false;
  }
  if (!r->options->refuseImplausibleSizes ||
      double(DecodedBytes(header)) <= deflated + double(r->options->plausibleMargin))
    return true;
  r->refusal = says + " plausibly hold" + kImplausibleSizeAdvice;
  return false;
}

// A pipe has no length to weigh its header against: its rows are weighed
// as they arrive instead, `rows` taken so far against the bytes that came,
// by the rule FileCanFill applies to a file's length. (That deflate can
// fill the stored rows needs no check: the library cannot decode more.)
bool PipeCanFill(const ImageHeader& header, int64_t rows, PngRead* r) {
  if (!r->in->pipe || !r->options->refuseImplausibleSizes) return true;
  const double received = double(r->in->pipe->received);
  const double taken = double(rows) * double(DecodedBytes(header) / header.height);
  if (taken <= received * double(kLargestDeflateRatio) + double(r->options->plausibleMargin)) return true;
  r->refusal = r->in->name + ": the PNG says " + std::to_string(header.width) + " x " + std::to_string(header.height) +
               " pixels, more than its first " + std::to_string(r->in->pipe->received) + " bytes can plausibly hold" +
               kImplausibleSizeAdvice;
  return false;
}

// The rows of the image that a pass of Adam7 interlacing reaches first
// (every `step`th from `first`; none for a step of 0). A plain image has
// one pass over every row.
struct NewRows {
  uint32_t step, first;
};
constexpr NewRows kPlainRows[1] = {{1, 0}};
constexpr NewRows kAdam7Rows[7] = {{8, 0}, {0, 0}, {8, 4}, {0, 0}, {4, 2}, {0, 0}, {2, 1}};

constexpr const char* kXmpKeyword = "XML:com.adobe.xmp";

// The profile, EXIF, XMP and resolution the chunks read so far hold.
void ReadPngMetadata(png_structp png, png_infop info, ImageMetadata* metadata) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) != 0 && profile && profileLength > 0)
    metadata->iccProfile.assign(reinterpret_cast<const char*>(profile), profileLength);
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) != 0 && exif && exifLength > 0)
    metadata->exif.assign(reinterpret_cast<const char*>(exif), exifLength);
  png_textp texts = nullptr;
  int textCount = 0;
  png_get_text(png, info, &texts, &textCount);
  for (int i = 0; i < textCount; ++i) {
    if (texts[i].key && std::strcmp(texts[i].key, kXmpKeyword) == 0 && texts[i].text)
      metadata->xmp = texts[i].text;
  }
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0)
    metadata->resolution = ResolutionFromPixelsPerMetre(x, y, unit == PNG_RESOLUTION_METER);
}

// Header, checks, rows. False when the header is refused or the read stops.
bool PngReadSteps(png_structp png, png_infop info, PngRead* r) {
  ImageHeader first;
  double storedBytes = 0;
  if (r->in->pipe) LimitPipe(r->in->pipe, kPipeHeaderBytes, "before the PNG's image data");
  if (HeaderChunk(*r->in, &first, &storedBytes)) {
    if (!AcceptImageHeader(first, *r->options, r->in->name, &r->refusal)) return false;
    if (!FileCanFill(first, storedBytes, r)) return false;
  }
  png_init_io(png, r->in->file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  // Expand palettes, low-bit grey and tRNS to plain grey or RGB with alpha.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_swap(png);  // native little-endian samples
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  ImageHeader header;
  header.format = ImageFormat::Png;
  header.width = width;
  header.height = height;
  header.channels = png_get_channels(png, info);
  header.bitsPerChannel = png_get_bit_depth(png, info) == 16 ? 16 : 8;
  if (!AcceptImageHeader(header, *r->options, r->in->name, &r->refusal) || !FileCanFill(header, storedBytes, r))
    return false;
  LimitPipeToImage(*r->in, header);
  SizeImage(header, &r->image);
  const size_t rowBytes = size_t(RowBytes(r->image));
  const NewRows* newRows = passes == 7 ? kAdam7Rows : kPlainRows;
  int64_t rowsTaken = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const NewRows fresh = newRows[pass];
    for (png_uint_32 y = 0; y < height; ++y) {
      if (StopAsked(*r->options)) {
        r->stopped = true;
        return false;
      }
      if (fresh.step != 0 && y % fresh.step == fresh.first && !PipeCanFill(header, ++rowsTaken, r)) return false;
      png_read_row(png, r->image.pixels.data() + rowBytes * y, nullptr);
    }
  }
  // Chunks after the image data (EXIF and text may come there) are kept too.
  png_read_end(png, info);
  ReadPngMetadata(png, info, &r->image.metadata);
  return true;
}

struct PngWrite {
  OutputSink* sink = nullptr;
  const ImageFile* image = nullptr;
  const WriteOptions* options = nullptr;
  ImageMetadata metadata;  // fitted to the image
  png_text xmp{};
  PixelBytes row;  // a float row as 16 bits
  std::string message;
  bool stopped = false;
};

void PngWriteData(png_structp png, png_bytep data, size_t length) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  if (!SinkWrite(w->sink, data, length)) png_error(png, "write failed");
}
void PngFlushData(png_structp) {}

// Fast settings for large images: the lowest deflate level with run-length
// matches and the Paeth filter on every row (no trial of the five filters
// per row). Files come out within a few percent of the library's default
// settings, in a quarter of the time.
void SetFastCompression(png_structp png) {
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_buffer_size(png, 1 << 18);
}

// The chunks of the metadata, before the image data. A profile the library
// finds unfit for the image (its colour space is not the image's) is left
// out with a note rather than failing the write.
void SetPngMetadata(png_structp png, png_infop info, PngWrite* w) {
  const ImageMetadata& m = w->metadata;
  if (!m.iccProfile.empty()) {
    png_set_benign_errors(png, 1);
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(m.iccProfile.data()), png_uint_32(m.iccProfile.size()));
    png_set_benign_errors(png, 0);
    if (png_get_valid(png, info, PNG_INFO_iCCP) == 0 && w->options->note)
      w->options->note("the colour profile does not fit a PNG of this image; it was left out");
  }
  if (!m.exif.empty())
    png_set_eXIf_1(png, info, png_uint_32(m.exif.size()),
                   reinterpret_cast<png_bytep>(const_cast<char*>(m.exif.data())));
  if (!m.xmp.empty()) {
    w->xmp.compression = PNG_ITXT_COMPRESSION_NONE;
    w->xmp.key = const_cast<char*>(kXmpKeyword);
    w->xmp.text = const_cast<char*>(m.xmp.c_str());
    w->xmp.itxt_length = m.xmp.size();
    w->xmp.lang = const_cast<char*>("");
    w->xmp.lang_key = const_cast<char*>("");
    png_set_text(png, info, &w->xmp, 1);
  }
  if (m.resolution.known()) {
    // PNG counts pixels per metre; without a unit only the shape of the pixels.
    const bool unit = m.resolution.unit != ResolutionUnit::None;
    const double scale = unit ? PixelsPerInch(1.0, m.resolution.unit) / 0.0254 : 1.0;
    auto perMetre = [&](double v) {
      return png_uint_32(std::clamp(std::llround(v * scale), 1LL, 2147483647LL));
    };
    png_set_pHYs(png, info, perMetre(m.resolution.x), perMetre(m.resolution.y),
                 unit ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
  }
}

bool PngWriteSteps(png_structp png, png_infop info, PngWrite* w) {
  static const int kColorTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                     PNG_COLOR_TYPE_RGB_ALPHA};
  const ImageFile& image = *w->image;
  const int bits = image.bitsPerChannel == 8 ? 8 : 16;  // float goes out as 16 bits
  png_set_write_fn(png, w, PngWriteData, PngFlushData);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), bits, kColorTypes[image.channels],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  SetFastCompression(png);
  SetPngMetadata(png, info, w);
  png_write_info(png, info);
  if (bits == 16) png_set_swap(png);
  const size_t rowBytes = size_t(RowBytes(image));
  for (int32_t y = 0; y < image.height; ++y) {
    if (StopAsked(*w->options)) {
      w->stopped = true;
      return false;
    }
    // The library copies each row before it filters it: rows go from the
    // image as they are (a float row is converted first).
    png_const_bytep row = image.pixels.data() + rowBytes * size_t(y);
    if (image.bitsPerChannel == 32) {
      ConvertRowDepth(image, y, 16, w->row.data());
      row = w->row.data();
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

IoResult ReadPng(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error) {
  PngRead r;
  r.in = &in;
  r.options = &options;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.message, PngError, PngWarning);
  if (!png) {
    *error = "out of memory";
    return IoResult::Failed;
  }
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = in.pipe && in.pipe->overLimit ? PipeLimitText(*in.pipe, in.name) : in.name + ": bad PNG: " + r.message;
    return IoResult::Failed;
  }
  const bool done = PngReadSteps(png, info, &r);
  png_destroy_read_struct(&png, &info, nullptr);
  if (r.stopped) return IoResult::Stopped;
  if (!done) {
    *error = r.refusal;
    return IoResult::Failed;
  }
  *out = std::move(r.image);
  return IoResult::Ok;
}

IoResult WritePng(OutputSink* sink, const ImageFile& image, const WriteOptions& options, const std::string& name,
                  std::string* error) {
  PngWrite w;
  w.sink = sink;
  w.image = &image;
  w.options = &options;
  w.metadata = MetadataForImage(image.metadata, image.width, image.height, options.panorama);
  if (image.bitsPerChannel == 32) w.row.resize(size_t(image.width) * size_t(image.channels) * 2);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.message, PngError, PngWarning);
  if (!png) {
    *error = "out of memory";
    return IoResult::Failed;
  }
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = WriteFailure(name, sink->error, "PNG writer: " + w.message);
    return IoResult::Failed;
  }
  const bool done = PngWriteSteps(png, info, &w);
  png_destroy_write_struct(&png, &info);
  if (w.stopped) return IoResult::Stopped;
  return done ? IoResult::Ok : IoResult::Failed;
}
