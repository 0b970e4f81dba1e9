// Everything the plug-in writes into the host's rectangles before it calls
// advanceState: the row bands of the final render, whole-image, tile and
// reduced-scale requests, with their planes, rates and paddings; the mask
// look-up; and the throttled progress report and abort test.
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "image/image_record.h"

struct GlobalsRecord;

// The work area of the run the host's rectangles serve (the globals' run),
// delivered at sampling scale `scale`: previewScale = scale.
void SetWorkArea(GlobalsRecord* globals, const Rect* rect, int32_t scale);

// The host's rectangles of the globals' run: the band of its current row,
// or the whole filter rectangle.
void SetNextBandRects(GlobalsRecord* globals);
void SetWholeFilterRects(GlobalsRecord* globals);
void RequestSourceRect(GlobalsRecord* globals, const Rect* rect);
void RequestScaledInput(GlobalsRecord* globals, int32_t n);
void EmptyHostRects(GlobalsRecord* globals);

HostError CallAdvanceState(AdvanceStateProc advanceState);
bool HostHasAdvanceState(const GlobalsRecord* globals);
bool HostCanPreview(const GlobalsRecord* globals);
bool HostLacksSampling(const GlobalsRecord* globals);

void ComputePreviewScale(const Rect* image, Rect* preview, int32_t* scale, GlobalsRecord* globals);
void FitPreviewRect(GlobalsRecord* globals, const Rect* bounds, const Rect* rect, Rect* out);
void CentreRectOn(Rect* rect, const Rect* on);
void RenderPreviewImage(GlobalsRecord* globals);

uint8_t GetMaskValue(int32_t x, int32_t y, const GlobalsRecord* globals);

// Progress of a run of mode `runMode`: the host's (throttled) in a final
// render, the progress dialog's in an export.
void ReportProgress(GlobalsRecord* globals, int32_t runMode, int32_t done, int32_t total, int32_t passes);
void ReportProgressSource(GlobalsRecord* globals, int32_t done, int32_t total);
// Whether a run of mode `runMode` is to stop: the host's abort, asked every
// 32nd call; a preview never asks.
bool TestAbort(GlobalsRecord* globals, int32_t runMode);
