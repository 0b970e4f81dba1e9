/*
 * Drives the main settings dialog. MainDialogHandler takes every window-system event and routes
 * each command by id and notification code: popup items, checkbox, combo and edit notifications,
 * and clicks, which in turn run the button commands, undo, choice cycling and orientation reset.
 * Most paths read the controls into the parameter block, change the block, write it back to the
 * controls and then take an undo snapshot through CommitControlChange. The preview is redrawn at
 * once when Auto preview is on or the command is a preview command; after a typed value it is
 * redrawn when the preview timer fires. The ended flag stops later work once OK or Cancel has
 * ended the dialog inside a modal step, and RunMainDialog owns the MainDialog record and restores
 * the opened settings when the dialog ends any other way.
 */
#include "ui/main_dialog.h"

#include <cstdio>
#include <cstring>

#include "export/thumbnail_pass.h"
#include "host/parameter_block.h"
#include "nets/net_services.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "projection/output_nets.h"
#include "plugin/settings_services.h"
#include "projection/output_table.h"
#include "settings/preset_conversion.h"
#include "settings/random_settings.h"
#include "ui/choice_popups.h"
#include "ui/control_bindings.h"
#include "ui/control_drawing.h"
#include "ui/control_values.h"
#include "ui/dialog_geometry.h"
#include "ui/dialog_mouse.h"
#include "ui/dialog_services.h"
#include "ui/dialog_templates.h"
#include "ui/document_thumbnail.h"
#include "ui/export_commands.h"
#include "ui/export_dialogs.h"
#include "ui/file_choosers.h"
#include "ui/memory_dot_controls.h"
#include "ui/preview_display.h"
#include "ui/settings_choosers.h"

