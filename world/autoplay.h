// Attract play. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Autoplay : public Pending_Module {
public:
  Autoplay() : Pending_Module("Autoplay") {}
  // Attract play steers the ship through these bytes.
  unsigned char on = 0, left = 0, right = 0, up = 0, down = 0, fire = 0, bomb = 0, roll_lock = 0;
  // Attract play starts with the title; nothing to fly yet.
  int Start_Play() { return Trace(7, "Start_Play"); }
};

extern Autoplay D3DAutoplay;
