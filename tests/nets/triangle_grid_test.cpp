// The grid of render triangles by place: a point's search through the grid
// finds what the search of the whole row list finds (the same triangle, the
// same direction bits, the same cursors), on real nets, at points across the
// output and at points a hair away from every triangle's corners and edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nets/net_faces.h"
#include "nets/net_layout.h"
#include "nets/poly_mesh.h"
#include "nets/triangle_grid.h"
#include "projection/mapping_context.h"
#include "projection/net_pixel.h"
#include "projection/output_nets.h"
#include "tests/nets/net_fixtures.h"

namespace {

std::unique_ptr<NetFaceList> ZeroList() {
  auto list = std::make_unique<NetFaceList>();
  std::memset(list.get(), 0, sizeof(NetFaceList));
  return list;
}

// What one search leaves: the direction's bits and the list's state.
struct SearchResult {
  uint32_t d[3];
  uint8_t outside;
  int32_t found, hitTriangle, faceCursor, tabCursor, onTab, tabFace;
  bool operator==(const SearchResult&) const = default;
};

SearchResult Search(PolyMesh* mesh, NetFaceList* list, float x, float y) {
  Vec3f d{0, 0, 0};
  uint8_t outside = 7;
  MapNetPoint(&d, mesh, nullptr, x, y, &outside, list);
  return SearchResult{{std::bit_cast<uint32_t>(d.x), std::bit_cast<uint32_t>(d.y), std::bit_cast<uint32_t>(d.z)},
                      outside,
                      list->found,
                      list->hitTriangle,
                      list->faceCursor,
                      list->tabCursor,
                      list->onTab,
                      list->tabFace};
}

std::string Describe(const SearchResult& r) {
  return "outside " + std::to_string(r.outside) + " hit " + std::to_string(r.hitTriangle) + " cursor " +
         std::to_string(r.faceCursor) + "/" + std::to_string(r.tabCursor) + " tab " + std::to_string(r.onTab) + "," +
         std::to_string(r.tabFace) + " d " + std::to_string(r.d[0]) + "," + std::to_string(r.d[1]) + "," +
         std::to_string(r.d[2]);
}

// Runs the points through two lists built alike, one searched through the
// grid and one without it; counts the points that differ (and reports the
// first few) and the points that hit a face or a tab.
struct Comparison {
  PolyMesh* mesh;
  NetFaceList* indexed;
  NetFaceList* plain;
  int32_t differing = 0;
  int32_t hits = 0;
  int32_t tabs = 0;

