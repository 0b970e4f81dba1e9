// The image pyramid's level jobs in a run: a level large enough is reduced
// in parts cut along its longer side, one part a worker thread. Each pixel
// of the level is written by one part, from the level below, so the level
// comes out the same whatever the thread count.
#pragma once

#include <cstdint>

#include "host/host_records.h"

struct ImageRecord;
struct Renderer;

// The level-job runner of the run's image owner; it needs no context.
void RunLevelJob(void* context, const Rect* rect, int32_t jobCode, void* jobArgs);
// Builds the levels of one of the run's images with RunLevelJob. The runner
// is attached to the owner for the build only: the levels of the other
// images are built on the calling thread, as before.
void BuildLevelsOnWorkers(Renderer* renderer, ImageRecord* image);