namespace {

constexpr int32_t kIdLittlePlanet = 9;
constexpr int32_t kIdGridCycle = 13;
constexpr int32_t kIdPresetsPage = 15;
constexpr int32_t kIdSave = 26;
constexpr int32_t kIdLoad = 35;
constexpr int32_t kIdPsdExport = 40;
constexpr int32_t kIdConstrained = 46;
constexpr int32_t kIdBrickExport = 64;
constexpr int32_t kIdCubeExport = 65;
constexpr int32_t kIdDice = 72;
constexpr int32_t kIdUndo = 74;
constexpr int32_t kIdReset = 75;
constexpr int32_t kIdOutputCycle = 94;
constexpr int32_t kIdInputCycle = 97;
constexpr int32_t kIdQualityCycle = 110;

constexpr const char* kLittlePlanetName = "little planet.q2q";

ParameterBlock* BlockOf(const MainDialog* dialog) { return GetParameterBlock(dialog->globals); }

// OK or Cancel ended the dialog, perhaps inside a modal step that a command
// opened: whatever that command meant to do next must not touch the settings.
bool Ended(const MainDialog* dialog) { return dialog->ended || !dialog->port; }

void RedrawStatusLine(MainDialog* dialog) { RedrawControl(dialog, kIdStatusLine); }

// snprintf truncates a name longer than the field and always leaves it null-terminated.
void SetSettingsName(ParameterBlock* block, const char* name) {
  std::snprintf(block->settingsName, sizeof(block->settingsName), "%s", name);
}

// Steps a setting by one, wrapping from last to first.
int32_t StepWrapped(int32_t value, int32_t last, bool clampBelow) {
  // With clampBelow, a value below 1 first counts as 1. For example, with last 7: 7 gives 1, 3
  // gives 4 and -5 gives 2. Without clampBelow, 0 steps to 1 and any value at or above last wraps
  // to 1.
  if (clampBelow && value < 1) value = 1;
  value += 1;
  return value > last ? 1 : value;
}

// Restores the settings from the undo snapshot only for the Undo button, and returns true only
// then, so that the caller redraws the preview.
bool UndoCommand(MainDialog* dialog, int32_t id) {
  bool changed = false;
  if (id == kIdUndo) {
    UndoFromSnapshot(dialog->globals);
    WriteSettingsToControls(dialog);
    RedrawStatusLine(dialog);
    changed = true;
  }
  // Once the settings change, no dot holds them any more.
  if (UndoKindForCommand(dialog, id) != 0 && MemoryDotIndex(id) < 0 && id != kIdDotThumbnail) {
    DeselectMemoryDots(dialog);
  }
  return changed;
}

// Zeroes the three view angles and their integer counterparts, and only for the Reset button. It
// returns true so that the preview is redrawn.
bool ResetOrientation(MainDialog* dialog, int32_t id) {
  if (id != kIdReset) return false;
  ParameterBlock* block = BlockOf(dialog);
  if (!block) return false;
  ReadControlsToSettings(dialog);  // nothing typed is lost with the other settings
  block->latitude = block->longitude = block->spin = 0.0f;
  block->latitudeInteger = block->longitudeInteger = block->spinInteger = 0;
  WriteSettingsToControls(dialog);
  RedrawStatusLine(dialog);
  return true;
}

// Shared tail of the two randomise buttons. The block already holds the new angles, so they go to
// the controls and a generated name goes to the status line.
void ApplyRandomSettings(MainDialog* dialog) {
  WriteSettingsToControls(dialog);
  SetRandomSettingsName(BlockOf(dialog));
  RedrawStatusLine(dialog);
}

// Callback for ConvertPresetFolder. Its context is the MainDialog passed there, and the thumbnail
// is rendered from the export context of that dialog's globals.
bool ThumbnailOfDialog(void* context, SettingsThumbnail* thumbnail) {
  const ExportContext exportContext = ExportContextOf(static_cast<MainDialog*>(context)->globals);
  return RenderSettingsThumbnail(&exportContext, thumbnail);
}

// Re-saves the old-style presets of a folder that the user picks, each with
// a thumbnail rendered from its settings; the user's settings come back.
bool ConvertPresetsCommand(MainDialog* dialog) {
  // Typed values go into the settings first, so they are part of what is written back to the
  // controls afterwards.
  ReadControlsToSettings(dialog);
  // A cancelled folder choice stops before any conversion, and so does OK or Cancel pressed while
  // the chooser was open.
  if (!ChooseSourceFolderFile(dialog->globals) || Ended(dialog)) return false;
  PresetConversionReport report{};
  ShowBusyCursor();
  ConvertPresetFolder(dialog->globals->filterRecord, &dialog->globals->renderer.thumbnailImage, BlockOf(dialog)->presetFolder,
                      ThumbnailOfDialog, dialog, &report);
  RestoreArrowCursor();
  WriteSettingsToControls(dialog);
  RedrawStatusLine(dialog);
  return true;
}

// The commands of the dialog's own buttons; true when the preview must be redrawn.
bool HandleButtonCommand(MainDialog* dialog, int32_t id) {
  GlobalsRecord* globals = dialog->globals;
  ParameterBlock* block = BlockOf(dialog);
  if (!block) return false;
  // Memory dot ids are resolved to an index first. The dot's own rules then decide whether the
  // press stores, clears, unmarks or loads.
  const int32_t dot = MemoryDotIndex(id);
  if (dot >= 0) return MemoryDotCommand(dialog, dot);
  switch (id) {
    // Save makes a document thumbnail and ensures a file name before the save dialog opens. The
    // preview does not change, so it returns false.
    case kIdSave:
      ReadControlsToSettings(dialog);
      MakeDocumentThumbnail(globals);
      EnsureSettingsFileName(block->settingsName);
      SaveSettingsWithDialog(globals);
      if (!Ended(dialog)) RedrawStatusLine(dialog);
      return false;
    case kIdLoad:
      // Only a result of 1 counts as a load. Any other result, or an end of the dialog during the
      // file chooser, leaves the controls as they were.
      if (LoadSettingsWithDialog(globals) != 1 || Ended(dialog)) return false;
      WriteSettingsToControls(dialog);
      RedrawStatusLine(dialog);
      return true;
    // Replaces the view with the little planet settings, then names them so that the status line
    // shows that name.
    case kIdLittlePlanet:
      ReadControlsToSettings(dialog);
      SetLittlePlanetSettings(block, 0);
      WriteSettingsToControls(dialog);
      SetSettingsName(block, kLittlePlanetName);
      RedrawStatusLine(dialog);
      return true;
    // Each export reads the controls first so that it uses what is typed. It asks for a redraw
    // only when its dialog returns true and the main dialog is still open.
    case kIdPsdExport:
      ReadControlsToSettings(dialog);
      return ShowPsdSizeDialog(globals) && !Ended(dialog);
    case kIdCubeExport:
      ReadControlsToSettings(dialog);
      return ShowCubeMapDialog(globals) && !Ended(dialog);
    case kIdBrickExport:
      ReadControlsToSettings(dialog);
      // The brick export additionally asks for a redraw only when the output projection is the
      // brick preview.
      return ShowBrickSphereDialog(globals) && !Ended(dialog) && block->outputProjection == kOutputBrickPreview;
    case kIdFacet:
      ReadControlsToSettings(dialog);
      // Some outputs export their solid through another net of the same solid.
      if (!IsNetOfSolid(SolidExportOutput(block->outputProjection))) {
        // An output whose export solid has no net beeps and does nothing.
        SoundBeep();
        return false;
      }
      return ShowExportFacesDialog(globals) && !Ended(dialog);
    case kIdPresetsPage:
      ReadControlsToSettings(dialog);
      ExportPresetsPage(globals);
      return false;
    // The dot thumbnail control: the right button exports a page of the memory dots, Ctrl converts
    // presets, and a plain click reloads the last used dot. When no dot has been used, LastUsedDot
    // is -1 and the click does nothing.
    case kIdDotThumbnail:
      if (dialog->rightButton) {
        ReadControlsToSettings(dialog);
        ExportMemoryDotsPage(globals);
        return false;
      }
      if (dialog->controlKey) return ConvertPresetsCommand(dialog);
      if (LastUsedDot(dialog) < 0) return false;
      LoadMemoryDot(dialog, LastUsedDot(dialog));
      return true;
    default:
      return false;
  }
}

// A checkbox, whatever the notification: the preview follows at once when
// Auto preview was on before the click.
void OnCheckboxCommand(MainDialog* dialog, int32_t id) {
  const ParameterBlock* block = BlockOf(dialog);
  // The flag is set whether or not a preview runs here, so it is still set when a clicked checkbox
  // goes on to OnClick.
  dialog->refresh = 1;
  StopPreviewTimer(dialog);
  if ((block && block->autoPreview) || IsPreviewCommand(id)) RefreshPreview(dialog);
}

// Stores the combo's selection in the value table and commits it with an undo snapshot. It redraws
// when the Auto preview box is checked; ReadAutoPreview also copies that box into the block.
void OnComboSelection(MainDialog* dialog, int32_t id) {
  StoreControlValue(dialog, id, int32_t(ReadControlValue(dialog, id)));
  CommitControlChange(dialog, id);
  StopPreviewTimer(dialog);
  if (ReadAutoPreview(dialog)) RefreshPreview(dialog);
}

void OnPopupCommand(MainDialog* dialog, int32_t commandId) {
  // A command id that no item has is not a choice: it changes nothing.
  const int32_t control = ApplyPopupCommand(dialog, commandId);
  if (control < 0) return;
  // The stored value is written to the control so that it shows the chosen item before the
  // settings are read from the controls.
  WriteControlValue(dialog, control, float(GetControlValue(dialog, control)));
  ReadControlsToSettings(dialog);
  CommitControlChange(dialog, control);
  StopPreviewTimer(dialog);
  if (ReadAutoPreview(dialog)) RefreshPreview(dialog);
}

// Runs the click handlers in turn and ORs together their requests to redraw. Ended is checked
// after each step that can open a modal window, because OK or Cancel could have closed the dialog
// inside that window. The click is then committed for undo, the preview is redrawn if asked for
// and allowed, and OK and Cancel are handled last.
void OnClick(MainDialog* dialog, int32_t id) {
  bool refresh = false;
  if (id == kIdTabColour || id == kIdBackdropColour) {
    refresh = ChooseControlColour(dialog, id) || refresh;
    if (Ended(dialog)) return;
  }
  refresh = ZoomPreview(dialog, id) || refresh;
  UpdateZoomButtons(dialog);
  refresh = HandleButtonCommand(dialog, id) || refresh;
  if (Ended(dialog)) return;
  if (id == kIdAboutIcon) ShowAboutBox();
  if (id == kIdInfoButton) ShowInfoBox();
  if (Ended(dialog)) return;
  refresh = UndoCommand(dialog, id) || refresh;
  refresh = CycleChoiceButton(dialog, id) || refresh;
  refresh = ResetOrientation(dialog, id) || refresh;
  // The flag is only ever raised here, never cleared, so a redraw asked for earlier stays pending.
  if (refresh) dialog->refresh = 1;
  CommitControlChange(dialog, id);
  StopPreviewTimer(dialog);
  const ParameterBlock* block = BlockOf(dialog);
  // For example, Undo with Auto preview off sets the flag but draws nothing. The flag then waits
  // until RefreshPreview clears it.
  if (dialog->refresh && ((block && block->autoPreview) || IsPreviewCommand(id))) RefreshPreview(dialog);
  OnOkCancel(dialog, id);
}

void HandleCommand(MainDialog* dialog, int32_t id, int32_t code) {
  if (Ended(dialog)) return;
  // Ids outside the dialog's controls and its popup items mean nothing here.
  if (id < 0 || (id >= kControlIdCount && id < kFirstPopupCommand)) return;
  if (id >= kFirstPopupCommand) {
    OnPopupCommand(dialog, id);
    return;
  }
  // A command from no control of this dialog.
  if (!PortItemExists(dialog->port, id)) return;
  const int32_t kind = GetControlKind(id);
  // A checkbox does not return here. A clicked checkbox goes on to OnClick as well, where it is
  // committed for undo.
  if (IsCheckboxKind(kind)) OnCheckboxCommand(dialog, id);
  if (IsComboKind(kind) && code == kNotifySelectionChanged) {
    OnComboSelection(dialog, id);
    return;
  }
  if (code == kNotifyEditChanged) {
    OnEditChanged(dialog, id);
    return;
  }
  // Notifications other than a click are ignored.
  if (code != kNotifyClicked) return;
  OnClick(dialog, id);
}

void OnTimer(MainDialog* dialog, int32_t timerId) {
  // Only the preview timer, and only while a typed value waits for it.
  if (timerId != kPreviewTimerId || !dialog->previewTimerArmed || Ended(dialog)) return;
  // kTimerCommitId takes a kind 1 undo snapshot and counts as a preview command.
  CommitControlChange(dialog, kTimerCommitId);
  StopPreviewTimer(dialog);
  // The preview is drawn whatever the Auto preview setting.
  RefreshPreview(dialog);
}

}  // namespace

