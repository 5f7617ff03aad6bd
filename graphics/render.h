// The render queues and passes. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Render : public Pending_Module {
public:
  Render() : Pending_Module("Render") {}
  int Clear_Queues() { return 1; }
  // Draws the queues in their fixed passes (a method may not share the class name in C++).
  int Render_Passes(Gpu_Device *) { return 1; }
};

extern Render D3DRender;
