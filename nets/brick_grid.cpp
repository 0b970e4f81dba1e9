/*
 * Builds a voxel grid shaped as a ball, one byte of colour and flag bits per cell, and colours its
 * surface by asking a colour source for the colour in the direction from the grid centre to points
 * in each cell. InitBrickGrid sizes the grid and takes its storage from the host's buffer
 * procedures. BuildBrickGridFrom then fills, hollows and marks the ball and colours visible cells,
 * either by a per-cell majority vote or by error diffusion layer by layer; hidden cells then take
 * a colour voted from visible cells near them. PrepareBrickRays adds a byte-per-cell clearance map
 * from a built grid, and FreeBrickGrid returns both buffers.
 */
#include "nets/brick_grid.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "host/host_memory.h"

namespace {

// Grid side per layer; BrickGridSide multiplies the clamped layer count by one of these and
// truncates.
constexpr float kPlatesPerLayer = 0.4f;
constexpr float kBricksPerLayer = 1.2f;
// Returned by MajorityColour when no palette entry received a vote.
constexpr int32_t kNoVoteColour = kBrickFallbackColour;
constexpr int32_t kEmptyAverage = 193;  // the light grey of a cell without any sample
// Must differ from the ball's colour 1 so that step 5 can find these cells again, while still
// counting as filled for the other cells' tests in step 3.
constexpr uint8_t kDeepInterior = 2;    // colour that marks deep-interior cells during the build

// The eye direction of each preview view.
constexpr float kViewEyes[kBrickViewCount][3] = {{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}};

// The unsigned casts turn negative coordinates into huge values, so one compare per axis rejects
// both sides.
bool InsideGrid(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  return uint32_t(x) < uint32_t(grid->sizeX) && uint32_t(y) < uint32_t(grid->sizeY) &&
         uint32_t(z) < uint32_t(grid->sizeZ);
}

// x varies fastest, then y, then z; for a 12 x 12 x 10 grid, (1, 2, 3) is at (3 * 12 + 2) * 12 + 1
// = 457. The int64 product keeps large grids from overflowing int32.
int64_t CellIndex(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  return (int64_t(z) * grid->sizeY + y) * grid->sizeX + x;
}

// Null when the grid has no storage or the coordinates fall outside it.
BrickCell* MutableCell(BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  if (grid->cells == nullptr || !InsideGrid(grid, x, y, z)) return nullptr;
  return &grid->cells[CellIndex(grid, x, y, z)];
}

// Byte 0 of a cell; cells outside the grid are empty.
uint8_t CellBits(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  // Going through BrickCellAt means a null grid or missing storage also reads as 0.
  const BrickCell* cell = BrickCellAt(grid, x, y, z);
  return cell != nullptr ? cell->bits : 0;
}

// Any nonzero colour counts as filled; flag bits are ignored.
bool Filled(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  return (CellBits(grid, x, y, z) & kBrickColourBits) != 0;
}

// Flag bits survive; only the colour bits are replaced, with out-of-range colours masked into
// them.
void SetColour(BrickCell* cell, int32_t colour) {
  cell->bits = uint8_t((cell->bits & kBrickFlagBits) | (uint32_t(colour) & kBrickColourBits));
}

constexpr int32_t kFaceNeighbours[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// Neighbours outside the grid count as empty, so a border cell always has at least one; the result
// lies in 0..6.
int32_t EmptyFaceNeighbours(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  int32_t empty = 0;
  for (const auto& d : kFaceNeighbours) {
    if (!Filled(grid, x + d[0], y + d[1], z + d[2])) ++empty;
  }
  return empty;
}

// Needs all 26 neighbours filled; a border cell never passes because cells outside the grid read
// as empty.
bool AllNeighboursFilled(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  for (int32_t dz = -1; dz <= 1; ++dz) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx | dy | dz) != 0 && !Filled(grid, x + dx, y + dy, z + dz)) return false;
      }
    }
  }
  return true;
}

