// Attract play. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Autoplay : public Pending_Module {
public:
  Autoplay() : Pending_Module("Autoplay") {}
  // Attract play starts with the title; nothing to fly yet.
  int Start_Play() { return Trace(7, "Start_Play"); }
};

extern Autoplay D3DAutoplay;
