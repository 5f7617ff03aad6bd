// The shields. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Shields : public Pending_Module {
public:
  Shields() : Pending_Module("Shields") {}
};

extern Shields D3DShields;
