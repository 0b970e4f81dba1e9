/*
 * Runs the export commands started from the dialog. Each one picks a file through
 * ChooseExportFile, which remembers the chosen folder in the parameter block. The work then runs
 * directly, under a busy cursor, or inside the progress dialog. RunInProgressDialog passes the job
 * through the file-scope gJob and collects its answer in gJobResult, because the progress dialog
 * calls back with a fixed signature; those globals allow one such run at a time. ExportBrickSphere
 * chains plan, statistics page and LDraw model. ExportPresetsPage guards itself with
 * gPresetsPageRunning, which PresetFolderOperationRunning reports.
 */
#include "ui/export_commands.h"

#include <cstring>

#include "export/brick_exports.h"
#include "export/export_files.h"
#include "export/export_plan.h"
#include "export/geometry_export.h"
#include "export/html_pages.h"
#include "host/parameter_block.h"
#include "host/rect_path.h"
#include "host/text_utils.h"
#include "plugin/globals_record.h"
#include "ui/dialog_services.h"
#include "ui/export_dialogs.h"
#include "ui/file_choosers.h"
#include "ui/progress_dialog.h"

namespace {

// The job that the progress dialog runs for these commands, and its answer.
using CommandJob = int16_t (*)(GlobalsRecord* globals, const FileSpec* path, uint8_t* cancel);
// Non-null only while RunInProgressDialog is showing the progress dialog.
CommandJob gJob = nullptr;
int16_t gJobResult = kExportDone;
uint8_t gPresetsPageRunning = 0;

// The progress dialog's integer argument is not used by these jobs.
void RunCommandJob(GlobalsRecord* globals, int32_t, const FileSpec* path, uint8_t* cancel) {
  gJobResult = gJob ? gJob(globals, path, cancel) : kExportDone;
}

// Runs `job` on `path` in the progress dialog: its answer, or 199 when the
// dialog was cancelled or another one is open.
int16_t RunInProgressDialog(GlobalsRecord* globals, const FileSpec* path, CommandJob job) {
  gJob = job;
  // Reset first, so a dialog that never calls the job answers kExportDone.
  gJobResult = kExportDone;
  uint8_t cancelled = 0;
  const int16_t shown = ShowProgressDialogWith(globals, path, &cancelled, kProgressJobPsd, RunCommandJob);
  gJob = nullptr;
  // A non-zero answer from the dialog itself overrides whatever the job returned.
  return shown != 0 ? kExportCancelled : gJobResult;
}

int16_t GeometryJob(GlobalsRecord* globals, const FileSpec* path, uint8_t* cancel) {
  const ExportContext context = ExportContextOf(globals);
  return ExportPolyhedronGeometry(&context, path, cancel, false);
}

int16_t DotsPageJob(GlobalsRecord* globals, const FileSpec* path, uint8_t* cancel) {
  int32_t pictures = 0;
  const ExportContext context = ExportContextOf(globals);
  // The count of pictures written is not passed on.
  return WriteMemoryDotsPage(&context, path->path, cancel, &pictures);
}

}  // namespace

bool ChooseExportFile(GlobalsRecord* globals, int32_t kind, const char* title, const char* proposed,
                      FileSpec* spec) {
  ParameterBlock* block = GetParameterBlock(globals);
  if (!block) return false;
  *spec = FileSpec{};
  // The spec is cleared before the proposed name goes into its path.
  CopyText(spec->path, sizeof(spec->path), proposed);
  // The chooser works on a local copy of the folder, so a cancelled chooser leaves exportFolder
  // unchanged.
  char folder[kMaxPathLength + 1];
  CopyText(folder, sizeof(folder), block->exportFolder);
  // Only an answer of exactly 1 counts as a choice.
  if (ShowSaveFileDialog(spec->path, nullptr, folder, kind, title) != 1) return false;
  // The next export chooser opens where this one ended.
  CopyText(block->exportFolder, sizeof(block->exportFolder), folder);
  return true;
}

int16_t ExportPolyFacesPsd(GlobalsRecord* globals) {
  // The kind is set before the chooser opens, so it stays set even when the user cancels.
  if (ParameterBlock* block = GetParameterBlock(globals)) block->exportKind = ExportPolyFaces;
  return SavePsdWithDialog(globals, "Poly faces.psd");
}

int16_t ExportFaceMapWithDialog(GlobalsRecord* globals) {
  FileSpec spec;
  if (!ChooseExportFile(globals, kFileKindPsd, "Save a PSD file", "Polyhedron", &spec)) return kExportCancelled;
  // Unlike ExportPolyFacesPsd, the kind is set only once a file has been chosen.
  if (ParameterBlock* block = GetParameterBlock(globals)) block->exportKind = ExportFaceMap;
  uint8_t cancelled = 0;
  return ShowProgressDialog(globals, &spec, &cancelled, kProgressJobPsd);
}

