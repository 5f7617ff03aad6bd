// The shape table: nine fixed point clouds that shaped explosions, bullet rings and the shield bubble lay
// their sprites on. Each entry counts floats, not points (three per point), because that is the figure its
// readers divide by three. A point at the origin is a gap: the shaped explosion skips it.
#pragma once
#include <cstdint>

struct Geometric_Shape {
  std::int32_t float_count;
  const float *points; // x, y, z triples
};

constexpr int kNum_Geometric_Shapes = 9;

extern const Geometric_Shape Geometric_Shapes[kNum_Geometric_Shapes];
