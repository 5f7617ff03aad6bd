// The end-of-level statistics. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Stats : public Pending_Module {
public:
  Stats() : Pending_Module("Stats") {}
  int Start() { return 1; }
  float elapsed = 0.0f; // seconds played on this level
  int shots_fired = 0;
  int laser_hits = 0;
  unsigned char died = 0;
  int jump_level = 0; // a level to go to instead of the next, 0 none
  int level_counters[4] = {};
  void Clear_Level_Counters() { for (int &c : level_counters) c = 0; }
  int Reset() { return 1; }
  unsigned char showing = 0, pending = 0;
  // Seconds left on the level clock.
  float level_clock = 1200.0f;
};

extern Stats D3DStats;
