/*
 * Draws each ship's bubble as sprites and works out what the bubble touches. Point_Sphere leaves
 * the last point it drew, with its colour index, in hit_point and hit_colour_index; Collision
 * reads them for the shots it sends back and for its flash of light, so the bubble has to be drawn
 * first for these to match the current frame. Collision walks the asteroids, bullets, mines and
 * missiles in turn, changing their records in place, and then charges the ship once for the whole
 * call.
 */
#include "player/shields.h"

#include "effects/bonus.h"
#include "effects/explosions.h"
#include "graphics/asset_ids.h"
#include "graphics/colour_map.h"
#include "graphics/geometric_shapes.h"
#include "graphics/lights.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/asteroids.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

Shields D3DShields;

namespace {

// The result indexes arrays of two entries, so PLAYER_COUNT must not exceed 2. An id of -1 becomes
// 0, and one that is too high becomes the last player.
int Clamp_Id(int id) { return std::clamp(id, 0, PLAYER_COUNT - 1); }

} // namespace

int Shields::One_Time_Init() {
  D3DError_Log.Log_Printf("Shields::One_Time_Init()\n");
  D3DError_Log.Log_Printf("Shields::One_Time_Init() - OK\n");
  return 1;
}

int Shields::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Shields::Frame_Move");
  return 1;
}

int Shields::Cleanup() {
  D3DError_Log.Log_Printf("Shields::Cleanup()\n");
  D3DError_Log.Log_Printf("Shields::Cleanup() - OK\n");
  return 1;
}

int Shields::Point_Sphere(int id, float size, const Vec3 &position, int colour_ramp, float frame_time) {
  id = Clamp_Id(id);
  const Player_Record &p = D3DPlayer.players[id];
  // An invulnerable ship with no shield_time left aims for a fixed 0.25; otherwise the target
  // follows shield_glow. The scale moves by 20 a second, and min and max stop it overshooting:
  // from 0, at 0.01 seconds a frame, it goes to 0.2 and then 0.25.
  const float target = p.invulnerable && p.shield_time <= 0.0f ? 0.25f : p.shield_glow * 0.25f;
  const float step = 20.0f * frame_time;
  glow[id] = glow[id] < target ? std::min(glow[id] + step, target) : std::max(glow[id] - step, target);

  const Geometric_Shape &shape = Geometric_Shapes[SHIELD_SHAPE];
  const int vertices = shape.float_count / 3;
  // One point is drawn for every three vertices, at the first of the three, and the colour indexes
  // are spread evenly over them: 36 points step by 10, from 0 to 350. With no points the function
  // leaves before the division, and hit_point keeps its old value.
  const int points = vertices / 3;
  if (points < 1) return 1;
  const float advance = 360.0f / static_cast<float>(points);
  // Scaling comes before translation, so size spreads the points about the position without
  // shifting the centre.
  const Gpu_Matrix world =
      Mat_Multiply(Mat_Scaling(size, size, size), Mat_Translation(position.x, position.y, position.z));
  float index = 0.0f;
  const float s = glow[id];
  for (int v = 0; v < vertices; v += 3) {
    const float *f = shape.points + v * 3;
    const Vec3 at = Vec3_Transform_Coord({f[0], f[1], f[2]}, world);
    const int colour_index = static_cast<int>(index);
    float r, g, b;
    if (!Colour_Map::Map_RGB(colour_ramp, colour_index, &r, &g, &b))
      return Fail("Shields::Point_Sphere - Colour_Map.Map_RGB FAILED");
    D3DRender.Enqueue_Sprite({.pass = 2,
                              .position = at,
                              .scale = {s, s, s},
                              .colour = {r, g, b},
                              .texture = TEXTURE_BULLET_TAIL,
                              .billboard = 1});
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = at,
                              .scale = {s, s, s},
                              .colour = {r, g, b},
                              .texture = TEXTURE_BULLET_TAIL,
                              .blend_variant = 1,
                              .billboard = 1});
    hit_point[id] = at;
    hit_colour_index[id] = colour_index;
    index += advance;
    if (index > 359.0f) index = 0.0f;
  }
  return 1;
}

