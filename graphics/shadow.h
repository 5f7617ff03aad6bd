// The stencil shadow volumes. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

struct Gpu_Caps;
struct Shadow_Edge_Cache;
struct Render_Record;

class Shadow : public Pending_Module {
public:
  Shadow() : Pending_Module("Shadow") {}
  int Cleanup_Edge_List(Shadow_Edge_Cache *) { return 1; }
  // The shadow passes over the opaque and the transparent mesh queues; they draw nothing until the
  // shadow volumes are built.
  int Render_Opaque_Shadows(Gpu_Device *, const Gpu_Caps &, const Render_Record *, int) { return 1; }
  int Render_Transparent_Shadows(Gpu_Device *, const Gpu_Caps &, const Render_Record *, int) { return 1; }
  using Pending_Module::RestoreDeviceObjects;
  int RestoreDeviceObjects(Gpu_Device *device, unsigned, unsigned) { return Pending_Module::RestoreDeviceObjects(device); }
};

extern Shadow D3DShadow;
