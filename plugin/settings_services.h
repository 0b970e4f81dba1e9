// The settings services on the shell's globals, gathered in one header: the
// names the phase handlers, the dialog and the tests call, each handing the
// settings code what it works on (the block in the parameters handle, the
// thumbnail image, the undo slots, the memory-dot marks, the host's result
// word), and the settings headers behind them.
#pragma once

#include <cstdint>

#include "host/parameter_block.h"
#include "host/rect_path.h"
#include "settings/memory_dots.h"
#include "settings/random_settings.h"
#include "settings/scripting_descriptor.h"
#include "settings/settings_defaults.h"
#include "settings/settings_with_thumbnail.h"
#include "settings/temp_settings_files.h"
#include "settings/undo_files.h"

struct GlobalsRecord;

// The defaults and the "Little Planet" preset on the block the globals reach.
void SetDefaultSettings(GlobalsRecord* globals);
void SetLittlePlanetSettings(GlobalsRecord* globals, int32_t value);

// Settings files with the thumbnail image as their picture. The load reads
// every field.
int16_t SaveSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec);
int16_t ReadSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec, int16_t mode, uint8_t* hasPicture);
int16_t LoadSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec);

// The scripting descriptor of this call's filter record; a failed close goes
// to the host's result word.
bool OpenSettingsDescriptor(GlobalsRecord* globals);
int32_t ReadSettingsDescriptor(GlobalsRecord* globals);
int16_t WriteSettingsRecord(GlobalsRecord* globals, void* file, int16_t mode, DescriptorToken writeToken);

// The cached settings, the undo slots of the work record (the globals hold
// the current index) and the memory dots with the work record's marks.
// Without a work record the undo and the map do nothing (the map's load
// answers 99).
void SaveCachedSettings(GlobalsRecord* globals);
void LoadCachedSettings(GlobalsRecord* globals);
void TakeUndoSnapshot(GlobalsRecord* globals, uint8_t toFile);
void UndoFromSnapshot(GlobalsRecord* globals);
int16_t SaveMemoryDotSettings(GlobalsRecord* globals, int32_t dot);
int16_t LoadMemoryDotSettings(GlobalsRecord* globals, int32_t dot);
void SaveMemoryDotMap(GlobalsRecord* globals);
int16_t LoadMemoryDotMap(GlobalsRecord* globals);
