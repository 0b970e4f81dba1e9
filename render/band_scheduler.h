// The band scheduler: cuts a rectangle into bands and runs a job on each.
// The band count is min(extent, 1): every split gives one band covering all
// of it (none when the extent is below 1); the proportional split stays in
// place for any larger count.
//
// In a run only the pyramid's level jobs go through it (RunLevelBands: the
// globals' one band, its rectangle cut into parts for the worker threads
// when the level is large). The rows are rendered by the row pipeline
// (render/row_pipeline.h) on render bands; a render band's BandRecord only
// holds its span, row, target and face lists.
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "projection/mapping_context.h"

struct GlobalsRecord;
struct ImageRecord;

// One band of work.
struct BandRecord {
  int32_t bandCount;    // bands of this split
  int32_t bandIndex;    // this band, 0-based
  int32_t firstColumn;  // span splits: this band's columns, inclusive
  int32_t lastColumn;
  int32_t rangeFirst;  // the whole span
  int32_t rangeLast;
  int32_t jobCode;
  int32_t status;  // -1 once the band has been run
  Rect subRect;    // rectangle splits: this band's rectangle
  GlobalsRecord* owner;
  int32_t row;  // output row of a render job; -1 for the corner row above row 0
  // The band's face lists of the net outputs, filled per row by the
  // geometry's face-list preparation; the pointers address the two lists
  // below once the band has been split.
  void* outputFaceList;
  void* inputFaceList;
  NetFaceList outputFaces;
  NetFaceList inputFaces;
  int32_t nearestDot;  // nearest-dot cursor
  ImageRecord* target;  // render jobs: the run's target image
  void* jobArgs;        // level jobs: the LevelBuildArgs
};

void SplitRectIntoBands(const Rect* rect, int32_t jobCode, GlobalsRecord* owner, void* jobArgs,
                        ImageRecord* target);
void RunBands(GlobalsRecord* owner);

// The level-job runner that the image records of a run call: one split of
// the rectangle, then the bands. `bandContext` is the GlobalsRecord.
void RunLevelBands(void* bandContext, const Rect* rect, int32_t jobCode, void* jobArgs);
// Points the run's image owner at RunLevelBands for these globals.
void AttachLevelBands(GlobalsRecord* globals);
// Builds the levels of one of the run's images through the band scheduler.
// The owner is pointed at the globals only for the build: the host may move
// the globals between calls, and a stale pointer must not outlive the call.
void BuildLevelsThroughBands(GlobalsRecord* globals, ImageRecord* image);
