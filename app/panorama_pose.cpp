#include "app/panorama_pose.h"

#include <cmath>

namespace {

// Directions: x to the right of the picture's centre, y up, z forward (the
// centre). A pose maps a direction of the picture to one of the world,
// world = Heading(h) * Pitch(p) * Roll(r) * picture, with matrices that
// act on columns.
struct Matrix3 {
  double m[3][3];
};

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

Matrix3 Product(const Matrix3& a, const Matrix3& b) {
  Matrix3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c.m[i][j] += a.m[i][k] * b.m[k][j];
  return c;
}

// Turns the centre to the right by h (about the vertical).
Matrix3 Heading(double h) {
  const double c = std::cos(h * kDegrees), s = std::sin(h * kDegrees);
  return Matrix3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

// Raises the centre by p (about the horizontal axis across the picture).
Matrix3 Pitch(double p) {
  const double c = std::cos(p * kDegrees), s = std::sin(p * kDegrees);
  return Matrix3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}

// Lowers the picture's right side by r (about the centre): the horizon
// then turns counter-clockwise in the picture.
Matrix3 Roll(double r) {
  const double c = std::cos(r * kDegrees), s = std::sin(r * kDegrees);
  return Matrix3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

Matrix3 PoseMatrix(const PanoramaPose& pose) {
  return Product(Product(Heading(pose.heading), Pitch(pose.pitch)), Roll(pose.roll));
}

// The heading, pitch and roll of a pose matrix. Where the centre is a pole
// the heading is 0 and the roll takes the whole turn about the vertical.
PanoramaPose PoseOf(const Matrix3& m) {
  const double cx = m.m[0][2], cy = m.m[1][2], cz = m.m[2][2];  // the centre
  PanoramaPose pose;
  pose.pitch = std::asin(std::fmax(-1.0, std::fmin(1.0, cy))) / kDegrees;
  pose.heading = std::hypot(cx, cz) < 1e-12 ? 0.0 : std::atan2(cx, cz) / kDegrees;
  const double h = pose.heading * kDegrees, p = pose.pitch * kDegrees;
  // The picture's right in the world, against the unrolled pose's right and up.
  const double rx = m.m[0][0], ry = m.m[1][0], rz = m.m[2][0];
  const double alongRight = rx * std::cos(h) - rz * std::sin(h);
  const double alongUp = -rx * std::sin(h) * std::sin(p) + ry * std::cos(p) - rz * std::cos(h) * std::sin(p);
  pose.roll = std::atan2(-alongUp, alongRight) / kDegrees;
  if (pose.heading < 0) pose.heading += 360.0;
  if (pose.heading >= 360.0) pose.heading -= 360.0;
  return pose;
}

}  // namespace

PanoramaPose TurnedPose(const PanoramaPose& in, double latitude, double longitude, double spin) {
  // The run's turn maps a direction of OUT to the direction of IN it shows:
  // the filter's spin lowers OUT's left side, a roll of -spin.
  const Matrix3 turn = PoseMatrix(PanoramaPose{longitude, latitude, -spin});
  return PoseOf(Product(PoseMatrix(in), turn));
}
