// Model letters of the 3-D text are solid: shots burst on them, and asteroids, aliens and pickups that fly
// into one are destroyed. The text module asks these hooks each frame with each letter's shape.
#include "world/letter_hits.h"

#include "effects/effect_random.h"
#include "effects/explosions.h"
#include "graphics/collision.h"
#include "graphics/text.h"
#include "player/bullets.h"
#include "player/powerups.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"

namespace {

bool Strikes(const Text::Letter_Shape &l, const Vec3 &from, const Vec3 &direction, float speed, float dt, Vec3 &at) {
  float distance = 0.0f;
  return Collision::Swept_Mesh_Hit({l.mesh, l.world, *l.box_min, *l.box_max}, &from, &direction, &at, &distance, speed,
                                   dt, 1);
}

// A point of an object, somewhere within 0.6 of its radius of the centre.
Vec3 Sample_Point(const Vec3 &centre, float radius) {
  const float r = 0.6f * radius;
  return {centre.x + Effect_Spread() * r, centre.y + Effect_Spread() * r, centre.z + Effect_Spread() * r};
}

int Bullets_Hit(const Text::Letter_Shape &l, float dt) {
  for (Bullet_Record *b = D3DBullets.head; b; b = b->next) {
    if (!b->active || b->spent) continue;
    Vec3 at{};
    if (!Strikes(l, b->position, b->direction, b->speed, dt, at)) continue;
    if (!D3DExplosions.Explode(EXPLOSION_BURST, 5, b->explosion_ramp, 2.0f, at)) return 0;
    b->active = 0;
  }
  return 1;
}

int Asteroids_Hit(const Text::Letter_Shape &l, float dt) {
  for (Asteroid_Record *a = D3DAsteroids.head; a; a = a->next) {
    if (a->energy <= 0.0f) continue;
    Vec3 at{};
    if (Strikes(l, Sample_Point(a->position, a->radius), a->velocity, a->speed_factor, dt, at)) a->energy = 0.0f;
  }
  return 1;
}

int Aliens_Hit(const Text::Letter_Shape &l, float dt) {
  for (Alien_Record *a = D3DAliens.head; a; a = a->next) {
    if (!a->active || a->energy <= 0.0f) continue;
    Vec3 at{};
    if (Strikes(l, a->position, a->direction, a->speed, dt, at)) a->energy = 0.0f;
  }
  return 1;
}

int Powerups_Hit(const Text::Letter_Shape &l, float dt) {
  for (Powerup_Record *p = D3DPowerups.head; p; p = p->next) {
    if (!p->alive || p->collected) continue;
    Vec3 at{};
    const float radius = 0.5f * (p->old_box_max.x - p->old_box_min.x);
    if (Strikes(l, Sample_Point(p->position, radius), p->drift, p->speed, dt, at)) p->life = -1.0f;
  }
  return 1;
}

} // namespace

void Letter_Hits_Connect() {
  D3DText.collision_hooks[0] = Bullets_Hit;
  D3DText.collision_hooks[1] = Asteroids_Hit;
  D3DText.collision_hooks[2] = Aliens_Hit;
  D3DText.collision_hooks[3] = Powerups_Hit;
}
