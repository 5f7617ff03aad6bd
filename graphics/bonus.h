// The score pop-ups. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bonus : public Pending_Module {
public:
  Bonus() : Pending_Module("Bonus") {}
  int Spawn(int, int, int, float, float, float, float, float, float, float, float, float) { return 1; }
};

extern Bonus D3DBonus;