int16_t ExportObjWithDialog(GlobalsRecord* globals) {
  FileSpec spec;
  if (!ChooseExportFile(globals, kFileKindObj, kSaveObjTitle, "Polyhedron", &spec)) return kExportCancelled;
  return RunInProgressDialog(globals, &spec, GeometryJob);
}

int16_t ExportSphereStatistics(GlobalsRecord* globals) {
  FileSpec spec;
  if (!ChooseExportFile(globals, kFileKindHtml, kSaveHtmlTitle, "Sphere statistics", &spec)) return kExportCancelled;
  const ExportContext context = ExportContextOf(globals);
  return ExportSphereStatisticsPage(&context, &spec);
}

int16_t ExportLDrawWithDialog(GlobalsRecord* globals) {
  FileSpec spec;
  if (!ChooseExportFile(globals, kFileKindLdraw, kSaveLDrawTitle, "LDraw file", &spec)) return kExportCancelled;
  ShowBusyCursor();
  const ExportContext context = ExportContextOf(globals);
  const int16_t result = ExportLDraw(&context, &spec);
  RestoreArrowCursor();
  // An answer of 1 from ExportLDraw is reported as kExportNoMemory; every other answer passes
  // through.
  return result == 1 ? kExportNoMemory : result;
}

int16_t ExportBrickSphere(GlobalsRecord* globals) {
  ParameterBlock* block = GetParameterBlock(globals);
  if (!block) return kExportNoMemory;
  block->exportKind = ExportBrickPlan;
  int16_t result = kExportDone;
  bool planned = false;
  if (block->spherePlan) {
    result = SavePsdWithDialog(globals, "Sphere plan.psd");
    // When the plan is not done, the statistics page is skipped but the LDraw model is still
    // offered. The model's answer is ignored and the plan's answer is returned.
    if (result != kExportDone) {
      if (block->ldraw) ExportLDrawWithDialog(globals);
      return result;
    }
    planned = true;
  }
  if (block->sphereStats) {
    // The page counts the cells of a grid: the plan's, or one built for it.
    const ExportContext context = ExportContextOf(globals);
    // Without a plan the grid must be counted first. If that fails, the command returns at once
    // and the LDraw model is not offered.
    if (!planned && !CountBrickSphere(&context)) return kExportNoMemory;
    result = ExportSphereStatistics(globals);
  }
  if (block->ldraw) {
    const int16_t written = ExportLDrawWithDialog(globals);
    // An earlier failure or cancel is kept; the model's answer is used only when everything before
    // it succeeded.
    if (result == kExportDone) result = written;
  }
  return result;
}

int16_t ExportMemoryDotsPage(GlobalsRecord* globals) {
  FileSpec spec;
  if (!ChooseExportFile(globals, kFileKindHtml, kSaveHtmlTitle, "Orbalix 2 memory dots.html", &spec))
    return kExportCancelled;
  const int16_t result = RunInProgressDialog(globals, &spec, DotsPageJob);
  // Only a page that was written is shown.
  if (result == kExportDone) OpenWebPage(spec.path);
  return result;
}

bool ChooseSourceFolderFile(GlobalsRecord* globals) {
  ParameterBlock* block = GetParameterBlock(globals);
  if (!block) return false;
  char path[kMaxPathLength + 1] = {0};
  char folder[kMaxPathLength + 1];
  CopyText(folder, sizeof(folder), block->presetFolder);
  if (ShowOpenFileDialog(path, nullptr, folder, kFileKindSettings, kChooseSourceFolderTitle, globals) != 1)
    return false;
  CopyText(block->presetFolder, sizeof(block->presetFolder), folder);
  return true;
}

int16_t ExportPresetsPage(GlobalsRecord* globals) {
  ParameterBlock* block = GetParameterBlock(globals);
  // A second request while the page is being made is refused as a cancel.
  if (!block || gPresetsPageRunning) return kExportCancelled;
  gPresetsPageRunning = 1;
  int16_t result = kExportCancelled;
  FileSpec page;
  // The source folder is chosen before the page file. If either chooser is cancelled, the answer
  // stays kExportCancelled.
  if (ChooseSourceFolderFile(globals) &&
      ChooseExportFile(globals, kFileKindHtml, kSaveHtmlTitle, "Orbalix 2 presets.html", &page)) {
    ShowBusyCursor();
    int32_t pictures = 0;
    // presetFolder has just been updated by ChooseSourceFolderFile, so the page lists the folder
    // the user picked.
    result = WritePresetsPage(globals->filterRecord, page.path, block->presetFolder, &pictures);
    RestoreArrowCursor();
    if (result == kExportDone) OpenWebPage(page.path);
  }
  // The flag is cleared on every path once it has been set.
  gPresetsPageRunning = 0;
  return result;
}

bool PresetFolderOperationRunning() { return gPresetsPageRunning != 0; }
