/*
 * Runs the export sub-dialogs (PSD size, cube map, faces, brick sphere) as modal dialogs. Their
 * handlers read and write the parameter block, and the matching export starts only when the user
 * confirms with OK. Each open dialog's port is recorded in gOpen under its slot. Asking for a
 * dialog whose slot is taken brings the open one to the front, and CloseChildWindows can post
 * Close to every open one. The programmed counter in SubDialog lets the PSD size handler tell its
 * own edit writes from the user's typing.
 */
#include "ui/export_dialogs.h"

#include <algorithm>

#include "export/export_plan.h"
#include "host/parameter_block.h"
#include "host/rect_path.h"
#include "host/text_utils.h"
#include "nets/brick_palette.h"
#include "plugin/globals_record.h"
#include "ui/dialog_geometry.h"
#include "ui/dialog_numbers.h"
#include "ui/dialog_services.h"
#include "ui/export_commands.h"
#include "ui/file_choosers.h"
#include "ui/progress_dialog.h"

namespace {

constexpr int32_t kOk = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kEditWidth = 3;
constexpr int32_t kEditHeight = 4;
// Shares control id 3 with kEditWidth; it is used only by the cube map, faces and brick sphere
// handlers.
constexpr int32_t kEditSide = 3;

// The open sub-dialogs: the PSD size dialog (which shares its slot with the
// brick-sphere dialog), the cube map dialog and the faces dialog.
enum Slot { kSlotPsd = 0, kSlotCube = 1, kSlotFaces = 2, kSlotCount = 3 };
// One port per slot, null while that slot's dialog is closed.
const DialogPort* gOpen[kSlotCount] = {};

// State handed to a handler through RunModalDialog's state pointer. It lives on RunSub's stack for
// as long as the dialog runs.
struct SubDialog {
  GlobalsRecord* globals;
  Slot slot;
  int32_t current;     // the current radio of the PSD size and faces dialogs
  int32_t programmed;  // > 0 while the dialog writes an edit itself
};

int32_t ReadInteger(const DialogPort* port, int32_t id) {
  char text[kEditTextCapacity];
  PortGetItemText(port, id, text, int32_t(sizeof(text)));
  return ParseDialogInteger(text);
}

void WriteInteger(SubDialog* d, const DialogPort* port, int32_t id, int64_t value) {
  char text[24];
  FormatInteger(value, text, sizeof(text));
  // The counter is raised around the write so a change notification arriving during it is taken as
  // the dialog's own.
  d->programmed += 1;
  PortSetItemText(port, id, text);
  d->programmed -= 1;
}

int32_t ClampSide(int32_t v) { return std::clamp(v, kMinExportSide, kMaxExportSide); }

void SelectRadio(const DialogPort* port, int32_t id) {
  // Assumes the size radios have contiguous ids from kPsdSameSize to kPsdCustomSize; exactly one
  // ends up checked.
  for (int32_t r = kPsdSameSize; r <= kPsdCustomSize; ++r) PortSetCheck(port, r, r == id ? 1 : 0);
}

void SelectFacesRadio(const DialogPort* port, int32_t id) {
  for (int32_t r = kFacesImages; r <= kFacesMap; ++r) PortSetCheck(port, r, r == id ? 1 : 0);
}

// Any check state other than 1 reads as unticked.
uint8_t Ticked(const DialogPort* port, int32_t id) { return PortGetCheck(port, id) == 1 ? 1 : 0; }

void OpenSlot(SubDialog* d, const DialogPort* port) {
  CentreWindow(port);
  gOpen[d->slot] = port;
}

int32_t EndSub(SubDialog* d, const DialogPort* port, int32_t code) {
  // The slot is cleared before the dialog ends, so a new request can open it again.
  gOpen[d->slot] = nullptr;
  PortEndDialog(port, code);
  return 1;
}

bool RunSub(GlobalsRecord* globals, Slot slot, const char* templateName, DialogHandler handler) {
  // A second request for an occupied slot only raises the open dialog and counts as not confirmed.
  if (gOpen[slot]) {
    PortBringToTop(gOpen[slot]);
    return false;
  }
  SubDialog d{globals, slot, kPsdSameSize, 0};
  const int32_t code = RunModalDialog(templateName, handler, &d, nullptr);
  // Cleared again after the modal run, which also covers dialogs that ended without going through
  // EndSub.
  gOpen[slot] = nullptr;
  return code == kOk;
}

}  // namespace

