// What the missiles, mines and shield bubble need from the bullets and aliens modules: the live bullets
// and aliens as plain views, and the few changes these weapons make to them. Every hook starts pointed at
// the real modules; tests replace them to drive the weapons alone.
#pragma once
#include "platform/maths.h"

#include <cstdint>
#include <functional>
#include <vector>

// A live bullet. `record` is the bullets module's own record, handed back to end_bullet.
struct Weapon_Bullet {
  void *record;
  Vec3 position;
  std::int32_t kind, owner;
  float strength, size;
  std::int32_t explosion_ramp;
  std::uint8_t brick_fixture;
};

// A live alien. `record` is the aliens module's own record, handed back to the hit hooks.
struct Weapon_Alien {
  void *record;
  std::int32_t id;
  Vec3 position;
  Vec3 world_box_min, world_box_max;
  float energy, score_value;
  std::uint8_t solid, shrapnel_proof, invulnerable;
};

struct Weapon_Links {
  // Bullets. The list is a copy taken before a walk, so bullets spawned while the walk runs are not in it.
  std::function<void(std::vector<Weapon_Bullet> &out)> live_bullets;
  std::function<void(void *record)> end_bullet; // active := 0
  std::function<int(int kind, int owner, int colour_index, float size, float strength_factor, const Vec3 &position,
                    const Vec3 &direction)>
      spawn_bullet;
  std::function<int(int shape, int kind, int owner, int colour_index, float size, const Vec3 &position, float scale)>
      geometric_bullet;

  // Aliens.
  std::function<void(std::vector<Weapon_Alien> &out)> live_aliens;
  std::function<bool(int id)> is_alien_alive;
  std::function<Vec3(int id)> alien_position; // (0, 0, 0) when absent or retreating
  // Largest component +-1; (0, 0, 0) for a bad or inactive player or while the statistics show.
  std::function<Vec3(const Vec3 &point, int player)> direction_to_player;
  // energy -= damage; x and y velocity += push; gives back the energy left.
  std::function<float(void *record, float damage, const Vec3 &push)> hit_alien;
  // Records the explosion ramp, killing kind 0 and the killer.
  std::function<void(void *record, int explosion_ramp, int killer)> alien_killed;

  Weapon_Links();
  // Back to the state before any module filled a hook.
  void Reset() { *this = Weapon_Links(); }
};

extern Weapon_Links D3DWeapon_Links;

// Points for an asteroid destroyed by a missile or the shield bubble: from its size, in tens, at least 10.
int Weapon_Asteroid_Points(float point_size);
