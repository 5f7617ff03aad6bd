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
};

extern Zoom D3DZoom;
