// Scorch marks: a dark flat sprite left lying on each structure the player blows up, turned at random,
// that smokes for a while. The marks stay until the level's marks are cleared.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

struct Scorch {
  std::int32_t kind;
  std::uint8_t in_use;
  std::uint8_t visible;
  std::uint8_t smoking;
  float size;
  Vec3 position;
  Vec3 scale; // x and y at most SCORCH_MAX_SCALE
  Vec3 colour;
  float brightness;
  float angle; // degrees about the axis
  Vec3 axis;
  float drift; // the smoke's speed towards the viewer, and the clock of the smoke's phases
  std::int32_t colour_map, colour_index;
  float age;
  float rate_1, rate_2;
  std::int32_t texture;
  std::int32_t smoke_kind;  // ring kind
  std::int32_t smoke_index; // colour index of the smoke
  Scorch *next, *prev;
};

constexpr int SCORCHES_MAX = 1500;
constexpr float SCORCH_MAX_SCALE = 1.55f;

class Scorches {
public:
  Scorch *reservoir = nullptr;
  Scorch *head = nullptr, *tail = nullptr;
  int num_scorches = 0;
  int cursor = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // kind, size and the third value are kept for the callers' sake; the box sets the mark's extent.
  int Spawn(int kind, float size, float third, int colour_map, int colour_index, const Vec3 *position,
            const Vec3 *box_min, const Vec3 *box_max);
  int Enqueue_Scorch(const Scorch &scorch);
  int Dequeue_Scorch(Scorch *scorch);
  int Dequeue_All_Scorches();

private:
  int Smoke(const Scorch &scorch);
};

extern Scorches D3DScorches;
