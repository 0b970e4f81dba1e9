#include "nets/triangle_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nets/net_faces.h"

namespace {

constexpr double kUnitRoundoff = 1.0 / 16777216.0;  // 2^-24, float
// The barycentric test lets a point through down to -1e-6; a little more
// keeps the float constant's rounding on the safe side.
constexpr double kTestTolerance = 1.1e-6;
// What the float position of a point may differ from the cell it is filed
// in, relative to the box (far more than the cell arithmetic's rounding).
constexpr double kCellSlop = 1e-6;

bool ValidPoint(int32_t p) { return p >= 0 && p < kMaxRenderPoints; }

// The exact barycentric coordinates of a render triangle as affine
// functions b_k(x, y) = c_k + dx_k x + dy_k y of the point, its corner
// bounds, and the ratio of the stored inverse area to the exact one.
struct TriangleShape {
  bool known;  // false: the triangle goes into every cell
  double c[3], dx[3], dy[3];
  double x0, y0, x1, y1;
  double ratio;
  double inverse;  // the stored inverse area
};

TriangleShape ShapeOf(const PolyMesh* mesh, int32_t t) {
  TriangleShape s{};
  const RenderTriangle& tri = mesh->renderTriangles[t];
  double xs[3], ys[3];
  for (int32_t k = 0; k < 3; ++k) {
    if (!ValidPoint(tri.points[k])) return s;
    const RenderPoint& p = mesh->renderPoints[tri.points[k]];
    xs[k] = p.x;
    ys[k] = p.y;
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return s;
  }
  const double area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
  s.inverse = tri.inverseDoubleArea;
  s.ratio = s.inverse * area;
  if (!std::isfinite(s.inverse) || area == 0 || !(s.ratio > 0.5 && s.ratio < 2)) return s;
  // b_k is the cross product of the other two corners seen from the point
  // (as the test computes it), over the area.
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t i = (k + 1) % 3, j = (k + 2) % 3;
    s.c[k] = (xs[i] * ys[j] - xs[j] * ys[i]) / area;
    s.dx[k] = (ys[i] - ys[j]) / area;
    s.dy[k] = (xs[j] - xs[i]) / area;
  }
  s.x0 = std::min({xs[0], xs[1], xs[2]});
  s.x1 = std::max({xs[0], xs[1], xs[2]});
  s.y0 = std::min({ys[0], ys[1], ys[2]});
  s.y1 = std::max({ys[0], ys[1], ys[2]});
  s.known = true;
  return s;
}

// Whether the test of the triangle can pass at a point of the rectangle
// (x0, y0, x1, y1). Why a false answer holds: the test computes b_k as a
// difference of two products of coordinate differences (each at most L, the
// largest difference between a point of the rectangle and a corner), times
// the stored inverse area. Rounding adds at most 8.4 u L^2 |inverse|
// (u = 2^-24) and the stored inverse scales the exact coordinate by `ratio`.
// b_k is affine, so over the rectangle it is largest at a corner; when that
// is below -2 (tolerance + error) / ratio, with the error taken four times,
// every computed b_k falls below the tolerance and the test fails.
bool CanPassIn(const TriangleShape& s, const double r[4]) {
  if (!s.known) return true;
  for (int32_t k = 0; k < 4; ++k) {
    if (!std::isfinite(r[k])) return true;  // a side cell: taken without a bound
  }
  const double L = std::max(std::max(r[2], s.x1) - std::min(r[0], s.x0), std::max(r[3], s.y1) - std::min(r[1], s.y0));
  const double error = 4 * 8.4 * kUnitRoundoff * L * L * std::fabs(s.inverse);
  const double limit = -2 * (kTestTolerance + error) / (s.ratio * (1 - 4 * kUnitRoundoff));
  for (int32_t k = 0; k < 3; ++k) {
    const double a = s.c[k] + s.dx[k] * r[0], b = s.c[k] + s.dx[k] * r[2];
    const double most = std::max(a + s.dy[k] * r[1], a + s.dy[k] * r[3]);
    const double most2 = std::max(b + s.dy[k] * r[1], b + s.dy[k] * r[3]);
    if (std::max(most, most2) < limit) return false;
  }
  return true;
}