// Strictly inside the ball of radius 0.5 about the grid centre, decided in
// exact integers: with d = 2i + 1 - n on each axis the cell centre lies at
// d / 2n, so the test dx²/nx² + dy²/ny² + dz²/nz² < 1 needs no rounding.
bool CellCentreInsideBall(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  const int64_t nx = grid->sizeX;
  const int64_t ny = grid->sizeY;
  const int64_t nz = grid->sizeZ;
  const int64_t dx = 2 * int64_t(x) + 1 - nx;
  const int64_t dy = 2 * int64_t(y) + 1 - ny;
  const int64_t dz = 2 * int64_t(z) + 1 - nz;
  // With every size 4, cell (0, 1, 1) gives 9*256 + 256 + 256 = 2816 < 4096 and is inside, while
  // (0, 0, 1) gives 4864 and is outside.
  return dx * dx * ny * ny * nz * nz + dy * dy * nx * nx * nz * nz + dz * dz * nx * nx * ny * ny <
         nx * nx * ny * ny * nz * nz;
}

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Keeps the error accumulators from wrapping when many neighbours push error in the same
// direction.
int16_t SaturatingAdd16(int16_t a, int32_t b) {
  const int32_t sum = int32_t(a) + b;
  if (sum > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (sum < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return int16_t(sum);
}

// The colour with the most votes, the lowest index winning ties.
int32_t MajorityColour(const int32_t votes[kBrickPaletteSize], int32_t none) {
  // Strict > means a zero vote never wins, so all-zero votes return none.
  int32_t best = none;
  int32_t most = 0;
  for (int32_t c = 0; c < kBrickPaletteSize; ++c) {
    if (votes[c] > most) {
      most = votes[c];
      best = c;
    }
  }
  return best;
}

// hadSource is false when there was no source or its sample call failed; an alpha of zero still
// counts as having a source.
struct BrickSample {
  int32_t colour;
  bool hadSource;
};

// One sample at a point relative to the grid centre (unit grid coordinates,
// pz along the layers): its RGBA goes to the grid's sample field.
BrickSample SampleWith(const BrickColourSource* source, BrickGrid* grid, float px, float py, float pz) {
  if (source == nullptr) return BrickSample{kBrickFallbackColour, false};
  // Grid y becomes the direction's first component, the layers' axis the
  // second (up), grid x the third.
  Vec3f d{py, pz, px};
  NormalizeVec3fDouble(&d);
  int32_t rgba[4];
  // On failure grid->sample keeps whatever the previous call left there.
  if (!source->sample(source->state, &d, rgba)) return BrickSample{kBrickFallbackColour, false};
  // The RGBA stays in grid->sample so ColourCellWith can average it after the call.
  for (int32_t i = 0; i < 4; ++i) grid->sample[i] = rgba[i];
  // A transparent sample gets the fallback colour; ColourCellWith also leaves it out of the
  // average by checking sample[3].
  if (grid->sample[3] == 0) return BrickSample{kBrickFallbackColour, true};
  return BrickSample{NearestBrickColour(grid->sample[0], grid->sample[1], grid->sample[2], grid->colourMask), true};
}

int32_t ColourCellWith(const BrickColourSource* source, BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  int32_t votes[kBrickPaletteSize] = {};
  int32_t sum[3] = {0, 0, 0};
  int32_t count = 0;
  // Offsets 1/6, 2/6 and 3/6 of the cell on each axis, z innermost.
  for (int32_t a = 0; a < 3; ++a) {
    for (int32_t b = 0; b < 3; ++b) {
      for (int32_t c = 0; c < 3; ++c) {
        // For x = 2, a = 0 and sizeX = 12 this is (2 + 1/6) / 12 - 0.5, about -0.319.
        const float px = (float(x) + float(a + 1) / 6.0f) / float(grid->sizeX) - 0.5f;
        const float py = (float(y) + float(b + 1) / 6.0f) / float(grid->sizeY) - 0.5f;
        const float pz = (float(z) + float(c + 1) / 6.0f) / float(grid->sizeZ) - 0.5f;
        const BrickSample s = SampleWith(source, grid, px, py, pz);
        // The vote index is clamped into 0..kBrickColourCount, so a fallback or out-of-range
        // colour still lands in a valid slot.
        votes[s.colour < 0 ? 0 : (s.colour > kBrickColourCount ? kBrickColourCount : s.colour)] += 1;
        // A sample without source has no colour of its own to average.
        if (s.hadSource && grid->sample[3] != 0) {
          for (int32_t i = 0; i < 3; ++i) sum[i] += grid->sample[i];
          ++count;
        }
      }
    }
  }
  // No opaque sample: the average becomes the light grey and the cell takes the fallback colour.
  if (count == 0) {
    for (int32_t i = 0; i < 3; ++i) grid->sample[i] = kEmptyAverage;
    return kBrickFallbackColour;
  }
  // Integer average, truncated: sums of 100 and 101 over two samples give 100. DitherCellWith
  // reads this average.
  for (int32_t i = 0; i < 3; ++i) grid->sample[i] = sum[i] / count;
  return MajorityColour(votes, kNoVoteColour);
}

void DitherCellWith(const BrickColourSource* source, BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  BrickCell* cell = MutableCell(grid, x, y, z);
  // Empty cells and cells with all six face neighbours filled are left alone.
  if (cell == nullptr || (cell->bits & kBrickColourBits) == 0 || IsBrickCellEnclosed(grid, x, y, z)) return;
  ColourCellWith(source, grid, x, y, z);
  int32_t corrected[3];
  // The error pushed in by earlier cells is added before matching, then clamped to a byte.
  for (int32_t i = 0; i < 3; ++i) corrected[i] = Clamp255(grid->sample[i] + cell->error[i]);
  const int32_t colour = NearestBrickColour(corrected[0], corrected[1], corrected[2], grid->colourMask);
  SetColour(cell, colour);
  // Marked so later cells no longer push error into it.
  cell->bits |= kBrickQuantised;
  const BrickRgb match = BrickMatchRgb(colour);
  const int32_t error[3] = {corrected[0] - match.r, corrected[1] - match.g, corrected[2] - match.b};

  // The error goes to the neighbours not yet fixed, by their exposure; the
  // whole spread is this cell's own exposure times the error.
  int32_t total = 0;
  // Pass 0 sums the exposure of unquantised neighbours; pass 1 hands out the shares.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t dz = -1; dz <= 1; ++dz) {
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if ((dx | dy | dz) == 0) continue;
          BrickCell* n = MutableCell(grid, x + dx, y + dy, z + dz);
          if (n == nullptr || (n->bits & kBrickQuantised) != 0) continue;
          if (pass == 0) {
            total += n->exposure;
          } else if (n->exposure > 0) {
            for (int32_t i = 0; i < 3; ++i) {
              // With own exposure 2, neighbour exposures 1 and 3 (total 4) and error 20, the
              // shares are 1*2*20/4 = 10 and 3*2*20/4 = 30. The division truncates toward zero.
              n->error[i] = SaturatingAdd16(n->error[i], int32_t(n->exposure) * cell->exposure * error[i] / total);
            }
          }
        }
      }
    }
    // After pass 0 a zero total means no neighbour can take error; returning here avoids dividing
    // by zero.
    if (total == 0) return;
  }
}

