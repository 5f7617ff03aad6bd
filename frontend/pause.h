// Pause. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Pause : public Pending_Module {
public:
  Pause() : Pending_Module("Pause") {}
  int Request_Pause() { return 1; }
};

extern Pause D3DPause;
