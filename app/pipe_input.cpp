// Pipes and devices read as their decoder asks for them (see PipeInput in
// image_codecs.h): a FILE over the pipe whose kept bytes can be read again,
// and the limits that end endless data.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/image_codecs.h"

namespace {

// Bytes from the pipe into `data`, as many as one read gives: -1 on an error.
ssize_t ReadOnce(int fd, void* data, size_t count) {
  for (;;) {
    const ssize_t n = read(fd, data, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Reads at most `count` new bytes into `data` (kept when the pipe keeps
// them). Refused at the limit.
ssize_t ReadNew(PipeInput* pipe, uint8_t* data, size_t count) {
  if (pipe->limit > 0) {
    if (pipe->received >= pipe->limit) {
      pipe->overLimit = true;
      errno = EFBIG;
      return -1;
    }
    count = size_t(std::min<int64_t>(int64_t(count), pipe->limit - pipe->received));
  }
  const ssize_t n = ReadOnce(pipe->fd, data, count);
  if (n < 0) return -1;
  if (n == 0) pipe->ended = true;
  if (n > 0 && pipe->keepAll) pipe->kept.insert(pipe->kept.end(), data, data + n);
  pipe->received += n;
  return n;
}

ssize_t PipeRead(void* cookie, char* buffer, size_t size) {
  auto* pipe = static_cast<PipeInput*>(cookie);
  auto* data = reinterpret_cast<uint8_t*>(buffer);
  if (pipe->at > pipe->received) return 0;  // sought past the pipe's end
  if (pipe->at < pipe->received) {
    const size_t n = std::min(size, size_t(pipe->received - pipe->at));
    std::memcpy(data, pipe->kept.data() + pipe->at, n);
    pipe->at += int64_t(n);
    return ssize_t(n);
  }
  const ssize_t n = ReadNew(pipe, data, size);
  if (n > 0) pipe->at += n;
  return n;
}

// Positions before the pipe's last byte can be gone back to only while
// every byte is kept; positions ahead are read up to.
int PipeSeek(void* cookie, off64_t* offset, int whence) {
  auto* pipe = static_cast<PipeInput*>(cookie);
  const int64_t target = whence == SEEK_SET ? *offset : (whence == SEEK_CUR ? pipe->at + *offset : -1);
  if (target < 0 || (target < pipe->received && int64_t(pipe->kept.size()) != pipe->received)) {
    errno = whence == SEEK_END ? ESPIPE : EINVAL;
    return -1;
  }
  if (target > pipe->received && !ReachPipe(pipe, target) && !pipe->ended) return -1;
  pipe->at = target;
  *offset = target;
  return 0;
}

int PipeClose(void*) { return 0; }

}  // namespace

PipeInput::~PipeInput() {
  if (fd >= 0) close(fd);
}

bool KeepPipeBytes(PipeInput* pipe) {
  if (int64_t(pipe->kept.size()) != pipe->received) return false;
  pipe->keepAll = true;
  return true;
}

void LimitPipe(PipeInput* pipe, int64_t limit, const std::string& why) {
  pipe->limit = limit;
  pipe->limitWhy = why;
}

bool ReachPipe(PipeInput* pipe, int64_t offset) {
  if (pipe->limit > 0 && offset > pipe->limit) {
    pipe->overLimit = true;
    errno = EFBIG;
    return false;
  }
  // Kept bytes up to a limit (the budget's) have their room taken at once.
  if (pipe->keepAll && pipe->limit > 0) pipe->kept.reserve(size_t(offset));
  uint8_t scrap[65536];
  while (pipe->received < offset && !pipe->ended) {
    const size_t want = size_t(std::min<int64_t>(offset - pipe->received, int64_t(sizeof scrap)));
    if (ReadNew(pipe, scrap, want) < 0) return false;
  }
  return pipe->received >= offset;
}

FILE* OpenPipeFile(PipeInput* pipe) {
  const cookie_io_functions_t functions = {PipeRead, nullptr, PipeSeek, PipeClose};
  return fopencookie(pipe, "rb", functions);
}

std::string PipeLimitText(const PipeInput& pipe, const std::string& name) {
  return name + ": more than " + ByteSizeText(pipe.limit) + " came through the pipe " + pipe.limitWhy;
}

void LimitPipeToImage(const InputStream& in, const ImageHeader& header) {
  if (!in.pipe) return;
  const double limit = double(in.pipe->received) + 2.0 * double(DecodedBytes(header)) + double(kPipeHeaderBytes);
  LimitPipe(in.pipe, int64_t(std::min(limit, 9.0e18)),
            "for a " + std::to_string(header.width) + " x " + std::to_string(header.height) + " image");
}
