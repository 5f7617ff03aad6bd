// The backdrops. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

#include <cstdint>

class Backdrops : public Pending_Module {
public:
  Backdrops() : Pending_Module("Backdrops") {}
};

extern Backdrops D3DBackdrops;

// The shape table: until its points land, shaped bursts find no points to lie on.
struct Geometric_Shape {
  std::int32_t floats;
  const float *points;
};
inline constexpr Geometric_Shape Geometric_Shapes[9] = {};
