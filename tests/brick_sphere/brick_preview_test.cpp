// The brick preview's ray march and display colours, and the plan drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/brick_exports.h"
#include "host/host_memory.h"
#include "nets/brick_preview.h"
#include "nets/net_services.h"
#include "nets/poly_mesh.h"
#include "plugin/plugin_main.h"
#include "projection/mapping_context.h"
#include "projection/output_pixel.h"
#include "render/run_services.h"
#include "tests/brick_sphere/brick_fixture.h"
#include "ui/dialog_services.h"
#include "ui/standin/dialog_standin.h"

namespace {

PixelMapping March(const BrickGrid* grid, int32_t view, float px, float py, bool* missed = nullptr) {
  PixelMapping m{};
  m.status = 12345;
  const bool miss = RayMarchBrickGrid(grid, BrickRay{view, px, py}, &m.status);
  if (missed) *missed = miss;
  return m;
}

// The sides a ray can cross in each view: its eye looks along -e, so it
// enters cells through the sides that face e.
const std::set<int32_t> kViewSides[4] = {
    {1, 2, 3},  // eye (1, 1, 1): moving -x (3), -y (1), -z (2)
    {0, 4, 2},  // eye (-1, -1, 1): +x (0), +y (4), -z (2)
    {3, 4, 5},  // eye (1, -1, -1): -x, +y, +z (5)
    {0, 1, 5},  // eye (-1, 1, -1): +x, -y, +z
};

TEST(BrickRayMarch, CentreRaysHitCornerRaysMissAndEachViewCrossesItsSides) {
  for (bool plates : {false, true}) {
    BrickRig rig;
    rig.UniformSource({242, 0, 42, 255});
    rig.Build(plates ? 30 : 20, plates, false, kBrickAllColours);
    for (int32_t view = 0; view < 4; ++view) {
      const std::string what = std::string(plates ? "plates" : "bricks") + " view " + std::to_string(view);
      bool missed = true;
      PixelMapping m = March(&rig.grid, view, 0, 0, &missed);
      EXPECT_FALSE(missed) << what;
      EXPECT_EQ(m.status / 6, 4) << what;  // red
      EXPECT_TRUE(kViewSides[view].count(m.status % 6)) << what << ": side " << m.status % 6;
      for (float cx : {-1.0f, 1.0f}) {
        for (float cy : {-1.0f, 1.0f}) {
          m = March(&rig.grid, view, cx, cy, &missed);
          EXPECT_TRUE(missed) << what << " corner " << cx << "," << cy;
          EXPECT_EQ(m.status, kPixelOffMap) << what;
        }
      }
      // Across the view, every side the eye faces shows, and no other.
      std::set<int32_t> sides;
      int32_t hits = 0, misses = 0;
      for (int32_t j = 0; j <= 40; ++j) {
        for (int32_t i = 0; i <= 40; ++i) {
          m = March(&rig.grid, view, i / 20.0f - 1, j / 20.0f - 1, &missed);
          if (missed) {
            EXPECT_EQ(m.status, kPixelOffMap);
            ++misses;
            continue;
          }
          ++hits;
          EXPECT_EQ(m.status / 6, 4) << what;
          sides.insert(m.status % 6);
        }
      }
      EXPECT_EQ(sides, kViewSides[view]) << what;
      EXPECT_GT(hits, 400) << what;
      EXPECT_GT(misses, 100) << what;
    }
  }
  // Out-of-range views are clamped: -3 looks as view 0, 9 as view 3.
  BrickRig rig;
  rig.UniformSource({52, 77, 153, 255});
  rig.Build(12, false, false, kBrickAllColours);
  for (float px : {-0.6f, 0.0f, 0.3f}) {
    EXPECT_EQ(March(&rig.grid, -3, px, 0.2f).status, March(&rig.grid, 0, px, 0.2f).status);
    EXPECT_EQ(March(&rig.grid, 9, px, 0.2f).status, March(&rig.grid, 3, px, 0.2f).status);
  }
}

// One filled cell in the middle of a 5 x 5 x 5 grid, against the exact
// crossing of each ray with the cell's box (the slab method): where the ray
// enters the box clear of an edge, the march hits and reports the side it
// came through; where the ray misses the box clearly, the march misses.
TEST(BrickRayMarch, TheSideCrossedMatchesTheRaysEntryIntoTheCell) {
  HandGrid h(5, 5, 5);
  h.Fill(2, 2, 2, 6, true);
  h.MarkNear(2, 2, 2);
  const float lo = -0.2f, hi = 0.2f;  // the middle cell of five spans -0.2..0.2 of -1..1
  const double margin = 0.1;          // two fine steps (1/8 cell each) in ray units
  for (int32_t view = 0; view < 4; ++view) {
    const Vec3f e = h.grid.viewEye[view], r = h.grid.viewRight[view], u = h.grid.viewUp[view];
    int32_t checkedHits = 0, checkedMisses = 0;
    std::set<int32_t> sides;
    for (int32_t j = 0; j <= 100; ++j) {
      for (int32_t i = 0; i <= 100; ++i) {
        const float px = i / 50.0f - 1, py = j / 50.0f - 1;
        // py runs down the view, against its up vector.
        const double p[3] = {1.2 * e.x + px * r.x - py * u.x, 1.2 * e.y + px * r.y - py * u.y,
                             1.2 * e.z + px * r.z - py * u.z};
        const double d[3] = {-e.x, -e.y, -e.z};
        double enter[3], exit[3];
        for (int32_t a = 0; a < 3; ++a) {
          const double t0 = (lo - p[a]) / d[a], t1 = (hi - p[a]) / d[a];
          enter[a] = std::min(t0, t1);
          exit[a] = std::max(t0, t1);
        }
        const int32_t axis = int32_t(std::max_element(enter, enter + 3) - enter);
        const double tEnter = enter[axis];
        const double tExit = std::min({exit[0], exit[1], exit[2]});
        double second = -1e9;
        for (int32_t a = 0; a < 3; ++a) {
          if (a != axis) second = std::max(second, enter[a]);
        }
        bool missed = false;
        const PixelMapping m = March(&h.grid, view, px, py, &missed);
        if (tExit - tEnter > margin && tEnter - second > margin) {
          // Coming down an axis enters through the upper side: -x is side 3,
          // -y side 1, -z side 2; going up: +x 0, +y 4, +z 5.
          const bool down = d[axis] < 0;
          const int32_t side = axis == 0 ? (down ? 3 : 0) : axis == 1 ? (down ? 1 : 4) : (down ? 2 : 5);
          ASSERT_FALSE(missed) << "view " << view << " at " << px << "," << py;
          EXPECT_EQ(m.status, 6 * 6 + side) << "view " << view << " at " << px << "," << py;
          sides.insert(side);
          ++checkedHits;
        } else if (tEnter - tExit > margin) {
          EXPECT_TRUE(missed) << "view " << view << " at " << px << "," << py;
          EXPECT_EQ(m.status, kPixelOffMap);
          ++checkedMisses;
        }
      }
    }
    EXPECT_EQ(sides, kViewSides[view]) << view;
    EXPECT_GT(checkedHits, 50) << view;
    EXPECT_GT(checkedMisses, 1000) << view;
  }
}

TEST(BrickRayMarch, NoGridNoCellsOrAnEmptyGridMiss) {
  EXPECT_EQ(March(nullptr, 0, 0, 0).status, kPixelOffMap);
  BrickGrid none{};
  none.sizeX = none.sizeY = none.sizeZ = 5;
  bool missed = false;
  EXPECT_EQ(March(&none, 1, 0, 0, &missed).status, kPixelOffMap);
  EXPECT_TRUE(missed);
  // Cells, all empty: the ray goes through the grid and out.
  HandGrid empty(6, 6, 5);
  for (int32_t view = 0; view < 4; ++view) {
    EXPECT_EQ(March(&empty.grid, view, 0.1f, -0.2f, &missed).status, kPixelOffMap);
    EXPECT_TRUE(missed);
  }
  // A grid of side 0 has no cells.
  HandGrid flat(0, 0, 3);
  EXPECT_EQ(March(&flat.grid, 0, 0, 0).status, kPixelOffMap);
}

// status = colour x 6 + side; each channel trunc(display x shade) / 255.
// Rays across every view, a little beyond the view's edges, on a fine
// lattice and at scattered points: with the grid's clearance (which lets a
// ray take its steps through empty room without looking at each cell) every
// ray gives what it gives stepping cell by cell. Returns the hits.
int32_t ExpectClearanceChangesNoRay(BrickGrid* grid, const std::string& what) {
  uint8_t* clearance = grid->clearance;
  EXPECT_NE(clearance, nullptr) << what;
  int32_t differing = 0, hits = 0;
  auto ray = [&](int32_t view, float px, float py) {
    bool fastMissed = false, slowMissed = false;
    grid->clearance = clearance;
    const PixelMapping fast = March(grid, view, px, py, &fastMissed);
    grid->clearance = nullptr;
    const PixelMapping slow = March(grid, view, px, py, &slowMissed);
    grid->clearance = clearance;
    if ((fast.status != slow.status || fastMissed != slowMissed) && ++differing <= 5) {
      ADD_FAILURE() << what << " view " << view << " ray " << px << ", " << py << ": " << fast.status << " against "
                    << slow.status;
    }
    if (!slowMissed) ++hits;
  };
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / 16777216.0f;
  };
  for (int32_t view = 0; view < 4; ++view) {
    for (int32_t j = 0; j <= 160; ++j) {
      for (int32_t i = 0; i <= 160; ++i) ray(view, i / 66.0f - 1.2f, j / 66.0f - 1.2f);
    }
    for (int32_t k = 0; k < 20000; ++k) ray(view, 2.6f * next() - 1.3f, 2.6f * next() - 1.3f);
  }
  EXPECT_EQ(differing, 0) << what;
  return hits;
}

