// Plane polygons measured by Boost.Geometry: areas, shared areas and
// containment, an oracle independent of the nets' own geometry. The library
// is reached only through this file's functions, so its templates are
// compiled once (in plane_polygons.cpp) and not in every test that checks a
// net with them.
#pragma once

#include <vector>

struct PlanePoint {
  double x, y;
};

// A polygon's corners in either turning order; the closing corner (a repeat
// of the first) may be given or left out.
using PlanePolygon = std::vector<PlanePoint>;

double PolygonArea(const PlanePolygon& polygon);

// The area the two polygons have in common.
double IntersectionArea(const PlanePolygon& a, const PlanePolygon& b);

// The point lies inside the polygon and not on its boundary.
bool PointWithin(PlanePoint point, const PlanePolygon& polygon);
