// The explosions. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Explosions : public Pending_Module {
public:
  Explosions() : Pending_Module("Explosions") {}
  int Spawn(int, float, int, int, float, float, float, float, float, float) { return 1; }
  int Geometric_Explosion(int, int, float, int, float, float, float, float) { return 1; }
  int Explode(int, int, int, float, float, float, float) { return 1; }
  int Dequeue_All() { return 1; }
};

extern Explosions D3DExplosions;
