// The texture library. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Texture : public Pending_Module {
public:
  Texture() : Pending_Module("Texture") {}
};

extern Texture D3DTexture;
