/*
 * Maps the everyday names users give projections to the numbered output and input choices, so that
 * options, listings and --help can accept and show them. A static table holds one row per group of
 * synonyms. WordsOfRow splits a row's words, NormalWord makes spellings comparable, and
 * ChoiceOfRow turns a row's output and input names into choice numbers once, in a cache parallel
 * to the table. ChoiceOfWord searches from a word to a choice, WordsOfChoice from a choice to its
 * words, and PrintProjectionWordsHelp prints one line per row.
 */
#include "app/projection_words.h"

#include <algorithm>
#include <cctype>

#include "app/command_line.h"

// What the outputs draw, as the tests of the projections hold them against
// PROJ: polar is the azimuthal equidistant projection about the view's
// centre, the mirror ball the Lambert azimuthal equal-area one, rectilinear
// the gnomonic one, equirectangular the plate carree.
const std::vector<ProjectionWords>& ProjectionWordTable() {
  // A function-local static, built on the first call and never changed afterwards. ChoiceOfRow
  // depends on that, because it finds a row's index from the row's address in this vector. A null
  // output or input means the row stands for nothing of that kind.
  static const std::vector<ProjectionWords> table = {
      {"fisheye", "polar", "circular 180",
       "the output shows the whole sphere in a disc, equidistant about the centre of OUT (180 degrees fill the "
       "middle half of the disc); the input is a circle of 180 degrees"},
      {"full-frame fisheye", nullptr, "full-frame 180", nullptr},
      {"azimuthal equidistant", "polar", "polar", nullptr},
      {"little planet, tiny planet", "stereographic", nullptr, "add --latitude -90 to look straight down"},
      {"gnomonic, perspective", "rectilinear", nullptr, nullptr},
      {"cube map, cubemap", "horizontal cross", "horizontal cross",
       "the six faces of the cube in a cross; export cube writes them as six documents"},
      {"plate carree, latlong, equirect, equidistant cylindrical", "equirectangular", "equirectangular", nullptr},
      {"Lambert azimuthal equal-area", "mirror ball", "mirror ball", nullptr},
      {"Lambert cylindrical equal-area", "equal-area cylinder", "equal-area cylinder", nullptr},
      {"Hammer-Aitoff", "Hammer", "Hammer", nullptr},
      {"Peirce quincuncial", "Peirce quincunx", nullptr, nullptr},
      {"Pannini", "Panini", nullptr, nullptr},
  };
  return table;
}

namespace {

// Returns the number of the first choice of `kind` whose name equals `name`. A null name or no
// match gives 0, which every caller reads as "stands for no choice".
int32_t NumberOfName(SettingKind kind, const char* name) {
  if (name == nullptr) return 0;
  for (const NamedChoice& choice : NamedChoices(kind)) {
    if (choice.name == name) return choice.number;
  }
  return 0;
}

// The choice a row's words stand for, by the choice's own name; 0 for none.
// The names are looked up once: a list asks for every choice's words.
int32_t ChoiceOfRow(SettingKind kind, const ProjectionWords& row) {
  struct Numbers {
    int32_t output, input;
  };
  // Runs once, on first use. Entry i holds the output and input numbers of table row i, so the two
  // vectors stay index for index alike.
  static const std::vector<Numbers> numbers = [] {
    std::vector<Numbers> all;
    for (const ProjectionWords& r : ProjectionWordTable())
      all.push_back({NumberOfName(SettingKind::Output, r.output), NumberOfName(SettingKind::Input, r.input)});
    return all;
  }();
  // The index comes from pointer arithmetic, so `row` must be an element of ProjectionWordTable()
  // itself, not a copy. The third row, "azimuthal equidistant", gives index 2.
  const Numbers& n = numbers[size_t(&row - ProjectionWordTable().data())];
  // Any kind other than Output or Input stands for no choice.
  return kind == SettingKind::Output ? n.output : (kind == SettingKind::Input ? n.input : 0);
}

}  // namespace

// Splits at each comma and skips the space after it. For "gnomonic, perspective" (21 bytes): the
// first comma is at 8, giving "gnomonic" and at = 10. No further comma is found, so the end (21)
// gives "perspective", and at = 23 ends the loop. The `<=` makes a row without commas still yield
// its one word.
std::vector<std::string> WordsOfRow(const ProjectionWords& row) {
  std::vector<std::string> words;
  const std::string text = row.words;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    words.push_back(text.substr(at, comma - at));
    at = comma + 2;  // past ", "
  }
  return words;
}

std::string NormalWord(const std::string& text) {
  std::string word;
  // Works byte by byte. Separators are dropped and ASCII letters are folded with std::tolower;
  // other bytes pass through.
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // é and É in UTF-8.
    if (c == 0xC3 && i + 1 < text.size() && (uint8_t(text[i + 1]) == 0xA9 || uint8_t(text[i + 1]) == 0x89)) {
      word += 'e';
      // Skips the second byte of the two-byte sequence already turned into 'e'.
      ++i;
    } else if (c != ' ' && c != '-' && c != '_' && c != '/' && c != '.') {
      word += char(std::tolower(c));
    }
  }
  return word;
}

int32_t ChoiceOfWord(SettingKind kind, const std::string& text) {
  const std::string wanted = NormalWord(text);
  // Text made only of separators, such as "--", normalizes to nothing and matches no choice,
  // rather than matching an empty word.
  if (wanted.empty()) return 0;
  for (const ProjectionWords& row : ProjectionWordTable()) {
    // Rows that stand for nothing of this kind are skipped. "little planet" therefore gives 0 for
    // Input. The first matching row wins.
    const int32_t number = ChoiceOfRow(kind, row);
    if (number == 0) continue;
    for (const std::string& word : WordsOfRow(row)) {
      if (NormalWord(word) == wanted) return number;
    }
  }
  return 0;
}

// Several rows can stand for one choice. "fisheye" and "azimuthal equidistant" both name output
// polar, so both are collected, in table order. Number 0 collects nothing because of the `stands
// != 0` test.
std::vector<std::string> WordsOfChoice(SettingKind kind, int32_t number) {
  std::vector<std::string> words;
  for (const ProjectionWords& row : ProjectionWordTable()) {
    const int32_t stands = ChoiceOfRow(kind, row);
    if (stands != 0 && stands == number) {
      for (const std::string& word : WordsOfRow(row)) words.push_back(word);
    }
  }
  return words;
}

void PrintProjectionWordsHelp() {
  for (const ProjectionWords& row : ProjectionWordTable()) {
    std::string says;
    // The text reads the output choice first, then the input choice after "; ", then the note. A
    // row with only an input starts with the input, with no leading separator.
    if (const int32_t output = ChoiceOfRow(SettingKind::Output, row)) says = ChoiceInWords(SettingKind::Output, output);
    if (const int32_t input = ChoiceOfRow(SettingKind::Input, row))
      says += (says.empty() ? "" : "; ") + ChoiceInWords(SettingKind::Input, input);
    if (row.note != nullptr) says += std::string("; ") + row.note;
    PrintHelpLine(row.words, says);
  }
}
