/*
 * Opens inputs and reads them as PNG, JPEG or TIFF, writes images, changes their depth and
 * resamples them. An input is a plain file read where it is, a pipe held whole in memory when it
 * ends within its first kPipeHeadBytes, or a pipe read as it comes under a byte limit; its first
 * bytes pick the reader, and every read passes through ReadStream so its metadata is checked.
 * Writing goes to a private scratch file, through a buffered OutputSink for PNG and JPEG or
 * straight to the descriptor for TIFF, and that file is put at its path only once the writes, the
 * mode change and the close all succeeded. Resampling runs a triangle filter across and then down
 * over a float middle image, in waves of row blocks on the render threads.
 */
#include "app/image_files.h"

#include "render/worker_pool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "app/image_codecs.h"
#include "platform/private_files.h"
#include "render/worker_pool.h"

namespace {

// The extension after the last dot, lowercased; empty when there is no dot or the last dot lies in
// a folder name, so "photos.v2/IMG" gives "" and "a/b.JPG" gives "jpg".
std::string LowerExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Sets the message only when the caller gave a place for it, and always answers false, so a
// failure can be returned in one statement.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The bytes a file of each format starts with.
constexpr size_t kSignatureBytes = 8;

// `n` is how many bytes came, so a short file matches no signature longer than itself. On no match
// the message is set here, an empty file told apart from others, and Unknown is answered.
ImageFormat SignatureFormat(const unsigned char* head, size_t n, const std::string& name, std::string* error) {
  if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageFormat::Jpeg;
  if (n >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0))
    return ImageFormat::Tiff;
  if (n >= 4 && (std::memcmp(head, "II+\0", 4) == 0 || std::memcmp(head, "MM\0+", 4) == 0))
    return ImageFormat::Tiff;  // BigTIFF
  Fail(error, name + (n == 0 ? ": the file is empty" : ": not a PNG, JPEG or TIFF file"));
  return ImageFormat::Unknown;
}

// Rewinds after peeking so the chosen reader starts at byte 0; for a pipe read as it comes this
// works while its start is still kept.
ImageFormat SniffFormat(FILE* f, const std::string& name, std::string* error) {
  unsigned char head[kSignatureBytes] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::rewind(f);
  return SignatureFormat(head, n, name, error);
}

IoResult ReadFormat(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error) {
  switch (SniffFormat(in.file, in.name, error)) {
    case ImageFormat::Png: return ReadPng(in, options, out, error);
    case ImageFormat::Jpeg: return ReadJpeg(in, options, out, error);
    case ImageFormat::Tiff: return ReadTiff(in, options, out, error);
    // The message for an unknown format was already set by SignatureFormat.
    default: return IoResult::Failed;
  }
}

// The metadata is checked before anyone takes it. A file whose format
// gives no resolution of its own may give one in its EXIF data.
IoResult ReadStream(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error) {
  const IoResult result = ReadFormat(in, options, out, error);
  if (result != IoResult::Ok) return result;
  CheckMetadata(&out->metadata, options.note);
  // A resolution the format gave itself wins over the EXIF one.
  if (!out->metadata.resolution.known()) out->metadata.resolution = ExifResolution(out->metadata.exif);
  return result;
}

