// Pipes read as they come: an image through a named pipe followed by data
// that never ends reads as from its file, and a header followed by endless
// zeros or random bytes is refused by the program at once, having read a
// few megabytes of the pipe at most and taken little memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/image_codecs.h"
#include "app/image_files.h"
#include "app/image_metadata.h"
#include "tests/app/program_runner.h"
#include "tools/fuzz/hostile_images.h"

namespace fs = std::filesystem;

namespace {

using program_runner::Contains;
using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;
using program_runner::RunLimits;

constexpr int64_t kMiB = int64_t(1) << 20;

// --- an endless writer -------------------------------------------------------------

enum class Filler { Zeros, Random };

// Writes `head` and then `filler` into the named pipe `fifo` once a reader
// opens it, until the reader closes it or `cap` bytes went (then the pipe
// ends). Counts the bytes the pipe took.
class EndlessWriter {
 public:
  EndlessWriter(const std::string& fifo, std::string head, Filler filler, int64_t cap)
      : thread_([this, fifo, head = std::move(head), filler, cap] { Feed(fifo, head, filler, cap); }) {}
  ~EndlessWriter() { Join(); }
  // The bytes the pipe took, once the reader is done with it.
  int64_t Join() {
    if (thread_.joinable()) thread_.join();
    return written_;
  }
  bool opened() const { return opened_; }

 private:
  void Feed(const std::string& fifo, const std::string& head, Filler filler, int64_t cap) {
    // A write to a closed pipe fails with EPIPE on this thread rather than
    // ending the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int fd = -1;
    while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    opened_ = true;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string block(64 * 1024, '\0');
    uint32_t state = 2463534242u;
    if (filler == Filler::Random)
      for (char& c : block) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        c = char(state >> 24);
      }
    if (!WriteAll(fd, head))
      cap = 0;
    while (written_ < cap && WriteAll(fd, block)) {
    }
    close(fd);
  }

  bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
      written_ += n;
    }
    return true;
  }

  std::atomic<int64_t> written_{0};
  std::atomic<bool> opened_{false};
  std::thread thread_;
};

// --- images through a pipe read as from their files ---------------------------------

