// The level scroll. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Warp : public Pending_Module {
public:
  Warp() : Pending_Module("Warp") {}
};

extern Warp D3DWarp;
