// The mines. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Mines : public Pending_Module {
public:
  Mines() : Pending_Module("Mines") {}
  int Spawn(int, int, float, float, float, float, float, float, float) { return 1; }
};

extern Mines D3DMines;
