// JPEG files through libjpeg. The decoder's warnings about missing or corrupt
// data end the read as errors (a cut file would otherwise decode to grey),
// its working memory is held to the caller's limit, and its progress hook
// lets a stop request end a progressive file's long first pass. As with PNG,
// every C++ object lives in a context made before the error jump point.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "app/image_codecs.h"

namespace {

struct JpegErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool stopped;
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  longjmp(manager->jump, 1);
}

// Warnings that mean pixels are missing or wrong.
bool DataWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void JpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && DataWarning(cinfo->err->msg_code)) JpegErrorExit(cinfo);
}
void JpegSilence(j_common_ptr, int) {}

struct JpegRead {
  const InputStream* in = nullptr;
  const ReadOptions* options = nullptr;
  ImageFile image;
  std::string refusal;
  int64_t memoryLimit = 0;
};

struct JpegProgress {
  jpeg_progress_mgr base;
  const ReadOptions* options;
};

void JpegProgressHook(j_common_ptr cinfo) {
  auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
  if (!StopAsked(*progress->options)) return;
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  manager->stopped = true;
  longjmp(manager->jump, 1);
}

// The most 8 x 8 blocks of one component that a byte of the file may stand
// for. With Huffman coding every block takes at least one bit, a proved
// bound. Arithmetic coding has no such floor: the decoder may even fill the
// rest of a scan from zero data once the file's data ends, so that a header
// of a few dozen bytes decodes to any size. Its limit is a plausibility
// bound well above what pictures need (a smooth photograph takes a few bits
// a block, a field of one colour some hundred blocks a byte), with a margin
// that any picture of modest size passes.
constexpr double kHuffmanBlocksPerByte = 8.0;
constexpr double kArithmeticBlocksPerByte = 1024.0;
double BlocksPerByte(const jpeg_decompress_struct& cinfo) {
  return cinfo.arith_code ? kArithmeticBlocksPerByte : kHuffmanBlocksPerByte;
}
// A pipe has no length to weigh the blocks against, but one read as it comes
// brought its first kPipeHeadBytes (a shorter one is held whole, as a file),
// which plausibly hold every block of the largest JPEG; and with Huffman
// coding the decoder cannot take more blocks than the bytes that came.
static_assert(double(kPipeHeadBytes) * kArithmeticBlocksPerByte >= 65535.0 * 65535.0 / 64.0,
              "a pipe's first bytes plausibly hold the blocks of any JPEG");

// --- metadata segments ------------------------------------------------------------

constexpr int kExifMarker = JPEG_APP0 + 1;  // EXIF and XMP
constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr char kExifSignature[] = "Exif\0";  // and a second NUL
constexpr size_t kExifSignatureBytes = 6;
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // and a NUL
constexpr size_t kXmpSignatureBytes = sizeof kXmpSignature;
constexpr char kIccSignature[] = "ICC_PROFILE";  // and a NUL, the chunk's number and the count
constexpr size_t kIccHeaderBytes = sizeof kIccSignature + 2;
// A segment holds at most this many bytes after its length word.
constexpr size_t kLargestSegment = 65533;

bool StartsWith(const jpeg_saved_marker_ptr marker, const char* signature, size_t bytes) {
  return marker->data_length >= bytes && std::memcmp(marker->data, signature, bytes) == 0;
}

// The profile's chunks in order, when they are all there once.
std::string AssembleIccProfile(jpeg_decompress_struct* cinfo) {
  std::vector<const jpeg_marker_struct*> chunks;
  int count = 0;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker != kIccMarker || !StartsWith(m, kIccSignature, sizeof kIccSignature)) continue;
    if (m->data_length < kIccHeaderBytes) return {};
    const int number = m->data[sizeof kIccSignature], total = m->data[sizeof kIccSignature + 1];
    if (total == 0 || number == 0 || number > total || (count != 0 && total != count)) return {};
    count = total;
    chunks.resize(size_t(total), nullptr);
    if (chunks[size_t(number - 1)] != nullptr) return {};
    chunks[size_t(number - 1)] = m;
  }
  std::string profile;
  for (const jpeg_marker_struct* m : chunks) {
    if (m == nullptr) return {};
    profile.append(reinterpret_cast<const char*>(m->data) + kIccHeaderBytes, m->data_length - kIccHeaderBytes);
  }
  return profile;
}

