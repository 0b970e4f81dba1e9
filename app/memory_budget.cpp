#include "app/memory_budget.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "render/column_record.h"
#include "render/worker_pool.h"

int64_t MachineMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return int64_t(4) << 30;
  return int64_t(pages) * int64_t(pageSize);
}

namespace {

// The number a limit or usage file holds; 0 for "max", an unreadable file or
// anything else that is no positive number.
int64_t NumberInFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || value <= 0) return 0;
  return int64_t(value);
}

// The value of `key` in a file of "key value" lines (memory.stat); 0 when
// it is not there.
int64_t StatInFile(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string name;
  long long value = 0;
  while (in >> name >> value)
    if (name == key) return value > 0 ? int64_t(value) : 0;
  return 0;
}

// The file names of a hierarchy's groups.
struct GroupFileNames {
  const char* limit;
  const char* usage;
  const char* inactiveCache;  // in memory.stat
};
constexpr GroupFileNames kUnifiedFiles = {"memory.max", "memory.current", "inactive_file"};
constexpr GroupFileNames kMemoryControllerFiles = {"memory.limit_in_bytes", "memory.usage_in_bytes",
                                                   "total_inactive_file"};

int64_t RoomIn(const GroupMemory& group) { return group.limit - group.inUse; }

// The group with a limit and the least room of the group at `path` (as the
// groups list names it) and of the groups above it, under `mount`. Inside
// a container the path may name groups the mount does not show; the
// container's own group is then the mount's top.
GroupMemory TightestUpFrom(const std::string& mount, std::string path, const GroupFileNames& names) {
  GroupMemory tightest;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string folder = mount + (path == "/" ? "" : path) + "/";
    const int64_t limit = NumberInFile(folder + names.limit);
    if (limit > 0) {
      const int64_t usage = NumberInFile(folder + names.usage);
      const int64_t cache = StatInFile(folder + "memory.stat", names.inactiveCache);
      const GroupMemory group{limit, std::max<int64_t>(usage - cache, 0)};
      if (tightest.limit == 0 || RoomIn(group) < RoomIn(tightest)) tightest = group;
    }
    const size_t slash = path.find_last_of('/');
    if (path.empty() || path == "/" || slash == std::string::npos) break;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return tightest;
}

GroupMemory Tighter(const GroupMemory& a, const GroupMemory& b) {
  if (a.limit == 0) return b;
  if (b.limit == 0) return a;
  return RoomIn(b) < RoomIn(a) ? b : a;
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

// The stack a thread the program starts takes by default (from the stack
// limit at its start), with its guard page.
int64_t DefaultThreadStack() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return kUsualThreadStack;
  size_t stack = 0;
  const bool known = pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > 0;
  pthread_attr_destroy(&attributes);
  return known ? int64_t(stack) + int64_t(sysconf(_SC_PAGE_SIZE)) : kUsualThreadStack;
}

}  // namespace

GroupMemory CgroupMemory(const CgroupFiles& files) {
  std::ifstream in(files.selfGroups);
  GroupMemory tightest;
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
      tightest = Tighter(tightest, TightestUpFrom(files.unifiedMount, path, kUnifiedFiles));
    else if (NamesMemoryController(controllers))
      tightest = Tighter(tightest, TightestUpFrom(files.memoryMount, path, kMemoryControllerFiles));
  }
  return tightest;
}

MemoryLimits ProcessMemoryLimits(const CgroupFiles& files) {
  MemoryLimits limits;
  limits.physical = MachineMemoryBytes();
  rlimit address{};
  if (getrlimit(RLIMIT_AS, &address) == 0 && address.rlim_cur != RLIM_INFINITY &&
      address.rlim_cur < rlim_t(INT64_MAX)) {
    limits.addressSpace = int64_t(address.rlim_cur);
    limits.addressInUse = AddressSpaceInUse();
    limits.threadStack = DefaultThreadStack();
  }
  const GroupMemory group = CgroupMemory(files);
  limits.cgroup = group.limit;
  limits.cgroupInUse = group.inUse;
  return limits;
}

int64_t ThreadStacksBytes(int32_t threads, int64_t threadStack) {
  return threads <= 1 ? 0 : int64_t(2 * threads - 1) * threadStack;
}

int64_t GroupReserve(int64_t limit) { return kGroupReserve + limit / 16; }

