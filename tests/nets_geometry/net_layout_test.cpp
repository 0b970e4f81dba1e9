// Tabs, render triangles and the per-pixel maps of a built net.
#include <gtest/gtest.h>

#include <random>

#include "nets/mesh_triangles.h"
#include "nets/net_layout.h"
#include "projection/output_nets.h"
#include "tests/nets/net_fixtures.h"
#include "tests/nets_geometry/net_oracle.h"

namespace {

// Owns a zeroed, reset PolyMesh and builds the net of one output into it, at aspect 0.5 and fitted
// to the box. The field order matters: owned is declared first, so it already holds the mesh when
// mesh takes its pointer.
struct BuiltNet {
  std::unique_ptr<PolyMesh> owned = std::make_unique<PolyMesh>();
  PolyMesh* mesh = owned.get();
  BuiltNet(int32_t output, float tabWidth) {
    // Zeroing the whole mesh first means any field that ResetPolyMesh leaves alone starts at zero.
    std::memset(mesh, 0, sizeof(PolyMesh));
    ResetPolyMesh(mesh);
    BuildNetForOutput(output, mesh, 0.5f, tabWidth, kFitToBox, 0, kBuildNet, nullptr, true);
  }
};

// Every net edge without a net neighbour is one side of a cut solid edge:
// exactly one of its two sides carries a tab, and no inner edge does.
::testing::AssertionResult OneTabPerCutEdge(const PolyMesh* mesh) {
  // Net faces lying next to each other in the net must have no tab between them. For each cut
  // corner, the edge is traced back to its solid piece p and edge e, then across to the piece t on
  // the other side.
  for (int32_t f = 0; f < mesh->netFaceCount; ++f) {
    for (int32_t k = 0; k < NetCornerCount(mesh, f); ++k) {
      const MeshFace& face = mesh->faces[f];
      if (face.netNeighbour[k] >= 0) {
        if (face.tabFlag[k]) return ::testing::AssertionFailure() << "inner edge " << f << "/" << k << " has a tab";
        continue;
      }
      int32_t p, e;
      FacePieceAndEdge(f, k, &p, &e, mesh);
      const int32_t t = mesh->faces[p].neighbour[e];
      int32_t g, c;
      // Finds the net face g and corner c that carry t's side of the same solid edge, starting
      // from the corner before t's neighbour edge. If no net face carries that side, the net has
      // lost part of the solid.
      if (!NetFaceOfPiece(t, PrevCorner(mesh, t, mesh->faces[p].neighbourEdge[e]), &g, &c, mesh)) {
        return ::testing::AssertionFailure() << "no other side for " << f << "/" << k;
      }
      if (mesh->faces[g].netNeighbour[c] >= 0) return ::testing::AssertionFailure() << "other side is inner";
      // A sum of 0 means the cut is left bare; 2 means both sides got a tab. Each cut edge is
      // reached once from each side, so the same pair is checked twice.
      if (face.tabFlag[k] + mesh->faces[g].tabFlag[c] != 1) {
        return ::testing::AssertionFailure() << "cut edge " << f << "/" << k << " with " << g << "/" << c << " has "
                                             << face.tabFlag[k] + mesh->faces[g].tabFlag[c] << " tabs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Sets only the corner count and point indices of face f; every other field of the face keeps its
// value.
void SetFace(PolyMesh* mesh, int32_t f, std::vector<int32_t> points) {
  mesh->faces[f].netPointCount = int32_t(points.size());
  for (size_t k = 0; k < points.size(); ++k) mesh->faces[f].netPoint[k] = points[k];
}

// A net face of the given corners, with render points of the same index.
void OneFace(MeshHolder* h, const std::vector<std::array<double, 2>>& corners) {
  // Each corner gets a net point and a render point at the same index, so triangles built from the
  // face's net points can be measured through renderPoints.
  std::vector<int32_t> points;
  for (const auto& c : corners) {
    const int32_t p = h->NetPoint(c[0], c[1]);
    h->mesh->renderPoints[p] = RenderPoint{float(c[0]), float(c[1]), 0, 0, 0};
    points.push_back(p);
  }
  SetFace(h->mesh, 0, points);
  // With -1 the face has no opposite point, which the x-axis test of QuadFaceMap depends on.
  h->mesh->faces[0].oppositeNetPoint = -1;
  h->mesh->netFaceCount = h->mesh->faceCount = 1;
}

// Signed area from the cross product of the edges a→b and a→c, taken in double. It is positive for
// counter-clockwise corners: (0,0),(1,0),(1,1) gives 0.5 × (1·1 − 0·1) = 0.5.
double TriangleArea(const PolyMesh* mesh, int32_t t) {
  const RenderTriangle& tri = mesh->renderTriangles[t];
  const RenderPoint& a = mesh->renderPoints[tri.points[0]];
  const RenderPoint& b = mesh->renderPoints[tri.points[1]];
  const RenderPoint& c = mesh->renderPoints[tri.points[2]];
  return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

}  // namespace

TEST(Tabs, OneTabPerCutEdgeOnTheOutsideOfThePiece) {
  for (int32_t output : {6, 7}) {  // tetrahedron, cube
    BuiltNet net(output, 0.05f);
    PolyMesh* mesh = net.mesh;
    ASSERT_GT(mesh->netFaceCount, 0) << output;
    EXPECT_TRUE(OneTabPerCutEdge(mesh)) << output;
    // Tabs lie outside every face.
    int32_t tabs = 0;
    for (int32_t t = 0; t < mesh->renderTriangleCount; ++t) {
      const RenderTriangle& tri = mesh->renderTriangles[t];
      if (!tri.extraTriangle) continue;
      ++tabs;
      // The centroid of a tab triangle lies strictly inside it, so a centroid inside any face
      // polygon means the tab overlaps that face.
      double cx = 0, cy = 0;
      for (int32_t p : tri.points) {
        cx += mesh->renderPoints[p].x / 3.0;
        cy += mesh->renderPoints[p].y / 3.0;
      }
      for (int32_t f = 0; f < mesh->netFaceCount; ++f) {
        EXPECT_FALSE(PointWithin(OraclePoint{cx, cy}, NetFacePolygon(mesh, f, true))) << output << " tab " << t;
      }
    }
    // Each tab is two triangles; a tetrahedron net has 3 cut edges, a cube 7.
    EXPECT_EQ(tabs, output == 6 ? 6 : 14) << output;
  }
}

TEST(Tabs, WithoutTabWidthNoTabsAreAdded) {
  BuiltNet net(7, 0.0f);
  for (int32_t t = 0; t < net.mesh->renderTriangleCount; ++t) EXPECT_EQ(net.mesh->renderTriangles[t].extraTriangle, 0);
  EXPECT_EQ(net.mesh->renderTriangleCount, 12);  // two per square
}

// The outline of the strip is 750 bottom edges, 750 top edges and 2 end edges, 1502 in all.
TEST(Tabs, TheWalkCoversAnOutlineOfWellOverAThousandEdges) {
  // A strip of 750 unit squares: one outline of 1502 edges.
  MeshHolder h;
  constexpr int32_t kSquares = 750;
  for (int32_t i = 0; i < kSquares; ++i) {
    SetFace(h.mesh, i, {h.NetPoint(i, 0), h.NetPoint(i + 1, 0), h.NetPoint(i + 1, 1), h.NetPoint(i, 1)});
  }
  h.mesh->netFaceCount = h.mesh->faceCount = kSquares;
  BuildNetAdjacency(h.mesh, kSquares);
  // Walks outline 1 and returns true. A second walk with the next outline number has nothing left
  // and returns false.
  EXPECT_TRUE(TabChain(h.mesh, 1, true));
  EXPECT_EQ(h.mesh->errorCode, kMeshNoError);
  int32_t visited = 0, tabs = 0;
  for (int32_t f = 0; f < kSquares; ++f) {
    for (int32_t k = 0; k < 4; ++k) {
      visited += h.mesh->faces[f].outlineVisited[k];
      tabs += h.mesh->faces[f].tabFlag[k];
    }
  }
  // Every outline edge is visited exactly once (2 × 750 + 2 = 1502), and the tabs fall on half of
  // them, 751.
  EXPECT_EQ(visited, 2 * kSquares + 2);
  EXPECT_EQ(tabs, kSquares + 1);
  EXPECT_FALSE(TabChain(h.mesh, 2, true));  // nothing left to walk
}

TEST(Tabs, AnOutlineThatCannotCloseIsAnErrorNotASilentCut) {
  MeshHolder h;
  SetFace(h.mesh, 0, {h.NetPoint(0, 0), h.NetPoint(1, 0), h.NetPoint(1, 1), h.NetPoint(0, 1)});
  h.mesh->netFaceCount = h.mesh->faceCount = 1;
  // A neighbour slot naming an edge the neighbour does not have.
  h.mesh->faces[0].netNeighbour[1] = 0;
  h.mesh->faces[0].netNeighbourEdge[1] = 7;
  // The walk still returns true, but it reports the break through errorCode and does not quietly
  // treat the edge as a cut.
  EXPECT_TRUE(TabChain(h.mesh, 1, false));
  EXPECT_EQ(h.mesh->errorCode, kMeshOutlineOpen);
}

TEST(RenderTriangles, EarClippingCoversTheFaceExactly) {
  struct Case {
    const char* what;
    std::vector<std::array<double, 2>> corners;
    int32_t triangles;
    double area;
  };
  // Each face yields its corner count minus two triangles. A negative area marks a clockwise face,
  // whose triangles must all turn clockwise too.
  const Case cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 1.0},
      {"pentagon", {{0, 0}, {2, 0}, {2.5, 1}, {1, 2}, {-0.5, 1}}, 3, 4.0},
      {"L shape (one reflex corner)", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4, 3.0},
      {"reflex corner first", {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}}, 4, 3.0},
      {"arrow", {{0, 0}, {2, 1}, {4, 0}, {2, 3}}, 2, 4.0},
      {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2, -1.0},
      {"collinear corner", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, 3, 2.0},
  };
  for (const Case& c : cases) {
    MeshHolder h;
    OneFace(&h, c.corners);
    TriangulateNetFace(0, h.mesh);
    EXPECT_EQ(h.mesh->renderTriangleCount, c.triangles) << c.what;
    double area = 0;
    for (int32_t t = 0; t < h.mesh->renderTriangleCount; ++t) {
      const double a = TriangleArea(h.mesh, t);
      // The product is positive only when the triangle's area has the same sign as the face's
      // area. This rejects flipped triangles and flat ones alike.
      EXPECT_GT(a * c.area, 0) << c.what << ": triangle " << t << " turns the wrong way or is flat";
      area += a;
    }
    EXPECT_NEAR(area, c.area, 1e-6) << c.what;
  }
}

TEST(RenderTriangles, DegenerateLoopsEndWithoutTriangles) {
  MeshHolder h;
  // All five corners lie on one line, so there is no ear to clip. Triangulation must stop without
  // adding a triangle.
  OneFace(&h, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  TriangulateNetFace(0, h.mesh);
  EXPECT_EQ(h.mesh->renderTriangleCount, 0);
}

TEST(RenderTriangles, CornerTrianglesOfA200By100Box) {
  MeshHolder h;
  h.mesh->renderPoints[0] = RenderPoint{0, 0, 0, 0, 0};
  h.mesh->renderPoints[1] = RenderPoint{200, 100, 0, 0, 0};
  h.mesh->netPointUsed[0] = h.mesh->netPointUsed[1] = 1;
  h.mesh->renderPointCount = 2;
  // Adds four triangles at the box's corners from the two points that span it: (0,0) and
  // (200,100).
  AddCornerTriangles(h.mesh);
  ASSERT_EQ(h.mesh->renderTriangleCount, 4);
  for (int32_t t = 0; t < 4; ++t) {
    const RenderTriangle& tri = h.mesh->renderTriangles[t];
    EXPECT_EQ(tri.extraTriangle, 1);
    // A netFace of -1 marks triangles that belong to no face.
    EXPECT_EQ(tri.netFace, -1);
    // Each corner triangle is a right triangle with legs of 6.25, so its area is 6.25² / 2 =
    // 19.53125.
    EXPECT_NEAR(std::fabs(TriangleArea(h.mesh, t)), 6.25 * 6.25 / 2, 1e-4);
  }
  EXPECT_EQ(h.mesh->renderPoints[3].x, 6.25f);
}

TEST(RenderTriangles, BarycentricRoundTripAndSharedEdges) {
  MeshHolder h;
  OneFace(&h, {{0.1, 0.2}, {0.9, 0.3}, {0.4, 0.8}});
  TriangulateNetFace(0, h.mesh);
  ASSERT_EQ(h.mesh->renderTriangleCount, 1);
  // The fixed seed of 7 makes the 200 points the same on every run.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  const RenderPoint* p = h.mesh->renderPoints;
  for (int32_t i = 0; i < 200; ++i) {
    double w0 = unit(random), w1 = unit(random);
    // A pair with w0 + w1 > 1 would give a negative w2, placing the point outside the triangle.
    // Mirroring both weights through 1 brings it back inside.
    if (w0 + w1 > 1) w0 = 1 - w0, w1 = 1 - w1;
    const double w2 = 1 - w0 - w1;
    const float x = float(w0 * p[0].x + w1 * p[1].x + w2 * p[2].x);
    const float y = float(w0 * p[0].y + w1 * p[1].y + w2 * p[2].y);
    float b0, b1, b2;
    ASSERT_TRUE(NetTriangleBarycentric(0, x, y, &b0, &b1, &b2, h.mesh));
    EXPECT_NEAR(b0, w0, 1e-5);
    EXPECT_NEAR(b1, w1, 1e-5);
    EXPECT_NEAR(b2, w2, 1e-5);
  }
  float b0, b1, b2;
  // p0 = (0.1,0.2) and p1 = (0.9,0.3) pass through y = 0.25 at x = 0.5, so this point lies exactly
  // on their edge. The next point is 0.05 below that edge, outside the triangle.
  EXPECT_TRUE(NetTriangleBarycentric(0, 0.5f, 0.25f, &b0, &b1, &b2, h.mesh));  // on the edge p0-p1
  EXPECT_FALSE(NetTriangleBarycentric(0, 0.5f, 0.2f, &b0, &b1, &b2, h.mesh));
}

TEST(QuadMaps, InverseBilinearRoundTripsIncludingTheLinearCase) {
  struct Quad {
    const char* what;
    double p0[2], p1[2], p2[2], o[2];  // the triangle and its opposite point
  };
  const Quad quads[] = {
      {"general", {0, 0}, {2, 0.3}, {2.4, 1.9}, {-0.2, 1.5}},
      {"square (k1 = 0 both ways)", {0, 0}, {1, 0}, {1, 1}, {0, 1}},
      {"parallelogram (k1 = 0)", {0, 0}, {2, 0}, {2.5, 1}, {0.5, 1}},
      {"trapezoid", {0, 0}, {3, 0}, {2, 1}, {1, 1}},
      {"turned kite", {0, 0}, {1, -1}, {2.5, 0.2}, {1, 1}},
  };
  for (const Quad& q : quads) {
    double k[6];
    // One coefficient set recovers u along p0→p1 and o→p2. The second set, with the corners
    // rotated, recovers v along p1→p2 and p0→o.
    QuadMapCoefficients(q.p0, q.p1, q.o, q.p2, &k[0], &k[1], &k[2]);
    QuadMapCoefficients(q.p1, q.p2, q.p0, q.o, &k[3], &k[4], &k[5]);
    // Steps of 0.125 add exactly in binary, so u and v reach 1.0. The 1.0001 bound keeps that last
    // step in the loop.
    for (double u = 0; u <= 1.0001; u += 0.125) {
      for (double v = 0; v <= 1.0001; v += 0.125) {
        // The point is built bilinearly: P at u along p0→p1, Q at u along o→p2, then v of the way
        // from P to Q. The inverse must return both parameters.
        const double P[2] = {q.p0[0] + (q.p1[0] - q.p0[0]) * u, q.p0[1] + (q.p1[1] - q.p0[1]) * u};
        const double Q[2] = {q.o[0] + (q.p2[0] - q.o[0]) * u, q.o[1] + (q.p2[1] - q.o[1]) * u};
        const double point[2] = {P[0] + (Q[0] - P[0]) * v, P[1] + (Q[1] - P[1]) * v};
        EXPECT_NEAR(InverseBilinearParameter(q.p0, q.p1, q.o, q.p2, point, k[0], k[1], k[2]), u, 1e-9)
            << q.what << " u " << u << " v " << v;
        EXPECT_NEAR(InverseBilinearParameter(q.p1, q.p2, q.p0, q.o, point, k[3], k[4], k[5]), v, 1e-9)
            << q.what << " u " << u << " v " << v;
      }
    }
  }
}

TEST(QuadMaps, AFaceWithoutAnOppositePointMapsToTheXAxis) {
  MeshHolder h;
  OneFace(&h, {{0, 0}, {1, 0}, {0, 1}});
  TriangulateNetFace(0, h.mesh);
  Vec3f d{0, 0, 0};
  // OneFace set oppositeNetPoint to -1, so any point of the face is expected to map to (1,0,0).
  QuadFaceMap(0, 0.2f, 0.2f, &d, h.mesh);
  EXPECT_EQ(d.x, 1.0f);
  EXPECT_EQ(d.y, 0.0f);
  EXPECT_EQ(d.z, 0.0f);
}

// The unfolder lays faces the other way round from the catalogue's nets;
// their tabs still go outside.
TEST(Tabs, TabsOfAnUnfoldedSolidLieOutsideToo) {
  MeshHolder h;
  // A cube from the unfolder, not from the catalogue. Its net points are copied into render points
  // at the same indices before any tab is placed.
  BuildCube(&h);
  FinishNet(h.mesh);
  PolyMesh* m = h.mesh;
  for (int32_t p = 0; p < kMaxNetPoints; ++p) {
    if (!m->netPointUsed[p]) continue;
    double x, y;
    GetNetPointXY(p, m, &x, &y);
    m->renderPoints[p] = RenderPoint{float(x), float(y), 0, 0, 0};
  }
  m->renderPointCount = HighestUsedNetPoint(m) + 1;
  m->tabWidth = 0.1f;
  // Outlines are walked with numbers 1, 2 and so on, until TabChain finds none left to walk.
  for (int32_t g = 1; TabChain(m, g, false); ++g) {
  }
  BalanceTabsOverEdges(m, true);
  EXPECT_TRUE(OneTabPerCutEdge(m));
  for (int32_t f = 0; f < m->netFaceCount; ++f) TriangulateNetFace(f, m);
  AddTabTriangles(m);
  int32_t tabs = 0;
  for (int32_t t = 0; t < m->renderTriangleCount; ++t) {
    const RenderTriangle& tri = m->renderTriangles[t];
    if (!tri.extraTriangle) continue;
    ++tabs;
    double cx = 0, cy = 0;
    for (int32_t p : tri.points) {
      cx += m->renderPoints[p].x / 3.0;
      cy += m->renderPoints[p].y / 3.0;
    }
    for (int32_t f = 0; f < m->netFaceCount; ++f) {
      EXPECT_FALSE(PointWithin(OraclePoint{cx, cy}, NetFacePolygon(m, f, true))) << "tab triangle " << t;
    }
  }
  // A cube net has 7 cut edges, and each tab adds two triangles: 14.
  EXPECT_EQ(tabs, 14);
}
