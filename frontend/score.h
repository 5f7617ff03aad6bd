// The head-up display. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Score : public Pending_Module {
public:
  Score() : Pending_Module("Score") {}
  int extra_life_counter = 1;
};

extern Score D3DScore;
