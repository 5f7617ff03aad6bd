// The vapour trails. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Vapours : public Pending_Module {
public:
  Vapours() : Pending_Module("Vapours") {}
  int Spawn(float, float, float) { return 1; }
  int Spawn(int, float, int, int, float, float, float, float, float, float) { return 1; }
};

extern Vapours D3DVapours;
