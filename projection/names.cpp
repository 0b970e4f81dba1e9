// The keywords of the outputs and the names of the glue modes and the inputs;
// the output names stand in the output table (output_table.cpp).
#include "projection/names.h"

#include <cstddef>

#include "projection/output_nets.h"
#include "projection/output_table.h"
#include "render/glue_modes.h"

namespace {

// Glue modes 1..62 at index mode - 1.
constexpr const char* kGlueNames[] = {
    "normal",  // 1
    "procedural +",  // 2
    "procedural -",  // 3
    "difference",  // 4
    "lighten",  // 5
    "darken",  // 6
    "add",  // 7
    "subtract",  // 8
    "multiply",  // 9
    "screen",  // 10
    "hard light",  // 11
    "overlay",  // 12
    "superlay",  // 13
    "exclusion",  // 14
    "color",  // 15
    "luminance",  // 16
    "linear light",  // 17
    "pin light",  // 18
    "spin light",  // 19
    "vivid a",  // 20
    "vivid b",  // 21
    "saturation",  // 22
    "hue",  // 23
    "similarity",  // 24
    "cross",  // 25
    "hard diff",  // 26
    "soft light",  // 27
    "bright",  // 28
    "dim",  // 29
    "dodge",  // 30
    "burn",  // 31
    "ace",  // 32
    "king",  // 33
    "queen",  // 34
    "jack",  // 35
    "and",  // 36
    "or",  // 37
    "xor",  // 38
    "multibright",  // 39
    "hot",  // 40
    "cold",  // 41
    "wet",  // 42
    "dry",  // 43
    "up",  // 44
    "down",  // 45
    "wax",  // 46
    "wane",  // 47
    "north",  // 48
    "south",  // 49
    "east",  // 50
    "west",  // 51
    "hard mix",  // 52
    "frontal",  // 53
    "parietal",  // 54
    "temporal",  // 55
    "occipital",  // 56
    "limbic",  // 57
    "dextrous",  // 58
    "sinister",  // 59
    "anterior",  // 60
    "posterior",  // 61
    "screendim",  // 62
};
// Fixes the table at 62 names, the range GlueModeName reads as mode - 1, so adding or dropping a
// name stops the build until this count changes with it.
static_assert(sizeof(kGlueNames) / sizeof(kGlueNames[0]) == 62);

// One input projection: its dialog text and its four-character scripting code, found together at
// index input - 1.
struct InputEntry {
  const char* name;
  const char* code;
};

// Inputs 1..29 at index input - 1. The codes skip "Qi17": from input 17 on
// they run one ahead of the number.
constexpr InputEntry kInputs[] = {
    {"equirectangular", "Qi01"},
    {"mirror ball", "Qi02"},
    {"polar", "Qi03"},
    {"orthographic", "Qi04"},
    {"cylindrical", "Qi05"},
    {"ellipsoid", "Qi06"},
    {"Mollweide", "Qi07"},
    {"circular 180", "Qi08"},
    {"full-frame 180", "Qi09"},
    {"one cube face", "Qi10"},
    {"tiling cube face", "Qi11"},
    {"gores: 12", "Qi12"},
    {"half-equi", "Qi13"},
    {"Nicolosi", "Qi14"},
    {"stereographic", "Qi15"},
    {"quarter-equi", "Qi16"},
    {"Robinson", "Qi18"},
    {"mylar", "Qi19"},
    {"gores: 12 radial", "Qi20"},
    {"Mercator", "Qi21"},
    {"Lagrange", "Qi22"},
    {"Winkel Tripel", "Qi23"},
    {"Hammer", "Qi24"},
    {"equal-area cylinder", "Qi25"},
    {"gores: 6", "Qi26"},
    {"zenith & nadir", "Qi27"},
    {"horizontal cross", "Qi28"},
    {"vertical cross", "Qi29"},
    {"soccer", "Qi30"},
};
// Keeps the table at the 29 entries that InputProjectionName and InputProjectionCode allow with
// their literal bound of 29.
static_assert(sizeof(kInputs) / sizeof(kInputs[0]) == 29);

// One output number with one keyword. Each number appears at most once in kFixedKeywords, so the
// first match is the only one; several numbers may share a word such as "globe".
struct KeywordEntry {
  uint32_t output;
  const char* keyword;
};

// Keywords of single outputs, tested first.
constexpr KeywordEntry kFixedKeywords[] = {
    {3, "azimuthal"},
    {5, "ball"},
    {14, "gnomonic"},
    {16, "conformal"},
    {22, "labrys"},
    {25, "cuboctahedron"},
    {26, "deltoidal icosatetrahedron"},
    {27, "pentagonal icosatetrahedron"},
    {28, "small rhombicuboctahedron"},
    {29, "rhombic tricontahedron"},
    {30, "truncated icosahedron"},
    {31, "icosidodecahedron"},
    {32, "snub cube"},
    {33, "deltoidal hexecontehedron"},
    {34, "small rhombicosidodecahedron"},
    {35, "globe"},
    {36, "globe"},
    {37, "globe"},
    {38, "globe"},
    {41, "origami"},
    {42, "origami"},
    {43, "film"},
    {44, "tetrahedron 5-compound"},
    {45, "Lego"},
    {47, "icosahedron"},
    {53, "globe"},
    {54, "dodecadodecahedron"},
    {55, "great icosadodecahedron"},
    {59, "ring"},
    {61, "globe"},
    {62, "loximuthal"},
    {64, "tessellation"},
    {86, "isometric"},
    {88, "orthoapsidal"},
    {139, "orthographic"},
    {140, "equal-area"},
};

// Outputs whose keyword is "conformal", tested after the fixed ones.
constexpr uint32_t kConformalOutputs[] = {
    51,  65,  66,  67,  68,  69,  83,  84,  87,  89,  90,  91,  92,  93,  94,  95,  96,  97,
    98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
    116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133,
    135, 136, 137, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158,
    162, 163, 166, 167, 251, 252, 1037, 1038, 1039, 1040,
};

// The sphericon outputs ("sphericon 3/0" to "sphericon 11/5"), the outputs
// whose nets are the sphericon nets of the catalogue.
bool IsSphericonOutputNumber(uint32_t output) {
  // Both bounds are inclusive and come from the net constants.
  return output >= uint32_t(kOutputFirstSphericon) && output <= uint32_t(kOutputLastSphericon);
}

}  // namespace

