// The mines. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Mines : public Pending_Module {
public:
  Mines() : Pending_Module("Mines") {}
};

extern Mines D3DMines;
