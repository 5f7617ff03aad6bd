// The colour ramps. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Colour_Map : public Pending_Module {
public:
  Colour_Map() : Pending_Module("Colour_Map") {}
};

extern Colour_Map D3DColour_Map;
