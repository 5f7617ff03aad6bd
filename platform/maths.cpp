/*
 * Matrix, vector, plane and ray-hit arithmetic for a left-handed space in which vectors are rows
 * multiplied from the left. Translation therefore sits in the bottom row, and in a product the
 * left matrix acts first. The functions share no state, and the higher ones are built from the
 * Vec3 helpers, whose normalize turns a zero vector into zero rather than NaN. Functions that
 * return bool write their outputs only when they return true.
 */
#include "platform/maths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>

namespace {

// GLM stores columns; a column-major matrix for column vectors has the same memory as the
// row-major matrix for row vectors, so the copy is direct.
Gpu_Matrix From_Glm(const glm::mat4 &g) {
  Gpu_Matrix m;
  std::memcpy(m.m, &g[0][0], sizeof m.m);
  return m;
}

glm::mat4 To_Glm(const Gpu_Matrix &m) {
  glm::mat4 g;
  std::memcpy(&g[0][0], m.m, sizeof m.m);
  return g;
}

Gpu_Matrix Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i, float j, float k,
                float l, float m, float n, float o, float p) {
  return {{{a, b, c, d}, {e, f, g, h}, {i, j, k, l}, {m, n, o, p}}};
}

} // namespace

Gpu_Matrix Mat_Identity() { return Rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

Gpu_Matrix Mat_Scaling(float x, float y, float z) { return Rows(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1); }

Gpu_Matrix Mat_Translation(float x, float y, float z) { return Rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1); }

// Expects radians and accepts an axis of any length. A zero axis has no direction, so it gives the
// identity.
Gpu_Matrix Mat_Rotation_Axis(const Vec3 &axis, float angle) {
  Vec3 n = Vec3_Normalize(axis);
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return Mat_Identity();
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  // Left-handed: a positive angle turns clockwise looking down the axis toward the origin.
  return Rows(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0, //
              t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0, //
              t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0, //
              0, 0, 0, 1);
}

