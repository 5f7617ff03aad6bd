// The asteroids. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Asteroids : public Pending_Module {
public:
  Asteroids() : Pending_Module("Asteroids") {}
  int Dequeue_All_Asteroids() { return 1; }
  unsigned char storm = 0;
  int Bump_Players() { return 1; }
};

extern Asteroids D3DAsteroids;
