// The brick sphere's colours from the run's panorama: a direction from the
// grid centre, turned as the preview's view is, mapped into the source by
// the input projection and read at the nearest pixel. The builds of the
// grid that the runs and the exports call.
#pragma once

#include <cstdint>

#include "nets/brick_grid.h"

struct ImageRecord;
struct ParameterBlock;
struct PolyMesh;
struct RotationRecord;

// What a build samples: the run's source image and, for the cross inputs,
// its cube faces; the input mesh of input 29 and the settings that the
// input mapping reads. Without images or settings every cell takes the
// fallback colour.
struct BrickSource {
  const ImageRecord* images;  // the run's image records: 0 the source, 3..8 the cube faces
  PolyMesh* inputMesh;
  const ParameterBlock* settings;
};

// The grid's builds (nets/brick_grid.h) from the run's source seen through
// the rotation (a null source: no source).
void BuildBrickGrid(BrickGrid* grid, const BrickSource* source, const RotationRecord* rotation);
int32_t ColourBrickCell(BrickGrid* grid, const BrickSource* source, int32_t x, int32_t y, int32_t z,
                        const RotationRecord* rotation);
int32_t SampleBrickColour(BrickGrid* grid, const BrickSource* source, float px, float py, float pz,
                          const RotationRecord* rotation);
void DitherBrickCell(BrickGrid* grid, const BrickSource* source, int32_t x, int32_t y, int32_t z,
                     const RotationRecord* rotation);