// Visits every cell, z outermost, x innermost.
template <typename Visit>
void ForEachCell(const BrickGrid* grid, Visit visit) {
  // The same order as CellIndex, so the scan walks memory in sequence.
  for (int32_t z = 0; z < grid->sizeZ; ++z) {
    for (int32_t y = 0; y < grid->sizeY; ++y) {
      for (int32_t x = 0; x < grid->sizeX; ++x) visit(x, y, z);
    }
  }
}

// The diffusion's serpentine scan of layer z, its orientation turning with
// z mod 4.
void DitherLayer(const BrickColourSource* source, BrickGrid* grid, int32_t z) {
  const int32_t nx = grid->sizeX;
  const int32_t ny = grid->sizeY;
  for (int32_t r = 0; r < ny; ++r) {
    for (int32_t c = 0; c < nx; ++c) {
      // Even rows run forward and odd rows backward.
      const int32_t cc = (r & 1) == 0 ? c : nx - 1 - c;
      int32_t x = cc, y = r;
      // Layers 1 and 3 swap the roles of x and y; the coordinates stay in range because
      // InitBrickGrid makes sizeX equal sizeY.
      switch (z & 3) {
        case 1:
          x = r;
          y = cc;
          break;
        case 2:
          x = nx - 1 - cc;
          y = ny - 1 - r;
          break;
        case 3:
          x = nx - 1 - r;
          y = ny - 1 - cc;
          break;
        default:
          break;
      }
      DitherCellWith(source, grid, x, y, z);
    }
  }
}

}  // namespace

