// Settings files (".q2q") for the orbalix program: checked before a run,
// loaded into the filter's settings inside the run, and the settings of a
// run saved with a thumbnail of its result.
#pragma once

#include <functional>
#include <string>

#include "app/image_files.h"
#include "host/parameter_block.h"

// What became of a settings file: taken, not readable as settings, or
// holding a value that the options refuse.
enum class SettingsFileVerdict { Taken, Unreadable, OutOfRange };

// Reads the file into `block` and holds it to the options' ranges: every
// value it stores for a field that has an option, as it stores it, and the
// settings as read. Anything else gives the reason in *error, and the block
// is then unchanged.
SettingsFileVerdict LoadSettingsFileInto(const std::string& path, ParameterBlock* block, std::string* error);
// The same check without a filter run.
SettingsFileVerdict CheckSettingsFile(const std::string& path, std::string* error);
// The check before any work of a command: 0 when the file is taken, else
// the exit status once the reason is shown: 1 when the file cannot be read,
// 2 (as for an option out of range) when it holds what the options refuse.
int CheckSettingsFileBeforeRun(const std::string& path);
// Saves the settings with a thumbnail of `result`; the file is replaced only
// when the whole new one is written. Settings that the options would refuse
// are not saved.
bool SaveSettingsWithThumbnail(const std::string& path, const ParameterBlock& settings, const ImageFile& result,
                               std::string* error);
// Writes the same stream to the open file `fd` (left open); `path` names it
// in messages. `stop` is asked while the thumbnail is made.
bool WriteSettingsWithThumbnail(int fd, const std::string& path, const ParameterBlock& settings,
                                const ImageFile& result, std::string* error,
                                const std::function<bool()>& stop = nullptr);
