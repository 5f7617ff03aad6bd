// The star field far behind the play-field: twinkling points and, now and then, a large space image,
// all at z 3001 so that they barely move as the level scrolls. Stars that fall below the view are made
// anew ahead of it; the current zone says how many should live, and the surplus fades out one by one.
#pragma once
#include "platform/maths.h"
#include "shell/heap_list.h"

#include <cstdint>

class Gpu_Device;

struct Star {
  Vec3 position;
  Vec3 unused_vector;
  Vec3 colour; // r = g = b, the grey the sprite is drawn with
  Vec3 colour_step;
  Vec3 colour_target;
  Vec3 base_colour; // of the last three only the first component counts
  float colour_clock, colour_period;
  std::uint8_t unused_byte;
  float size; // the sprite's scale in world units
  float start_size;
  float size_target;
  float size_clock, size_period;
  std::int32_t lifetime; // the range of the random size draws
  std::int32_t kind;     // 0..6 points, 7..24 large space images
  std::int32_t texture;
  std::int32_t random_value;
  std::uint8_t flash; // drawn twice, twice as bright
  Star *next, *prev;
};

constexpr int STARS_MAX = 10000;
// Where the field lies: far behind the play-field, spread wide around the scroll line.
constexpr float STARS_DEPTH = 3001.0f;
constexpr float STARS_SPREAD_X = 4501.5f;
constexpr float STARS_SPREAD_Y = 6002.0f;

class Stars {
public:
  Heap_List<Star> list;
  int kind_1_count = 0; // the bright kind-1 stars drawn since the last fill
  int wanted = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Enqueue_All_Stars();
  int Dequeue_All_Stars();
  int Generate_Random_Star();
  int Random_Star(Star *star);
  Star *Enqueue_Star(const Star &star);
  int Dequeue_Star(Star *star);
  int Num_Stars() const { return list.count; }

private:
  void Draw(const Star &star) const;
  bool malloc_said_ = false;
};

extern Stars D3DStars;
