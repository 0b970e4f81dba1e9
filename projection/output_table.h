// The outputs: one row per output number with its name, the family whose
// inverse maps its points, the table or cache that inverse reads, what else
// the render asks of it (a row form, a convex mapped area), the net it is
// drawn on and how that net is built; and the named numbers of the outputs
// that the code tells apart.
#pragma once

#include <cstdint>

#include "nets/net_descriptor.h"

// Output numbers. The projection's number is what the settings store.
constexpr int32_t kOutputEquirectangular = 1;
constexpr int32_t kOutputMirrorBall = 2;
constexpr int32_t kOutputPolar = 3;
constexpr int32_t kOutputHalfPolar = 4;
constexpr int32_t kOutputOrthographic = 5;
constexpr int32_t kOutputTetrahedron = 6;
constexpr int32_t kOutputDodecahedron = 9;
constexpr int32_t kOutputHammer = 11;
constexpr int32_t kOutputWerner = 12;
constexpr int32_t kOutputSinusoidal = 13;
constexpr int32_t kOutputRectilinear = 14;
constexpr int32_t kOutputHyperbolic = 15;
constexpr int32_t kOutputStereographic = 16;
constexpr int32_t kOutputCylindrical = 17;
constexpr int32_t kOutputWetch = 18;
constexpr int32_t kOutputPinwheel = 19;
constexpr int32_t kOutputLozenge = 20;
constexpr int32_t kOutputCurvy = 22;
constexpr int32_t kOutputGoggles = 23;
constexpr int32_t kOutputQuasar = 24;
constexpr int32_t kOutputFaces24B = 27;
constexpr int32_t kOutputSoccerBall = 30;
constexpr int32_t kOutputFaces60 = 33;
constexpr int32_t kOutputWinkelTripel = 35;
constexpr int32_t kOutputGores12 = 36;
constexpr int32_t kOutputGores24 = 37;
constexpr int32_t kOutputGoresMulti = 38;
constexpr int32_t kOutputLoop = 39;
constexpr int32_t kOutputTwoCircles = 40;
constexpr int32_t kOutputOmnimax = 43;
constexpr int32_t kOutputBrickPreview = 45;
constexpr int32_t kOutputMollweide = 46;
constexpr int32_t kOutputStar3 = 48;
constexpr int32_t kOutputMagnipolar = 50;
constexpr int32_t kOutputSprocket6 = 51;
constexpr int32_t kOutputSwoop = 52;
constexpr int32_t kOutputGores6Of12 = 53;
constexpr int32_t kOutputDodo = 54;
constexpr int32_t kOutputOculus = 56;
constexpr int32_t kOutputTriptych = 57;
constexpr int32_t kOutputTetraptych = 58;
constexpr int32_t kOutputAnnulus = 59;
constexpr int32_t kOutputShiftLens = 60;
constexpr int32_t kOutputGores3Of12 = 61;
constexpr int32_t kOutputMercator = 62;
constexpr int32_t kOutputUmbrella = 63;
constexpr int32_t kOutputTetraTile = 64;
constexpr int32_t kOutputHyperdouble = 65;
constexpr int32_t kOutputHypertriple = 66;
constexpr int32_t kOutputMercatorCross = 67;
constexpr int32_t kOutputMercatorStar = 68;
constexpr int32_t kOutputLagrange = 69;
constexpr int32_t kOutputTunableEllipsoid = 73;
constexpr int32_t kOutputTunableEgg = 74;
constexpr int32_t kOutputViews4 = 75;
constexpr int32_t kOutputViews12 = 76;
constexpr int32_t kOutputViews24 = 77;
constexpr int32_t kOutputViews60 = 78;
constexpr int32_t kOutputViews72 = 79;
constexpr int32_t kOutputRobinson = 80;
constexpr int32_t kOutputEquiTall = 81;
constexpr int32_t kOutputSemistereo = 82;
constexpr int32_t kOutputThorn = 83;
constexpr int32_t kOutputLagrange34 = 84;
constexpr int32_t kOutputSquoculus = 85;
constexpr int32_t kOutputThornLevo = 87;
constexpr int32_t kOutputUnFish = 88;
constexpr int32_t kOutputLagrangePlus = 89;
constexpr int32_t kOutputAdams1 = 90;
constexpr int32_t kOutputAdams2 = 91;
constexpr int32_t kOutputTrecunx = 92;
constexpr int32_t kOutputQuadracunx = 93;
constexpr int32_t kOutputPeirceQuincunx = 94;
constexpr int32_t kOutputSexacunx = 95;
constexpr int32_t kOutputSeptecunx = 96;
constexpr int32_t kOutputGuyou = 99;
constexpr int32_t kOutputClover2 = 108;
constexpr int32_t kOutputClover3 = 109;
constexpr int32_t kOutputClover4 = 110;
constexpr int32_t kOutputClover5 = 111;
constexpr int32_t kOutputClover6 = 112;
constexpr int32_t kOutputDoubleGuyou = 118;
constexpr int32_t kOutputWideRect = 119;
constexpr int32_t kOutputSemicircle = 120;
constexpr int32_t kOutputEllipse = 121;
constexpr int32_t kOutputChevron = 128;
constexpr int32_t kOutputMalta3 = 130;
constexpr int32_t kOutputMalta4 = 131;
constexpr int32_t kOutputMalta5 = 132;
constexpr int32_t kOutputMalta6 = 133;
constexpr int32_t kOutputGilbert = 134;
constexpr int32_t kOutputStereoTwice = 135;
constexpr int32_t kOutputStereoThrice = 136;
constexpr int32_t kOutputEqualAreaCylinder = 138;
constexpr int32_t kOutputQuickGlobe = 139;
constexpr int32_t kOutputEqualSquarea = 140;
constexpr int32_t kOutputSquareFish1 = 141;
constexpr int32_t kOutputSquareFish2 = 142;
constexpr int32_t kOutputGilbertGlobe = 143;
constexpr int32_t kOutputCalyx3 = 146;
constexpr int32_t kOutputCalyx4 = 147;
constexpr int32_t kOutputCalyx5 = 148;
constexpr int32_t kOutputCalyx6 = 149;
constexpr int32_t kOutputTwoCylinders = 159;
constexpr int32_t kOutputThreeCylinders = 160;
constexpr int32_t kOutputIncurvate3 = 164;
constexpr int32_t kOutputIncurvate4 = 165;
constexpr int32_t kOutputZenithNadir = 171;
constexpr int32_t kOutputHorizontalCross = 172;
constexpr int32_t kOutputSprocket4 = 251;
constexpr int32_t kOutputSprocket5 = 252;
constexpr int32_t kOutputPanini = 255;
constexpr int32_t kOutputFloret3 = 1037;
constexpr int32_t kOutputFloret4 = 1038;
constexpr int32_t kOutputFloret5 = 1039;
constexpr int32_t kOutputFloret6 = 1040;
constexpr int32_t kOutputGores18 = 1054;
constexpr int32_t kOutputUnnamedDisc = 10054;

