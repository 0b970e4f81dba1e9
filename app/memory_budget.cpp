#include "app/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

int64_t MachineMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return int64_t(4) << 30;
  return int64_t(pages) * int64_t(pageSize);
}

namespace {

// The number a limit file holds; 0 for "max", an unreadable file or anything
// else that is no limit.
int64_t LimitInFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || value <= 0) return 0;
  return int64_t(value);
}

// The least limit in `name` of the group at `path` (as the groups list names
// it) and of the groups above it, under `mount`. Inside a container the path
// may name groups the mount does not show; the container's own group is then
// the mount's top.
int64_t LeastLimitUpFrom(const std::string& mount, std::string path, const std::string& name) {
  int64_t least = 0;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const int64_t limit = LimitInFile(mount + (path == "/" ? "" : path) + "/" + name);
    if (limit > 0 && (least == 0 || limit < least)) least = limit;
    const size_t slash = path.find_last_of('/');
    if (path.empty() || path == "/" || slash == std::string::npos) break;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return least;
}

bool NamesMemoryController(const std::string& controllers) {
  std::stringstream list(controllers);
  std::string controller;
  while (std::getline(list, controller, ','))
    if (controller == "memory") return true;
  return false;
}

int64_t Least(int64_t a, int64_t b) { return a == 0 ? b : (b == 0 ? a : std::min(a, b)); }

// The size of the program's own mappings, from /proc/self/statm.
int64_t AddressSpaceInUse() {
  std::ifstream in("/proc/self/statm");
  long long pages = 0;
  if (!(in >> pages) || pages <= 0) return 0;
  return int64_t(pages) * int64_t(sysconf(_SC_PAGE_SIZE));
}

}  // namespace

int64_t CgroupMemoryLimit(const CgroupFiles& files) {
  std::ifstream in(files.selfGroups);
  int64_t least = 0;
  std::string line;
  while (std::getline(in, line)) {
    // hierarchy:controllers:path
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string hierarchy = line.substr(0, first);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (hierarchy == "0" && controllers.empty())
      least = Least(least, LeastLimitUpFrom(files.unifiedMount, path, "memory.max"));
    else if (NamesMemoryController(controllers))
      least = Least(least, LeastLimitUpFrom(files.memoryMount, path, "memory.limit_in_bytes"));
  }
  return least;
}

MemoryLimits ProcessMemoryLimits(const CgroupFiles& files) {
  MemoryLimits limits;
  limits.physical = MachineMemoryBytes();
  rlimit address{};
  if (getrlimit(RLIMIT_AS, &address) == 0 && address.rlim_cur != RLIM_INFINITY &&
      address.rlim_cur < rlim_t(INT64_MAX)) {
    limits.addressSpace = int64_t(address.rlim_cur);
    limits.addressInUse = AddressSpaceInUse();
  }
  limits.cgroup = CgroupMemoryLimit(files);
  return limits;
}

int64_t BudgetWithin(const MemoryLimits& limits) {
  int64_t budget = limits.physical / 2;
  if (limits.addressSpace > 0) {
    const int64_t left = limits.addressSpace - limits.addressInUse - kAddressReserve;
    budget = Least(budget, std::max<int64_t>(left, 1));
  }
  if (limits.cgroup > 0) budget = Least(budget, limits.cgroup);
  return std::max(budget, kSmallestBudget);
}

int64_t DefaultMemoryBudget() { return BudgetWithin(ProcessMemoryLimits()); }

bool ParseByteSize(const std::string& text, int64_t* bytes) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || !std::isfinite(value) || value <= 0) return false;
  double scale = 1024.0 * 1024.0;
  const std::string unit = end;
  if (unit == "K" || unit == "k") {
    scale = 1024.0;
  } else if (unit == "G" || unit == "g") {
    scale = 1024.0 * 1024.0 * 1024.0;
  } else if (unit == "T" || unit == "t") {
    scale = 1024.0 * 1024.0 * 1024.0 * 1024.0;
  } else if (!(unit.empty() || unit == "M" || unit == "m")) {
    return false;
  }
  const double result = value * scale;
  if (result < 1.0 || result > 9.0e18) return false;
  *bytes = int64_t(result);
  return true;
}

RunMemory EstimateRunMemory(const ImageHeader& source, int64_t documentWidth, int64_t documentHeight,
                            int64_t outputWidth, int64_t outputHeight) {
  const int64_t sampleBytes = source.bitsPerChannel / 8;
  const int64_t decoded = DecodedBytes(source);
  RunMemory need{decoded, "decoding"};
  auto consider = [&](double bytes, const char* phase) {
    const int64_t whole = int64_t(std::min(bytes, 9.0e18));
    if (whole > need.bytes) need = RunMemory{whole, phase};
  };
  if (outputWidth == 0 && outputHeight == 0) {
    outputWidth = documentWidth;
    outputHeight = documentHeight;
  }
  const bool ownOutput = outputWidth != documentWidth || outputHeight != documentHeight;
  const double outputPixels = double(outputWidth) * double(outputHeight);
  // The image the glue modes blend onto, at the output's size.
  const double backdrop = ownOutput ? outputPixels * double(source.channels * sampleBytes) : 0.0;
  if (ownOutput && (outputWidth != source.width || outputHeight != source.height))
    consider(double(decoded) + double(ResampleWorkingBytes(source.width, source.height, outputWidth, outputHeight,
                                                           source.channels, source.bitsPerChannel)),
             "resampling");
  if (documentWidth != source.width || documentHeight != source.height)
    consider(backdrop + double(ResampleWorkingBytes(source.width, source.height, documentWidth, documentHeight,
                                                    source.channels, source.bitsPerChannel)),
             "resampling");
  // The filter holds the document and its own copy of the source, four
  // samples a pixel with a third more for the smaller levels, besides
  // tables and row buffers; an output of its own size adds its record (four
  // samples a pixel with its levels), the backdrop and the finished image.
  const double pixels = double(documentWidth) * double(documentHeight);
  const double document = pixels * double(source.channels * sampleBytes);
  const double levels = pixels * double(4 * sampleBytes) * 4.0 / 3.0;
  double filter = document + levels + double(int64_t(64) << 20);
  if (ownOutput) filter += backdrop + outputPixels * double(4 * sampleBytes) * 4.0 / 3.0 + backdrop;
  consider(filter, "the filter");
  return need;
}