// The profile, EXIF, XMP and resolution of the saved segments and the JFIF
// header (without a JFIF density, the reader takes the EXIF data's).
void ReadJpegMetadata(jpeg_decompress_struct* cinfo, ImageMetadata* metadata) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker != kExifMarker) continue;
    const char* data = reinterpret_cast<const char*>(m->data);
    if (metadata->exif.empty() && StartsWith(m, kExifSignature, kExifSignatureBytes))
      metadata->exif.assign(data + kExifSignatureBytes, m->data_length - kExifSignatureBytes);
    if (metadata->xmp.empty() && StartsWith(m, kXmpSignature, kXmpSignatureBytes))
      metadata->xmp.assign(data + kXmpSignatureBytes, m->data_length - kXmpSignatureBytes);
  }
  metadata->iccProfile = AssembleIccProfile(cinfo);
  if (cinfo->saw_JFIF_marker && cinfo->X_density > 0 && cinfo->Y_density > 0 &&
      (cinfo->density_unit != 0 || cinfo->X_density != cinfo->Y_density)) {
    Resolution& r = metadata->resolution;
    r.x = cinfo->X_density;
    r.y = cinfo->Y_density;
    r.unit = cinfo->density_unit == 1 ? ResolutionUnit::Inch
                                      : (cinfo->density_unit == 2 ? ResolutionUnit::Centimetre : ResolutionUnit::None);
  }
}