// Recomputes one edit from the other so the source aspect ratio is kept. Source 400 x 300 with
// width 200 gives height 200 * 300 / 400 = 150, truncated. The product is taken in 64 bits, and a
// zero source dimension leaves the edits alone.
void KeepSourceProportions(const DialogPort* port, int32_t inputWidth, int32_t inputHeight, bool byWidth) {
  const int32_t width = ReadInteger(port, kEditWidth);
  const int32_t height = ReadInteger(port, kEditHeight);
  char text[24];
  if (byWidth) {
    if (inputWidth == 0) return;
    FormatInteger(int64_t(width) * inputHeight / inputWidth, text, sizeof(text));
    PortSetItemText(port, kEditHeight, text);
  } else {
    if (inputHeight == 0) return;
    FormatInteger(int64_t(height) * inputWidth / inputHeight, text, sizeof(text));
    PortSetItemText(port, kEditWidth, text);
  }
}

int32_t PsdSizeDialogHandler(void* state, const DialogPort* port, const DialogEvent* event) {
  SubDialog* d = static_cast<SubDialog*>(state);
  ParameterBlock* block = GetParameterBlock(d->globals);
  if (!block) return 0;
  const int32_t inputWidth = d->globals->filterWidth;
  const int32_t inputHeight = d->globals->filterHeight;
  switch (event->kind) {
    case DialogEventKind::Init: {
      OpenSlot(d, port);
      // Only mode 3 shows the stored custom size; the other modes start from the input size.
      const bool custom = block->psdSizeMode == 3;
      WriteInteger(d, port, kEditWidth, custom ? block->psdWidth : inputWidth);
      WriteInteger(d, port, kEditHeight, custom ? block->psdHeight : inputHeight);
      // psdSizeMode is clamped to 1..3 and offset by 9 to give the radio id; OK subtracts 9 again.
      // Mode 2 becomes radio id 11.
      d->current = std::clamp(block->psdSizeMode, 1, 3) + 9;
      SelectRadio(port, d->current);
      return 1;
    }
    case DialogEventKind::Close:
      return EndSub(d, port, kCancel);
    case DialogEventKind::Command: {
      const int32_t id = event->id;
      // User typing while "same size" is selected switches to the custom radio. While "same
      // proportions" is selected it recomputes the other edit. In custom mode typing changes
      // nothing else.
      if (event->code == kNotifyEditChanged && (id == kEditWidth || id == kEditHeight)) {
        if (d->programmed > 0) return 1;  // the dialog's own write
        if (d->current == kPsdSameSize) {
          d->current = kPsdCustomSize;
          SelectRadio(port, d->current);
        } else if (d->current == kPsdSameProportions) {
          d->programmed += 1;
          // Raised so the write to the other edit does not trigger another recomputation.
          KeepSourceProportions(port, inputWidth, inputHeight, id == kEditWidth);
          d->programmed -= 1;
        }
        return 1;
      }
      if (event->code != kNotifyClicked) return 0;
      if (id >= kPsdSameSize && id <= kPsdCustomSize) {
        if (id == kPsdSameSize) {
          WriteInteger(d, port, kEditWidth, inputWidth);
          WriteInteger(d, port, kEditHeight, inputHeight);
        } else if (id == kPsdSameProportions) {
          d->programmed += 1;
          // Choosing "same proportions" always derives the height from the current width.
          KeepSourceProportions(port, inputWidth, inputHeight, true);
          d->programmed -= 1;
        }
        d->current = id;
        SelectRadio(port, id);
        return 1;
      }
      if (id == kOk) {
        // The edits may hold any number; only the stored values are clamped, when OK is pressed.
        block->psdWidth = ClampSide(ReadInteger(port, kEditWidth));
        block->psdHeight = ClampSide(ReadInteger(port, kEditHeight));
        block->psdSizeMode = d->current - 9;
        return EndSub(d, port, kOk);
      }
      if (id == kCancel) return EndSub(d, port, kCancel);
      return 0;
    }
    default:
      return 0;
  }
}

