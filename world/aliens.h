// The aliens. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "platform/maths.h"
#include "shell/pending_module.h"

class Aliens : public Pending_Module {
public:
  Aliens() : Pending_Module("Aliens") {}
  Vec3 Direction_To_Player(const Vec3 &, int) { return {0.0f, 0.0f, 0.0f}; }
};

extern Aliens D3DAliens;
