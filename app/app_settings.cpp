/*
 * Turns the text of command-line settings into values written to the filter's ParameterBlock, and
 * builds the help and error texts for them. SettingOptions holds one option per setting, each with
 * member pointers to the field or fields it sets. ParseSettingValue checks a text against its
 * option's kind and fills a SettingValue, or explains the failure with ranges, numbering runs or
 * the nearest names. ApplySetting then writes that value through the same member pointers. Named
 * choices come from NamedChoices, which joins the projection and glue name tables with the
 * scripting terminology's names on every call.
 */
#include "app/app_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "app/command_line.h"
#include "app/projection_words.h"
#include "host/scripting_terms.h"
#include "nets/brick_palette.h"
#include "projection/names.h"
#include "projection/output_table.h"
#include "settings/enum_codes.h"
#include "settings/settings_defaults.h"
#include "ui/control_table.h"
#include "ui/export_dialogs.h"
#include "ui/ui_texts.h"

namespace {

using PB = ParameterBlock;

// A choice option carries no range: minimum and maximum stay 0, and its text is checked by name
// lookup instead.
SettingOption Choice(const char* name, SettingKind kind, int32_t PB::*field, const char* help) {
  return SettingOption{name, kind, help, nullptr, field, {}};
}
// An angle or amount takes the range of its slider in the main dialog.
SettingOption Angle(const char* name, float PB::*real, int32_t PB::*integer, int32_t sliderId, const char* hint,
                    const char* help) {
  // The descriptor is read once, when the static option table is first built, so the range follows
  // the dialog's slider and not a number kept here.
  const ControlDescriptor slider = GetControlDescriptor(sliderId);
  return SettingOption{name, SettingKind::Angle, help, real, integer, {}, double(slider.minimum),
                       double(slider.maximum), hint};
}
// Minimum and maximum are held as doubles, so ParseSettingValue compares the parsed int64_t after
// widening it to double.
SettingOption IntegerIn(const char* name, int32_t PB::*field, int32_t minimum, int32_t maximum, const char* help) {
  return SettingOption{name, SettingKind::Integer, help, nullptr, field, {}, double(minimum), double(maximum)};
}
SettingOption Boolean(const char* name, int32_t PB::*field, const char* help) {
  return SettingOption{name, SettingKind::Boolean, help, nullptr, field, {}};
}
// Colour options leave both realField and integerField null, so only the Colour branch of
// ApplySetting may touch them.
SettingOption Colour(const char* name, uint16_t PB::*r, uint16_t PB::*g, uint16_t PB::*b, const char* help) {
  return SettingOption{name, SettingKind::Colour, help, nullptr, nullptr, {r, g, b}};
}

// Lowers bytes one at a time through unsigned char, because passing a negative char to tolower is
// undefined; bytes of a multi-byte UTF-8 letter are left as they are.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the space character is trimmed; tabs and other whitespace stay. Text of spaces alone gives
// "".
std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// Base 10 only. strtoll also takes a leading sign and skips leading whitespace, but any trailing
// character fails the parse. Overflow sets ERANGE and is refused, so "99999999999999999999"
// returns false.
bool ParseInteger(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || end == text.c_str()) return false;
  *value = v;
  return true;
}

