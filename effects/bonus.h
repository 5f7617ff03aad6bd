// The score pop-ups: when points are scored the number flies out of the spot where they were earned,
// a row of digit sprites moving towards the viewer until it has passed the camera.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

constexpr int BONUS_RESERVOIR_SIZE = 250;
constexpr int BONUS_MAX_DIGITS = 9;
constexpr int BONUS_CIRCUIT_BREAKER = 125;

struct Bonus_Record {
  Vec3 position;
  Vec3 direction;
  std::int32_t value;
  float speed;
  float colour[3];
  float colour_copy[3];
  float size; // of one digit
  float brightness;
  std::int32_t kept_value;
  std::int32_t digit_count;
  std::int32_t digits[BONUS_MAX_DIGITS]; // most significant first
  std::uint8_t in_use;
  Bonus_Record *next, *prev;
};

class Bonus {
public:
  Bonus_Record *reservoir = nullptr;
  std::int32_t cursor = 0;
  Bonus_Record *head = nullptr, *tail = nullptr;
  std::int32_t num_bonuses = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Spawn(int value, int colour_map, int colour_index, float digit_size, int kept_value, const Vec3 &position);
  int Enqueue_Bonus(const Bonus_Record &bonus);
  int Dequeue_Bonus(Bonus_Record *bonus);
  int Dequeue_All_Bonuses();
};

extern Bonus D3DBonus;