int32_t ClampBrickLayers(int32_t layers) {
  return layers < kBrickLayersMin ? kBrickLayersMin : (layers > kBrickLayersMax ? kBrickLayersMax : layers);
}

int32_t BrickGridSide(int32_t layers, bool plates) {
  if (layers <= 0) return 0;
  // 10 layers give a side of 4 with plates and 12 with bricks.
  return int32_t(float(layers) * (plates ? kPlatesPerLayer : kBricksPerLayer));
}

int64_t BrickGridCellCount(const BrickGrid* grid) {
  // Zero for a null grid or any non-positive size.
  if (grid == nullptr || grid->sizeX <= 0 || grid->sizeY <= 0 || grid->sizeZ <= 0) return 0;
  return int64_t(grid->sizeX) * int64_t(grid->sizeY) * int64_t(grid->sizeZ);
}

int64_t BrickGridBytes(int32_t layers, bool plates) {
  layers = ClampBrickLayers(layers);
  const int64_t side = BrickGridSide(layers, plates);
  // The same size InitBrickGrid allocates: side squared times the clamped layer count, times the
  // cell size.
  return side * side * int64_t(layers) * int64_t(sizeof(BrickCell));
}

void InitBrickGrid(BrickGrid* grid, const BufferProcs* procs, int32_t layers, uint8_t plates, uint8_t diffuse,
                   uint32_t colourMask) {
  if (grid == nullptr) return;
  // A grid left by a run that did not finish goes back before the new one.
  FreeBrickGrid(grid, procs);
  layers = ClampBrickLayers(layers);
  grid->plates = plates;
  grid->layers = layers;
  grid->sizeZ = layers;
  grid->cellHeight = plates ? kPlateCellHeight : kBrickCellHeight;
  // The grid is square in x and y; sizeZ counts the layers.
  grid->sizeX = grid->sizeY = BrickGridSide(layers, plates != 0);
  grid->diffuse = diffuse;
  grid->colourMask = colourMask;
  // Reset before allocating, so a failed allocation leaves cells null and BrickGridRefused reports
  // it.
  grid->cells = nullptr;
  grid->cellsSlot = 0;
  const int64_t bytes = BrickGridCellCount(grid) * int64_t(sizeof(BrickCell));
  if (bytes > 0) {
    void* cells = AllocBuffer(bytes, &grid->cellsSlot, procs);
    // The host's buffers come unfilled.
    if (cells != nullptr) std::memset(cells, 0, size_t(bytes));
    grid->cells = static_cast<BrickCell*>(cells);
  }
  // sizeZ * 0.5 / sizeZ is 0.5, the centre in unit coordinates on each axis.
  for (int32_t i = 0; i < 3; ++i) grid->centre[i] = float(grid->sizeZ) * 0.5f / float(grid->sizeZ);
  // Set after sizeZ, since the frame's scale depends on it.
  for (int32_t v = 0; v < kBrickViewCount; ++v) {
    SetBrickViewFrame(grid, v, kViewEyes[v][0], kViewEyes[v][1], kViewEyes[v][2]);
  }
}

