// The bullets. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bullets : public Pending_Module {
public:
  Bullets() : Pending_Module("Bullets") {}
  int hostile_homing_count = 0;
  int Spawn_Homing(int, int, int, int, float, float, float, float, float, float, float, float) { return 1; }
  int Spawn(int, int, int, float, float, float, float, float, float, float, float) { return 1; }
  int Geometric_Bullet(int, int, int, int, float, float, float, float, float) { return 1; }
  int Dequeue_All_Bullets() { return 1; }
};

extern Bullets D3DBullets;
