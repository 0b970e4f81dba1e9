// The filter host's handle and buffer procs. Handles have a real master
// pointer. New memory is never zero (unless the host turned the marking
// off).
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/big_blocks.h"
#include "platform/host/filter_host.h"

namespace {

// With no current host the answer is true, so memory is marked unless a current host has turned
// markMemory off.
bool MarkingMemory() {
  const FilterHost* host = CurrentFilterHost();
  return host == nullptr || host->options.markMemory;
}

// Every block is at least one byte, so a zero-size handle still gets a non-null master. A failed
// allocation throws std::bad_alloc instead of answering null, so callers do not check the result.
char* NewBlock(int32_t size) {
  auto* block = static_cast<char*>(AllocBigBlock(size_t(std::max(size, 1))));
  if (block == nullptr) throw std::bad_alloc();
  if (MarkingMemory()) std::memset(block, kHostFillByte, size_t(std::max(size, 1)));
  return block;
}

// The size must be the one the block was made with, since FreeBigBlock is given it; a zero size
// frees the one-byte block NewBlock made for it.
void FreeBlock(char* block, int32_t size) {
  if (!block) return;
  if (MarkingMemory()) std::memset(block, kHostFreedByte, size_t(std::max(size, 1)));
  FreeBigBlock(block, size_t(std::max(size, 1)));
}

}  // namespace

// Buffers of a host that does not mark memory (the program's runs) come
// from large chunks on huge pages: a filter's image tiles are many blocks a
// little too small for huge pages of their own, and touching them page by
// page is much of a run's cost. A freed block is kept for the next buffer of
// its size; the chunks are released with the host.
struct HostBufferArena {
  struct Chunk {
    char* base;
    size_t bytes;
  };
  // Every chunk taken from AllocBigBlock, released only by the deleter. New blocks are cut from
  // the newest chunk at next, which still has left bytes unused.
  std::vector<Chunk> chunks;
  char* next = nullptr;
  size_t left = 0;
  // Keys are sizes already rounded up to 64 bytes, so a freed block serves only a later request
  // that rounds to the same size.
  std::unordered_multimap<size_t, char*> spare;  // freed blocks by size
};

// Spare blocks lie inside the chunks, so freeing the chunks releases them as well; nothing else is
// given back before this.
void HostBufferArenaDeleter::operator()(HostBufferArena* arena) const {
  for (const HostBufferArena::Chunk& chunk : arena->chunks) FreeBigBlock(chunk.base, chunk.bytes);
  delete arena;
}

