// The progress arrow: one sprite at the top of the screen that slides from left to right as the level's
// time runs towards the boss.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

struct Progress_Arrow_Record {
  Vec3 position;
  float colour[3];
  float scale[2];
  std::int32_t texture;
  Progress_Arrow_Record *next, *prev;
};

class Progress_Arrow {
public:
  Progress_Arrow_Record *head = nullptr, *tail = nullptr;
  std::int32_t num_arrows = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Spawn(float x, float y, float z);
  int Dequeue_All();
  // Where the arrow heads: -21 at the start of a level, +21 when its time allowance is used up.
  static float Target_X();
};

extern Progress_Arrow D3DProgress_Arrow;
