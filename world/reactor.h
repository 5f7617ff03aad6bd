// The reactors. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Reactor : public Pending_Module {
public:
  Reactor() : Pending_Module("Reactor") {}
};

extern Reactor D3DReactor;
