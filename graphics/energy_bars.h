// The energy gauges. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Energy_Bars : public Pending_Module {
public:
  Energy_Bars() : Pending_Module("Energy_Bars") {}
};

extern Energy_Bars D3DEnergy_Bars;
