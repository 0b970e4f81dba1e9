// The test host's recorders and failures over the filter host: its procs
// count and record each call and fail where the suite tells them to, then
// do what the filter host does. In the moving mode every unlocked block is
// copied to a new address (and the old one filled and freed) before each
// lock, so a filter that keeps a pointer across an unlock reads freed memory.
#include <cstring>

#include "platform/testhost/test_host.h"

namespace {

TestHost* Current() { return CurrentTestHost(); }

// Taken from the record when a delivery completes, so each TestRequest holds the rectangles,
// planes, rates and paddings set for that delivery.
TestRequest RequestOf(const FilterRecord& fr) {
  TestRequest q;
  q.inRect = fr.inRect;
  q.outRect = fr.outRect;
  q.maskRect = fr.maskRect;
  q.inLoPlane = fr.inLoPlane;
  q.inHiPlane = fr.inHiPlane;
  q.outLoPlane = fr.outLoPlane;
  q.outHiPlane = fr.outHiPlane;
  q.inputRate = fr.inputRate;
  q.maskRate = fr.maskRate;
  q.inputPadding = fr.inputPadding;
  q.outputPadding = fr.outputPadding;
  q.maskPadding = fr.maskPadding;
  return q;
}

// --- the extension's points ---------------------------------------------------

void BeforeSelector(FilterHost* base) {
  auto* host = static_cast<TestHost*>(base);
  // In the moving mode every unlocked block also moves before each selector call, so a pointer
  // kept from an earlier selector no longer reaches live memory.
  if (host->moveUnlockedHandles) MoveUnlockedHandles(host);
}

void Delivered(FilterHost* base, HostError result) {
  auto* host = static_cast<TestHost*>(base);
  // Every delivery is recorded, failed ones included; requestErrors counts those whose result was
  // not kNoErr.
  host->requests.push_back(RequestOf(host->record));
  if (result != kNoErr) ++host->requestErrors;
}

// Set as host->extension by InstallTestHostProcs.
constexpr FilterHostExtension kTestHostExtension = {BeforeSelector, Delivered};

// --- record procs -------------------------------------------------------------

HostError TestAdvanceStateCallback() { return TestHostAdvanceState(); }

void ProgressProcImpl(int32_t done, int32_t total) { Current()->progress.emplace_back(done, total); }

HostBoolean AbortProcImpl() {
  TestHost* host = Current();
  const int32_t n = ++host->abortCalls;
  // The counter advances on every call. With abortAtCall 3, calls 1 and 2 answer 0, and call 3 and
  // every later call answer 1.
  return host->abortAtCall > 0 && n >= host->abortAtCall ? 1 : 0;
}

HostError DisplayPixelsProcImpl(const PSPixelMap* source, const Rect32* srcRect, int32_t dstRow, int32_t dstCol,
                                void* platformContext) {
  TestHost* host = Current();
  ++host->displayPixelsCalls;
  // Counted before the checks, so a call with a null map or rectangle shows in displayPixelsCalls
  // but adds nothing to displayCalls.
  if (!source || !srcRect || !source->baseAddr) return kFilterBadParameters;
  TestDisplayCall call;
  call.srcRect = *srcRect;
  call.dstRow = dstRow;
  call.dstCol = dstCol;
  call.imageMode = source->imageMode;
  call.rowBytes = source->rowBytes;
  call.colBytes = source->colBytes;
  call.planeBytes = source->planeBytes;
  call.bounds = source->bounds;
  call.context = platformContext;
  // Pixels are copied only for grayscale and RGB maps whose source rectangle is non-empty and lies
  // inside bounds; otherwise lastDisplayedPixels stays cleared.
  const bool eightBit = source->imageMode == kImageModeGrayScale || source->imageMode == kImageModeRGBColor;
  const int32_t width = srcRect->right - srcRect->left;
  const int32_t height = srcRect->bottom - srcRect->top;
  std::vector<uint8_t>& shown = host->lastDisplayedPixels;
  shown.clear();
  if (eightBit && width > 0 && height > 0 && source->colBytes > 0 && srcRect->left >= source->bounds.left &&
      srcRect->top >= source->bounds.top && srcRect->right <= source->bounds.right &&
      srcRect->bottom <= source->bounds.bottom) {
    // A rectangle 10 pixels wide at colBytes 3 copies 30 bytes a row. Each source row starts past
    // baseAddr by rowBytes times its offset from bounds.top plus colBytes times the left offset.
    const size_t rowBytes = size_t(width) * size_t(source->colBytes);
    shown.resize(rowBytes * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(source->baseAddr) +
                           int64_t(srcRect->top - source->bounds.top + y) * source->rowBytes +
                           int64_t(srcRect->left - source->bounds.left) * source->colBytes;
      std::memcpy(shown.data() + size_t(y) * rowBytes, row, rowBytes);
    }
  }
  host->displayCalls.push_back(call);
  return kNoErr;
}

HostError ColorServicesProcImpl(void* /*info*/) {
  ++Current()->colorServicesCalls;
  return kUserCanceledErr;  // the test host has no colour picker
}

// --- handle and buffer procs --------------------------------------------------

char* TestLockHandle(HostHandleRef handle, HostBoolean moveHigh) {
  TestHost* host = Current();
  // Only a handle this host knows triggers the move. The move comes before the lock, so the block
  // locked is the one at its new address.
  if (host->moveUnlockedHandles && FindHostHandle(host, handle) != nullptr) MoveUnlockedHandles(host);
  return LockFilterHostHandle(handle, moveHigh);
}

HostError TestAllocateBuffer(int32_t size, BufferId* bufferId) {
  TestHost* host = Current();
  *bufferId = 0;
  // Attempts are counted before any check, and *bufferId is already 0. With failBufferAllocationAt
  // 2 the second attempt fails; with failBufferAllocationsAfter set, the third and later ones fail
  // too.
  const int32_t n = ++host->bufferAllocations;
  if (host->failBufferAllocationAt > 0 &&
      (n == host->failBufferAllocationAt || (host->failBufferAllocationsAfter && n > host->failBufferAllocationAt))) {
    return kMemFullErr;
  }
  // Negative sizes and sizes above failBufferAllocationsAbove fail only after the attempt has been
  // counted.
  if (size < 0) return kMemFullErr;
  if (host->failBufferAllocationsAbove > 0 && size > host->failBufferAllocationsAbove) return kMemFullErr;
  // Buffers that move stay out of the arena, whose blocks never do.
  return AllocateHostBuffer(host, size, bufferId, !host->moveUnlockedHandles);
}

void* TestLockBuffer(BufferId bufferId, HostBoolean moveHigh) {
  TestHost* host = Current();
  const int32_t n = ++host->bufferLockCalls;
  TestBufferEntry* entry = FindHostBuffer(host, bufferId);
  // An injected lock failure applies only to a buffer this host knows; unknown ids still pass to
  // LockFilterHostBuffer.
  if (entry != nullptr && host->failBufferLockAt > 0 && n == host->failBufferLockAt) return nullptr;
  // Only an unlocked buffer outside the arena moves, so the address this lock answers differs from
  // the one the previous lock answered.
  if (entry != nullptr && host->moveUnlockedHandles && entry->lockCount == 0 && !entry->inArena)
    MoveHostBlock(&entry->data, entry->size);
  return LockFilterHostBuffer(bufferId, moveHigh);
}

void InstallTestHostProcs(TestHost* host) {
  host->extension = &kTestHostExtension;
  host->handleProcs.newProc = TestHostNewHandle;
  host->handleProcs.lockProc = TestLockHandle;
  host->bufferProcs.allocateProc = TestAllocateBuffer;
  host->bufferProcs.lockProc = TestLockBuffer;
  FilterRecord& fr = host->record;
  fr.abortProc = AbortProcImpl;
  fr.progressProc = ProgressProcImpl;
  // displayPixels and advanceState are replaced only when the filter host supplied them, so a host
  // without them keeps them null.
  if (fr.displayPixels != nullptr) fr.displayPixels = DisplayPixelsProcImpl;
  if (fr.advanceState != nullptr) fr.advanceState = TestAdvanceStateCallback;
  fr.colorServices = ColorServicesProcImpl;
}

}  // namespace

