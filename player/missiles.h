// The missiles. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Missiles : public Pending_Module {
public:
  Missiles() : Pending_Module("Missiles") {}
  int hostile_count = 0;
  int Spawn(int, int, float, float, float, float, float, float, float) { return 1; }
  int Dequeue_All() { return 1; }
};

extern Missiles D3DMissiles;
