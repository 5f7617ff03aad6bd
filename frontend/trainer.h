// The training texts. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Trainer : public Pending_Module {
public:
  Trainer() : Pending_Module("Trainer") {}
  // The training level is being played.
  unsigned char training = 0;
  int Trainer_Text(const char *) { return 1; }
};

extern Trainer D3DTrainer;
