// The aliens. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "platform/maths.h"
#include "shell/pending_module.h"

class Aliens : public Pending_Module {
public:
  Aliens() : Pending_Module("Aliens") {}
  int Kill_Visible_Aliens(int, int) { return 1; }
  unsigned char above_scroll = 0, below_scroll = 0; // aliens waiting beyond the view
  int Nearest_Targetable_Alien(int, Vec3 &) { return 0; }
  int Dequeue_All_Aliens() { return 1; }
};

extern Aliens D3DAliens;
