// The settings files of a preset folder, as the presets page and the preset
// conversion read them: only regular files of the folder, each opened
// without following a link or waiting on a pipe, and read only when it is
// no larger than a settings file can be. Every entry that is not read, or
// does not read as settings, is named with the reason, for the caller to
// show or to pass over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell_os.h"
#include "settings/settings_parameters.h"

struct SettingsThumbnail;

struct SkippedFile {
  std::string name;    // the entry's name in the folder
  std::string reason;  // in words: "a link, not followed", "truncated", ...
};

// The largest settings file read: its fields, a 128 x 128 legacy picture
// and a thumbnail block take about 100 KB; anything much larger is not one.
constexpr int64_t kLargestSettingsFileBytes = int64_t(1) << 20;

// Why an entry of this kind is not read as a preset; null for a regular file.
const char* FolderEntrySkipReason(FolderEntryKind kind);

// Reads the preset at `path` as ReadSettingsFile does (the same modes, and
// the block and thumbnail left as they were when it fails), but only a
// regular file of at most kLargestSettingsFileBytes, opened as above.
// Answers the reader's result, kFileCannotOpen for a file refused; when it
// is not kFileOk, *reason says why in words.
int16_t ReadPresetFile(const char* path, ParameterBlock* block, SettingsThumbnail* thumbnail, int16_t mode,
                       uint8_t* hasPicture, std::string* reason);