bool BrickGridRefused(const BrickGrid* grid) {
  // Distinguishes a grid whose storage was refused from one that never needed any.
  return grid != nullptr && grid->cells == nullptr && BrickGridCellCount(grid) > 0;
}

void SetBrickViewFrame(BrickGrid* grid, int32_t view, float x, float y, float z) {
  if (grid == nullptr) return;
  // Out-of-range view indices are clamped to the first or last view.
  view = view < 0 ? 0 : (view > kBrickViewCount - 1 ? kBrickViewCount - 1 : view);
  const Vec3f e{x, y, z};
  Vec3f r{y, -x, 0.0f};  // e x (0, 0, 1)
  NormalizeVec3f(&r);
  // For eye (1, 1, 1), r normalises to (0.707, -0.707, 0) and u to about (-0.408, -0.408, 0.816).
  Vec3f u{r.y * e.z - r.z * e.y, r.z * e.x - r.x * e.z, r.x * e.y - r.y * e.x};  // r x e
  NormalizeVec3f(&u);
  // Smaller grids get larger right and up vectors: under 5 layers 1.6, under 8 layers 1.25,
  // otherwise 1.1. The eye is stored unscaled.
  const float s = grid->sizeZ < 5 ? 1.6f : (grid->sizeZ < 8 ? 1.25f : 1.1f);
  grid->viewEye[view] = e;
  grid->viewRight[view] = Vec3f{r.x * s, r.y * s, r.z * s};
  grid->viewUp[view] = Vec3f{u.x * s, u.y * s, u.z * s};
}

void BuildBrickGridFrom(BrickGrid* grid, const BrickColourSource* source) {
  if (grid == nullptr || grid->cells == nullptr) return;
  BrickCell* cells = grid->cells;
  const bool diffuse = grid->diffuse != 0;

  // 1. The solid ball (colour 1); flags are kept.
  ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
    SetColour(&cells[CellIndex(grid, x, y, z)], CellCentreInsideBall(grid, x, y, z) ? 1 : 0);
  });
  // 2. Exposure of the solid ball, fresh accumulators.
  if (diffuse) {
    ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
      BrickCell& cell = cells[CellIndex(grid, x, y, z)];
      // Exposure is counted on the solid ball before hollowing, so it measures the cell's faces
      // toward the outside.
      cell.exposure = (cell.bits & kBrickColourBits) != 0 ? uint8_t(EmptyFaceNeighbours(grid, x, y, z)) : 0;
      cell.error[0] = cell.error[1] = cell.error[2] = 0;
      // Clears the quantised marks of a previous build so the diffusion starts fresh.
      cell.bits &= uint8_t(~kBrickQuantised);
    });
  }
  // 3. Deep interior: all 26 neighbours filled.
  ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
    // Marking with colour 2 keeps these cells filled, so the cells scanned after them still see
    // the same solid ball.
    if (Filled(grid, x, y, z) && AllNeighboursFilled(grid, x, y, z)) {
      SetColour(&cells[CellIndex(grid, x, y, z)], kDeepInterior);
    }
  });
  // 4. Visible: filled with an empty face neighbour, still in the solid ball.
  ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
    BrickCell& cell = cells[CellIndex(grid, x, y, z)];
    // Visibility is decided before hollowing, so cells that will face the hollow stay hidden.
    if (Filled(grid, x, y, z) && !IsBrickCellEnclosed(grid, x, y, z)) {
      cell.bits |= kBrickVisible;
    } else {
      cell.bits &= uint8_t(~kBrickVisible);
    }
  });
  // 5. Hollowing.
  ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
    BrickCell& cell = cells[CellIndex(grid, x, y, z)];
    if ((cell.bits & kBrickColourBits) == kDeepInterior) SetColour(&cell, 0);
  });
  // 6. Near-shell: the 3 x 3 x 3 block around every filled cell.
  ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
    // After hollowing, the filled cells are those that were not deep interior.
    if (!Filled(grid, x, y, z)) return;
    for (int32_t dz = -1; dz <= 1; ++dz) {
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          // The block includes the cell itself, and the mark can also land on empty cells.
          if (BrickCell* n = MutableCell(grid, x + dx, y + dy, z + dz)) n->bits |= kBrickNearShell;
        }
      }
    }
  });

  if (!diffuse) {
    // 7. Majority vote of every visible cell.
    ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
      BrickCell& cell = cells[CellIndex(grid, x, y, z)];
      // Only visible cells vote here; the hidden filled cells get their colour in step 9.
      if ((cell.bits & kBrickVisible) != 0) SetColour(&cell, ColourCellWith(source, grid, x, y, z));
    });
  } else {
    // 8. Error diffusion, layer by layer.
    for (int32_t z = 0; z < grid->sizeZ; ++z) DitherLayer(source, grid, z);
  }
  // 9. Hidden cells take the colour of the visible cells around them.
  ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
    BrickCell& cell = cells[CellIndex(grid, x, y, z)];
    if ((cell.bits & kBrickColourBits) != 0 && (cell.bits & kBrickVisible) == 0) {
      // Hidden cells never count as voters, so recolouring them in the same scan does not change
      // later votes.
      SetColour(&cell, VoteHiddenCellColour(grid, x, y, z));
    }
  });
}

