// The language texts. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class String : public Pending_Module {
public:
  String() : Pending_Module("String") {}
  // Loads "String\\<LANGUAGE>.txt" for a language index 0..4; 0 when it cannot be read.
  int Load(unsigned language);
};

extern String D3DString;