fs::path TempDir() {
  const fs::path dir = fs::temp_directory_path() / ("orbalix-pipes-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

// Samples that do not compress, so that the files are larger than what a
// pipe brings before it is read as it comes.
ImageFile Noise(int32_t width, int32_t height, int32_t channels, int32_t bits) {
  ImageFile image = ShapedImage(width, height, channels, bits);
  uint32_t state = 12345;
  for (uint8_t& b : image.pixels) {
    state = state * 1664525u + 1013904223u;
    b = uint8_t(state >> 24);
  }
  return image;
}

ImageMetadata SomeMetadata() {
  ImageMetadata m;
  ExifDirectories d;
  d.image.push_back(AsciiTag(0x010F, "Orbalix pipes"));
  d.exif.push_back(AsciiTag(0x9003, "2024:01:02 03:04:05"));
  m.exif = SerializeExif(d);
  m.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>"
           "</x:xmpmeta>";
  m.resolution = Resolution{300, 300, ResolutionUnit::Inch};
  return m;
}

// An Adam7-interlaced PNG, which the reader takes in seven passes.
void WriteInterlacedPng(const std::string& path, const ImageFile& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bitsPerChannel,
               image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (image.bitsPerChannel == 16) png_set_swap(png);
  std::vector<png_bytep> rows;
  for (int32_t y = 0; y < image.height; ++y)
    rows.push_back(const_cast<png_bytep>(image.pixels.data()) + size_t(RowBytes(image)) * size_t(y));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST(PipeInput, ImagesThroughAPipeReadAsFromTheirFiles) {
  const fs::path dir = TempDir();
  const std::string fifo = (dir / "in.fifo").string();
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    ImageFile image;
    TiffCompression tiff = TiffCompression::Deflate;
    bool interlaced = false;
  } cases[] = {
      {"noise.png", Noise(1000, 800, 3, 8)},
      {"interlaced.png", Noise(500, 400, 4, 16), TiffCompression::Deflate, true},
      {"noise.jpg", Noise(1400, 1000, 3, 8)},
      // The library writes the directory after the strips: the pipe is kept
      // to its end, and no further.
      {"deflate.tif", Noise(700, 500, 4, 16)},
      {"plain.tif", Noise(900, 700, 1, 32), TiffCompression::None},
      // A small image is followed by more than a pipe brings at first.
      {"small.png", Noise(60, 40, 3, 8)},
  };
  for (Case& c : cases) {
    const std::string path = (dir / c.name).string();
    c.image.metadata = SomeMetadata();
    std::string error;
    if (c.interlaced) {
      WriteInterlacedPng(path, c.image);
    } else {
      WriteOptions options;
      options.tiffCompression = c.tiff;
      ASSERT_TRUE(WriteImageFile(path, c.image, options, &error)) << c.name << ": " << error;
    }
    const std::string bytes = ReadText(path);
    ImageFile fromFile;
    ASSERT_TRUE(ReadImageFile(path, &fromFile, &error)) << c.name << ": " << error;
    if (!c.interlaced) {
      ASSERT_FALSE(fromFile.metadata.xmp.empty()) << c.name;
    }

    EndlessWriter writer(fifo, bytes, Filler::Zeros, int64_t(bytes.size()) + 64 * kMiB);
    ImageFile piped;
    IoResult result = IoResult::Failed;
    {
      InputFile input;
      ASSERT_TRUE(OpenInputFile(fifo, int64_t(1) << 30, &input, &error)) << c.name << ": " << error;
      ReadOptions options;
      options.decoderMemory = int64_t(1) << 30;
      result = ReadImage(&input, options, &piped, &error);
    }
    const int64_t written = writer.Join();
    ASSERT_EQ(result, IoResult::Ok) << c.name << ": " << error;
    EXPECT_EQ(int64_t(bytes.size()) > kPipeHeadBytes, c.name != std::string("small.png")) << c.name;
    EXPECT_LT(written, std::max(int64_t(bytes.size()), kPipeHeadBytes) + kMiB / 4)
        << c.name << ": read beyond the image";
    EXPECT_EQ(piped.width, fromFile.width) << c.name;
    EXPECT_EQ(piped.height, fromFile.height) << c.name;
    EXPECT_EQ(piped.channels, fromFile.channels) << c.name;
    EXPECT_EQ(piped.bitsPerChannel, fromFile.bitsPerChannel) << c.name;
    EXPECT_TRUE(piped.pixels == fromFile.pixels) << c.name;
    EXPECT_EQ(piped.metadata.iccProfile, fromFile.metadata.iccProfile) << c.name;
    EXPECT_EQ(piped.metadata.exif, fromFile.metadata.exif) << c.name;
    EXPECT_EQ(piped.metadata.xmp, fromFile.metadata.xmp) << c.name;
    EXPECT_EQ(piped.metadata.resolution.x, fromFile.metadata.resolution.x) << c.name;
    EXPECT_EQ(piped.metadata.resolution.unit, fromFile.metadata.resolution.unit) << c.name;
  }
  fs::remove_all(dir);
}

// --- endless data after a header --------------------------------------------------

using hostile_images::PutBe32;
using hostile_images::PutLe16;
using hostile_images::PutLe32;

// A PNG's signature and header chunk saying width x height RGB pixels;
// with `dataFollows`, the start of an image data chunk of 2 GiB and of its
// deflate stream.
std::string PngHead(uint32_t width, uint32_t height, bool dataFollows) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  PutBe32(&ihdr, width);
  PutBe32(&ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  hostile_images::PutPngChunk(&png, "IHDR", ihdr);
  if (dataFollows) {
    PutBe32(&png, 0x7FFFFFFFu);
    png += std::string("IDAT\x78\x9c", 6);
  }
  return png;
}

// A baseline JPEG's markers up to its scan (and with `scan`, the scan's own
// header too), its frame made to say width x height.
std::string JpegHead(const fs::path& dir, uint16_t width, uint16_t height, bool scan) {
  const std::string path = (dir / "small.jpg").string();
  std::string error;
  EXPECT_TRUE(WriteImageFile(path, ShapedImage(16, 16, 3, 8), &error)) << error;
  std::string jpeg = ReadText(path);
  const size_t sof = jpeg.find("\xFF\xC0");
  const size_t sos = jpeg.find("\xFF\xDA");
  if (sof == std::string::npos || sos == std::string::npos) return {};
  jpeg[sof + 5] = char(height >> 8);
  jpeg[sof + 6] = char(height & 0xFF);
  jpeg[sof + 7] = char(width >> 8);
  jpeg[sof + 8] = char(width & 0xFF);
  const size_t scanHeader = 2 + (size_t(uint8_t(jpeg[sos + 2])) << 8 | uint8_t(jpeg[sos + 3]));
  return jpeg.substr(0, scan ? sos + scanHeader : sos);
}

// A little-endian RGB TIFF's header and directory saying width x height in
// strips of 16 rows compressed with `compression`, each `stripBytes` long,
// one after the other from `firstStrip` (0: right after the directory's
// arrays). The strips' data is what follows.
std::string TiffHead(uint32_t width, uint32_t height, uint16_t compression, uint32_t stripBytes,
                     uint32_t firstStrip) {
  const uint32_t rowsPerStrip = 16;
  const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  const uint32_t entries = 10, ifd = 8;
  const uint32_t bitsAt = ifd + 2 + entries * 12 + 4;
  const uint32_t offsetsAt = bitsAt + 6;
  const uint32_t countsAt = offsetsAt + 4 * strips;
  const uint32_t dataAt = firstStrip != 0 ? firstStrip : countsAt + 4 * strips;
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  } table[entries] = {
      {256, 4, 1, width},      {257, 4, 1, height},         {258, 3, 3, bitsAt},        {259, 3, 1, compression},
      {262, 3, 1, 2},          {273, 4, strips, offsetsAt}, {277, 3, 1, 3},             {278, 4, 1, rowsPerStrip},
      {279, 4, strips, countsAt}, {284, 3, 1, 1},
  };
  std::string tiff("II*\0", 4);
  PutLe32(&tiff, ifd);
  PutLe16(&tiff, uint16_t(entries));
  for (const Entry& e : table) {
    PutLe16(&tiff, e.tag);
    PutLe16(&tiff, e.type);
    PutLe32(&tiff, e.count);
    if (e.type == 3 && e.count == 1) {
      PutLe16(&tiff, uint16_t(e.value));
      PutLe16(&tiff, 0);
    } else {
      PutLe32(&tiff, e.value);
    }
  }
  PutLe32(&tiff, 0);
  for (int i = 0; i < 3; ++i) PutLe16(&tiff, 8);
  for (uint32_t s = 0; s < strips; ++s) PutLe32(&tiff, dataAt + s * stripBytes);
  for (uint32_t s = 0; s < strips; ++s) PutLe32(&tiff, stripBytes);
  return tiff;
}

// A TIFF's header whose directory lies 3 GiB on.
std::string FarTiffDirectory() {
  std::string tiff("II*\0", 4);
  PutLe32(&tiff, 3u << 30);
  return tiff;
}

// Whether the program is built with a sanitizer, whose own memory (shadow
// and all) its peak holds.
constexpr bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// A header announcing a large image, then zeros or random bytes that never
// end: the program refuses it having read a few megabytes of the pipe at
// most, with memory to match, long before a watchdog would end it.
TEST_F(ProgramTest, AHeaderBeforeEndlessDataIsRefusedFromAFewMegabytes) {
  const std::string fifo = Path("in.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string jpeg = JpegHead(dir, 30000, 15000, false);
  const std::string jpegScan = JpegHead(dir, 30000, 15000, true);
  ASSERT_FALSE(jpeg.empty());
  // Deflate can fill 1032 bytes a byte: these strips plausibly hold the image.
  const std::string deflateTiff = TiffHead(30000, 15000, 8, 1500, 0);
  struct Case {
    const char* name;
    std::string head;
    Filler filler;
    std::vector<std::string> options;
    std::string says;
  } cases[] = {
      {"png zeros", PngHead(30000, 15000, false), Filler::Zeros, {}, ": bad PNG"},
      {"png random", PngHead(30000, 15000, false), Filler::Random, {}, ": bad PNG"},
      {"png data zeros", PngHead(30000, 15000, true), Filler::Zeros, {}, ": bad PNG"},
      {"jpeg zeros", jpeg, Filler::Zeros, {}, ": more than 32 MiB came through the pipe before the JPEG's image data"},
      {"jpeg random", jpeg, Filler::Random, {}, ": bad JPEG"},
      {"jpeg scan random", jpegScan, Filler::Random, {}, ": bad JPEG"},
      {"tiff shared strips", hostile_images::SharedStripTiff(30000, 15000, 512, false), Filler::Zeros, {},
       ": the TIFF says 30000 x 15000 pixels, more than the 11 bytes of its strips can hold"},
      {"tiff zeros", deflateTiff, Filler::Zeros, {}, ": TIFF read failed at row 0"},
      {"tiff random", deflateTiff, Filler::Random, {}, ": TIFF read failed at row 0"},
      // What the budget leaves for keeping the pipe's bytes bounds how far
      // the strips and the directory may lie.
      {"tiff far strips", TiffHead(8000, 4000, 8, 1500, 3u << 30), Filler::Zeros, {"--memory-budget", "512M"},
       ": the TIFF's strips reach " + std::to_string((uint64_t(3) << 30) + 250 * 1500) +
           " bytes into the pipe, more than the memory budget leaves for them beside the image"},
      {"tiff far directory", FarTiffDirectory(), Filler::Zeros, {"--memory-budget", "512M"},
       ": more than 512 MiB came through the pipe before the TIFF's directory (the memory budget)"},
  };
  for (const Case& c : cases) {
    EndlessWriter writer(fifo, c.head, c.filler, int64_t(1) << 30);
    RunLimits limits;
    // The watchdog, kept across exec; a sanitized build on a busy machine
    // takes longer to get that far.
    const unsigned watchdog = SanitizedBuild() ? 60 : 20;
    limits.beforeExec = [watchdog] { alarm(watchdog); };
    std::vector<std::string> args = {"render", fifo, Path("o.png"), "-y"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = Run(args, limits);
    const int64_t written = writer.Join();
    EXPECT_TRUE(writer.opened()) << c.name;
    EXPECT_NE(run.signal, SIGALRM) << c.name << ": still running after " << watchdog << " s";
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
    EXPECT_EQ(Contains(run.err, fifo + c.says), "") << c.name;
    EXPECT_LT(written, 40 * kMiB) << c.name;
    if (!SanitizedBuild()) {
      EXPECT_LT(run.maxRssKb, 64 * 1024) << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(Path("o.png")));
}

}  // namespace