int Shields::Collision(int id, float x, float y, float z, float radius_squared, int colour_ramp, float frame_time) {
  id = Clamp_Id(id);
  Player_Record &p = D3DPlayer.players[id];
  const Vec3 centre{x, y, z};
  bool hit = false;

  for (Asteroid_Record *a = D3DAsteroids.head; a; a = a->next) {
    // Asteroids are tested against a fixed squared distance of 0.5, about 0.71 units, and not
    // against radius_squared. Skipping those without energy keeps a destroyed asteroid from
    // scoring again.
    if (a->energy <= 0.0f || Distance_Squared(a->position, centre) >= 0.5f) continue;
    // A negative toughness means the first touch destroys it. Otherwise contact takes 150 energy a
    // second, so 300 lasts two seconds.
    if (a->shield_toughness < 0.0f)
      a->energy = 0.0f;
    else
      a->energy -= frame_time * 150.0f;
    hit = true;
    if (a->energy > 0.0f) {
      const Vec3 &at = a->position;
      if (!D3DExplosions.Explode(EXPLOSION_RING_SHOCK_TRAIL, 2, a->colour_ramp, 0.1f, at) ||
          !D3DExplosions.Explode(EXPLOSION_BURST_DRIFT_TRAIL, 1, a->colour_ramp, 0.3f, at))
        return Fail("Shields::Collision - Explode FAILED");
      continue;
    }
    const int points = Asteroids::Weapon_Points(a->point_size);
    // Add_Score is given the plain points; the multiplier is applied here only to the number
    // shown, so 300 points at a multiplier of 2 appear as 600.
    D3DPlayer.Add_Score(id, static_cast<float>(points));
    const int shown = static_cast<int>(static_cast<float>(points) * p.score_multiplier);
    if (!D3DBonus.Spawn(shown, 14, 160 - std::rand() % 64, 0.3f, 0.0f, a->position))
      return Fail("Shields::Collision - Bonus Spawn FAILED");
    a->colour_ramp = colour_ramp;
  }

  {
    // The hostile shots inside the bubble are listed first: the shots it turns back are not met again.
    std::vector<Bullet_Record *> &bullets = bullet_scratch_;
    bullets.clear();
    for (Bullet_Record *b = D3DBullets.head; b; b = b->next) {
      // A shot counts as hostile if its owner is 4 or more, or if it is a brick_fixture shot, but
      // not if this ship owns it.
      if (!b->active || b->owner == id || !(b->owner >= 4 || b->brick_fixture)) continue;
      if (Distance_Squared(b->position, centre) < radius_squared) bullets.push_back(b);
    }
    // Each turned shot leaves from the same point in the same direction, outward from the ship
    // through the last drawn point, whatever way the old shot was travelling.
    Vec3 out = Vec3_Subtract(hit_point[id], p.position);
    R3AVuzi.Normalise_Max_Component(out.x, out.y, out.z);
    const Vec3 &from = hit_point[id];
    for (Bullet_Record *b : bullets) {
      if (!b->active) continue;
      b->active = 0;
      hit = true;
      if (!D3DBullets.Spawn(BULLET_SHIELD, id, hit_colour_index[id], 1.0f, 1.0f, from, out))
        return Fail("Shields::Collision - Bullet.Spawn FAILED");
    }
  }

  for (Mine_Record *m = D3DMines.head; m; m = m->next) {
    // A mine already set off to blow this frame scores once, not again while it waits.
    if (m->exploded || (m->triggered && m->countdown < 0.0f)) continue;
    if (Distance_Squared(m->position, centre) >= radius_squared) continue;
    m->countdown = -1.0f;
    m->triggered = 1;
    if (!D3DExplosions.Explode(EXPLOSION_RING, 10, m->colour_ramp, 1.0f, m->position))
      return Fail("Shields::Collision - Explode FAILED");
    hit = true;
    const float points = m->points * 0.5f;
    D3DPlayer.Add_Score(id, points);
    const int shown = static_cast<int>(points * p.score_multiplier);
    if (!D3DBonus.Spawn(shown, 10, 305 - std::rand() % 64, 0.3f, 0.0f, m->position))
      return Fail("Shield::Collision - Bonus.Spawn FAILED");
  }

  for (Missile_Record *m = D3DMissiles.head; m; m = m->next) {
    // The ship's own missiles are the only ones spared, so one owned by the other player is ended
    // too. Missiles pay no points.
    if (m->owner == id || Distance_Squared(m->position, centre) >= radius_squared) continue;
    m->lifespan = -1.0f;
    if (!D3DExplosions.Explode(EXPLOSION_RING, 10, m->colour_ramp, 1.0f, m->position))
      return Fail("Shields::Collision - Explode FAILED");
    hit = true;
  }

  if (!hit) return 1;
  if (!D3DSfx.Play(SFX_SHIELD_HIT, x, y, z)) return Fail("Shield::Collision - D3DSfx.Play() FAILED");
  // However many things were touched, a call takes at most one from the shield, and nothing while
  // shield_time is running. Contact with an asteroid that lasts several calls therefore costs one
  // for each. When the shield runs out, invulnerable_time is zeroed but the invulnerable flag
  // itself is not changed here.
  if (p.shield_time <= 0.0f) {
    p.shield = std::max(p.shield - 1.0f, 0.0f);
    if (p.invulnerable && p.shield <= 0.0f) {
      p.invulnerable_time = 0.0f;
      p.shield = 0.0f;
      if (!D3DSfx.Play(SFX_PICKUP_DEACTIVATE, x, y, z)) return Fail("Shield::Collision - D3DSfx.Play() FAILED");
    }
  }
  float r, g, b;
  if (!Colour_Map::Map_RGB(id == 0 ? 13 : 29, hit_colour_index[id], &r, &g, &b))
    return Fail("Shield::Collision -D3DColour_Map.Map_RGB FAILED");
  D3DLights.Flash({x, y, z}, {r, g, b}, 25.0f, {.rise_rate = 4.0f, .fall_rate = 1.955f, .hold_time = 0.05f});
  return 1;
}
