// The energy gauges. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Energy_Bars : public Pending_Module {
public:
  Energy_Bars() : Pending_Module("Energy_Bars") {}
  int Spawn(int, int, float, float, float, float, float, float) { return 1; }
  int Update_Energy_Bar(int, int, float, float, float, float) { return 1; }
  int Remove_Energy_Bar(int) { return 1; }
};

extern Energy_Bars D3DEnergy_Bars;
