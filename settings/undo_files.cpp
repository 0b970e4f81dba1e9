#include "settings/undo_files.h"

#include "settings/temp_settings_files.h"

void TakeUndoSnapshot(UndoSlots* undoSlots, int32_t* undoIndex, SettingsWithThumbnail settings, uint8_t toFile) {
  if (undoSlots == nullptr || undoIndex == nullptr || settings.block == nullptr) return;
  *undoIndex = (*undoIndex ^ 1) & 1;
  SettingsSnapshot* slot = &undoSlots->slots[*undoIndex];
  StoreSettingsSnapshot(slot, settings.block);
  slot->onFile = 0;
  if (toFile) {
    // A file that could not be written must not be read back later: an older
    // undo file of the same name may still be there.
    FileSpec spec;
    TempFileSpec(&spec, kUndoFileNames[*undoIndex]);
    slot->onFile = SaveTempSettingsFile(settings, &spec) == 0 ? 1 : 0;
  }
  slot->valid = 1;
}

void UndoFromSnapshot(UndoSlots* undoSlots, int32_t* undoIndex, SettingsWithThumbnail settings) {
  if (undoSlots == nullptr || undoIndex == nullptr || settings.block == nullptr) return;
  const int32_t other = (*undoIndex ^ 1) & 1;
  SettingsSnapshot* slot = &undoSlots->slots[other];
  if (!slot->valid) return;
  RestoreSettingsSnapshot(slot, settings.block);
  if (slot->onFile) {
    FileSpec spec;
    TempFileSpec(&spec, kUndoFileNames[other]);
    LoadTempSettingsFile(settings, &spec);
  }
  *undoIndex = other;
}
