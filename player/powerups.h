// The powerups. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Powerups : public Pending_Module {
public:
  Powerups() : Pending_Module("Powerups") {}
  int Count() const { return 0; }
  int Spawn_Type(int, float, float, float, float, float, float) { return 1; }
  int Dequeue_All() { return 1; }
  int Award_Powerup(int, int) { return 1; }
  int Powerup_Message(int, const char *, int, int) { return 1; }
};

extern Powerups D3DPowerups;
