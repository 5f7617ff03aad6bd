// The zones. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Zones : public Pending_Module {
public:
  Zones() : Pending_Module("Zones") {}
  // The blended view margin of the current zone.
  float view_margin = 15.35f;
  // The blended values the player ship reads, at their start values until levels load.
  float half_width = 31.25f;
  float scroll_hold = 1.0f;
  float gravity = 0.0f; // no zone of the level format carries gravity
  int restart_level = -1;
  // The space colour that clears each frame: black until the zones are built.
  int Space_Colour(float &r, float &g, float &b, float &a) {
    r = g = b = 0.0f;
    a = 1.0f;
    return 1;
  }
};

extern Zones D3DZones;
