// The bricks. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bricks : public Pending_Module {
public:
  Bricks() : Pending_Module("Bricks") {}
  int Dequeue_All_Bricks() { return 1; }
  // The mesh number of the brick with this unique id; -1 when there is none.
  int Get_Brick_Mesh(unsigned) { return -1; }
};

extern Bricks D3DBricks;
