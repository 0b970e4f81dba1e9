// Image files of the orbalix program: PNG, JPEG and TIFF read into and written
// from one interleaved in-memory layout.
//
// A read looks at the file's header first and asks the caller whether the
// image may be decoded (its size against a memory budget) before any pixel
// memory is taken; between rows it asks whether to stop. A write goes to a
// file descriptor the caller opened, and stops between rows the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/image_metadata.h"
#include "platform/pixel_bytes.h"

enum class ImageFormat { Unknown, Png, Jpeg, Tiff };

struct ImageFile {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;        // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  int32_t bitsPerChannel = 0;  // 8, 16 (unsigned integers) or 32 (float)
  PixelBytes pixels;           // rows top to bottom, channels interleaved, native byte order
  ImageMetadata metadata;      // profile, EXIF, XMP and resolution, as the file had them
};

inline int64_t BytesPerPixel(const ImageFile& image) {
  return int64_t(image.channels) * (image.bitsPerChannel / 8);
}
inline int64_t RowBytes(const ImageFile& image) { return BytesPerPixel(image) * image.width; }

// How a read or a write ended.
enum class IoResult { Ok, Failed, Stopped };

// What a file's header says, before any pixel is decoded: the image as it
// will be in memory.
struct ImageHeader {
  ImageFormat format = ImageFormat::Unknown;
  int64_t width = 0;
  int64_t height = 0;
  int32_t channels = 0;
  int32_t bitsPerChannel = 0;
};

inline int64_t DecodedBytes(const ImageHeader& header) {
  return header.width * header.height * header.channels * (header.bitsPerChannel / 8);
}

// What a file's bytes may plausibly stand for beyond what its compression
// proves: a margin that any picture of modest size passes, and the message
// that tells a user how to read a larger one anyway.
constexpr int64_t kPlausibleSizeMargin = int64_t(128) << 20;
constexpr const char* kImplausibleSizeAdvice = " (give --memory-budget to read it anyway)";

struct ReadOptions {
  // Asked once the header is known and before any pixel memory is taken;
  // false refuses the file with *error saying why. A PNG asks twice: from
  // its first chunk, then with the alpha a later transparency chunk adds.
  std::function<bool(const ImageHeader& header, std::string* error)> acceptHeader;
  // The most a decoder may take for its own work besides the image (the
  // JPEG decoder's coefficient buffers, the TIFF library's strip buffers);
  // 0 leaves the libraries' own limits.
  int64_t decoderMemory = 0;
  // Where the compression proves no bound, a file that announces far more
  // pixels than a picture of its length holds (a field of one colour, or a
  // file made to exhaust memory) is refused when this is set; the pixels
  // are then taken only after that check. Cleared when the user named a
  // memory budget and so takes on such files.
  bool refuseImplausibleSizes = true;
  int64_t plausibleMargin = kPlausibleSizeMargin;  // bytes of image beyond the file's own plausible share
  // Asked between rows; true stops the read (IoResult::Stopped).
  std::function<bool()> stop;
  // Told of metadata that was damaged and left out or made anew (see
  // CheckMetadata).
  std::function<void(const std::string& note)> note;
};

// How a TIFF's strips are stored: Deflate at its fastest level, or as they
// are (larger files, written sooner).
enum class TiffCompression { Deflate, None };

// The quality of a JPEG on the IJG scale that JPEG tools share: 1 (the
// smallest file) to 100. Its colours are subsampled 4:2:0 at any quality.
constexpr int32_t kLowestJpegQuality = 1;
constexpr int32_t kHighestJpegQuality = 100;
constexpr int32_t kDefaultJpegQuality = 92;

struct WriteOptions {
  std::function<bool()> stop;  // asked between rows
  TiffCompression tiffCompression = TiffCompression::Deflate;
  int32_t jpegQuality = kDefaultJpegQuality;
  // Told of metadata the format cannot hold (such as an XMP packet too
  // large for a JPEG segment), which is then left out.
  std::function<void(const std::string& note)> note;
  // What the run made of IN's panorama, for the panorama's XMP description.
  OutputPanorama panorama;
};

