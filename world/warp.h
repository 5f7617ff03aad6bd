// The level scroll. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Warp : public Pending_Module {
public:
  Warp() : Pending_Module("Warp") {}
  // The scroll distance: how far up the level the play-field has scrolled.
  float distance = 0.0f;
  float speed = 0.0f;
  unsigned char running = 0; // a warp boost runs
  int Reset() { return 1; }
};

extern Warp D3DWarp;
