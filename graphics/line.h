// The line overlay. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Line : public Pending_Module {
public:
  Line() : Pending_Module("Line") {}
  int Create_Device(Gpu_Device *) { return 1; }
  int Destroy_Device() { return 1; }
  int Render() { return 1; }
};

extern Line D3DLine;