// The text must be consumed whole. "inf" and "nan" parse in strtod but fail the isfinite test.
bool ParseReal(const std::string& text, double* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // A value too small for a normal double (1e-320) underflows to a
  // denormal or zero: in range, not out of it.
  const bool underflow = errno == ERANGE && std::fabs(v) <= DBL_MIN;
  // An overflow such as "1e400" sets ERANGE with a huge result, so it fails here; LooksNumeric
  // later tells it apart from text that is no number at all.
  if ((errno != 0 && !underflow) || *end != 0 || end == text.c_str() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Text that reads as a number, whatever its size ("1e400", "-99999999999"):
// a value refused for its range, not for its form.
bool LooksNumeric(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == 0 && text.find_first_of("nNiI") == std::string::npos;
}

// Case-insensitive but untrimmed, so " on" fails. Writes *value only on success.
bool ParseBoolean(const std::string& text, int32_t* value) {
  const std::string t = Lower(text);
  if (t == "1" || t == "on" || t == "yes" || t == "true") {
    *value = 1;
    return true;
  }
  if (t == "0" || t == "off" || t == "no" || t == "false") {
    *value = 0;
    return true;
  }
  return false;
}

// "R,G,B" with 0..255 a channel, or "#rrggbb"; channels widen to 16 bits.
bool ParseColour(const std::string& text, uint16_t colour[3]) {
  // Both forms fill channels with 0..255. With "#" each two hex digits give a channel; otherwise
  // exactly three comma-separated, space-trimmed decimal parts are needed.
  int64_t channels[3] = {};
  // "#ff8000" is seven characters: "#" plus three pairs. A string of any other length starting
  // with "#" falls through to the comma form and fails there.
  if (text.size() == 7 && text[0] == '#') {
    for (int i = 0; i < 3; ++i) {
      const std::string pair = text.substr(size_t(1 + 2 * i), 2);
      if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
        return false;
      channels[i] = std::strtol(pair.c_str(), nullptr, 16);
    }
  } else {
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t comma = text.find(',', start);
      // The first two parts need a comma after them and the last must have none, so "1,2" and
      // "1,2,3,4" both fail.
      if ((i < 2) != (comma != std::string::npos)) return false;
      const std::string part = text.substr(start, i < 2 ? comma - start : std::string::npos);
      if (!ParseInteger(Trimmed(part), &channels[i]) || channels[i] < 0 || channels[i] > 255) return false;
      // After the last part comma is npos and npos + 1 wraps to 0, but the loop has ended by then,
      // so the value is never used.
      start = comma + 1;
    }
  }
  // Multiplying by 257 maps 0..255 onto 0..65535 exactly: 255 gives 65535, 128 gives 32896.
  // DefaultText divides by 257 to recover the 8-bit channel.
  for (int i = 0; i < 3; ++i) colour[i] = uint16_t(channels[i] * 257);
  return true;
}

// Kinds other than the four choice kinds all read as "value" in messages.
const char* KindNoun(SettingKind kind) {
  switch (kind) {
    case SettingKind::Input: return "input projection";
    case SettingKind::Output: return "output projection";
    case SettingKind::Glue: return "glue mode";
    case SettingKind::Grid: return "grid";
    default: return "value";
  }
}

// The command that lists the choices of a kind.
std::string ListCommandOf(SettingKind kind) {
  // Only called for Input, Output and Glue; any other kind gets the glue list command.
  return kind == SettingKind::Input ? "'orbalix list inputs'"
                                    : (kind == SettingKind::Output ? "'orbalix list outputs'" : "'orbalix list glue'");
}

// Brick colour names compare without case, "gray" as "grey".
std::string BrickColourKey(const std::string& name) {
  std::string key = Lower(Trimmed(name));
  // Each search restarts at the replaced spot; "grey" is as long as "gray", so no text is skipped.
  // "Dark Gray" and "dark grey" give the same key.
  for (size_t at = key.find("gray"); at != std::string::npos; at = key.find("gray", at)) key.replace(at, 4, "grey");
  return key;
}

// A colour mask 0..4095, "all", or a comma list of brick colour names.
bool ParseBrickColours(const std::string& text, const std::string& prefix, int32_t* mask, std::string* error) {
  int64_t number = 0;
  if (ParseInteger(Trimmed(text), &number)) {
    // A plain number is taken as the mask itself, checked against the all-colours mask, so no bit
    // above the known colours can be set.
    if (number >= 0 && number <= int64_t(kBrickAllColours)) {
      *mask = int32_t(number);
      return true;
    }
    *error = prefix + "a colour mask is a whole number from 0 to " + std::to_string(kBrickAllColours) + ", not \"" +
             text + "\"";
    return false;
  }
  // "all" is matched only after the number test, and like the names it ignores case and
  // surrounding spaces.
  if (BrickColourKey(text) == "all") {
    *mask = int32_t(kBrickAllColours);
    return true;
  }
  // Bit k-1 stands for brick colour k: naming colours 1 and 3 gives 1 | 4 = 5. A name given twice
  // sets its bit once.
  uint32_t bits = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // An empty part, as in "red,,blue" or a trailing comma, matches no colour name and fails with
    // the list of colours.
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t found = 0;
    for (int32_t k = 1; k <= kBrickColourCount && found == 0; ++k) {
      if (BrickColourKey(name) == BrickColourKey(BrickColourName(k))) found = k;
    }
    if (found == 0) {
      std::string message = prefix + "unknown brick colour \"" + Trimmed(name) + "\"; the colours are";
      for (int32_t k = 1; k <= kBrickColourCount; ++k) message += std::string(k > 1 ? ", " : " ") + BrickColourName(k);
      *error = message;
      return false;
    }
    bits |= 1u << (found - 1);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *mask = int32_t(bits);
  return true;
}

// Degrees of the grid spacings 2..7; 1 is "none".
constexpr int32_t kGridDegrees[8] = {0, 0, 5, 6, 10, 15, 30, 45};

}  // namespace

