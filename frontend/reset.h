// The new game and level reset. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Reset : public Pending_Module {
public:
  Reset() : Pending_Module("Reset") {}
  int Refresh() { return 1; }
  int Check_User_Input() { return 1; }
};

extern Reset D3DReset;
