/*
 * Wraps the system's global-heap calls in a thin layer: a successful allocation raises a
 * live-block count, a successful free lowers it, and a countdown can fail one chosen allocation so
 * tests reach failure paths.
 */
#include "platform/global_heap.h"

#include <atomic>

#include "platform/global_heap_os.h"

namespace {
// Counted from any thread: the render's worker threads may allocate too.
std::atomic<int64_t> liveBlocks{0};
std::atomic<int32_t> failCountdown{0};  // 0: never fail
}  // namespace

GlobalBlock GlobalHeapAlloc(uint32_t flags, uint64_t size) {
  // Only the call that takes the countdown from 1 to 0 fails. After GlobalHeapFailAllocationAt(3),
  // the third allocation returns null and later ones succeed.
  if (failCountdown.load() > 0 && failCountdown.fetch_sub(1) == 1) return nullptr;
  GlobalBlock block = OsGlobalAlloc(flags, size);
  if (block) {
    ++liveBlocks;
  }
  return block;
}

void* GlobalHeapLock(GlobalBlock block) { return block ? OsGlobalLock(block) : nullptr; }

bool GlobalHeapUnlock(GlobalBlock block) { return block ? OsGlobalUnlock(block) : false; }

GlobalBlock GlobalHeapHandle(const void* pointer) { return pointer ? OsGlobalHandle(pointer) : nullptr; }

GlobalBlock GlobalHeapFree(GlobalBlock block) {
  if (!block) return nullptr;
  GlobalBlock left = OsGlobalFree(block);
  // A null result means the block was freed.
  if (!left) --liveBlocks;
  return left;
}

void GlobalHeapFailAllocationAt(int32_t n) { failCountdown.store(n > 0 ? n : 0); }

int64_t GlobalHeapLiveBlocks() { return liveBlocks; }
