// The player ships. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Player : public Pending_Module {
public:
  Player() : Pending_Module("Player") {}
};

extern Player D3DPlayer;
