// The portals. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Portal : public Pending_Module {
public:
  Portal() : Pending_Module("Portal") {}
};

extern Portal D3DPortal;
