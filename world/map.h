// The level loader. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Map : public Pending_Module {
public:
  Map() : Pending_Module("Map") {}
};

extern Map D3DMap;
