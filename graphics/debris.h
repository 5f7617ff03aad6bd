// The debris. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Debris : public Pending_Module {
public:
  Debris() : Pending_Module("Debris") {}
  int Dequeue_All_Dust() { return 1; }
};

extern Debris D3DDebris;
