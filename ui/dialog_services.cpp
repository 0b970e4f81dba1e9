/*
 * Holds the dialog module's shared state and the small services that the shell and the render
 * reach through it. These are cursor switching with a cached shape, the progress dialog's
 * percentage and cancel notice, and clearing the memory-dot thumbnail. They are installed as run
 * callbacks that cast the run's context back to GlobalsRecord.
 */
#include "ui/dialog_services.h"

#include "host/text_utils.h"
#include "plugin/globals_record.h"
#include "render/run_services.h"
#include "ui/control_drawing.h"
#include "ui/dialog_numbers.h"
#include "ui/main_dialog.h"
#include "ui/preview_display.h"
#include "ui/progress_dialog.h"

namespace {

// The single process-wide module state, zero-initialised; every caller shares it through
// GetDialogModuleState.
DialogModuleState gDialogModuleState = {};

constexpr int32_t kProgressTextItem = 2;

}  // namespace

DialogModuleState& GetDialogModuleState() { return gDialogModuleState; }

// Leaves the window pointers, the main dialog and the cursor state unchanged.
void ClearDialogModuleFlags() {
  DialogModuleState& s = gDialogModuleState;
  s.aboutBoxOpen = 0;
  for (uint8_t& flag : s.exportDialogOpen) flag = 0;
  for (uint8_t& flag : s.busyFlags) flag = 0;
  s.savedWindow = nullptr;
}

// Always calls the window, unlike RestoreArrowCursor, which skips the call when the cached shape
// is already the arrow.
void ShowBusyCursor() {
  SetWindowCursor(CursorShape::Wait);
  gDialogModuleState.cursorState = int32_t(CursorShape::Wait);
}

void RestoreArrowCursor() {
  if (gDialogModuleState.cursorState == int32_t(CursorShape::Arrow)) return;
  SetWindowCursor(CursorShape::Arrow);
  gDialogModuleState.cursorState = int32_t(CursorShape::Arrow);
}

void UpdateProgressPercent(GlobalsRecord* globals, int32_t done, int32_t total, int32_t passes) {
  const DialogPort* progress = gDialogModuleState.progressWindow;
  const int64_t whole = int64_t(passes) * total;
  if (!progress || whole == 0 || !globals) return;
  // Example: layersDone 1, total 200, done 50 and passes 4 give (200 + 50) x 100 / 800 = 31, shown
  // as "31%".
  const int64_t percent = (int64_t(globals->exportProgress.layersDone) * total + done) * 100 / whole;
  char text[32];
  FormatInteger(percent, text, sizeof(text) - 1);
  AppendText(text, "%");
  PortSetItemText(progress, kProgressTextItem, text);
  // The job runs inside the dialog's timer tick: the text is painted now.
  PortRedrawItem(progress, kProgressTextItem);
  PortBringToTop(progress);
}

void ShowCancelling(GlobalsRecord* /*globals*/) {
  const DialogPort* progress = gDialogModuleState.progressWindow;
  if (!progress) return;
  PortSetItemText(progress, kProgressTextItem, "Cancelling...");
  PortRedrawItem(progress, kProgressTextItem);
  MarkProgressCancelled();
}

// The lambdas capture nothing, so they convert to plain function pointers.
void InstallDialogRunServices(RunServices* services) {
  // The shell's context of a run is its globals.
  services->showRows = [](void* shell, int32_t row) { ShowOutputInPreview(static_cast<GlobalsRecord*>(shell), row); };
  services->showProgressPercent = [](void* shell, int32_t done, int32_t total, int32_t passes) {
    UpdateProgressPercent(static_cast<GlobalsRecord*>(shell), done, total, passes);
  };
  services->showCancelling = [](void* shell) { ShowCancelling(static_cast<GlobalsRecord*>(shell)); };
  services->showBusyCursor = ShowBusyCursor;
  services->restoreArrowCursor = RestoreArrowCursor;
  services->refuseDocumentMode = ShowRefusalMultichannel;
}

void ClearMemoryDotThumbnail(GlobalsRecord* globals, void* dialog) {
  // Does nothing without a dialog, globals or work record. The image is freed and
  // dotThumbnailLoaded cleared before the redraw, and both selected dots become -1.
  if (!dialog || !globals || !globals->workRecord) return;
  FreeImageRecord(&globals->workRecord->workImage);
  static_cast<MainDialog*>(dialog)->dotThumbnailLoaded = 0;
  RedrawControl(static_cast<MainDialog*>(dialog), kIdDotThumbnail);
  globals->workRecord->selectedDots[0] = -1;
  globals->workRecord->selectedDots[1] = -1;
}