// Levenshtein distance kept in one row of b.size()+1 cells, so memory grows with b only. "kitten"
// against "sitting" gives 3: two changes and one insertion.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diagonal holds the previous row's value at column j-1, saved before row[j] is overwritten,
    // so each cell sees its upper-left neighbour.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // The three terms are a deletion (cell above), an insertion (cell to the left) and a change,
      // which costs nothing when the letters match.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Names are compared exactly by FindSettingOption, so each name here is the option text without
// its dashes, and the order here is the order help lists them in.
const std::vector<SettingOption>& SettingOptions() {
  // Slider ids of the main dialog.
  constexpr int32_t kLatitudeSlider = 37, kLongitudeSlider = 57, kSpinSlider = 39, kFovSlider = 103,
                    kTabsSlider = 59, kSharpenSlider = 61;
  // Built once on first use and kept for the life of the program; FindSettingOption returns
  // pointers into this vector, which stay valid for that reason.
  static const std::vector<SettingOption> options = {
      Choice("input", SettingKind::Input, &PB::inputProjection,
             "the projection of the panorama in IN, by name, by number or by a word of Projections below "
             "(fisheye, cube map ...)"),
      Choice("output", SettingKind::Output, &PB::outputProjection,
             "the projection to draw the panorama in, by name, by number or by a word of Projections below "
             "(little planet, fisheye ...)"),
      Choice("glue", SettingKind::Glue, &PB::glue,
             "how the drawing is blended onto the document (IN at the size of OUT), by name or number"),
      Choice("grid", SettingKind::Grid, &PB::grid2,
             "draw a grid of latitudes and longitudes this many degrees apart: none, 5, 6, 10, 15, 30 or 45"),
      Angle("latitude", &PB::latitude, &PB::latitudeInteger, kLatitudeSlider, "DEGREES",
            "the latitude that the centre of OUT shows, in degrees north: a positive value turns the view up "
            "(toward the top of an equirectangular IN), so the picture moves down; -90 looks straight down"),
      Angle("longitude", &PB::longitude, &PB::longitudeInteger, kLongitudeSlider, "DEGREES",
            "the longitude that the centre of OUT shows, in degrees east: a positive value turns the view right "
            "(toward the right of an equirectangular IN), so the picture moves left"),
      Angle("spin", &PB::spin, &PB::spinInteger, kSpinSlider, "DEGREES",
            "turns the picture about the centre of OUT, in degrees clockwise; a negative value turns it "
            "anticlockwise"),
      Angle("fov", &PB::fov, &PB::fovInteger, kFovSlider, "DEGREES",
            "the field of view, in degrees: on views such as rectilinear the angle across the shorter side of "
            "OUT; other outputs take it as a scale or a shape, or ignore it: Field of view below lists which"),
      Angle("tabs", &PB::tabs, &PB::tabsInteger, kTabsSlider, "AMOUNT",
            "the width of the glue tabs of paper-craft nets"),
      Angle("sharpen", &PB::sharpen, &PB::sharpeningInteger, kSharpenSlider, "AMOUNT",
            "how much the sampled source is sharpened"),
      Colour("backdrop", &PB::backdropRed, &PB::backdropGreen, &PB::backdropBlue,
             "the colour of OUT outside the shape of the projection (around a map, between the faces of a net), "
             "R,G,B (0-255 each) or #rrggbb; see Where OUT shows no picture below"),
      Colour("tab-colour", &PB::tabRed, &PB::tabGreen, &PB::tabBlue,
             "the colour of the glue tabs of nets, R,G,B (0-255 each) or #rrggbb; halfway between it and "
             "--backdrop is the mid colour, shown where IN has no picture of the sphere"),
      Boolean("flip", &PB::flip, "mirror the panorama left to right"),
      Boolean("transparent-gaps", &PB::transparentGaps,
              "leave transparent where OUT shows no picture (outside the shape of the projection, and where IN "
              "has no picture of the sphere) instead of the backdrop and the mid colour: in the exports, and in a "
              "render of an IN that has alpha"),
      Boolean("edges", &PB::edges, "draw the edges between the regions of the output"),
      Boolean("indicatrix", &PB::indicatrix, "draw dots that show the distortion of the projection"),
      Boolean("anamorphosis", &PB::anamorphosis, "draw the half-angle (anamorphic) variant of the output"),
      Boolean("dehalo", &PB::dehalo, "sample the source with a Gaussian instead of a sharper Lanczos kernel, "
                                     "which leaves no halos along hard edges"),
      Boolean("faces", &PB::faces, "paint the faces of a net output in the colours of their regions"),
      IntegerIn("face-size", &PB::faceSize, kMinExportSide, kMaxExportSide,
                "the size of the faces of a net in the exports that draw them, in pixels: export obj draws all "
                "the faces in one N x N texture, export faces each face on a layer N on its longer side, export "
                "facemap a map of 2N x N"),
      IntegerIn("cube-side", &PB::cubeSide, kMinExportSide, kMaxExportSide,
                "the side of each of the six square faces of export cube, in pixels"),
      IntegerIn("brick-layers", &PB::brickLayers, kMinBrickLayers, kMaxBrickLayers, "layers of the brick sphere"),
      Choice("brick-colorset", SettingKind::BrickColours, &PB::brickColorset,
             "brick colours allowed: names (black,white,red ...), all, or a mask 0-4095"),
      Boolean("brick-diffusion", &PB::brickDiffusion, "colour the bricks by error diffusion"),
      Boolean("brick-plates", &PB::brickPlates, "build the sphere of plates instead of bricks"),
      Boolean("sphere-plan", &PB::spherePlan, "export brick writes the plan of the sphere's layers (a PSD)"),
      Boolean("sphere-stats", &PB::sphereStats, "export brick writes the bricks each layer needs (an HTML page)"),
      Boolean("ldraw", &PB::ldraw, "export brick writes a model of the sphere for LDraw programs"),
      IntegerIn("preview-quality", &PB::previewQuality, 1, ChoiceItemCount(kIdQualityCombo),
                "quality of the dialog's preview, kept in saved settings files: 1 good, 2 better, 3 best "
                "(renders always take the best)"),
  };
  return options;
}

