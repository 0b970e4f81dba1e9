/*
 * Copies the host-facing rectangles, the preview scale, the filter origin, the next row, the pan
 * and the run mode into a SavedRunState, and writes them back afterwards. The restore puts the run
 * mode and the scale back before deciding whether to ask the host for scaled input again.
 */
#include "plugin/run_state.h"

#include "plugin/band_rects.h"
#include "plugin/globals_record.h"

void SaveRunState(SavedRunState* state, const GlobalsRecord* globals) {
  const FilterRecord* fr = globals->filterRecord;
  const ParameterBlock* block = GetParameterBlock(globals);
  state->inRect = fr->inRect;
  state->outRect = fr->outRect;
  state->maskRect = fr->maskRect;
  state->samplingScale = block->previewScale;
  state->filterTop = fr->filterRect.top;
  state->filterLeft = fr->filterRect.left;
  state->nextRow = globals->job.run.currentRow;
  state->previewPanX = block->previewPanX;
  state->previewPanY = block->previewPanY;
  state->runMode = block->runMode;
}

void RestoreRunState(const SavedRunState* state, GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  ParameterBlock* block = GetParameterBlock(globals);
  block->previewPanX = state->previewPanX;
  block->previewPanY = state->previewPanY;
  block->runMode = state->runMode;
  fr->inRect = state->inRect;
  fr->outRect = state->outRect;
  fr->maskRect = state->maskRect;
  block->previewScale = state->samplingScale;
  globals->job.run.currentRow = state->nextRow;
  // Only a preview run asks the host again, and it does so at the scale restored two lines above.
  if (block->runMode == RunModePreview) RequestScaledInput(globals, block->previewScale);
}

void ClearPreviewPan(GlobalsRecord* globals) {
  ParameterBlock* block = GetParameterBlock(globals);
  block->previewPanX = 0;
  block->previewPanY = 0;
}
