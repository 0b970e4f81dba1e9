/*
 * Reads a preset only through an open that refuses links, folders, other non-regular files and
 * files larger than kLargestSettingsFileBytes, and turns every refusal or failed read into a
 * reason in words. Refusals are mapped from the open's check, and read failures from the settings
 * reader's status together with the file's size.
 */
#include "settings/preset_files.h"

#include "platform/settings_os.h"
#include "settings/file_primitives.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"

namespace {

constexpr char kLinkReason[] = "a link, not followed";
constexpr char kFolderReason[] = "a folder";
constexpr char kNotRegularReason[] = "not a regular file";

std::string RefusalReason(const FolderFileOpen& opened) {
  switch (opened.check) {
    case kFolderFileIsLink: return kLinkReason;
    case kFolderFileIsFolder: return kFolderReason;
    case kFolderFileNotRegular: return kNotRegularReason;
    case kFolderFileTooLarge:
      // The size the open reported is included, so a 2 MB file reads "too large for a settings
      // file (2097152 bytes)".
      return "too large for a settings file (" + std::to_string(opened.bytes) + " bytes)";
    default: return "cannot be opened";
  }
}

std::string ReaderReason(int16_t status, int64_t bytes) {
  switch (status) {
    // A read failure on a file of zero bytes is called empty; on any other size it is called
    // truncated.
    case kFileReadFailed: return bytes == 0 ? "empty" : "truncated";
    case kSettingsVersionUnknown: return "not a settings file: unknown version";
    case kThumbnailCorrupt: return "not a settings file: broken thumbnail block";
    default: return "cannot be read";
  }
}

}  // namespace

const char* FolderEntrySkipReason(FolderEntryKind kind) {
  switch (kind) {
    case kEntryFile: return nullptr;
    case kEntryFolder: return kFolderReason;
    case kEntryLink: return kLinkReason;
    // kEntryOther leaves the switch and falls through to the not-regular reason, and so does any
    // value outside the enumeration.
    case kEntryOther: break;
  }
  return kNotRegularReason;
}

int16_t ReadPresetFile(const char* path, ParameterBlock* block, SettingsThumbnail* thumbnail, int16_t mode,
                       uint8_t* hasPicture, std::string* reason) {
  // Cleared first, so a refused file reports no picture.
  if (hasPicture != nullptr) *hasPicture = 0;
  const FolderFileOpen opened = OsOpenFolderFileForReading(path, kLargestSettingsFileBytes);
  if (opened.check != kFolderFileOpened) {
    if (reason != nullptr) *reason = RefusalReason(opened);
    return kFileCannotOpen;
  }
  const int16_t status = ReadSettingsFromHandle(block, thumbnail, opened.file, mode, hasPicture);
  if (status != kFileOk && reason != nullptr) *reason = ReaderReason(status, opened.bytes);
  return status;
}
