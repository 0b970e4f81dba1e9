/*
 * Converts plane polygons to Boost.Geometry polygons and asks the library for area, shared area
 * and strict containment. No state is kept, so each call converts its arguments afresh.
 */
#include "tests/support/plane_polygons.h"

// Boost.Geometry trips GCC's uninitialised-use warning inside its own code.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;

// Closed and in the library's turning order.
Polygon Corrected(const PlanePolygon& corners) {
  Polygon polygon;
  for (const PlanePoint& p : corners) bg::append(polygon.outer(), Point(p.x, p.y));
  // correct closes the ring and reverses it if it turns the wrong way, so areas come out positive
  // whichever corner order was given.
  bg::correct(polygon);
  return polygon;
}

}  // namespace

double PolygonArea(const PlanePolygon& polygon) { return bg::area(Corrected(polygon)); }

double IntersectionArea(const PlanePolygon& a, const PlanePolygon& b) {
  std::vector<Polygon> parts;
  // The overlap may come back as several disjoint parts, or none, which gives 0; their areas are
  // summed.
  bg::intersection(Corrected(a), Corrected(b), parts);
  double area = 0;
  for (const Polygon& p : parts) area += bg::area(p);
  return area;
}

bool PointWithin(PlanePoint point, const PlanePolygon& polygon) {
  return bg::within(Point(point.x, point.y), Corrected(polygon));
}
