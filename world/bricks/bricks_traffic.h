// What a brick sees of the things that move about the play-field. The modules that own them hand the
// bricks a view of each live record once per frame, before the brick walk, and take the changed
// fields back after it: a brick only reads positions and flags and writes back what a hit changes.
#pragma once
#include "platform/maths.h"

#include <cstdint>

struct Brick_Asteroid {
  Vec3 box_min, box_max;
  float damage;
  float motion; // the bricks stop it (0) on contact
};

struct Brick_Bullet {
  int kind, owner;
  int spawn_clock;    // the statistics clock when it was fired; one bullet's many kills share it
  int explosion_ramp; // colour ramp of its bursts
  int hit_sound;      // played when it strikes a brick
  Vec3 position, direction;
  float speed, strength, flown, fall_time;
  std::uint8_t active, brick_touched, bounce, attracts, brick_fixture;
};

struct Brick_Powerup {
  Vec3 position, drift, box_min, box_max;
  float depth_speed;
};

struct Brick_Alien {
  Vec3 position, direction, box_min, box_max;
  float speed, energy, shot_strength;
  int behaviour;
  std::uint8_t visible;
};

struct Brick_Mine {
  Vec3 position, velocity;
  std::uint8_t explode; // the mine bursts when the view is handed back
};

struct Brick_Missile {
  int owner;
  Vec3 position, direction, exhaust, box_min, box_max;
  float speed, damage, lifespan;
};

struct Brick_Particle {
  Vec3 position, direction;
  float speed, size, motion;
  std::uint8_t damages;
};

// Pointers into the lanes' own storage, filled from the owners' lists; a null list with count 0 is empty.
struct Brick_Traffic {
  Brick_Asteroid *asteroids = nullptr;
  int asteroid_count = 0;
  Brick_Bullet *bullets = nullptr;
  int bullet_count = 0;
  Brick_Powerup *powerups = nullptr;
  int powerup_count = 0;
  Brick_Alien *aliens = nullptr;
  int alien_count = 0;
  Brick_Mine *mines = nullptr;
  int mine_count = 0;
  Brick_Missile *missiles = nullptr;
  int missile_count = 0;
  Brick_Particle *particles = nullptr;
  int particle_count = 0;
};

// Gathers the live records of the moving modules before the brick walk, and hands the changed fields back
// after it.
int Brick_Traffic_Gather(Brick_Traffic &traffic);
int Brick_Traffic_Return(Brick_Traffic &traffic);
