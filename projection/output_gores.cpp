// Gores and lobes: strips of the sphere, each an inverse polyconic projection
// about its own central meridian ("gores 12", "gores 24", "gores multi",
// "gores 6 of 12", "gores 3 of 12", "umbrella", and the unnamed 18-gore
// layout), and the tunable ellipsoid and egg, whose gores follow the profile
// of a solid of revolution.
#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/fast_math.h"
#include "projection/formula_helpers.h"
#include "projection/mapping_context.h"
#include "projection/output_families.h"
#include "projection/output_projections.h"
#include "projection/output_table.h"

namespace {

// The width the gore constants are taken from: 6.2846084, not 2 pi.
constexpr float kGoreTurn = 6.2846084f;

struct GoreLayout {
  float planeFactor;  // f
  float indexShift;   // added to g
  int32_t firstGore;  // the gore range [firstGore, lastGore)
  int32_t lastGore;
  float latitudeLimit;
};

// The umbrella folds the plane into one of eight sectors and moves the
// sector's point into the gore j of that sector. Returns j.
int32_t FoldUmbrella(const OutputPoint& p, float fovDegrees, float goreCount, float* x2, float* y2) {
  float angle;
  float radius;
  PlaneToPolar(p.planeX, p.planeY, &angle, &radius);
  const double k = std::floor((double(kPiF / goreCount) + double(angle)) * 8 / 6.2831854820251465);
  // A NaN point has no angle: it takes sector 0, and its NaN plane point
  // falls outside every gore there.
  int32_t j = std::fabs(k) < 1e6 ? (18 - int32_t(k)) % 8 : 0;
  if (j < 0) j += 8;
  const float a = float(j) * 0.125f * kTwoPiF;
  float f = fovDegrees / 180;
  if (f > 0.5f && f < 1) f = f + (0.0625f - (f - 0.75f) * (f - 0.75f)) * 0.3f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const float x = *x2;
  const float y = *y2;
  *x2 = (c * x - s * y) * f + 2 * ((2 * float(j) - goreCount) + 1) / (2 * goreCount);
  *y2 = (s * x + c * y) * f - 0.5f;
  return j;
}

// The tangent of angle, from the band's recent ones where it is among them.
float RecentTangent(GoreRecents* recent, float angle) {
  const uint32_t bits = std::bit_cast<uint32_t>(angle);
  // Every entry of the angle holds the same tangent, so the bits of all that
  // match can be merged: no branch on which one it is.
  uint32_t found = 0, any = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t match = recent->angleBits[i] == bits ? ~0u : 0u;
    found |= match & std::bit_cast<uint32_t>(recent->tangents[i]);
    any |= match;
  }
  if (any != 0) return std::bit_cast<float>(found);
  const float tangent = std::tan(angle);
  const uint32_t slot = recent->next & 3;
  recent->angleBits[slot] = bits;
  recent->tangents[slot] = tangent;
  recent->next = (slot + 1) & 3;
  return tangent;
}

// The numerator of the Newton step at phi (t = tan phi).
float NewtonNumerator(float phi, float t, float yy, float b) {
  return (phi * t + 1) * yy - phi - (phi * phi + b) * 0.5f * t;
}

bool NewtonSettles(float delta) { return std::fabs(delta) < 5e-06f || std::fabs(delta) > 10; }

// A latitude found by Newton steps, with the last tangent the steps took
// (of `angle`).
struct NewtonLatitude {
  float phi;
  float angle;
  float tangent;
};

// tan(phi): the steps' last tangent where the last step left phi as it was
// (bit for bit, so that -0 and +0 stay apart).
float TangentOfLatitude(const NewtonLatitude& latitude) {
  return std::bit_cast<uint32_t>(latitude.phi) == std::bit_cast<uint32_t>(latitude.angle) ? latitude.tangent
                                                                                          : std::tan(latitude.phi);
}

// The most points of one InversePolyconicLatitudes.
constexpr int32_t kLatitudeRunPoints = 64;

