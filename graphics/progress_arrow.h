// The progress arrow. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Progress_Arrow : public Pending_Module {
public:
  Progress_Arrow() : Pending_Module("Progress_Arrow") {}
};

extern Progress_Arrow D3DProgress_Arrow;
