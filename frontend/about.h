// The about screen. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class About : public Pending_Module {
public:
  About() : Pending_Module("About") {}
  int Reset() { return 1; }
  int Start(double) { return 1; }
  int Display_Line(float, const char *, int, int, float, double) { return 1; }
};

extern About D3DAbout;
