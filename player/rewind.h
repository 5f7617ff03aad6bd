// The restart point. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Rewind : public Pending_Module {
public:
  Rewind() : Pending_Module("Rewind") {}
  int Log_Crate(int) { return 1; }
  int Reset() { return 1; }
};

extern Rewind D3DRewind;
