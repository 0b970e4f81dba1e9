#include "render/level_jobs.h"

#include "image/level_building.h"
#include "render/renderer.h"
#include "render/worker_pool.h"

namespace {

// Levels smaller than this are reduced on one thread: starting threads
// would cost more than they save.
constexpr int64_t kParallelLevelPixels = 128 * 1024;

// The split positions are computed in single precision; floor is a
// truncation, one lower for negative values.
int32_t SplitPoint(int32_t extent, int32_t index, int32_t count) {
  const float a = float(extent) * float(index) / float(count > 1 ? count : 1);
  return a < 0.0f ? int32_t(a - 1.0f) : int32_t(a);
}

struct LevelSplit {
  Rect rect;
  int32_t count;
  int32_t jobCode;
  void* jobArgs;
};

// Part `index` of a level rectangle cut into split->count parts along its
// longer side by the proportional rule.
void RunLevelPart(void* arg, int32_t index) {
  const LevelSplit* split = static_cast<const LevelSplit*>(arg);
  const Rect& rect = split->rect;
  const int32_t width = int32_t(rect.right) - rect.left;
  const int32_t height = int32_t(rect.bottom) - rect.top;
  Rect part = rect;
  if (width >= height) {
    part.left = int16_t(rect.left + SplitPoint(width, index, split->count));
    part.right = int16_t(rect.left + SplitPoint(width, index + 1, split->count));
  } else {
    part.top = int16_t(rect.top + SplitPoint(height, index, split->count));
    part.bottom = int16_t(rect.top + SplitPoint(height, index + 1, split->count));
  }
  RunPyramidJob(&part, split->jobCode, split->jobArgs);
}

}  // namespace

void RunLevelJob(void* /*context*/, const Rect* rect, int32_t jobCode, void* jobArgs) {
  const int32_t width = int32_t(rect->right) - rect->left;
  const int32_t height = int32_t(rect->bottom) - rect->top;
  const int32_t longer = width >= height ? width : height;
  int32_t threads = RenderThreadCount();
  if (threads > longer) threads = longer;
  if (threads > 1 && int64_t(width) * height >= kParallelLevelPixels) {
    LevelSplit split{*rect, threads, jobCode, jobArgs};
    RunParallel(threads, threads, RunLevelPart, &split);
    return;
  }
  Rect whole = *rect;
  RunPyramidJob(&whole, jobCode, jobArgs);
}

void BuildLevelsOnWorkers(Renderer* renderer, ImageRecord* image) {
  renderer->imageOwner.runLevelBands = RunLevelJob;
  renderer->imageOwner.bandContext = nullptr;
  BuildAllLevels(image);
  renderer->imageOwner.runLevelBands = nullptr;
}
