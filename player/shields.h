// The shields. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "platform/maths.h"
#include "shell/pending_module.h"

class Shields : public Pending_Module {
public:
  Shields() : Pending_Module("Shields") {}
  int Point_Sphere(int, float, const Vec3 &, int) { return 1; }
  int Collision(int, float, float, float, float, int, float) { return 1; }
};

extern Shields D3DShields;
