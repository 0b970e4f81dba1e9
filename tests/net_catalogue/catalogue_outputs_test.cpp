// The outputs drawn from the catalogue's nets of solids, built the way the
// mapping context builds them and rendered through the test host: every face
// paired, congruent and apart from the others, tabs outside the net, and the
// picture continuous across every fold and every cut.
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <cmath>
#include <cstring>
#include <memory>

#include "geometry/fast_math.h"
#include "nets/net_faces.h"
#include "nets/net_layout.h"
#include "projection/output_nets.h"
#include "tests/nets_geometry/net_oracle.h"
#include "tests/render/render_fixture.h"
#include "tests/support/net_directions.h"
#include "tests/support/smooth_sphere.h"

namespace {

struct OutputCase {
  int32_t output;
  int32_t faces;
};

// Output -> faces of its net (net 70 for output 168 holds net 9 nested). The
// shard (162) draws its lobes from a flat layout of its own, tested with the
// other lobed shapes.
const OutputCase kOutputs[] = {
    {7, 6},   {8, 8},    {9, 12},   {10, 20},  {25, 14},  {26, 24},  {27, 24},  {28, 26},  {29, 30},  {30, 32},
    {31, 32}, {32, 38},  {33, 60},  {34, 62},  {47, 20},  {172, 6},  {173, 6},  {156, 20}, {157, 20}, {158, 20},
    {163, 20}, {168, 120}, {54, 72}, {44, 60}, {55, 132},
};

std::unique_ptr<PolyMesh> Built(int32_t output, float aspect, float tabWidth) {
  auto mesh = std::make_unique<PolyMesh>();
  std::memset(mesh.get(), 0, sizeof(PolyMesh));
  ResetPolyMesh(mesh.get());
  BuildNetForOutput(output, mesh.get(), aspect, tabWidth, kFitToBox, 0, kBuildNet, nullptr, true);
  return mesh;
}

class CatalogueOutputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CatalogueOutputs, BuildPairedCongruentAndApartWithTabsOutside) {
  const OutputCase& c = GetParam();
  auto mesh = Built(c.output, 0.5f, 0.05f);
  const PolyMesh* m = mesh.get();
  EXPECT_EQ(m->errorCode, kMeshNoError);
  EXPECT_EQ(m->matchFailed, 0);
  EXPECT_EQ(m->netFaceCount, c.faces);
  EXPECT_GT(m->renderTriangleCount, 0);
  EXPECT_TRUE(NoFacesOverlap(m, true));
  if (c.output == 168) return;  // directions from the flat map; tabs are the nested net's
  for (int32_t f = 0; f < m->netFaceCount; ++f) {
    ASSERT_GE(m->faces[f].piece, 0) << "net face " << f;
    for (int32_t k = 0; k < m->faces[f].netPointCount; ++k)
      EXPECT_GE(m->netPointVertex[m->faces[f].netPoint[k]], 0);
  }
  EXPECT_TRUE(FacesCongruent(m));
  // Tabs (outputs that draw them) lie outside the faces they hang on.
  int32_t tabs = 0;
  for (int32_t t = 0; t < m->renderTriangleCount; ++t) {
    const RenderTriangle& tri = m->renderTriangles[t];
    if (!tri.extraTriangle || tri.netFace < 0) continue;
    ++tabs;
    OraclePolygon tab;
    for (int32_t k = 0; k <= 3; ++k) {
      const RenderPoint& p = m->renderPoints[tri.points[k % 3]];
      tab.push_back(OraclePoint{p.x, p.y});
    }
    // On the far side of its edge from its own face. (In a narrow notch of
    // the outline a tab may reach over a neighbouring face, as paper tabs do.)
    const OraclePolygon face = NetFacePolygon(m, tri.netFace, true);
    EXPECT_LT(IntersectionArea(tab, face), 1e-6 * PolygonArea(face)) << "tab triangle " << t << " on its face";
  }
  const bool drawsTabs = c.output < 156 || c.output > 173;
  if (drawsTabs) {
    EXPECT_GT(tabs, 0);
  } else {
    EXPECT_EQ(tabs, 0);
  }
}

// A point on a solid edge maps to one direction from the net faces on both
// sides, whether they meet at a fold or lie apart at a cut.
TEST_P(CatalogueOutputs, EveryEdgeMapsToOneDirectionFromBothSides) {
  const OutputCase& c = GetParam();
  if (c.output == 168) return;
  auto owned = Built(c.output, 0.5f, 0.05f);
  PolyMesh* mesh = owned.get();
  int32_t folds = 0, cuts = 0;
  ExpectOneDirectionFromBothSides(mesh, 0.25, 1e-4, &folds, &cuts);
  // One piece: a tree of folds; the dodo (54) and GID (55) come in twelve
  // pieces, the spikeball (44) in ten.
  const int32_t pieces = c.output == 54 || c.output == 55 ? 12 : c.output == 44 ? 10 : 1;
  EXPECT_EQ(folds, 2 * (c.faces - pieces));
  EXPECT_GT(cuts, 0);
}

INSTANTIATE_TEST_SUITE_P(All, CatalogueOutputs, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           return "output" + std::to_string(info.param.output);
                         });

// Rendered through the test host: across each fold the picture changes no
// more than it does within the faces beside it. (Outputs 156-163 and 168 warp
// each face through a lookup table of their own and are left out here.)
TEST(CatalogueRender, NetsOfSolidsShowNoJumpAcrossTheirFolds) {
  constexpr int32_t kWidth = 600, kHeight = 300;
  for (int32_t output : {7, 8, 9, 10, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 47, 172, 173}) {
    TestDocument doc = SmoothSphereDocument(kWidth, kHeight);
    RenderRun run;
    ASSERT_EQ(run.Render(&doc, [output](ParameterBlock* b) {
      b->outputProjection = output;
      b->tabs = 0;
    }), kNoErr) << output;
    auto mesh = Built(output, float(kHeight) / kWidth, 0.0f);
    int32_t folds = 0, checked = 0;
    for (int32_t f = 0; f < mesh->netFaceCount; ++f) {
      const int32_t n = mesh->faces[f].netPointCount;
      for (int32_t k = 0; k < n; ++k) {
        if (mesh->faces[f].netNeighbour[k] < f) continue;
        ++folds;
        const RenderPoint& P = mesh->renderPoints[mesh->faces[f].netPoint[k]];
        const RenderPoint& Q = mesh->renderPoints[mesh->faces[f].netPoint[(k + 1) % n]];
        const double px = P.x * kWidth, py = P.y * kWidth, qx = Q.x * kWidth, qy = Q.y * kWidth;
        const double length = std::hypot(qx - px, qy - py);
        if (length < 14) continue;  // too short a fold for the steps below
        const double nx = -(qy - py) / length, ny = (qx - px) / length;
        for (double s : {0.35, 0.5, 0.65}) {
          const double x = px + s * (qx - px), y = py + s * (qy - py);
          const double across = ColourDistance(doc, x - 2 * nx, y - 2 * ny, x + 2 * nx, y + 2 * ny);
          const double sideA = ColourDistance(doc, x + 2 * nx, y + 2 * ny, x + 6 * nx, y + 6 * ny);
          const double sideB = ColourDistance(doc, x - 2 * nx, y - 2 * ny, x - 6 * nx, y - 6 * ny);
          EXPECT_LE(across, 1.5 * std::max(sideA, sideB) + 6) << output << " fold " << f << "/" << k << " at " << s;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 0) << output;
  }
}

}  // namespace
