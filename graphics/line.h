// The line renderer: it keeps its place in the device hooks and the frame's drawing, accepts every line
// and draws none.
#pragma once
#include "platform/maths.h"
#include "shell/pending_module.h"

class Line : public Pending_Module {
public:
  Line() : Pending_Module("Line") {}
  int Create_Device(Gpu_Device *) { return 1; }
  int Destroy_Device() { return 1; }
  int Render() { return 1; }
  int Enqueue(Vec3, Vec3, Rgb) { return 1; }
};

extern Line D3DLine;
