// The index menu. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Index : public Pending_Module {
public:
  Index() : Pending_Module("Index") {}
  unsigned char active = 0;
  int Activate(float) { return 1; }
  int Reset() { return 1; }
};

extern Index D3DIndex;
