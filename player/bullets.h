// The bullets. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bullets : public Pending_Module {
public:
  Bullets() : Pending_Module("Bullets") {}
  int Dequeue_All_Bullets() { return 1; }
  int num_hostile_bullets = 0; // owners 2 and above, counted by the last frame
  int Spawn(int, int, int, float, float, float, float, float, float, float, float) { return 1; }
  int Geometric_Bullet(int, int, int, int, float, float, float, float, float) { return 1; }
};

extern Bullets D3DBullets;
