// The controls screen. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Controls : public Pending_Module {
public:
  Controls() : Pending_Module("Controls") {}
  int Reset() { return 1; }
  int Display_Generic_Message(const char *, float) { return 1; }
  int Start(double) { return 1; }
};

extern Controls D3DControls;
