// The render run: one invocation of the filter from the start phase's set-up
// to the last output row, one row per step. Each run is a job
// (render/render_job.h): the final render and the preview are the globals'
// job, which the host's rectangles serve; export passes make their own and
// drive PrepareRender and StepRenderRow themselves.
#pragma once

#include <cstdint>

#include "render/render_job.h"
#include "render/run_record.h"
#include "render/run_tables.h"
#include "render/source_acquisition.h"

struct GlobalsRecord;

// The final render: the globals' run, started at the end of the start phase
// up to the rectangles of its first band.
void StartRender(GlobalsRecord* globals);
// The set-up every run shares, from the job's settings; the run's counters
// start at its first row.
void PrepareRender(GlobalsRecord* globals, RenderJob* job);
// One step: progress, one output row, the preview tick, the next row, the
// abort test.
void StepRenderRow(GlobalsRecord* globals, RenderJob* job);
void RenderAllRows(GlobalsRecord* globals, RenderJob* job);
// The preview: the globals' job over the input the host delivered last.
void RenderWholeImage(GlobalsRecord* globals);
// Stops the job's pipeline and frees the meshes its set-up built.
void FinishRender(GlobalsRecord* globals, const RenderJob* job);

// Teardown used by the shell's clean-up and its buffer allocation.
void FreeRunBuffers(GlobalsRecord* globals);
void FailRunAllocation(GlobalsRecord* globals);

// Result word of run buffers that cannot be allocated.
constexpr int16_t kRunAllocationFailed = 3;