// The latitudes of the polyconic points (xx[i], yy[i]) for i < count (at
// most kLatitudeRunPoints) by Newton steps, into out[i]. Each point takes
// its own steps; the points step side by side, so that one point's tangent
// and divisions need not wait for another's. The Newton steps start from
// yy, which depends on the output row alone, and the points of a pixel come
// from a few rows: most first tangents are recent ones.
void InversePolyconicLatitudes(const float* xx, const float* yy, int32_t count, GoreRecents* recent,
                               NewtonLatitude* out) {
  float b[kLatitudeRunPoints];
  int32_t open[kLatitudeRunPoints];  // the points still stepping
  int32_t openCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (yy[i] == 0) {
      out[i] = NewtonLatitude{5e-05f, 0.0f, 0.0f};
      continue;
    }
    const float phi = yy[i];
    b[i] = xx[i] * xx[i] + yy[i] * yy[i];
    // The first step starts at phi = yy, where the step's denominator
    // (phi - yy) / t - 1 is 0 / t - 1 = -1 exactly: the tangent of a finite
    // float other than zero is finite and not zero. The step is then the
    // numerator itself. (Where yy is not finite, phi is not a number either
    // way.)
    const float t = RecentTangent(recent, phi);
    const float delta = NewtonNumerator(phi, t, yy[i], b[i]);
    out[i] = NewtonLatitude{phi + delta, phi, t};
    if (!NewtonSettles(delta)) open[openCount++] = i;
  }
  for (int32_t step = 1; step < 10 && openCount > 0; ++step) {
    int32_t stillOpen = 0;
    for (int32_t k = 0; k < openCount; ++k) {
      const int32_t i = open[k];
      const float phi = out[i].phi;
      const float t = std::tan(phi);
      const float delta = -(NewtonNumerator(phi, t, yy[i], b[i]) / ((phi - yy[i]) / t - 1));
      out[i] = NewtonLatitude{phi + delta, phi, t};
      if (!NewtonSettles(delta)) open[stillOpen++] = i;
    }
    openCount = stillOpen;
  }
}

bool IsTunable(int32_t output) { return output == kOutputTunableEllipsoid || output == kOutputTunableEgg; }

// A gore point in the polyconic plane of its gore.
struct GorePlanePoint {
  float gi;             // the gore's index
  float xx, yy;         // the point in the gore's polyconic plane
  float latitudeLimit;  // the highest latitude shown
};

// A gore point up to the tunable profile's inverse.
struct GoreLatitude {
  float gi;   // the gore's index
  float phi;  // the latitude
  float u0;   // the place across the gore, 0.5 at its middle
  float v;    // phi / pi + 0.5: the profile's argument on the tunable outputs
};

// The point of the gore plane: false for a point outside every gore.
bool GorePlaneOf(int32_t output, const OutputPoint& p, const MappingContext* context, GorePlanePoint* out) {
  const float goreCount = context->goreCount;
  GoreLayout layout{2, 0, 0, int32_t(goreCount), kHalfPiF};
  if (output == kOutputGores6Of12) layout = GoreLayout{1, 0, 3, 9, kHalfPiF};
  if (output == kOutputGores3Of12) layout = GoreLayout{0.5f, 0.5f, 5, 8, kHalfPiF};
  float x2 = layout.planeFactor * p.planeX;
  float y2 = layout.planeFactor * p.planeY;
  if (output == kOutputUmbrella) {
    const float fov = context->fov > 0 ? context->fov : 0.0f;
    const int32_t j = FoldUmbrella(p, fov, goreCount, &x2, &y2);
    layout.firstGore = j;
    layout.lastGore = j + 1;
    layout.latitudeLimit = fov * kPiF / 180 - kHalfPiF;
  }
  const float g = (x2 + 1) / 2 * goreCount + layout.indexShift;
  const float gi = std::floor(g);
  if (!(gi >= float(layout.firstGore) && gi < float(layout.lastGore))) return false;
  float yy = y2 * 0.5f * kGoreTurn;
  float xx = ((g - gi) - 0.5f) / goreCount * kGoreTurn;
  if (IsTunable(output)) {
    float shape = context->tunableShape - 1;
    shape = shape < 0 ? 0.0f : (shape > 1 ? 1.0f : shape);
    const float m = (1 - (1 - shape) * (1 - shape)) * 0.38f + 1;
    xx *= m;
    yy *= m;
  }
  *out = GorePlanePoint{gi, xx, yy, layout.latitudeLimit};
  return true;
}

// The gore inverse from the point's latitude up to the tunable profile:
// false for a point outside.
bool GoreLatitudeOf(const GorePlanePoint& plane, const NewtonLatitude& latitude, GoreLatitude* out) {
  const float phi = latitude.phi;
  if (!(phi > -kHalfPiF && phi < plane.latitudeLimit)) return false;
  // Past an arc sine argument of 1 the parallel through the point ends
  // before it reaches the point: the point lies beyond the gore's edge.
  const float sine = std::sin(phi);
  float lambda = 0;
  if (sine != 0) {
    const float argument = TangentOfLatitude(latitude) * plane.xx;
    if (!(argument >= -1 && argument <= 1)) return false;
    lambda = std::asin(argument) / sine;
  }
  *out = GoreLatitude{plane.gi, phi, lambda / kTwoPiF + 0.5f, phi / kPiF + 0.5f};
  return true;
}

int32_t ProfileMode(int32_t output) { return output == kOutputTunableEllipsoid ? 0 : 1; }

