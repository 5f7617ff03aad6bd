// The shutters. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Shutters : public Pending_Module {
public:
  Shutters() : Pending_Module("Shutters") {}
  int Start(float, float, float, float) { return 1; }
  // Open: not running, idle (1 closing, 2 closed, 3 opening).
  unsigned char running = 0;
  int state = 0;
};

extern Shutters D3DShutters;
