// The star field. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Stars : public Pending_Module {
public:
  Stars() : Pending_Module("Stars") {}
  int Dequeue_All_Stars() { return 1; }
  int Enqueue_All_Stars() { return 1; }
};

extern Stars D3DStars;
