// A render at a size of its own: the filter runs on IN at its full
// resolution, and where its render would begin, the output is rendered into
// an image of the asked size instead by the export road (the render run in export
// mode, as the filter's "PSD with size" export renders). The panorama is
// sampled from the whole source; only what the glue modes blend onto is IN
// resampled to the output's size.
#pragma once

#include <cstdint>

#include "app/filter_run.h"
#include "app/image_files.h"

struct SizedRender {
  const ImageFile* backdrop = nullptr;  // IN at the output's size, in IN's channels and depth
  ImageFile result;                     // the output, once rendered
  bool rendered = false;                // the render ran to its end
  bool cancelled = false;               // the abort test stopped it
  bool failed = false;                  // no memory for the output, or the render failed
  bool outOfMemory = false;             // failed: no memory for the output's image
};

// Runs the filter on `document` with the settings and renders them at the
// backdrop's size into sized->result, with the progress of its rows shown on
// the program's progress bar; the document's pixels are then gone. False
// when the run failed or was cancelled; `sized` tells whether the render
// itself ran, failed or was stopped.
bool RenderImageAtSize(ImageFile* document, const FilterRunSettings& settings, SizedRender* sized,
                       FilterRunOutcome* outcome);