// Reads from a pipe until `count` bytes or its end; answers the bytes read,
// -1 on an error.
ssize_t ReadUpTo(int fd, uint8_t* data, size_t count) {
  // EINTR is retried and a short read does not end the loop, only the pipe's end (0) does, so
  // fewer than `count` bytes come back only at that end.
  size_t used = 0;
  while (used < count) {
    const ssize_t n = read(fd, data + used, count - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    used += size_t(n);
  }
  return ssize_t(used);
}

// Reads a pipe's first bytes once they name a format the readers know (a
// pipe of anything else, /dev/zero or random bytes, is refused at once): up
// to kPipeHeadBytes, kept in pipe->kept. Whether the pipe ended there says
// whether it is held whole.
bool ReadPipeHead(PipeInput* pipe, const std::string& path, std::string* error) {
  // Room for the whole head is made first; it is cut down to what came below.
  pipe->kept.resize(size_t(kPipeHeadBytes));
  // Only the signature's bytes are read first, so a pipe of unknown data is refused after 8 bytes
  // rather than after a whole MiB.
  const ssize_t head = ReadUpTo(pipe->fd, pipe->kept.data(), kSignatureBytes);
  if (head < 0) return Fail(error, path + ": cannot read: " + std::strerror(errno));
  if (SignatureFormat(pipe->kept.data(), size_t(head), path, error) == ImageFormat::Unknown) return false;
  const ssize_t rest = ReadUpTo(pipe->fd, pipe->kept.data() + head, pipe->kept.size() - size_t(head));
  if (rest < 0) return Fail(error, path + ": cannot read: " + std::strerror(errno));
  pipe->received = head + rest;
  pipe->kept.resize(size_t(pipe->received));
  // A pipe that brought fewer than kPipeHeadBytes has ended; one that brought exactly that many
  // counts as open even if nothing follows, and is then read as it comes.
  pipe->ended = pipe->received < kPipeHeadBytes;
  return true;
}

// Sample `index` as a fraction of full scale: 8-bit 255 and 16-bit 65535 give 1.0, while 32-bit
// samples are floats taken as they are, out-of-range values included. memcpy reads the wider
// samples at any alignment.
float SampleToUnit(const uint8_t* p, int32_t bits, size_t index) {
  switch (bits) {
    case 8: return p[index] / 255.0f;
    case 16: {
      uint16_t v;
      std::memcpy(&v, p + index * 2, 2);
      return v / 65535.0f;
    }
    default: {
      float v;
      std::memcpy(&v, p + index * 4, 4);
      return v;
    }
  }
}

// The inverse of SampleToUnit: NaN becomes 0, other values clamp to 0..1 and round to nearest, so
// 0.5 stores 128 in 8 bits (127.5 rounds away from zero); float samples are stored unclamped.
void StoreUnit(uint8_t* p, int32_t bits, size_t index, float value) {
  switch (bits) {
    case 8: {
      float c = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
      p[index] = uint8_t(std::lround(c * 255.0f));
      break;
    }
    case 16: {
      float c = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
      uint16_t v = uint16_t(std::lround(c * 65535.0f));
      std::memcpy(p + index * 2, &v, 2);
      break;
    }
    default: std::memcpy(p + index * 4, &value, 4);
  }
}

}  // namespace

void InputFile::Closer::operator()(FILE* f) const {
  if (f) std::fclose(f);
}

void InputFile::PipeCloser::operator()(PipeInput* pipe) const { delete pipe; }

// 1610612736 bytes give "1.5 GiB", 5242880 give "5 MiB", 500000 give "500000 bytes"; between 1 MiB
// and 1 GiB whole MiB are shown, so 1.6 MiB reads "2 MiB".
std::string ByteSizeText(int64_t bytes) {
  char text[32];
  const double mib = double(bytes) / (1024.0 * 1024.0);
  if (mib >= 1024.0) {
    std::snprintf(text, sizeof text, "%.1f GiB", mib / 1024.0);
  } else if (mib >= 1.0) {
    std::snprintf(text, sizeof text, "%.0f MiB", mib);
  } else {
    std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
  }
  return text;
}

bool AcceptImageHeader(const ImageHeader& header, const ReadOptions& options, const std::string& name,
                       std::string* error) {
  if (header.width <= 0 || header.height <= 0) return Fail(error, name + ": the image has no pixels");
  // Whatever the budget, a row may hold at most 2^31 bytes and the image 2^40.
  const int64_t row = header.width * header.channels * (header.bitsPerChannel / 8);
  // The whole image's size is taken in double so that a large height cannot overflow: a 100000 x
  // 100000 RGBA 16-bit image has 800000-byte rows and 8e10 bytes, under 2^40, and passes.
  if (header.width > (int64_t(1) << 31) || header.height > (int64_t(1) << 31) || row > (int64_t(1) << 31) ||
      double(row) * double(header.height) > double(int64_t(1) << 40))
    return Fail(error, name + ": the image is " + std::to_string(header.width) + " x " +
                           std::to_string(header.height) + " pixels, too large to hold in memory");
  // The caller's check sees only headers within the hard limits, and sets its own message.
  if (options.acceptHeader && !options.acceptHeader(header, error)) return false;
  return true;
}

