/*
 * Fills the work record's tent table, zeroes the preview pan in the parameter block, and passes
 * finished preview rows to the dialog's showRows entry.
 */
#include "render/run_tables.h"

#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "render/run_services.h"

namespace {

// Hosts that redraw their own window slowly see the preview every 100 rows.
bool HostShowsRowsSlowly(FourCC hostSig) {
  return hostSig == MakeFourCC('8', 'B', 'I', 'M') || hostSig == MakeFourCC('8', 'E', 'L', 'E');
}

}  // namespace

void BuildRunTables(GlobalsRecord* globals) {
  WorkRecord* work = globals->workRecord;
  if (!work) return;
  // Rises 0, 2 … 254 up to index 127, then falls 255, 253 … 1 from index 128.
  for (int32_t i = 0; i < kTentTableSize; ++i) work->tentTable[i] = i < 128 ? 2 * i : 511 - 2 * i;
}

void ClearPreviewPan(GlobalsRecord* globals) {
  ParameterBlock* block = GetParameterBlock(globals);
  block->previewPanX = 0;
  block->previewPanY = 0;
}

void TickRenderProgress(GlobalsRecord* globals, const RunRecord* run, int32_t row) {
  if (!HostCanPreview(globals) || run->mode != RunModePreview) return;
  // Slow hosts see only rows 99, 199, 299 and so on.
  if (HostShowsRowsSlowly(globals->filterRecord->hostSig) && row % 100 != 99) return;
  GetRunServices().showRows(globals, row);
}
