/*
 * Writes the PSD documents of an export plan into a file set, and runs them as whole jobs.
 * WritePsdExportDocuments resets the progress counters, plans the export and checks the plan. It
 * then writes either one document or one document per layer, each named from its layer. RunPsdJob
 * owns the set: it commits only when every document answered kExportDone, and otherwise discards
 * every new file so that no target changes.
 */
#include "export/export_jobs.h"

#include "export/export_context.h"
#include "export/export_files.h"
#include "export/export_plan.h"
#include "export/psd_writer.h"
#include "host/parameter_block.h"
#include "render/renderer.h"
#include "settings/file_paths.h"

namespace {

// Every document of the plan is checked before the first is rendered.
int16_t CheckPlan(const ExportPlan* plan) {
  if (!ExportKindAvailable(int32_t(plan->kind)) || plan->layerCount < 1) return kExportKindUnavailable;
  PsdLayout layout;
  // Zero arguments only measure the first document; its result becomes the plan's verdict, and the
  // layout is dropped.
  return MeasurePsdDocument(plan, 0, 0, 0, &layout);
}

int16_t RunPsdJob(const ExportContext* context, const FileSpec* fileSpec, uint8_t* cancel, bool discardWhenCancelled) {
  ExportFileSet files;
  InitExportFileSet(&files, discardWhenCancelled);
  const int16_t result = WritePsdExportDocuments(context, fileSpec, cancel, &files);
  // Any other result, a cancel included, discards all new files.
  if (result == kExportDone) return CommitExportFiles(&files);
  DiscardExportFiles(&files);
  return result;
}

}  // namespace

int16_t WritePsdExportDocuments(const ExportContext* context, const FileSpec* fileSpec, uint8_t* cancel,
                                ExportFileSet* files) {
  if (context->renderer->tables == nullptr || fileSpec == nullptr) return kExportNoMemory;
  ExportPlan plan;
  PlanExport(context, context->settings.block, &plan);
  context->progress->layerTotal = plan.layerCount;
  context->progress->layersDone = 0;

  int16_t result = CheckPlan(&plan);
  // A plan cancelled while it was being made sets the caller's cancel byte and replaces whatever
  // the check answered.
  if (plan.cancelled) {
    if (cancel != nullptr) *cancel = 1;
    result = kExportCancelled;
  }
  if (result == kExportDone) {
    if (!plan.separateFiles) {
      result = WritePsdDocument(context, fileSpec, cancel, &plan, files);
    } else {
      // Layers are numbered from 1, and the first layer that fails ends the loop with its result.
      for (int32_t k = 1; k <= plan.layerCount && result == kExportDone; ++k) {
        FileSpec name{};
        BuildExportFileName(fileSpec, &name, 0, 0, nullptr, 0, PsdLayerName(k, &plan), false);
        plan.currentLayer = k;
        result = WritePsdDocument(context, &name, cancel, &plan, files);
      }
    }
  }
  // A brick plan that did not reach its last layer still holds its grid.
  if (plan.brickGrid.cells != nullptr) FreeBrickGrid(&plan.brickGrid, RenderBufferProcs(context->renderer));
  return result;
}

int16_t RunPsdExportJob(const ExportContext* context, const FileSpec* fileSpec, uint8_t* cancel) {
  return RunPsdJob(context, fileSpec, cancel, false);
}

int16_t RunPsdExportJobDiscardingCancelled(const ExportContext* context, const FileSpec* fileSpec, uint8_t* cancel) {
  return RunPsdJob(context, fileSpec, cancel, true);
}
