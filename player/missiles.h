// The missiles. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Missiles : public Pending_Module {
public:
  Missiles() : Pending_Module("Missiles") {}
  int Spawn(int, int, float, float, float, float, float, float, float) { return 1; }
  int count = 0;
  int hostile = 0; // missiles of owners 4 and above
  int Dequeue_All() { return 1; }
};

extern Missiles D3DMissiles;
