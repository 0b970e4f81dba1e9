// The filter host: plays the host application for the filter on Linux. It
// hands the filter a document, its handles, buffers and scripting
// descriptors, delivers the rectangles the filter asks for and runs the
// selectors in host order. The orbalix program runs the filter through it;
// the suite's test host (platform/testhost) is built on it.
//
// The host's callbacks are plain function pointers without a context, so one
// filter host is current at a time (InitFilterHost makes it current).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/host_records.h"
#include "platform/host/host_descriptor.h"
#include "platform/host/host_document.h"

// The entry point of a filter: PluginMain or a stand-in with the same shape.
using PluginEntryProc = void (*)(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result);

constexpr uint8_t kHostFillByte = 0xA5;   // new handle and buffer memory, when marked
constexpr uint8_t kHostFreedByte = 0xDD;  // memory given back or moved away, when marked
constexpr int16_t kPaddingReplicate = -1;  // replicate edge pixels
constexpr int16_t kPaddingNone = -2;       // leave pads undefined (filled with garbage)
constexpr int16_t kPaddingError = -3;      // a request past the image is an error

// One host handle: the handle is the address of `master`.
struct HostHandleEntry {
  char* master = nullptr;
  int32_t size = 0;
  int32_t lockCount = 0;
  bool disposed = false;
};

struct HostBufferEntry {
  BufferId id = 0;
  char* data = nullptr;
  int32_t size = 0;
  int32_t lockCount = 0;
  bool inArena = false;  // carved from the host's buffer arena
};

// A host that does not mark memory keeps large buffers in chunks on huge
// pages (see filter_host_memory.cpp); the chunks go when the host does.
struct HostBufferArena;
struct HostBufferArenaDeleter {
  void operator()(HostBufferArena* arena) const;
};

// What the host offers the filter.
struct FilterHostOptions {
  bool hasAdvanceState = true;
  bool hasDisplayPixels = true;
  int8_t samplingSupport = 1;  // integral sampling
  bool hasBufferProcs = true;
  bool hasHandleProcs = true;
  bool hasDescriptorParameters = true;
  FourCC hostSig = MakeFourCC('O', 'r', 'b', 'T');
  int32_t maxSpace = 1 << 30;
  int32_t bufferSpace = 1 << 30;  // what the buffer space proc answers
  int32_t extraRowBytes = 0;      // added to every row of delivered data
  // New handle, buffer and delivery memory is filled with kHostFillByte and
  // memory given back with kHostFreedByte, so that a filter reading memory
  // it never wrote shows. A host that only runs the filter (the orbalix
  // program) leaves it unmarked, keeps delivery buffers for reuse and hands
  // the document's own rows where they serve.
  bool markMemory = true;
};

struct FilterHost;

// Points where a host built on this one adds behaviour of its own (the test
// host's recorders and failures); each may be null.
struct FilterHostExtension {
  void (*beforeSelector)(FilterHost* host);  // before each selector call, after its delivery
  // After each delivery of the rectangles the record asks for, with its result.
  void (*delivered)(FilterHost* host, HostError result);
};

struct FilterHost {
  FilterHostOptions options;
  HostDocument* document = nullptr;
  const FilterHostExtension* extension = nullptr;

  FilterRecord record{};
  BufferProcs bufferProcs{};
  HandleProcs handleProcs{};
  ReadDescriptorProcs readProcs{};
  WriteDescriptorProcs writeProcs{};
  PIDescriptorParameters descriptorParameters{};
  PlatformData platformData{};
  unsigned char errorString[256]{};
  intptr_t data = 0;  // the filter's data word, kept between calls and runs

  // Handles.
  std::vector<std::unique_ptr<HostHandleEntry>> handles;
  int64_t handleLocks = 0, handleUnlocks = 0;
  int32_t handleMisuse = 0;  // unknown or disposed handles, unlocks without a lock

  // Buffers.
  std::vector<std::unique_ptr<HostBufferEntry>> buffers;  // live buffers
  std::unique_ptr<HostBufferArena, HostBufferArenaDeleter> bufferArena;
  BufferId nextBufferId = 0x1000;
  int64_t bufferLocks = 0, bufferUnlocks = 0;
  int64_t liveBufferBytes = 0, peakBufferBytes = 0;
  int32_t peakLiveBuffers = 0;
  int32_t bufferMisuse = 0;

