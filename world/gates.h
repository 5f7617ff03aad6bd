// The gates. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Gates : public Pending_Module {
public:
  Gates() : Pending_Module("Gates") {}
  bool Gate_Gone(int) const { return true; }
};

extern Gates D3DGates;
