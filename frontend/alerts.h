// The alert level. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Alerts : public Pending_Module {
public:
  Alerts() : Pending_Module("Alerts") {}
  int level[2] = {}; // alert level of each player, 0..3
  int Clear() { return 1; }
  int Reset() { return 0; }
};

extern Alerts D3DAlerts;