TEST(BrickRayMarch, RaysThroughEmptyRoomFindWhatStepByStepFinds) {
  struct Case {
    int32_t layers;
    bool plates;
    bool diffuse;
  };
  for (const Case& c : {Case{3, false, false}, Case{9, true, false}, Case{20, false, true}, Case{47, true, false},
                        Case{80, false, false}}) {
    const std::string what = std::to_string(c.layers) + (c.plates ? " plates" : " bricks");
    BrickRig rig;
    // A striped source gives the shell cells of several colours.
    rig.Source(64, 32, PixelRgba8, [](int32_t x, int32_t y) {
      return Rgba8{(x / 8) % 2 ? 240 : 20, (y / 4) % 2 ? 200 : 30, 90, 255};
    });
    rig.Build(c.layers, c.plates, c.diffuse, kBrickAllColours);
    PrepareBrickRays(&rig.grid, rig.Procs());
    EXPECT_GT(ExpectClearanceChangesNoRay(&rig.grid, what), 1000) << what;
  }
}

// A grid made by hand may hold filled cells without the mark of the cells
// near the shell: the clearance still stops short of them.
TEST(BrickRayMarch, RaysStopAtFilledCellsWithoutTheNearMark) {
  HandGrid hand(23, 23, 19);
  hand.Fill(11, 11, 9, 4, true);
  hand.Fill(3, 17, 2, 6, true);
  hand.Fill(20, 2, 15, 2, true);
  hand.MarkNear(20, 2, 15);
  PrepareBrickRays(&hand.grid, nullptr);
  EXPECT_GT(ExpectClearanceChangesNoRay(&hand.grid, "hand grid"), 0);
  // Only the clearance is the grid's own memory here.
  void* clearance = hand.grid.clearance;
  FreeBuffer(&clearance, &hand.grid.clearanceSlot, nullptr);
  hand.grid.clearance = nullptr;
}

