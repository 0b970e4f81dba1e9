// The preview of the main dialog in a filter run through the test host: zoom
// and pan, deep documents shown at 8 bits, the checkerboard through the
// selection mask, and the preview against the final render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_run_fixture.h"
#include "image/sample_edge.h"
#include "render/glue_compositor.h"
#include "ui/preview_display.h"

namespace {

// The zoom and pan bounds below are derived from this 512 by 484 area.
constexpr int32_t kPreviewWidth = 512;  // the preview area inset by 2
constexpr int32_t kPreviewHeight = 484;

// Scale is a divisor (4 means 1/4); the pan offsets are in full-size image pixels, as the inRect
// check divides them by the scale.
struct View {
  int32_t scale;
  int32_t panX;
  int32_t panY;
};

View ViewOf(const DialogRun& r) { return View{r.Block()->previewScale, r.Block()->previewPanX, r.Block()->previewPanY}; }

// The displayed pixel (x, y) of the last displayPixels call.
const uint8_t* Shown(const DialogRun& r, int32_t x, int32_t y) {
  // Displayed rows are srcRect wide with colBytes per pixel and no padding; with width 512 and 3
  // bytes, (10, 2) starts at byte (2 x 512 + 10) x 3 = 3102.
  const TestDisplayCall& call = r.host.displayCalls.back();
  const int32_t width = call.srcRect.right - call.srcRect.left;
  return r.host.lastDisplayedPixels.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(call.colBytes);
}

TEST(PreviewZoom, ZoomStepsAboutTheCentreAndBackToTheWholeImage) {
  DialogRun r;
  r.NewDocument(2000, 1000);
  r.OpenHost();
  r.steps.push_back([&](StandInDialog* d) {
    MainDialog* dialog = DialogRun::Dialog();
    // The whole image fits at 1/4: max(ceil(1000 / 484), ceil(2000 / 512)).
    EXPECT_EQ(dialog->wholeImageScale, 4);
    EXPECT_EQ(ViewOf(r).scale, 4);
    EXPECT_EQ(DialogRun::Text(d, kIdZoomText), "25%");
    EXPECT_FALSE(FindStandInItem(d, kIdZoomOut)->enabled);
    EXPECT_TRUE(FindStandInItem(d, kIdZoomIn)->enabled);
    struct Step {
      int32_t button;
      int32_t scale;
      const char* text;
    } steps[] = {{kIdZoomIn, 3, "33%"}, {kIdZoomIn, 2, "50%"}, {kIdZoomIn, 1, "100%"}, {kIdZoomIn, 1, "100%"},
                 {kIdZoomOut, 2, "50%"}, {kIdZoomText, 1, "100%"}, {kIdZoomOut, 2, "50%"}, {kIdZoomOut, 3, "33%"},
                 {kIdZoomOut, 4, "25%"}};
    // Whether the button was enabled is read before the click: a disabled one, such as zoom in at
    // 100%, changes nothing and causes no render.
    for (const Step& s : steps) {
      // The render count restarts so each step expects exactly one render or none.
      DialogRun::ForgetRenders();
      const bool enabled = FindStandInItem(d, s.button)->enabled;
      StandInClick(d, s.button);
      const View v = ViewOf(r);
      EXPECT_EQ(v.scale, s.scale) << s.button;
      EXPECT_EQ(DialogRun::Text(d, kIdZoomText), s.text) << s.button;
      EXPECT_EQ(DialogRun::Renders(), enabled ? 1 : 0) << s.button;
      // Zoom in is allowed down to 1:1 and zoom out up to the whole-image scale 4.
      EXPECT_EQ(FindStandInItem(d, kIdZoomIn)->enabled, s.scale >= 2) << s.button;
      EXPECT_EQ(FindStandInItem(d, kIdZoomOut)->enabled, s.scale < 4) << s.button;
      // The view stays inside the image, and about its centre while zoomed in.
      const int32_t maxX = (2000 / s.scale - kPreviewWidth) * s.scale;
      const int32_t maxY = (1000 / s.scale - kPreviewHeight) * s.scale;
      EXPECT_GE(v.panX, 0) << s.button;
      EXPECT_GE(v.panY, 0) << s.button;
      EXPECT_LE(v.panX, std::max(maxX, 0)) << s.button;
      EXPECT_LE(v.panY, std::max(maxY, 0)) << s.button;
      // Where the view is larger than the image it starts at the image's edge.
      if (s.scale == 4 || maxX <= 0) {
        EXPECT_EQ(v.panX, 0) << s.button;
      } else {
        // About the centre within 2 x scale: at scale 1, panX is near 1000 - 256 = 744.
        EXPECT_NEAR(v.panX + kPreviewWidth * s.scale / 2, 1000, 2 * s.scale) << s.button;
      }
      if (s.scale == 4 || maxY <= 0) {
        EXPECT_EQ(v.panY, 0) << s.button;
      } else {
        EXPECT_NEAR(v.panY + kPreviewHeight * s.scale / 2, 500, 2 * s.scale) << s.button;
      }
      // The host delivered the view: the input at that scale from the pan offset.
      const Rect in = r.host.record.inRect;
      // inRect is in scaled coordinates: pan 462 at scale 3 asks for input from column 154.
      EXPECT_EQ(in.left, v.panX / s.scale) << s.button;
      EXPECT_EQ(in.top, v.panY / s.scale) << s.button;
    }
  });
  EXPECT_EQ(r.Run(kIdCancel), kUserCanceledErr);
}

TEST(PreviewZoom, ASmallImageOrAHostWithoutSamplingCannotZoom) {
  for (bool sampling : {true, false}) {
    DialogRun r;
    TestHostOptions options;
    // 200 by 100 fits at 1:1 with sampling; without sampling even 1500 wide must stay at 100%.
    r.NewDocument(sampling ? 200 : 1500, 100);
    options.samplingSupport = sampling ? 1 : 0;
    r.OpenHost(options);
    r.steps.push_back([&](StandInDialog* d) {
      EXPECT_FALSE(FindStandInItem(d, kIdZoomIn)->enabled) << sampling;
      EXPECT_FALSE(FindStandInItem(d, kIdZoomOut)->enabled) << sampling;
      EXPECT_EQ(DialogRun::Text(d, kIdZoomText), "100%") << sampling;
      const View before = ViewOf(r);
      // Events sent directly skip the enabled check that StandInClick applies, so the dialog
      // itself must ignore them.
      SendStandInEvent(d, MakeCommandEvent(kIdZoomIn, kNotifyClicked));
      SendStandInEvent(d, MakeCommandEvent(kIdZoomOut, kNotifyClicked));
      StandInClick(d, kIdZoomText);
      EXPECT_EQ(ViewOf(r).scale, before.scale) << sampling;
      EXPECT_EQ(ViewOf(r).panX, 0) << sampling;
    });
    EXPECT_EQ(r.Run(kIdCancel), kUserCanceledErr);
  }
}

TEST(PreviewPan, TheImageFollowsTheMouseWithinItsBounds) {
  DialogRun r;
  r.NewDocument(1200, 800);
  r.OpenHost();
  r.steps.push_back([&](StandInDialog* d) {
    MainDialog* dialog = DialogRun::Dialog();
    int32_t x = 0;
    int32_t y = 0;
    DialogRun::CentreOf(d, kIdPreview, &x, &y);
    // Not zoomed in: a press on the preview drags nothing.
    StandInMouse(d, DialogEventKind::MouseDown, kMouseLeft, kKeyLeftButton, x, y);
    // -1 means no control holds the mouse.
    EXPECT_EQ(dialog->capturedControl, -1);
    StandInMouse(d, DialogEventKind::MouseUp, kMouseLeft, 0, x, y);
    StandInClick(d, kIdZoomText);  // 100 %
    ASSERT_EQ(ViewOf(r).scale, 1);
    const View start = ViewOf(r);
    DialogRun::ForgetRenders();
    StandInMouse(d, DialogEventKind::MouseDown, kMouseLeft, kKeyLeftButton, x, y);
    EXPECT_EQ(dialog->capturedControl, kIdPreview);
    // Moving the pointer left 30 and up 10 moves the view right 30 and down 10: the image follows
    // the pointer.
    StandInMouse(d, DialogEventKind::MouseMove, 0, kKeyLeftButton, x - 30, y - 10);
    EXPECT_EQ(ViewOf(r).panX, start.panX + 30);
    EXPECT_EQ(ViewOf(r).panY, start.panY + 10);
    // While dragging, the source pixels under the new view are shown.
    const View v = ViewOf(r);
    // During the drag the raw document samples under the new view are shown, not a render.
    for (int32_t py : {0, 17, 300}) {
      for (int32_t px : {0, 5, 411}) {
        for (int16_t c = 0; c < 3; ++c) {
          EXPECT_EQ(Shown(r, px, py)[c], GetDocumentSample(r.doc, v.panX + px, v.panY + py, c)) << px << "," << py;
        }
      }
    }
    // A far move to the lower right pulls the view back to the top left.
    StandInMouse(d, DialogEventKind::MouseMove, 0, kKeyLeftButton, x + 5000, y + 5000);
    EXPECT_EQ(ViewOf(r).panX, 0);
    EXPECT_EQ(ViewOf(r).panY, 0);
    StandInMouse(d, DialogEventKind::MouseMove, 0, kKeyLeftButton, x - 5000, y - 5000);
    // The opposite bound: 1200 - 512 = 688 and 800 - 484 = 316.
    EXPECT_EQ(ViewOf(r).panX, 1200 - kPreviewWidth);
    EXPECT_EQ(ViewOf(r).panY, 800 - kPreviewHeight);
    EXPECT_EQ(DialogRun::Renders(), 0);
    StandInMouse(d, DialogEventKind::MouseUp, kMouseLeft, 0, x - 5000, y - 5000);
    EXPECT_EQ(dialog->capturedControl, -1);
    // One render after release and none during the drag.
    EXPECT_EQ(DialogRun::Renders(), 1);  // the rendered preview returns
  });
  EXPECT_EQ(r.Run(kIdCancel), kUserCanceledErr);
}

TEST(PreviewDisplay, DeepDocumentsAreShownAtEightBits) {
  // Full scale is 32768; the byte is v x 255 / 32768 rounded to nearest: 16384 gives 127.5, so
  // 128, and 64 gives 0.498, so 0.
  EXPECT_EQ(SixteenBitToDisplayByte(32768), 255);
  EXPECT_EQ(SixteenBitToDisplayByte(16384), 128);
  EXPECT_EQ(SixteenBitToDisplayByte(64), 0);
  EXPECT_EQ(SixteenBitToDisplayByte(65), 1);      // 0.506 of a level
  EXPECT_EQ(SixteenBitToDisplayByte(32640), 254);  // 254.0: not white
  // Values past 32768 clamp to 255.
  EXPECT_EQ(SixteenBitToDisplayByte(65535), 255);
  // Every byte, taken to its nearest 16-bit level, must convert back to itself.
  for (int32_t b = 0; b <= 255; ++b) {
    EXPECT_EQ(SixteenBitToDisplayByte(uint16_t(std::lround(b * 32768.0 / 255.0))), b) << b;
  }
  // Floats clamp to 0..1 first; 0.5 gives 127.5 and rounds to 128.
  EXPECT_EQ(FloatToByte(1.5f), 255);
  EXPECT_EQ(FloatToByte(-0.2f), 0);
  EXPECT_EQ(FloatToByte(0.5f), 128);
  struct Case {
    int16_t planes;
    int32_t depth;
    int32_t shownMode;
  } cases[] = {{3, 16, kImageModeRGBColor}, {1, 16, kImageModeGrayScale}, {3, 32, kImageModeRGBColor},
               {1, 32, kImageModeGrayScale}, {3, 8, kImageModeRGBColor}};
  for (const Case& c : cases) {
    DialogRun r;
    r.NewDocument(96, 48, c.planes, c.depth);
    r.OpenHost();
    r.steps.push_back([&](StandInDialog*) {
      const FilterRecord& fr = r.host.record;
      ASSERT_FALSE(r.host.displayCalls.empty());
      const TestDisplayCall& call = r.host.displayCalls.back();
      EXPECT_EQ(call.imageMode, c.shownMode) << c.planes << " " << c.depth;
      // Deep data reaches the display as one byte per plane, in the same colour mode.
      EXPECT_EQ(call.colBytes, c.planes) << c.depth;
      EXPECT_NE(call.context, nullptr);
      const int32_t width = fr.outRect.right - fr.outRect.left;
      // width x 48 rows x planes bytes: the deep rows were packed down, not passed through.
      ASSERT_EQ(r.host.lastDisplayedPixels.size(), size_t(width) * 48 * size_t(c.planes)) << c.depth;
      for (int32_t y : {0, 20, 47}) {
        const uint8_t* row = static_cast<const uint8_t*>(fr.outData) + size_t(y) * size_t(fr.outRowBytes);
        // Every seventh sample, so across a row each channel is hit.
        for (int32_t k = 0; k < width * c.planes; k += 7) {
          uint8_t expected = row[k];
          if (c.depth == 16) {
            uint16_t v;
            // The sample index k stays the same, but deep samples are 2 or 4 bytes wide; memcpy
            // reads them without assuming alignment.
            std::memcpy(&v, row + 2 * k, 2);
            expected = SixteenBitToDisplayByte(v);
          } else if (c.depth == 32) {
            float v;
            std::memcpy(&v, row + 4 * k, 4);
            expected = uint8_t(FloatToByte(v));
          }
          EXPECT_EQ(r.host.lastDisplayedPixels[size_t(y) * size_t(width * c.planes) + size_t(k)], expected)
              << c.planes << " " << c.depth << " at " << k << "," << y;
        }
      }
    });
    EXPECT_EQ(r.Run(kIdCancel), kUserCanceledErr);
  }
}

TEST(PreviewDisplay, TheCheckerboardShowsThroughTheMask) {
  // Left half unselected: the preview shows the checkerboard there, both
  // rendered and while dragging.
  DialogRun r;
  r.NewDocument(800, 600);
  // Mask 255 everywhere except the left 400 columns, which are 0.
  r.doc.hasMask = true;
  r.doc.mask.assign(size_t(800) * 600, 255);
  for (int32_t y = 0; y < 600; ++y) {
    for (int32_t x = 0; x < 400; ++x) r.doc.mask[size_t(y) * 800 + size_t(x)] = 0;
  }
  r.OpenHost();
  auto expectCheckerLeft = [&](const char* what, int32_t columns) {
    for (int32_t y : {0, 9, 100, 200}) {
      for (int32_t x : {0, 8, 15, columns - 1}) {
        const uint8_t want = uint8_t(CheckerboardValue8(x, y));
        for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(Shown(r, x, y)[c], want) << what << " " << x << "," << y;
      }
    }
  };
  r.steps.push_back([&](StandInDialog* d) {
    // 800 by 600 fits at 1/2: ceil(800 / 512) and ceil(600 / 484) are both 2.
    ASSERT_EQ(ViewOf(r).scale, 2);
    // At 1/2 the 400 unselected columns cover preview columns 0 to 199; 195 stays inside them.
    expectCheckerLeft("rendered at 1/2", 195);
    // The selected half is not the checkerboard everywhere.
    int32_t differs = 0;
    // Counted rather than required at every pixel, since a selected pixel may match the
    // checkerboard by chance.
    for (int32_t x = 210; x < 390; ++x) differs += Shown(r, x, 50)[0] != uint8_t(CheckerboardValue8(x, 50));
    EXPECT_GT(differs, 0);
    StandInClick(d, kIdZoomIn);
    ASSERT_EQ(ViewOf(r).scale, 1);
    // Dragged to the left edge: the source pixels over the checkerboard.
    int32_t x = 0;
    int32_t y = 0;
    DialogRun::CentreOf(d, kIdPreview, &x, &y);
    StandInMouse(d, DialogEventKind::MouseDown, kMouseLeft, kKeyLeftButton, x, y);
    // The far move right and down pins the view at the top left, so preview x equals image x at
    // 1:1.
    StandInMouse(d, DialogEventKind::MouseMove, 0, kKeyLeftButton, x + 2000, y + 2000);
    ASSERT_EQ(ViewOf(r).panX, 0);
    expectCheckerLeft("dragged", 390);
    for (int32_t c = 0; c < 3; ++c) {
      // Column 450 is selected, so the raw sample shows there.
      EXPECT_EQ(Shown(r, 450, 30)[c], GetDocumentSample(r.doc, 450, 30, int16_t(c)));
    }
    StandInMouse(d, DialogEventKind::MouseUp, kMouseLeft, 0, x + 2000, y + 2000);
  });
  EXPECT_EQ(r.Run(kIdCancel), kUserCanceledErr);
}

TEST(PreviewDisplay, ThePreviewIsTheFinalRenderAtTheSameOffsetAndScale) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    bool actualPixels;  // zoomed to 100 % about the centre
  } cases[] = {{"whole image at 1:1", 300, 160, false}, {"a window at 100 %", 1200, 700, true}};
  for (const Case& c : cases) {
    DialogRun r;
    r.NewDocument(c.width, c.height);
    r.OpenHost();
    std::vector<uint8_t> shown;
    View view{};
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
    r.steps.push_back([&](StandInDialog* d) {
      StandInPickChoice(d, kIdOutputCombo, 15);  // output 16
      StandInType(d, 86, "-60");
      StandInType(d, 85, "25");
      // Lets the preview delay pass, so the last edit has rendered before the snapshot below.
      AdvanceStandInClock(kPreviewDelayMs);
      // For the large image, clicking the zoom text goes to 100% about the centre, so only a
      // 512-wide window is shown.
      if (c.actualPixels) StandInClick(d, kIdZoomText);
      view = ViewOf(r);
      const TestDisplayCall& call = r.host.displayCalls.back();
      shownWidth = call.srcRect.right - call.srcRect.left;
      shownHeight = call.srcRect.bottom - call.srcRect.top;
      shown = r.host.lastDisplayedPixels;
    });
    // OK runs the final render into r.doc, which the loops below compare with the snapshot taken
    // in the dialog.
    ASSERT_EQ(r.Run(kIdOk), kNoErr) << c.what;
    ASSERT_EQ(view.scale, 1) << c.what;
    ASSERT_EQ(shown.size(), size_t(shownWidth) * size_t(shownHeight) * 3) << c.what;
    EXPECT_EQ(shownWidth, c.actualPixels ? kPreviewWidth : c.width) << c.what;
    int32_t mismatches = 0;
    for (int32_t y = 0; y < shownHeight; ++y) {
      for (int32_t x = 0; x < shownWidth; ++x) {
        for (int16_t k = 0; k < 3; ++k) {
          // Shown pixel (x, y) lies at image (panX + x, panY + y), so the preview must match the
          // final output there byte for byte.
          const uint8_t final = uint8_t(GetDocumentSample(r.doc, view.panX + x, view.panY + y, k));
          mismatches += shown[(size_t(y) * size_t(shownWidth) + size_t(x)) * 3 + size_t(k)] != final;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << c.what << " at pan " << view.panX << "," << view.panY;
  }
}

}  // namespace
