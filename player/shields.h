// The ships' shield bubble: a sphere of glowing points round the ship that grinds down asteroids, turns
// hostile shots round into shield shots of its own, and sets off mines and hostile missiles it touches.
#pragma once
#include "platform/maths.h"

#include <cstdint>
#include <vector>

class Gpu_Device;
struct Bullet_Record;

constexpr int SHIELD_SHAPE = 8;

class Shields {
public:
  float glow[2] = {}; // the scale of each player's bubble points
  // The last point drawn and its colour index: where the turned shots leave from, and their colour.
  Vec3 hit_point[2] = {};
  std::int32_t hit_colour_index[2] = {};

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  int Point_Sphere(int id, float size, const Vec3 &position, int colour_ramp, float frame_time);
  int Collision(int id, float x, float y, float z, float radius_squared, int colour_ramp, float frame_time);

private:
  std::vector<Bullet_Record *> bullet_scratch_; // the hostile shots inside the bubble this frame
};

extern Shields D3DShields;
