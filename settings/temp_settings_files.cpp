/*
 * Saves and loads a settings block with its thumbnail picture as files of fixed names in the
 * temporary folder. A save writes into a private scratch file and puts it in place of the target
 * only after the whole record was written; on a failed write the scratch file is removed and the
 * target is left as it was. A load reads every field and hands the picture to the image only on
 * success. The cached-settings pair builds the spec from kCachedSettingsName and discards the
 * status.
 */
#include "settings/temp_settings_files.h"

#include <cstring>
#include <memory>

#include "platform/private_files.h"
#include "settings/settings_file.h"

void TempFileSpec(FileSpec* fileSpec, const char* name) {
  std::memset(fileSpec, 0, sizeof(FileSpec));
  char path[kMaxPathBytes] = {};
  TempFolderPath(path, name);
  SetFileSpecName(fileSpec, path, kMaxPathBytes - 1);
}

int16_t SaveTempSettingsFile(SettingsWithThumbnail settings, const FileSpec* fileSpec) {
  if (settings.block == nullptr || fileSpec == nullptr || fileSpec->path[0] == '\0') return kFileCannotOpen;
  std::unique_ptr<SettingsThumbnail> thumbnail = ThumbnailOf(settings.thumbnailImage);
  // Receives the scratch file's own path, which the remove and commit below need; it is sized
  // above kMaxPathBytes so the scratch name can be longer than the target's.
  char scratch[kMaxPathBytes + 16];
  FileHandle handle = OsCreatePrivateScratchFile(fileSpec->path, scratch, sizeof scratch);
  if (handle == kNoFile) return kFileCannotOpen;
  int16_t result = WriteSettingsRecord(settings.block, thumbnail.get(), handle);
  // Closed before either the remove or the commit, whichever follows.
  CloseFileHandle(handle);
  if (result != kFileOk) {
    OsRemoveFile(scratch);
    return result;
  }
  return OsCommitPrivateScratchFile(scratch, fileSpec->path) ? kFileOk : kFileCannotOpen;
}

int16_t LoadTempSettingsFile(SettingsWithThumbnail settings, const FileSpec* fileSpec) {
  if (settings.block == nullptr || fileSpec == nullptr) return kFileCannotOpen;
  FileHandle handle = OsOpenPrivateFileForReading(fileSpec->path);
  if (handle == kNoFile) return kFileCannotOpen;
  std::unique_ptr<SettingsThumbnail> thumbnail = ThumbnailOf(settings.thumbnailImage);
  uint8_t hasPicture = 0;
  int16_t status = ReadSettingsFromHandle(settings.block, thumbnail.get(), handle, kReadAllFields, &hasPicture);
  // On any failed read the image keeps its previous picture, even when some fields were already
  // taken into the block.
  if (status == kFileOk) ThumbnailToImage(thumbnail.get(), settings.thumbnailImage);
  return status;
}

void SaveCachedSettings(SettingsWithThumbnail settings) {
  FileSpec spec;
  TempFileSpec(&spec, kCachedSettingsName);
  SaveTempSettingsFile(settings, &spec);
}

void LoadCachedSettings(SettingsWithThumbnail settings) {
  FileSpec spec;
  TempFileSpec(&spec, kCachedSettingsName);
  LoadTempSettingsFile(settings, &spec);
}
