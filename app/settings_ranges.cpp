#include "app/settings_ranges.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_settings.h"
#include "nets/brick_palette.h"

namespace {

using PB = ParameterBlock;

constexpr int64_t kLargestChannel = 65535;  // a colour channel of the block, 16 bits

// The offset of a field in the block, by which the stored words name their fields.
template <typename T>
size_t OffsetOf(T PB::*member) {
  static const PB probe{};
  return size_t(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}

// A float in the fewest digits that give it back.
std::string RealText(double value) {
  char text[40];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (float(std::strtod(text, nullptr)) == float(value)) break;
  }
  return text;
}

const char* ChoiceNoun(SettingKind kind) {
  switch (kind) {
    case SettingKind::Input: return "input projections (see 'orbalix list inputs')";
    case SettingKind::Output: return "output projections (see 'orbalix list outputs')";
    case SettingKind::Glue: return "glue modes (see 'orbalix list glue')";
    default: return "grids (a settings file numbers them from 1, none, to 7, 45 degrees)";
  }
}

bool KnownChoice(SettingKind kind, int64_t number) {
  for (const NamedChoice& choice : NamedChoices(kind)) {
    if (choice.number == number) return true;
  }
  return false;
}

// Why the option does not take `value` in its integer field; empty when it does.
std::string IntegerRefusal(const SettingOption& option, int64_t value) {
  switch (option.kind) {
    case SettingKind::Input:
    case SettingKind::Output:
    case SettingKind::Glue:
    case SettingKind::Grid:
      if (KnownChoice(option.kind, value)) return {};
      return std::string("which is none of the program's ") + ChoiceNoun(option.kind);
    case SettingKind::Angle:  // the whole-number twin of the angle
      if (double(value) >= option.minimum && double(value) <= option.maximum) return {};
      return "out of range (from " + SettingRangeText(option) + ")";
    case SettingKind::Integer:
      if (double(value) >= option.minimum && double(value) <= option.maximum) return {};
      return "out of range (a whole number from " + SettingRangeText(option) + ")";
    case SettingKind::BrickColours:
      if (value >= 0 && value <= int64_t(kBrickAllColours)) return {};
      return "out of range (a colour mask from 0 to " + std::to_string(kBrickAllColours) + ")";
    case SettingKind::Boolean:
      if (value == 0 || value == 1) return {};
      return "which is neither on (1) nor off (0)";
    case SettingKind::Colour:
      break;
  }
  return {};
}

// NaN and the infinities are out of every range.
std::string RealRefusal(const SettingOption& option, double value) {
  if (std::isfinite(value) && value >= option.minimum && value <= option.maximum) return {};
  return "out of range (from " + SettingRangeText(option) + ")";
}

std::string ChannelRefusal(int64_t value) {
  if (value >= 0 && value <= kLargestChannel) return {};
  return "out of range (0 to " + std::to_string(kLargestChannel) + " a channel)";
}

constexpr const char* kChannelNames[3] = {"red", "green", "blue"};

// "--NAME VALUE..., WHY", or empty when there is nothing to refuse.
std::string Refused(const SettingOption& option, const std::string& value, const std::string& why) {
  if (why.empty()) return {};
  return std::string("--") + option.name + " " + value + ", " + why;
}

// Fields that older files count in other units: the fix-ups turn the
// stored number into the value read, and that value is checked.
struct Recounted {
  int32_t PB::*field;
  int32_t before;  // the first version that stores the value as it is read
};
constexpr Recounted kRecounted[] = {
    {&PB::longitudeInteger, 15},  // mirrored about 50
    {&PB::inputProjection, 24},   // a third of today's number
};

// The number the check sees for an integer field's stored word: outputs as
// renumbered for the file's version, a recounted field as read, and any
// other word as stored, also where the fix-ups of an older version replace
// it.
int64_t SeenNumber(int32_t PB::*field, int32_t stored, int32_t version, const PB& loaded) {
  if (field == &PB::outputProjection) return RenumberOldOutput(stored, version);
  for (const Recounted& r : kRecounted) {
    if (field == r.field && version < r.before) return loaded.*field;
  }
  return stored;
}

// Why the option refuses the stored word `w`; empty when it takes it or the
// word is none of its fields'.
std::string StoredWordRefusal(const SettingOption& option, const StoredSettingsWord& w, int32_t version,
                              const PB& loaded) {
  const int32_t stored = int32_t(w.word);
  if (option.kind == SettingKind::Colour) {
    for (int c = 0; c < 3; ++c) {
      if (w.offset != OffsetOf(option.colourFields[c])) continue;
      return Refused(option, std::string("with a ") + kChannelNames[c] + " of " + std::to_string(stored),
                     ChannelRefusal(stored));
    }
    return {};
  }
  if (option.kind == SettingKind::Angle && w.offset == OffsetOf(option.realField)) {
    float real = 0;
    std::memcpy(&real, &w.word, sizeof real);
    return Refused(option, RealText(real), RealRefusal(option, real));
  }
  if (w.offset != OffsetOf(option.integerField)) return {};
  const int64_t seen = SeenNumber(option.integerField, stored, version, loaded);
  std::string value = std::to_string(seen);
  if (seen != stored) value += " (stored as " + std::to_string(stored) + " by a version-" + std::to_string(version) +
                               " file)";
  if (option.kind == SettingKind::Angle) value += " in its whole-number field";
  return Refused(option, value, IntegerRefusal(option, seen));
}

}  // namespace

std::string SettingOutOfRange(const ParameterBlock& block) {
  for (const SettingOption& option : SettingOptions()) {
    std::string refused;
    switch (option.kind) {
      case SettingKind::Colour:
        break;  // every 16-bit channel is a colour
      case SettingKind::Angle: {
        const float real = block.*option.realField;
        refused = Refused(option, RealText(real), RealRefusal(option, real));
        if (refused.empty()) {
          const int32_t whole = block.*option.integerField;
          refused = Refused(option, std::to_string(whole) + " in its whole-number field", IntegerRefusal(option, whole));
        }
        break;
      }
      default: {
        const int32_t number = block.*option.integerField;
        refused = Refused(option, std::to_string(number), IntegerRefusal(option, number));
        break;
      }
    }
    if (!refused.empty()) return refused;
  }
  return {};
}

std::string StoredSettingOutOfRange(const StoredSettingsWords& stored, const ParameterBlock& loaded) {
  for (const SettingOption& option : SettingOptions()) {
    for (int32_t i = 0; i < stored.count; ++i) {
      std::string refused = StoredWordRefusal(option, stored.words[i], stored.version, loaded);
      if (!refused.empty()) return refused;
    }
  }
  return SettingOutOfRange(loaded);
}
