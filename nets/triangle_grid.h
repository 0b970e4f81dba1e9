// The grid of render triangles by place (TriangleGrid in poly_mesh.h): built
// once a mesh is final, read by the per-pixel triangle search.
#pragma once

#include <cstdint>

#include "nets/poly_mesh.h"

// Fills the mesh's triangle grid over its output box. The grid stays not
// ready for a mesh without triangles or without a box of some size; the
// search then tests every listed triangle.
void IndexRenderTriangles(PolyMesh* mesh);

// The cell of point (x, y): clamped into the grid, so that a point outside
// the box takes the nearest cell. Rises with x and with y (never falls), which
// is what makes a triangle's cell range hold every point of its bounds.
inline int32_t TriangleGridColumn(const TriangleGrid& grid, float x) {
  const float c = (x - grid.x0) * grid.columnScale;
  if (!(c > 0)) return 0;
  if (c >= float(grid.columns)) return grid.columns - 1;
  return int32_t(c);
}
inline int32_t TriangleGridRow(const TriangleGrid& grid, float y) {
  const float r = (y - grid.y0) * grid.rowScale;
  if (!(r > 0)) return 0;
  if (r >= float(grid.rows)) return grid.rows - 1;
  return int32_t(r);
}
inline int32_t TriangleGridCell(const TriangleGrid& grid, float x, float y) {
  return TriangleGridRow(grid, y) * grid.columns + TriangleGridColumn(grid, x);
}
