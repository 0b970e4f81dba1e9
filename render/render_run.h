// The render run: one run of a job on the renderer, from the set-up to the
// last output row, one row per step. Each run is a job
// (render/render_job.h): the plug-in's shell makes the final render's and
// the preview's from its globals, whose rows go to the host; export passes
// make their own and drive PrepareRender and StepRenderRow themselves.
#pragma once

#include <cstdint>

#include "render/render_job.h"
#include "render/renderer.h"
#include "render/run_record.h"
#include "render/run_tables.h"
#include "render/source_acquisition.h"

// The set-up every run shares, from the job's settings; the run's counters
// start at its first row.
void PrepareRender(Renderer* renderer, RenderJob* job);
// One step: progress, one output row, the preview tick, the next row, the
// abort test.
void StepRenderRow(Renderer* renderer, RenderJob* job);
void RenderAllRows(Renderer* renderer, RenderJob* job);
// Stops the renderer's pipeline and frees the meshes the job's set-up built.
void FinishRender(Renderer* renderer, const RenderJob* job);
// What the runs built that outlives FinishRender of a run that never got
// there: the pipeline, the brick grid, the output mesh, the work image and
// the soccer input's mesh.
void ReleaseRunTables(Renderer* renderer);
