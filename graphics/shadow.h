// The stencil shadow volumes. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Shadow : public Pending_Module {
public:
  Shadow() : Pending_Module("Shadow") {}
  using Pending_Module::RestoreDeviceObjects;
  int RestoreDeviceObjects(Gpu_Device *device, unsigned, unsigned) { return Pending_Module::RestoreDeviceObjects(device); }
};

extern Shadow D3DShadow;
