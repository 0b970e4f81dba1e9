// What an export job works with, handed in by whoever runs it: the renderer
// that draws its pictures, the settings it exports, the document's size, and
// the counts of its layers that the progress reports read. The plug-in's
// shell makes one from its globals at the call that runs the job. An export
// changes nothing here but the layer counts: what it renders differently
// (another output, no tabs, a dot's settings) it sets on its own copy.
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "settings/settings_with_thumbnail.h"

struct Renderer;

// The layers of the running export job and how many of them are rendered.
struct ExportProgress {
  int32_t layerTotal = 0;
  int32_t layersDone = 0;
};

struct ExportContext {
  // Draws every picture; its tables (the output mesh, the brick statistics,
  // the filter tables) and its host are those of the call.
  Renderer* renderer = nullptr;
  // The settings exported, with the thumbnail image that settings files
  // carry beside them.
  SettingsWithThumbnail settings{};
  // The document's filter rectangle: the size of a plain export.
  Rect documentRect{};
  ExportProgress* progress = nullptr;
  // The memory dots' marks (non-zero: the dot holds settings), or null.
  const uint16_t* dotStates = nullptr;
  // What the run services' entries are given (the shell's context).
  void* shell = nullptr;
};