namespace {

constexpr size_t kArenaChunkBytes = size_t(32) << 20;
constexpr size_t kArenaSmallestBlock = size_t(64) << 10;  // smaller ones stay on the heap
constexpr size_t kArenaAlignment = 64;

// Example: a request of 65535 bytes goes to the heap and one of 65536 to the arena, but only while
// huge pages are in use and marking is off.
bool UsesBufferArena(const FilterHost* host, int32_t size) {
  return BigBlocksUseHugePages() && !host->options.markMemory && size_t(size) >= kArenaSmallestBlock;
}

// Example: 100000 bytes round to 100032. A spare block of exactly that size is reused first;
// otherwise the block is cut from the current chunk. A request bigger than what is left opens a
// new chunk of 32 MiB, or of the rounded size when that is larger, and the rest of the old chunk
// is not cut from again. The answer is null only when a new chunk cannot be had.
char* ArenaBlock(FilterHost* host, size_t size) {
  if (!host->bufferArena) host->bufferArena.reset(new HostBufferArena());
  HostBufferArena& arena = *host->bufferArena;
  const size_t bytes = (size + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
  if (auto it = arena.spare.find(bytes); it != arena.spare.end()) {
    char* block = it->second;
    arena.spare.erase(it);
    return block;
  }
  if (arena.left < bytes) {
    const size_t chunkBytes = std::max(kArenaChunkBytes, bytes);
    auto* base = static_cast<char*>(AllocBigBlock(chunkBytes));
    if (base == nullptr) return nullptr;
    arena.chunks.push_back(HostBufferArena::Chunk{base, chunkBytes});
    arena.next = base;
    arena.left = chunkBytes;
  }
  char* block = arena.next;
  arena.next += bytes;
  arena.left -= bytes;
  return block;
}

// The arena exists for any buffer marked inArena, because ArenaBlock created it. The block goes to
// the spare list under its rounded size and is not freed.
void FreeArenaBlock(FilterHost* host, char* block, size_t size) {
  const size_t bytes = (size + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
  host->bufferArena->spare.emplace(bytes, block);
}

// --- handle procs ---------------------------------------------------------------

void HostDisposeHandle(HostHandleRef handle) {
  // The entry stays in the list, marked disposed, so FindHostHandle refuses the same handle
  // afterwards and disposing it twice counts as misuse.
  FilterHost* host = CurrentFilterHost();
  HostHandleEntry* entry = FindHostHandle(host, handle);
  if (!entry) {
    ++host->handleMisuse;
    return;
  }
  FreeBlock(entry->master, entry->size);
  entry->master = nullptr;
  entry->disposed = true;
}

int32_t HostGetHandleSize(HostHandleRef handle) {
  HostHandleEntry* entry = FindHostHandle(CurrentFilterHost(), handle);
  return entry ? entry->size : 0;
}

HostError HostSetHandleSize(HostHandleRef handle, int32_t newSize) {
  FilterHost* host = CurrentFilterHost();
  HostHandleEntry* entry = FindHostHandle(host, handle);
  if (!entry || newSize < 0) return kFilterBadParameters;
  // A locked handle may not grow, but it may shrink or keep its size. Every accepted resize copies
  // into a fresh block, so *handle changes and min(old, new) bytes survive. For example, 10 → 4
  // keeps the first four bytes, and 4 → 10 leaves six new bytes filled as NewBlock fills them.
  if (entry->lockCount > 0 && newSize > entry->size) return kMemFullErr;  // a locked block cannot grow
  char* resized = NewBlock(newSize);
  std::memcpy(resized, entry->master, size_t(std::min(newSize, entry->size)));
  FreeBlock(entry->master, entry->size);
  entry->master = resized;
  entry->size = newSize;
  return kNoErr;
}

}  // namespace

// moveHigh is ignored. Each lock raises the entry's count and the host's total, and
// HostUnlockHandle balances them.
char* LockFilterHostHandle(HostHandleRef handle, HostBoolean /*moveHigh*/) {
  FilterHost* host = CurrentFilterHost();
  HostHandleEntry* entry = FindHostHandle(host, handle);
  if (!entry) {
    ++host->handleMisuse;
    return nullptr;
  }
  ++entry->lockCount;
  ++host->handleLocks;
  return entry->master;
}

namespace {

void HostUnlockHandle(HostHandleRef handle) {
  FilterHost* host = CurrentFilterHost();
  HostHandleEntry* entry = FindHostHandle(host, handle);
  // An unlock with no lock outstanding counts as misuse and leaves the count at zero, so it never
  // goes negative.
  if (!entry || entry->lockCount == 0) {
    ++host->handleMisuse;
    return;
  }
  --entry->lockCount;
  ++host->handleUnlocks;
}

void HostRecoverSpace(int32_t /*size*/) {}

// --- buffer procs ---------------------------------------------------------------

}  // namespace

// On every failure *bufferId stays 0. Ids step by 0x10, so a fresh host's first three buffers get
// 0x1000, 0x1010 and 0x1020. With mayUseArena false the buffer stays on the heap even where the
// arena would serve.
HostError AllocateHostBuffer(FilterHost* host, int32_t size, BufferId* bufferId, bool mayUseArena) {
  *bufferId = 0;
  if (size < 0) return kMemFullErr;
  auto entry = std::make_unique<HostBufferEntry>();
  entry->id = host->nextBufferId;
  host->nextBufferId += 0x10;
  entry->inArena = mayUseArena && UsesBufferArena(host, size);
  entry->data = entry->inArena ? ArenaBlock(host, size_t(size)) : NewBlock(size);
  // Only the arena path answers null here; NewBlock throws instead.
  if (entry->data == nullptr) return kMemFullErr;
  entry->size = size;
  *bufferId = entry->id;
  host->buffers.push_back(std::move(entry));
  // The peaks only rise. They record the most bytes and the most buffers live at once over the
  // host's life.
  host->liveBufferBytes += size;
  host->peakBufferBytes = std::max(host->peakBufferBytes, host->liveBufferBytes);
  host->peakLiveBuffers = std::max(host->peakLiveBuffers, int32_t(host->buffers.size()));
  return kNoErr;
}

void* LockFilterHostBuffer(BufferId bufferId, HostBoolean /*moveHigh*/) {
  FilterHost* host = CurrentFilterHost();
  HostBufferEntry* entry = FindHostBuffer(host, bufferId);
  if (!entry) {
    ++host->bufferMisuse;
    return nullptr;
  }
  ++entry->lockCount;
  ++host->bufferLocks;
  return entry->data;
}

namespace {

HostError HostAllocateBuffer(int32_t size, BufferId* bufferId) {
  return AllocateHostBuffer(CurrentFilterHost(), size, bufferId, true);
}

void HostUnlockBuffer(BufferId bufferId) {
  FilterHost* host = CurrentFilterHost();
  HostBufferEntry* entry = FindHostBuffer(host, bufferId);
  if (!entry || entry->lockCount == 0) {
    ++host->bufferMisuse;
    return;
  }
  --entry->lockCount;
  ++host->bufferUnlocks;
}

// The entry is erased outright, so the list holds only live buffers and a second free of the same
// id counts as misuse. Arena blocks go back to the spare list, other blocks to FreeBlock.
void HostFreeBuffer(BufferId bufferId) {
  FilterHost* host = CurrentFilterHost();
  auto it = std::find_if(host->buffers.begin(), host->buffers.end(),
                         [bufferId](const auto& entry) { return entry->id == bufferId; });
  if (it == host->buffers.end()) {
    ++host->bufferMisuse;
    return;
  }
  host->liveBufferBytes -= (*it)->size;
  if ((*it)->inArena) {
    FreeArenaBlock(host, (*it)->data, size_t((*it)->size));
  } else {
    FreeBlock((*it)->data, (*it)->size);
  }
  host->buffers.erase(it);
}

int32_t HostBufferSpace() { return CurrentFilterHost()->options.bufferSpace; }

}  // namespace

HostHandleRef FilterHostNewHandle(int32_t size) {
  FilterHost* host = CurrentFilterHost();
  if (size < 0) return nullptr;
  auto entry = std::make_unique<HostHandleEntry>();
  entry->master = NewBlock(size);
  entry->size = size;
  // The entry lives on the heap behind a unique_ptr, so &entry->master stays at one address as the
  // vector grows. That address is the handle for the entry's whole life, disposed or not.
  HostHandleRef handle = &entry->master;
  host->handles.push_back(std::move(entry));
  return handle;
}

HostHandleRef HostHandleHolding(FilterHost* host, const void* bytes, int32_t size) {
  if (host == nullptr || size < 0) return nullptr;
  auto entry = std::make_unique<HostHandleEntry>();
  entry->master = NewBlock(size);
  // bytes must hold at least size bytes; the new block is filled from them in full.
  std::memcpy(entry->master, bytes, size_t(size));
  entry->size = size;
  HostHandleRef handle = &entry->master;
  host->handles.push_back(std::move(entry));
  return handle;
}

void MoveHostBlock(char** block, int32_t size) {
  char* moved = NewBlock(size);
  // Copies max(size, 1) bytes to match NewBlock's one-byte minimum, so a zero-size block moves
  // too.
  std::memcpy(moved, *block, size_t(std::max(size, 1)));
  FreeBlock(*block, size);
  *block = moved;
}

HostBufferEntry* FindHostBuffer(FilterHost* host, BufferId id) {
  for (auto& entry : host->buffers) {
    if (entry->id == id) return entry.get();
  }
  return nullptr;
}

// A handle is matched by the address of an entry's master field. A disposed entry's address is
// still found but answered with null.
HostHandleEntry* FindHostHandle(FilterHost* host, HostHandleRef handle) {
  if (!handle) return nullptr;
  for (auto& entry : host->handles) {
    if (&entry->master == handle) return entry->disposed ? nullptr : entry.get();
  }
  return nullptr;
}

int32_t LiveHandleCount(const FilterHost* host) {
  return int32_t(std::count_if(host->handles.begin(), host->handles.end(),
                               [](const auto& entry) { return !entry->disposed; }));
}

int32_t LockedHandleCount(const FilterHost* host) {
  return int32_t(std::count_if(host->handles.begin(), host->handles.end(),
                               [](const auto& entry) { return !entry->disposed && entry->lockCount > 0; }));
}

// Relocates the block of each live, unlocked handle, so a pointer the filter kept without a lock
// then points at freed memory. That memory is filled with kHostFreedByte when marking is on.
void MoveUnlockedHandles(FilterHost* host) {
  for (auto& entry : host->handles) {
    if (!entry->disposed && entry->lockCount == 0) MoveHostBlock(&entry->master, entry->size);
  }
}

int32_t LiveBufferCount(const FilterHost* host) { return int32_t(host->buffers.size()); }

int32_t LockedBufferCount(const FilterHost* host) {
  return int32_t(std::count_if(host->buffers.begin(), host->buffers.end(),
                               [](const auto& entry) { return entry->lockCount > 0; }));
}

// The procs are given in the order of the records' fields. HostDisposeHandle fills two of the
// handle slots.
void InstallFilterHostProcs(FilterHost* host) {
  host->handleProcs = HandleProcs{1,
                                  8,
                                  FilterHostNewHandle,
                                  HostDisposeHandle,
                                  HostGetHandleSize,
                                  HostSetHandleSize,
                                  LockFilterHostHandle,
                                  HostUnlockHandle,
                                  HostRecoverSpace,
                                  HostDisposeHandle};
  host->bufferProcs =
      BufferProcs{2, 5, HostAllocateBuffer, LockFilterHostBuffer, HostUnlockBuffer, HostFreeBuffer, HostBufferSpace};
}
