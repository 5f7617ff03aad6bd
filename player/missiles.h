// The missiles. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Missiles : public Pending_Module {
public:
  Missiles() : Pending_Module("Missiles") {}
};

extern Missiles D3DMissiles;
