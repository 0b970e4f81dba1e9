// Two ways of showing the brick sphere: the preview (output 45), four small
// views of the shaded voxel ball found by marching a ray through the grid for
// every output pixel, and the plan, one brick layer as a grid of 10 x 10
// pixel squares for the layered plan document (whose pass,
// RenderBrickPlanLayer, is the plan export's: export/brick_exports.h).
#pragma once

#include <cstdint>

#include "nets/brick_grid.h"

struct ImageRecord;

// A preview ray: the view 0..3 and a point (px, py) in -1..1 of that view.
struct BrickRay {
  int32_t view;
  float px;
  float py;
};

// The status of a ray that meets no brick: the output's "off the map".
constexpr int32_t kBrickRayMiss = -5;

// Sets the status: colour x 6 + the side crossed (0..5) on a hit,
// kBrickRayMiss otherwise. Answers false on a hit, true otherwise (also
// without a grid or cells). Reads the grid only.
bool RayMarchBrickGrid(const BrickGrid* grid, BrickRay ray, int32_t* status);

// For status >= 0 writes the shaded display colour; a negative status
// writes nothing.
void BrickDisplayColour(int32_t status, float rgba[4]);

// Draws cell (x, y) of layer z into level 0 of the image: on the empty pass
// every cell as empty, on the filled pass only the filled cells.
void DrawBrickPlanCell(const BrickGrid* grid, ImageRecord* image, int32_t x, int32_t y, int32_t layer,
                       bool filledPass);
