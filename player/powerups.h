// The powerups. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Powerups : public Pending_Module {
public:
  Powerups() : Pending_Module("Powerups") {}
  int Award_Powerup(int, int) { return 1; }
  int Spawn_Type(int, float, float, float, float, float, float) { return 1; }
  int Random_Supply_Type() { return 0; }
  int Powerup_Message(int, const char *, int, int) { return 1; }
};

extern Powerups D3DPowerups;
