// The zoom effect. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Zoom : public Pending_Module {
public:
  Zoom() : Pending_Module("Zoom") {}
  // While the zoom holds the view the ships take no damage.
  bool Blocking() const { return false; }
  int Reset() { return 1; }
  int Start(float, float, float) { return 1; }
  // The camera depth and its rest depth; sprites marked for it move by the difference.
  float eye_depth = -25.0f, rest_depth = -25.0f;
};

extern Zoom D3DZoom;
