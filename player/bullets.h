// The bullets. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bullets : public Pending_Module {
public:
  Bullets() : Pending_Module("Bullets") {}
  int Dequeue_All_Bullets() { return 1; }
};

extern Bullets D3DBullets;
