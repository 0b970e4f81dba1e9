// The run tables, and the run state that an export pass and the document's
// thumbnail leave as they found it.
#include <string>
#include <vector>

#include "plugin/band_rects.h"
#include "plugin/host_render.h"
#include "render/render_run.h"
#include "ui/document_thumbnail.h"
#include "run_fixture.h"

namespace {

class RunState : public RunFixture {
 protected:
  std::vector<uint8_t> SettingsBytes() {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(Block());
    return std::vector<uint8_t>(bytes, bytes + sizeof(ParameterBlock));
  }
};

bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(RunState, TheTentTableRisesByTwoAndFallsByTwo) {
  NewDocument(4, 2);
  OpenHost();
  ASSERT_EQ(PrepareAndStart(), kNoErr);
  GlobalsRecord* g = Direct();
  const int32_t* tent = g->workRecord->tentTable;
  struct Case {
    int32_t index, value;
  };
  const Case cases[] = {{0, 0}, {1, 2}, {64, 128}, {127, 254}, {128, 255}, {129, 253}, {200, 111}, {255, 1}};
  for (const Case& c : cases) EXPECT_EQ(tent[c.index], c.value) << c.index;
  // Every value 0..255 appears exactly once.
  int32_t seen[256] = {};
  for (int32_t i = 0; i < 256; ++i) seen[tent[i]] += 1;
  for (int32_t v = 0; v < 256; ++v) EXPECT_EQ(seen[v], 1) << v;
  EXPECT_EQ(ContinueToEnd(), kNoErr);
}

TEST_F(RunState, ClearingThePreviewPanTouchesNothingElse) {
  NewDocument(30, 20);
  OpenHost();
  ASSERT_EQ(PrepareAndStart(), kNoErr);
  GlobalsRecord* g = Direct();
  Block()->previewScale = 3;
  Block()->previewPanX = -6;
  Block()->previewPanY = 9;
  ClearPreviewPan(g);
  EXPECT_EQ(Block()->previewPanX, 0);
  EXPECT_EQ(Block()->previewPanY, 0);
  EXPECT_EQ(Block()->previewScale, 3);
  EXPECT_EQ(ContinueToEnd(), kNoErr);
  ExpectCleanEnd("pan");
}

// The document's thumbnail is read from the host in the middle of a run:
// the host's rectangles come back and the settings' run state is left as it
// was. In the dialog's preview the preview's scaled input is asked for
// again (its own request after the thumbnail's); otherwise the host is asked
// for the thumbnail's square alone.
TEST_F(RunState, TheDocumentThumbnailPutsTheHostsRectanglesBack) {
  for (int32_t runMode : {RunModeHost, RunModePreview}) {
    const std::string label = "run mode " + std::to_string(runMode);
    ShutdownTestHost(&host);
    NewDocument(30, 20);
    SetDocumentFilterRect(doc, 3, 2, 27, 18);
    OpenHost();
    ASSERT_EQ(PrepareAndStart(), kNoErr);
    GlobalsRecord* g = Direct();
    host.record.inRect = Rect{2, 3, 5, 27};
    host.record.outRect = Rect{4, 3, 5, 27};
    host.record.maskRect = Rect{2, 3, 7, 27};
    Block()->previewScale = 3;
    Block()->previewPanX = -6;
    Block()->previewPanY = 9;
    Block()->runMode = runMode;
    g->job.run.currentRow = 11;
    const int32_t advancesBefore = host.advanceStateCalls;
    const size_t requestsBefore = host.requests.size();

    MakeDocumentThumbnail(g);
    EXPECT_EQ(Block()->previewPanX, -6) << label;
    EXPECT_EQ(Block()->previewPanY, 9) << label;
    EXPECT_EQ(Block()->runMode, runMode) << label;
    EXPECT_EQ(g->job.run.currentRow, 11) << label;
    if (runMode == RunModePreview) {
      EXPECT_EQ(host.advanceStateCalls, advancesBefore + 2) << label;
      ASSERT_EQ(host.requests.size(), requestsBefore + 2) << label;
      EXPECT_EQ(host.requests.back().inputRate, Fixed16(3 << 16)) << label;
    } else {
      EXPECT_EQ(host.advanceStateCalls, advancesBefore + 1) << label;
      EXPECT_TRUE(SameRect(host.record.inRect, Rect{2, 3, 5, 27})) << label;
      EXPECT_TRUE(SameRect(host.record.outRect, Rect{4, 3, 5, 27})) << label;
      EXPECT_TRUE(SameRect(host.record.maskRect, Rect{2, 3, 7, 27})) << label;
      EXPECT_EQ(Block()->previewScale, 3) << label;
    }
    Block()->runMode = RunModeHost;
    g->job.run.currentRow = 0;
    SetNextBandRects(g);
    EXPECT_EQ(ContinueToEnd(), kNoErr) << label;
    ExpectCleanEnd(label);
  }
}

// An export pass renders exactly the target's rows, one per step, in
// order from row 0, and changes nothing of the run it is made beside, even
// when aborted: its job is its own.
TEST_F(RunState, AnExportPassRendersTheTargetsRowsAndLeavesTheRunAlone) {
  struct Case {
    int32_t targetWidth, targetHeight;
    int32_t abortAtCall;
    int32_t steps;
    HostError result;
  };
  const Case cases[] = {{7, 13, 0, 13, kNoErr}, {9, 40, 1, 32, kUserCanceledErr}, {3, 1, 0, 1, kNoErr}};
  for (const Case& c : cases) {
    const std::string label = "target height " + std::to_string(c.targetHeight);
    ShutdownTestHost(&host);
    NewDocument(12, 5);
    OpenHost();
    ASSERT_EQ(PrepareAndStart(), kNoErr);
    GlobalsRecord* g = Direct();
    const Rect inRect = host.record.inRect, outRect = host.record.outRect, maskRect = host.record.maskRect;
    Block()->previewPanX = 4;
    Block()->previewPanY = -2;
    g->job.run.currentRow = 3;
    host.abortAtCall = c.abortAtCall;
    ImageOwner owner{};
    ImageRecord target;
    InitImageRecord(&target, &owner, nullptr);
    ASSERT_TRUE(CreateImageRecord(&target, c.targetWidth, c.targetHeight, PixelRgba8, FetchClamp, 0));
    for (int32_t y = 0; y < c.targetHeight; ++y) {
      for (int32_t x = 0; x < c.targetWidth; ++x) PutPixelRgba8(x, y, &target, 0, 1, 1, 1, 1);
    }

    const std::vector<uint8_t> settings = SettingsBytes();
    // The pass's job is its own.
    RenderJob pass;
    TakeHostJobSettings(g, &pass);
    pass.run.mode = RunModeExport;
    pass.run.target = &target;
    const Rect area{0, 0, int16_t(c.targetHeight), int16_t(c.targetWidth)};
    SetRunArea(&pass.run, &area);
    BuildRunTables(&g->renderer);
    PrepareRender(&g->renderer, &pass);
    ASSERT_EQ(directResult, kNoErr) << label;
    EXPECT_EQ(pass.run.rowTotal, c.targetHeight) << label;
    int32_t steps = 0;
    while (pass.run.moreRows == 1 && directResult == kNoErr) {
      EXPECT_EQ(pass.run.currentRow, steps) << label;
      StepRenderRow(&g->renderer, &pass);
      ++steps;
    }
    FinishRender(&g->renderer, &pass);
    EXPECT_EQ(steps, c.steps) << label;
    EXPECT_EQ(directResult, c.result) << label;
    // Rows rendered hold the mirrored source; rows not reached are untouched.
    for (int32_t y = 0; y < c.targetHeight; ++y) {
      const bool written = GetPixelPacked32Clamped(0, y, &target, 0) != 0x01010101u;
      EXPECT_EQ(written, y < c.steps) << label << " row " << y;
    }
    EXPECT_TRUE(SameRect(host.record.inRect, inRect)) << label;
    EXPECT_TRUE(SameRect(host.record.outRect, outRect)) << label;
    EXPECT_TRUE(SameRect(host.record.maskRect, maskRect)) << label;
    EXPECT_EQ(Block()->previewPanX, 4) << label;
    EXPECT_EQ(Block()->previewPanY, -2) << label;
    EXPECT_EQ(Block()->runMode, RunModeHost) << label;
    EXPECT_EQ(g->job.run.currentRow, 3) << label;
    EXPECT_TRUE(SettingsBytes() == settings) << label;
    FreeImageRecord(&target);

    host.abortAtCall = 0;
    g->job.run.currentRow = 0;
    Block()->runMode = RunModeHost;
    TakeHostJobSettings(g, &g->job);
    PrepareRender(&g->renderer, &g->job);
    SetNextBandRects(g);
    EXPECT_EQ(ContinueToEnd(), kNoErr) << label;
    ExpectCleanEnd(label);
  }
}

}  // namespace