// A split pixel of the preview maps no neighbours for its sub-samples (their
// flat colours read no footprint): that holds only while mapping a point of
// the preview leaves nothing behind for the next point. Between two mappings
// of a point, other points of the preview (hits and misses, all four views)
// change neither the context nor the face lists, and the point maps as
// before.
TEST(BrickPreviewPoint, MappingAPointLeavesNoTrace) {
  BrickRig rig;
  rig.Source(64, 32, PixelRgba8, [](int32_t x, int32_t y) {
    return Rgba8{(x / 8) % 2 ? 240 : 20, (y / 4) % 2 ? 200 : 30, 90, 255};
  });
  rig.Build(12, false, false, kBrickAllColours);
  PrepareBrickRays(&rig.grid, rig.Procs());
  auto context = std::make_unique<MappingContext>();
  auto mesh = std::make_unique<PolyMesh>();
  auto outputFaces = std::make_unique<NetFaceList>();
  auto inputFaces = std::make_unique<NetFaceList>();
  std::memset(context.get(), 0, sizeof(MappingContext));
  std::memset(mesh.get(), 0, sizeof(PolyMesh));
  std::memset(outputFaces.get(), 0, sizeof(NetFaceList));
  std::memset(inputFaces.get(), 0, sizeof(NetFaceList));
  mesh->layoutScale = 1.0f;
  mesh->centreX = 0.5f;
  context->contextMode = 1;
  context->outputProjection = 45;
  context->outputAspect = 0.5f;
  context->outputMesh = mesh.get();
  context->brickGrid = &rig.grid;
  EXPECT_TRUE(PointMappingLeavesNoTrace(context.get()));
  int32_t dotCursor = 0;
  auto map = [&](float nx, float ny) {
    PixelMapping m;
    std::memset(&m, 0, sizeof(PixelMapping));  // padding too, for the byte comparison
    MapOutputPointWithLists(nx, ny, context.get(), &m, outputFaces.get(), inputFaces.get(), &dotCursor);
    return m;
  };
  std::set<int32_t> statuses;
  for (int32_t i = 1; i < 40; ++i) {
    for (int32_t j = 1; j < 40; ++j) {
      const float nx = float(i) / 40, ny = float(j) / 40;
      const PixelMapping first = map(nx, ny);
      statuses.insert(first.status);
      const auto contextBefore = std::make_unique<MappingContext>(*context);
      const NetFaceList outputBefore = *outputFaces, inputBefore = *inputFaces;
      const int32_t cursorBefore = dotCursor;
      for (float d : {0.013f, -0.013f}) {
        map(nx + d, ny + d);
        map(nx + d, ny - d);
      }
      ASSERT_EQ(std::memcmp(contextBefore.get(), context.get(), sizeof(MappingContext)), 0) << nx << "," << ny;
      ASSERT_EQ(std::memcmp(&outputBefore, outputFaces.get(), sizeof(NetFaceList)), 0) << nx << "," << ny;
      ASSERT_EQ(std::memcmp(&inputBefore, inputFaces.get(), sizeof(NetFaceList)), 0) << nx << "," << ny;
      ASSERT_EQ(cursorBefore, dotCursor);
      const PixelMapping again = map(nx, ny);
      ASSERT_EQ(std::memcmp(&first, &again, sizeof(PixelMapping)), 0) << nx << "," << ny;
    }
  }
  // Misses and bricks of several colours and sides were mapped.
  EXPECT_GT(statuses.size(), 6u);
  EXPECT_EQ(statuses.count(kPixelOffMap), 1u);
}

