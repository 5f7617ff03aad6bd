// The camera. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Camera : public Pending_Module {
public:
  Camera() : Pending_Module("Camera") {}
  unsigned char overhead = 0; // the overhead view
  int On_Window_Resize() { return 1; }
};

extern Camera D3DCamera;
