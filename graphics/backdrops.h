// The backdrops. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Backdrops : public Pending_Module {
public:
  Backdrops() : Pending_Module("Backdrops") {}
};

extern Backdrops D3DBackdrops;

// The nine point clouds of shaped bursts: the float count (x, y, z triples) and the floats.
struct Geometric_Shape {
  int float_count;
  const float *points;
};
inline constexpr Geometric_Shape Geometric_Shapes[9] = {};