struct PipeInput;

// An input opened once. A plain file is read in place. What comes through a
// pipe or from a device (any file that cannot be read again from its start)
// is held in memory when it ends within its first megabyte; a longer one is
// read as its decoder asks for it, its header weighed before the rest is
// read, and only a TIFF's bytes are kept (the library seeks in them), as far
// as its directory and then its strips or tiles lie.
struct InputFile {
  std::string path;
  int64_t length = 0;  // bytes in the file; 0 for a pipe read as it comes
  struct Closer {
    void operator()(FILE* f) const;
  };
  struct PipeCloser {
    void operator()(PipeInput* pipe) const;
  };
  std::unique_ptr<PipeInput, PipeCloser> pipe;  // a pipe read as it comes
  std::unique_ptr<FILE, Closer> file;           // (closed before its pipe)
  PixelBytes bytes;                             // a short piped input
};

// Opens `path` for reading; a pipe is refused at once unless its first bytes
// show one of the three formats. A TIFF through a pipe keeps at most
// `pipeLimit` bytes in memory (0: no limit).
bool OpenInputFile(const std::string& path, int64_t pipeLimit, InputFile* input, std::string* error);

// Reads any of the three formats, chosen by the file's own signature.
IoResult ReadImage(InputFile* input, const ReadOptions& options, ImageFile* out, std::string* error);
IoResult ReadImageFromMemory(const uint8_t* data, size_t size, const std::string& name, const ReadOptions& options,
                             ImageFile* out, std::string* error);
// The same with no budget and no stop (tests and tools).
bool ReadImageFile(const std::string& path, ImageFile* out, std::string* error);

ImageFormat FormatFromPath(const std::string& path);
// Sizes shown in messages: "812 MiB", "12.0 GiB".
std::string ByteSizeText(int64_t bytes);
// The image libraries the program reads and writes with, and their versions.
std::string ImageLibraryVersions();

// Writes the image to the open file `fd` (left open) in `format`, at the
// image's depth where the format allows it (JPEG is 8-bit without alpha; PNG
// has no float), with its metadata fitted to it (MetadataForImage). `name`
// is the file the user knows, for messages.
IoResult WriteImage(int fd, ImageFormat format, const std::string& name, const ImageFile& image,
                    const WriteOptions& options, std::string* error);

// Writes in the format the path's extension names, through a private new
// file beside the target that then replaces it, so a failure never leaves a
// partial file behind (tests and tools; the program commits its outputs
// together, see output_files.h).
bool WriteImageFile(const std::string& path, const ImageFile& image, std::string* error);
bool WriteImageFile(const std::string& path, const ImageFile& image, const WriteOptions& options, std::string* error);

// Converts the samples to another depth (8, 16 or 32), keeping channels.
ImageFile ConvertDepth(const ImageFile& image, int32_t bitsPerChannel);
// One row of `image` at another depth into `out` (width * channels samples).
void ConvertRowDepth(const ImageFile& image, int32_t row, int32_t bitsPerChannel, uint8_t* out);

// Resamples to a new size with a separable triangle filter widened to the scale
// when shrinking (an area-like average), as an image editor's resize would.
// `stop` is asked between rows; a stopped resample answers an unfinished image.
ImageFile ResampleImage(const ImageFile& image, int32_t width, int32_t height,
                        const std::function<bool()>& stop = nullptr);
// The same in place, asking `stop` between rows; the source's memory is given
// back as soon as its rows are read. Bytes it takes at most: see
// ResampleWorkingBytes.
IoResult ResampleImageInPlace(ImageFile* image, int32_t width, int32_t height, const std::function<bool()>& stop);
// The same into a new image, the source kept; the metadata is copied.
IoResult ResampleImageInto(const ImageFile& image, int32_t width, int32_t height, const std::function<bool()>& stop,
                           ImageFile* out);
int64_t ResampleWorkingBytes(int64_t fromWidth, int64_t fromHeight, int64_t toWidth, int64_t toHeight,
                             int32_t channels, int32_t bitsPerChannel);
