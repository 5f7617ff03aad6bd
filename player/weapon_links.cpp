#include "player/weapon_links.h"

#include "frontend/stats.h"
#include "player/bullets.h"
#include "player/player.h"
#include "shell/sage.h"

Weapon_Links D3DWeapon_Links;

namespace {

// The aliens module's rule, kept here so hostile missiles find the ships before that module hands its own.
Vec3 Direction_To_Player(const Vec3 &point, int player) {
  if (player < 0 || player >= PLAYER_COUNT) return {0.0f, 0.0f, 0.0f};
  const Player_Record &p = D3DPlayer.players[player];
  if (!p.active || D3DStats.showing || D3DStats.pending) return {0.0f, 0.0f, 0.0f};
  Vec3 d = Vec3_Subtract(p.position, point);
  R3AVuzi.Normalise_Max_Component(d.x, d.y, d.z);
  return d;
}

} // namespace

Weapon_Links::Weapon_Links() {
  spawn_bullet = [](int kind, int owner, int colour_index, float size, float factor, const Vec3 &at, const Vec3 &d) {
    return D3DBullets.Spawn(kind, owner, colour_index, size, factor, at.x, at.y, at.z, d.x, d.y, d.z);
  };
  geometric_bullet = [](int shape, int kind, int owner, int colour_index, float size, const Vec3 &at, float scale) {
    return D3DBullets.Geometric_Bullet(shape, kind, owner, colour_index, size, at.x, at.y, at.z, scale);
  };
  direction_to_player = Direction_To_Player;
}

int Weapon_Asteroid_Points(float point_size) {
  const int points = static_cast<int>(point_size * 2500.0f) / 10 * 10;
  return points < 10 ? 10 : points;
}
