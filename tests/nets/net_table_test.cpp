// The net columns of the table of outputs and the table of nets against
// what the nets build: every output is drawn one way (its family's inverse,
// its net or the brick grid), every net an output names has a model that
// builds, the face maps sit on the layouts the catalogue made for them, and
// the shaped outputs' lobe nets are the nets their rows name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "nets/catalogue_flat_layouts.h"
#include "nets/net_build.h"
#include "nets/net_catalogue.h"
#include "nets/net_face_maps.h"
#include "nets/net_table.h"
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

// A shaped output that looks its lobe up on a net builds the net its shape
// names, as it comes.
TEST(TableOfNets, ShapedOutputsDrawTheNetsOfTheirShapes) {
  int32_t shaped = 0;
  for (int32_t output = 0; output <= kHighestOutput; ++output) {
    if (!IsOutputRow(output) || !OutputShapeHasNet(output)) continue;
    SCOPED_TRACE(output);
    ++shaped;
    OutputShape shape;
    GetOutputShape(output, &shape);
    NetDescriptor descriptor;
    NetDescriptorForOutput(output, &descriptor);
    EXPECT_EQ(descriptor.net, shape.netNumber);
    EXPECT_EQ(descriptor.buildMode, uint32_t(shape.netOption));
    EXPECT_EQ(descriptor.source, kNetOwnParameters);
  }
  EXPECT_EQ(shaped, 15);
}
