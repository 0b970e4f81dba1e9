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

using GlobalsInitialiser = void (*)(GlobalsRecord* globals);
GlobalsRecord* LockOrCreateGlobals(int16_t* result, FilterRecord* filterRecord, const HandleProcs* handleProcs,
                                   size_t size, intptr_t* data, GlobalsInitialiser initialiser);
void InitGlobalsNoop(GlobalsRecord* globals);
void EnsureParameterBlock(GlobalsRecord* globals);
