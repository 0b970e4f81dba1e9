// The readers and writers of the three formats behind image_files.h, and what
// they share: pipes read as they come, the header checks, a buffered sink
// over a file descriptor that keeps the first system error, and the messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/image_files.h"

// --- pipes read as they come --------------------------------------------------------
//
// A pipe or a device that brings more than kPipeHeadBytes is read as its
// decoder asks for it, through a FILE of its own (OpenPipeFile): its first
// kPipeHeadBytes are kept, so that the readers can look at its start again;
// later bytes are kept only for a reader that seeks (TIFF: KeepPipeBytes).
// The pipe may bring at most `limit` bytes: a read past them fails and the
// reader says why (PipeLimitText), so that endless data ends.
constexpr int64_t kPipeHeadBytes = int64_t(1) << 20;
// What a pipe may bring before its image's data (the header and the
// metadata before the pixels), and beyond twice the image's own bytes.
constexpr int64_t kPipeHeaderBytes = int64_t(32) << 20;

struct PipeInput {
  int fd = -1;               // closed with the record
  PixelBytes kept;           // the bytes from the start that can be read again
  int64_t received = 0;      // bytes read from the pipe
  int64_t at = 0;            // the reader's position
  int64_t limit = 0;         // the most bytes the pipe may bring; 0: no limit
  std::string limitWhy;      // what holds it there, for the message
  bool keepAll = false;      // every byte is kept
  bool ended = false;        // the pipe's end came
  bool overLimit = false;    // a read was refused at the limit
  PipeInput() = default;
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;
  ~PipeInput();
};

// From now on every byte is kept; false when the bytes after the start are
// already gone.
bool KeepPipeBytes(PipeInput* pipe);
void LimitPipe(PipeInput* pipe, int64_t limit, const std::string& why);
// Reads until `offset` bytes came (kept or not, as the pipe keeps them);
// false at the limit (overLimit set), on an error or at the pipe's end.
bool ReachPipe(PipeInput* pipe, int64_t offset);
// A FILE that reads the pipe from its start (nullptr when it cannot be made).
FILE* OpenPipeFile(PipeInput* pipe);
// "NAME: more than 32 MiB came through the pipe before the PNG's image data".
std::string PipeLimitText(const PipeInput& pipe, const std::string& name);

// An input as the readers see it: a stream that can go back to its start,
// its length and the name for messages. A pipe read as it comes has no
// length yet, and can go back to its start only until it is read beyond its
// first kPipeHeadBytes.
struct InputStream {
  FILE* file = nullptr;
  int64_t length = 0;         // 0 for a pipe
  std::string name;
  PipeInput* pipe = nullptr;  // set for a pipe read as it comes
};

// After a pipe's header is accepted: the pipe may bring its image's bytes
// twice over and kPipeHeaderBytes more (compressed data may be larger than
// the pixels, metadata may follow them), counted from what came so far.
void LimitPipeToImage(const InputStream& in, const ImageHeader& header);

IoResult ReadPng(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error);
IoResult ReadJpeg(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error);
IoResult ReadTiff(const InputStream& in, const ReadOptions& options, ImageFile* out, std::string* error);

// Checks the header against the sanity limits of a row and of the whole
// image, then asks the caller (options.acceptHeader). False with *error set.
bool AcceptImageHeader(const ImageHeader& header, const ReadOptions& options, const std::string& name,
                       std::string* error);

// Allocates the image's pixels for the header (no fill).
void SizeImage(const ImageHeader& header, ImageFile* image);

inline bool StopAsked(const ReadOptions& options) { return options.stop && options.stop(); }
inline bool StopAsked(const WriteOptions& options) { return options.stop && options.stop(); }

// A buffered writer over an open file descriptor. The first failing system
// call stops it and keeps its errno.
struct OutputSink {
  int fd = -1;
  int error = 0;  // errno of the first failure, 0 while none
  PixelBytes buffer;
  size_t used = 0;
};
void OpenSink(OutputSink* sink, int fd);
bool SinkWrite(OutputSink* sink, const void* data, size_t count);
bool SinkFlush(OutputSink* sink);
// Writes `count` bytes to the file, at `offset` or, when it is negative,
// at the file's position, unless *error holds the errno of an earlier
// failure; keeps the errno of a failure in *error. Starts their writeback.
bool WriteOut(int fd, const uint8_t* data, size_t count, int64_t offset, int* error);
// Has the system start writing the file's new bytes to its disk now, without
// waiting for them: the sync before the file is put in place then finds
// little left to do.
void StartWriteback(int fd);

// "cannot write NAME: REASON", the reason from errno when there is one.
std::string WriteFailure(const std::string& name, int errorNumber, const std::string& detail);

IoResult WritePng(OutputSink* sink, const ImageFile& image, const WriteOptions& options, const std::string& name,
                  std::string* error);
IoResult WriteJpeg(OutputSink* sink, const ImageFile& image, const WriteOptions& options, const std::string& name,
                   std::string* error);
IoResult WriteTiff(int fd, const ImageFile& image, const WriteOptions& options, const std::string& name,
                   std::string* error);
