/*
 * Keeps one settings file per memory dot in the temporary folder, plus a map file that holds a
 * version word followed by the 25 marks as big-endian 32-bit words. Loading the map records which
 * array it filled in a file-scope pointer. Saving writes only when it is handed that same array,
 * and it clears the pointer either way, so each load allows at most one save. The map is written
 * to a private scratch file, which replaces the old map only when every word was written.
 */
#include "settings/memory_dots.h"

#include <cstdio>

#include "platform/private_files.h"
#include "settings/temp_settings_files.h"

namespace {

// The marks that came from the map (or found none) in this run.
const uint32_t* gMarksLoadedInto = nullptr;

}  // namespace

void MemoryDotFilePath(FileSpec* fileSpec, int32_t dot, bool /*forWriting*/) {
  char name[64];
  // The name is the program name, " memory dot ", the number and ".q2q", so dot 25 ends in "
  // memory dot 25.q2q". snprintf cuts off anything past 63 characters.
  std::snprintf(name, sizeof name, "%s memory dot %d%s", "Orbalix 2", static_cast<int>(dot), ".q2q");
  TempFileSpec(fileSpec, name);
}

int16_t SaveMemoryDotSettings(SettingsWithThumbnail settings, int32_t dot) {
  FileSpec spec;
  MemoryDotFilePath(&spec, dot, true);
  SaveTempSettingsFile(settings, &spec);
  return 0;
}

int16_t LoadMemoryDotSettings(SettingsWithThumbnail settings, int32_t dot) {
  FileSpec spec;
  MemoryDotFilePath(&spec, dot, false);
  LoadTempSettingsFile(settings, &spec);
  return 0;
}

int16_t WriteMemoryDotStates(const uint32_t* dotWords, FileHandle handle) {
  if (dotWords == nullptr) return kFileWriteFailed;
  int16_t status = kFileOk;
  for (int32_t i = 0; i < kMemoryDotCount; ++i) {
    // Writing goes on after a failure, so the status only tells whether any word failed. Each word
    // goes out as its 32-bit pattern.
    if (WriteInt32BE(int32_t(dotWords[i]), handle) != kFileOk) status = kFileWriteFailed;
  }
  return status;
}

int16_t ReadMemoryDotStates(uint32_t* dotWords, FileHandle handle) {
  if (dotWords == nullptr) return kFileReadFailed;
  // The marks are read into this local copy, so dotWords changes only when all 25 reads succeed.
  int32_t marks[kMemoryDotCount] = {};
  for (int32_t& mark : marks) {
    if (ReadInt32BE(&mark, handle) != kFileOk) return kFileReadFailed;
  }
  for (int32_t i = 0; i < kMemoryDotCount; ++i) dotWords[i] = uint32_t(marks[i]);
  return kFileOk;
}

void SaveMemoryDotMap(const uint32_t* dotWords) {
  const bool loaded = dotWords != nullptr && dotWords == gMarksLoadedInto;
  // The pointer is cleared before the checks. A second save, or a save handed other words, writes
  // nothing until the next load.
  gMarksLoadedInto = nullptr;
  if (!loaded) return;
  FileSpec spec;
  TempFileSpec(&spec, kMemoryDotMapName);
  char scratch[kMaxPathBytes + 16];
  FileHandle handle = OsCreatePrivateScratchFile(spec.path, scratch, sizeof scratch);
  if (handle == kNoFile) return;
  int16_t status = WriteInt32BE(kMemoryDotMapVersion, handle);
  if (WriteMemoryDotStates(dotWords, handle) != kFileOk) status = kFileWriteFailed;
  CloseFileHandle(handle);
  // The scratch file replaces the map only when the version and all 25 words were written;
  // otherwise it is removed and the old map stays.
  if (status == kFileOk) {
    OsCommitPrivateScratchFile(scratch, spec.path);
  } else {
    OsRemoveFile(scratch);
  }
}

int16_t LoadMemoryDotMap(uint32_t* dotWords) {
  if (dotWords == nullptr) return kFileCannotOpen;
  // The pointer is recorded before the open. When there is no map, the words keep their contents
  // and the run can still save them at its end.
  gMarksLoadedInto = dotWords;
  FileSpec spec;
  TempFileSpec(&spec, kMemoryDotMapName);
  FileHandle handle = OsOpenPrivateFileForReading(spec.path);
  if (handle == kNoFile) return kFileCannotOpen;
  int32_t version = 0;
  int16_t status = ReadInt32BE(&version, handle);
  if (status == kFileOk) status = ReadMemoryDotStates(dotWords, handle);
  CloseFileHandle(handle);
  return status;
}
