// The control table and the layout of the main dialog, against transcriptions
// of their own: every id's kind, partner, range, icon and label, and every
// layout rectangle (read from a copy of the layout data kept beside the test).
#include "ui/control_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ui/dialog_geometry.h"
#include "ui/dialog_templates.h"
#include "ui/ui_texts.h"

namespace {

// The function reads a whole file from the tests' data folder. A missing file yields an empty
// string, which the size checks of the tests that use it reject.
std::string ReadData(const char* name) {
  std::ifstream in(std::string(ORBALIX_SOURCE_DIR "/tests/ui/data/") + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "id: left, top, right, bottom; ..." as kept in the data file.
std::map<int32_t, ItemRect> ParseLayout(const std::string& text) {
  std::map<int32_t, ItemRect> rects;
  std::stringstream s(text);
  std::string entry;
  // Entries are split on ';'. One that does not scan all five numbers is skipped, and a later
  // entry with the same id replaces an earlier one.
  while (std::getline(s, entry, ';')) {
    int id = 0, l = 0, t = 0, r = 0, b = 0;
    if (std::sscanf(entry.c_str(), " %d: %d, %d, %d, %d", &id, &l, &t, &r, &b) == 5) rects[id] = ItemRect{l, t, r, b};
  }
  return rects;
}

// A slider, its partner edit, and the range the two share.
struct SliderCase {
  int32_t slider;
  int32_t edit;
  int32_t minimum;
  int32_t maximum;
};
// These are the six slider pairs. Both ids of a pair get the same descriptor.
constexpr SliderCase kSliders[] = {
    {37, 86, -90, 90}, {57, 91, -180, 180}, {39, 85, -180, 180}, {103, 104, 0, 180}, {59, 92, 0, 100}, {61, 93, 0, 100},
};

struct ButtonCase {
  int32_t id;
  const char* text;
  int32_t icon;
};
// These are the bitmap buttons, each with its template text and icon number.
constexpr ButtonCase kBitmapButtons[] = {
    {9, "Little Planet", 247},
    {13, "A", 231},
    {15, "Z", 236},
    {26, "&Save", 241},
    {32, "+", 5},
    {33, "-", 169},
    {35, "&Load", 240},
    {40, "PSD with size", 232},
    {46, "C&onstrained", 229},
    {64, "L&ego", 230},
    {65, "Cu&be", 233},
    {72, "&Dice", 237},
    {74, "&Undo", 242},
    {75, "r&eset", 225},
    {81, "B", 231},
    {83, "F&acet", 234},
    {94, "A", 231},
    {97, "B", 231},
    {99, "A", 235},
    {110, "A", 231},
};

struct LabelCase {
  int32_t id;
  const char* text;
  int32_t alignment;  // 1 left, 0 right, 2 centred
};
// These are the labels, each with the text and alignment its descriptor carries.
constexpr LabelCase kLabels[] = {
    {36, "Latitude", 0},
    {56, "Longitude", 0},
    {38, "Spin", 0},
    {102, "FOV", 0},
    {58, "Tabs", 0},
    {82, "Sharpen", 0},
    {60, "Tab color", 0},
    {62, "Background color", 0},
    {53, "Preview", 0},
    {41, "Grid", 0},
    {22, "Input", 0},
    {50, "Output", 0},
    {70, "Glue", 0},
    {31, "Auto preview", 1},
    {49, "Flip", 1},
    {54, "Faces", 1},
    {116, "Transparent gaps", 1},
    {23, "Indicatrix", 1},
    {117, "Edges ", 1},
    {79, "Anamorph", 1},
    {84, "De-halo", 1},
};

// These are the ids of the checkbox, combo and memory dot kinds. kDots is listed in the order of
// kMemoryDotIds.
const int32_t kCheckboxes[] = {30, 48, 105, 90, 71, 118, 28, 4};
const int32_t kCombos[] = {52, 21, 12, 51, 73};
const int32_t kDots[] = {10, 47, 113, 112, 111, 108, 80, 78, 27, 6,  29, 20, 68,
                         66, 42, 87,  77,  44,  24,  88, 95, 89, 19, 14, 16};

// Every id 0..199 and the kind it must report.
std::map<int32_t, int32_t> ExpectedKinds() {
  // Later assignments win, so the single ids set at the end take their kind over any table above.
  // Every id absent from the map must report kKindNone.
  std::map<int32_t, int32_t> kinds;
  for (const SliderCase& s : kSliders) {
    kinds[s.slider] = kKindSlider;
    kinds[s.edit] = kKindSliderEdit;
  }
  for (const ButtonCase& b : kBitmapButtons) kinds[b.id] = kKindBitmapButton;
  for (const LabelCase& l : kLabels) kinds[l.id] = kKindLabel;
  for (int32_t id : kCheckboxes) kinds[id] = kKindCheckbox;
  for (int32_t id : kCombos) kinds[id] = kKindCombo;
  for (int32_t id : kDots) kinds[id] = kKindMemoryDot;
  kinds[2] = kinds[3] = kKindPushButton;
  kinds[7] = kinds[8] = kKindColour;
  kinds[25] = kKindIcon;
  kinds[98] = kKindDotThumbnail;
  kinds[76] = kKindLabel;
  return kinds;
}

TEST(ControlTable, EveryIdHasItsKind) {
  const std::map<int32_t, int32_t> kinds = ExpectedKinds();
  // The range runs past both ends, so negative ids and ids beyond the table are checked too.
  for (int32_t id = -3; id < 260; ++id) {
    const auto it = kinds.find(id);
    EXPECT_EQ(GetControlKind(id), it == kinds.end() ? kKindNone : it->second) << "id " << id;
  }
  EXPECT_EQ(GetControlKind(kIdPreview), kKindNone);
  EXPECT_EQ(GetControlKind(kIdZoomText), kKindNone);
  EXPECT_EQ(GetControlKind(65535), kKindNone);
}

// Both the slider's id and the edit's id return one descriptor, with the slider as mainId and the
// edit as editId, the shared range, track bitmap 177 and no icon.
TEST(ControlTable, SliderPairsShareOneEntryWithTheirRange) {
  for (const SliderCase& s : kSliders) {
    for (int32_t id : {s.slider, s.edit}) {
      const ControlDescriptor d = GetControlDescriptor(id);
      EXPECT_EQ(d.kind, kKindSlider) << id;
      EXPECT_EQ(d.mainId, s.slider) << id;
      EXPECT_EQ(d.editId, s.edit) << id;
      EXPECT_EQ(d.minimum, s.minimum) << id;
      EXPECT_EQ(d.maximum, s.maximum) << id;
      EXPECT_EQ(d.trackBitmap, 177) << id;
      EXPECT_EQ(d.icon, -1) << id;
    }
  }
}

TEST(ControlTable, ButtonsCarryTheirIconsAndTemplateTexts) {
  for (const ButtonCase& b : kBitmapButtons) {
    const ControlDescriptor d = GetControlDescriptor(b.id);
    EXPECT_EQ(d.icon, b.icon) << b.id;
    EXPECT_EQ(d.editId, kNoControl) << b.id;
    EXPECT_STREQ(ControlTemplateText(b.id), b.text) << b.id;
  }
  EXPECT_STREQ(ControlTemplateText(kIdOk), "&OK");
  EXPECT_STREQ(ControlTemplateText(kIdCancel), "&Cancel");
  // The colour buttons reach their tooltip texts through label numbers 35 and 36.
  EXPECT_EQ(GetControlDescriptor(kIdTabColour).label, 35);
  EXPECT_EQ(GetControlDescriptor(kIdBackdropColour).label, 36);
  EXPECT_STREQ(GetUiLabel(GetControlDescriptor(kIdTabColour).label), "Choose the tab color.");
  EXPECT_STREQ(GetUiLabel(GetControlDescriptor(kIdBackdropColour).label), "Choose the backdrop color.");
}

// For labels, the minimum field carries the alignment.
TEST(ControlTable, LabelsDrawTheirTextsWithTheirAlignment) {
  for (const LabelCase& l : kLabels) {
    const ControlDescriptor d = GetControlDescriptor(l.id);
    EXPECT_STREQ(GetUiLabel(d.label), l.text) << l.id;
    EXPECT_EQ(d.minimum, l.alignment) << l.id;
  }
}

// Ids with no entry, negative and large ones included, get a descriptor with no partners, no
// bitmaps or icon, label 0 and the range 0 to 100.
TEST(ControlTable, DefaultsForIdsWithoutEntry) {
  for (int32_t id : {0, 1, 5, 17, 18, 34, 119, 150, 199, 2000, -1}) {
    const ControlDescriptor d = GetControlDescriptor(id);
    EXPECT_EQ(d.editId, kNoControl);
    EXPECT_EQ(d.mainId, kNoControl);
    EXPECT_EQ(d.kind, kKindNone);
    EXPECT_EQ(d.trackBitmap, -1);
    EXPECT_EQ(d.spareBitmaps[0], -1);
    EXPECT_EQ(d.spareBitmaps[1], -1);
    EXPECT_EQ(d.icon, -1);
    EXPECT_EQ(d.label, 0);
    EXPECT_EQ(d.minimum, 0);
    EXPECT_EQ(d.maximum, 100);
  }
}

// Over kinds -1 to 29, only 11, 12 and 13 count as combos, and only 0, 18, 25 and 26 count as
// press-and-hold.
TEST(ControlTable, KindPredicates) {
  for (int32_t kind = -1; kind < 30; ++kind) {
    EXPECT_EQ(IsComboKind(kind), kind == 11 || kind == 12 || kind == 13) << kind;
    EXPECT_EQ(IsPressAndHoldKind(kind), kind == 0 || kind == 18 || kind == 25 || kind == 26) << kind;
  }
  // MemoryDotIndex inverts kMemoryDotIds and returns -1 for an id that is not a dot, such as the
  // thumbnail 98.
  for (int32_t i = 0; i < kDotCount; ++i) {
    EXPECT_EQ(kMemoryDotIds[i], kDots[i]);
    EXPECT_EQ(MemoryDotIndex(kDots[i]), i);
  }
  EXPECT_EQ(MemoryDotIndex(98), -1);
}

// The parser skips to each number and reads an optional " and " upper bound. It then gives every
// id in that range the text between the next pair of quotes. It stops at the end of the data or
// when a ';' stands where the next entry would begin.
TEST(UiLabels, MatchTheLabelTable) {
  // "N "text"" entries, and one "29 and 30 "Pano"".
  const std::string data = ReadData("ui_labels.txt");
  ASSERT_FALSE(data.empty());
  std::map<int32_t, std::string> labels;
  size_t at = 0;
  while (at < data.size() && data[at] != ';') {
    int32_t first = 0;
    int32_t last = 0;
    while (at < data.size() && !std::isdigit(static_cast<unsigned char>(data[at]))) ++at;
    while (std::isdigit(static_cast<unsigned char>(data[at]))) first = first * 10 + (data[at++] - '0');
    last = first;
    if (data.compare(at, 5, " and ") == 0) {
      at += 5;
      last = 0;
      while (std::isdigit(static_cast<unsigned char>(data[at]))) last = last * 10 + (data[at++] - '0');
    }
    const size_t open = data.find('"', at);
    const size_t close = data.find('"', open + 1);
    for (int32_t i = first; i <= last; ++i) labels[i] = data.substr(open + 1, close - open - 1);
    at = close + 1;
  }
  // The count is 44 ids, with 29 and 30 counted separately.
  ASSERT_EQ(labels.size(), 44u);
  for (int32_t i = -2; i < 50; ++i) {
    const auto it = labels.find(i);
    // An id without an entry reads "-undef string-".
    EXPECT_EQ(GetUiLabel(i), it == labels.end() ? std::string("-undef string-") : it->second) << i;
  }
}

// Entries that differ from the layout data so that their texts fit at the
// fonts the dialog gets: the slider labels' right edge, the edits beside the
// sliders, "Preview", "Transparent gaps" and the two check box columns right
// of it, and the input, output and glue lists, wider up to the buttons right
// of them.
struct MovedEntry {
  int32_t id;
  ItemRect rect;
};
// Each rectangle here replaces the layout data's entry for its id.
constexpr MovedEntry kMovedForTheirTexts[] = {
    {36, {1, 20, 58, 36}},      {56, {1, 45, 58, 61}},      {38, {1, 69, 58, 85}},      {102, {2, 94, 58, 110}},
    {58, {1, 154, 58, 170}},    {82, {1, 178, 58, 194}},    {60, {2, 221, 58, 237}},    {86, {303, 18, 338, 34}},
    {91, {303, 43, 338, 59}},   {85, {303, 67, 338, 83}},   {104, {303, 92, 338, 108}}, {92, {303, 152, 338, 168}},
    {93, {303, 177, 338, 193}}, {53, {6, 335, 53, 351}},    {116, {80, 269, 182, 285}}, {105, {187, 268, 201, 282}},
    {54, {206, 269, 268, 285}}, {4, {272, 268, 286, 282}},  {84, {291, 269, 343, 285}}, {28, {187, 298, 201, 312}},
    {79, {207, 299, 269, 315}}, {118, {272, 298, 286, 312}}, {117, {291, 299, 338, 315}},
    {12, {61, 416, 198, 433}},  {51, {61, 444, 198, 461}},  {73, {61, 473, 198, 490}},
};

// Each moved entry is first checked to really differ from the data, so a move that no longer
// changes anything is reported. It is then overlaid on the data. After that, every id from -1 to
// 130 must be placed exactly when the data has it, and at the same rectangle.
TEST(MainLayout, EveryEntryMatchesTheLayoutDataOrItsMove) {
  std::map<int32_t, ItemRect> rects = ParseLayout(ReadData("main_layout.txt"));
  // There are 101 entries: 100 controls, plus the client size under id 0.
  ASSERT_EQ(rects.size(), 101u);
  for (const MovedEntry& m : kMovedForTheirTexts) {
    const auto it = rects.find(m.id);
    ASSERT_NE(it, rects.end()) << m.id;
    EXPECT_FALSE(it->second.left == m.rect.left && it->second.top == m.rect.top && it->second.right == m.rect.right &&
                 it->second.bottom == m.rect.bottom)
        << m.id << " is listed as moved but is not";
    it->second = m.rect;
  }
  for (int32_t id = -1; id <= 130; ++id) {
    ItemRect r{};
    const auto it = rects.find(id);
    ASSERT_EQ(GetLayoutEntry(id, &r), it != rects.end()) << id;
    if (it == rects.end()) continue;
    EXPECT_EQ(r.left, it->second.left) << id;
    EXPECT_EQ(r.top, it->second.top) << id;
    EXPECT_EQ(r.right, it->second.right) << id;
    EXPECT_EQ(r.bottom, it->second.bottom) << id;
  }
}

// Controls wider for their texts stay clear of their neighbours: no control
// overlaps another (but the memory dots' ring, packed so closely that three
// pairs of dots overlap in the layout data), and the moved controls stay
// inside the left panel's bands, left of the preview.
TEST(MainLayout, NoControlOverlapsAnotherOrTheLeftPanelsEdge) {
  // Edges are treated as half-open, so rectangles that only touch do not overlap.
  auto overlap = [](const ItemRect& a, const ItemRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  std::vector<std::pair<int32_t, ItemRect>> entries;
  // Ids start at 1, which leaves out the client-size entry 0 that covers every control.
  for (int32_t id = 1; id < kLayoutIdCount; ++id) {
    ItemRect r{};
    if (GetLayoutEntry(id, &r)) entries.emplace_back(id, r);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      const int32_t a = entries[i].first;
      const int32_t b = entries[j].first;
      // A pair is skipped when both are memory dots, since the data's ring overlaps.
      if (MemoryDotIndex(a) >= 0 && MemoryDotIndex(b) >= 0) continue;
      EXPECT_FALSE(overlap(entries[i].second, entries[j].second)) << a << " and " << b;
    }
  }
  // The panel's bands end at x = 339 (the background's frame): a moved
  // control reaches no further right than that, or than it did before.
  const std::map<int32_t, ItemRect> data = ParseLayout(ReadData("main_layout.txt"));
  for (const MovedEntry& m : kMovedForTheirTexts) {
    ASSERT_EQ(data.count(m.id), 1u) << m.id;
    // A moved control may reach x = 339, or, where the data already put it further right, no
    // further than the data did.
    EXPECT_LE(m.rect.right, std::max(339, data.at(m.id).right)) << m.id;
  }
}

TEST(MainLayout, AgreesWithTheControlTableAndTheSizesNamedElsewhere) {
  // Every control of the table has a place, and every place a control (the
  // preview and the zoom text have no table entry).
  for (int32_t id = 1; id < kControlIdCount; ++id) {
    ItemRect r{};
    const bool placed = GetLayoutEntry(id, &r);
    // The preview and the zoom text have a place but no kind, so they count as known.
    const bool known = GetControlKind(id) != kKindNone || id == kIdPreview || id == kIdZoomText;
    EXPECT_EQ(placed, known) << id;
  }
  ItemRect r{};
  ASSERT_TRUE(GetLayoutEntry(0, &r));
  // Id 0 holds the client size, 865 by 644.
  EXPECT_EQ(r.right - r.left, 865);
  EXPECT_EQ(r.bottom - r.top, 644);
  ASSERT_TRUE(GetLayoutEntry(kIdPreview, &r));  // a 516 x 488 preview
  EXPECT_EQ(r.right - r.left, 516);
  EXPECT_EQ(r.bottom - r.top, 488);
  ASSERT_TRUE(GetLayoutEntry(kIdDotThumbnail, &r));  // an 88-pixel thumbnail 4 pixels inside its frame
  EXPECT_EQ(r.right - r.left, 88 + 2 * 4);
  for (const SliderCase& s : kSliders) {  // sliders are 240 x 12
    ASSERT_TRUE(GetLayoutEntry(s.slider, &r));
    EXPECT_EQ(r.right - r.left, 240) << s.slider;
    EXPECT_EQ(r.bottom - r.top, 12) << s.slider;
  }
  for (int32_t dot : kDots) {  // every dot lies inside the client area
    ASSERT_TRUE(GetLayoutEntry(dot, &r));
    EXPECT_GT(r.right, r.left);
    EXPECT_LE(r.right, 865);
    EXPECT_LE(r.bottom, 644);
  }
}

struct LayoutCase {
  const char* what;
  int32_t id;
  ItemRect expected;
};

// ComputeControlLayout adjusts the table's rectangle by kind. Push and bitmap buttons move 2 up
// and left, and the zoom text moves 2 up. Combos grow 19 downward, so the glue list's 473 to 490
// becomes 473 to 509. Other kinds stand as placed, and an id without an entry gives an empty
// rectangle.
TEST(MainLayout, ControlRectanglesAllowForEachKind) {
  const LayoutCase cases[] = {
      {"push button 2 up and left", kIdOk, {786, 602, 846, 628}},
      {"bitmap button 2 up and left", 9, {56, 510, 116, 536}},
      {"zoom-in bitmap button", kIdZoomIn, {689, 501, 704, 516}},
      {"zoom text 2 up", kIdZoomText, {648, 500, 683, 516}},
      {"combo 19 taller", kIdGlueCombo, {61, 473, 198, 509}},
      {"slider as it stands", 37, {61, 20, 301, 32}},
      {"edit as it stands", 86, {303, 18, 338, 34}},
      {"checkbox as it stands", 30, {732, 503, 746, 517}},
      {"colour button as it stands", 7, {61, 217, 81, 237}},
      {"memory dot as it stands", 10, {330, 494, 342, 506}},
      {"client size", 0, {0, 0, 865, 644}},
      {"no entry", 1, {0, 0, 0, 0}},
      {"past the table", 119, {0, 0, 0, 0}},
      {"negative", -4, {0, 0, 0, 0}},
  };
  for (const LayoutCase& c : cases) {
    const ItemRect r = ComputeControlLayout(c.id);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
  }
}

// Each item's class follows from its kind. The OK check comes before the push-button check, so OK,
// a push button, expects DefaultButton rather than Button. Ids of any other kind expect Static.
TEST(MainDialogTemplate, HoldsEveryPlacedControlWithItsNativeClass) {
  const DialogTemplate* t = FindDialogTemplate(kMainDialogTemplate);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->title, "Orbalix 2");
  EXPECT_EQ(t->widthUnits, 546);
  EXPECT_EQ(t->heightUnits, 391);
  std::set<int32_t> ids;
  for (int32_t i = 0; i < t->itemCount; ++i) {
    const TemplateItem& item = t->items[i];
    ids.insert(item.id);
    const int32_t kind = GetControlKind(item.id);
    const ItemClass expected = kind == kKindSliderEdit                                ? ItemClass::Edit
                               : kind == kKindCheckbox                                ? ItemClass::CheckBox
                               : kind == kKindCombo                                   ? ItemClass::ComboBox
                               : kind == kKindColour                                  ? ItemClass::OwnerDrawButton
                               : item.id == kIdOk                                     ? ItemClass::DefaultButton
                               : kind == kKindPushButton || kind == kKindBitmapButton ? ItemClass::Button
                                                                                      : ItemClass::Static;
    EXPECT_EQ(item.itemClass, expected) << item.id;
  }
  EXPECT_EQ(ids.size(), 100u);  // the layout's entries less the client size
  // An unknown template name returns null.
  EXPECT_EQ(FindDialogTemplate("NO_SUCH_TEMPLATE"), nullptr);
}

}  // namespace
