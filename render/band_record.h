// The record of a render band's rows that the per-pixel mapping reads: the
// columns and the row being mapped, the run's target, the face lists of the
// net outputs and the nearest-dot cursor. Every render band
// (render/render_band.h) holds its own.
#pragma once

#include <cstdint>

#include "projection/mapping_context.h"

struct ImageRecord;

struct BandRecord {
  int32_t firstColumn;  // the columns of the row being mapped, inclusive
  int32_t lastColumn;
  int32_t row;  // the output row; -1 for the corner row above row 0
  // The band's face lists of the net outputs, filled per row by the
  // geometry's face-list preparation; the pointers address the two lists
  // below.
  void* outputFaceList;
  void* inputFaceList;
  NetFaceList outputFaces;
  NetFaceList inputFaces;
  int32_t nearestDot;   // nearest-dot cursor
  ImageRecord* target;  // the run's target image
};