namespace {

// "%g" keeps six significant digits and drops trailing zeros: 120 prints "120" and 0.5 prints
// "0.5".
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Falls back to the bare number when no named choice has it.
std::string ChoiceName(SettingKind kind, int32_t number) {
  for (const NamedChoice& choice : NamedChoices(kind)) {
    if (choice.number == number) return choice.name;
  }
  return std::to_string(number);
}

// Inverse of ParseBrickColours: mask 5 names colours 1 and 3, lowered and joined by commas with no
// spaces. The all-colours mask prints "all" and 0 prints "0", so each output parses back to the
// same mask.
std::string BrickColourNames(int32_t mask) {
  if (uint32_t(mask) == kBrickAllColours) return "all";
  std::string names;
  for (int32_t k = 1; k <= kBrickColourCount; ++k) {
    if ((uint32_t(mask) >> (k - 1)) & 1u) names += (names.empty() ? "" : ",") + Lower(BrickColourName(k));
  }
  return names.empty() ? "0" : names;
}

// The filter's default of the option's setting, as the option would take it.
std::string DefaultText(const SettingOption& option) {
  // The default block is filled once by SetDefaultSettings and then only read.
  static const ParameterBlock defaults = [] {
    ParameterBlock block{};
    SetDefaultSettings(&block);
    return block;
  }();
  switch (option.kind) {
    case SettingKind::Input:
    case SettingKind::Output:
    case SettingKind::Glue:
    case SettingKind::Grid:
      // Choice defaults show by name where one exists, so help shows a name the option also
      // accepts.
      return ChoiceName(option.kind, defaults.*option.integerField);
    case SettingKind::Angle:
      return NumberText(defaults.*option.realField);
    case SettingKind::Integer:
      return std::to_string(defaults.*option.integerField);
    case SettingKind::Boolean:
      return defaults.*option.integerField != 0 ? "on" : "off";
    case SettingKind::Colour: {
      std::string text;
      // Dividing by 257 undoes the widening of ParseColour, so a default of 65535 shows as 255.
      for (int i = 0; i < 3; ++i) text += (i ? "," : "") + std::to_string((defaults.*option.colourFields[i]) / 257);
      return text;
    }
    case SettingKind::BrickColours:
      return BrickColourNames(defaults.*option.integerField);
  }
  return "";
}

}  // namespace

