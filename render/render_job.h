// One render as a value: a copy of the settings it renders, its run record,
// the sizes it works at and the image its rows go to (the run's target; the
// host's output when it has none). The render reads its settings from the
// job and writes what it works out into the job's copy, never into the
// user's settings: an export pass, a thumbnail or a render at a size of its
// own makes a job with what it needs and changes nothing it shares.
#pragma once

#include <cstdint>

#include "host/parameter_block.h"
#include "render/run_record.h"

struct RenderJob {
  ParameterBlock settings;
  RunRecord run;
  // The output's size where the rows go to the host (an export's is its
  // target's), and the source's size as the mapping context takes it.
  int32_t outputWidth = 0;
  int32_t outputHeight = 0;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
};

// The output's width and height: the target's in an export run.
void JobOutputSize(const RenderJob* job, float* width, float* height);