// Width and height narrow to int32_t; the pixels are sized for DecodedBytes but not filled.
void SizeImage(const ImageHeader& header, ImageFile* image) {
  image->width = int32_t(header.width);
  image->height = int32_t(header.height);
  image->channels = header.channels;
  image->bitsPerChannel = header.bitsPerChannel;
  image->pixels.resize(size_t(DecodedBytes(header)));
}

bool OpenInputFile(const std::string& path, int64_t pipeLimit, InputFile* input, std::string* error) {
  *input = InputFile{};
  input->path = path;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(error, path + ": cannot open: " + std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int saved = errno;
    close(fd);
    return Fail(error, path + ": cannot open: " + std::strerror(saved));
  }
  // A folder can be opened for reading but holds no image, so it gets its own message.
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return Fail(error, path + ": cannot open: it is a folder");
  }
  // A plain file is read where it is; anything else (a pipe, a terminal, a
  // process substitution) once, as it comes.
  if (S_ISREG(st.st_mode) && lseek(fd, 0, SEEK_CUR) >= 0) {
    input->length = st.st_size;
    // On success the FILE owns the descriptor; on failure it is still open and closed here.
    input->file.reset(fdopen(fd, "rb"));
    if (!input->file) {
      close(fd);
      return Fail(error, path + ": cannot open: " + std::strerror(errno));
    }
    return true;
  }
  // From here the record owns the descriptor and closes it, so later failures need not.
  input->pipe.reset(new PipeInput);
  input->pipe->fd = fd;
  if (!ReadPipeHead(input->pipe.get(), path, error)) return false;
  // A pipe that ended is held whole: its bytes move into input->bytes and the FILE reads them from
  // memory, so it behaves as a plain file of known length and needs no limit.
  if (input->pipe->ended) {
    input->bytes.swap(input->pipe->kept);
    input->pipe.reset();
    input->length = int64_t(input->bytes.size());
    input->file.reset(fmemopen(input->bytes.data(), input->bytes.size(), "rb"));
  } else {
    // Only a pipe still open is limited; a pipeLimit of 0 sets no limit.
    LimitPipe(input->pipe.get(), pipeLimit, "(the memory budget)");
    input->file.reset(OpenPipeFile(input->pipe.get()));
  }
  if (!input->file) return Fail(error, path + ": cannot open: " + std::strerror(errno));
  return true;
}

IoResult ReadImage(InputFile* input, const ReadOptions& options, ImageFile* out, std::string* error) {
  if (!input->file) {
    Fail(error, input->path + ": cannot open");
    return IoResult::Failed;
  }
  InputStream in;
  in.file = input->file.get();
  in.length = input->length;
  in.name = input->path;
  // Null for plain files and for pipes held whole, so only a pipe read as it comes reaches the
  // readers as one.
  in.pipe = input->pipe.get();
  return ReadStream(in, options, out, error);
}

