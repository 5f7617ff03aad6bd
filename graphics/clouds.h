// The clouds. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Clouds : public Pending_Module {
public:
  Clouds() : Pending_Module("Clouds") {}
};

extern Clouds D3DClouds;
