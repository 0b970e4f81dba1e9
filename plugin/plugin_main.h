// The plug-in's one entry point and the selector dispatcher behind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_records.h"

struct GlobalsRecord;
struct RunServices;

extern "C" void PluginMain(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result);

// Every call first installs the run services (render/run_services.h): the
// host layer's and the dialog's.
void DispatchSelector(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result);
// The run services that the host layer serves: the host's throttled
// progress report and abort test (ReportProgress, TestAbort).
void InstallHostRunServices(RunServices* services);

// A host that renders elsewhere (the orbalix program at a size of its own,
// its exports) holds the render before the start call: the start then ends
// where the render would begin, the source read and the render set up,
// without asking the host for rows. The host then runs its job on the
// filter's globals in place of the continue calls, as a call of the filter
// does, and the run ends as a stopped run does. The job's result word is its
// own: the call answers kNoErr once the job ran. RunInPlaceOfRender answers
// false, running nothing, when the start did not get to the render.
using RenderReplacement = void (*)(GlobalsRecord* globals, void* context);
void HoldRenderForJob(FilterRecord* filterRecord, intptr_t* data);
bool RunInPlaceOfRender(FilterRecord* filterRecord, intptr_t* data, int16_t* result, RenderReplacement job,
                        void* context);

using GlobalsInitialiser = void (*)(GlobalsRecord* globals);
GlobalsRecord* LockOrCreateGlobals(int16_t* result, FilterRecord* filterRecord, const HandleProcs* handleProcs,
                                   size_t size, intptr_t* data, GlobalsInitialiser initialiser);
void InitGlobalsNoop(GlobalsRecord* globals);
void EnsureParameterBlock(GlobalsRecord* globals);
