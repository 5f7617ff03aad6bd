// The backdrops. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Backdrops : public Pending_Module {
public:
  Backdrops() : Pending_Module("Backdrops") {}
};

extern Backdrops D3DBackdrops;
