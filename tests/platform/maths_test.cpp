// The maths helpers against hand-worked Direct3D results.
#include "platform/maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void Expect_Vec(const Vec3 &v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST(Maths, ProjectionMapsNearToZeroAndFarToOne) {
  Gpu_Matrix view = Mat_Look_At_LH({0, 0, -25}, {0, 0, 1}, {0, 1, 0});
  Gpu_Matrix proj = Mat_Perspective_Fov_LH(1.5707964f, 1.0f, 1.0f, 100.0f);
  Gpu_Matrix vp = Mat_Multiply(view, proj);
  Expect_Vec(Vec3_Transform_Coord({0, 0, -24}, vp), 0, 0, 0); // on the near plane
  Expect_Vec(Vec3_Transform_Coord({0, 0, 75}, vp), 0, 0, 1);  // on the far plane
  // 90 degrees: a point as far to the right as it is in front lands on the right edge; +y is up.
  Vec3 edge = Vec3_Transform_Coord({10, 10, -15}, vp);
  EXPECT_NEAR(edge.x, 1.0f, 1e-4f);
  EXPECT_NEAR(edge.y, 1.0f, 1e-4f);
}

TEST(Maths, LeftHandedRotationsAndRowVectorOrder) {
  // A quarter turn about +y takes +x to -z in a left-handed system (clockwise seen from above).
  Expect_Vec(Vec3_Transform_Coord({1, 0, 0}, Mat_Rotation_Y(1.5707964f)), 0, 0, -1);
  Expect_Vec(Vec3_Transform_Coord({0, 1, 0}, Mat_Rotation_X(1.5707964f)), 0, 0, 1);
  Expect_Vec(Vec3_Transform_Coord({1, 0, 0}, Mat_Rotation_Z(1.5707964f)), 0, 1, 0);
  Expect_Vec(Vec3_Transform_Coord({1, 0, 0}, Mat_Rotation_Axis({0, 2, 0}, 1.5707964f)), 0, 0, -1);
  // Scale then translate: the scale does not touch the offset.
  Gpu_Matrix m = Mat_Multiply(Mat_Scaling(2, 2, 2), Mat_Translation(1, 0, 0));
  Expect_Vec(Vec3_Transform_Coord({1, 1, 1}, m), 3, 2, 2);
  Expect_Vec(Vec3_Transform_Normal({1, 1, 1}, m), 2, 2, 2);
  Gpu_Matrix inverse;
  ASSERT_TRUE(Mat_Inverse(m, inverse));
  Expect_Vec(Vec3_Transform_Coord({3, 2, 2}, inverse), 1, 1, 1);
  EXPECT_FALSE(Mat_Inverse(Mat_Scaling(0, 1, 1), inverse));
}

TEST(Maths, PlanesFromPointsFaceByTheirOrder) {
  Plane p = Plane_From_Points({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_NEAR(p.c, 1.0f, 1e-6f); // (1,0,0) x (0,1,0) = +z
  EXPECT_NEAR(Plane_Dot_Coord(p, {5, 5, 2}), 2.0f, 1e-6f);
  Plane q = Plane_From_Point_Normal({0, 0, 3}, {0, 0, 1});
  Vec3 hit;
  ASSERT_TRUE(Plane_Intersect_Line(q, {1, 2, 0}, {1, 2, 1}, hit));
  Expect_Vec(hit, 1, 2, 3);
  EXPECT_FALSE(Plane_Intersect_Line(q, {0, 0, 0}, {1, 0, 0}, hit));
}

TEST(Maths, RayProbes) {
  float u, v, d;
  ASSERT_TRUE(Intersect_Triangle({0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {0.5f, 0.5f, 0}, {0, 0, 2}, u, v, d));
  EXPECT_NEAR(d, 2.5f, 1e-5f); // in units of the direction
  EXPECT_NEAR(u, 0.25f, 1e-5f);
  EXPECT_NEAR(v, 0.25f, 1e-5f);
  EXPECT_TRUE(Intersect_Triangle({0, 0, 5}, {0, 2, 5}, {2, 0, 5}, {0.5f, 0.5f, 0}, {0, 0, 1}, u, v, d)); // back side
  EXPECT_FALSE(Intersect_Triangle({0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {1.5f, 1.5f, 0}, {0, 0, 1}, u, v, d));
  EXPECT_FALSE(Intersect_Triangle({0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {0.5f, 0.5f, 0}, {0, 0, -1}, u, v, d));

  EXPECT_TRUE(Box_Bound_Probe({-1, -1, 4}, {1, 1, 6}, {0, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(Box_Bound_Probe({-1, -1, 4}, {1, 1, 6}, {0, 0, 0}, {0, 0, -1}));
  EXPECT_FALSE(Box_Bound_Probe({-1, -1, 4}, {1, 1, 6}, {3, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(Box_Bound_Probe({-1, -1, 4}, {1, 1, 6}, {0, 0, 5}, {1, 0, 0})); // starting inside

  const float vertices[] = {0, 0, 5, 2, 0, 5, 0, 2, 5, 0, 0, 3, 2, 0, 3, 0, 2, 3};
  const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5};
  std::uint32_t face;
  ASSERT_TRUE(Intersect_Mesh(vertices, 6, 12, indices, 2, {0.5f, 0.5f, 0}, {0, 0, 1}, face, u, v, d));
  EXPECT_EQ(face, 1u); // the nearer one
  EXPECT_NEAR(d, 3.0f, 1e-5f);
  Vec3 lo, hi;
  ASSERT_TRUE(Compute_Bounding_Box(vertices, 6, 12, lo, hi));
  Expect_Vec(lo, 0, 0, 3);
  Expect_Vec(hi, 2, 2, 5);
}

} // namespace