void SetGridShape(TriangleGrid* grid, int32_t columns, int32_t rows, const double box[4]) {
  grid->columns = columns;
  grid->rows = rows;
  grid->x0 = float(box[0]);
  grid->y0 = float(box[1]);
  grid->columnScale = float(columns / (box[2] - box[0]));
  grid->rowScale = float(rows / (box[3] - box[1]));
}

// The rectangle that holds every point filed in the cell: its share of the
// box, widened by the slop; a cell on the box's side also takes every point
// beyond that side (the search clamps such points into it), so its rectangle
// reaches out to infinity there.
void CellRectangle(const TriangleGrid& grid, const double box[4], int32_t column, int32_t row, double r[4]) {
  const double slop = kCellSlop * std::max({box[2] - box[0], box[3] - box[1], std::fabs(box[0]), std::fabs(box[1])});
  const double w = 1 / double(grid.columnScale), h = 1 / double(grid.rowScale);
  r[0] = column == 0 ? -INFINITY : double(grid.x0) + column * w - slop;
  r[2] = column == grid.columns - 1 ? INFINITY : double(grid.x0) + (column + 1) * w + slop;
  r[1] = row == 0 ? -INFINITY : double(grid.y0) + row * h - slop;
  r[3] = row == grid.rows - 1 ? INFINITY : double(grid.y0) + (row + 1) * h + slop;
}

// The cells to look at for a triangle: those of its corner bounds widened by
// a margin beyond which no point of the box can pass its test. Let S be the
// larger side of the bounds and a point lie e beyond them along x or y: its
// exact coordinates sum to 1 and weigh the corners into the point, so one is
// at most -e / (3 S). With L the reach of the box and the triangle, the
// rounding argument of CanPassIn gives the margin.
void CellSpan(const TriangleGrid& grid, const double box[4], const TriangleShape& s, int32_t span[4]) {
  span[0] = 0;
  span[1] = 0;
  span[2] = grid.columns - 1;
  span[3] = grid.rows - 1;
  if (!s.known) return;
  const double side = std::max(s.x1 - s.x0, s.y1 - s.y0);
  const double L = std::max(std::max(box[2], s.x1) - std::min(box[0], s.x0), std::max(box[3], s.y1) - std::min(box[1], s.y0));
  const double error = 4 * 8.4 * kUnitRoundoff * L * L * std::fabs(s.inverse);
  const double margin = 2 * 3 * side * (kTestTolerance + error) / (s.ratio * (1 - 4 * kUnitRoundoff)) +
                        2 * kCellSlop * std::max({box[2] - box[0], box[3] - box[1], std::fabs(box[0]), std::fabs(box[1])});
  if (!std::isfinite(margin)) return;
  const double w = 1 / double(grid.columnScale), h = 1 / double(grid.rowScale);
  // Clamped into the grid at both ends: a triangle beyond a side of the box
  // still lies in the side's cells, which take every point beyond it.
  auto clampTo = [](double v, int32_t last) { return int32_t(std::min(std::max(v, 0.0), double(last))); };
  span[0] = clampTo(std::floor((s.x0 - margin - double(grid.x0)) / w) - 1, grid.columns - 1);
  span[2] = clampTo(std::floor((s.x1 + margin - double(grid.x0)) / w) + 1, grid.columns - 1);
  span[1] = clampTo(std::floor((s.y0 - margin - double(grid.y0)) / h) - 1, grid.rows - 1);
  span[3] = clampTo(std::floor((s.y1 + margin - double(grid.y0)) / h) + 1, grid.rows - 1);
}

