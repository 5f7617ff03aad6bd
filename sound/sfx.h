// The sound effects. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class FMOD_Sfx : public Pending_Module {
public:
  FMOD_Sfx() : Pending_Module("FMOD_Sfx") {}
};

extern FMOD_Sfx D3DSfx;
