// The credits. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Credits : public Pending_Module {
public:
  Credits() : Pending_Module("Credits") {}
  int Reset() { return 1; }
  int Start(double) { return 1; }
};

extern Credits D3DCredits;
