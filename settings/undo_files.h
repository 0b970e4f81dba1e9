// Two-slot undo: each snapshot goes to the slot after the current one and,
// when asked, also to that slot's undo file in the temporary folder, which
// holds every persisted field rather than only the snapshot's.
#pragma once

#include <cstdint>

#include "settings/settings_defaults.h"
#include "settings/settings_with_thumbnail.h"

// The two undo slots; each snapshot carries its valid and on-file marks.
struct UndoSlots {
  SettingsSnapshot slots[2];
};

constexpr const char* kUndoFileNames[2] = {"Orbalix 2 undo 0", "Orbalix 2 undo 1"};

// `undoIndex` is the current slot (0 or 1). Without slots, index or block
// both calls do nothing.
// Moves to the other slot and stores the settings there; with `toFile` also
// saves them to the slot's undo file. The slot counts as on file only when
// that save succeeded.
void TakeUndoSnapshot(UndoSlots* undoSlots, int32_t* undoIndex, SettingsWithThumbnail settings, uint8_t toFile);
// Restores the other slot when it holds a snapshot (and its undo file when
// the slot is on file) and makes it current; nothing otherwise.
void UndoFromSnapshot(UndoSlots* undoSlots, int32_t* undoIndex, SettingsWithThumbnail settings);
