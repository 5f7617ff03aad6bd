// The sun. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Sun : public Pending_Module {
public:
  Sun() : Pending_Module("Sun") {}
  float colour[3] = {1.0f, 1.0f, 1.0f}; // the sun's current colour, which the ships' lamps take
  int Disco_Stop() { return 1; }
  // Told when the lights module frees every slot, the sun's included.
  void Light_Gone() {}
};

extern Sun D3DSun;