// Commands whose preview is redrawn even with Auto preview off: the preview button, save, the zoom
// controls, load and a timer commit.
bool IsPreviewCommand(int32_t id) {
  switch (id) {
    case kIdPreview:
    case kIdSave:
    case kIdZoomIn:
    case kIdZoomOut:
    case kIdZoomText:
    case kIdLoad:
    case kTimerCommitId:
      return true;
    default:
      return false;
  }
}

// Returns the kind of undo snapshot a command takes. 0 means none, 1 a plain snapshot, and 2 a
// snapshot that CommitControlChange takes with flag 1: load, a filled dot loaded, or the dot
// thumbnail reloading a dot. OK, Cancel, the presets page, save, Auto preview, zoom and Undo take
// none. Other ids take 1 by control kind, or 0.
int32_t UndoKindForCommand(const MainDialog* dialog, int32_t id) {
  switch (id) {
    case kIdCancel:
    case kIdOk:
    case kIdPresetsPage:
    case kIdSave:
    case kIdAutoPreview:
    case kIdZoomIn:
    case kIdZoomOut:
    case kIdZoomText:
    case kIdUndo:
      return 0;
    case kIdLoad:
      return 2;
    case kTimerCommitId:
      return 1;
    default:
      break;
  }
  const int32_t dot = MemoryDotIndex(id);
  // A dot press counts as kind 2 only when the dot holds settings and Ctrl is up. With Ctrl, a
  // filled dot is only unmarked or cleared, so it gives 0.
  if (dot >= 0) return GetDotState(dialog, dot) != kDotEmpty && !dialog->controlKey ? 2 : 0;
  if (id == kIdDotThumbnail && LastUsedDot(dialog) != -1) return 2;
  switch (GetControlKind(id)) {
    case kKindSlider:
    case kKindCheckbox:
    case kKindPushButton:
    case kKindBitmapButton:
    case kKindColour:
    case kKindCombo:
      return 1;
    default:
      return 0;
  }
}

