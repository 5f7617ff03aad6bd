// The scripted fly-in. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bomber : public Pending_Module {
public:
  Bomber() : Pending_Module("Bomber") {}
  unsigned char run = 0; // the fly-in runs
};

extern Bomber D3DBomber;