// Output 355 draws the net chosen by the customNetOutput setting, face by
// face (the map of faces); outputs 261 and 1035 are two nets of one solid,
// and 261 exports its solid through 1035.
constexpr int32_t kOutputMapOfFaces = 355;
constexpr int32_t kOutputTwinNetA = 261;
constexpr int32_t kOutputTwinNetB = 1035;

// The geodesic nets, "geodesic 4 I 2" to "geodesic 20 I 5", and the
// sphericons, "sphericon 3/0" to "sphericon 11/5".
constexpr int32_t kOutputFirstGeodesic = 177;
constexpr int32_t kOutputLastGeodesic = 198;
constexpr int32_t kOutputFirstSphericon = 199;
constexpr int32_t kOutputLastSphericon = 246;

// The family whose closed-form inverse maps an output's points (the entry
// points of output_families.h); kFamilyNone for the nets, the flat layouts
// and the brick preview, whose points the net step or the brick grid maps.
enum OutputFamily : uint8_t {
  kFamilyNone,
  kFamilyCylindrical,   // cylindrical and pseudo-cylindrical maps
  kFamilyAzimuthal,     // discs around a pole or the view centre
  kFamilyStar,          // the star maps
  kFamilyView,          // views, lenses and the multi-view sheets
  kFamilyComplexPlane,  // maps through complex functions
  kFamilyGore,          // gores and lobes
  kFamilyDelegated,     // lookup-grid, quincuncial and shaped outputs
};

// The lookup-grid table or cache an output's inverse reads, loaded before a
// band maps its points (WarmLookupGridsFor).
enum OutputWarmUp : uint8_t {
  kWarmNothing,
  kWarmWinkelTable,           // the inverse Winkel Tripel term
  kWarmCubeFaceTable,         // the conformal cube face
  kWarmConformalSquareTable,  // the conformal square
  kWarmEqualSquareTable,      // the octahedral equal-area square
  kWarmTunableProfile,        // the tunable gores' profile cache
  kWarmRobinsonCache,         // the Robinson latitude cache
};

