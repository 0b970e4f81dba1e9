// The exponent-2 power map (MapSpherePower with k = 0.5) worked out as the
// square of its plane point, for callers that keep the direction only in
// float, and the steps that chain it with stereographic steps and tilts.
//
// MapSpherePower measures the plane point's angle and length with the
// library's atan2, log, exp, sin and cos. The square of the plane point is
// the same point in exact arithmetic; worked out with products and one
// division it differs from the plain steps by far less than
// kPowerSquaresBound in each part of the direction:
// - both start from the same point; each step adds a few units in the last
//   place of numbers no larger than 2;
// - no step stretches what came before by more than 2 (the plane to sphere
//   steps, the square of a point of the unit disc) or 1.5 (the tilts);
// so a chain of three powers and a tilt stays below about 5e-13, and a fine
// sweep finds at most 2e-15.
// Where a part of the direction lies within the bound of a change of its
// float, or the plane point within the bound of its wedge's edge, the caller
// takes the plain steps instead.
//
// Plane points are kept as a numerator over a denominator of at least 1, and
// divided once, at the end.
#pragma once

#include <cstdint>
#include <utility>

#include "geometry/vector.h"

// How far each part of a direction worked out by squares may lie from the
// plain steps' (a bound well above the worst case).
constexpr double kPowerSquaresBound = 1e-12;

// True when every value within bound of x has the same float.
bool FloatSettledWithin(double x, double bound);

// The wedge test of the power at the plane point (a, b) / e (e >= 1): 1 where
// it is outside (a < 0), 0 inside, -1 where the plain test could answer
// otherwise. The plain test reads the power's angle, except within 2e-5
// (relative) of the wedge's edge, where |a / b| is below 3.2e-5: -1 where
// |a / b| is below 4e-5 or a within the bound of 0.
int32_t SquareWedgeOutside(double a, double b, double e);

// The flag and, inside, the float direction of a result by squares (out as
// SquareWedgeOutside, v the direction); false, with nothing written, where
// the plain steps must tell them. A null d asks for the flag alone.
bool SettleToFloat(int32_t out, const Vec3& v, uint8_t* outside, Vec3f* d);

// The power of the plane point u = (a, b) / e: its square is square / e^2.
struct PowerSquare {
  int32_t outside;  // as SquareWedgeOutside; the rest is set where not -1
  Complex square;
  double e2, e4;  // e^2, e^4
  double norm;    // |square|^2
  double fold;    // the sign of the hemisphere the power folded
};
// Without wedge the test is left out (outside 0).
PowerSquare SquareOfPlanePoint(double a, double b, double e, double fold, bool wedge = true);

// MapSpherePower's direction for a power square (outside 0): the square
// onto the sphere, the axes turned back, the fold undone.
Vec3 PowerSquareDirection(const PowerSquare& s);

// The plane point n / d of the unit disc onto the sphere:
// (-2 n conj(d), |d|^2 - |n|^2) / (|d|^2 + |n|^2).
Vec3 DiscQuotientToSphere(const Complex& n, const Complex& d);

// The tilt (w - it) / (1 - w conj(it)) of MobiusTiltSphere for the plane
// point w = p / f, as a numerator (first) over a denominator (second).
std::pair<Complex, Complex> TiltQuotient(const Complex& p, double f, double t);

// MapSpherePower(v, 0.5, outside, 0.0) for a direction v of length at most
// 1, then v in float into *d: *outside is set where the power's wedge test
// is (never cleared; a null outside leaves the test out), and *d always.
// False, with nothing written, where the plain steps must tell the flag or
// the floats.
bool SpherePowerSquaredToFloat(const Vec3& v, uint8_t* outside, Vec3f* d);

// MapSpherePower(v, 0.5, outside, 0.0), then v in float into *d: through
// SpherePowerSquaredToFloat where it can tell, else the plain steps. A null
// outside leaves the wedge test out.
void SpherePowerHalfToFloat(Vec3 v, uint8_t* outside, Vec3f* d);
