// Vapour puffs: engine exhaust, missile trails and smoke. Each puff is born near a point and shrinks
// away; a kind-1 puff also streams away from its source (the engine that made it).
#pragma once
#include "platform/maths.h"
#include "shell/heap_list.h"

#include <cstdint>

class Gpu_Device;

struct Vapour {
  std::int32_t kind; // 0..2
  std::int32_t texture;
  Vec3 position;
  Vec3 direction; // position - source, not normalised
  Vec3 colour;
  float size;
  float speed;
  std::uint8_t in_use;
  std::int32_t colour_map, colour_index;
  Vec3 source;
  double shrink_rate; // size per second
  Vapour *next, *prev;
};

constexpr int VAPOUR_KINDS = 3;
// Trails come from many owners at once; past this many live puffs new ones are dropped.
constexpr int VAPOURS_MAX = 5000;

class Vapours {
public:
  Heap_List<Vapour> list;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // A puff near `position` (a little jittered) that streams away from `source`.
  int Spawn(int kind, float size, int colour_map, int colour_index, const Vec3 &position, const Vec3 &source);
  int Enqueue_Vapour(const Vapour &vapour);
  int Dequeue_Vapour(Vapour *vapour);
  int Dequeue_All_Vapours();
  int Num_Vapours() const { return list.count; }

private:
  bool malloc_said_ = false;
};

extern Vapours D3DVapours;
