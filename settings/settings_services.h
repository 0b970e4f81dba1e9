// The settings services that the shell calls, gathered in one header: the
// defaults and snapshots of the parameter block the globals reach (here),
// and the descriptor, undo, cached settings, memory dots and the random
// seed from their own units.
#pragma once

#include <cstdint>

#include "host/parameter_block.h"
#include "settings/memory_dots.h"
#include "settings/random_settings.h"
#include "settings/scripting_descriptor.h"
#include "settings/settings_defaults.h"
#include "settings/temp_settings_files.h"
#include "settings/undo_files.h"

struct GlobalsRecord;

// The defaults and snapshots of the parameter block the globals reach.
void SetDefaultSettings(GlobalsRecord* globals);
void CopySettingsSnapshot(SettingsSnapshot* snapshot, GlobalsRecord* globals, uint8_t direction);
