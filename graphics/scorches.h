// The scorch marks. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Scorches : public Pending_Module {
public:
  Scorches() : Pending_Module("Scorches") {}
  int Spawn(int, float, float, int, int, const void *, const void *, const void *) { return 1; }
};

extern Scorches D3DScorches;
