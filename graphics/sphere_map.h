// The sphere-mapped effect. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class SphereMap : public Pending_Module {
public:
  SphereMap() : Pending_Module("SphereMap") {}
  unsigned char vertex_shader_ok = 0;
  // Whether the shiny ships are drawn through the effect; until it is built they are drawn normally.
  unsigned char ready = 0;
  int Render(Gpu_Device *, const struct Gpu_Matrix *) { return 1; }
};

extern SphereMap D3DSphereMap;
