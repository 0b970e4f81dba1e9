// The net columns of the table of outputs and the table of nets against
// what the nets build: every output is drawn one way (its family's inverse,
// its net or the brick grid), every net an output names has a model that
// builds, the face maps sit on the layouts the catalogue made for them and
// read the lookup table their rows name, and the shaped outputs' lobe nets
// are the nets their rows name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "image/image_record.h"
#include "nets/catalogue_flat_layouts.h"
#include "nets/net_catalogue.h"
#include "nets/net_table.h"
#include "projection/lookup_grid.h"
#include "projection/mapping_context.h"
#include "projection/net_face_maps.h"
#include "projection/output_nets.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"
#include "tests/nets/net_fixtures.h"

namespace {

constexpr int32_t kHighestOutput = 11000;
constexpr int32_t kHighestNet = 200;

// kNoOutput, the row of a number that is no output, carries -1.
bool IsOutputRow(int32_t output) { return output >= 0 && OutputEntryFor(output).number == output; }

// Whether some face of the built record has the corners of a solid (a flat
// layout's faces have net points only).
bool HasSolidFaces(const PolyMesh* mesh) {
  for (int32_t f = 0; f < mesh->faceCount && f < kMaxMeshFaces; ++f) {
    if (mesh->faces[f].vertexCount >= 3) return true;
  }
  return false;
}

// The first output drawn on the net, or -1.
int32_t FirstOutputOfNet(int32_t net) {
  for (int32_t output = 0; output <= kHighestOutput; ++output) {
    if (IsOutputRow(output) && OutputEntryFor(output).net.net == net) return output;
  }
  return -1;
}

}  // namespace

TEST(TableOfNets, EveryOutputIsDrawnByItsFamilyOnItsNetOrByTheBrickGrid) {
  int32_t netOutputs = 0;
  for (int32_t output = -2; output <= kHighestOutput; ++output) {
    SCOPED_TRACE(output);
    const OutputEntry& entry = OutputEntryFor(output);
    if (!IsOutputRow(output)) {
      EXPECT_EQ(entry.net.net, -1);
      continue;
    }
    // The map of faces draws the net its setting names; the brick preview
    // draws the brick grid.
    const bool drawnOtherwise = output == 0 || output == kOutputBrickPreview || output == kOutputMapOfFaces;
    if (entry.family != kFamilyNone || drawnOtherwise) {
      EXPECT_EQ(entry.net.net, -1);
      EXPECT_FALSE(IsNetOfSolid(output));
      continue;
    }
    ++netOutputs;
    ASSERT_NE(entry.net.net, -1);
    EXPECT_NE(NetEntryFor(entry.net.net).model, kModelNone) << "net " << entry.net.net;
    MeshBox box;
    BuildNetForOutput(output, box.mesh, 0.5f, 0.05f, kFitToBox, 0, kBuildNet, nullptr, false);
    EXPECT_EQ(box.mesh->netNumber, entry.net.net);
    EXPECT_GT(box.mesh->renderTriangleCount, 0);
    // A net of a solid folds: its faces carry the solid's corners, and no
    // shape draws it in lobes.
    EXPECT_EQ(IsNetOfSolid(output), HasSolidFaces(box.mesh) && !OutputShapeHasNet(output));
  }
  EXPECT_EQ(netOutputs, 160);
}

// The catalogue models against the model column: a net of no model builds
// nothing, a solid or a layout builds faces. The face maps: every flat
// layout of the catalogue has one, reading the lookup table the catalogue's
// generator gave the layout; elsewhere only the solids whose catalogue entry
// numbers regions by triangle have one. The generated nets are built from
// their outputs above and by the generators' tests.
TEST(TableOfNets, ModelsAndFaceMapsAgreeWithTheCatalogue) {
  for (int32_t net = -1; net <= kHighestNet; ++net) {
    SCOPED_TRACE(net);
    const NetEntry& entry = NetEntryFor(net);
    const FlatLayoutTables* layout = FindFlatLayout(net);
    if (layout != nullptr) {
      EXPECT_EQ(entry.model, kModelLayout);
      EXPECT_NE(entry.faceMap, kFaceMapNone);
      EXPECT_EQ(FaceMapTableOfNet(net), layout->table);
    }
    const bool catalogued = entry.model == kModelNone || entry.model == kModelSolid || entry.model == kModelLayout;
    if (!catalogued) {
      EXPECT_EQ(entry.faceMap, kFaceMapNone);
      continue;
    }
    MeshBox box;
    FitNetToOutput(box.mesh, 0.5f, 0.0f);
    BuildNetModel(box.mesh, net, nullptr, false);
    EXPECT_EQ(box.mesh->faceCount > 0, entry.model != kModelNone);
    if (entry.faceMap != kFaceMapNone && layout == nullptr) {
      EXPECT_EQ(entry.model, kModelSolid);
      EXPECT_EQ(box.mesh->regionFromTriangle, 1);
    }
    EXPECT_EQ(NetHasFaceMap(net), entry.faceMap != kFaceMapNone);
  }
}

