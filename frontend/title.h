// The title screen. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Title : public Pending_Module {
public:
  Title() : Pending_Module("Title") {}
  int Reset() { return 1; }
  int Start(int, int) { return 1; }
};

extern Title D3DTitle;
