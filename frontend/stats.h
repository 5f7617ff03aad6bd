// The end-of-level statistics. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Stats : public Pending_Module {
public:
  Stats() : Pending_Module("Stats") {}
  unsigned char showing = 0, pending = 0;
  // Seconds left on the level clock.
  float level_clock = 1200.0f;
  float elapsed = 0.0f;
  int laser_hits = 0;
};

extern Stats D3DStats;