int64_t BudgetWithin(const MemoryLimits& limits, int32_t threads) {
  int64_t budget = limits.physical / 2;
  if (limits.addressSpace > 0) {
    const int64_t left = limits.addressSpace - limits.addressInUse - kAddressReserve -
                         ThreadStacksBytes(threads, limits.threadStack);
    budget = Least(budget, std::max<int64_t>(left, 1));
  }
  if (limits.cgroup > 0) {
    const int64_t left = limits.cgroup - limits.cgroupInUse - GroupReserve(limits.cgroup);
    budget = Least(budget, std::max<int64_t>(left, 1));
  }
  return std::max(budget, kSmallestBudget);
}

int32_t ThreadsWithin(const MemoryLimits& limits, int32_t cores) {
  int32_t threads = std::max(cores, 1);
  if (limits.addressSpace <= 0) return threads;
  const int64_t left = limits.addressSpace - limits.addressInUse - kAddressReserve;
  while (threads > 1 && ThreadStacksBytes(threads, limits.threadStack) > left / 4) --threads;
  return threads;
}

RunAllowance AllowanceOfRun(const MemoryLimits& limits, int32_t threads, int64_t budget) {
  RunAllowance allowance;
  allowance.threads = threads > 0 ? threads : ThreadsWithin(limits, int32_t(std::thread::hardware_concurrency()));
  allowance.budget = budget > 0 ? budget : BudgetWithin(limits, allowance.threads);
  return allowance;
}

void KeepHeapWithin(const MemoryLimits& limits) {
#ifdef M_ARENA_MAX
  if (limits.addressSpace > 0) mallopt(M_ARENA_MAX, 1);
#else
  (void)limits;
#endif
}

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

namespace {

// The render's workers hand finished rows to the writer through a ring of
// about two blocks a worker and one more; a block is at most 64 rows and
// 256 Ki pixels (at least 8 rows), four floats a pixel.
constexpr int64_t kRingBlocksPerThread = 2;
constexpr int64_t kBlockRowsAtMost = 64;
constexpr int64_t kBlockPixelsAtMost = 256 * 1024;
constexpr int64_t kBlockRowsAtLeast = 8;
constexpr int64_t kRenderedPixelBytes = 4 * sizeof(float);

}  // namespace

int64_t RenderThreadBytes(int64_t outputWidth, int64_t outputHeight, int32_t threads) {
  const double width = double(std::max<int64_t>(outputWidth, 1)), height = double(std::max<int64_t>(outputHeight, 1));
  const double band = (width + 2.0) * double(sizeof(ColumnRecord));
  double bytes = 0.0;
  if (threads <= 1) {
    bytes = width * double(kRenderedPixelBytes) + band;
  } else {
    const double block = std::min(double(kBlockRowsAtMost) * width,
                                  std::max(double(kBlockPixelsAtMost), double(kBlockRowsAtLeast) * width));
    const double ring = std::min(double(kRingBlocksPerThread * threads + 1) * block, width * height);
    bytes = ring * double(kRenderedPixelBytes) + double(threads) * band;
  }
  return int64_t(std::min(bytes, 9.0e18));
}

RunMemory EstimateRunMemory(const ImageHeader& source, int32_t threads, int64_t documentWidth,
                            int64_t documentHeight, int64_t outputWidth, int64_t outputHeight) {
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
  // tables and the render threads' rows; an output of its own size adds its
  // record (four samples a pixel with its levels), the backdrop and the
  // finished image.
  const double pixels = double(documentWidth) * double(documentHeight);
  const double document = pixels * double(source.channels * sampleBytes);
  const double levels = pixels * double(4 * sampleBytes) * 4.0 / 3.0;
  double filter = document + levels + double(int64_t(64) << 20) +
                  double(RenderThreadBytes(outputWidth, outputHeight, threads));
  if (ownOutput) filter += backdrop + outputPixels * double(4 * sampleBytes) * 4.0 / 3.0 + backdrop;
  consider(filter, "the filter");
  return need;
}

int32_t ThreadsForBudget(const ImageHeader& source, int32_t threads, int64_t budget, int64_t documentWidth,
                         int64_t documentHeight, int64_t outputWidth, int64_t outputHeight) {
  for (int32_t fewer = threads; fewer >= 1; --fewer)
    if (EstimateRunMemory(source, fewer, documentWidth, documentHeight, outputWidth, outputHeight).bytes <= budget)
      return fewer;
  return threads;
}

RunMemory NeedAtFittedThreads(const ImageHeader& source, bool fitThreads, int64_t budget, int64_t documentWidth,
                              int64_t documentHeight, int64_t outputWidth, int64_t outputHeight) {
  if (fitThreads)
    SetRenderThreadCount(ThreadsForBudget(source, RenderThreadCount(), budget, documentWidth, documentHeight,
                                          outputWidth, outputHeight));
  return EstimateRunMemory(source, RenderThreadCount(), documentWidth, documentHeight, outputWidth, outputHeight);
}
