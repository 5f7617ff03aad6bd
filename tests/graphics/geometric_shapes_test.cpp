// The shape table: nine point clouds of fixed counts and extents that shaped bursts lay sprites on.
#include "graphics/geometric_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Extent {
  int points;
  // Distance from the origin, height, and distance from the y axis, each as lowest..highest.
  float radius_lo, radius_hi, y_lo, y_hi, axis_lo, axis_hi;
};

// The figures each shape must fill, with a little room for float rounding.
constexpr float kBig = 1e9f;
const Extent kExtents[kNum_Geometric_Shapes] = {
    {162, 5.0f, 5.0f, -5.0f, 5.0f, 0.0f, kBig},         // sphere
    {230, 0.0f, kBig, 0.0f, 5.0f, 0.0f, 6.02f},         // dome
    {42, 1.82f, 3.46f, -kBig, kBig, 0.0f, kBig},        // star
    {128, 0.0f, kBig, 0.0f, 5.16f, 0.0f, kBig},         // dome
    {200, 0.0f, kBig, -1.9f, 1.9f, 3.0f, 7.0f},         // torus
    {114, 5.0f, 5.0f, -5.0f, 5.0f, 0.0f, kBig},         // sphere by latitude
    {198, 0.0f, kBig, 0.0f, 5.0f, 0.0f, 2.5f * 1.415f}, // spire (x and z within 2.5, checked below)
    {300, 0.9f, 12.4f, -kBig, kBig, 0.0f, kBig},        // blob
    {277, 5.0f, 5.0f, -5.0f, 5.0f, 0.0f, kBig},         // sphere from the top
};

struct Point {
  float x, y, z;
};

Point At(int shape, int i) {
  const float *f = Geometric_Shapes[shape].points + 3 * i;
  return {f[0], f[1], f[2]};
}

TEST(Geometric_Shapes, EachShapeHasItsCountAndStaysWithinItsExtents) {
  constexpr float kSlack = 1e-4f;
  for (int s = 0; s < kNum_Geometric_Shapes; ++s) {
    SCOPED_TRACE("shape " + std::to_string(s));
    const Extent &e = kExtents[s];
    ASSERT_EQ(Geometric_Shapes[s].float_count, 3 * e.points);
    ASSERT_NE(Geometric_Shapes[s].points, nullptr);
    float y_min = kBig, y_max = -kBig;
    for (int i = 0; i < e.points; ++i) {
      const Point p = At(s, i);
      const float radius = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), axis = std::hypot(p.x, p.z);
      ASSERT_GE(radius, e.radius_lo - kSlack) << i;
      ASSERT_LE(radius, e.radius_hi + kSlack) << i;
      ASSERT_GE(p.y, e.y_lo - kSlack) << i;
      ASSERT_LE(p.y, e.y_hi + kSlack) << i;
      ASSERT_GE(axis, e.axis_lo - kSlack) << i;
      ASSERT_LE(axis, e.axis_hi + kSlack) << i;
      if (s == 6) {
        ASSERT_LE(std::fabs(p.x), 2.5f + kSlack) << i;
        ASSERT_LE(std::fabs(p.z), 2.5f + kSlack) << i;
      }
      // A point at the origin would be a gap in the burst.
      ASSERT_GT(radius, 0.1f) << i;
      y_min = std::min(y_min, p.y);
      y_max = std::max(y_max, p.y);
    }
    // The figures that name a height reach it, top and bottom.
    if (e.y_hi < kBig) {
      EXPECT_NEAR(y_max, e.y_hi, 0.05f);
      if (s != 8) { // its last ring stops short of the bottom pole
        EXPECT_NEAR(y_min, e.y_lo, 0.05f);
      }
    }
  }
}

TEST(Geometric_Shapes, SpheresAndTheStarHaveNoRepeatedPoints) {
  for (int s : {0, 2, 5, 8}) {
    SCOPED_TRACE("shape " + std::to_string(s));
    const int n = Geometric_Shapes[s].float_count / 3;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const Point a = At(s, i), b = At(s, j);
        ASSERT_GT(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 0.1f) << i << " " << j;
      }
  }
}

TEST(Geometric_Shapes, HandWorkedPoints) {
  struct Case {
    int shape, index;
    Point expected;
  };
  const Case cases[] = {
      {0, 0, {0.0f, 5.0f, 0.0f}}, // the sphere starts at its top
      {8, 0, {0.0f, 5.0f, 0.0f}},
      {5, 0, {0.0f, 5.0f, 0.0f}},
      {5, 1, {0.0f, -5.0f, 0.0f}},
      // The first latitude circle, 20 degrees down: 5 (sin 20, cos 20, 0).
      {5, 2, {1.7101007f, 4.6984631f, 0.0f}},
      // The star's first spike is the top corner; its first edge middle lies between that corner and the
      // first of the upper ring at (0, 1/sqrt 5, 2/sqrt 5), pulled in to 1.82.
      {2, 0, {0.0f, 3.46f, 0.0f}},
      {2, 12, {0.0f, 1.5481846f, 0.9568302f}},
      // The torus starts on the outside of the tube in the middle plane.
      {4, 0, {7.0f, 0.0f, 0.0f}},
      // The first dome starts on its rim and the spire at the edge of its base.
      {1, 0, {6.02f, 0.0f, 0.0f}},
      {6, 0, {2.5f, 0.0f, 0.0f}},
      {6, 197, {0.0f, 5.0f, 0.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape) + " point " + std::to_string(c.index));
    const Point p = At(c.shape, c.index);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
  }
}

} // namespace
