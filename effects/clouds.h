// The clouds a level places: large tinted sprites lying in the play-field's plane, turned about their
// own axis. In the overhead view they fade with their distance up the scroll, and a cloud whose axis
// has an x of exactly 1.0 rides along with the scroll line.
#pragma once
#include "platform/maths.h"
#include "shell/heap_list.h"

#include <cstdint>

class Gpu_Device;

struct Cloud {
  Vec3 position;
  Vec3 axis; // the sprite's rotation axis; x exactly 1.0 also marks a scroll-riding cloud
  Vec3 scale;
  Vec3 scale_copy;
  Vec3 base_colour;
  Vec3 colour; // as drawn
  float random_angle;
  float carried_1;
  float angle; // degrees about the axis
  float carried_2;
  float angle_copy;
  float zero;
  std::int32_t kind; // 0..2
  std::int32_t texture;
  float further[3];
  Cloud *next, *prev;
};

constexpr int CLOUD_KINDS = 3;
constexpr int CLOUD_FIRST_TEXTURE = 24; // "Textures\cloud_0.bmp"

// A cloud of `kind` placed by the level. The values after the angle are kept with the cloud for the
// level's sake; nothing reads them.
struct Cloud_Spawn {
  int kind = 0;
  Vec3 position{};
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Vec3 axis{0.0f, 0.0f, 1.0f};
  Rgb colour{};
  float angle = 0.0f;
  float carried_1 = 0.0f, carried_2 = 0.0f;
  float further[3] = {0.0f, 1.0f, 1.0f};
};

class Clouds {
public:
  Heap_List<Cloud> list;
  Vec3 last_base_colour{0.0f, 0.0f, 0.0f};
  int drawn = 0; // clouds drawn in the last frame

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Spawn(const Cloud_Spawn &cloud);
  int Enqueue_Cloud(const Cloud &cloud);
  int Dequeue_Cloud(Cloud *cloud);
  int Dequeue_All_Clouds();
  int Num_Clouds() const { return list.count; }
};

extern Clouds D3DClouds;
