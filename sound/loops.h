// The looping ambience. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Loops : public Pending_Module {
public:
  Loops() : Pending_Module("Loops") {}
  int Fade_To(int, float, int) { return 1; }
};

extern Loops D3DLoops;
