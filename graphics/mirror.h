// The mirror pass. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Mirror : public Pending_Module {
public:
  Mirror() : Pending_Module("Mirror") {}
  unsigned char enabled = 0;
  int Render(Gpu_Device *, float, float, float, float) { return 1; }
  int RestoreDeviceObjects(Gpu_Device *, unsigned) { return 1; }
  void Release_Surfaces() {}
};

extern Mirror D3DMirror;