Gpu_Matrix Mat_Rotation_X(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return Rows(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

// The sign of s sits opposite to the X and Z versions, as the cyclic order of axes demands: a
// quarter turn takes +z to +x here, +y to +z about X, and +x to +y about Z.
Gpu_Matrix Mat_Rotation_Y(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return Rows(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

Gpu_Matrix Mat_Rotation_Z(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return Rows(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Scaling by 2 as a and translation by 5 as b takes x = 1 to 7; swapped, it gives 12.
Gpu_Matrix Mat_Multiply(const Gpu_Matrix &a, const Gpu_Matrix &b) {
  Gpu_Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Only an exactly zero or non-finite determinant is refused, so a nearly singular matrix still
// yields an inverse with very large entries. The input is copied first, so out may be the same
// matrix as m.
bool Mat_Inverse(const Gpu_Matrix &m, Gpu_Matrix &out) {
  glm::mat4 g = To_Glm(m);
  float det = glm::determinant(g);
  if (det == 0.0f || !std::isfinite(det)) return false;
  out = From_Glm(glm::inverse(g));
  return true;
}

Gpu_Matrix Mat_Transpose(const Gpu_Matrix &m) {
  Gpu_Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

// The camera's axes form the columns, and the bottom row moves the eye to the origin. With the eye
// at (0, 0, -5) looking at the origin, the origin lands at z = 5. If eye equals at, or up is
// parallel to the view, a cross product vanishes and leaves zero columns.
Gpu_Matrix Mat_Look_At_LH(const Vec3 &eye, const Vec3 &at, const Vec3 &up) {
  Vec3 z = Vec3_Normalize(Vec3_Subtract(at, eye));
  Vec3 x = Vec3_Normalize(Vec3_Cross(up, z));
  Vec3 y = Vec3_Cross(z, x);
  return Rows(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Vec3_Dot(x, eye), -Vec3_Dot(y, eye),
              -Vec3_Dot(z, eye), 1);
}

// fov_y is the full vertical angle in radians, aspect is width over height, and the two depths
// must differ. View z goes into w, and after the divide depth runs from 0 to 1: for 1 and 101, q
// is 1.01, so z = 101 gives (102.01 - 1.01) / 101 = 1.
Gpu_Matrix Mat_Perspective_Fov_LH(float fov_y, float aspect, float near_z, float far_z) {
  float y = 1.0f / std::tan(fov_y * 0.5f), x = y / aspect, q = far_z / (far_z - near_z);
  return Rows(x, 0, 0, 0, 0, y, 0, 0, 0, 0, q, 1, 0, 0, -near_z * q, 0);
}

Vec3 Vec3_Add(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Vec3_Subtract(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Vec3_Scale(const Vec3 &a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Vec3_Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Vec3_Cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Vec3_Length(const Vec3 &a) { return std::sqrt(Vec3_Dot(a, a)); }
Vec3 Vec3_Normalize(const Vec3 &a) {
  float l = Vec3_Length(a);
  return l > 0.0f ? Vec3_Scale(a, 1.0f / l) : Vec3{0.0f, 0.0f, 0.0f};
}

Vec3 Vec3_Transform_Coord(const Vec3 &v, const Gpu_Matrix &m) {
  float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  // Avoids dividing by zero for a point in the eye plane; its coordinates then come back
  // undivided.
  if (w == 0.0f) w = 1.0f;
  return {x / w, y / w, z / w};
}

// Leaves out the translation row, as suits directions. The result is not renormalized, so scaling
// changes its length.
Vec3 Vec3_Transform_Normal(const Vec3 &v, const Gpu_Matrix &m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// The order of points picks the side the normal faces: (0,0,0), (1,0,0), (0,1,0) gives +z, and
// swapping the last two gives -z. Points on one line give an all-zero plane.
Plane Plane_From_Points(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2) {
  Vec3 n = Vec3_Normalize(Vec3_Cross(Vec3_Subtract(p1, p0), Vec3_Subtract(p2, p0)));
  return {n.x, n.y, n.z, -Vec3_Dot(n, p0)};
}

Plane Plane_From_Point_Normal(const Vec3 &point, const Vec3 &normal) {
  return {normal.x, normal.y, normal.z, -Vec3_Dot(normal, point)};
}

// Positive on the side the normal points to; a true distance only if the normal has unit length,
// which Plane_From_Point_Normal does not ensure.
float Plane_Dot_Coord(const Plane &p, const Vec3 &v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

bool Plane_Intersect_Line(const Plane &p, const Vec3 &p0, const Vec3 &p1, Vec3 &out) {
  Vec3 d = Vec3_Subtract(p1, p0);
  float dot = p.a * d.x + p.b * d.y + p.c * d.z;
  if (dot == 0.0f) return false;
  float t = (p.a * p0.x + p.b * p0.y + p.c * p0.z + p.d) / dot;
  // The line is endless, so the hit may lie outside p0 to p1. For the plane z = 2 and a line from
  // z = 0 to z = 10, t is -2 / 10 = -0.2, and subtracting d * t gives z = 2.
  out = Vec3_Subtract(p0, Vec3_Scale(d, t));
  return true;
}

// Möller-Trumbore test that accepts hits from either side. The hit is p0 + u * (p1 - p0) + v * (p2
// - p0), and distance counts in lengths of direction, so it is a true distance only for a unit
// vector.
bool Intersect_Triangle(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &origin, const Vec3 &direction,
                        float &u, float &v, float &distance) {
  Vec3 e1 = Vec3_Subtract(p1, p0), e2 = Vec3_Subtract(p2, p0);
  Vec3 pv = Vec3_Cross(direction, e2);
  float det = Vec3_Dot(e1, pv);
  // A determinant near zero means the ray runs along the triangle's plane or the triangle has no
  // area.
  if (std::fabs(det) < 1e-12f) return false;
  float inv = 1.0f / det;
  Vec3 tv = Vec3_Subtract(origin, p0);
  float uu = Vec3_Dot(tv, pv) * inv;
  if (uu < 0.0f || uu > 1.0f) return false;
  Vec3 qv = Vec3_Cross(tv, e1);
  float vv = Vec3_Dot(direction, qv) * inv;
  if (vv < 0.0f || uu + vv > 1.0f) return false;
  float t = Vec3_Dot(e2, qv) * inv;
  if (t < 0.0f) return false;
  u = uu;
  v = vv;
  distance = t;
  return true;
}

bool Compute_Bounding_Box(const void *points, std::size_t count, std::size_t stride, Vec3 &box_min, Vec3 &box_max) {
  if (!points || count == 0 || stride < 12) return false;
  const std::uint8_t *p = static_cast<const std::uint8_t *>(points);
  Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (std::size_t i = 0; i < count; ++i, p += stride) {
    Vec3 v;
    // Each vertex must begin with three floats; copying them out puts no alignment demand on the
    // stride. fmin and fmax pass over NaN coordinates.
    std::memcpy(&v, p, 12);
    lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
    hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
  }
  box_min = lo;
  box_max = hi;
  return true;
}

bool Intersect_Mesh(const void *vertices, std::size_t vertex_count, std::size_t stride, const std::uint16_t *indices,
                    std::size_t triangle_count, const Vec3 &origin, const Vec3 &direction, std::uint32_t &face,
                    float &u, float &v, float &distance) {
  if (!vertices || !indices || stride < 12) return false;
  const std::uint8_t *base = static_cast<const std::uint8_t *>(vertices);
  bool hit = false;
  for (std::size_t t = 0; t < triangle_count; ++t) {
    Vec3 p[3];
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      std::uint16_t i = indices[t * 3 + k];
      // An index past the vertices drops just this triangle, and the search goes on.
      if (i >= vertex_count) {
        valid = false;
        break;
      }
      std::memcpy(&p[k], base + static_cast<std::size_t>(i) * stride, 12);
    }
    float uu, vv, d;
    // distance holds nothing usable before the first hit, so hit is tested first. On equal
    // distances the earlier triangle stays.
    if (valid && Intersect_Triangle(p[0], p[1], p[2], origin, direction, uu, vv, d) && (!hit || d < distance)) {
      hit = true;
      face = static_cast<std::uint32_t>(t);
      u = uu;
      v = vv;
      distance = d;
    }
  }
  return hit;
}
