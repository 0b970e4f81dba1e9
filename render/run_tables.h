// Small pieces that the render run and its callers share: the compositor's
// tent table, the clearing of the preview's pan, and the preview tick that
// shows finished rows while a preview renders.
#pragma once

#include <cstdint>

#include "host/host_records.h"

struct GlobalsRecord;
struct RunRecord;

constexpr int32_t kTentTableSize = 256;

void BuildRunTables(GlobalsRecord* globals);
void ClearPreviewPan(GlobalsRecord* globals);
void TickRenderProgress(GlobalsRecord* globals, const RunRecord* run, int32_t row);