void FreeBrickGrid(BrickGrid* grid, const BufferProcs* procs) {
  if (grid == nullptr) return;
  void* cells = grid->cells;
  // Copied to locals because FreeBuffer takes the pointer by address; both buffers are released
  // and their slots reset.
  FreeBuffer(&cells, &grid->cellsSlot, procs);
  grid->cells = nullptr;
  grid->cellsSlot = 0;
  void* clearance = grid->clearance;
  FreeBuffer(&clearance, &grid->clearanceSlot, procs);
  grid->clearance = nullptr;
  grid->clearanceSlot = 0;
}

void PrepareBrickRays(BrickGrid* grid, const BufferProcs* procs) {
  // Needs built cells, and does nothing when a clearance map already exists.
  if (grid == nullptr || grid->cells == nullptr || grid->clearance != nullptr) return;
  const int64_t count = BrickGridCellCount(grid);
  if (count <= 0) return;
  // One byte per cell.
  void* block = AllocBuffer(count, &grid->clearanceSlot, procs);
  if (block == nullptr) return;
  uint8_t* d = static_cast<uint8_t*>(block);
  const int32_t sx = grid->sizeX, sy = grid->sizeY, sz = grid->sizeZ;
  ForEachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
    const int64_t i = CellIndex(grid, x, y, z);
    // A filled cell is near the shell by its own mark; it counts here even
    // without the mark.
    d[i] = (grid->cells[i].bits & (kBrickNearShell | kBrickColourBits)) != 0 ? 0 : 255;
  });
  // The distance in the most cells along any axis, by two sweeps over the
  // 3 x 3 x 3 block: first from the neighbours before each cell, then from
  // those after it.
  auto sweep = [&](int32_t dir) {
    // A forward sweep starts at the first corner, a backward sweep at the last.
    const int32_t z0 = dir > 0 ? 0 : sz - 1, y0 = dir > 0 ? 0 : sy - 1, x0 = dir > 0 ? 0 : sx - 1;
    for (int32_t z = z0; z >= 0 && z < sz; z += dir) {
      for (int32_t y = y0; y >= 0 && y < sy; y += dir) {
        for (int32_t x = x0; x >= 0 && x < sx; x += dir) {
          const int64_t i = CellIndex(grid, x, y, z);
          int32_t best = d[i];
          for (int32_t dz = -1; dz <= 1; ++dz) {
            for (int32_t dy = -1; dy <= 1; ++dy) {
              for (int32_t dx = -1; dx <= 1; ++dx) {
                // The neighbours the sweep has passed already.
                const int32_t order = dir * (dz * 9 + dy * 3 + dx);
                if (order >= 0 || !InsideGrid(grid, x + dx, y + dy, z + dz)) continue;
                const int32_t through = d[CellIndex(grid, x + dx, y + dy, z + dz)] + 1;
                if (through < best) best = through;
              }
            }
          }
          // best never exceeds the cell's own value, at most 255, so it fits the byte.
          d[i] = uint8_t(best);
        }
      }
    }
  };
  sweep(1);
  sweep(-1);
  // Published only after both sweeps finish.
  grid->clearance = d;
}

