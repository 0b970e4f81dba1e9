// The words that panorama and map users say for a projection ("fisheye",
// "little planet", "plate carree" ...), each standing for the output or the
// input of the filter that draws it. --output, --input and `list` take them
// beside the projections' own names; --help prints the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_settings.h"

struct ProjectionWords {
  const char* words;   // the words, ", " between them
  const char* output;  // the name of the output they stand for, or null
  const char* input;   // the name of the input they stand for, or null
  const char* note;    // what else to know, or null
};

const std::vector<ProjectionWords>& ProjectionWordTable();

// The words of one row, split at their commas.
std::vector<std::string> WordsOfRow(const ProjectionWords& row);

// A word compared as users spell it: without case, spaces, hyphens,
// underscores, slashes or full stops, and with an accented e as e
// ("Plate Carrée", "plate-carree" and "platecarree" are one word).
std::string NormalWord(const std::string& text);

// The choice of `kind` (Input or Output) that a word of the table stands
// for; 0 when the text is none of its words.
int32_t ChoiceOfWord(SettingKind kind, const std::string& text);
// The words of the table that stand for that choice.
std::vector<std::string> WordsOfChoice(SettingKind kind, int32_t number);

// The lines of --help that show the table: the words on the left, and what
// they stand for ("output polar (3); input circular 180 (8)") with the note.
void PrintProjectionWordsHelp();
