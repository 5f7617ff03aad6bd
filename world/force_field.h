// The force fields. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "platform/maths.h"
#include "shell/pending_module.h"

class Force_Field : public Pending_Module {
public:
  Force_Field() : Pending_Module("Force_Field") {}
  int Spawn(int, int, const Vec3 &, int &) { return 1; }
  int Move(int, const Vec3 &) { return 1; }
  int Remove(int) { return 1; }
  int Attract_Bullet(struct Bullet_Record *) { return 1; }
  int Spawn(int, int, float, float, float, int *) { return 1; }
  int Move(int, float, float, float) { return 1; }
  int Remove_By_Id(int) { return 1; }
};

extern Force_Field D3DForce_Field;