// Both ends go through NumberText, so a range of 0 to 180 prints "0 to 180".
std::string SettingRangeText(const SettingOption& option) {
  return NumberText(option.minimum) + " to " + NumberText(option.maximum);
}

// Only Angle and Integer options show a range. With a range of 0 to 180 and a default of 120 the
// tail reads " (0 to 180; default 120)"; other kinds show only the default.
std::string SettingHelp(const SettingOption& option) {
  const bool ranged = option.kind == SettingKind::Angle || option.kind == SettingKind::Integer;
  return std::string(option.help) + " (" + (ranged ? SettingRangeText(option) + "; " : "") + "default " +
         DefaultText(option) + ")";
}

namespace {

// What --fov does on the outputs of one value of the output table's
// field-of-view column, and what the angle spans there; null past the last.
const char* FieldOfViewSays(OutputFovUse use) {
  // Returning null for any value with no case below is what ends the loop in FieldOfViewListLines.
  switch (use) {
    case kFovUnused: return "Every other output ignores --fov.";
    case kFovViewAngle:
      return "Views: --fov is the angle that OUT spans across its shorter side; on the sheets of views, the angle "
             "that each view spans across its side:";
    case kFovCentreLine:
      return "Views wider at the sides: from top to bottom through the centre of OUT they show what rectilinear "
             "shows at the same --fov (a wide OUT spans the angle from top to bottom there), and more than it "
             "towards the sides:";
    case kFovScale:
      return "Scaled: a larger --fov draws the sphere smaller about the centre of OUT, showing more of it, by each "
             "projection's own measure (stereographic spans about 180 degrees across the shorter side of OUT at "
             "--fov 90 and about 286 at the default 120, a little planet when it looks straight down):";
    case kFovShape:
      return "Shapes: --fov is no angle of view but sets the shape: how many gores (a fifth of --fov, at least 3), "
             "how far the gores reach from the pole, how broad the solid is (the ellipsoid is a sphere at 90), how "
             "wide the ring is (a full disc at 180), how many times the tile repeats:";
  }
  return nullptr;
}

}  // namespace

