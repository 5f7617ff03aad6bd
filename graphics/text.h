// The 3-D text. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Text : public Pending_Module {
public:
  Text() : Pending_Module("Text") {}
  int Falling_Text(const char *, int, int, float, float, float) { return 1; }
  int Spawn(const char *, int, int, int, int, int, int, int, int, int, int, float, float, float, float, float, float,
            float, float, float, float, float, float, float, float, float, float, float, float, float, float, float,
            float, float, float, float, float, float, float, float, float, float, float, float, float, float, float,
            float, float, float, float, float, float, float, float, float, float, float, float, unsigned char,
            unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
            int *, unsigned char, unsigned char) {
    return 1;
  }
  int Dequeue_Text_Id(int) { return 1; }
};

extern Text D3DText;
