// Inverses of the output projections built on the conformal map of a square
// onto a disc (the Peirce quincuncial family and its n-lobed variants, the
// chevron, the Adams and square-fish squares, Guyou, the wide rectangle and
// the ellipse) and of the two grid-based maps (Winkel Tripel and the equal
// squarea). Each takes a point of the output plane and yields a direction on
// the sphere or raises the outside flag. All read their table through the
// lookup grid; with no table loaded the lookups give 0 and the members return
// the direction of the disc centre.
#pragma once

#include <cstdint>

#include "geometry/vector.h"
#include "image/image_record.h"

// The square [0, 1]^2 onto the unit disc (table 1), turned by +45 degrees: the
// square's edges go to the unit circle, its corners to 0, 90, 180, 270 degrees.
Complex ConformalSquareLookup(const Complex* p, ImageRecord* grid);

// Output 94 (power 1, angle 0): the diamond |x| + |y| <= 1 is one hemisphere,
// the four corner triangles of the square [-1, 1]^2 fold back onto the other.
// With directionUnused only the outside flag is set (v is left alone inside).
void InversePeirceQuincuncial(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, double power,
                              double angle, bool directionUnused = false);

// Outputs 92, 93, 95, 96: the quincuncial map with k-fold angles.
void InverseNCunx(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, double k, int32_t n,
                  double angle, double scale, double offsetX, double offsetY, bool directionUnused = false);

// Output 128: a quincuncial map with power 4/3 and a notch.
void InverseChevron(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, double offsetX,
                    double offsetY, bool directionUnused = false);

// Outputs 90, 91 (variants 1, 2) and, with the plane point halved, 141 and 142
// (variant 2, which use the disc point).
void InverseAdamsSquare(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, int32_t variant,
                        Complex* disc);
// InverseAdamsSquare as its outputs keep it: the flag, the disc point (when
// disc is not null) and, for an inside point, v in float into *d (left alone
// outside; a null d asks for no direction). The same values, mostly through
// the power map worked out as a square (geometry/power_squares.h).
void InverseAdamsSquareToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid, int32_t variant,
                               Complex* disc);

// Output 99 and the pieces of shaped outputs: two squares side by side, one
// hemisphere each.
void InverseGuyou(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, Complex* disc);

// Output 119.
void InverseWideRect(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid);
// Output 119 as its caller keeps it: InverseWideRect and, for an inside point,
// v in float into *d (left alone outside), mostly through
// WideRectDirectionBySquares.
void InverseWideRectToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid);
// The wide rectangle's direction from its turned disc point r, as
// EllipseDirectionBySquares.
int32_t WideRectDirectionBySquares(const Complex& r, Vec3* v);

// Output 121 and the pieces of shaped outputs.
// outsideUnused: the caller drops v when *outside is set, so an outside point
// leaves v as it was.
// The ellipse's plane point (x, y) through its arc sine: the point that
// InverseEllipseCore takes.
Complex EllipseArcSinePoint(double x, double y);
void InverseEllipse(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, bool outsideUnused);
void InverseEllipseCore(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, bool outsideUnused);
// Output 121 as its caller keeps it: InverseEllipse(x, y, outside, &v, grid,
// true) and, for an inside point, v in float into *d (left alone outside).
// The same flag and floats, mostly through EllipseDirectionBySquares.
void InverseEllipseToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid);
// The ellipse's direction from the turned disc point r (the square lookup
// times the -45 degree turn) with its power maps worked out as squares of
// plane points: 1 for an outside point, 0 with v set for an inside one, -1
// where a power's wedge test is too close to its edge to tell.
int32_t EllipseDirectionBySquares(const Complex& r, Vec3* v);
// InverseEllipseCore(p.re, p.im, ...) with its powers as squares, as
// EllipseDirectionBySquares (1 also beyond the ellipse's square). Inside, v
// lies within kPowerSquaresBound of the plain steps' in each part, and
// *last is the plane point whose square the last power takes, within
// sqrt(6) kPowerSquaresBound of the plain steps' one.
int32_t InverseEllipseCoreBySquares(const Complex& p, Vec3* v, Complex* last, ImageRecord* grid);
// InverseEllipseToFloat for a point q of the unit square (the ellipse's
// plane point after its arc sine); false, with nothing written, where the
// squares can't tell the plain steps' flag or floats.
bool InverseEllipseToFloatBySquares(const Complex* q, uint8_t* outside, Vec3f* d, ImageRecord* grid);

// Output 140: the equal-area square (table 12); centre +z, corners -z.
void InverseEqualSquarea(double x, double y, uint8_t* outside, float v[3], ImageRecord* grid);

// Output 35: Winkel Tripel through table 10. p is divided by the map's half
// extents (2.5707963..., pi/2) in place.
void InverseWinkelTripel(Complex* p, ImageRecord* grid, float v[3], uint8_t* outside);