// The controls are read first, so the settings already hold the change when the snapshot is taken.
void CommitControlChange(MainDialog* dialog, int32_t id) {
  ReadControlsToSettings(dialog);
  const int32_t kind = UndoKindForCommand(dialog, id);
  if (kind != 0) TakeUndoSnapshot(dialog->globals, kind == 2 ? 1 : 0);
}

// The pending-redraw flag is cleared first, so it is cleared even when nothing can be drawn. The
// preview is drawn only if rendering did not end the dialog.
void RefreshPreview(MainDialog* dialog) {
  dialog->refresh = 0;
  if (Ended(dialog)) return;
  ReadControlsToSettings(dialog);
  const ParameterBlock* block = BlockOf(dialog);
  if (!block || !block->canPreview) return;
  RenderPreviewImage(dialog->globals);
  if (!Ended(dialog)) DrawPreview(dialog, 1);
}

// Copies the Auto preview box into the block, so later checks of block->autoPreview follow the
// box.
bool ReadAutoPreview(MainDialog* dialog) {
  ParameterBlock* block = BlockOf(dialog);
  const int32_t value = int32_t(ReadControlValue(dialog, kIdAutoPreview));
  if (block) block->autoPreview = value;
  return value != 0;
}

void ArmPreviewTimer(MainDialog* dialog) {
  PortSetTimer(dialog->port, kPreviewTimerId, kPreviewDelayMs);
  // The flag lets OnTimer ignore a tick that arrives after StopPreviewTimer.
  dialog->previewTimerArmed = 1;
}