// Calls take(cell) for every cell where the triangle's test can pass.
template <typename Take>
void ForCellsOf(const TriangleGrid& grid, const double box[4], const TriangleShape& s, Take take) {
  int32_t span[4];
  CellSpan(grid, box, s, span);
  for (int32_t row = span[1]; row <= span[3]; ++row) {
    for (int32_t column = span[0]; column <= span[2]; ++column) {
      double r[4];
      CellRectangle(grid, box, column, row, r);
      if (CanPassIn(s, r)) take(row * grid.columns + column);
    }
  }
}

}  // namespace

void IndexRenderTriangles(PolyMesh* mesh) {
  if (mesh == nullptr) return;
  TriangleGrid& grid = mesh->triangleGrid;
  grid.ready = 0;
  const int32_t count = std::min(std::max(mesh->renderTriangleCount, 0), kMaxMeshTriangles);
  const double box[4] = {mesh->layoutMinX, mesh->layoutMinY, mesh->layoutMaxX, mesh->layoutMaxY};
  for (double v : box) {
    if (!std::isfinite(v)) return;
  }
  if (count == 0 || !(box[2] > box[0]) || !(box[3] > box[1])) return;

  // The triangles no row list takes (those of other regions while one face
  // is drawn alone) go into no cell.
  grid.skipId = mesh->selectedFaceCopy;
  std::vector<TriangleShape> shapes(static_cast<size_t>(count));
  std::vector<uint8_t> filed(static_cast<size_t>(count));
  for (int32_t t = 0; t < count; ++t) {
    filed[size_t(t)] = !TriangleIdDiffers(mesh, t, grid.skipId);
    if (filed[size_t(t)]) shapes[size_t(t)] = ShapeOf(mesh, t);
  }

  // About four cells a triangle, shaped like the box; coarser while the
  // cells' lists overflow the items (one cell holds every triangle once).
  const double aspect = (box[2] - box[0]) / (box[3] - box[1]);
  int32_t columns = int32_t(std::lround(std::sqrt(4.0 * count * aspect)));
  columns = std::min(std::max(columns, 1), kTriangleGridSide);
  int32_t rows = std::min(std::max(int32_t(std::lround(4.0 * count / columns)), 1), kTriangleGridSide);
  for (;;) {
    SetGridShape(&grid, columns, rows, box);
    int64_t items = 0;
    for (int32_t t = 0; t < count; ++t) {
      if (filed[size_t(t)]) ForCellsOf(grid, box, shapes[size_t(t)], [&](int32_t) { ++items; });
    }
    if (items <= kTriangleGridItems) break;
    if (columns == 1 && rows == 1) return;
    columns = (columns + 1) / 2;
    rows = (rows + 1) / 2;
  }

  // Item counts per list (cell c's faces are list 2c, its extra triangles
  // 2c + 1), then their starts, then the items in triangle order.
  const int32_t lists = 2 * columns * rows;
  auto listOf = [&](int32_t t, int32_t cell) { return 2 * cell + (mesh->renderTriangles[t].extraTriangle != 0 ? 1 : 0); };
  std::fill(grid.cellStart, grid.cellStart + lists + 1, 0);
  for (int32_t t = 0; t < count; ++t) {
    if (!filed[size_t(t)]) continue;
    ForCellsOf(grid, box, shapes[size_t(t)], [&](int32_t cell) { ++grid.cellStart[listOf(t, cell) + 1]; });
  }
  for (int32_t c = 0; c < lists; ++c) grid.cellStart[c + 1] += grid.cellStart[c];
  std::vector<int32_t> fill(grid.cellStart, grid.cellStart + lists);
  for (int32_t t = 0; t < count; ++t) {
    if (!filed[size_t(t)]) continue;
    ForCellsOf(grid, box, shapes[size_t(t)],
               [&](int32_t cell) { grid.items[fill[size_t(listOf(t, cell))]++] = int16_t(t); });
  }
  grid.ready = 1;
}
