// The render run: one invocation of the filter from the start phase's set-up
// to the last output row, one row per step. Each run keeps
// its state in a RunRecord record (render/run_record.h): the final render
// and the preview in the globals' record, which the host's rectangles serve;
// export passes make their own and drive PrepareRender and StepRenderRow
// themselves.
#pragma once

#include <cstdint>

#include "render/run_record.h"
#include "render/run_tables.h"
#include "render/source_acquisition.h"

struct GlobalsRecord;

// The final render: the globals' run, started at the end of the start phase
// up to the rectangles of its first band.
void StartRender(GlobalsRecord* globals);
// The set-up every run shares; the run's counters start at its first row.
void PrepareRender(GlobalsRecord* globals, RunRecord* run);
// One step: progress, one output row, the preview tick, the next row, the
// abort test.
void StepRenderRow(GlobalsRecord* globals, RunRecord* run);
void RenderAllRows(GlobalsRecord* globals, RunRecord* run);
// The preview: the globals' run over the input the host delivered last.
void RenderWholeImage(GlobalsRecord* globals);
void FinishRender(GlobalsRecord* globals);

// Teardown used by the shell's clean-up and its buffer allocation.
void FreeRunBuffers(GlobalsRecord* globals);
void FailRunAllocation(GlobalsRecord* globals);

// Result word of run buffers that cannot be allocated.
constexpr int16_t kRunAllocationFailed = 3;