void StopPreviewTimer(MainDialog* dialog) {
  PortKillTimer(dialog->port, kPreviewTimerId);
  dialog->previewTimerArmed = 0;
}

// Typing into a slider's edit box clamps the number to the slider's range and moves the main
// slider to it. It then arms the preview timer instead of drawing at once. For example, with a
// range of -90..90, a typed 120 gives 90, and a typed -7.6 gives -7 because int32_t truncates
// toward zero.
void OnEditChanged(MainDialog* dialog, int32_t id) {
  // The echo of the program's own write is not typing: it arms nothing.
  if (dialog->programmaticEdits > 0) return;
  if (GetControlKind(id) != kKindSliderEdit) return;
  const ControlDescriptor d = GetControlDescriptor(id);
  double value = GetEditNumber(dialog, id);
  const double minimum = dialog->controls.sliderMinimum[d.mainId];
  const double maximum = dialog->controls.sliderMaximum[d.mainId];
  if (!(value >= minimum)) value = minimum;  // also for a text that is no number
  if (value > maximum) value = maximum;
  SetControlValue(dialog, d.mainId, int32_t(value));
  ArmPreviewTimer(dialog);
}

// Works in two passes. The first switch reads typed values into the block; for the two randomise
// buttons it also changes the angles and returns. The second switch steps the chosen setting by
// one with wrap-around: glue 1..62, grid 1..7, quality 1..3, input 1..29 and output 1..255. For
// example, quality 3 steps to 1.
bool CycleChoiceButton(MainDialog* dialog, int32_t id) {
  ParameterBlock* block = BlockOf(dialog);
  if (!block) return false;
  switch (id) {
    case kIdGlueCycle:
    case kIdGridCycle:
    case kIdQualityCycle:
    case kIdInputCycle:
    case kIdOutputCycle:
      ReadControlsToSettings(dialog);  // nothing typed is lost with the other settings
      break;
    case kIdDice:
    case kIdConstrained:
      ReadControlsToSettings(dialog);
      if (id == kIdDice) {
        RandomiseViewAngles(block);
      } else {
        RandomiseViewAnglesSquare(block);
      }
      ApplyRandomSettings(dialog);
      return true;
    default:
      return false;
  }
  switch (id) {
    case kIdGlueCycle:
      block->glue = StepWrapped(block->glue, 62, false);
      break;
    case kIdGridCycle:
      block->grid2 = StepWrapped(block->grid2, 7, true);
      break;
    case kIdQualityCycle:
      block->previewQuality = StepWrapped(block->previewQuality, 3, true);
      break;
    case kIdInputCycle:
      block->inputProjection = StepWrapped(block->inputProjection, 29, false);
      break;
    default:
      // Only kIdOutputCycle reaches this case, because the first switch returns for every id it
      // does not list.
      block->outputProjection = StepWrapped(block->outputProjection, 255, false);
      break;
  }
  WriteSettingsToControls(dialog);
  return true;
}

