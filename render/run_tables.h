// The compositor's tent table, built for every run.
#pragma once

#include <cstdint>

#include "render/renderer.h"

void BuildRunTables(Renderer* renderer);
