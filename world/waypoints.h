// The waypoint paths. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Waypoints : public Pending_Module {
public:
  Waypoints() : Pending_Module("Waypoints") {}
};

extern Waypoints D3DWaypoints;
