/*
 * Runs every host call on a globals record kept in a host handle whose reference the host hands
 * back in the data word. DispatchSelector installs the run services and answers the about box
 * without globals. It then locks or creates the globals, makes sure the parameters handle exists,
 * sends the selector to its phase handler and unlocks the handle. HoldRenderForJob and
 * RunInPlaceOfRender share the renderJob flag in that record. The hold is set before the start
 * call, and the job runs in a later call that reads the flag and clears it.
 */
#include "plugin/plugin_main.h"

#include <cstring>

#include "host/host_memory.h"
#include "host/host_suites.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "plugin/host_render.h"
#include "plugin/phase_handlers.h"
#include "plugin/settings_services.h"
#include "render/run_services.h"
#include "ui/dialog_services.h"

extern "C" void PluginMain(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result) {
  DispatchSelector(selector, filterRecord, data, result);
}

// The data word is the host handle reference that LockOrCreateGlobals stored there as an integer.
static HostHandleRef DataHandle(const intptr_t* data) { return reinterpret_cast<HostHandleRef>(*data); }

void InstallHostRunServices(RunServices* services) {
  // The shell's context of a run is its globals.
  services->reportProgress = [](void* shell, int32_t runMode, int32_t done, int32_t total, int32_t passes) {
    ReportProgress(static_cast<GlobalsRecord*>(shell), runMode, done, total, passes);
  };
  services->testAbort = [](void* shell, int32_t runMode) {
    return TestAbort(static_cast<GlobalsRecord*>(shell), runMode);
  };
}

void DispatchSelector(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result) {
  InstallHostRunServices(&GetRunServices());
  InstallDialogRunServices(&GetRunServices());
  GetDialogModuleState().moduleInstance = GetModuleInstance(nullptr);
  // The about box is answered before the result word and the filter record are checked, and before
  // any globals exist, so it works even when both are null.
  if (selector == kSelectorAbout) {
    GetDialogModuleState().aboutBoxOpen = 0;
    ShowAboutBox();
    return;
  }
  // Without a result word no outcome can be reported, so the call returns without doing anything.
  if (!result) return;
  if (!filterRecord || !data) {
    *result = kFilterBadParameters;
    return;
  }

  // This must be read before LockOrCreateGlobals stores a new handle in *data. Reading it here
  // tells the parameters selector whether the globals were created in this very call.
  const bool noGlobalsYet = *data == 0;
  GlobalsRecord* globals =
      LockOrCreateGlobals(result, filterRecord, filterRecord->handleProcs, sizeof(GlobalsRecord), data, InitGlobalsNoop);
  if (!globals) {
    *result = kMemFullErr;
    return;
  }
  // Only the parameters selector writes the flag; every other selector keeps the value already
  // stored.
  if (selector == kSelectorParameters) globals->firstRunFlag = noGlobalsYet ? 1 : 0;

  EnsureParameterBlock(globals);
  // LockOrCreateGlobals has just set *result to kNoErr, so a non-zero value here comes from the
  // parameter block's set-up. In that case no handler runs, but the unlock below still does.
  if (*result == kNoErr) {
    RefreshGlobalsPointers(globals);
    BindRendererHost(globals);
    switch (selector) {
      case kSelectorParameters:
        HandleParametersSelector(globals);
        break;
      case kSelectorPrepare:
        HandlePrepareSelector(globals);
        break;
      case kSelectorStart:
        HandleStartSelector(globals);
        break;
      case kSelectorContinue:
        HandleContinueSelector(globals);
        break;
      case kSelectorFinish:
        HandleFinishSelector(globals);
        break;
      default:
        *result = kFilterBadParameters;
        break;
    }
  }
  // The handler's outcome never skips the unlock.
  if (*data) UnlockHostHandle(filterRecord->handleProcs, DataHandle(data));
}

