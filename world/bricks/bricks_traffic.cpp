// The bricks' view of what moves: gathered from the owning modules' lists before the brick walk and
// handed back after it, so a hit changes the real bullet, pickup, alien, asteroid or spark.
#include "world/bricks/bricks.h"

#include "graphics/explosions.h"
#include "player/bullets.h"
#include "player/powerups.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/bricks/bricks_traffic.h"
#include "world/force_field.h"

#include <vector>

namespace {

// Each view sits at the same index as the record it came from.
struct Traffic_Store {
  std::vector<Brick_Bullet> bullets;
  std::vector<Bullet_Record *> bullet_records;
  std::vector<Brick_Powerup> powerups;
  std::vector<Powerup_Record *> powerup_records;
  std::vector<Brick_Alien> aliens;
  std::vector<Alien_Record *> alien_records;
  std::vector<Brick_Asteroid> asteroids;
  std::vector<Asteroid_Record *> asteroid_records;
  std::vector<Brick_Particle> particles;
  std::vector<Explosion_Record *> particle_records;

  void Clear() {
    bullets.clear();
    bullet_records.clear();
    powerups.clear();
    powerup_records.clear();
    aliens.clear();
    alien_records.clear();
    asteroids.clear();
    asteroid_records.clear();
    particles.clear();
    particle_records.clear();
  }
};

Traffic_Store g_store;

template <typename T> T *Data_Or_Null(std::vector<T> &v) { return v.empty() ? nullptr : v.data(); }

void Gather_Bullets() {
  for (Bullet_Record *r = D3DBullets.head; r; r = r->next) {
    if (!r->active) continue;
    Brick_Bullet v{};
    v.kind = r->kind;
    v.owner = r->owner;
    v.spawn_clock = r->spawn_clock;
    v.explosion_ramp = r->explosion_ramp;
    v.hit_sound = r->brick_hit_sound;
    v.position = r->position;
    v.direction = r->direction;
    v.speed = r->speed;
    v.strength = static_cast<float>(r->strength);
    v.flown = r->distance;
    v.fall_time = r->fall_time;
    v.active = r->active;
    v.brick_touched = r->brick_touched;
    v.bounce = r->bounce;
    v.attracts = r->attracts;
    v.brick_fixture = r->brick_fixture;
    g_store.bullets.push_back(v);
    g_store.bullet_records.push_back(r);
  }
}

void Return_Bullets() {
  for (std::size_t i = 0; i < g_store.bullets.size(); ++i) {
    const Brick_Bullet &v = g_store.bullets[i];
    Bullet_Record *r = g_store.bullet_records[i];
    r->position = v.position;
    r->direction = v.direction;
    r->fall_time = v.fall_time;
    r->active = v.active;
    r->brick_touched = v.brick_touched;
    r->attracts = v.attracts;
    r->brick_fixture = v.brick_fixture;
  }
}

void Gather_Powerups() {
  for (Powerup_Record *r = D3DPowerups.head; r; r = r->next) {
    if (!r->alive || r->collected) continue;
    g_store.powerups.push_back({r->position, r->drift, r->old_box_min, r->old_box_max, r->depth_speed});
    g_store.powerup_records.push_back(r);
  }
}

void Return_Powerups() {
  for (std::size_t i = 0; i < g_store.powerups.size(); ++i) {
    const Brick_Powerup &v = g_store.powerups[i];
    Powerup_Record *r = g_store.powerup_records[i];
    r->position = v.position;
    r->drift = v.drift;
    r->depth_speed = v.depth_speed;
  }
}

void Gather_Aliens() {
  for (Alien_Record *r = D3DAliens.head; r; r = r->next) {
    if (!r->active) continue;
    Brick_Alien v{};
    v.position = r->position;
    v.direction = r->direction;
    v.box_min = r->world_min;
    v.box_max = r->world_max;
    v.speed = r->speed;
    v.energy = r->energy;
    v.shot_strength = r->shot_strength;
    v.behaviour = r->behaviour;
    v.visible = r->visible;
    g_store.aliens.push_back(v);
    g_store.alien_records.push_back(r);
  }
}

void Return_Aliens() {
  for (std::size_t i = 0; i < g_store.aliens.size(); ++i)
    g_store.alien_records[i]->energy = g_store.aliens[i].energy;
}

void Gather_Asteroids() {
  for (Asteroid_Record *r = D3DAsteroids.head; r; r = r->next) {
    if (r->energy <= 0.0f) continue;
    g_store.asteroids.push_back({r->world_box_min, r->world_box_max, r->ram_strength, r->speed_factor});
    g_store.asteroid_records.push_back(r);
  }
}

void Return_Asteroids() {
  for (std::size_t i = 0; i < g_store.asteroids.size(); ++i)
    g_store.asteroid_records[i]->speed_factor = g_store.asteroids[i].motion;
}

void Gather_Particles() {
  for (Explosion_Record *r = D3DExplosions.head; r; r = r->next) {
    if (!r->damage) continue;
    Brick_Particle v{};
    v.position = r->position;
    v.direction = r->velocity;
    v.speed = r->speed;
    v.size = r->size;
    v.motion = r->speed;
    v.damages = r->damage;
    g_store.particles.push_back(v);
    g_store.particle_records.push_back(r);
  }
}

void Return_Particles() {
  for (std::size_t i = 0; i < g_store.particles.size(); ++i)
    g_store.particle_records[i]->speed = g_store.particles[i].motion;
}

} // namespace

int Brick_Traffic_Gather(Brick_Traffic &traffic) {
  g_store.Clear();
  Gather_Bullets();
  Gather_Powerups();
  Gather_Aliens();
  Gather_Asteroids();
  Gather_Particles();
  traffic = Brick_Traffic{};
  traffic.bullets = Data_Or_Null(g_store.bullets);
  traffic.bullet_count = static_cast<int>(g_store.bullets.size());
  traffic.powerups = Data_Or_Null(g_store.powerups);
  traffic.powerup_count = static_cast<int>(g_store.powerups.size());
  traffic.aliens = Data_Or_Null(g_store.aliens);
  traffic.alien_count = static_cast<int>(g_store.aliens.size());
  traffic.asteroids = Data_Or_Null(g_store.asteroids);
  traffic.asteroid_count = static_cast<int>(g_store.asteroids.size());
  traffic.particles = Data_Or_Null(g_store.particles);
  traffic.particle_count = static_cast<int>(g_store.particles.size());
  return 1;
}

int Brick_Traffic_Return(Brick_Traffic &traffic) {
  Return_Bullets();
  Return_Powerups();
  Return_Aliens();
  Return_Asteroids();
  Return_Particles();
  traffic = Brick_Traffic{};
  g_store.Clear();
  return 1;
}
