// The settings the orbalix program takes on its command line: one option for
// each setting the filter's scripting terms name, the names of projections,
// glue modes and grid spacings, and the lookup of a name or a number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/parameter_block.h"

enum class SettingKind { Input, Output, Glue, Grid, Angle, Integer, Boolean, Colour, BrickColours };

struct SettingOption {
  const char* name;  // the option without its leading "--"
  SettingKind kind;
  const char* help;  // what the option does; SettingHelp adds its range and default
  float ParameterBlock::*realField;       // Angle: the float setting
  int32_t ParameterBlock::*integerField;  // Angle: its integer twin; Integer, Boolean, choices: the field
  uint16_t ParameterBlock::*colourFields[3];  // Colour: red, green, blue
  // Angle and Integer: the range the setting's control in the filter's
  // dialogs takes (a slider of the main dialog, an edit of an export dialog).
  double minimum = 0;
  double maximum = 0;
  const char* valueHint = nullptr;  // Angle: what the value counts, as help shows it
};

const std::vector<SettingOption>& SettingOptions();
const SettingOption* FindSettingOption(const std::string& name);

// The option's help: what it does, then the values it takes and the
// filter's default, such as "field of view, degrees (0 to 180; default 120)".
std::string SettingHelp(const SettingOption& option);
// "0 to 180", "3 to 150": the range of an Angle or Integer option.
std::string SettingRangeText(const SettingOption& option);

// What --fov does on each output, as the Field of view section of --help
// lists it and README.md shows it: the named outputs grouped by the output
// table's field-of-view column, each group after the sentence that says what
// the angle spans there, then that every other output ignores it; in lines
// indented and wrapped as --help prints them.
std::vector<std::string> FieldOfViewListLines();

// A setting as the user gave it, applied to the block after the filter made it.
struct SettingValue {
  const SettingOption* option = nullptr;
  int32_t integer = 0;     // Integer, Boolean and the choices
  double real = 0.0;       // Angle
  uint16_t colour[3] = {};  // Colour, 16 bits a channel
};

// Parses the text of a setting. On failure *error says why (for a name that is
// not known it lists the nearest names).
bool ParseSettingValue(const SettingOption& option, const std::string& text, SettingValue* value, std::string* error);
void ApplySetting(const SettingValue& value, ParameterBlock* block);

// The named choices of a kind (Input, Output, Glue, Grid): number and name,
// and the other names under which recorded actions show the choice (the
// scripting terminology's, where they differ from the name).
struct NamedChoice {
  int32_t number;
  std::string name;
  std::vector<std::string> recordedNames;
};
std::vector<NamedChoice> NamedChoices(SettingKind kind);

// A choice by name or recorded name (case-insensitive; a name before a
// recorded name) or by number; 0 when none is known.
int32_t LookUpChoice(SettingKind kind, const std::string& text);
// A choice as the program's messages name it: by kind, number and name, as
// "input 3 (cube cross)", "output 46 (Mollweide)", "glue mode 4
// (difference)"; a number without a name stands alone.
std::string ChoiceInWords(SettingKind kind, int32_t number);
// The numbers of the choices of a kind in runs: "1 to 29", "1 to 260, 262,
// 1037 to 1040 and 10053".
std::string ChoiceNumbersText(SettingKind kind);
// The fewest letters to insert, delete or change to make one text the other.
size_t EditDistance(const std::string& a, const std::string& b);
// Up to `count` names of the kind nearest to the text, nearest first (the
// names of the table of projection_words.h among them).
std::vector<std::string> NearestChoiceNames(SettingKind kind, const std::string& text, size_t count);
