// The mesh library. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Mesh : public Pending_Module {
public:
  Mesh() : Pending_Module("Mesh") {}
};

extern Mesh D3DMesh;
