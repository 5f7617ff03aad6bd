// The freeze rule. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Freeze : public Pending_Module {
public:
  Freeze() : Pending_Module("Freeze") {}
  unsigned char frozen = 0;
};

extern Freeze D3DFreeze;