void InitMainDialog(MainDialog* dialog, const DialogPort* port) {
  GlobalsRecord* globals = dialog->globals;
  DialogModuleState& module = GetDialogModuleState();
  dialog->port = port;
  dialog->ended = 0;
  globals->mainDialogWindow = dialog;
  module.mainDialog = dialog;
  SetAlertParameters("", "", "", "");
  // The layout records the window as the choosers' owner.
  module.mainDialogWindow = port;
  LayoutMainDialog(dialog);
  CentreWindow(port);
  EnableAllControls(dialog);
  ParameterBlock* block = GetParameterBlock(globals);
  if (block) {
    block->runMode = RunModePreview;
    // These opened settings are what Cancel, or an end by neither OK nor Cancel, restores.
    StoreSettingsSnapshot(&dialog->openedSettings, block);
  }
  dialog->capturedControl = -1;
  InitControlTables(dialog);
  ResetPopupItemMap(&dialog->popups);
  FillChoiceCombos(dialog);
  InitSliderRanges(dialog);
  // Settings into the controls and back: the settings then hold exactly what
  // the controls show, within their ranges.
  WriteSettingsToControls(dialog);
  ReadControlsToSettings(dialog);
  // The write and read above are not a user change, so no redraw is left pending.
  dialog->refresh = 0;
  SetupMemoryDotControls(globals, dialog);
  EnableHighBitControls(dialog);
  InitDialogPreview(dialog);
  InitMemoryDots(dialog);
  UpdateZoomButtons(dialog);
  // 0 stands for a dialog that is open and not yet ended by OK or Cancel.
  globals->dialogOutcome = 0;
  // The settings the dialog opened with are always kept in an unmarked dot.
  const int32_t free = FindFirstUnmarkedDot(dialog);
  if (free >= 0) StoreMemoryDot(dialog, free);
}

// Ends the dialog once, for OK or Cancel only. It refuses while a preset folder operation runs or
// after an earlier end. OK keeps the controls' settings and Cancel restores the opened ones.
// Either way, the mouse capture, the child windows and the module pointers are released, and ended
// is set before the window system ends the dialog.
bool OnOkCancel(MainDialog* dialog, int32_t id) {
  if (id != kIdOk && id != kIdCancel) return false;
  if (dialog->ended || PresetFolderOperationRunning()) return false;
  GlobalsRecord* globals = dialog->globals;
  DialogModuleState& module = GetDialogModuleState();
  StopPreviewTimer(dialog);
  ParameterBlock* block = GetParameterBlock(globals);
  if (id == kIdOk) {
    ReadControlsToSettings(dialog);
    SetResult(globals, kNoErr);
  } else {
    if (block) RestoreSettingsSnapshot(&dialog->openedSettings, block);
    SetResult(globals, kUserCanceledErr);
  }
  if (dialog->capturedControl != -1) PortReleaseMouse(dialog->port);
  dialog->capturedControl = -1;
  CloseChildWindows(globals);
  module.mainDialogWindow = nullptr;
  module.mainDialog = nullptr;
  dialog->ended = 1;
  PortEndDialog(dialog->port, id);
  // RunMainDialog checks this outcome after the modal loop returns.
  globals->dialogOutcome = id == kIdOk ? kDialogOutcomeOk : kDialogOutcomeCancel;
  return true;
}