int32_t CubeMapDialogHandler(void* state, const DialogPort* port, const DialogEvent* event) {
  SubDialog* d = static_cast<SubDialog*>(state);
  ParameterBlock* block = GetParameterBlock(d->globals);
  if (!block) return 0;
  switch (event->kind) {
    case DialogEventKind::Init:
      OpenSlot(d, port);
      WriteInteger(d, port, kEditSide, block->cubeSide);
      PortSelectEditText(port, kEditSide);
      return 1;
    case DialogEventKind::Close:
      return EndSub(d, port, kCancel);
    case DialogEventKind::Command:
      if (event->code != kNotifyClicked) return 0;
      if (event->id == kOk) {
        block->cubeSide = ClampSide(ReadInteger(port, kEditSide));
        return EndSub(d, port, kOk);
      }
      if (event->id == kCancel) return EndSub(d, port, kCancel);
      return 0;
    default:
      return 0;
  }
}

int32_t ExportFacesDialogHandler(void* state, const DialogPort* port, const DialogEvent* event) {
  SubDialog* d = static_cast<SubDialog*>(state);
  ParameterBlock* block = GetParameterBlock(d->globals);
  if (!block) return 0;
  switch (event->kind) {
    case DialogEventKind::Init: {
      OpenSlot(d, port);
      // Stored modes 0..2 map to the radios starting at kFacesImages; OK subtracts the offset
      // again.
      d->current = std::clamp(block->faceExportMode, 0, 2) + kFacesImages;
      SelectFacesRadio(port, d->current);
      WriteInteger(d, port, kEditSide, block->faceSize);
      PortSelectEditText(port, kEditSide);
      return 1;
    }
    case DialogEventKind::Close:
      return EndSub(d, port, kCancel);
    case DialogEventKind::Command: {
      if (event->code != kNotifyClicked) return 0;
      const int32_t id = event->id;
      if (id >= kFacesImages && id <= kFacesMap) {
        d->current = id;
        SelectFacesRadio(port, id);
        return 1;
      }
      if (id == kOk) {
        block->faceExportMode = d->current - kFacesImages;
        block->faceSize = ClampSide(ReadInteger(port, kEditSide));
        return EndSub(d, port, kOk);
      }
      if (id == kCancel) return EndSub(d, port, kCancel);
      return 0;
    }
    default:
      return 0;
  }
}

int32_t BrickSphereDialogHandler(void* state, const DialogPort* port, const DialogEvent* event) {
  SubDialog* d = static_cast<SubDialog*>(state);
  ParameterBlock* block = GetParameterBlock(d->globals);
  if (!block) return 0;
  struct Flag {
    int32_t id;
    int32_t ParameterBlock::*field;
  };
  // Pairs each checkbox id with its field through a pointer to member, so Init and OK walk the
  // same list in the same order.
  const Flag flags[] = {{kBrickPlan, &ParameterBlock::spherePlan},
                        {kBrickStatistics, &ParameterBlock::sphereStats},
                        {kBrickLDraw, &ParameterBlock::ldraw},
                        {kBrickDiffuse, &ParameterBlock::brickDiffusion},
                        {kBrickPlates, &ParameterBlock::brickPlates}};
  switch (event->kind) {
    case DialogEventKind::Init:
      OpenSlot(d, port);
      WriteInteger(d, port, kEditSide, block->brickLayers);
      PortSelectEditText(port, kEditSide);
      for (const Flag& f : flags) PortSetCheck(port, f.id, block->*f.field ? 1 : 0);
      for (int32_t k = kBrickFirstColour; k <= kBrickLastColour; ++k)
        PortSetCheck(port, k, (uint32_t(block->brickColorset) >> (k - kBrickFirstColour)) & 1u);
      return 1;
    case DialogEventKind::Close:
      return EndSub(d, port, kCancel);
    case DialogEventKind::Command:
      if (event->code != kNotifyClicked) return 0;
      if (event->id == kOk) {
        // The layer count is clamped to the allowed range only on OK.
        block->brickLayers = std::clamp(ReadInteger(port, kEditSide), kMinBrickLayers, kMaxBrickLayers);
        for (const Flag& f : flags) block->*f.field = Ticked(port, f.id);
        uint32_t colours = 0;
        for (int32_t k = kBrickFirstColour; k <= kBrickLastColour; ++k)
          colours |= uint32_t(Ticked(port, k)) << (k - kBrickFirstColour);
        block->brickColorset = int32_t(colours);
        return EndSub(d, port, kOk);
      }
      if (event->id == kCancel) return EndSub(d, port, kCancel);
      return 0;
    default:
      return 0;
  }
}