TEST(BrickDisplay, ShadedDisplayColours) {
  struct Case {
    int32_t status;
    float r, g, b;
  };
  const Case cases[] = {
      {4 * 6 + 0, 255, 0, 0},                  // red, side 0: full
      {4 * 6 + 3, 63, 0, 0},                   // 255 x 0.25 = 63.75
      {6 * 6 + 1, 216, 189, 0},                // yellow x 0.85: 216.75, 189.55
      {11 * 6 + 2, 142, 119, 71},              // tan x 0.7: 142.8, 119, 71.4
      {1 * 6 + 4, 20, 20, 20},                 // black's display 50 x 0.4
      {12 * 6 + 5, 76, 94, 82},                // green-gray x 0.55: 76.45, 94.6, 82.5
      {0, 255, 255, 255},                      // colour 0: the empty entry
      {13 * 6 + 1, 118, 146, 127},             // colours above 12 read 12 (x 0.85)
  };
  for (const Case& c : cases) {
    float rgba[4] = {-1, -1, -1, -1};
    BrickDisplayColour(c.status, rgba);
    EXPECT_EQ(rgba[0], c.r / 255.0f) << c.status;
    EXPECT_EQ(rgba[1], c.g / 255.0f) << c.status;
    EXPECT_EQ(rgba[2], c.b / 255.0f) << c.status;
    EXPECT_EQ(rgba[3], 1.0f) << c.status;
  }
  float untouched[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  BrickDisplayColour(-5, untouched);
  BrickDisplayColour(-1, untouched);
  for (float v : untouched) EXPECT_EQ(v, 0.5f);
}

// --- the plan ---------------------------------------------------------------------------

// A 2 x 2 layer: (0,0) empty, (1,0) and (1,1) red and visible, (0,1) blue and
// hidden. K black, g light grey (230), W white, R red, B blue.
const char* const kTinyPlan[19] = {
    "gggggggggKKKKKKKKKK",  //
    "gWWWWWWWWKRRRRRRRRK", "gWWWWWWWWKRRRRRRRRK", "gWWWWWWWWKRRRRRRRRK", "gWWWWWWWWKRRRRRRRRK",
    "gWWWWWWWWKRRRRRRRRK", "gWWWWWWWWKRRRRRRRRK", "gWWWWWWWWKRRRRRRRRK", "gWWWWWWWWKRRRRRRRRK",
    "KKKKKKKKKKKKKKKKKKK",  //
    "KBBBBBBBBKRRRRRRRRK", "KBBBBBBBBKRRRRRRRRK", "KBBBBBBBBKRRRRRRRRK", "KBBBKKBBBKRRRRRRRRK",
    "KBBBKKBBBKRRRRRRRRK", "KBBBBBBBBKRRRRRRRRK", "KBBBBBBBBKRRRRRRRRK", "KBBBBBBBBKRRRRRRRRK",
    "KKKKKKKKKKKKKKKKKKK",
};

int32_t Channel(char key, int32_t channel) {
  switch (key) {
    case 'K': return 0;
    case 'g': return 230;
    case 'W': return 255;
    case 'R': return channel == 0 ? 255 : 0;
    case 'B': return channel == 2 ? 255 : 0;
  }
  return -1;
}

TEST(BrickPlan, PixelsOfATinyLayerInEveryPixelMode) {
  HandGrid h(2, 2, 1);
  h.Fill(1, 0, 0, 4, true);
  h.Fill(0, 1, 0, 2, false);
  h.Fill(1, 1, 0, 4, true);
  for (int32_t mode : {PixelRgba8, PixelRgba16, PixelRgbaFloat}) {
    ImageRecord image;
    InitImageRecord(&image, nullptr, nullptr);
    ASSERT_TRUE(CreateImageRecord(&image, 19, 19, mode, FetchClamp, 0));
    for (int32_t pass = 0; pass < 2; ++pass) {
      for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) DrawBrickPlanCell(&h.grid, &image, x, y, 0, pass == 1);
      }
    }
    for (int32_t y = 0; y < 19; ++y) {
      for (int32_t x = 0; x < 19; ++x) {
        uint32_t v[4];
        GetPixelRgba(x, y, &image, 0, &v[0], &v[1], &v[2], &v[3]);
        for (int32_t c = 0; c < 4; ++c) {
          const int32_t byte = c == 3 ? 255 : Channel(kTinyPlan[y][x], c);
          uint32_t want = uint32_t(byte);
          if (mode == PixelRgba16) {
            // 16 bits: v < 255 is (v << 7) | (v >> 1), 255 is 32768.
            want = byte == 255 ? 32768u : (uint32_t(byte) << 7) | (uint32_t(byte) >> 1);
          } else if (mode == PixelRgbaFloat) {
            const float f = float(byte * 0.003921568627451);
            std::memcpy(&want, &f, 4);
          }
          ASSERT_EQ(v[c], want) << "mode " << mode << " pixel " << x << "," << y << " channel " << c;
        }
      }
    }
    FreeImageRecord(&image);
  }
  // The 16-bit values of the plan's greys, by hand.
  EXPECT_EQ((230u << 7) | (230u >> 1), 29555u);
}

