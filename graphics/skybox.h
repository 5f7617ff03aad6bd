// The skybox. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Skybox : public Pending_Module {
public:
  Skybox() : Pending_Module("Skybox") {}
};

extern Skybox D3DSkybox;
