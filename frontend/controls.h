// The controls screen. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Controls : public Pending_Module {
public:
  Controls() : Pending_Module("Controls") {}
  int Start(double) { return 1; }
};

extern Controls D3DControls;