// The plan of a 3-layer plate sphere: one 10 x 10 square per layer, each cell
// filled and visible in the source's colour; the last layer counts the
// statistics and gives the grid back.
TEST(BrickPlan, LayersOfAPlateSphere) {
  BrickRig rig;
  const ExportContext context = rig.Export();
  rig.UniformSource({0, 143, 81, 255});
  rig.block.brickLayers = 3;
  rig.block.brickPlates = 1;
  rig.block.brickColorset = int32_t(kBrickAllColours);
  uint8_t cancelled = 0;
  for (int32_t layer = 1; layer <= 3; ++layer) {
    ImageRecord image;
    InitImageRecord(&image, nullptr, nullptr);
    ASSERT_TRUE(CreateImageRecord(&image, 10, 10, PixelRgba8, FetchClamp, 0));
    RenderBrickPlanLayer(&context, &image, layer, &cancelled, &rig.grid);
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < 10; ++x) {
        uint32_t r, g, b, a;
        GetPixelRgba(x, y, &image, 0, &r, &g, &b, &a);
        const bool outline = x == 0 || y == 0 || x == 9 || y == 9;
        EXPECT_EQ(r, 0u) << layer;
        EXPECT_EQ(g, outline ? 0u : 150u) << layer << " " << x << "," << y;
        EXPECT_EQ(b, outline ? 0u : 80u) << layer << " " << x << "," << y;
        EXPECT_EQ(a, 255u);
      }
    }
    FreeImageRecord(&image);
    EXPECT_EQ(rig.grid.cells == nullptr, layer == 3) << layer;
  }
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(rig.work->brickStatistics.total[3], 3u);
  EXPECT_EQ(rig.work->brickStatistics.visible[3], 3u);
  EXPECT_EQ(rig.work->brickStatistics.total[0], 0u);
  // Without an image a layer only reports progress.
  RenderBrickPlanLayer(&context, nullptr, 1, &cancelled, &rig.grid);
  EXPECT_EQ(rig.grid.cells, nullptr);
}

