// The sun. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Sun : public Pending_Module {
public:
  Sun() : Pending_Module("Sun") {}
};

extern Sun D3DSun;
