// The table of nets.
#include "nets/net_table.h"

#include <cstddef>

#include "nets/net_generators.h"

namespace {

// Nets 0..164 at their own index, with the outputs that draw each.
constexpr NetEntry kNets[] = {
    {0, kModelSolid},                                      // "24 faces a"
    {1, kModelSolid},                                      // "26 faces"
    {2, kModelSolid},                                      // "soccer ball"
    {3, kModelSolid},                                      // "32 faces"
    {4, kModelSolid},                                      // "38 faces"
    {5, kModelSolid},                                      // "60 faces"
    {6, kModelSolid},                                      // "62 faces"
    {7, kModelSolid},                                      // "14 faces"
    {8, kModelSolid},                                      // "30 faces"
    {9, kModelSolid},                                      // "dodecahedron"; nested in "conformal dodecahedron"
    {10, kModelLayout},                                    // "balloon"
    {11, kModelLayout},                                    // "paperlock"
    {12, kModelSolid},                                     // "24 faces b"
    {13, kModelSolid},                                     // "spikeball"
    {14, kModelNone},                                      // no model
    {15, kModelNone},                                      // no model
    {16, kModelSolid},                                     // "tetrahedron"
    {17, kModelSolid},                                     // "icomap"
    {18, kModelSolid},                                     // "cube", "horizontal cross"
    {19, kModelSolid},                                     // "octahedron"
    {20, kModelSolid},                                     // "dodo"
    {21, kModelSolid},                                     // "GID"
    {22, kModelNone},                                      // no model
    {23, kModelSolid},                                     // "icosahedron"
    {24, kModelLayout},                                    // "tetra tile"
    {25, kModelRind, {2}},                                 // "rind 1"
    {26, kModelRind, {3}},                                 // "rind 2"
    {27, kModelRind, {4}},                                 // "rind 3"
    {28, kModelLayout},                                    // "square"
    {29, kModelLayout},                                    // "box"
    {30, kModelLayout, {}, kFaceMapFiveStar},              // "5-star"
    {31, kModelLayout, {}, kFaceMapPentagon},              // "pentagon"
    {32, kModelLayout, {}, kFaceMapThreeStar},             // "3-star"
    {33, kModelLayout, {}, kFaceMapTriangle},              // "triangle"
    {34, kModelLayout, {}, kFaceMapRhombus1},              // "rhombus 1"
    {35, kModelLayout, {}, kFaceMapRhombus2},              // "rhombus 2"
    {36, kModelLayout, {}, kFaceMapSixStar},               // "6-star"
    {37, kModelLayout, {}, kFaceMapHexagon},               // "hexagon"
    {38, kModelLayout, {}, kFaceMapTetrahedric},           // "Lee tetrahedric"
    {39, kModelLayout, {}, kFaceMapTetrahedric},           // "rectangular tet"
    {40, kModelLayout, {}, kFaceMapPentalene},             // "pentalene"
    {41, kModelLayout, {}, kFaceMapNaphthalene},           // "naphthalene"
    {42, kModelLayout, {}, kFaceMapPhenathene},            // "phenathene"
    {43, kModelLayout, {}, kFaceMapShuriken},              // "shuriken"
    {44, kModelNone},                                      // no model
    {45, kModelNone},                                      // no model
    {46, kModelLayout, {}, kFaceMapZigzag},                // "zigzag"
    {47, kModelLayout, {}, kFaceMapMonozag},               // "monozag"
    {48, kModelRind, {2}},                                 // "Isle of Man"
    {49, kModelRind, {3}},                                 // the lobe net of output 1042
    {50, kModelRind, {4}},                                 // no output: a lobe net of the shapes
    {51, kModelLayout, {}, kFaceMapMonozag},               // no output: a lobe net of the shapes
    {52, kModelLayout, {}, kFaceMapReuleaux1},             // "Reuleaux 1"
    {53, kModelLayout, {}, kFaceMapReuleaux2},             // "Reuleaux 2"
    {54, kModelLayout, {}, kFaceMapReuleaux4},             // "Reuleaux 4"
    {55, kModelLayout, {}, kFaceMapReuleaux8},             // "Reuleaux 8"
    {56, kModelLayout, {}, kFaceMapOctreleaux},            // "Octreleaux"
    {57, kModelLayout, {}, kFaceMapCross},                 // "cross"
    {58, kModelLayout, {}, kFaceMapAdamsDiamonds},         // "Adams diamonds"
    {59, kModelLayout, {}, kFaceMapPointy},                // "pointy"
    {60, kModelLayout, {}, kFaceMapWaffle},                // "waffle"
    {61, kModelLayout, {}, kFaceMapShuriken},              // "shuriken star"
    {62, kModelLayout, {}, kFaceMapWaffle},                // "trident"
    {63, kModelLayout, {}, kFaceMapSixStar},               // "astercurve 5", "astercurve 7", "astercurve 8"
    {64, kModelLayout, {}, kFaceMapZigzag},                // "trizag"
    {65, kModelSolid, {}, kFaceMapShark},                  // "shark 3", "shark 4"
    {66, kModelSolid, {}, kFaceMapShark},                  // "sunburst", "starburst"
    {67, kModelLayout, {}, kFaceMapShard},                 // "shard"
    {68, kModelLayout, {}, kFaceMapPhenathene},            // "phenyl cross"
    {69, kModelLayout, {}, kFaceMapAnthracene},            // "anthracene"
    {70, kModelSolid, {}, kFaceMapConformalDodecahedron},  // "conformal dodecahedron"
    {71, kModelTattoo, {3}},                               // "tattoo 1"
    {72, kModelTattoo, {5}},                               // "tattoo 2"
    {73, kModelSolid},                                     // "vertical cross"
    {74, kModelThirtysphere},                              // "thirtysphere"
    {75, kModelRindZero},                                  // "rind zero"
    {76, kModelDevtet},                                    // "devtet"
    {77, kModelConictet},                                  // "conictet"
    {78, kModelNone},                                      // no model
    {79, kModelSolid},                                     // no output
    {80, kModelGeodesic, {kBaseTetrahedron, 2}},           // "geodesic 4 I 2"
    {81, kModelGeodesic, {kBaseTetrahedron, 3}},           // "geodesic 4 I 3"
    {82, kModelGeodesic, {kBaseTetrahedron, 4}},           // "geodesic 4 I 4"
    {83, kModelGeodesic, {kBaseTetrahedron, 5}},           // "geodesic 4 I 5"
    {84, kModelGeodesic, {kBaseCube, 1}},                  // "geodesic 6 I 1"
    {85, kModelGeodesic, {kBaseCube, 2}},                  // "geodesic 6 I 2"
    {86, kModelGeodesic, {kBaseCube, 3}},                  // "geodesic 6 I 3"
    {87, kModelGeodesic, {kBaseCube, 4}},                  // "geodesic 6 I 4"
    {88, kModelGeodesic, {kBaseCube, 5}},                  // "geodesic 6 I 5"
    {89, kModelGeodesic, {kBaseOctahedron, 2}},            // "geodesic 8 I 2"
    {90, kModelGeodesic, {kBaseOctahedron, 3}},            // "geodesic 8 I 3"
    {91, kModelGeodesic, {kBaseOctahedron, 4}},            // "geodesic 8 I 4"
    {92, kModelGeodesic, {kBaseOctahedron, 5}},            // "geodesic 8 I 5"
    {93, kModelGeodesic, {kBaseDodecahedron, 1}},          // "geodesic 12 I 1"
    {94, kModelGeodesic, {kBaseDodecahedron, 2}},          // "geodesic 12 I 2"
    {95, kModelGeodesic, {kBaseDodecahedron, 3}},          // "geodesic 12 I 3"
    {96, kModelGeodesic, {kBaseDodecahedron, 4}},          // "geodesic 12 I 4"
    {97, kModelGeodesic, {kBaseDodecahedron, 5}},          // "geodesic 12 I 5"
    {98, kModelGeodesic, {kBaseIcosahedron, 2}},           // "geodesic 20 I 2"
    {99, kModelGeodesic, {kBaseIcosahedron, 3}},           // "geodesic 20 I 3"
    {100, kModelGeodesic, {kBaseIcosahedron, 4}},          // "geodesic 20 I 4"
    {101, kModelGeodesic, {kBaseIcosahedron, 5}},          // "geodesic 20 I 5"
    {102, kModelSphericon, {3, 0, 0, 0}},                  // "sphericon 3/0"
    {103, kModelSphericon, {3, 1, 0, 0}},                  // "sphericon 3/1"
    {104, kModelSphericon, {4, 0, 0, 0}},                  // "sphericon 4/0"
    {105, kModelSphericon, {4, 1, 0, 0}},                  // "sphericon 4/1"
    {106, kModelSphericon, {4, 0, 1, 0}},                  // "sphericon 4/0+"
    {107, kModelSphericon, {4, 1, 1, 0}},                  // "sphericon 4/1+"
    {108, kModelSphericon, {5, 0, 0, 0}},                  // "sphericon 5/0"
    {109, kModelSphericon, {5, 1, 0, 0}},                  // "sphericon 5/1"
    {110, kModelSphericon, {5, 2, 0, 0}},                  // "sphericon 5/2"
    {111, kModelSphericon, {6, 0, 0, 0}},                  // "sphericon 6/0"
    {112, kModelSphericon, {6, 1, 0, 0}},                  // "sphericon 6/1"
    {113, kModelSphericon, {6, 0, 1, 0}},                  // "sphericon 6/0+"
    {114, kModelSphericon, {6, 1, 1, 0}},                  // "sphericon 6/1+"
    {115, kModelSphericon, {7, 0, 0, 0}},                  // "sphericon 7/0"
    {116, kModelSphericon, {7, 1, 0, 0}},                  // "sphericon 7/1"
    {117, kModelSphericon, {7, 2, 0, 0}},                  // "sphericon 7/2"
    {118, kModelSphericon, {7, 3, 0, 0}},                  // "sphericon 7/3"
    {119, kModelSphericon, {8, 0, 0, 0}},                  // "sphericon 8/0"
    {120, kModelSphericon, {8, 1, 0, 0}},                  // "sphericon 8/1"
    {121, kModelSphericon, {8, 2, 0, 0}},                  // "sphericon 8/2"
    {122, kModelSphericon, {8, 0, 1, 0}},                  // "sphericon 8/0+"
    {123, kModelSphericon, {8, 1, 1, 0}},                  // "sphericon 8/1+"
    {124, kModelSphericon, {8, 2, 1, 0}},                  // "sphericon 8/2+"
    {125, kModelSphericon, {9, 0, 0, 0}},                  // "sphericon 9/0"
    {126, kModelSphericon, {9, 1, 0, 0}},                  // "sphericon 9/1"
    {127, kModelSphericon, {9, 2, 0, 0}},                  // "sphericon 9/2"
    {128, kModelSphericon, {9, 3, 0, 0}},                  // "sphericon 9/3"
    {129, kModelSphericon, {9, 4, 0, 0}},                  // "sphericon 9/4"
    {130, kModelSphericon, {10, 0, 0, 0}},                 // "sphericon 10/0"
    {131, kModelSphericon, {10, 1, 0, 0}},                 // "sphericon 10/1"
    {132, kModelSphericon, {10, 2, 0, 0}},                 // "sphericon 10/2"
    {133, kModelSphericon, {10, 0, 1, 0}},                 // "sphericon 10/0+"
    {134, kModelSphericon, {10, 1, 1, 0}},                 // "sphericon 10/1+"
    {135, kModelSphericon, {10, 2, 1, 0}},                 // "sphericon 10/2+"
    {136, kModelSphericon, {4, 0, 0, 1}},                  // "sphericon 4/0/H"
    {137, kModelSphericon, {6, 0, 0, 1}},                  // "sphericon 6/0/H"
    {138, kModelSphericon, {6, 1, 0, 1}},                  // "sphericon 6/1/H"
    {139, kModelSphericon, {8, 0, 0, 1}},                  // "sphericon 8/0/H"
    {140, kModelSphericon, {8, 0, 0, 1}},                  // "sphericon 8/1/H"
    {141, kModelSphericon, {10, 0, 0, 1}},                 // "sphericon 10/0/H"
    {142, kModelSphericon, {10, 1, 0, 1}},                 // "sphericon 10/1/H"
    {143, kModelSphericon, {10, 2, 0, 1}},                 // "sphericon 10/2/H"
    {144, kModelSphericon, {11, 0, 0, 0}},                 // "sphericon 11/0"
    {145, kModelSphericon, {11, 1, 0, 0}},                 // "sphericon 11/1"
    {146, kModelSphericon, {11, 2, 0, 0}},                 // "sphericon 11/2"
    {147, kModelSphericon, {11, 3, 0, 0}},                 // "sphericon 11/3"
    {148, kModelSphericon, {11, 4, 0, 0}},                 // "sphericon 11/4"
    {149, kModelSphericon, {11, 5, 0, 0}},                 // "sphericon 11/5"
    {150, kModelTattoo, {5}},                              // "quatretat"
    {151, kModelCurveNet},                                 // "twistless rind"
    {152, kModelCurveNet},                                 // "daycare"
    {153, kModelCurveNet},                                 // "curvy cube"
    {154, kModelCurveNet},                                 // "baseball"
    {155, kModelCurveNet},                                 // "short rind"
    {156, kModelCurveNet},                                 // "triskelion fat"
    {157, kModelCurveNet},                                 // "triskelion meso"
    {158, kModelCurveNet},                                 // "triskelion skinny"
    {159, kModelCurveNet},                                 // "triskelion plain"
    {160, kModelCurveNet},                                 // "triskelion straight"
    {161, kModelCurveNet},                                 // no output
    {162, kModelTruchet},                                  // "Truchet A"
    {163, kModelTetraSubdivision},                         // 261
    {164, kModelTetraSubdivision},                         // 1035
};

constexpr int32_t kNetCount = int32_t(sizeof(kNets) / sizeof(kNets[0]));

constexpr bool RowsStandAtTheirNumbers() {
  for (int32_t i = 0; i < kNetCount; ++i) {
    if (kNets[i].net != i) return false;
  }
  return true;
}
static_assert(RowsStandAtTheirNumbers());

constexpr NetEntry kNoNet{-1, kModelNone, {}, kFaceMapNone};

}  // namespace

const NetEntry& NetEntryFor(int32_t net) { return net >= 0 && net < kNetCount ? kNets[net] : kNoNet; }
