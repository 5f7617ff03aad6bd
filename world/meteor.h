// The meteors. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Meteor : public Pending_Module {
public:
  Meteor() : Pending_Module("Meteor") {}
};

extern Meteor D3DMeteor;
