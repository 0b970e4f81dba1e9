// The nets: one row per net number with how its model is made (a catalogue
// entry, or a generator and its parameters) and the map its faces are drawn
// through. An output names its net in the table of outputs; several outputs
// may draw one net, and a few nets are drawn by none (the shapes' lobe nets).
#pragma once

#include <cstdint>

// How a net's model is made. The generators' parameters are in the row.
enum NetModel : uint8_t {
  kModelNone,             // no model: the record is left without faces
  kModelSolid,            // a solid with a ready-made net (the catalogue of solids)
  kModelLayout,           // a flat layout (the plain or the face-mapped catalogue)
  kModelRind,             // a sphere peeled along a spiral: lobes
  kModelTattoo,           // a sphere cut along a zigzag seam: lobes
  kModelThirtysphere,     // a latitude-longitude ball of 30-degree cells
  kModelRindZero,         // the rind with no strip
  kModelDevtet,           // the developable tetrahedron
  kModelConictet,         // the conic tetrahedron
  kModelGeodesic,         // a geodesic sphere: base net, frequency
  kModelSphericon,        // sides, twist, variant, plus
  kModelCurveNet,         // the curve nets, cut along curves of constant width
  kModelTruchet,          // the Truchet net
  kModelTetraSubdivision, // the subdivided tetrahedra
};

// The map a flat layout's faces are drawn through (MapFaceByNetNumber),
// named after the first output that draws it; kFaceMapNone blends the
// corners of each triangle.
enum NetFaceMap : uint8_t {
  kFaceMapNone,
  kFaceMapFiveStar,
  kFaceMapPentagon,
  kFaceMapThreeStar,
  kFaceMapTriangle,
  kFaceMapRhombus1,
  kFaceMapRhombus2,
  kFaceMapSixStar,
  kFaceMapHexagon,
  kFaceMapTetrahedric,
  kFaceMapPentalene,
  kFaceMapNaphthalene,
  kFaceMapPhenathene,
  kFaceMapAnthracene,
  kFaceMapAdamsDiamonds,
  kFaceMapPointy,
  kFaceMapReuleaux1,
  kFaceMapReuleaux2,
  kFaceMapReuleaux4,
  kFaceMapReuleaux8,
  kFaceMapOctreleaux,
  kFaceMapShuriken,
  kFaceMapWaffle,
  kFaceMapShark,
  kFaceMapShard,
  kFaceMapConformalDodecahedron,
  kFaceMapZigzag,
  kFaceMapMonozag,
  kFaceMapCross,
  kFaceMapCount
};

struct NetEntry {
  int16_t net;
  NetModel model;
  int8_t parameters[4] = {};  // the generator's, in the order NetModel lists them
  NetFaceMap faceMap = kFaceMapNone;
};

// Nets 0..kNetCount - 1 at their own index. The per-pixel face maps read
// them: the lookup stays inline.
constexpr int32_t kNetCount = 165;
extern const NetEntry kNetTable[kNetCount];
inline constexpr NetEntry kNoNetEntry{-1, kModelNone, {}, kFaceMapNone};

// The row of a net number; kModelNone and kFaceMapNone for a number that is
// no net.
inline const NetEntry& NetEntryFor(int32_t net) {
  return net >= 0 && net < kNetCount ? kNetTable[net] : kNoNetEntry;
}

// Whether the model is made by a generator (rinds to sphericons) or by the
// curve-net builders, after the defaults of a generated net.
inline bool NetModelIsGenerated(NetModel model) { return model >= kModelRind && model <= kModelSphericon; }
inline bool NetModelIsCurveBuilt(NetModel model) { return model >= kModelCurveNet && model <= kModelTetraSubdivision; }