bool ShowPsdSizeDialog(GlobalsRecord* globals) {
  if (!RunSub(globals, kSlotPsd, kPsdSizeTemplate, PsdSizeDialogHandler)) return false;
  ExportPsdWithSize(globals);
  return true;
}

bool ShowCubeMapDialog(GlobalsRecord* globals) {
  if (!RunSub(globals, kSlotCube, kCubeMapTemplate, CubeMapDialogHandler)) return false;
  ExportCubeMapPsd(globals);
  return true;
}

bool ShowExportFacesDialog(GlobalsRecord* globals) {
  if (!RunSub(globals, kSlotFaces, kExportFacesTemplate, ExportFacesDialogHandler)) return false;
  const ParameterBlock* block = GetParameterBlock(globals);
  // Mode 0 exports face images and mode 2 the face map. Any other mode, including a missing block,
  // exports the .obj geometry.
  switch (block ? block->faceExportMode : 1) {
    case 0:
      ExportPolyFacesPsd(globals);
      break;
    case 2:
      ExportFaceMapWithDialog(globals);
      break;
    default:
      ExportObjWithDialog(globals);
      break;
  }
  return true;
}

bool ShowBrickSphereDialog(GlobalsRecord* globals) {
  // Shares kSlotPsd with the PSD size dialog, so the two can never be open together.
  if (!RunSub(globals, kSlotPsd, kBrickSphereTemplate, BrickSphereDialogHandler)) return false;
  ExportBrickSphere(globals);
  return true;
}

void CloseChildWindows(GlobalsRecord* /*globals*/) {
  DialogModuleState& module = GetDialogModuleState();
  const DialogEvent close = MakePlainEvent(DialogEventKind::Close);
  // Each slot is cleared after Close is posted, without waiting for the dialog to end.
  for (const DialogPort*& open : gOpen) {
    if (open) PortPostEvent(open, close);
    open = nullptr;
  }
  if (module.aboutBoxOpen && module.aboutBox) PortPostEvent(module.aboutBox, close);
  // The info box is left to its own timer: it closes within a second of the
  // main dialog's end.
}

int16_t SavePsdWithDialog(GlobalsRecord* globals, const char* defaultName) {
  FileSpec spec;
  // With no file chosen the answer is kProgressRefused and no progress dialog opens.
  if (!ChooseExportFile(globals, kFileKindPsd, "Save a PSD file", defaultName, &spec)) return kProgressRefused;
  uint8_t cancelled = 0;
  return ShowProgressDialog(globals, &spec, &cancelled, kProgressJobPsd);
}

int16_t ExportPsdWithSize(GlobalsRecord* globals) {
  if (ParameterBlock* block = GetParameterBlock(globals)) block->exportKind = ExportSizedPsd;
  return SavePsdWithDialog(globals, "Orbalix 2 result.psd");
}

int16_t ExportCubeMapPsd(GlobalsRecord* globals) {
  if (ParameterBlock* block = GetParameterBlock(globals)) block->exportKind = ExportCubeFaces;
  return SavePsdWithDialog(globals, "Cube map.psd");
}
