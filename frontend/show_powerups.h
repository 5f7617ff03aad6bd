// The powerup showcase. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Show_Powerups : public Pending_Module {
public:
  Show_Powerups() : Pending_Module("Show_Powerups") {}
};

extern Show_Powerups D3DShow_Powerups;
