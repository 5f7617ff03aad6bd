// The finale. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Finale : public Pending_Module {
public:
  Finale() : Pending_Module("Finale") {}
  float timer = 60.0f;
  unsigned char running = 0;
};

extern Finale D3DFinale;
