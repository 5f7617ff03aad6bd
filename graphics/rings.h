// The rings. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Rings : public Pending_Module {
public:
  Rings() : Pending_Module("Rings") {}
};

extern Rings D3DRings;
