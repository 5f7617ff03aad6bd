/*
 * Fills the hooks through which weapons read and change bullets and aliens. Live_Bullets and
 * Live_Aliens copy the active records into the caller's vector, each view carrying a pointer to
 * its record, and the hooks that end, hit or kill take that pointer back to change the record
 * itself. The copied values do not follow such changes, so the energy left after a hit comes from
 * what hit_alien returns.
 */
#include "player/weapon_links.h"

#include "player/bullets.h"
#include "player/player.h"
#include "world/aliens.h"

Weapon_Links D3DWeapon_Links;

namespace {

void Live_Bullets(std::vector<Weapon_Bullet> &out) {
  out.clear();
  for (Bullet_Record *b = D3DBullets.head; b; b = b->next) {
    if (!b->active) continue;
    // The braces fill the view by position, so their order must match the struct; swapping kind
    // and owner would still compile.
    out.push_back({b, b->position, b->kind, b->owner, static_cast<float>(b->strength), b->size, b->explosion_ramp,
                   b->brick_fixture});
  }
}

void Live_Aliens(std::vector<Weapon_Alien> &out) {
  out.clear();
  for (Alien_Record *a = D3DAliens.head; a; a = a->next) {
    if (!a->active) continue;
    out.push_back({a, a->id, a->position, a->world_min, a->world_max, a->energy, a->score_value, a->solid,
                   a->shrapnel_proof, a->invulnerable});
  }
}

} // namespace

Weapon_Links::Weapon_Links() {
  spawn_bullet = [](int kind, int owner, int colour_index, float size, float factor, const Vec3 &at, const Vec3 &d) {
    return D3DBullets.Spawn(kind, owner, colour_index, size, factor, at, d);
  };
  geometric_bullet = [](int shape, int kind, int owner, int colour_index, float size, const Vec3 &at, float scale) {
    return D3DBullets.Geometric_Bullet(shape, kind, owner, colour_index, size, at, scale);
  };
  live_bullets = Live_Bullets;
  end_bullet = [](void *record) { static_cast<Bullet_Record *>(record)->active = 0; };
  live_aliens = Live_Aliens;
  is_alien_alive = [](int id) { return D3DAliens.Is_Alien_Alive(id); };
  alien_position = [](int id) { return D3DAliens.Get_Alien_Position(id); };
  direction_to_player = [](const Vec3 &point, int player) { return D3DAliens.Direction_To_Player(point, player); };
  hit_alien = [](void *record, float damage, const Vec3 &push) {
    Alien_Record &a = *static_cast<Alien_Record *>(record);
    // Energy stops at zero: 30 less a damage of 50 leaves 0. The z part of the push is ignored.
    a.energy = a.energy - damage > 0.0f ? a.energy - damage : 0.0f;
    a.direction.x += push.x;
    a.direction.y += push.y;
    return a.energy;
  };
  alien_killed = [](void *record, int explosion_ramp, int killer) {
    Alien_Record &a = *static_cast<Alien_Record *>(record);
    a.explosion_ramp = explosion_ramp;
    a.killing_kind = 0;
    a.killer = killer;
  };
}

int Weapon_Asteroid_Points(float point_size) {
  // The integer division drops the units: a size of 0.123 gives 307, then 300.
  const int points = static_cast<int>(point_size * 2500.0f) / 10 * 10;
  return points < 10 ? 10 : points;
}
