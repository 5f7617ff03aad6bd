// The level loader. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Map : public Pending_Module {
public:
  Map() : Pending_Module("Map") {}
  int map_number = 12;
  // The level's lowest and highest object y, which bound the ship's flight.
  float lowest_y = 0.0f, highest_y = 0.0f;
};

extern Map D3DMap;
