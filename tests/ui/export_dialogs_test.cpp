// The PSD size and cube map sub-dialogs on the stand-in: proportions kept
// while typing, typing into "same size" switches to a custom size, sizes
// clamped on OK, Cancel keeps the settings, an open dialog is only brought
// to the front, and OK starts the export through the save chooser.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/dialog_fixture.h"
#include "export/export_plan.h"
#include "ui/export_dialogs.h"
#include "ui/file_choosers.h"

namespace {

// Every test starts from a 4000 by 2000 filter area, so the PSD size dialog opens showing
// 4000x2000 and keeps a 2:1 ratio when proportions are kept.
struct ExportDialogs : ::testing::Test {
  DialogSession s;
  void SetUp() override {
    s.globals.filterWidth = 4000;
    s.globals.filterHeight = 2000;
  }
  static std::string Text(StandInDialog* d, int32_t id) {
    const StandInItem* item = FindStandInItem(d, id);
    return item ? item->text : "<none>";
  }
  // Returns -1 for an absent item, a value no real tick state can match.
  static int32_t Check(StandInDialog* d, int32_t id) {
    const StandInItem* item = FindStandInItem(d, id);
    return item ? item->check : -1;
  }
};

// Mode 2 keeps the filter's proportions, so each typed side recomputes the other from 4000:2000.
TEST_F(ExportDialogs, SameProportionsFollowTheTypedSide) {
  s.block.psdSizeMode = 2;
  std::vector<std::string> seen;
  SetStandInDriver(kPsdSizeTemplate, [&](StandInDialog* d) {
    seen.push_back(Text(d, 3) + "x" + Text(d, 4));
    // Width 1000 gives height 1000 x 2000 / 4000 = 500.
    StandInType(d, 3, "1000");
    seen.push_back(Text(d, 4));
    // Height 300 gives width 300 x 4000 / 2000 = 600.
    StandInType(d, 4, "300");
    seen.push_back(Text(d, 3));
    StandInClick(d, 2);  // Cancel: the settings stay
    return false;
  });
  // The dialog still opens with 4000x2000, so in this mode the fields come from the filter size
  // and not from psdWidth; 77 then proves Cancel wrote nothing back.
  s.block.psdWidth = 77;
  EXPECT_FALSE(ShowPsdSizeDialog(&s.globals));
  EXPECT_EQ(seen, (std::vector<std::string>{"4000x2000", "500", "600"}));
  EXPECT_EQ(s.block.psdWidth, 77);
  EXPECT_EQ(GetStandInWorld().fileRequests.size(), 0u);  // no export
}

TEST_F(ExportDialogs, TypingIntoSameSizeChoosesCustomAndOkClampsAndExports) {
  s.block.psdSizeMode = 1;
  int32_t customTicked = -1;
  SetStandInDriver(kPsdSizeTemplate, [&](StandInDialog* d) {
    // Item 10 is the tick for mode 1 and is set when the dialog opens.
    EXPECT_EQ(Check(d, 10), 1);
    StandInType(d, 3, "1");        // below the minimum
    // Read right after the first keystroke: item 12 is ticked as the text changes, not on OK.
    customTicked = Check(d, 12);
    StandInType(d, 4, "99999");    // above the maximum
    StandInClick(d, 1);
    return false;
  });
  EXPECT_TRUE(ShowPsdSizeDialog(&s.globals));
  EXPECT_EQ(customTicked, 1);
  // Mode 3 goes with item 12, the custom size chosen by typing.
  EXPECT_EQ(s.block.psdSizeMode, 3);
  // Both sides are clamped on OK: 1 rises to kMinExportSide and 99999 falls to kMaxExportSide.
  EXPECT_EQ(s.block.psdWidth, kMinExportSide);
  EXPECT_EQ(s.block.psdHeight, kMaxExportSide);
  // The export asked for a PSD file with its default name (and was cancelled there).
  ASSERT_EQ(GetStandInWorld().fileRequests.size(), 1u);
  EXPECT_EQ(GetStandInWorld().fileRequests[0].proposed, "Orbalix 2 result.psd");
  EXPECT_EQ(GetStandInWorld().fileRequests[0].title, "Save a PSD file");
  // The export kind stays set although no file answer was queued, so the chooser's cancel does not
  // undo it.
  EXPECT_EQ(s.block.exportKind, 6);
}

TEST_F(ExportDialogs, CubeSideIsClampedAndASecondRequestOnlyRaisesTheFirst) {
  s.block.cubeSide = 512;
  bool nested = true;
  std::string shown;
  SetStandInDriver(kCubeMapTemplate, [&](StandInDialog* d) {
    shown = Text(d, 3);
    // A second show call while the dialog is open must return false at once and only raise the
    // open window, which broughtToTop counts.
    const int32_t raisedBefore = d->broughtToTop;
    nested = ShowCubeMapDialog(&s.globals);
    EXPECT_EQ(d->broughtToTop, raisedBefore + 1);
    StandInType(d, 3, "abc");  // no number: the minimum
    StandInClick(d, 1);
    return false;
  });
  EXPECT_TRUE(ShowCubeMapDialog(&s.globals));
  EXPECT_FALSE(nested);
  EXPECT_EQ(shown, "512");
  EXPECT_EQ(s.block.cubeSide, kMinExportSide);
  EXPECT_EQ(s.block.exportKind, 1);
  // Only one cube map dialog was shown, so the nested call opened nothing.
  EXPECT_EQ(GetStandInWorld().shown, (std::vector<std::string>{kCubeMapTemplate}));
}

// The main dialog's OK, pressed while a sub-dialog is open, must close that sub-dialog cleanly and
// still end the main dialog with an OK outcome.
TEST_F(ExportDialogs, MainDialogsOkClosesAnOpenSubDialog) {
  s.Open();
  bool closedByMain = false;
  SetStandInDriver(kPsdSizeTemplate, [&](StandInDialog*) {
    StandInClick(s.window, kIdOk);  // the main dialog stays usable, and ends
    closedByMain = true;
    return false;
  });
  // Item 40 on the main window opens the PSD size dialog, whose driver runs while this click is
  // still being handled.
  ASSERT_TRUE(StandInClick(s.window, 40));
  EXPECT_TRUE(closedByMain);
  EXPECT_EQ(s.globals.dialogOutcome, kDialogOutcomeOk);
  // No forced ends: the sub-dialog was closed by the main dialog's OK, not by the modal loop's
  // safety stop.
  EXPECT_EQ(GetStandInWorld().forcedEnds, 0);
  EXPECT_EQ(GetStandInWorld().fileRequests.size(), 0u);  // closed, not confirmed: no export
}

}  // namespace

