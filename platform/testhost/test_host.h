// The test host: the filter host (platform/host/filter_host.h) with the
// suite's recorders and failure injection. The suite drives the plug-in
// with it.
//
// One host is current at a time (InitTestHost makes it current).
//
// Use:
//   TestDocument doc = MakeTestDocument(640, 320, 3, 8, false);
//   FillDocumentPattern(doc, 1);
//   TestHost host;
//   InitTestHost(&host, &doc, TestHostOptions{});
//   host.moveUnlockedHandles = true;             // optional stress modes
//   RunFilterSelectors(&host, PluginMain, {}, &report);
//   ... inspect doc, host.requests, host.progress, LiveBufferCount(&host) ...
//   ShutdownTestHost(&host);
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/host_records.h"
#include "platform/host/filter_host.h"
#include "platform/testhost/test_document.h"
#include "platform/testhost/test_host_descriptor.h"

constexpr uint8_t kTestHostFillByte = kHostFillByte;    // new handle and buffer memory
constexpr uint8_t kTestHostFreedByte = kHostFreedByte;  // memory given back or moved away

using TestHandleEntry = HostHandleEntry;
using TestBufferEntry = HostBufferEntry;
using TestRunOptions = SelectorRunOptions;
using TestRunReport = SelectorRunReport;

// One advanceState (or continue-phase delivery) as the filter asked for it.
struct TestRequest {
  Rect inRect{};
  Rect outRect{};
  Rect maskRect{};
  int16_t inLoPlane = 0, inHiPlane = 0, outLoPlane = 0, outHiPlane = 0;
  Fixed16 inputRate = 0;
  Fixed16 maskRate = 0;
  int16_t inputPadding = 0, outputPadding = 0, maskPadding = 0;
};

// One displayPixels call.
struct TestDisplayCall {
  Rect32 srcRect{};
  int32_t dstRow = 0, dstCol = 0;
  int32_t imageMode = 0, rowBytes = 0, colBytes = 0, planeBytes = 0;
  Rect32 bounds{};
  void* context = nullptr;
};

using TestHostOptions = FilterHostOptions;

struct TestHost : FilterHost {
  // Handles.
  bool moveUnlockedHandles = false;  // every unlocked block moves before each lock
  int32_t handleAllocations = 0;
  int32_t failHandleAllocationAt = 0;  // the nth new handle fails (0: never)

  // Buffers.
  int32_t bufferAllocations = 0;
  int32_t failBufferAllocationAt = 0;  // the nth allocation fails (0: never)
  bool failBufferAllocationsAfter = false;  // ... and so does every one after it
  int32_t failBufferAllocationsAbove = 0;  // requests of more bytes than this fail (0: none)
  int32_t bufferLockCalls = 0;
  int32_t failBufferLockAt = 0;  // the nth lock answers null (0: never)

  // Recorders.
  std::vector<TestRequest> requests;
  std::vector<std::pair<int32_t, int32_t>> progress;  // (done, total) of every progress call
  int32_t abortCalls = 0;
  int32_t abortAtCall = 0;  // the abort test answers yes from this call on (0: never)
  int32_t displayPixelsCalls = 0;
  std::vector<TestDisplayCall> displayCalls;
  // The pixels of the last displayPixels call: its source rectangle, row
  // after row, colBytes bytes a pixel (8-bit maps only; empty otherwise).
  std::vector<uint8_t> lastDisplayedPixels;
  int32_t colorServicesCalls = 0;
  int32_t advanceStateCalls = 0;
  int32_t requestErrors = 0;  // requests answered with an error
};

void InitTestHost(TestHost* host, TestDocument* document, const TestHostOptions& options);
void ShutdownTestHost(TestHost* host);  // frees every handle and buffer still alive
void MakeTestHostCurrent(TestHost* host);
// The current host, which must be a test host.
TestHost* CurrentTestHost();

// The host's advanceState, counted: commits the out buffer of the previous
// delivery and delivers the requested rectangles.
HostError TestHostAdvanceState();

// Handles (the callbacks work on the current host): counted among the
// filter's allocations, and failed where the host is told to.
HostHandleRef TestHostNewHandle(int32_t size);
TestHandleEntry* FindTestHandle(TestHost* host, HostHandleRef handle);