  // The selector being called (-1 between calls). Output written in the
  // start phase while the plug-in's dialog is open is its preview: it is
  // shown, never put into the document.
  int16_t runningSelector = -1;

  // The data handed to the filter, valid until the next delivery or the end of the call.
  PixelBytes inBuffer, outBuffer, maskBuffer;
  bool outPending = false;
  bool outInDocument = false;  // outData points into the document: nothing to write back
  bool pendingOutIsPreview = false;  // delivered while the plug-in's dialog was open
  Rect pendingOutRect{};
  int16_t pendingOutLoPlane = 0, pendingOutHiPlane = 0;
  int32_t pendingOutRowBytes = 0;

  // Descriptors.
  std::vector<std::unique_ptr<HostDescriptorToken>> descriptorTokens;
};

void InitFilterHost(FilterHost* host, HostDocument* document, const FilterHostOptions& options);
void ShutdownFilterHost(FilterHost* host);  // frees every handle and buffer still alive
void MakeFilterHostCurrent(FilterHost* host);
FilterHost* CurrentFilterHost();

// Runs the filter's selectors in host order: parameters (when asked), prepare,
// start, continue while the filter leaves a non-empty rectangle, finish (when
// asked). Stops at the first non-zero result and answers it.
struct SelectorRunOptions {
  bool withParameters = true;
  bool withFinish = true;
  int32_t maxContinueCalls = 1000000;
  // A job the host runs in place of the filter's render (the orbalix
  // program's render at a size of its own, its exports). Between the prepare
  // and the start call `hold` tells the filter, whose start then ends where
  // the render would begin without asking for rows; after the start `run`
  // runs the job in place of the continue and finish calls, answering true
  // (the job's result in *result) when the start got there.
  struct RenderJobStep {
    void (*hold)(FilterHost* host, void* context) = nullptr;
    bool (*run)(FilterHost* host, void* context, HostError* result) = nullptr;
    void* context = nullptr;
  };
  RenderJobStep renderJob;
};
struct SelectorRunReport {
  std::vector<int16_t> selectors;  // in the order they were called
  std::vector<int16_t> results;
  int32_t continueCalls = 0;
};
HostError RunFilterSelectors(FilterHost* host, PluginEntryProc entry, const SelectorRunOptions& runOptions,
                             SelectorRunReport* report);
// One selector call as the host makes it: delivers the current rectangles
// before a continue call, commits the out buffer afterwards and drops the data.
HostError CallFilterSelector(FilterHost* host, PluginEntryProc entry, int16_t selector);

// The host's advanceState: commits the out buffer of the previous delivery and
// delivers the requested rectangles.
HostError FilterHostAdvanceState();
void CommitHostOutput(FilterHost* host);
void ReleaseHostDelivery(FilterHost* host);

// Handles and buffers (the callbacks work on the current host).
HostHandleRef FilterHostNewHandle(int32_t size);
// A handle of the host's own holding `size` bytes copied from `bytes` (not
// counted among the filter's allocations); null when it cannot be made.
HostHandleRef HostHandleHolding(FilterHost* host, const void* bytes, int32_t size);
HostHandleEntry* FindHostHandle(FilterHost* host, HostHandleRef handle);
HostBufferEntry* FindHostBuffer(FilterHost* host, BufferId id);
char* LockFilterHostHandle(HostHandleRef handle, HostBoolean moveHigh);
// A buffer of `size` bytes, from the arena where the host keeps one and
// `mayUseArena`.
HostError AllocateHostBuffer(FilterHost* host, int32_t size, BufferId* bufferId, bool mayUseArena);
void* LockFilterHostBuffer(BufferId bufferId, HostBoolean moveHigh);
// Moves a block of the host's to a new address (the old one marked and freed).
void MoveHostBlock(char** block, int32_t size);
int32_t LiveHandleCount(const FilterHost* host);
int32_t LockedHandleCount(const FilterHost* host);
void MoveUnlockedHandles(FilterHost* host);
int32_t LiveBufferCount(const FilterHost* host);
int32_t LockedBufferCount(const FilterHost* host);
void InstallFilterHostProcs(FilterHost* host);

bool RectIsEmpty(const Rect& rect);
