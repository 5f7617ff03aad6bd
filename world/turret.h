// The turrets. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Turret : public Pending_Module {
public:
  Turret() : Pending_Module("Turret") {}
  int Explode_All_Turrets() { return 1; }
};

extern Turret D3DTurret;