HostBoolean AbortNow() { return 1; }

int32_t IgnoreEvents(void*, const DialogPort*, const DialogEvent*) { return 0; }

TEST(BrickPlan, AnAbortCancelsAndGivesTheGridBack) {
  BrickRig rig;
  const ExportContext context = rig.Export();
  rig.UniformSource({255, 255, 255, 255});
  rig.block.brickLayers = 6;
  rig.record.abortProc = AbortNow;
  rig.work->abortTick = 31;  // the next abort test asks the host
  // The host's abort test and the dialog's notice, as the plug-in's entry installs them.
  InstallHostRunServices(&GetRunServices());
  InstallDialogRunServices(&GetRunServices());
  ImageRecord image;
  InitImageRecord(&image, nullptr, nullptr);
  ASSERT_TRUE(CreateImageRecord(&image, 9 * 7 + 1, 9 * 7 + 1, PixelRgba8, FetchClamp, 0));
  ResetStandIn();
  StandInDialog* progress = OpenStandInDialog("VASTO_PROGRESS", IgnoreEvents, nullptr);
  GetDialogModuleState().progressWindow = &progress->port;
  uint8_t cancelled = 0;
  RenderBrickPlanLayer(&context, &image, 1, &cancelled, &rig.grid);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(rig.grid.cells, nullptr);
  EXPECT_EQ(FindStandInItem(progress, 2)->text, "Cancelling...");
  GetDialogModuleState().progressWindow = nullptr;
  CloseStandInDialog(progress);
  ResetStandIn();
  // The layer was drawn before the abort: a white cell in the middle.
  uint32_t r, g, b, a;
  GetPixelRgba(9 * 3 + 4, 9 * 3 + 2, &image, 0, &r, &g, &b, &a);
  EXPECT_EQ(r, 250u);
  FreeImageRecord(&image);
}

}  // namespace
