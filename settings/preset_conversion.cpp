#include "settings/preset_conversion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "host/parameter_block.h"
#include "host/rect_path.h"
#include "host/text_utils.h"
#include "platform/settings_os.h"
#include "platform/shell_os.h"
#include "settings/memory_dots.h"
#include "settings/preset_files.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"

namespace {

bool gConverting = false;

struct Listing {
  std::vector<std::string> names;     // the presets to convert
  std::vector<std::string> taken;     // every entry of the folder, in lower case
  std::vector<SkippedFile> skipped;   // entries of a preset's name that are not converted
};

constexpr char kReadOnlyReason[] = "read-only, not converted";

std::string LowerName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// Only regular files that can be written are converted; a link of a
// preset's name is not followed, and neither it nor a folder or a pipe of
// such a name is touched. Every entry keeps its name from the renames.
bool CollectConvertible(void* context, const FolderEntry& entry) {
  auto* listing = static_cast<Listing*>(context);
  bool isQ9q = false;
  if (IsConvertiblePresetName(entry.name, &isQ9q)) {
    const char* skip = FolderEntrySkipReason(entry.kind);
    if (skip == nullptr && entry.readOnly) skip = kReadOnlyReason;
    if (skip == nullptr) {
      listing->names.emplace_back(entry.name);
    } else {
      listing->skipped.push_back(SkippedFile{entry.name, skip});
    }
  }
  listing->taken.push_back(LowerName(entry.name));
  return true;
}

}  // namespace

bool IsConvertiblePresetName(const char* name, bool* isQ9q) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  if (n < 5 || name[n - 4] != '.' || LowerAscii(name[n - 3]) != 'q' || LowerAscii(name[n - 1]) != 'q') return false;
  if (name[n - 2] != '9' && name[n - 2] != '5') return false;
  if (isQ9q != nullptr) *isQ9q = name[n - 2] == '9';
  return true;
}

namespace {

// The name a converted file takes: X.q9q becomes X.q5q (in the case of its
// other letters); a .q5q file keeps its name.
std::string ConvertedName(const std::string& name) {
  bool isQ9q = false;
  IsConvertiblePresetName(name.c_str(), &isQ9q);
  std::string converted = name;
  if (isQ9q) converted[converted.size() - 2] = '5';
  return converted;
}

void NoteFailure(PresetConversionReport* r, const std::string& name, std::string reason) {
  ++r->failed;
  if (r->firstFailed[0] == '\0') CopyText(r->firstFailed, sizeof r->firstFailed, name.c_str());
  r->failures.push_back(SkippedFile{name, std::move(reason)});
}

// Before any preset is rendered, each must read as settings and every .q9q
// file must be able to take its .q5q name: no entry of the folder has it
// (compared without regard to case, as some file systems do). Notes a
// failure, with the reason, for each that cannot.
void CheckPresets(const Listing& listing, const std::string& base, PresetConversionReport* r) {
  auto scratch = std::make_unique<ParameterBlock>();
  for (const std::string& name : listing.names) {
    const std::string converted = LowerName(ConvertedName(name));
    if (converted != LowerName(name) &&
        std::find(listing.taken.begin(), listing.taken.end(), converted) != listing.taken.end()) {
      NoteFailure(r, name, "its .q5q name is taken");
      continue;
    }
    const std::string path = base + name;
    if (path.size() > size_t(kMaxPathLength)) {
      NoteFailure(r, name, "the path is too long");
      continue;
    }
    SetDefaultSettings(scratch.get());
    std::string reason;
    uint8_t hasPicture = 0;
    if (ReadPresetFile(path.c_str(), scratch.get(), nullptr, kReadThumbnailOnly, &hasPicture, &reason) != kFileOk)
      NoteFailure(r, name, reason);
  }
}

// One preset re-saved into the set: loaded, its thumbnail rendered, the
// settings written under its new name (a .q9q file also leaves its old
// name at the commit). False, with the reason, when any step failed.
bool ConvertOne(const FilterRecord* filterRecord, const std::string& base, const std::string& name,
                PresetThumbnailProc makeThumbnail, void* context, SettingsThumbnail* thumbnail, ExportFileSet* set,
                std::string* reason) {
  const std::string path = base + name;
  const std::string target = base + ConvertedName(name);
  if (target.size() > size_t(kMaxPathLength) || path.size() > size_t(kMaxPathLength)) {
    *reason = "the path is too long";
    return false;
  }
  InitSettingsThumbnail(thumbnail);
  thumbnail->exists = true;
  PaintThumbnailBackground(thumbnail);
  ParameterBlock* block = GetParameterBlock(filterRecord);
  SetDefaultSettings(block);
  uint8_t hasPicture = 0;
  if (ReadPresetFile(path.c_str(), block, thumbnail, kReadAllFields, &hasPicture, reason) != kFileOk) return false;
  CopyText(block->settingsName, sizeof block->settingsName, name.c_str());
  thumbnail->exists = true;
  if (makeThumbnail != nullptr && !makeThumbnail(context, thumbnail)) {
    *reason = "its thumbnail could not be rendered";
    return false;
  }
  block = GetParameterBlock(filterRecord);
  *reason = "could not be written";
  FileHandle file = kNoFile;
  const int16_t opened = target == path ? OpenExportFile(set, target.c_str(), &file)
                                        : OpenNewExportFile(set, target.c_str(), &file);
  if (opened != kExportDone) return false;
  const bool written = WriteSettingsRecord(block, thumbnail, file) == kFileOk;
  if (CloseExportFile(set, file, written) != kExportDone || !written) return false;
  return target == path || AddExportRemoval(set, path.c_str()) == kExportDone;
}

}  // namespace

