// The geometry the collision queries stand on: the box probe, matrix inverse and transforms, the plane and
// line meeting, and rays against a model's triangles in memory.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstddef>
#include <cstdint>

class CD3DFile_Mesh;

// A model's triangles: positions are the first 12 bytes of each vertex; three 16-bit indices per triangle.
struct Collision_Triangles {
  const void *vertices = nullptr;
  std::size_t vertex_count = 0;
  std::size_t stride = 0;
  const std::uint16_t *indices = nullptr;
  std::size_t triangle_count = 0;
};

// Does the ray, forward from its origin, touch the box? An origin inside counts.
bool Box_Probe(const Vec3 &box_min, const Vec3 &box_max, const Vec3 &origin, const Vec3 &direction);
// False for a singular matrix.
bool Matrix_Inverse(const Gpu_Matrix &m, Gpu_Matrix &out);
Vec3 Transform_Coord(const Vec3 &v, const Gpu_Matrix &m);
Vec3 Transform_Normal(const Vec3 &v, const Gpu_Matrix &m);
// Where the line through p0 and p1 meets the plane through a, b and c; false when they are parallel.
bool Plane_Line_Intersection(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &p0, const Vec3 &p1, Vec3 &out);
// Nearest hit (either side of a triangle) in units of the direction; false when the ray misses every one or an
// index points outside the vertices.
bool Intersect_Triangles(const Collision_Triangles &triangles, const Vec3 &origin, const Vec3 &direction,
                         float &distance);
// The triangles of a model in memory; false when it has none.
bool Mesh_Triangles(const CD3DFile_Mesh *mesh, Collision_Triangles &out);