// What else an output is (flags of OutputEntry). kConvexArea: its mapped
// points fill one convex area of the plane, perhaps less parts of its
// outline, with one status (no regions, no tabs): the whole plane
// (rectilinear, cylindrical, Mercator, equi tall), a rectangle or band
// (equirectangular, equal-area cylinder), the square of the Peirce
// quincunx, the ellipse of Hammer and Mollweide, the sinusoid and the
// lozenge's truncated diamond.
constexpr uint8_t kRowForm = 1;  // its inverse maps a row of points at a time
constexpr uint8_t kConvexArea = 2;

// What the fov setting (--fov, in degrees) does on an output: fovUse of its
// row, which the rows of the outputs that ignore it leave out; --help and
// README.md list the outputs by it. The outputs that read it are those
// whose inverse reads fovTan, halfFovTan, tunableShape or goreCount, or the
// field of view itself (the umbrella's fold, the annulus's ring, the tetra
// tile's repeat).
enum OutputFovUse : uint8_t {
  kFovUnused,
  kFovViewAngle,   // the angle OUT spans across its shorter side (on a sheet of views, each view across its side)
  kFovCentreLine,  // from top to bottom through OUT's centre, the rectilinear view of that angle; more at the sides
  kFovScale,       // scales the picture about OUT's centre: a larger fov draws the sphere smaller
  kFovShape,       // no angle of view but a shape: the gores, their reach, how broad, the ring, the tiles
};

// What an output draws, as the program's list of outputs names it: kind of
// its row. A net is the net of a solid (the face exports take it); a layout
// is drawn on faces laid flat that fold to no solid.
enum OutputKind : uint8_t {
  kOutputKindNone,    // no output
  kOutputKindMap,     // the whole sphere on the plane: world maps, discs, stars and shapes
  kOutputKindView,    // a view about OUT's centre, spanning --fov or scaled by it
  kOutputKindViews,   // a sheet of views side by side
  kOutputKindGlobe,   // the sphere as a ball seen from outside
  kOutputKindGores,   // gores to cover a ball with
  kOutputKindNet,     // the net of a solid, to cut out and glue
  kOutputKindLayout,  // faces laid flat that fold to no solid
  kOutputKindBrick,   // the brick-built sphere
};

struct OutputEntry {
  int32_t number;
  const char* name;  // "" for a number without a name
  OutputFamily family;
  OutputWarmUp warmUp;
  uint8_t flags;
  OutputKind kind;
  // The net the output is drawn on (its generator and face map are the
  // net's, in the table of nets); net -1 for an output drawn otherwise.
  NetColumns net = {};
  OutputFovUse fovUse = kFovUnused;
};
// The per-pixel code looks rows up (the family, the warm-up): a row of 32
// bytes is indexed by a shift.
static_assert(sizeof(OutputEntry) <= 32);

// The row of an output number; a row of kFamilyNone, no name and no flags
// for a number that is no output.
const OutputEntry& OutputEntryFor(int32_t output);

inline bool OutputHasRowForm(int32_t output) { return (OutputEntryFor(output).flags & kRowForm) != 0; }
inline bool OutputDrawnOnNet(int32_t output) { return OutputEntryFor(output).net.net != -1; }
inline bool OutputAreaIsConvex(int32_t output) { return (OutputEntryFor(output).flags & kConvexArea) != 0; }
inline OutputFovUse OutputFovUseFor(int32_t output) { return OutputEntryFor(output).fovUse; }
inline OutputKind OutputKindOf(int32_t output) { return OutputEntryFor(output).kind; }

// The outputs whose directions take the squaring power map before the
// rotation (ApplyRotation): Gilbert, square fish 2 and the Gilbert globe.
inline bool OutputSquaresBeforeRotation(uint32_t output) {
  return output == uint32_t(kOutputGilbert) || output == uint32_t(kOutputSquareFish2) ||
         output == uint32_t(kOutputGilbertGlobe);
}

// The output whose net a geometry export of `output` draws: the same
// solid by its other net for kOutputTwinNetA, the output itself otherwise.
inline int32_t SolidExportOutput(int32_t output) { return output == kOutputTwinNetA ? kOutputTwinNetB : output; }