// Handles every event and returns 1 when it was handled. Nesting is counted and capped at
// kMaxMainDialogEventDepth; events refused at the cap are counted in droppedEvents. Events for any
// window other than the bound port are ignored, except Init, which does the binding.
int32_t MainDialogHandler(void* state, const DialogPort* port, const DialogEvent* event) {
  MainDialog* dialog = static_cast<MainDialog*>(state);
  if (!dialog || !event) return 0;
  if (dialog->eventDepth >= kMaxMainDialogEventDepth) {
    dialog->droppedEvents += 1;
    return 0;
  }
  if (event->kind != DialogEventKind::Init && dialog->port != port) return 0;
  dialog->eventDepth += 1;
  int32_t handled = 1;
  switch (event->kind) {
    case DialogEventKind::Init:
      InitMainDialog(dialog, port);
      // The preview is drawn only when the block allows a preview.
      if (const ParameterBlock* block = GetParameterBlock(dialog->globals); block && block->canPreview) {
        DrawPreview(dialog, 1);
      }
      RedrawAllControls(dialog);
      break;
    case DialogEventKind::Paint:
      if (const ParameterBlock* block = GetParameterBlock(dialog->globals); block && block->canPreview) {
        DrawPreview(dialog, 1);
      }
      RedrawAllControls(dialog);
      break;
    case DialogEventKind::EraseBackground:
      PaintDialogBackground(dialog, false);
      break;
    case DialogEventKind::DrawItem:
      DrawColourSwatch(dialog, event->id, event->code);
      break;
    case DialogEventKind::Command:
      HandleCommand(dialog, event->id, event->code);
      break;
    case DialogEventKind::Timer:
      OnTimer(dialog, event->id);
      break;
    case DialogEventKind::MouseDown:
      if (!Ended(dialog)) OnButtonDown(dialog, *event);
      break;
    case DialogEventKind::MouseMove:
      if (!Ended(dialog)) OnMouseMove(dialog, *event);
      break;
    case DialogEventKind::MouseUp:
      if (!Ended(dialog)) OnButtonUp(dialog, *event);
      break;
    case DialogEventKind::Close:
      handled = 0;  // the window system turns it into Cancel
      break;
  }
  dialog->eventDepth -= 1;
  return handled;
}

// Runs the modal dialog over the host's window and returns true only when OK ended it. The record
// lives only for this call: the globals' and module's pointers to it are cleared before it is
// deleted.
bool RunMainDialog(GlobalsRecord* globals) {
  globals->dialogFlag = 1;
  globals->dialogOutcome = 0;
  MainDialog* dialog = new MainDialog;
  ResetMainDialog(dialog, globals);
  const intptr_t hostWindow =
      globals->filterRecord && globals->filterRecord->platformData ? globals->filterRecord->platformData->hwnd : 0;
  const int32_t code = RunModalDialog(kMainDialogTemplate, MainDialogHandler, dialog, nullptr, hostWindow);
  DialogModuleState& module = GetDialogModuleState();
  module.busyFlags[0] = 0;
  module.busyFlags[1] = 0;
  if (globals->dialogOutcome != kDialogOutcomeOk && globals->dialogOutcome != kDialogOutcomeCancel) {
    // Ended by neither OK nor Cancel, or never shown: nothing is rendered
    // that the user did not confirm.
    ParameterBlock* block = GetParameterBlock(globals);
    // Only a dialog that reached Init has opened settings to restore.
    if (block && dialog->port) RestoreSettingsSnapshot(&dialog->openedSettings, block);
    SetResult(globals, kUserCanceledErr);
    globals->dialogOutcome = kDialogOutcomeCancel;
  }
  globals->mainDialogWindow = nullptr;
  module.mainDialogWindow = nullptr;
  module.mainDialog = nullptr;
  delete dialog;
  // Both the modal result and the recorded outcome must be OK.
  return code == kIdOk && globals->dialogOutcome == kDialogOutcomeOk;
}