IoResult ReadImageFromMemory(const uint8_t* data, size_t size, const std::string& name, const ReadOptions& options,
                             ImageFile* out, std::string* error) {
  // An empty buffer gets the message SignatureFormat gives an empty file, without a stream being
  // opened.
  if (size == 0) {
    Fail(error, name + ": the file is empty");
    return IoResult::Failed;
  }
  // fmemopen takes a non-const buffer; the stream is opened for reading only, and the caller's
  // bytes must outlive this call.
  std::unique_ptr<FILE, InputFile::Closer> file(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
  if (!file) {
    Fail(error, name + ": cannot open: " + std::strerror(errno));
    return IoResult::Failed;
  }
  InputStream in;
  in.file = file.get();
  in.length = int64_t(size);
  in.name = name;
  return ReadStream(in, options, out, error);
}

bool ReadImageFile(const std::string& path, ImageFile* out, std::string* error) {
  InputFile input;
  // A limit of 0: a pipe given here may bring any number of bytes.
  if (!OpenInputFile(path, 0, &input, error)) return false;
  return ReadImage(&input, ReadOptions{}, out, error) == IoResult::Ok;
}

// Only the extension counts, case ignored: "x.JPEG" is JPEG, "x.webp" Unknown.
ImageFormat FormatFromPath(const std::string& path) {
  std::string ext = LowerExtension(path);
  if (ext == "png") return ImageFormat::Png;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
  if (ext == "tif" || ext == "tiff") return ImageFormat::Tiff;
  return ImageFormat::Unknown;
}

std::string ImageLibraryVersions() {
  // The TIFF library's text runs over several lines; its first names it.
  std::string tiff = TIFFGetVersion();
  // Its first line, then the text after "Version " (8 characters) if that word is there.
  tiff = tiff.substr(0, tiff.find('\n'));
  const size_t version = tiff.find("Version ");
  if (version != std::string::npos) tiff = "libtiff " + tiff.substr(version + 8);
#if defined(LIBJPEG_TURBO_VERSION)
// Two macros so that the version macro is expanded before it is made text.
#define ORBALIX_TEXT_OF(x) #x
#define ORBALIX_VERSION_TEXT(x) ORBALIX_TEXT_OF(x)
  const std::string jpeg = "libjpeg-turbo " ORBALIX_VERSION_TEXT(LIBJPEG_TURBO_VERSION);
#else
  // The tens of JPEG_LIB_VERSION give the number and its units a letter: 62 gives "libjpeg 6b", 80
  // gives "libjpeg 8".
  const std::string jpeg = "libjpeg " + std::to_string(JPEG_LIB_VERSION / 10) +
                           (JPEG_LIB_VERSION % 10 != 0 ? std::string(1, char('a' + JPEG_LIB_VERSION % 10 - 1)) : "");
#endif
  return std::string("libpng ") + png_get_header_ver(nullptr) + ", " + jpeg + ", " + tiff;
}

// --- the output sink -------------------------------------------------------------

void OpenSink(OutputSink* sink, int fd) {
  // A sink starts with no error and an empty 1 MiB buffer.
  sink->fd = fd;
  sink->error = 0;
  sink->buffer.resize(size_t(1) << 20);
  sink->used = 0;
}

// Loops over short writes; a write of 0 bytes counts as EIO so the loop cannot spin. With an
// offset each retry writes at offset + done and the file position is left alone. A nonzero *error
// skips all writing, so one failure refuses every later call that shares it.
bool WriteOut(int fd, const uint8_t* data, size_t count, int64_t offset, int* error) {
  size_t done = 0;
  while (*error == 0 && done < count) {
    const ssize_t n = offset < 0 ? write(fd, data + done, count - done)
                                 : pwrite(fd, data + done, count - done, off_t(offset + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  // Writeback is asked after any call that wrote bytes, whether or not it then failed.
  if (done > 0) StartWriteback(fd);
  return *error == 0;
}

bool SinkFlush(OutputSink* sink) {
  // The buffer is emptied even when the write failed; the errno stays in sink->error and later
  // writes are refused.
  WriteOut(sink->fd, sink->buffer.data(), sink->used, -1, &sink->error);
  sink->used = 0;
  return sink->error == 0;
}

void StartWriteback(int fd) {
#if defined(__linux__)
  // Only a hint: a descriptor that cannot take it (a pipe) is left as it is.
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

bool SinkWrite(OutputSink* sink, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0 && sink->error == 0) {
    // The buffer goes out only when full: writing 3 MiB at once sends 2 MiB in two writes and
    // leaves the last MiB buffered for SinkFlush.
    if (sink->used == sink->buffer.size() && !SinkFlush(sink)) break;
    const size_t n = std::min(count, sink->buffer.size() - sink->used);
    std::memcpy(sink->buffer.data() + sink->used, bytes, n);
    sink->used += n;
    bytes += n;
    count -= n;
  }
  return sink->error == 0;
}

std::string WriteFailure(const std::string& name, int errorNumber, const std::string& detail) {
  // An errno wins; `detail` is the reason only when no system call failed.
  if (errorNumber != 0) return "cannot write " + name + ": " + std::strerror(errorNumber);
  return "cannot write " + name + ": " + detail;
}

IoResult WriteImage(int fd, ImageFormat format, const std::string& name, const ImageFile& image,
                    const WriteOptions& options, std::string* error) {
  // Checked against the pixels' length so that every row a writer reads lies inside them.
  if (image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4 ||
      (image.bitsPerChannel != 8 && image.bitsPerChannel != 16 && image.bitsPerChannel != 32) ||
      image.pixels.size() != size_t(RowBytes(image)) * size_t(image.height)) {
    Fail(error, "internal error: malformed image");
    return IoResult::Failed;
  }
  // The TIFF writer takes the descriptor itself, without the sink.
  if (format == ImageFormat::Tiff) return WriteTiff(fd, image, options, name, error);
  OutputSink sink;
  OpenSink(&sink, fd);
  IoResult result = IoResult::Failed;
  if (format == ImageFormat::Png) {
    result = WritePng(&sink, image, options, name, error);
  } else if (format == ImageFormat::Jpeg) {
    result = WriteJpeg(&sink, image, options, name, error);
  } else {
    Fail(error, name + ": unknown output format (use .png, .jpg, .jpeg, .tif or .tiff)");
  }
  // The sink still holds its last bytes; a failing flush turns a success into a failure with the
  // system's reason.
  if (result == IoResult::Ok && !SinkFlush(&sink)) {
    Fail(error, WriteFailure(name, sink.error, "write failed"));
    result = IoResult::Failed;
  }
  return result;
}

bool WriteImageFile(const std::string& path, const ImageFile& image, std::string* error) {
  return WriteImageFile(path, image, WriteOptions{}, error);
}

bool WriteImageFile(const std::string& path, const ImageFile& image, const WriteOptions& options, std::string* error) {
  const ImageFormat format = FormatFromPath(path);
  if (format == ImageFormat::Unknown)
    return Fail(error, path + ": unknown output format (use .png, .jpg, .jpeg, .tif or .tiff)");
  // Receives the scratch file's name, which unlink and OsCommitPrivateScratchFile use below.
  std::vector<char> scratch(path.size() + 32);
  const OsFile file = OsCreatePrivateScratchFile(path.c_str(), scratch.data(), scratch.size());
  if (file == kInvalidOsFile) return Fail(error, "cannot create " + path + ": " + std::strerror(errno));
  const int fd = int(file);
  bool ok = WriteImage(fd, format, path, image, options, error) == IoResult::Ok;
  // The umask can be read only by setting it, so it is set to 0 and put back at once; a mask of
  // 022 gives the file mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  if (ok && fchmod(fd, 0666 & ~mask) != 0) ok = Fail(error, WriteFailure(path, errno, ""));
  // close can report the error of an earlier write, so its failure fails the whole write.
  if (close(fd) != 0 && ok) ok = Fail(error, WriteFailure(path, errno, ""));
  if (!ok) {
    // On any failure the scratch file is removed and nothing is put at `path`.
    unlink(scratch.data());
    return false;
  }
  if (!OsCommitPrivateScratchFile(scratch.data(), path.c_str()))
    return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
  return true;
}

// --- depth conversion ------------------------------------------------------------

void ConvertRowDepth(const ImageFile& image, int32_t row, int32_t bitsPerChannel, uint8_t* out) {
  // Samples in a row, every channel counted.
  const size_t count = size_t(image.width) * size_t(image.channels);
  const uint8_t* in = image.pixels.data() + size_t(RowBytes(image)) * size_t(row);
  if (image.bitsPerChannel == bitsPerChannel) {
    std::memcpy(out, in, count * size_t(bitsPerChannel / 8));
    return;
  }
  // Every sample goes through 0..1: an 8-bit 128 becomes 32896 in 16 bits, 255 becomes 65535.
  for (size_t i = 0; i < count; ++i) StoreUnit(out, bitsPerChannel, i, SampleToUnit(in, image.bitsPerChannel, i));
}

ImageFile ConvertDepth(const ImageFile& image, int32_t bitsPerChannel) {
  // Same depth: the answer is a copy, metadata included.
  if (image.bitsPerChannel == bitsPerChannel) return image;
  ImageFile out;
  out.width = image.width;
  out.height = image.height;
  out.channels = image.channels;
  out.bitsPerChannel = bitsPerChannel;
  out.metadata = image.metadata;
  out.pixels.resize(size_t(RowBytes(out)) * size_t(out.height));
  for (int32_t y = 0; y < image.height; ++y)
    ConvertRowDepth(image, y, bitsPerChannel, out.pixels.data() + size_t(RowBytes(out)) * size_t(y));
  return out;
}

// --- resampling ------------------------------------------------------------------

namespace {

// One axis of the separable resampler: for each output index, the source taps and weights.
struct Taps {
  // The first source index of each output; it may lie before 0 or past the last index, and users
  // clamp it.
  std::vector<int32_t> first;
  std::vector<int32_t> count;
  std::vector<float> weights;  // count[i] weights for output i, stored back to back
  // Where each output's weights start in `weights`.
  std::vector<size_t> offset;
};

// Example, 4 source pixels to 2: scale 2, radius 2; output 0 centres at 0.5, taps -1..2 weigh
// 0.25, 0.75, 0.75, 0.25 and, divided by their sum 2, become 0.125, 0.375, 0.375, 0.125.
Taps MakeTaps(int32_t from, int32_t to) {
  Taps taps;
  double scale = double(from) / double(to);
  // Shrinking widens the triangle to the scale so each output averages every source it covers;
  // enlarging keeps radius 1, which interpolates linearly between neighbours.
  double support = std::max(1.0, scale);  // triangle radius in source pixels
  for (int32_t i = 0; i < to; ++i) {
    double centre = (i + 0.5) * scale - 0.5;
    // lo and hi are the first and last indices strictly inside the radius, the only ones whose
    // weight can be above 0.
    int32_t lo = int32_t(std::floor(centre - support)) + 1;
    int32_t hi = int32_t(std::ceil(centre + support)) - 1;
    taps.offset.push_back(taps.weights.size());
    taps.first.push_back(lo);
    double sum = 0.0;
    std::vector<double> w;
    for (int32_t s = lo; s <= hi; ++s) {
      double t = 1.0 - std::fabs(s - centre) / support;
      w.push_back(t > 0.0 ? t : 0.0);
      sum += w.back();
    }
    taps.count.push_back(int32_t(w.size()));
    // The weights sum to 1, so a flat area keeps its value.
    for (double v : w) taps.weights.push_back(float(sum > 0.0 ? v / sum : 0.0));
  }
  return taps;
}

}  // namespace

int64_t ResampleWorkingBytes(int64_t fromWidth, int64_t fromHeight, int64_t toWidth, int64_t toHeight,
                             int32_t channels, int32_t bitsPerChannel) {
  // ResampleImageInPlace holds the source and the middle during the pass across, then the middle
  // and the result, so the peak is the larger image plus the float middle: 1000 x 1000 RGB 8-bit
  // to 500 x 500 needs 3e6 + 6e6 bytes.
  const int64_t source = fromWidth * fromHeight * channels * (bitsPerChannel / 8);
  const int64_t middle = toWidth * fromHeight * channels * int64_t(sizeof(float));
  const int64_t result = toWidth * toHeight * channels * (bitsPerChannel / 8);
  return std::max(source, result) + middle;
}

namespace {

// Rows are resampled in waves of blocks, the blocks of a wave side by side
// on the program's threads. `stop` is asked on the calling thread once for
// each row of a wave before the wave starts (as often as a row-by-row pass
// asks it, and before any of those rows is done). Every value is computed
// by one row's own arithmetic, so the result is the same for any thread
// count.
constexpr int32_t kResampleBlockRows = 8;

// block(y0, y1) resamples rows y0..y1-1.
template <typename BlockFn>
IoResult ResampleRows(int32_t rows, const std::function<bool()>& stop, BlockFn block) {
  struct Wave {
    BlockFn* block;
    int32_t first;
    int32_t end;
  };
  const int32_t threads = RenderThreadCount();
  // Four blocks per thread in a wave: 4 threads give 128 rows in 16 blocks.
  const int32_t waveRows = kResampleBlockRows * std::max(threads, 1) * 4;
  for (int32_t first = 0; first < rows; first += waveRows) {
    // The callback has no captures, so the wave carries the block function to it through the void
    // pointer.
    Wave wave{&block, first, std::min(rows, first + waveRows)};
    for (int32_t y = first; y < wave.end; ++y) {
      // A stop here leaves the earlier waves done and none of this wave's rows.
      if (stop && stop()) return IoResult::Stopped;
    }
    // The last wave may be partial: 20 rows give 3 blocks, the last of 4 rows.
    const int32_t blocks = (wave.end - first + kResampleBlockRows - 1) / kResampleBlockRows;
    RunParallel(blocks, threads,
                [](void* arg, int32_t index) {
                  const Wave& w = *static_cast<const Wave*>(arg);
                  const int32_t y0 = w.first + index * kResampleBlockRows;
                  (*w.block)(y0, std::min(w.end, y0 + kResampleBlockRows));
                },
                &wave);
  }
  return IoResult::Ok;
}

// One source row of the horizontal pass (made float with premultiplied
// alpha, so transparent pixels do not bleed colour, in the block's `row`),
// filtered across into its row of `out`.
void AcrossRow(const ImageFile& image, const Taps& across, int32_t width, int32_t y, float* row, float* out) {
  const int32_t channels = image.channels;
  const bool hasAlpha = channels == 2 || channels == 4;
  const int32_t alphaIndex = channels - 1;
  const size_t rowSize = size_t(image.width) * size_t(channels);
  const uint8_t* in = image.pixels.data() + size_t(RowBytes(image)) * size_t(y);
  // Colour is multiplied by alpha so that a transparent pixel's colour weighs nothing in the sums.
  for (size_t i = 0; i < rowSize; ++i) row[i] = SampleToUnit(in, image.bitsPerChannel, i);
  if (hasAlpha)
    for (size_t p = 0; p < rowSize; p += size_t(channels))
      for (int32_t c = 0; c < alphaIndex; ++c) row[p + size_t(c)] *= row[p + size_t(alphaIndex)];
  for (int32_t x = 0; x < width; ++x)
    for (int32_t c = 0; c < channels; ++c) {
      float sum = 0.0f;
      for (int32_t k = 0; k < across.count[size_t(x)]; ++k) {
        // Taps past an edge repeat the edge pixel.
        int32_t sx = std::clamp(across.first[size_t(x)] + k, 0, image.width - 1);
        sum += across.weights[across.offset[size_t(x)] + size_t(k)] * row[size_t(sx) * size_t(channels) + size_t(c)];
      }
      // The middle image has the source's rows at the new width, so row y here is source row y.
      out[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)] = sum;
    }
}

// The horizontal pass: every source row into `middle`.
IoResult ResampleAcross(const ImageFile& image, const Taps& across, int32_t width, std::vector<float>* middle,
                        const std::function<bool()>& stop) {
  middle->resize(size_t(width) * size_t(image.height) * size_t(image.channels));
  float* const out = middle->data();
  return ResampleRows(image.height, stop, [&](int32_t y0, int32_t y1) {
    // Each block has its own scratch row, so blocks on different threads share none.
    std::vector<float> row(size_t(image.width) * size_t(image.channels));
    for (int32_t y = y0; y < y1; ++y) AcrossRow(image, across, width, y, row.data(), out);
  });
}

// One row of the vertical pass from `middle` (sourceHeight rows) into `out`.
void DownRow(const std::vector<float>& middle, int32_t sourceHeight, const Taps& down, int32_t y, ImageFile* out) {
  const int32_t channels = out->channels;
  const int32_t width = out->width;
  const bool hasAlpha = channels == 2 || channels == 4;
  const int32_t alphaIndex = channels - 1;
  float pixel[4];
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t c = 0; c < channels; ++c) {
      float sum = 0.0f;
      for (int32_t k = 0; k < down.count[size_t(y)]; ++k) {
        // Taps past the top or bottom repeat the edge row.
        int32_t sy = std::clamp(down.first[size_t(y)] + k, 0, sourceHeight - 1);
        sum += down.weights[down.offset[size_t(y)] + size_t(k)] *
               middle[(size_t(sy) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
      }
      pixel[c] = sum;
    }
    // Alpha is divided out again; a pixel whose alpha came to 0 gets colour 0.
    if (hasAlpha) {
      float a = pixel[alphaIndex];
      for (int32_t c = 0; c < alphaIndex; ++c) pixel[c] = a > 0.0f ? pixel[c] / a : 0.0f;
    }
    size_t base = (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    for (int32_t c = 0; c < channels; ++c) StoreUnit(out->pixels.data(), out->bitsPerChannel, base + size_t(c), pixel[c]);
  }
}

// The vertical pass into `out`, whose size, channels and depth are set.
IoResult ResampleDown(const std::vector<float>& middle, int32_t sourceHeight, const Taps& down, ImageFile* out,
                      const std::function<bool()>& stop) {
  // Rows are read only from `middle`, so `out` may be the source image whose pixels were released.
  out->pixels.resize(size_t(RowBytes(*out)) * size_t(out->height));
  return ResampleRows(out->height, stop, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) DownRow(middle, sourceHeight, down, y, out);
  });
}

}  // namespace

IoResult ResampleImageInPlace(ImageFile* image, int32_t width, int32_t height, const std::function<bool()>& stop) {
  // Same size: the image is left untouched.
  if (width == image->width && height == image->height) return IoResult::Ok;
  const int32_t sourceHeight = image->height;
  const Taps across = MakeTaps(image->width, width);
  const Taps down = MakeTaps(image->height, height);
  std::vector<float> middle;
  const IoResult result = ResampleAcross(*image, across, width, &middle, stop);
  if (result != IoResult::Ok) return result;
  // Released before the pass down, so the source and the result are never held together.
  PixelBytes().swap(image->pixels);  // the source is no longer needed
  image->width = width;
  image->height = height;
  // A stop in the pass across leaves the image as it was; a stop here leaves it at the new size
  // with only earlier waves' rows written.
  return ResampleDown(middle, sourceHeight, down, image, stop);
}

IoResult ResampleImageInto(const ImageFile& image, int32_t width, int32_t height, const std::function<bool()>& stop,
                           ImageFile* out) {
  *out = ImageFile{};
  out->width = width;
  out->height = height;
  out->channels = image.channels;
  out->bitsPerChannel = image.bitsPerChannel;
  out->metadata = image.metadata;
  if (width == image.width && height == image.height) {
    // Same size: the pixels are copied without filtering.
    out->pixels = image.pixels;
    return IoResult::Ok;
  }
  std::vector<float> middle;
  const IoResult result = ResampleAcross(image, MakeTaps(image.width, width), width, &middle, stop);
  if (result != IoResult::Ok) return result;
  // The size, channels and depth that ResampleDown needs were set above.
  return ResampleDown(middle, image.height, MakeTaps(image.height, height), out, stop);
}

ImageFile ResampleImage(const ImageFile& image, int32_t width, int32_t height, const std::function<bool()>& stop) {
  ImageFile out;
  // On a stop the answer still has the new size and pixels of that length, rows after the stop as
  // the resize leaves them.
  if (ResampleImageInto(image, width, height, stop, &out) != IoResult::Ok)
    out.pixels.resize(size_t(RowBytes(out)) * size_t(height));
  return out;
}
