#include "render/run_tables.h"

void BuildRunTables(Renderer* renderer) {
  RenderTables* tables = renderer->tables;
  if (!tables) return;
  for (int32_t i = 0; i < kTentTableSize; ++i) tables->tentTable[i] = i < 128 ? 2 * i : 511 - 2 * i;
}
