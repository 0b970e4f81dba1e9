// The preset-folder conversion: every old-style preset of a folder (".q9q"
// and ".q5q" files) re-saved as a current settings file with a freshly
// rendered thumbnail. ".q9q" files are then renamed to ".q5q" (so they are
// converted once); ".q5q" files are converted on every run. The new files
// are committed together at the end (export/export_files.h).
#pragma once

#include <cstdint>
#include <vector>

#include "host/rect_path.h"
#include "settings/preset_files.h"

struct FilterRecord;
struct ImageRecord;
struct SettingsThumbnail;

// True when `name` ends in ".q9q" or ".q5q" (any case) and has a base name;
// *isQ9q tells which.
bool IsConvertiblePresetName(const char* name, bool* isQ9q);

// Renders the current settings into the thumbnail (the dialog: its preview;
// the orbalix program: a render of its source). False when it could not.
using PresetThumbnailProc = bool (*)(void* context, SettingsThumbnail* thumbnail);

struct PresetConversionReport {
  int32_t converted;  // files re-saved
  int32_t renamed;    // .q9q files renamed
  int32_t failed;     // files that could not be read, rendered, written or renamed
  bool listed;        // false when the folder could not be listed
  bool cancelled;     // the commit was refused: a stop was asked
  char firstFailed[kMaxPathLength + 1];  // the first file that failed (and why, when its commit failed)
  std::vector<SkippedFile> skipped;   // entries of a preset's name left alone, with the reason
  std::vector<SkippedFile> failures;  // the files counted in `failed` before the commit, with the reason
};

// Converts the folder. Only regular files that can be written are converted:
// links of a preset's name (not followed), folders, pipes and other special
// files, and read-only files are left alone and named in `skipped`. The
// files are converted all together or not at all: when one does not read as
// settings (every one is read before any is rendered, and each that does
// not is named), cannot be rendered or written, or a .q9q file's .q5q name
// is taken, no file changes (converted and renamed stay 0). The user's settings and `autoPreview` are
// as before afterwards. A second call while one runs returns at once with
// `listed` false. Answers the number of files converted.
// The settings are the block in the filter record's parameters handle,
// looked up again after each thumbnail (a render may move the handle); the
// thumbnail image is saved and restored with them.
int32_t ConvertPresetFolder(const FilterRecord* filterRecord, ImageRecord* thumbnailImage, const char* folder,
                            PresetThumbnailProc makeThumbnail, void* context, PresetConversionReport* report);
