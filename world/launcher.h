// The launchers. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Launcher : public Pending_Module {
public:
  Launcher() : Pending_Module("Launcher") {}
};

extern Launcher D3DLauncher;