void InitTestHost(TestHost* host, TestDocument* document, const TestHostOptions& options) {
  // The document's profile is a handle of the host's own, not counted among
  // the filter's: the procs become the test host's after it is made.
  InitFilterHost(host, document, options);
  // InstallTestHostProcs overwrites procs that InitFilterHost set, so it must come second.
  InstallTestHostProcs(host);
}

void ShutdownTestHost(TestHost* host) { ShutdownFilterHost(host); }

void MakeTestHostCurrent(TestHost* host) { MakeFilterHostCurrent(host); }

TestHost* CurrentTestHost() { return static_cast<TestHost*>(CurrentFilterHost()); }

HostError TestHostAdvanceState() {
  ++Current()->advanceStateCalls;
  return FilterHostAdvanceState();
}

HostHandleRef TestHostNewHandle(int32_t size) {
  TestHost* host = Current();
  const int32_t n = ++host->handleAllocations;
  // The count advances even for a failing call, and a negative size answers null without reaching
  // FilterHostNewHandle.
  if ((host->failHandleAllocationAt > 0 && n == host->failHandleAllocationAt) || size < 0) return nullptr;
  return FilterHostNewHandle(size);
}

TestHandleEntry* FindTestHandle(TestHost* host, HostHandleRef handle) { return FindHostHandle(host, handle); }

void SetTestHostDescriptor(TestHost* host, const DescriptorList& list, int16_t playInfo) {
  // The list becomes a new handle through NewDescriptorHandle and is stored with playInfo in the
  // host's descriptor parameters.
  host->descriptorParameters.descriptor = NewDescriptorHandle(host, list);
  host->descriptorParameters.playInfo = playInfo;
}

bool GetTestHostDescriptor(TestHost* host, DescriptorList* list) {
  // False when ReadDescriptorHandle cannot turn the stored handle back into a list.
  return ReadDescriptorHandle(host, host->descriptorParameters.descriptor, list);
}
