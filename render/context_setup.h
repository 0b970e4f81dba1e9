// The mapping context of a job on the renderer: the set-up that the render
// calls once per run and the calls that read the output size. The per-pixel code of projection/ and nets/ reads only the context
// that these fill.
#pragma once

#include <cstdint>

#include "projection/mapping_context.h"

struct RenderJob;
struct Renderer;

// The context of the job's render: its settings (into whose copy the set-up
// writes what it works out), its sizes, and the renderer's meshes, caches and
// images.
void PrepareMappingContext(Renderer* renderer, RenderJob* job, MappingContext* context);
// The run's meshes for the sources, before a context takes them: the brick
// preview's grid (built and its rays prepared) and the net of a net output or
// of a multi-view output, at the output's aspect. A chosen face is clamped and
// takes its stored values.
void BuildContextMeshes(const MappingContextSources* sources);
// The set-up of a context from its gathered sources: BuildContextMeshes,
// PrepareMappingContextFrom, then the shift lens's latitude, which the
// context took as the lens shift, is cleared in the sources' settings (a
// job's copy).
void SetUpMappingContext(const MappingContextSources* sources, MappingContext* context);
void AttachContextGeometry(Renderer* renderer, const RenderJob* job, MappingContext* context);
// MakeShiftedMappingContextFor with the renderer's image 2, the shifted
// source.
void MakeShiftedMappingContext(const MappingContext* source, MappingContext* target, int32_t index);
// The job's output and source sizes in the context.
void SetOutputGeometry(const RenderJob* job, MappingContext* context);
