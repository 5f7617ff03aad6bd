// The aliens. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Aliens : public Pending_Module {
public:
  Aliens() : Pending_Module("Aliens") {}
};

extern Aliens D3DAliens;
