// How an output is drawn on a net: the net it builds, and whose build mode,
// fit and turn win when it is built. The table of outputs holds its columns
// in each row; this header includes nothing of ours, so the table can.
#pragma once

#include <cstdint>

// Build modes.
constexpr int32_t kBuildFlatLayout = 0;
constexpr int32_t kBuildNet = 1;
constexpr int32_t kBuildFlatGenerated = 2;
constexpr int32_t kBuildFaceExport = 3;
constexpr int32_t kBuildTetraTile = 5;
constexpr int32_t kBuildNoTabs = 6;

// Whose parameters build the net (NetDescriptor::source).
constexpr uint32_t kNetCallersParameters = 0;  // the caller's mode, fit mode and angle
constexpr uint32_t kNetOwnParameters = 1;      // the descriptor's
constexpr uint32_t kNetOwnTurn = 2;  // the caller's mode and fit mode, the descriptor's angle unless faces are exported

struct NetDescriptor {
  int32_t net = -1;  // -1 when the output has no net
  uint32_t buildMode = 0;
  int32_t fitMode = 0;
  float angle = 0;  // turn of the whole layout, radians
  uint32_t source = kNetCallersParameters;
};

// An output's net as its row in the table of outputs holds it: packed, so
// that a row stays 32 bytes and the per-pixel lookups of the table index its
// rows by a shift. Every row takes the caller's fit (fitMode 0).
struct NetColumns {
  int16_t net = -1;  // -1 when the output has no net
  uint8_t buildMode = 0;
  uint8_t source = kNetCallersParameters;
  float angle = 0;
};

constexpr NetDescriptor DescriptorOf(const NetColumns& columns) {
  return {columns.net, columns.buildMode, 0, columns.angle, columns.source};
}
