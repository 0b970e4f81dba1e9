/*
 * Checks helpers that work on the globals record: growth of the per-column record buffer, the
 * target size for host and export runs, memory-dot control setup, and which parameter-block fields
 * SetDefaultSettings leaves alone. Each test uses a fresh ShellFixtureState. The buffer tests
 * allocate through AllocBuffer and free what they allocate. The failure test arms the global heap
 * with GlobalHeapFailAllocationAt(1) and resets it with 0 before asserting.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/host_memory.h"
#include "platform/global_heap.h"
#include "plugin/globals_record.h"
#include "render/row_renderer.h"
#include "plugin/settings_services.h"
#include "render/source_acquisition.h"
#include "shell_fixture.h"
#include "ui/memory_dot_controls.h"

namespace {

TEST(EnsurePixelRecordBuffer, KeepsALargeEnoughBufferAndReplacesASmallOne) {
  struct Case {
    int32_t haveRecords;
    int32_t inWidth;
    bool replaced;
  };
  // Records are 296 bytes and a width needs width + 4 of them. Width 100 therefore needs 104: a
  // buffer of 104 is kept, while 103 or none is replaced by one of exactly 104.
  const Case cases[] = {{2187, 100, false}, {104, 100, false}, {103, 100, true}, {0, 100, true}};
  for (const Case& c : cases) {
    ShellFixtureState s;
    s.record.inRect = Rect{0, 10, 1, int16_t(10 + c.inWidth)};
    s.globals->renderer.columnRecordBufferSize = c.haveRecords * 296;
    s.globals->renderer.columnRecords = AllocBuffer(int64_t(c.haveRecords) * 296 + 1, &s.globals->renderer.columnRecordSlot, nullptr);
    void* before = s.globals->renderer.columnRecords;
    EnsurePixelRecordBuffer(&s.globals->renderer, s.record.inRect.right - s.record.inRect.left);
    EXPECT_EQ(s.globals->renderer.columnRecordCount, c.inWidth + 4);
    EXPECT_EQ(s.globals->renderer.columnRecordBufferSize, c.replaced ? (c.inWidth + 4) * 296 : c.haveRecords * 296);
    if (!c.replaced) {
      EXPECT_EQ(s.globals->renderer.columnRecords, before);
    }
    EXPECT_NE(s.globals->renderer.columnRecords, nullptr);
    EXPECT_EQ(s.result, 0);
    FreeBuffer(&s.globals->renderer.columnRecords, &s.globals->renderer.columnRecordSlot, nullptr);
  }
}

TEST(EnsurePixelRecordBuffer, AFailedBufferIsOutOfMemoryNotACancel) {
  ShellFixtureState s;
  s.record.inRect = Rect{0, 0, 1, 500};
  s.globals->renderer.columnRecordBufferSize = 0;
  GlobalHeapFailAllocationAt(1);
  EnsurePixelRecordBuffer(&s.globals->renderer, s.record.inRect.right - s.record.inRect.left);
  GlobalHeapFailAllocationAt(0);
  EXPECT_EQ(s.result, kMemFullErr);
  EXPECT_EQ(s.globals->renderer.columnRecords, nullptr);
  // Even though the allocation failed, the recorded size is still 500 + 4 records of 296 bytes.
  EXPECT_EQ(s.globals->renderer.columnRecordBufferSize, 504 * 296);
}

TEST(TargetSize, OutRectOrTheOffscreenImageOfAnExport) {
  ShellFixtureState s;
  s.record.outRect = Rect{5, 10, 9, 40};
  // The out rectangle {5,10,9,40} is 40 - 10 = 30 wide and 9 - 5 = 4 high.
  EXPECT_EQ(TargetWidth(&s.record, &s.globals->job.run), 30);
  EXPECT_EQ(TargetHeight(&s.record, &s.globals->job.run), 4);
  ImageRecord offscreen{};
  offscreen.levelWidth[0] = 640;
  offscreen.levelHeight[0] = 320;
  // In an export with a target image, the size comes from the image's level 0 even though outRect
  // is empty.
  s.globals->job.run.target = &offscreen;
  s.globals->job.run.mode = RunModeExport;
  s.record.outRect = Rect{};
  EXPECT_EQ(TargetWidth(&s.record, &s.globals->job.run), 640);
  EXPECT_EQ(TargetHeight(&s.record, &s.globals->job.run), 320);
}

TEST(SetupMemoryDotControls, FillsTheIdsAndClearsTheSelection) {
  ShellFixtureState s;
  s.work->dotStates[3] = 9;
  s.work->selectedDots[0] = 4;
  SetupMemoryDotControls(s.globals.get(), nullptr);
  const uint16_t ids[25] = {10, 47, 113, 112, 111, 108, 80, 78, 27, 6, 29, 20, 68,
                            66, 42, 87,  77,  44,  24,  88, 95, 89, 19, 14, 16};
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(s.work->dotControlIds[i], ids[i]) << i;
    EXPECT_EQ(s.work->dotStates[i], 0) << i;
  }
  EXPECT_EQ(s.work->selectedDots[0], -1);
  EXPECT_EQ(s.work->selectedDots[1], -1);
}

TEST(SetDefaultSettings, LeavesNamesFoldersExportSizesAndRunFields) {
  ShellFixtureState s;
  // Filling the block with a byte pattern lets the test tell fields SetDefaultSettings rewrites
  // from fields it leaves alone.
  std::memset(static_cast<void*>(s.block.get()), 0x5a, sizeof(ParameterBlock));
  std::strcpy(s.block->settingsName, "mine.q2q");
  std::strcpy(s.block->exportFolder, "C:\\out");
  s.block->psdWidth = 1234;
  s.block->runMode = RunModeExport;
  s.block->showDialog = 1;
  s.block->previewScale = 3;
  SetDefaultSettings(s.globals.get());
  EXPECT_STREQ(s.block->settingsName, "mine.q2q");
  EXPECT_STREQ(s.block->exportFolder, "C:\\out");
  EXPECT_EQ(s.block->psdWidth, 1234);
  EXPECT_EQ(s.block->runMode, RunModeExport);
  EXPECT_EQ(s.block->showDialog, 1u);
  EXPECT_EQ(s.block->previewScale, 3);
  // These fields take their default values although the block was filled.
  EXPECT_EQ(s.block->glue, 1);
  EXPECT_EQ(s.block->tabBlue, 56540);
  EXPECT_FLOAT_EQ(s.block->sharpen, 30.0f);
  EXPECT_EQ(s.block->customNetOutput, 6);
}

}  // namespace
