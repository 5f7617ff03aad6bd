// The level scroll. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Warp : public Pending_Module {
public:
  Warp() : Pending_Module("Warp") {}
  float distance = 0.0f; // the scroll distance
  float speed = 0.0f;
  unsigned char running = 0;
  int Reset() { return 1; }
};

extern Warp D3DWarp;
