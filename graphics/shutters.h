// The shutters. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Shutters : public Pending_Module {
public:
  Shutters() : Pending_Module("Shutters") {}
};

extern Shutters D3DShutters;
