// The row renderer: one output row per call. The rows themselves are
// rendered by bands (render_band.h) through the row pipeline
// (row_pipeline.h): on worker threads ahead of the caller, or on the
// calling thread when the render uses one thread. Each band keeps a rolling
// window of two rows of pixel corners in its column records, so that every
// corner is mapped through the projection once; from the four corners of a
// pixel it renders the pixel, lays the overlay strokes over it and flattens
// it onto the backdrop. This file hands the finished row, on the calling
// thread, to the compositor (an export's target) or to the host's sink.
#pragma once

#include <cstdint>

struct RenderJob;
struct Renderer;

// Renders output row `currentRow` of the job's run and hands its pixels on;
// -108 in the result word when the host has no buffers for a row that goes
// to it. Row 0 starts the renderer's pipeline, the last row stops it.
void RenderOutputRow(Renderer* renderer, RenderJob* job);
// The column records hold at least `width` + 4 records: the buffer is
// replaced (its contents not kept) when it is smaller.
void EnsurePixelRecordBuffer(Renderer* renderer, int32_t width);