// The name is whatever the output table's entry for this number holds.
const char* OutputProjectionName(int32_t output) { return OutputEntryFor(output).name; }

// Each enumerator has its own word. The return after the switch covers an integer cast to
// OutputKind that matches none of them.
const char* OutputKindName(OutputKind kind) {
  switch (kind) {
    case kOutputKindNone: return "";
    case kOutputKindMap: return "map";
    case kOutputKindView: return "view";
    case kOutputKindViews: return "views";
    case kOutputKindGlobe: return "globe";
    case kOutputKindGores: return "gores";
    case kOutputKindNet: return "net";
    case kOutputKindLayout: return "layout";
    case kOutputKindBrick: return "brick";
  }
  return "";
}

// The tests run in a fixed order and the first hit wins: the fixed list, then the conformal list,
// then the sphericon range. Output 35 gives "globe" and 65 gives "conformal". A number in none of
// them, such as 2, gives "". Both lists are scanned linearly on every call.
const char* OutputProjectionKeyword(uint32_t output) {
  for (const KeywordEntry& e : kFixedKeywords) {
    if (e.output == output) return e.keyword;
  }
  for (uint32_t n : kConformalOutputs) {
    if (n == output) return "conformal";
  }
  if (IsSphericonOutputNumber(output)) return "sphericon";
  return "";
}

const char* GlueModeName(int32_t mode) {
  // The table starts at "normal", so index mode - 1 holds while kGlueNormal is 1 and
  // kGlueModeCount is 62, the count the static_assert fixes.
  if (mode < kGlueNormal || mode > kGlueModeCount) return "";
  return kGlueNames[mode - 1];
}

const char* InputProjectionName(int32_t input) {
  // Because of the skipped code, input 17 gives "Robinson" here and "Qi18" from
  // InputProjectionCode.
  if (input < 1 || input > 29) return "";
  return kInputs[input - 1].name;
}

const char* InputProjectionCode(int32_t input) {
  // The same bound as the name lookup, so a number has a code exactly when it has a name.
  if (input < 1 || input > 29) return "";
  return kInputs[input - 1].code;
}
