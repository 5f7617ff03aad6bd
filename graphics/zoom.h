// The zoom effect. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Zoom : public Pending_Module {
public:
  Zoom() : Pending_Module("Zoom") {}
};

extern Zoom D3DZoom;
