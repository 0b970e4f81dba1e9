// The host's side of the render: the shell binds the renderer's host
// entries to its globals (the document, the result word, tiles read through
// advanceState, rows written into the host's buffers, the throttled
// progress and abort test), makes the host's job from the globals, and runs
// the final render and the preview with it.
#pragma once

#include <cstdint>

#include "host/host_records.h"

struct GlobalsRecord;
struct RenderJob;

// Points the renderer's host entries at these globals and the renderer at
// the work record's tables; again at every call (the globals may move).
void BindRendererHost(GlobalsRecord* globals);

// The settings and sizes of a job whose rows go to the host (the final
// render, the preview): the settings as they stand, the output as large as
// the filter rectangle the render started with, the source as the host's
// filter rectangle. The job's run record is left as it is.
void TakeHostJobSettings(const GlobalsRecord* globals, RenderJob* job);

// The final render: the globals' job, started at the end of the start phase
// up to the rectangles of its first band.
void StartRender(GlobalsRecord* globals);
// The preview: the globals' job over the input the host delivered last.
void RenderWholeImage(GlobalsRecord* globals);

// The source image read from the host once per invocation (no more when
// the settings say it was read): a document of an unknown pixel kind is
// refused, otherwise the filter area is read tile by tile.
void AcquireSourceImage(GlobalsRecord* globals);
void ReadSourceTiles(GlobalsRecord* globals);

// The output's size as the host's filter rectangle at the start gave it.
void GetOutputSize(GlobalsRecord* globals, float* w, float* h, float* aspect);

// One pixel of the globals' run, in the glue mode of the settings as they
// stand.
void CompositePixel(int32_t x, int32_t y, const float colour[4], GlobalsRecord* globals);
void CompositeGluePixel(int32_t x, int32_t y, const float colour[4], GlobalsRecord* globals);

// Teardown used by the shell's clean-up and its buffer allocation.
// The preview is shown from its centre again.
void ClearPreviewPan(GlobalsRecord* globals);
void FreeRunBuffers(GlobalsRecord* globals);
void FailRunAllocation(GlobalsRecord* globals);

// Result word of run buffers that cannot be allocated.
constexpr int16_t kRunAllocationFailed = 3;