int32_t ConvertPresetFolder(const FilterRecord* filterRecord, ImageRecord* thumbnailImage, const char* folder,
                            PresetThumbnailProc makeThumbnail, void* context, PresetConversionReport* report) {
  PresetConversionReport local{};
  PresetConversionReport* r = report != nullptr ? report : &local;
  *r = PresetConversionReport{};
  ParameterBlock* block = GetParameterBlock(filterRecord);
  if (gConverting || block == nullptr || folder == nullptr) return 0;
  gConverting = true;
  // The user's settings wait in the scratch dot.
  const bool saved = SaveMemoryDotSettings({block, thumbnailImage}, kScratchMemoryDot) == kFileOk;
  const int32_t autoPreview = block->autoPreview;
  block->autoPreview = 1;

  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += OsPathSeparator();
  Listing listing;
  r->listed = saved && OsListFolder(base.c_str(), CollectConvertible, &listing);
  r->skipped = std::move(listing.skipped);
  // The converted files are one set: all of them replace their presets
  // together, or none does.
  auto set = std::make_unique<ExportFileSet>();
  InitExportFileSet(set.get(), true);
  auto thumbnail = std::make_unique<SettingsThumbnail>();
  int32_t converted = 0, renamed = 0;
  if (r->listed) CheckPresets(listing, base, r);
  if (r->listed && r->failed == 0) {
    for (const std::string& name : listing.names) {
      std::string reason;
      if (!ConvertOne(filterRecord, base, name, makeThumbnail, context, thumbnail.get(), set.get(), &reason)) {
        NoteFailure(r, name, reason);
        break;
      }
      ++converted;
      if (ConvertedName(name) != name) ++renamed;
    }
  }
  if (r->listed && r->failed == 0) {
    const int16_t committed = CommitExportFiles(set.get());
    if (committed == kExportDone) {
      r->converted = converted;
      r->renamed = renamed;
    } else {
      r->failed = converted;
      r->cancelled = committed == kExportCancelled;
      CopyText(r->firstFailed, sizeof r->firstFailed, set->failure.c_str());
    }
  } else {
    DiscardExportFiles(set.get());
  }
  block = GetParameterBlock(filterRecord);
  if (saved) LoadMemoryDotSettings({block, thumbnailImage}, kScratchMemoryDot);
  block = GetParameterBlock(filterRecord);
  block->autoPreview = autoPreview;
  gConverting = false;
  return r->converted;
}
