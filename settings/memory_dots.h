// The memory dots: one settings file per dot in the temporary folder, and the
// memory-dot map that records which of the 25 dots are marked (taken).
#pragma once

#include <cstdint>

#include "host/rect_path.h"
#include "settings/file_primitives.h"
#include "settings/settings_with_thumbnail.h"

constexpr int32_t kMemoryDotCount = 25;
constexpr const char* kMemoryDotMapName = "Orbalix 2 memdot map 2";
constexpr int32_t kMemoryDotMapVersion = 47;
// Dot 25 is a scratch slot beyond the 25 dots of the dialog.
constexpr int32_t kScratchMemoryDot = 25;

// The temporary-folder path of dot `dot`, the same for reading and writing.
void MemoryDotFilePath(FileSpec* fileSpec, int32_t dot, bool forWriting);
int16_t SaveMemoryDotSettings(SettingsWithThumbnail settings, int32_t dot);
int16_t LoadMemoryDotSettings(SettingsWithThumbnail settings, int32_t dot);

// The marks are the 25 words of `dotWords`, dot 0 first; without them (null)
// the calls below fail or do nothing. In a file they are big-endian int32;
// the read takes them over only when all 25 were read.
int16_t WriteMemoryDotStates(const uint32_t* dotWords, FileHandle handle);
int16_t ReadMemoryDotStates(uint32_t* dotWords, FileHandle handle);

// The map: version 47, then the marks. Saved when a run ends, but only by a
// run that loaded it into the same words (a run refused before that holds no
// marks to save); loading answers 99 and keeps the marks when there is no map.
void SaveMemoryDotMap(const uint32_t* dotWords);
int16_t LoadMemoryDotMap(uint32_t* dotWords);