// A shaped output that looks its lobe up on a net builds a net of the table
// of nets, as it comes.
TEST(TableOfNets, ShapedOutputsDrawTheNetsOfTheirShapes) {
  int32_t shaped = 0;
  for (int32_t output = 0; output <= kHighestOutput; ++output) {
    if (!IsOutputRow(output) || !OutputShapeHasNet(output)) continue;
    SCOPED_TRACE(output);
    ++shaped;
    OutputShape shape;
    GetOutputShape(output, &shape);
    EXPECT_NE(shape.shapeKind, kShapeNone);
    NetDescriptor descriptor;
    NetDescriptorForOutput(output, &descriptor);
    EXPECT_NE(NetEntryFor(descriptor.net).model, kModelNone);
    EXPECT_EQ(descriptor.source, kNetOwnParameters);
  }
  EXPECT_EQ(shaped, 15);
}

// The lookup table a face map's row names is the one the map reads: a map
// guarded by another table would draw from a table the build may not hold,
// or give up on one it holds. Each face map is read at the centres of a few
// faces of a net that the table of nets gives it, on a grid that holds no
// table before each point; the maps of their own without a table (-1) load
// none.
TEST(TableOfNets, EveryFaceMapReadsTheLookupTableItsRowNames) {
  ImageRecord grid;
  InitImageRecord(&grid, nullptr, nullptr);
  ASSERT_TRUE(CreateImageRecord(&grid, kLookupGridSize, kLookupGridSize, PixelRgbaFloat, FetchClamp, 0));
  auto list = std::make_unique<NetFaceList>();
  std::set<int32_t> mapsRead;
  for (int32_t net = 0; net < kNetCount; ++net) {
    const NetFaceMap map = NetEntryFor(net).faceMap;
    const int32_t output = FirstOutputOfNet(net);
    if (map == kFaceMapNone || output == -1) continue;
    SCOPED_TRACE(net);
    const int32_t table = FaceMapTableOfNet(net);
    if (table > 0) {
      const LookupTableInfo* info = FindLookupTable(table);
      ASSERT_NE(info, nullptr);
      ASSERT_NE(info->values, nullptr);
    }
    MeshBox box;
    BuildNetForOutput(output, box.mesh, 1.0f, 0.0f, kFitToBox, 0, kBuildNet, nullptr, false);
    ASSERT_EQ(box.mesh->netNumber, net);
    const int32_t triangles = std::min(box.mesh->renderTriangleCount, 6);
    ASSERT_GT(triangles, 0);
    for (int32_t t = 0; t < triangles; ++t) {
      const RenderTriangle& triangle = box.mesh->renderTriangles[t];
      const RenderPoint& p0 = box.mesh->renderPoints[triangle.points[0]];
      const RenderPoint& p1 = box.mesh->renderPoints[triangle.points[1]];
      const RenderPoint& p2 = box.mesh->renderPoints[triangle.points[2]];
      const float third = 1.0f / 3;
      Vec3f d{0, 0, 1};
      uint8_t outside = 0;
      const float u = (p0.x + p1.x + p2.x) * third;
      const float v = (p0.y + p1.y + p2.y) * third;
      const FaceMapPoint point{t, third, third, third, u, v, &d, &outside, list.get(), box.mesh, &grid};
      grid.gridId = 0;
      EXPECT_TRUE(MapFaceByNetNumber(point)) << "triangle " << t;
      EXPECT_EQ(grid.gridId, table > 0 ? table : 0) << "triangle " << t;
    }
    mapsRead.insert(map);
  }
  FreeImageRecord(&grid);
  // Every face map is drawn by some output, so none went unread.
  for (int32_t map = kFaceMapNone + 1; map < kFaceMapCount; ++map) {
    EXPECT_EQ(mapsRead.count(map), 1u) << "face map " << map;
  }
}
