// The options' ranges held against settings that come from elsewhere: the
// settings of a block (a run's, before they are saved) and the values that a
// settings file stores.
#pragma once

#include <string>

#include "host/parameter_block.h"
#include "settings/settings_file.h"

// The first setting of `block` that the options would refuse, in words that
// name its option, such as "--latitude 1000, out of range (from -90 to 90)";
// empty when the options take every one.
std::string SettingOutOfRange(const ParameterBlock& block);

// The same for a settings file: first each value the file stores for a field
// that has an option, as the file stores it (a value that the fix-ups of an
// older version replace is refused all the same; one that they renumber is
// checked as renumbered), then the settings as read into `loaded`.
std::string StoredSettingOutOfRange(const StoredSettingsWords& stored, const ParameterBlock& loaded);
