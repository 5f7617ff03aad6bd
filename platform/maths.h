// Matrix, vector and plane helpers with Direct3D's conventions: left-handed, row vectors (v * M),
// so a matrix built here is what the game's transforms expect, element for element, and every
// result matches the extension library's function of the same purpose.
#pragma once
#include "platform/gpu.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

using Vec3 = Gpu_Vector;

// A colour's three channels as the game's records give them, white unless set.
struct Rgb {
  float red = 1.0f, green = 1.0f, blue = 1.0f;
};

struct Plane {
  float a, b, c, d;
};

// Pi in single precision, its half, and one degree in radians: the game turns by floats throughout.
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kHalf_Pi = 0.5f * kPi;
inline constexpr float kDegrees = kPi / 180.0f;

Gpu_Matrix Mat_Identity();
Gpu_Matrix Mat_Scaling(float x, float y, float z);
Gpu_Matrix Mat_Translation(float x, float y, float z);
// Rotation by angle (radians) about an axis; a zero axis gives the identity.
Gpu_Matrix Mat_Rotation_Axis(const Vec3 &axis, float angle);
Gpu_Matrix Mat_Rotation_X(float angle);
Gpu_Matrix Mat_Rotation_Y(float angle);
Gpu_Matrix Mat_Rotation_Z(float angle);
// a then b: v * (a * b) == (v * a) * b.
Gpu_Matrix Mat_Multiply(const Gpu_Matrix &a, const Gpu_Matrix &b);
// False (and out untouched) for a singular matrix.
bool Mat_Inverse(const Gpu_Matrix &m, Gpu_Matrix &out);
Gpu_Matrix Mat_Transpose(const Gpu_Matrix &m);
// View matrix looking from eye to at; projection with depth 0 at the near plane and 1 at the far one.
Gpu_Matrix Mat_Look_At_LH(const Vec3 &eye, const Vec3 &at, const Vec3 &up);
Gpu_Matrix Mat_Perspective_Fov_LH(float fov_y, float aspect, float near_z, float far_z);

Vec3 Vec3_Add(const Vec3 &a, const Vec3 &b);
Vec3 Vec3_Subtract(const Vec3 &a, const Vec3 &b);
Vec3 Vec3_Scale(const Vec3 &a, float s);
float Vec3_Dot(const Vec3 &a, const Vec3 &b);
Vec3 Vec3_Cross(const Vec3 &a, const Vec3 &b);
float Vec3_Length(const Vec3 &a);
// The squared distance between two points: the range checks compare it with a squared range.
inline float Distance_Squared(const Vec3 &a, const Vec3 &b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
// A zero vector stays zero.
Vec3 Vec3_Normalize(const Vec3 &a);
// Point through the matrix with the divide by w; direction through the upper 3 x 3 only.
Vec3 Vec3_Transform_Coord(const Vec3 &v, const Gpu_Matrix &m);
Vec3 Vec3_Transform_Normal(const Vec3 &v, const Gpu_Matrix &m);

// Plane through three points (normal from (p1 - p0) x (p2 - p0), normalised), and through a point.
Plane Plane_From_Points(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2);
Plane Plane_From_Point_Normal(const Vec3 &point, const Vec3 &normal);
float Plane_Dot_Coord(const Plane &p, const Vec3 &v);
// Where the line through p0 and p1 meets the plane; false when parallel.
bool Plane_Intersect_Line(const Plane &p, const Vec3 &p0, const Vec3 &p1, Vec3 &out);

// Ray against one triangle, either side: barycentric u, v and the distance in units of the direction.
bool Intersect_Triangle(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &origin, const Vec3 &direction,
                        float &u, float &v, float &distance);
// Does the ray (forward from its origin) touch the box?
// How far along the ray (in units of the direction's length) the box begins, 0 from inside; false when
// the ray misses it. Inline, because the collision queries run it in their hot loops.
inline bool Box_Entry(const Vec3 &box_min, const Vec3 &box_max, const Vec3 &origin, const Vec3 &direction,
                      float &entry) {
  float t_near = 0.0f, t_far = INFINITY;
  const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
  const float lo[3] = {box_min.x, box_min.y, box_min.z}, hi[3] = {box_max.x, box_max.y, box_max.z};
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > t_near) t_near = t0;
    if (t1 < t_far) t_far = t1;
    if (t_near > t_far) return false;
  }
  entry = t_near;
  return true;
}
inline bool Box_Bound_Probe(const Vec3 &box_min, const Vec3 &box_max, const Vec3 &origin, const Vec3 &direction) {
  float entry;
  return Box_Entry(box_min, box_max, origin, direction, entry);
}
// Smallest box around count points read at the given stride (the first 12 bytes of each are x, y, z).
bool Compute_Bounding_Box(const void *points, std::size_t count, std::size_t stride, Vec3 &box_min, Vec3 &box_max);
// Nearest hit of a ray on an indexed triangle list (16-bit indices); false when it misses.
bool Intersect_Mesh(const void *vertices, std::size_t vertex_count, std::size_t stride, const std::uint16_t *indices,
                    std::size_t triangle_count, const Vec3 &origin, const Vec3 &direction, std::uint32_t &face,
                    float &u, float &v, float &distance);