namespace {

// The same fixture under its own name, so these tests form their own group with the same 4000 by
// 2000 start.
struct BrickSphereDialog : ExportDialogs {};

TEST_F(BrickSphereDialog, ShowsTheSettingsAndOkStoresEveryFieldClamped) {
  s.block.brickLayers = 20;
  s.block.brickColorset = (1 << 0) | (1 << 11);  // the first and the last colour
  s.block.spherePlan = 1;
  s.block.sphereStats = 0;
  s.block.ldraw = 0;
  s.block.brickDiffusion = 0;
  s.block.brickPlates = 1;
  std::vector<int32_t> colourTicks;
  std::vector<int32_t> flagTicks;
  std::string layers;
  SetStandInDriver(kBrickSphereTemplate, [&](StandInDialog* d) {
    layers = Text(d, 3);
    // The colour ticks run from kBrickFirstColour to kBrickLastColour, twelve items, one per bit
    // of brickColorset from bit 0.
    for (int32_t k = kBrickFirstColour; k <= kBrickLastColour; ++k) colourTicks.push_back(Check(d, k));
    for (int32_t id : {kBrickPlan, kBrickStatistics, kBrickLDraw, kBrickDiffuse, kBrickPlates})
      flagTicks.push_back(Check(d, id));
    StandInType(d, 3, "500");  // above the most layers
    // Clicking the first colour clears bit 0 and clicking the third sets bit 2, turning (1 << 0) |
    // (1 << 11) into (1 << 2) | (1 << 11).
    StandInClick(d, kBrickFirstColour);  // untick the first colour
    StandInClick(d, kBrickFirstColour + 2);
    // Plan 1 becomes 0 and diffusion 0 becomes 1; statistics, LDraw and plates keep what they had.
    StandInClick(d, kBrickPlan);
    StandInClick(d, kBrickDiffuse);
    StandInClick(d, 1);
    return false;
  });
  // No result is asked for: OK only stores the settings.
  EXPECT_TRUE(ShowBrickSphereDialog(&s.globals));
  EXPECT_EQ(layers, "20");
  EXPECT_EQ(colourTicks, (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(flagTicks, (std::vector<int32_t>{1, 0, 0, 0, 1}));
  EXPECT_EQ(s.block.brickLayers, kMaxBrickLayers);
  EXPECT_EQ(s.block.brickColorset, (1 << 2) | (1 << 11));
  EXPECT_EQ(s.block.spherePlan, 0);
  EXPECT_EQ(s.block.brickDiffusion, 1);
  EXPECT_EQ(s.block.brickPlates, 1);
  // Export kind 0 and no file requests: no export was started.
  EXPECT_EQ(s.block.exportKind, 0);
  EXPECT_EQ(GetStandInWorld().fileRequests.size(), 0u);

  // Too few layers, or no number at all, become the fewest.
  for (const char* typed : {"2", "many"}) {
    // The loop variable is captured by reference, which is sound because the driver runs inside
    // the show call of the same iteration.
    SetStandInDriver(kBrickSphereTemplate, [&](StandInDialog* d) {
      StandInType(d, 3, typed);
      StandInClick(d, 1);
      return false;
    });
    EXPECT_TRUE(ShowBrickSphereDialog(&s.globals));
    EXPECT_EQ(s.block.brickLayers, kMinBrickLayers) << typed;
  }
}

TEST_F(BrickSphereDialog, CancelKeepsTheSettingsAndThePsdSizeDialogHoldsItsPlace) {
  s.block.brickLayers = 12;
  s.block.ldraw = 1;
  SetStandInDriver(kBrickSphereTemplate, [&](StandInDialog* d) {
    StandInType(d, 3, "40");
    StandInClick(d, kBrickLDraw);
    StandInClick(d, 2);
    return false;
  });
  EXPECT_FALSE(ShowBrickSphereDialog(&s.globals));
  EXPECT_EQ(s.block.brickLayers, 12);
  EXPECT_EQ(s.block.ldraw, 1);
  EXPECT_EQ(GetStandInWorld().fileRequests.size(), 0u);

  // While the PSD size dialog is open, the brick sphere's only raises it.
  bool nested = true;
  int32_t raised = 0;
  SetStandInDriver(kPsdSizeTemplate, [&](StandInDialog* d) {
    const int32_t before = d->broughtToTop;
    // Called while the PSD size dialog is open: it must return false and only raise the open
    // dialog.
    nested = ShowBrickSphereDialog(&s.globals);
    raised = d->broughtToTop - before;
    StandInClick(d, 2);
    return false;
  });
  EXPECT_FALSE(ShowPsdSizeDialog(&s.globals));
  EXPECT_FALSE(nested);
  EXPECT_EQ(raised, 1);
  // Only the two real openings are listed; the nested request added none.
  EXPECT_EQ(GetStandInWorld().shown,
            (std::vector<std::string>{kBrickSphereTemplate, kPsdSizeTemplate}));
}

TEST_F(BrickSphereDialog, OkAsksForEachResultInTurnAndACancelledPlanSkipsThePage) {
  struct Case {
    int32_t plan, statistics, ldraw;
    std::vector<std::string> asked;  // the proposed names, in order
  };
  // With the plan ticked, the plan chooser comes first and, since no answer is queued, is
  // cancelled; the statistics page is then not asked for even though statistics is 1.
  const Case cases[] = {
      {1, 1, 1, {"Sphere plan.psd", "LDraw file"}},  // the plan's chooser is cancelled
      {0, 1, 1, {"Sphere statistics", "LDraw file"}},
      {0, 0, 1, {"LDraw file"}},
  };
  for (const Case& c : cases) {
    // The recorded requests would otherwise accumulate across cases.
    GetStandInWorld().fileRequests.clear();
    s.block.spherePlan = c.plan;
    s.block.sphereStats = c.statistics;
    s.block.ldraw = c.ldraw;
    SetStandInDriver(kBrickSphereTemplate, [&](StandInDialog* d) {
      StandInClick(d, 1);
      return false;
    });
    EXPECT_TRUE(ShowBrickSphereDialog(&s.globals));
    std::vector<std::string> asked;
    for (const StandInFileRequest& r : GetStandInWorld().fileRequests) asked.push_back(r.proposed);
    EXPECT_EQ(asked, c.asked);
    // Every case has LDraw set, so its request is always the last one.
    const StandInFileRequest& last = GetStandInWorld().fileRequests.back();
    EXPECT_EQ(last.kind, kFileKindLdraw);
    EXPECT_EQ(last.title, "Save an LDRAW file");
  }
}

TEST_F(ExportDialogs, FacesDialogOffersAllThreeExportsAndOkClampsTheSize) {
  s.block.faceExportMode = 0;
  s.block.faceSize = 256;
  std::vector<int32_t> enabled;
  std::vector<int32_t> ticked;
  std::string shown;
  SetStandInDriver(kExportFacesTemplate, [&](StandInDialog* d) {
    shown = Text(d, 3);
    // The three export choices are consecutive ids from kFacesImages to kFacesMap; all come up
    // enabled, and mode 0 ticks only the first.
    for (int32_t id = kFacesImages; id <= kFacesMap; ++id) {
      enabled.push_back(FindStandInItem(d, id)->enabled);
      ticked.push_back(Check(d, id));
    }
    StandInType(d, 3, "1");
    // Choosing geometry stores faceExportMode 1 and makes OK ask for an OBJ file.
    StandInClick(d, kFacesGeometry);
    StandInClick(d, 1);
    return false;
  });
  EXPECT_TRUE(ShowExportFacesDialog(&s.globals));
  EXPECT_EQ(shown, "256");
  EXPECT_EQ(enabled, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(ticked, (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(s.block.faceExportMode, 1);
  EXPECT_EQ(s.block.faceSize, kMinExportSide);
  // The geometry export asked for its OBJ file (and was cancelled there).
  ASSERT_EQ(GetStandInWorld().fileRequests.size(), 1u);
  const StandInFileRequest& r = GetStandInWorld().fileRequests[0];
  EXPECT_EQ(r.kind, kFileKindObj);
  EXPECT_EQ(r.title, "Save a Wavefront .obj file");
  EXPECT_EQ(r.proposed, "Polyhedron");

  // Cancel: nothing stored, nothing asked.
  SetStandInDriver(kExportFacesTemplate, [&](StandInDialog* d) {
    // Cancel discards the typed 999, so faceSize keeps kMinExportSide from the first run and no
    // new request is recorded.
    StandInType(d, 3, "999");
    StandInClick(d, 2);
    return false;
  });
  EXPECT_FALSE(ShowExportFacesDialog(&s.globals));
  EXPECT_EQ(s.block.faceSize, kMinExportSide);
  EXPECT_EQ(GetStandInWorld().fileRequests.size(), 1u);
}

TEST_F(ExportDialogs, FacetOpensTheFacesDialogOnlyForTheNetOfASolid) {
  s.Open();
  // A queued answer of 2 closes the faces dialog as Cancel as soon as it opens.
  SetStandInAnswer(kExportFacesTemplate, 2);
  s.block.outputProjection = 1;
  // The projection is copied into the controls, so the Facet handler sees the new value.
  WriteSettingsToControls(s.dialog.get());
  const int32_t beeps = GetStandInWorld().beeps;
  ASSERT_TRUE(StandInClick(s.window, kIdFacet));
  // Projection 1 is not a net: the click only beeps and shows no dialog.
  EXPECT_EQ(GetStandInWorld().beeps, beeps + 1);
  EXPECT_TRUE(GetStandInWorld().shown.empty());
  s.block.outputProjection = 6;  // the tetrahedron's net
  WriteSettingsToControls(s.dialog.get());
  ASSERT_TRUE(StandInClick(s.window, kIdFacet));
  // No second beep: projection 6 opens the faces dialog instead.
  EXPECT_EQ(GetStandInWorld().beeps, beeps + 1);
  EXPECT_EQ(GetStandInWorld().shown, (std::vector<std::string>{kExportFacesTemplate}));
}

}  // namespace