// Sentences are indented two spaces and the output names four, so the names sit beneath the
// sentence that applies to them.
std::vector<std::string> FieldOfViewListLines() {
  constexpr size_t kSaysIndent = 2, kNamesIndent = 4;
  const std::vector<NamedChoice> outputs = NamedChoices(SettingKind::Output);
  std::vector<std::string> lines;
  auto add = [&](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
  // Walks the uses from the one after kFovUnused up to the first that FieldOfViewSays does not
  // know, so a new use is listed once it gets a sentence there.
  for (int32_t use = kFovUnused + 1; FieldOfViewSays(OutputFovUse(use)) != nullptr; ++use) {
    std::vector<std::string> names;
    for (const NamedChoice& output : outputs) {
      if (OutputFovUseFor(output.number) == use) names.push_back(output.name);
    }
    // A use that no named output has gets no sentence, so no heading is printed over an empty
    // list.
    if (names.empty()) continue;
    add(HelpParagraphLines(FieldOfViewSays(OutputFovUse(use)), kSaysIndent));
    add(HelpListLines(names, kNamesIndent));
  }
  // The kFovUnused sentence always closes the list, whether or not any output ignores the angle.
  add(HelpParagraphLines(FieldOfViewSays(kFovUnused), kSaysIndent));
  return lines;
}

// Exact, case-sensitive match against the option names; null when none matches.
const SettingOption* FindSettingOption(const std::string& name) {
  for (const SettingOption& option : SettingOptions()) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

namespace {

// A Windows-1252 text (the terminology's) as UTF-8.
std::string Utf8FromWindows1252(const char* text) {
  // 0x80..0x9F; 0 where the code page leaves the byte undefined.
  static constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Bytes below 0x80 copy through unchanged, and 0xA0..0xFF keep their value as the code point.
  // Only 0x80..0x9F go through the table.
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    const uint8_t byte = uint8_t(*p);
    uint32_t code = byte;
    // Bytes the table marks 0 become U+FFFD, the Unicode replacement character, so no undefined
    // byte reaches the output raw.
    if (byte >= 0x80 && byte < 0xA0) code = kHigh[byte - 0x80] != 0 ? kHigh[byte - 0x80] : 0xFFFD;
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The scripting terminology's names of the inputs, outputs and glue modes
// are what recorded actions show; each is added to the choice its code
// stands for, unless it is the own name of that or another choice (which
// the name then stands for).
void AddRecordedNames(SettingKind kind, std::vector<NamedChoice>* choices) {
  // Grid and other kinds return before any lookup, so they never get recorded names.
  FourCC type = 0;
  switch (kind) {
    case SettingKind::Input: type = kInputEnumType; break;
    case SettingKind::Output: type = kOutputEnumType; break;
    case SettingKind::Glue: type = kGlueEnumType; break;
    default: return;
  }
  const ScriptingEnumeration* terms = FindScriptingEnumeration(type);
  if (terms == nullptr) return;
  // Names compare without case; each is lowered once (every program start
  // looks up all three lists).
  std::set<std::string> ownNames;
  // Own names are collected before any name is added, so a terminology name equal to any own name
  // of the kind, under any number, is skipped.
  for (const NamedChoice& choice : *choices) ownNames.insert(Lower(choice.name));
  std::set<std::pair<int32_t, std::string>> recorded;  // number, lowered name
  for (int32_t i = 0; i < terms->count; ++i) {
    int32_t number = 0;
    // Entries whose code does not map to a choice number are skipped.
    if (!EnumKeyToIndex(type, terms->entries[i].code, &number)) continue;
    // A null name is read as empty and skipped, and so is a name of spaces alone.
    const std::string name = Trimmed(Utf8FromWindows1252(terms->entries[i].name ? terms->entries[i].name : ""));
    if (name.empty()) continue;
    std::string lowered = Lower(name);
    // Repeats that differ only in case are added once per number.
    if (ownNames.count(lowered) != 0 || recorded.count({number, lowered}) != 0) continue;
    bool added = false;
    // Every choice with the number gets the name, in case a number appears more than once in the
    // list.
    for (NamedChoice& choice : *choices) {
      if (choice.number != number) continue;
      choice.recordedNames.push_back(name);
      added = true;
    }
    // Marked as recorded only when some choice took it, so a name for an unknown number never
    // blocks a later entry.
    if (added) recorded.emplace(number, std::move(lowered));
  }
}

}  // namespace

// Rebuilt on every call, terminology names included, so callers that loop over names call it once
// and keep the vector.
std::vector<NamedChoice> NamedChoices(SettingKind kind) {
  std::vector<NamedChoice> choices;
  auto add = [&](int32_t number, const char* name) {
    // Numbers whose name is null, empty or spaces alone are left out, so only named numbers can be
    // chosen by number or listed.
    const std::string text = Trimmed(name ? name : "");
    if (!text.empty()) choices.push_back(NamedChoice{number, text, {}});
  };
  switch (kind) {
    case SettingKind::Input:
      for (int32_t n = 1; n <= 29; ++n) add(n, InputProjectionName(n));
      break;
    case SettingKind::Output:
      for (int32_t n = 1; n <= 262; ++n) add(n, OutputProjectionName(n));
      // Named numbers above the main run come from this list, not from the loop, so an output only
      // counts as named if its number is in one of the two.
      for (int32_t n : {1037, 1038, 1039, 1040, 10053}) add(n, OutputProjectionName(n));
      break;
    case SettingKind::Glue:
      for (int32_t n = 1; n <= 62; ++n) add(n, GlueModeName(n));
      break;
    case SettingKind::Grid: {
      const ScriptingEnumeration* grid = FindScriptingEnumeration(kGridEnumType);
      // Grid numbers count from 1 in the terminology's order; a missing enumeration leaves no grid
      // names.
      for (int32_t i = 0; grid && i < grid->count; ++i) add(i + 1, grid->entries[i].name);
      break;
    }
    default:
      break;
  }
  // Recorded names are added after all own names are in place, which the own-name check in
  // AddRecordedNames needs.
  AddRecordedNames(kind, &choices);
  return choices;
}

// Returns 0 on no match, and 0 is never a choice number, so callers treat 0 as failure.
int32_t LookUpChoice(SettingKind kind, const std::string& text) {
  const std::vector<NamedChoice> choices = NamedChoices(kind);
  const std::string wanted = Lower(Trimmed(text));
  for (const NamedChoice& choice : choices) {
    if (Lower(choice.name) == wanted) return choice.number;
  }
  for (const NamedChoice& choice : choices) {
    for (const std::string& name : choice.recordedNames) {
      if (Lower(name) == wanted) return choice.number;
    }
  }
  // The word table gets the lowered, trimmed text and comes after both name passes, so a real name
  // always wins over a word.
  if (const int32_t worded = ChoiceOfWord(kind, wanted)) return worded;
  int64_t number = 0;
  // Number text goes through ParseInteger on the lowered text: "+12" and "12" give the same
  // number, "12.0" fails.
  if (!ParseInteger(wanted, &number)) return 0;
  // Grid numbers are read as degrees, not as choice numbers: "15" gives choice 5, "0" gives 1
  // (none), and "7" matches no spacing and returns 0.
  if (kind == SettingKind::Grid) {
    // A grid is given by its spacing in degrees; 0 is none.
    if (number == 0) return 1;
    for (int32_t i = 2; i < 8; ++i) {
      if (kGridDegrees[i] == number) return i;
    }
    return 0;
  }
  // A number counts only if a named choice carries it, so an unnamed number inside the range is
  // refused.
  for (const NamedChoice& choice : choices) {
    if (choice.number == number) return choice.number;
  }
  return 0;
}

// Input, Output and Glue use short nouns here; other kinds take the noun from KindNoun.
std::string ChoiceInWords(SettingKind kind, int32_t number) {
  const char* noun = kind == SettingKind::Input    ? "input"
                     : kind == SettingKind::Output ? "output"
                     : kind == SettingKind::Glue   ? "glue mode"
                                                   : KindNoun(kind);
  std::string words = std::string(noun) + " " + std::to_string(number);
  for (const NamedChoice& choice : NamedChoices(kind)) {
    if (choice.number == number) return words + " (" + choice.name + ")";
  }
  return words;
}

// Every choice's own name, recorded names and words from the word table compete, and the original
// spelling is returned though the score uses lowered text.
std::vector<std::string> NearestChoiceNames(SettingKind kind, const std::string& text, size_t count) {
  const std::string wanted = Lower(Trimmed(text));
  struct Scored {
    size_t score;
    std::string name;
  };
  std::vector<Scored> scored;
  for (const NamedChoice& choice : NamedChoices(kind)) {
    std::vector<std::string> names = {choice.name};
    names.insert(names.end(), choice.recordedNames.begin(), choice.recordedNames.end());
    for (const std::string& word : WordsOfChoice(kind, choice.number)) names.push_back(word);
    for (const std::string& original : names) {
      const std::string name = Lower(original);
      // A name that holds the text, or is held by it, comes before the rest.
      const bool contains = !wanted.empty() && (name.find(wanted) != std::string::npos ||
                                                wanted.find(name) != std::string::npos);
      // Containment puts a name ahead of every other: for "planet", "little planet" scores 0 + 7 =
      // 7, while a name three edits away that does not contain it scores 1003. Empty text gives no
      // containment, so the distance alone orders the names.
      scored.push_back(Scored{(contains ? 0 : 1000) + EditDistance(wanted, name), original});
    }
  }
  // stable_sort keeps table order among equal scores, so ties list in NamedChoices order.
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
  std::vector<std::string> names;
  for (size_t i = 0; i < scored.size() && i < count; ++i) names.push_back(scored[i].name);
  return names;
}

// Numbers are sorted and duplicates removed first, so choices sharing a number or coming out of
// order still give clean runs.
std::string ChoiceNumbersText(SettingKind kind) {
  // Runs of consecutive numbers, "1 to 260", "262", ...
  std::vector<std::string> runs;
  const std::vector<NamedChoice> choices = NamedChoices(kind);
  std::vector<int32_t> numbers;
  for (const NamedChoice& choice : choices) numbers.push_back(choice.number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  // j walks while the next number is one more: {1,2,3,5,7,8} gives "1 to 3", "5" and "7 to 8".
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    runs.push_back(std::to_string(numbers[i]) + (j > i ? " to " + std::to_string(numbers[j]) : ""));
    i = j + 1;
  }
  std::string text;
  // The last run is joined with " and ", the others with ", ": "1 to 3, 5 and 7 to 8".
  for (size_t i = 0; i < runs.size(); ++i) text += (i == 0 ? "" : (i + 1 == runs.size() ? " and " : ", ")) + runs[i];
  return text;
}

// value->option is set before any check, so ApplySetting can use it; on failure the other fields
// of *value are left as they happen to be.
bool ParseSettingValue(const SettingOption& option, const std::string& text, SettingValue* value, std::string* error) {
  value->option = &option;
  const std::string prefix = std::string("--") + option.name + ": ";
  switch (option.kind) {
    case SettingKind::Input:
    case SettingKind::Output:
    case SettingKind::Glue:
    case SettingKind::Grid: {
      // A match by name, word or number ends here; the rest only builds the error.
      value->integer = LookUpChoice(option.kind, text);
      if (value->integer != 0) return true;
      int64_t number = 0;
      // A number that names no choice gets the list of valid numbers. Grid numbers are degrees, so
      // an unknown one gets the nearest names instead.
      if (option.kind != SettingKind::Grid && ParseInteger(Trimmed(text), &number)) {
        *error = prefix + "no " + KindNoun(option.kind) + " is numbered " + Trimmed(text) + "; they are numbered " +
                 ChoiceNumbersText(option.kind) + " (" + ListCommandOf(option.kind) + " lists them)";
        return false;
      }
      // The text is quoted untrimmed, as the user typed it, while the lookup compared it trimmed.
      std::string message = prefix + "unknown " + KindNoun(option.kind) + " \"" + text + "\"; nearest names:";
      const std::vector<std::string> nearest = NearestChoiceNames(option.kind, text, 5);
      for (size_t i = 0; i < nearest.size(); ++i) message += (i ? ", \"" : " \"") + nearest[i] + "\"";
      if (option.kind != SettingKind::Grid) message += " (" + ListCommandOf(option.kind) + " lists them all)";
      *error = message;
      return false;
    }
    case SettingKind::Angle: {
      const std::string range = "(from " + SettingRangeText(option) + ")";
      // A number ParseReal refuses for its size reads as out of range; anything else reads as not
      // a number.
      if (!ParseReal(text, &value->real)) {
        *error = prefix + (LooksNumeric(text) ? "out of range: \"" + text + "\" " + range
                                              : "not a number: \"" + text + "\"");
        return false;
      }
      // Both ends are inclusive and compared in double, so a value equal to the slider's minimum
      // or maximum is accepted.
      if (value->real >= option.minimum && value->real <= option.maximum) return true;
      *error = prefix + "out of range: \"" + text + "\" " + range;
      return false;
    }
    case SettingKind::Integer: {
      int64_t v = 0;
      // Checked in int64_t and double before narrowing, so the int32_t cast only ever sees a value
      // inside the option's range.
      if (ParseInteger(text, &v) && double(v) >= option.minimum && double(v) <= option.maximum) {
        value->integer = int32_t(v);
        return true;
      }
      const std::string range = SettingRangeText(option);
      *error = prefix + (LooksNumeric(text) ? "out of range: \"" + text + "\" (a whole number from " + range + ")"
                                            : "not a whole number from " + range + ": \"" + text + "\"");
      return false;
    }
    case SettingKind::BrickColours:
      // Reuses the "--name: " prefix so brick colour messages match the other options.
      return ParseBrickColours(text, prefix, &value->integer, error);
    case SettingKind::Boolean:
      if (ParseBoolean(text, &value->integer)) return true;
      *error = prefix + "expected on or off, not \"" + text + "\"";
      return false;
    case SettingKind::Colour:
      if (ParseColour(text, value->colour)) return true;
      *error = prefix + "expected R,G,B with 0-255 a channel or #rrggbb, not \"" + text + "\"";
      return false;
  }
  return false;
}

// Needs value.option to be set, as ParseSettingValue does; a default-built SettingValue has it
// null.
void ApplySetting(const SettingValue& value, ParameterBlock* block) {
  const SettingOption& option = *value.option;
  switch (option.kind) {
    case SettingKind::Angle:
      // An angle sets both twins: the float exactly, as far as float holds it, and the integer
      // field rounded.
      block->*option.realField = float(value.real);
      // lround rounds halves away from zero: 12.5 stores 13 and -12.5 stores -13.
      block->*option.integerField = int32_t(std::lround(value.real));
      break;
    case SettingKind::Colour:
      for (int i = 0; i < 3; ++i) block->*option.colourFields[i] = value.colour[i];
      break;
    default:
      block->*option.integerField = value.integer;
      break;
  }
}
