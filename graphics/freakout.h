// The freakout effect. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Freakout : public Pending_Module {
public:
  Freakout() : Pending_Module("Freakout") {}
  int Stop() { return 1; }
  unsigned char active = 0;
  int phase = 0;
};

extern Freakout D3DFreakout;
