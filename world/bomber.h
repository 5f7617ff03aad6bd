// The scripted fly-in. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bomber : public Pending_Module {
public:
  Bomber() : Pending_Module("Bomber") {}
  // The scripted fly-in runs.
  unsigned char fly_in = 0;
};

extern Bomber D3DBomber;
