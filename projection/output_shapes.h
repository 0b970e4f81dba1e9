// Output shapes and plane extents: which part of each output's plane fills the
// output image, the shared construction of the lobed outputs, and small size
// utilities of the exports and dialogs.
#pragma once

#include <cstdint>

#include "geometry/vector.h"

struct ImageRecord;
struct MappingContext;
struct NetFaceList;
struct PolyMesh;

constexpr int32_t kMaxShapeLobes = 8;

// Shape kinds: the construction of a shaped output's lobes, named after an
// output that has it. The stereographic and powered-stereographic lobes,
// the ellipse map's petals and lobes, the Guyou and thorn lobes, and the
// kinds whose lobe is looked up on a net of their own (kShapeIsleOfMan and
// on: the net in their output's row of the table of outputs); kShapeEmpty
// leaves every point outside.
constexpr int32_t kShapeNone = -1;
constexpr int32_t kShapeClover = 0;  // the clovers and the maltas
constexpr int32_t kShapeCalyx = 1;
constexpr int32_t kShapeFloret = 2;
constexpr int32_t kShapeIncurvate = 3;
constexpr int32_t kShapeEllipseLobe = 4;
constexpr int32_t kShapeSprocket = 5;
constexpr int32_t kShapeIsleOfMan = 6;
constexpr int32_t kShapeNetLobe49 = 7;
constexpr int32_t kShapeNetLobe50 = 8;
constexpr int32_t kShapeNetLobe51 = 9;
constexpr int32_t kShapeShuriken = 10;
constexpr int32_t kShapeTrident = 11;
constexpr int32_t kShapeAstercurve = 12;
constexpr int32_t kShapeTrizag = 13;
constexpr int32_t kShapeShark = 14;
constexpr int32_t kShapeSunburst = 15;  // the sunburst and the starburst
constexpr int32_t kShapeShard = 16;
constexpr int32_t kShapeEmpty = 17;
constexpr int32_t kShapePhenylCross = 18;
constexpr int32_t kShapeQuatretat = 19;

struct OutputShape {
  int32_t shapeKind;  // kShapeNone, or the construction (kShapeClover...)
  int32_t lobeCount;
  double sphereTilt;
  double shapeScale;
  double finalTurnZ;
  double finalTurnY;
  Complex preRotation;
  Complex boxMin;  // thousandths
  Complex boxMax;  // thousandths
  double lobeTwist;
  double powerDivisor;
  // cos and sin of the turns that depend only on the lobe, worked out once
  // per shape with the same arithmetic as at each point: lobeTurns[k] of
  // the fold 2 pi k / c, twistTurns[k] of the turn back
  // lobeTwist * -2 pi k / c, and the two final turns.
  Complex lobeTurns[kMaxShapeLobes];
  Complex twistTurns[kMaxShapeLobes];
  Complex finalTurnZTrig;
  Complex finalTurnYTrig;
};

struct PlaneBox {
  double x0;  // window: 0, 1, 0, aspect
  double x1;
  double y0;
  double y1;
  double xmin;
  double xmax;
  double ymin;
  double ymax;
  double centreX;
  double centreY;
  double scale;
  double inverseScale;
};

void GetOutputShape(int32_t output, OutputShape* out);
bool HasOutputShape(int32_t output);
// A shaped output drawn on a net (its net columns in the table of outputs).
bool OutputShapeHasNet(int32_t output);
// The context's face-map grid serves the net lookups of the net-based shape
// kinds (null: the nets blend their corners).
void MapShapedOutputPoint(Complex planePoint, uint8_t* outside, Vec3* out, ImageRecord* grid,
                          const MappingContext* context, const OutputShape* shape, PolyMesh* mesh,
                          NetFaceList* list);
// The lobe (0 to lobeCount - 1) of a shape's plane point w, turned by the
// shape's pre-rotation, from its angle.
int32_t LobeByAngle(const Complex& w, const OutputShape* shape);
// The same lobe for a point well inside it, found by comparisons, and w
// folded onto the reference lobe (as LobeFold folds it); -1 near the lobes'
// edges, at the centre and for points beyond the finite.
int32_t LobeAwayFromEdges(const Complex& w, const OutputShape* shape, Complex* folded);
// MapSquareLayoutPoint for a floret (shape kind 2), for a caller that reads
// the direction only inside: the plain steps' flag and, inside, their
// floats (nothing written outside). Points far outside are told before the
// arc sine, and the ellipse's powers are worked out as squares, where that
// gives the same; true where the short steps told the point, false where
// the plain steps did.
bool MapFloretPointToFloat(Complex planePoint, uint8_t* outside, Vec3f* out, ImageRecord* grid,
                           const OutputShape* shape, NetFaceList* list);
void MapSquareLayoutPoint(Complex planePoint, uint8_t* outside, Vec3f* out, ImageRecord* grid,
                          const MappingContext* context, const OutputShape* shape, PolyMesh* mesh,
                          NetFaceList* list);
void SetOutputExtents(PolyMesh* mesh, PlaneBox* box, float aspect, MappingContext* context, int32_t anamorphosis,
                      float fov, float tabs);
void SetPlaneBox(PlaneBox* box, double aspect, double xmin, double ymin, double xmax, double ymax);
void NormalizedToPlane(float nx, float ny, Complex* out, const PlaneBox* box);
void FitSizeToLongest(int32_t* width, int32_t* height, int32_t n);
void KeepAspectRatio(int32_t refWidth, int32_t refHeight, int32_t* width, int32_t* height, uint8_t fromWidth);
