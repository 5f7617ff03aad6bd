// The option pages. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Options : public Pending_Module {
public:
  Options() : Pending_Module("Options") {}
  unsigned char open = 0, capturing_key = 0;
  int Reset() { return 1; }
  int Open(float) { return 1; }
  int Is_Capturing_Key() { return capturing_key; }
};

extern Options D3DOptions;
