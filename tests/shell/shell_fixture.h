// A globals record, a filter record and a parameter block wired together
// without a host, for the arithmetic of the band glue and the throttles.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <memory>

#include "host/host_records.h"
#include "host/parameter_block.h"
#include "plugin/globals_record.h"
#include "plugin/host_render.h"

// Owns a filter record, parameter block, globals and work record, and links them as a host would,
// so the band arithmetic can run with no host.
struct ShellFixtureState {
  FilterRecord record{};
  std::unique_ptr<ParameterBlock> block = std::make_unique<ParameterBlock>();
  char* blockMaster = nullptr;
  std::unique_ptr<GlobalsRecord> globals = std::make_unique<GlobalsRecord>();
  std::unique_ptr<WorkRecord> work = std::make_unique<WorkRecord>();
  HostError result = 0;

  ShellFixtureState() {
    // Every byte is zeroed, so any field not set below reads as zero.
    std::memset(static_cast<void*>(block.get()), 0, sizeof(ParameterBlock));
    std::memset(static_cast<void*>(globals.get()), 0, sizeof(GlobalsRecord));
    std::memset(static_cast<void*>(work.get()), 0, sizeof(WorkRecord));
    blockMaster = reinterpret_cast<char*>(block.get());
    // The record reaches the block through two pointers, *record.parameters then the block;
    // blockMaster is a member so that the address stays valid while the fixture lives.
    record.parameters = &blockMaster;
    record.planes = 3;
    globals->filterRecord = &record;
    globals->resultPtr = &result;
    globals->workRecord = work.get();
    // Called only once filterRecord, resultPtr and workRecord point at the fixture's own objects.
    BindRendererHost(globals.get());
    globals->job.run.bandRectsFollowRow = 1;
    block->previewScale = 1;
  }
  void SetFilter(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    record.filterRect = Rect{top, left, bottom, right};
  }
};

inline bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// 64 bytes is ample: four 16-bit values need at most 6 characters each, plus three commas, two
// braces and the terminator.
inline std::string RectText(const Rect& r) {
  char text[64];
  std::snprintf(text, sizeof text, "{%d,%d,%d,%d}", r.top, r.left, r.bottom, r.right);
  return text;
}
