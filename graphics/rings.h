// The rings. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Rings : public Pending_Module {
public:
  Rings() : Pending_Module("Rings") {}
  int Spawn(int, float, int, int, float, float, float, float, float, float) { return 1; }
  int Spawn_Ex(int, float, int, int, float, float, float, float, float, float, float, float, float, float, float) {
    return 1;
  }
  int Dequeue_All_Rings() { return 1; }
};

extern Rings D3DRings;
