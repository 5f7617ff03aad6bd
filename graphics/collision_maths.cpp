/*
 * Answers geometric questions about rays, lines, boxes and triangles, and supplies the matrix work
 * needed to move them between spaces. The functions share no state; each reports failure through
 * its result. Ray distances are parameters along the direction vector, so they are lengths only
 * when that vector has length 1. Intersect_Triangles walks an indexed mesh and hands each triangle
 * to Ray_Triangle, keeping the nearest hit.
 */
#include "graphics/collision_maths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// Clips the ray against the box one axis at a time and keeps the stretch [t_near, t_far] that lies
// inside all the slabs so far. Starting t_near at 0 refuses boxes behind the origin: with x from 1
// to 3, origin 5 and direction 2, the slab spans -2 to -1, so t_far falls below t_near.
bool Box_Probe(const Vec3 &box_min, const Vec3 &box_max, const Vec3 &origin, const Vec3 &direction) {
  float t_near = 0.0f, t_far = INFINITY;
  const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
  const float lo[3] = {box_min.x, box_min.y, box_min.z}, hi[3] = {box_max.x, box_max.y, box_max.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this slab never crosses its faces, and dividing by zero could give NaN for
    // an origin lying on a face. The origin alone decides, and the faces count as inside.
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
    // A negative direction meets the high face first, so the two are put in order of entry and
    // exit.
    if (t0 > t1) std::swap(t0, t1);
    t_near = std::max(t_near, t0);
    t_far = std::min(t_far, t1);
    if (t_near > t_far) return false;
  }
  return true;
}

// Builds the transposed cofactors and divides them by the determinant. On failure out is left
// untouched.
bool Matrix_Inverse(const Gpu_Matrix &m, Gpu_Matrix &out) {
  const float *a = &m.m[0][0];
  // The result is gathered here, so m and out may be the same matrix.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The first row of m times the first column of the cofactor result gives the determinant without
  // further products.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The finite test also catches NaN or infinity coming from the input elements.
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float scale = 1.0f / det;
  for (float &v : inv) v *= scale;
  std::memcpy(&out.m[0][0], inv, sizeof inv);
  return true;
}

Vec3 Transform_Coord(const Vec3 &v, const Gpu_Matrix &m) { return Vec3_Transform_Coord(v, m); }

// Uses the upper 3x3 part, with v as a row vector, so translation has no effect. The result is not
// normalised: a uniform scale of 2 doubles its length.
Vec3 Transform_Normal(const Vec3 &v, const Gpu_Matrix &m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

namespace {

Vec3 Sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Ray against one triangle, either side; the distance in units of the direction, hits behind the origin refused.
bool Ray_Triangle(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &origin, const Vec3 &direction,
                  float &t) {
  const Vec3 e1 = Sub(p1, p0), e2 = Sub(p2, p0);
  // Solves for the barycentric weights u and v and the distance t together. For corners (0,0,0),
  // (1,0,0), (0,1,0), origin (0.25,0.25,-2) and direction (0,0,1), det is -1, u and v are 0.25 and
  // t is 2.
  const Vec3 p = Cross(direction, e2);
  const float det = Dot(e1, p);
  // Zero means the ray runs parallel to the triangle, or the triangle has no area. The sign is not
  // tested, which is what lets both sides count.
  if (det == 0.0f) return false;
  const float inv = 1.0f / det;
  const Vec3 s = Sub(origin, p0);
  const float u = Dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const Vec3 q = Cross(s, e1);
  const float v = Dot(direction, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  // Written even when the hit is then refused for lying behind the origin, so callers must not
  // read t after false.
  t = Dot(e2, q) * inv;
  return t >= 0.0f;
}

} // namespace

// The line is endless: t is not held to 0..1. For the plane z = 0 with p0 at z = 4 and p1 at z =
// 3, t is 4. Three points in a row give a zero normal and so false.
bool Plane_Line_Intersection(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &p0, const Vec3 &p1, Vec3 &out) {
  const Vec3 normal = Cross(Sub(b, a), Sub(c, a));
  const Vec3 line = Sub(p1, p0);
  const float along = Dot(normal, line);
  if (along == 0.0f) return false;
  const float t = Dot(normal, Sub(a, p0)) / along;
  out = {p0.x + line.x * t, p0.y + line.y * t, p0.z + line.z * t};
  return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

bool Intersect_Triangles(const Collision_Triangles &triangles, const Vec3 &origin, const Vec3 &direction,
                         float &distance) {
  if (!triangles.vertices || !triangles.indices || triangles.stride < 12) return false;
  const auto *base = static_cast<const std::uint8_t *>(triangles.vertices);
  bool hit = false;
  for (std::size_t t = 0; t < triangles.triangle_count; ++t) {
    Vec3 p[3];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t index = triangles.indices[t * 3 + k];
      // One bad index ends the whole query with false, even after an earlier hit has already
      // written distance.
      if (index >= triangles.vertex_count) {
        inside = false;
        break;
      }
      // Copied rather than cast, since the stride need not keep positions aligned for floats.
      std::memcpy(&p[k], base + index * triangles.stride, 12);
    }
    if (!inside) return false;
    float along;
    // The result goes into along first, so a refused triangle cannot disturb the nearest distance.
    // On a tie the earlier triangle stays.
    if (Ray_Triangle(p[0], p[1], p[2], origin, direction, along) && (!hit || along < distance)) {
      distance = along;
      hit = true;
    }
  }
  return hit;
}
