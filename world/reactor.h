// The reactors. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Reactor : public Pending_Module {
public:
  Reactor() : Pending_Module("Reactor") {}
  int Spawn(int, int, const struct Gpu_Material *, float, float, float, float, float, float, int *, unsigned char) {
    return 1;
  }
  int Set_Position(int, float, float, float, float) { return 1; }
  int Remove_By_Owner(int) { return 1; }
};

extern Reactor D3DReactor;
