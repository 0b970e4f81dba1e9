/*
 * Runs work on threads in three ways. A WorkerPool keeps threads that take tasks from a
 * first-in-first-out queue. A ParallelScope keeps helper threads that its owning thread reuses for
 * each RunParallel it calls. Otherwise RunParallel starts threads for that one call. In each of
 * the last two cases the threads share one atomic counter of indexes. The thread-count and
 * block-row settings live in two atomics.
 */
#include "render/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/big_blocks.h"
#include "platform/thread_signals.h"

namespace {

// 0 means unset, and RenderThreadCount then answers the core count; the setter stores any
// non-positive value as 0.
std::atomic<int32_t> gThreadSetting{0};
std::atomic<int32_t> gBlockRowsSetting{0};

// Each task runs with the mutex released, so submitters and other workers are not held up.
// Stopping is checked before the queue, so tasks still queued at a stop never run.
void WorkerLoop(WorkerPool* pool) {
  std::unique_lock<std::mutex> lock(pool->mutex);
  for (;;) {
    pool->wake.wait(lock, [pool] { return pool->stopping || !pool->queue.empty(); });
    if (pool->stopping) return;
    const PoolTask task = pool->queue.front();
    pool->queue.pop_front();
    lock.unlock();
    task.run(task.arg, task.index);
    lock.lock();
  }
}

// The shared counter of a RunParallel call: each thread takes the next index.
struct ParallelJob {
  // fetch_add hands each index to exactly one thread, and threads that finish early take more.
  std::atomic<int32_t> next{0};
  int32_t count = 0;
  PoolTaskFn run = nullptr;
  void* arg = nullptr;
};

// The caller and every helper loop here until the counter passes count.
void RunParallelIndexes(ParallelJob* job) {
  for (;;) {
    const int32_t i = job->next.fetch_add(1);
    if (i >= job->count) return;
    job->run(job->arg, i);
  }
}

}  // namespace

struct ParallelScopeState {
  std::thread::id owner;
  std::vector<std::thread> helpers;
  std::mutex mutex;
  std::condition_variable wake;  // a job was posted, or the scope ends
  std::condition_variable done;  // a helper finished its part of the job
  ParallelJob* job = nullptr;
  // Raised once for each posted job. A helper compares it with the last one it saw, so it takes a
  // job only once, and a spurious wake does nothing.
  uint64_t generation = 0;
  int32_t pending = 0;  // helpers still working on the current job
  bool stopping = false;
};

namespace {

// The scope of the thread that made it; only that thread reads it.
std::atomic<ParallelScopeState*> gScope{nullptr};

// pending counts helpers, not indexes: each helper lowers it after the counter has run out, and
// the last one wakes the owner.
void ScopeHelperLoop(ParallelScopeState* scope) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(scope->mutex);
  for (;;) {
    scope->wake.wait(lock, [&] { return scope->stopping || scope->generation != seen; });
    if (scope->stopping) return;
    seen = scope->generation;
    ParallelJob* job = scope->job;
    lock.unlock();
    RunParallelIndexes(job);
    lock.lock();
    if (--scope->pending == 0) scope->done.notify_one();
  }
}

// Runs the job on the scope's helpers and the calling thread.
void RunInScope(ParallelScopeState* scope, ParallelJob* job) {
  {
    // Job, pending count and generation are set together under the lock before the wake, so no
    // helper sees a new generation without its job.
    std::lock_guard<std::mutex> lock(scope->mutex);
    scope->job = job;
    scope->pending = int32_t(scope->helpers.size());
    ++scope->generation;
  }
  scope->wake.notify_all();
  RunParallelIndexes(job);
  std::unique_lock<std::mutex> lock(scope->mutex);
  // The owner waits even after the indexes have run out, because a helper may still be running its
  // last index. The job lives on RunParallel's stack.
  scope->done.wait(lock, [scope] { return scope->pending == 0; });
  // Marks the scope as free. A RunParallel called from a task on the owner thread sees a job here
  // and starts threads of its own.
  scope->job = nullptr;
}

}  // namespace

ParallelScope::ParallelScope(int32_t threads) {
  // Makes no scope for one thread, or while another scope exists; this object then owns nothing
  // and its destructor does nothing.
  if (threads <= 1 || gScope.load() != nullptr) return;
  auto* scope = new ParallelScopeState();
  scope->owner = std::this_thread::get_id();
  SignalMaskSave mask;
  // New helpers inherit a mask with signals blocked; the caller's own mask is restored afterwards.
  BlockSignalsForNewThreads(&mask);
  try {
    for (int32_t t = 1; t < threads; ++t) scope->helpers.emplace_back(ScopeHelperLoop, scope);
  } catch (const std::exception&) {
    // Fewer helpers than asked for still do the work.
  }
  RestoreSignalsAfterThreadStart(mask);
  // The scope is published even with no helpers; RunParallel then passes it by because its helper
  // list is empty.
  state_ = scope;
  gScope.store(scope);
}

