// The quick-shot bonus. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Quickshot : public Pending_Module {
public:
  Quickshot() : Pending_Module("Quickshot") {}
};

extern Quickshot D3DQuickshot;
