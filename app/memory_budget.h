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

// The least memory limit of the process's control group and the groups
// above it (v2 memory.max, "max" meaning none; v1 memory.limit_in_bytes);
// 0 when none holds.
int64_t CgroupMemoryLimit(const CgroupFiles& files);

// The limits the default budget keeps within, in bytes; 0 where none holds.
struct MemoryLimits {
  int64_t physical = 0;
  int64_t addressSpace = 0;  // RLIMIT_AS
  int64_t addressInUse = 0;  // the program's own mappings (code, libraries, heap) when asked
  int64_t cgroup = 0;
};
MemoryLimits ProcessMemoryLimits(const CgroupFiles& files = CgroupFiles{});

// The least of half the physical memory, the address space left under its
// limit (less a reserve for the program's threads and tables) and the
// control group's limit; never below kSmallestBudget.
int64_t BudgetWithin(const MemoryLimits& limits);
int64_t DefaultMemoryBudget();

constexpr int64_t kAddressReserve = int64_t(64) << 20;
constexpr int64_t kSmallestBudget = int64_t(1) << 20;

// "800M", "12G", "1.5g", "65536K"; a plain number counts mebibytes.
bool ParseByteSize(const std::string& text, int64_t* bytes);

struct RunMemory {
  int64_t bytes = 0;           // the largest need of any phase
  const char* phase = "";      // that phase
};

// The peak of a run that decodes `source`, resamples it when the document
// has another size, runs the filter on the document and writes it. When the
// output has a size of its own (not 0 x 0 and not the document's), the
// filter renders it from the whole document onto the source resampled to
// that size, and the output is written from a record of its own.
RunMemory EstimateRunMemory(const ImageHeader& source, int64_t documentWidth, int64_t documentHeight,
                            int64_t outputWidth = 0, int64_t outputHeight = 0);