// This does nothing until some earlier call has created the globals. It locks and then unlocks, so
// the handle's lock count ends as it began.
void HoldRenderForJob(FilterRecord* filterRecord, intptr_t* data) {
  if (!filterRecord || !data || *data == 0) return;
  char* block = LockHostHandle(filterRecord->handleProcs, DataHandle(data), true);
  if (!block) return;
  reinterpret_cast<GlobalsRecord*>(block)->renderJob = kRenderJobHeld;
  UnlockHostHandle(filterRecord->handleProcs, DataHandle(data));
}

bool RunInPlaceOfRender(FilterRecord* filterRecord, intptr_t* data, int16_t* result, RenderReplacement job,
                        void* context) {
  GetDialogModuleState().moduleInstance = GetModuleInstance(nullptr);
  if (!filterRecord || !data || *data == 0) {
    *result = kFilterBadParameters;
    return false;
  }
  GlobalsRecord* globals =
      LockOrCreateGlobals(result, filterRecord, filterRecord->handleProcs, sizeof(GlobalsRecord), data, InitGlobalsNoop);
  if (!globals) {
    *result = kMemFullErr;
    return false;
  }
  // The flag is cleared whether or not it was ready, so a second call without a new start answers
  // false.
  const bool ready = globals->renderJob == kRenderJobReady;
  globals->renderJob = kNoRenderJob;
  if (ready) {
    RefreshGlobalsPointers(globals);
    BindRendererHost(globals);
    HandleReplacedRender(globals, job, context);
  }
  *result = kNoErr;
  UnlockHostHandle(filterRecord->handleProcs, DataHandle(data));
  return ready;
}

// An existing handle is only locked. A new one is allocated, locked, zeroed and initialised, and
// only then stored in *data, so any failure leaves *data at zero and a later call tries again. The
// result pointer and filter record are written on each call because the host passes them anew.
GlobalsRecord* LockOrCreateGlobals(int16_t* result, FilterRecord* filterRecord, const HandleProcs* handleProcs,
                                   size_t size, intptr_t* data, GlobalsInitialiser initialiser) {
  if (*data != 0) {
    char* block = LockHostHandle(handleProcs, DataHandle(data), true);
    if (!block) return nullptr;
    auto* globals = reinterpret_cast<GlobalsRecord*>(block);
    globals->resultPtr = result;
    *result = kNoErr;
    globals->filterRecord = filterRecord;
    return globals;
  }
  HostHandleRef handle = NewHostHandle(handleProcs, int32_t(size));
  if (!handle) return nullptr;
  char* block = LockHostHandle(handleProcs, handle, true);
  if (!block) {
    // A handle that cannot be locked is freed here, because *data never learns of it.
    DisposeHostHandle(handleProcs, handle);
    return nullptr;
  }
  // A host's new handle need not be cleared: start the record from zero so
  // that no slot or flag holds left-over bytes.
  std::memset(block, 0, size);
  auto* globals = reinterpret_cast<GlobalsRecord*>(block);
  globals->resultPtr = result;
  *result = kNoErr;
  globals->filterRecord = filterRecord;
  initialiser(globals);
  *data = reinterpret_cast<intptr_t>(handle);
  return globals;
}

void InitGlobalsNoop(GlobalsRecord* /*globals*/) {}

// This runs its set-up only when the host has no parameters handle yet. An existing block keeps
// its settings, buffer slots and dialog pointer.
void EnsureParameterBlock(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  if (fr->parameters) return;
  fr->parameters = NewHostHandle(fr->handleProcs, int32_t(sizeof(ParameterBlock)));
  if (!fr->parameters) {
    SetResult(globals, kMemFullErr);
    return;
  }
  ResetBufferSlots(globals);
  GetDialogModuleState().mainDialogWindow = nullptr;
  // Fields without a creation value start at zero rather than as the host's
  // allocator left them.
  ParameterBlock* block = GetParameterBlock(fr);
  // The block is zeroed before the creation values and defaults are written, so any field those
  // two calls skip reads zero.
  std::memset(block, 0, sizeof(ParameterBlock));
  SetParameterBlockCreationValues(block, globals);
  SetDefaultSettings(globals);
}
