// The splash window. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Loader : public Pending_Module {
public:
  Loader() : Pending_Module("Loader") {}
  // The splash window shown while the program starts, when its marker file exists.
  int Create() { return 1; }
  void Close() {}
};

extern Loader D3DLoader;