void CountBrickCells(const BrickGrid* grid, BrickStatistics* statistics) {
  if (statistics == nullptr) return;
  // Cleared first, so a null or empty grid reports all zeros.
  std::memset(statistics, 0, sizeof *statistics);
  if (grid == nullptr || grid->cells == nullptr) return;
  const int64_t count = BrickGridCellCount(grid);
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t bits = grid->cells[i].bits;
    const int32_t colour = bits & kBrickColourBits;
    // Colours above the palette's range fall into the last bucket.
    const int32_t index = colour > kBrickColourCount ? kBrickColourCount : colour;
    statistics->total[index] += 1;
    if ((bits & kBrickVisible) != 0) statistics->visible[index] += 1;
  }
}

int32_t ColourBrickCellFrom(BrickGrid* grid, const BrickColourSource* source, int32_t x, int32_t y, int32_t z) {
  // A null grid gives the fallback colour without sampling.
  if (grid == nullptr) return kBrickFallbackColour;
  return ColourCellWith(source, grid, x, y, z);
}

int32_t SampleBrickColourFrom(BrickGrid* grid, const BrickColourSource* source, float px, float py, float pz) {
  if (grid == nullptr) return kBrickFallbackColour;
  return SampleWith(source, grid, px, py, pz).colour;
}

void DitherBrickCellFrom(BrickGrid* grid, const BrickColourSource* source, int32_t x, int32_t y, int32_t z) {
  if (grid == nullptr) return;
  DitherCellWith(source, grid, x, y, z);
}

int32_t VoteHiddenCellColour(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  // Up to three steps each way along x and y, but only one step each way along z.
  static constexpr int32_t kProbes[14][3] = {{1, 0, 0},  {-1, 0, 0}, {2, 0, 0},  {-2, 0, 0}, {3, 0, 0},
                                             {-3, 0, 0}, {0, 1, 0},  {0, -1, 0}, {0, 2, 0},  {0, -2, 0},
                                             {0, 3, 0},  {0, -3, 0}, {0, 0, 1},  {0, 0, -1}};
  int32_t votes[kBrickPaletteSize] = {};
  for (const auto& p : kProbes) {
    const uint8_t bits = CellBits(grid, x + p[0], y + p[1], z + p[2]);
    const int32_t colour = bits & kBrickColourBits;
    // Only visible filled cells vote; with no voter the result is kNoVoteColour.
    if (colour != 0 && (bits & kBrickVisible) != 0) votes[colour > kBrickColourCount ? kBrickColourCount : colour] += 1;
  }
  return MajorityColour(votes, kNoVoteColour);
}

const BrickCell* BrickCellAt(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  if (grid == nullptr || grid->cells == nullptr || !InsideGrid(grid, x, y, z)) return nullptr;
  return &grid->cells[CellIndex(grid, x, y, z)];
}

int32_t GetBrickCellColour(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  // No storage gives the fallback colour, while a cell outside the grid reads 0.
  if (grid == nullptr || grid->cells == nullptr) return kBrickFallbackColour;
  return CellBits(grid, x, y, z) & kBrickColourBits;
}

uint8_t GetBrickCellFlags(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  return CellBits(grid, x, y, z) & kBrickFlagBits;
}

bool IsBrickCellEnclosed(const BrickGrid* grid, int32_t x, int32_t y, int32_t z) {
  // Enclosed means all six face neighbours filled; a border cell is never enclosed.
  return EmptyFaceNeighbours(grid, x, y, z) == 0;
}