  void Point(float x, float y) {
    mesh->triangleGrid.ready = 1;
    const SearchResult a = Search(mesh, indexed, x, y);
    mesh->triangleGrid.ready = 0;
    const SearchResult b = Search(mesh, plain, x, y);
    mesh->triangleGrid.ready = 1;
    if (!(a == b) && ++differing <= 5) {
      ADD_FAILURE() << "point " << x << ", " << y << ": through the grid " << Describe(a) << ", without it "
                    << Describe(b);
    }
    if (b.outside == 0) ++hits;
    if (b.onTab) ++tabs;
  }
  void Rows(int32_t skipId, float margin, uint8_t clip, float rowY) {
    BuildRowFaceList(mesh, rowY, skipId, margin, indexed, mesh->layoutMinX, mesh->layoutMaxX, clip);
    BuildRowFaceList(mesh, rowY, skipId, margin, plain, mesh->layoutMinX, mesh->layoutMaxX, clip);
  }
};

// Points across the output, row by row, each row with its own clipped list
// as the renderer builds it.
void CompareAcross(Comparison* c, int32_t skipId, int32_t columns, int32_t rows) {
  const PolyMesh* mesh = c->mesh;
  const float w = mesh->layoutMaxX - mesh->layoutMinX, h = mesh->layoutMaxY - mesh->layoutMinY;
  for (int32_t j = 0; j < rows; ++j) {
    const float y = mesh->layoutMinY + (float(j) + 0.5f) * h / float(rows);
    c->Rows(skipId, 2.0f * h / float(rows), 1, y);
    for (int32_t i = 0; i < columns; ++i) c->Point(mesh->layoutMinX + (float(i) + 0.5f) * w / float(columns), y);
  }
}

// Points at the triangles' corners and edge midpoints, and a few units in
// the last place around them, searched in a list of every triangle. The
// search without the grid goes through the whole list for each point, so a
// net of many triangles is probed at a spread of some 400 of them (every
// triangle of the smaller nets).
void CompareAtEdges(Comparison* c, int32_t skipId) {
  PolyMesh* mesh = c->mesh;
  c->Rows(skipId, 0, 0, 0);
  auto nudged = [](float v, int32_t units) {
    const int32_t bits = std::bit_cast<int32_t>(v);
    return std::bit_cast<float>(v < 0 ? bits - units : bits + units);
  };
  const int32_t count = mesh->renderTriangleCount;
  const int32_t stride = std::max(1, count / 400);
  for (int32_t t = 0; t < count; t += stride) {
    const RenderTriangle& tri = mesh->renderTriangles[t];
    for (int32_t k = 0; k < 3; ++k) {
      const RenderPoint& p = mesh->renderPoints[tri.points[k]];
      const RenderPoint& q = mesh->renderPoints[tri.points[(k + 1) % 3]];
      const float spots[2][2] = {{p.x, p.y}, {(p.x + q.x) / 2, (p.y + q.y) / 2}};
      for (const auto& s : spots) {
        for (int32_t dx : {-40, -3, 0, 3, 40}) {
          for (int32_t dy : {-40, 0, 40}) c->Point(nudged(s[0], dx), nudged(s[1], dy));
        }
      }
    }
  }
}

struct NetCase {
  int32_t output;
  float aspect;
  float tabs;
};

// Nets that are mostly gap, nets of many triangles, tabbed nets and a
// lobed net.
const NetCase kNetCases[] = {
    {247, 0.5f, 0.0f}, {161, 0.5f, 0.0f}, {194, 0.5f, 0.0f}, {6, 0.5f, 0.05f},
    {7, 0.75f, 0.05f}, {9, 1.0f, 0.1f},  {169, 0.5f, 0.0f}, {194, 0.5f, 0.05f},
};

TEST(TriangleGrid, ASearchThroughTheGridFindsWhatTheWholeListFinds) {
  auto indexed = ZeroList();
  auto plain = ZeroList();
  for (const NetCase& n : kNetCases) {
    SCOPED_TRACE("output " + std::to_string(n.output) + " tabs " + std::to_string(n.tabs));
    MeshBox box;
    BuildNetForOutput(n.output, box.mesh, n.aspect, n.tabs, kFitToBox, 0, kBuildNet, nullptr, true);
    ASSERT_GT(box.mesh->renderTriangleCount, 0);
    IndexRenderTriangles(box.mesh);
    // Without a grid the test would compare the whole list with itself.
    ASSERT_TRUE(box.mesh->triangleGrid.ready);
    Comparison c{box.mesh, indexed.get(), plain.get()};
    CompareAcross(&c, -1, 301, 157);
    CompareAtEdges(&c, -1);
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.hits, 1000);  // the points do reach the faces
    if (n.tabs > 0) {
      EXPECT_GT(c.tabs, 0);
    }
  }
}

// One region drawn alone: the grid holds only its triangles, as the row
// lists do; a list built for another region searches the whole list.
TEST(TriangleGrid, OneRegionAloneAndListsOfAnotherRegion) {
  auto indexed = ZeroList();
  auto plain = ZeroList();
  MeshBox box;
  BuildNetForOutput(194, box.mesh, 0.5f, 0.05f, kFitToBox, 0, kBuildNet, nullptr, true);
  const int32_t region = box.mesh->renderTriangles[box.mesh->renderTriangleCount / 2].id;
  box.mesh->selectedFaceCopy = region;
  IndexRenderTriangles(box.mesh);
  ASSERT_TRUE(box.mesh->triangleGrid.ready);
  EXPECT_EQ(box.mesh->triangleGrid.skipId, region);
  for (int32_t skip : {region, -1}) {
    SCOPED_TRACE("lists without region " + std::to_string(skip));
    Comparison c{box.mesh, indexed.get(), plain.get()};
    CompareAcross(&c, skip, 211, 97);
    CompareAtEdges(&c, skip);
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.hits, 0);
  }
}

// Anything that moves render points or adds triangles leaves the grid not
// ready (the search then takes the whole list), until it is built again.
TEST(TriangleGrid, AChangedMeshForgetsItsGrid) {
  MeshBox box;
  BuildNetForOutput(6, box.mesh, 0.5f, 0.0f, kFitToBox, 0, kBuildNet, nullptr, true);
  IndexRenderTriangles(box.mesh);
  ASSERT_TRUE(box.mesh->triangleGrid.ready);
  FitMeshLayout(box.mesh, kFitToBox);  // moves the points again
  EXPECT_FALSE(box.mesh->triangleGrid.ready);
  IndexRenderTriangles(box.mesh);
  ASSERT_TRUE(box.mesh->triangleGrid.ready);
  BuildNetForOutput(7, box.mesh, 0.5f, 0.0f, kFitToBox, 0, kBuildNet, nullptr, true);
  EXPECT_FALSE(box.mesh->triangleGrid.ready);
  // A mesh without a box of some size gets no grid.
  IndexRenderTriangles(box.mesh);
  ASSERT_TRUE(box.mesh->triangleGrid.ready);
  box.mesh->layoutMaxX = box.mesh->layoutMinX;
  IndexRenderTriangles(box.mesh);
  EXPECT_FALSE(box.mesh->triangleGrid.ready);
}

}  // namespace