// The tunable outputs widen each parallel by the profile's radius there,
// at the profile parameter q of the point's v: false where the profile has
// no width.
bool ApplyProfile(int32_t output, float q, const MappingContext* context, GoreLatitude* point) {
  const float* cache = context->outputCache;
  const float radius = TunableProfileRadius(q, context->tunableShape, ProfileMode(output));
  const float c = std::cos(point->phi);
  const float rr = c == 0 ? 1.0f : radius / c;
  const float width = rr / (cache[400] / kPiF);
  // A profile of no radius here has no gore width: nothing to show.
  if (!(width != 0)) return false;
  point->u0 = (point->u0 - 0.5f) / width + 0.5f;
  return true;
}

// The rest of the gore inverse once the profile has widened the point.
void FinishGorePoint(const GoreLatitude& point, const MappingContext* context, const OutputResult& r) {
  const float goreCount = context->goreCount;
  const float halfWidth = 1 / (2 * goreCount);
  if (!(point.u0 >= 0.5f - halfWidth && point.u0 <= 0.5f + halfWidth)) {
    *r.outside = 1;
    return;
  }
  if (r.directionUnused) return;
  const float w = point.gi / goreCount + 0.5f + point.u0 + 0.5f / goreCount;
  const float u = w - std::floor(w);
  *r.d = Equi(1 - u, point.v);
}

void MapGore(int32_t output, const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  GorePlanePoint plane;
  NewtonLatitude latitude;
  GoreLatitude point;
  if (!GorePlaneOf(output, p, context, &plane)) {
    *r.outside = 1;
    return;
  }
  InversePolyconicLatitudes(&plane.xx, &plane.yy, 1, &context->goreRecents, &latitude);
  if (!GoreLatitudeOf(plane, latitude, &point)) {
    *r.outside = 1;
    return;
  }
  if (IsTunable(output)) {
    const float q = TunableProfileInverse(point.v, context->outputCache, context->tunableShape, ProfileMode(output),
                                          &context->goreRecents.profileInterval);
    if (!ApplyProfile(output, q, context, &point)) {
      *r.outside = 1;
      return;
    }
  }
  FinishGorePoint(point, context, r);
}

}  // namespace

void MapGoreOutput(int32_t output, const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  // A layout without gores has nothing to show.
  if (!(context->goreCount >= 1)) {
    *r.outside = 1;
    return;
  }
  MapGore(output, p, context, r);
}

bool MapGoreRow(int32_t output, const float* planeX, float planeY, int32_t count, MappingContext* context, Vec3f* d,
                uint8_t* outside) {
  if (count > kPlaneRowPoints || OutputEntryFor(output).family != kFamilyGore || !OutputHasRowForm(output)) {
    return false;
  }
  if (!(context->goreCount >= 1)) {
    for (int32_t i = 0; i < count; ++i) outside[i] = 1;
    return true;
  }
  // The points in their gores' planes, their latitudes side by side, each
  // up to the profile, then (on the tunable outputs) the profile's inverse of
  // the points inside side by side, then the rest of each.
  static_assert(kPlaneRowPoints <= kLatitudeRunPoints);
  float xx[kPlaneRowPoints] = {}, yy[kPlaneRowPoints] = {};
  GorePlanePoint planes[kPlaneRowPoints];
  int32_t onPlane[kPlaneRowPoints];
  int32_t planeCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OutputPoint p{0, 0, planeX[i], planeY, 0};
    outside[i] = GorePlaneOf(output, p, context, &planes[planeCount]) ? 0 : 1;
    if (outside[i] != 0) continue;
    xx[planeCount] = planes[planeCount].xx;
    yy[planeCount] = planes[planeCount].yy;
    onPlane[planeCount++] = i;
  }
  NewtonLatitude latitudes[kPlaneRowPoints];
  InversePolyconicLatitudes(xx, yy, planeCount, &context->goreRecents, latitudes);
  GoreLatitude points[kPlaneRowPoints];
  float args[kPlaneRowPoints] = {}, params[kPlaneRowPoints];
  int32_t index[kPlaneRowPoints];
  int32_t inside = 0;
  for (int32_t m = 0; m < planeCount; ++m) {
    const int32_t i = onPlane[m];
    outside[i] = GoreLatitudeOf(planes[m], latitudes[m], &points[inside]) ? 0 : 1;
    if (outside[i] != 0) continue;
    args[inside] = points[inside].v;
    index[inside++] = i;
  }
  const bool tunable = IsTunable(output);
  if (tunable) {
    TunableProfileInverseRun(args, inside, context->outputCache, context->tunableShape, ProfileMode(output),
                             &context->goreRecents.profileInterval, params);
  }
  for (int32_t m = 0; m < inside; ++m) {
    const int32_t i = index[m];
    if (tunable && !ApplyProfile(output, params[m], context, &points[m])) {
      outside[i] = 1;
      continue;
    }
    Vec3f unused;
    const OutputResult r{d != nullptr ? &d[i] : &unused, &outside[i], nullptr, nullptr, nullptr, d == nullptr};
    FinishGorePoint(points[m], context, r);
  }
  return true;
}
