// The memory budget of a run of the orbalix program: what the run may take at
// most (by default half of the machine's memory, or less where the process's
// own limits allow less), and what a run will need, estimated from the
// source's header before anything is decoded.
#pragma once

#include <cstdint>
#include <string>

#include "app/image_files.h"

int64_t MachineMemoryBytes();

// Where the limits of the process's control group are read: the list of its
// groups and the mounts of the unified hierarchy (v2) and of the memory
// controller's own (v1).
struct CgroupFiles {
  std::string selfGroups = "/proc/self/cgroup";
  std::string unifiedMount = "/sys/fs/cgroup";
  std::string memoryMount = "/sys/fs/cgroup/memory";
};

// The group that binds tightest, of the process's control group and the
// groups above it: the one with the least room left under its limit (v2
// memory.max, "max" meaning none; v1 memory.limit_in_bytes). What its
// members use is its usage (memory.current, memory.usage_in_bytes) less the
// file cache the kernel drops first (inactive_file, total_inactive_file of
// memory.stat). Both 0 when no limit holds.
struct GroupMemory {
  int64_t limit = 0;
  int64_t inUse = 0;
};
GroupMemory CgroupMemory(const CgroupFiles& files);

// A thread's stack and its guard page, as the system's threads take them by
// default.
constexpr int64_t kUsualThreadStack = (int64_t(8) << 20) + 4096;

// The limits the default budget keeps within, in bytes; 0 where none holds.
struct MemoryLimits {
  int64_t physical = 0;
  int64_t addressSpace = 0;  // RLIMIT_AS
  int64_t addressInUse = 0;  // the program's own mappings (code, libraries, heap) when asked
  int64_t cgroup = 0;
  int64_t cgroupInUse = 0;   // what the group's members already use
  int64_t threadStack = kUsualThreadStack;  // what each thread the program starts maps
};
MemoryLimits ProcessMemoryLimits(const CgroupFiles& files = CgroupFiles{});

// The address space the stacks of a run on `threads` render threads take:
// a helper that reads and writes the files and a render worker for each
// thread but the program's own.
int64_t ThreadStacksBytes(int32_t threads, int64_t threadStack);

// The reserve kept under a control group's limit for what no estimate
// counts: the program's code and libraries, the kernel's own tables of the
// process, the heap's waste and the files' cache while they are written.
int64_t GroupReserve(int64_t limit);

// The least of half the physical memory, the address space left under its
// limit (less a reserve for the program's tables and the stacks of
// `threads` render threads) and the room left in the control group (less
// GroupReserve); never below kSmallestBudget.
int64_t BudgetWithin(const MemoryLimits& limits, int32_t threads = 1);

// The render threads of a run that asks for none: one a core, but fewer
// where their stacks would take more than a quarter of the address space
// left under its limit.
int32_t ThreadsWithin(const MemoryLimits& limits, int32_t cores);

// The thread count and memory budget of a run that asked for `threads`
// (0: ThreadsWithin every core) and `budget` (0: BudgetWithin the limits
// at that thread count).
struct RunAllowance {
  int32_t threads = 1;
  int64_t budget = 0;
};
RunAllowance AllowanceOfRun(const MemoryLimits& limits, int32_t threads, int64_t budget);

// Under an address-space limit the heap keeps to one arena: each further
// arena would reserve 64 MiB of address space (twice that while it is
// made) for a thread's small blocks, room the run's images then lack.
void KeepHeapWithin(const MemoryLimits& limits);

constexpr int64_t kAddressReserve = int64_t(64) << 20;
constexpr int64_t kSmallestBudget = int64_t(1) << 20;
constexpr int64_t kGroupReserve = int64_t(64) << 20;

// "800M", "12G", "1.5g", "65536K"; a plain number counts mebibytes.
bool ParseByteSize(const std::string& text, int64_t* bytes);

struct RunMemory {
  int64_t bytes = 0;           // the largest need of any phase
  const char* phase = "";      // that phase
};

// The peak of a run that decodes `source`, resamples it when the document
// has another size, runs the filter on the document with `threads` render
// threads and writes it. When the output has a size of its own (not 0 x 0
// and not the document's), the filter renders it from the whole document
// onto the source resampled to that size, and the output is written from a
// record of its own.
RunMemory EstimateRunMemory(const ImageHeader& source, int32_t threads, int64_t documentWidth,
                            int64_t documentHeight, int64_t outputWidth = 0, int64_t outputHeight = 0);

// What the render threads keep beside the images while an output of that
// size renders: the rows in flight between the workers and the writer, and
// each thread's column records.
int64_t RenderThreadBytes(int64_t outputWidth, int64_t outputHeight, int32_t threads);

// The most render threads, from `threads` down to one, at which the run's
// need stays within `budget`; `threads` when none does.
int32_t ThreadsForBudget(const ImageHeader& source, int32_t threads, int64_t budget, int64_t documentWidth,
                         int64_t documentHeight, int64_t outputWidth = 0, int64_t outputHeight = 0);

// The run's need at the render's thread count, which is first lowered to
// fit `budget` when `fitThreads` (no thread count was asked for): a run
// renders on fewer threads rather than not at all.
RunMemory NeedAtFittedThreads(const ImageHeader& source, bool fitThreads, int64_t budget, int64_t documentWidth,
                              int64_t documentHeight, int64_t outputWidth = 0, int64_t outputHeight = 0);