ParallelScope::~ParallelScope() {
  if (state_ == nullptr) return;
  // The scope is unpublished first, so no RunParallel picks it up while it is stopping.
  gScope.store(nullptr);
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  for (std::thread& t : state_->helpers) t.join();
  delete state_;
}

int32_t RenderThreadCount() {
  const int32_t set = gThreadSetting.load();
  if (set > 0) return set;
  // Asked once: the library reads a system file for the answer each time,
  // and every parallel step of a run asks.
  static const uint32_t cores = std::thread::hardware_concurrency();
  // hardware_concurrency answers 0 when the count is unknown, and one thread is used then.
  return cores > 0 ? int32_t(cores) : 1;
}

void SetRenderThreadCount(int32_t threads) { gThreadSetting.store(threads > 0 ? threads : 0); }

int32_t RenderBlockRowsSetting() { return gBlockRowsSetting.load(); }

void SetRenderBlockRows(int32_t rows) { gBlockRowsSetting.store(rows > 0 ? rows : 0); }

// A pool that was stopped can be started again, because StopWorkerPool empties its thread list.
void StartWorkerPool(WorkerPool* pool, int32_t threads) {
  pool->stopping = false;
  SignalMaskSave mask;
  BlockSignalsForNewThreads(&mask);
  for (int32_t i = 0; i < threads; ++i) pool->threads.emplace_back(WorkerLoop, pool);
  RestoreSignalsAfterThreadStart(mask);
}

WorkerPool::~WorkerPool() { StopWorkerPool(this); }

// Tasks still queued are dropped; running tasks finish before the joins return. A second call, as
// from the destructor, finds no threads to join.
void StopWorkerPool(WorkerPool* pool) {
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->stopping = true;
    pool->queue.clear();
  }
  pool->wake.notify_all();
  for (std::thread& t : pool->threads) t.join();
  pool->threads.clear();
}

void SubmitPoolTask(WorkerPool* pool, PoolTask task) {
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->queue.push_back(task);
  }
  pool->wake.notify_one();
}

void RunParallel(int32_t count, int32_t threads, PoolTaskFn run, void* arg) {
  if (count <= 0) return;
  // With count 3 and threads 8, only the caller and two helpers run.
  if (threads > count) threads = count;
  if (threads <= 1) {
    for (int32_t i = 0; i < count; ++i) run(arg, i);
    return;
  }
  ParallelJob job;
  job.count = count;
  job.run = run;
  job.arg = arg;
  ParallelScopeState* scope = gScope.load();
  // The scope is used only by its owner thread, only when no job is posted in it, and only when it
  // has helpers. It then uses every helper it has, whatever `threads` is.
  if (scope != nullptr && scope->owner == std::this_thread::get_id() && scope->job == nullptr &&
      !scope->helpers.empty()) {
    RunInScope(scope, &job);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve(size_t(threads - 1));
  SignalMaskSave mask;
  BlockSignalsForNewThreads(&mask);
  for (int32_t t = 1; t < threads; ++t) helpers.emplace_back(RunParallelIndexes, &job);
  RestoreSignalsAfterThreadStart(mask);
  RunParallelIndexes(&job);
  // The joins keep job, which is on this stack, alive until every helper is done.
  for (std::thread& t : helpers) t.join();
}

void PreparePagesInParallel(std::vector<PageRange> ranges, int32_t threads) {
  // Nothing is prepared with fewer than two threads or no ranges.
  if (threads < 2 || ranges.empty()) return;
  // Merged in address order, then cut into pieces of 2 MB (one huge page)
  // so that the threads share the work evenly.
  std::sort(ranges.begin(), ranges.end(), [](const PageRange& a, const PageRange& b) { return a.start < b.start; });
  std::vector<PageRange> merged;
  for (const PageRange& r : ranges) {
    if (r.end <= r.start) continue;
    // Overlapping or touching ranges join: [0, 10) and [5, 20) become [0, 20).
    if (!merged.empty() && r.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  constexpr uintptr_t kPiece = uintptr_t(2) << 20;
  std::vector<PageRange> pieces;
  for (const PageRange& r : merged) {
    for (uintptr_t at = r.start; at < r.end;) {
      // Pieces end on 2 MB boundaries: a range from 1 MB to 5 MB gives [1, 2), [2, 4) and [4, 5)
      // MB.
      const uintptr_t next = std::min(r.end, (at & ~(kPiece - 1)) + kPiece);
      pieces.push_back({at, next});
      at = next;
    }
  }
  RunParallel(
      int32_t(pieces.size()), threads,
      [](void* arg, int32_t i) {
        const PageRange& piece = (*static_cast<const std::vector<PageRange>*>(arg))[size_t(i)];
        PrepareBlockPages(reinterpret_cast<void*>(piece.start), size_t(piece.end - piece.start));
      },
      &pieces);
}
