// The portals. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Portal : public Pending_Module {
public:
  Portal() : Pending_Module("Portal") {}
  int target_level = -1; // where a portal leads, -1 none
  int Activate_Player_Portal(int) { return 1; }
  unsigned char pending = 0; // a level jump is pending
  int Request_Jump(int, int) { return 1; }
};

extern Portal D3DPortal;
