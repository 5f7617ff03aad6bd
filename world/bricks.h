// The bricks. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Bricks : public Pending_Module {
public:
  Bricks() : Pending_Module("Bricks") {}
};

extern Bricks D3DBricks;
