// The record of one render run: where its rows go, the area it renders and
// how far it has come. The globals hold the run that the host's rectangles
// serve (the final render between the continue calls, or the dialog's
// preview); every render made inside another job (an export pass, a
// thumbnail, the orbalix program's render at a size of its own) makes a
// record of its own, so that no run has to save and restore another's.
#pragma once

#include <cstdint>

#include "host/host_records.h"

struct ImageRecord;

struct RunRecord {
  // RunModeHost (the host's output rows), RunModePreview (the host's
  // preview buffers) or RunModeExport (the target image).
  int32_t mode = 0;
  // Export runs: the image drawn into; its size is the output's.
  ImageRecord* target = nullptr;
  // The work area (SetWorkArea): the size of what is rendered and its clip
  // box.
  int32_t workWidth = 0;
  int32_t workHeight = 0;
  int32_t clipFirstRow = 0;
  int32_t clipLastRow = 0;
  int32_t clipFirstColumn = 0;
  int32_t clipLastColumn = 0;
  // Rows of the host's mask and input rectangles, relative to the top of
  // the filter rectangle.
  int32_t maskFirstRow = 0;
  int32_t maskLastRow = 0;
  int32_t inFirstRow = 0;
  int32_t inLastRow = 0;
  int32_t rowTotal = 0;    // the run's progress steps: one a row
  int32_t rowsDone = 0;    // steps reported
  int32_t currentRow = 0;  // the row the next step renders
  uint8_t moreRows = 0;    // 1 while rows remain
  // 1: the host's mask rectangle follows the band (SetNextBandRects).
  uint8_t bandRectsFollowRow = 0;
};

// The work area of a run: the size of `rect` and its clip box.
inline void SetRunArea(RunRecord* run, const Rect* rect) {
  run->workWidth = int32_t(rect->right) - rect->left;
  run->workHeight = int32_t(rect->bottom) - rect->top;
  run->clipFirstRow = 0;
  run->clipLastRow = run->workHeight - 1;
  run->clipFirstColumn = 0;
  run->clipLastColumn = run->workWidth - 1;
}