bool JpegReadSteps(jpeg_decompress_struct* cinfo, JpegRead* r) {
  if (r->in->pipe) LimitPipe(r->in->pipe, kPipeHeaderBytes, "before the JPEG's image data");
  jpeg_stdio_src(cinfo, r->in->file);
  jpeg_save_markers(cinfo, kExifMarker, 0xFFFF);
  jpeg_save_markers(cinfo, kIccMarker, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  // The saved segments live in the decoder's image memory, freed when the
  // image is finished: they are taken now.
  ReadJpegMetadata(cinfo, &r->image.metadata);
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
    r->refusal = r->in->name + ": CMYK JPEG files are not supported (grey and RGB only)";
    return false;
  }
  cinfo->out_color_space = cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(cinfo);
  ImageHeader header;
  header.format = ImageFormat::Jpeg;
  header.width = cinfo->output_width;
  header.height = cinfo->output_height;
  header.channels = cinfo->output_components;
  header.bitsPerChannel = 8;
  if (!AcceptImageHeader(header, *r->options, r->in->name, &r->refusal)) return false;
  // A file too short for its blocks is refused before any allocation.
  double blocks = 0;
  for (int c = 0; c < cinfo->num_components; ++c)
    blocks = std::max(blocks, double(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].height_in_blocks);
  const bool proved = !cinfo->arith_code;
  const double margin = proved ? 0.0 : double(r->options->plausibleMargin) / double(64 * header.channels);
  if (!r->in->pipe && blocks > BlocksPerByte(*cinfo) * double(r->in->length) + margin &&
      (proved || r->options->refuseImplausibleSizes)) {
    r->refusal = r->in->name + ": the JPEG says " + std::to_string(cinfo->image_width) + " x " +
                 std::to_string(cinfo->image_height) + " pixels, more than its " + std::to_string(r->in->length) +
                 (proved ? " bytes can hold" : std::string(" bytes can plausibly hold") + kImplausibleSizeAdvice);
    return false;
  }
  // The decoder's own buffers (a progressive file keeps every coefficient
  // of the image) share the budget with the image.
  if (r->options->decoderMemory > 0) {
    r->memoryLimit = std::max<int64_t>(r->options->decoderMemory - DecodedBytes(header), int64_t(16) << 20);
    cinfo->mem->max_memory_to_use = long(r->memoryLimit);
  }
  LimitPipeToImage(*r->in, header);
  jpeg_start_decompress(cinfo);
  SizeImage(header, &r->image);
  const size_t rowBytes = size_t(RowBytes(r->image));
  while (cinfo->output_scanline < cinfo->output_height) {
    if (StopAsked(*r->options)) {
      reinterpret_cast<JpegErrorManager*>(cinfo->err)->stopped = true;
      return false;
    }
    JSAMPROW row = r->image.pixels.data() + rowBytes * cinfo->output_scanline;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// --- writing ---------------------------------------------------------------------

struct JpegSink {
  jpeg_destination_mgr base;
  OutputSink* sink;
  JOCTET buffer[65536];
};

void JpegInitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegSink*>(cinfo->dest);
  dest->base.next_output_byte = dest->buffer;
  dest->base.free_in_buffer = sizeof dest->buffer;
}

boolean JpegEmptyBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegSink*>(cinfo->dest);
  if (!SinkWrite(dest->sink, dest->buffer, sizeof dest->buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->base.next_output_byte = dest->buffer;
  dest->base.free_in_buffer = sizeof dest->buffer;
  return TRUE;
}

void JpegTermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegSink*>(cinfo->dest);
  const size_t count = sizeof dest->buffer - dest->base.free_in_buffer;
  if (count > 0 && !SinkWrite(dest->sink, dest->buffer, count)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

struct JpegSegment {
  int marker;
  std::string bytes;
};

struct JpegWrite {
  const ImageFile* image = nullptr;
  const WriteOptions* options = nullptr;
  ImageMetadata metadata;  // fitted to the image
  std::vector<JpegSegment> segments;  // the metadata's segments, in order
  PixelBytes converted;  // a row at 8 bits
  PixelBytes row;        // its colour channels
  JpegSink dest{};
};

void Note(const JpegWrite* w, const std::string& text) {
  if (w->options->note) w->options->note(text);
}

// The JFIF header's density: dots per inch or per centimetre in whole
// numbers, or only the shape of the pixels.
void SetJpegDensity(jpeg_compress_struct* cinfo, const Resolution& r) {
  if (!r.known()) return;
  auto whole = [](double v) { return UINT16(std::clamp(std::lround(v), 1L, 65535L)); };
  const bool wholeCentimetres = std::fabs(r.x - std::round(r.x)) < 0.01 && std::fabs(r.y - std::round(r.y)) < 0.01;
  if (r.unit == ResolutionUnit::Centimetre && !wholeCentimetres) {
    cinfo->density_unit = 1;
    cinfo->X_density = whole(PixelsPerInch(r.x, r.unit));
    cinfo->Y_density = whole(PixelsPerInch(r.y, r.unit));
    return;
  }
  cinfo->density_unit = UINT8(r.unit == ResolutionUnit::Inch ? 1 : (r.unit == ResolutionUnit::Centimetre ? 2 : 0));
  cinfo->X_density = whole(r.x);
  cinfo->Y_density = whole(r.y);
}

// The EXIF, XMP and profile segments, made before the writer starts (no
// C++ object lives across the library's error jump). What a segment cannot
// hold is left out with a note; a profile is cut into chunks.
void PrepareJpegSegments(JpegWrite* w) {
  const ImageMetadata& m = w->metadata;
  auto add = [&](int marker, const std::string& signature, const std::string& data, const char* what) {
    if (data.empty()) return;
    if (signature.size() + data.size() > kLargestSegment) {
      Note(w, std::string(what) + " (" + std::to_string(data.size()) +
                  " bytes) is too large for a JPEG segment; it was left out");
      return;
    }
    w->segments.push_back({marker, signature + data});
  };
  add(kExifMarker, std::string(kExifSignature, kExifSignatureBytes), m.exif, "the EXIF data");
  add(kExifMarker, std::string(kXmpSignature, kXmpSignatureBytes), m.xmp, "the XMP packet");
  const size_t chunk = kLargestSegment - kIccHeaderBytes;
  const size_t chunks = (m.iccProfile.size() + chunk - 1) / chunk;
  if (chunks > 255) {
    Note(w, "the colour profile (" + std::to_string(m.iccProfile.size()) +
                " bytes) is too large for a JPEG file; it was left out");
    return;
  }
  for (size_t i = 0; i < chunks; ++i) {
    std::string segment(kIccSignature, sizeof kIccSignature);
    segment += char(i + 1);
    segment += char(chunks);
    segment += m.iccProfile.substr(i * chunk, chunk);
    w->segments.push_back({kIccMarker, segment});
  }
}

void WriteJpegSegments(jpeg_compress_struct* cinfo, const JpegWrite* w) {
  for (const JpegSegment& s : w->segments)
    jpeg_write_marker(cinfo, s.marker, reinterpret_cast<const JOCTET*>(s.bytes.data()), unsigned(s.bytes.size()));
}

bool JpegWriteSteps(jpeg_compress_struct* cinfo, JpegWrite* w) {
  const ImageFile& image = *w->image;
  const int colourChannels = image.channels >= 3 ? 3 : 1;
  cinfo->dest = &w->dest.base;
  w->dest.base.init_destination = JpegInitDestination;
  w->dest.base.empty_output_buffer = JpegEmptyBuffer;
  w->dest.base.term_destination = JpegTermDestination;
  cinfo->image_width = JDIMENSION(image.width);
  cinfo->image_height = JDIMENSION(image.height);
  cinfo->input_components = colourChannels;
  cinfo->in_color_space = colourChannels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, w->options->jpegQuality, TRUE);
  SetJpegDensity(cinfo, w->metadata.resolution);
  jpeg_start_compress(cinfo, TRUE);
  WriteJpegSegments(cinfo, w);
  // JPEG holds 8-bit grey or RGB: each row loses its depth and its alpha.
  for (int32_t y = 0; y < image.height; ++y) {
    if (StopAsked(*w->options)) return false;
    ConvertRowDepth(image, y, 8, w->converted.data());
    const uint8_t* src = w->converted.data();
    for (int32_t x = 0; x < image.width; ++x)
      for (int c = 0; c < colourChannels; ++c)
        w->row[size_t(x) * size_t(colourChannels) + size_t(c)] = src[size_t(x) * size_t(image.channels) + size_t(c)];
    JSAMPROW rowPointer = w->row.data();
    jpeg_write_scanlines(cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

IoResult ReadJpeg(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error) {
  JpegRead r;
  r.in = &in;
  r.options = &options;
  jpeg_decompress_struct cinfo;
  JpegErrorManager jerr;
  cinfo.err = jpeg_std_error(&jerr.base);
  jerr.base.error_exit = JpegErrorExit;
  jerr.base.emit_message = JpegMessage;
  jerr.stopped = false;
  jerr.message[0] = 0;
  JpegProgress progress;
  progress.base.progress_monitor = JpegProgressHook;
  progress.options = &options;
  if (setjmp(jerr.jump)) {
    const int code = jerr.base.msg_code;
    jpeg_destroy_decompress(&cinfo);
    if (jerr.stopped) return IoResult::Stopped;
    if (in.pipe && in.pipe->overLimit) {
      *error = PipeLimitText(*in.pipe, in.name);
    } else if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
      *error = in.name + ": the JPEG decoder needs more than its share of the memory budget (" +
               ByteSizeText(r.memoryLimit) + ")";
    } else {
      *error = in.name + ": bad JPEG: " + jerr.message;
    }
    return IoResult::Failed;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.base;
  const bool done = JpegReadSteps(&cinfo, &r);
  jpeg_destroy_decompress(&cinfo);
  if (jerr.stopped) return IoResult::Stopped;
  if (!done) {
    *error = r.refusal;
    return IoResult::Failed;
  }
  *out = std::move(r.image);
  return IoResult::Ok;
}

IoResult WriteJpeg(OutputSink* sink, const ImageFile& image, const WriteOptions& options, const std::string& name,
                   std::string* error) {
  JpegWrite w;
  w.image = &image;
  w.options = &options;
  w.metadata = MetadataForImage(image.metadata, image.width, image.height, options.panorama);
  PrepareJpegSegments(&w);
  w.dest.sink = sink;
  w.converted.resize(size_t(image.width) * size_t(image.channels));
  w.row.resize(size_t(image.width) * 3);
  jpeg_compress_struct cinfo;
  JpegErrorManager jerr;
  cinfo.err = jpeg_std_error(&jerr.base);
  jerr.base.error_exit = JpegErrorExit;
  jerr.base.emit_message = JpegSilence;
  jerr.stopped = false;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_compress(&cinfo);
    *error = WriteFailure(name, sink->error, std::string("JPEG writer: ") + jerr.message);
    return IoResult::Failed;
  }
  jpeg_create_compress(&cinfo);
  const bool done = JpegWriteSteps(&cinfo, &w);
  jpeg_destroy_compress(&cinfo);
  return done ? IoResult::Ok : IoResult::Stopped;
}
