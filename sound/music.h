// The music playlist. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Music : public Pending_Module {
public:
  Music() : Pending_Module("Music") {}
  int Setup() { return 1; }
};

extern Music D3DMusic;
