// What an alien wears besides its mesh: the effects trailing behind it, the flames and exhaust of some
// models, its light, its energy gauge once it is hurt, its shield bubble, and the red glow of an alien
// the player has in the sights.
#include "graphics/colour_map.h"

#include "effects/effect_random.h"
#include "effects/energy_bars.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/vapours.h"
#include "graphics/asset_ids.h"
#include "graphics/lights.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"
#include "world/force_field.h"
#include "world/turret.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr float kEffect_Period = 0.0222f;
constexpr int kBrick_Avoider_Effect = 15;
constexpr float kExhaust_Shrink = 0.8726003f;
constexpr int kMamba_Exhaust_Ramp = 7;
constexpr int kFlame_Ramp = 5;
// About twice the model of an ordinary alien: the largest burst a tail effect gives.
constexpr float kMax_Tail_Burst = 12.0f;
constexpr int kGauge_Kind = 0;
constexpr int kVapour_Puff = 1;
// The gun an alien carries: its points, how fast it turns (degrees a second) and its squared reach.
constexpr float kTurret_Points = 500.0f;
constexpr float kTurret_Turn_Rate = 180.0f;
constexpr float kTurret_Range = 500.0f;

float Percent_Of(float s, int base, int spread) {
  return s * static_cast<float>(base + std::rand() % spread) / 100.0f;
}

int Ring(const Alien_Record &a, int kind, float size, float spin, const Vec3 &drift = Vec3{0.0f, 0.0f, 0.0f}) {
  const Vec3 &p = a.position;
  if (!D3DRings.Spawn({.kind = kind, .size = size, .position = p, .drift = drift},
                      {.rate = spin, .start_angle = a.effect_angle},
                      {a.effect_colour[0], a.effect_colour[1], a.effect_colour[2]}))
    return Fail("Aliens::Fancy_Tails -- Rings Spawn FAILED");
  return 1;
}

int Explode(const Alien_Record &a, int kind, int count, float s) {
  const Vec3 &p = a.position;
  // The bursts are added light: sized after a guardian's model they filled the screen with white for as
  // long as it lived, and hid the ship.
  s = std::min(s, kMax_Tail_Burst);
  if (!D3DExplosions.Explode(kind, count, a.colour_ramp, s * 0.667f, p))
    return Fail("Aliens::Fancy_Tails- Explode FAILED");
  return 1;
}

// A jet of shrinking sprites from the exhaust point back along the path the alien has flown.
int Render_Exhaust_Jet(const Alien_Record &a, const Vec3 &point, float size, int ramp, int index) {
  float r, g, b;
  if (!Colour_Map::Map_RGB(ramp, index, &r, &g, &b)) return Fail("Alien::Render_Exhaust_Jet - Map_RGB FAILED");
  Vec3 at = point;
  for (int step = 1; step < ALIENS_TRAIL_LENGTH && size >= 0.1f; ++step) {
    const Vec3 &newer = a.trail[(a.trail_cursor - step + 1 + ALIENS_TRAIL_LENGTH) % ALIENS_TRAIL_LENGTH];
    const Vec3 &older = a.trail[(a.trail_cursor - step + ALIENS_TRAIL_LENGTH) % ALIENS_TRAIL_LENGTH];
    at = Vec3_Add(at, Vec3_Scale(Vec3_Subtract(older, newer), 0.5f * size));
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = at,
                              .scale = {size, size, size},
                              .colour = {r, g, b},
                              .texture = TEXTURE_EXPLOSION_0,
                              .blend_variant = 1,
                              .billboard = 1,
                              .zoom_depth = 1});
    size *= kExhaust_Shrink;
  }
  return 1;
}

} // namespace

int Aliens::Fancy_Tails(Alien_Record &a, float dt) {
  a.effect_clock -= dt;
  if (a.effect_clock >= 0.0f) return 1;
  a.effect_clock = kEffect_Period;
  int kind = a.tail_effect;
  if (kind == 0 && (a.avoids_bricks || a.seeks_player)) kind = kBrick_Avoider_Effect;
  const float s = a.scale_vector.x * 30.0f;
  switch (kind) {
  case 1: return Explode(a, EXPLOSION_BURST, 2, s);
  case 2: return Explode(a, EXPLOSION_RING, 2, s);
  case 3: return Ring(a, 9, s, 220.0f, Vec3{0.0f, 0.0f, -70.0f});
  case 4: return Ring(a, 22, 0.625f * s, 20.0f);
  case 5: return Ring(a, 21, 0.625f * s, 20.0f);
  case 6: return Ring(a, 5, 2.0f * s, 10.0f);
  case 7: return Ring(a, 6, s, 30.0f);
  case 8: return Ring(a, 7, 0.75f * s, 10.0f);
  case 9: a.effect_clock = 0.05f; return Ring(a, 8, 0.05f * s, 10.0f);
  case 10: return Ring(a, 9, 0.75f * s, 10.0f);
  case 11: return Ring(a, 10, 0.4f * s, 100.0f);
  case 12: a.effect_clock = 0.1f; return Ring(a, 11, Percent_Of(s, 10, 55), 50.0f);
  case 13: return Ring(a, 12, Percent_Of(s, 20, 55), 10.0f);
  case 14: return Ring(a, 13, Percent_Of(s, 20, 55), 10.0f);
  case 15: return Ring(a, 10, Percent_Of(s, 10, 55), 10.0f) && Ring(a, 13, Percent_Of(s, 20, 55), 10.0f);
  case 16: return Explode(a, EXPLOSION_SLOW_RAINBOW_RING, 3, s);
  case 17: return Explode(a, EXPLOSION_RING, 4, s) && Ring(a, 7, 0.75f * s, 10.0f);
  case 18: {
    const Vec3 &p = a.position;
    if (!D3DVapours.Spawn(kVapour_Puff, a.scale_now * 0.667f, 14, 23, p, p))
      return Fail("Aliens::Fancy_Tails- Vapour.Spawn FAILED");
    return Ring(a, 12, Percent_Of(s, 20, 55), 10.0f);
  }
  case 19: {
    Alien_Record jittered = a;
    jittered.position = Vec3_Add(a.position, Vec3_Scale(Vec3{Effect_Spread(), Effect_Spread(), Effect_Spread()}, 0.25f));
    const Vec3 drift = Vec3_Scale(Vec3{Effect_Spread(), Effect_Spread(), Effect_Spread()}, 0.25f);
    return Ring(jittered, 14, Percent_Of(s, 20, 80), 20.0f + 10.0f * Effect_Spread(), drift);
  }
  case 20: return Ring(a, 15, s, 100.0f);
  case 21: a.effect_clock = 0.1f; return Ring(a, 16, s, 1000.0f);
  case 22: return Ring(a, 17, s, 50.0f);
  case 23: {
    const Vec3 drift = Vec3_Scale(Vec3{Effect_Spread(), Effect_Spread(), Effect_Spread()}, 15.0f);
    a.effect_angle = static_cast<float>(std::rand() % 3600) / 10.0f;
    return Ring(a, 11, Percent_Of(s, 15, 60), 50.0f, drift);
  }
  case 24: return Ring(a, 19, s, 100.0f);
  case 25: return Ring(a, 20, s, 100.0f);
  default: return 1;
  }
}

int Aliens::Animate(Alien_Record &a) {
  if (a.behaviour == ALIEN_PARKED) return 1;
  if (a.model == 2) {
    const Vec3 &p = a.position;
    if (a.direction.y > 0.0f && !D3DExplosions.Explode(EXPLOSION_SPOUT_DOWN, 2, kFlame_Ramp, a.contact_size * 0.65f,
                                                       {p.x, p.y - a.contact_size, p.z}))
      return Fail("Alien Animate - Explode  FAILED");
    if (a.direction.y < 0.0f && !D3DExplosions.Explode(EXPLOSION_BURST, 2, kFlame_Ramp, a.contact_size * 0.65f,
                                                       {p.x, p.y + a.contact_size, p.z}))
      return Fail("Alien Animate - Explode  FAILED");
    return 1;
  }
  if (a.model != ALIENS_BLACK_MAMBA_MODEL) return 1;
  Update_Hardpoints(a);
  for (int i = 2; i < 4; ++i)
    if (!Render_Exhaust_Jet(a, a.hardpoint_world[i], 0.3f, kMamba_Exhaust_Ramp, a.tail_ramp))
      return Fail("Alien::Animate - Render_Exhaust_Jet FAILED");
  return 1;
}

int Aliens::Lights(Alien_Record &a) {
  if (!a.has_light) return 1;
  if (a.light_id < 0) {
    // Asked for once; with every slot taken the alien simply goes unlit.
    if (a.light_id == -1)
      a.light_id = D3DLights.Request_Light({.position = a.position,
                                            .map = a.colour_ramp,
                                            .index = a.colour_index,
                                            .range = 1.85f,
                                            .attenuation0 = 0.15f});
    if (a.light_id < 0) {
      a.light_id = -2;
      return 1;
    }
  }
  // Just above the alien's top, the side toward the camera, so that it lights what the player sees.
  D3DLights.Set_Position_Colours(a.light_id, {a.position.x, a.position.y, a.world_min.z - 0.5f},
                                 {a.colour[0], a.colour[1], a.colour[2]}, {a.colour[0], a.colour[1], a.colour[2]});
  return 1;
}

int Aliens::Energy_Bar(Alien_Record &a) {
  if (a.no_energy_bar) return 1;
  if (!a.has_energy_bar) {
    if (a.energy < a.max_energy && a.energy > 1.0f && a.max_energy > 4.0f && !a.shrinking) {
      float size = a.scale_vector.x * 30.0f;
      size = size < 1.0f ? 1.0f : size > 2.8f ? 2.8f : size;
      if (a.model == 3) size *= 1.5f;
      if (!D3DEnergy_Bars.Spawn(kGauge_Kind, a.id, a.position.x, a.position.y, a.position.z, a.energy, a.max_energy,
                                size))
        return Fail("Aliens::Energy_Bar - Spawn FAILED");
      a.has_energy_bar = 1;
    }
    return 1;
  }
  if (a.shrinking) {
    D3DEnergy_Bars.Remove_Energy_Bar(a.id);
    a.has_energy_bar = 0;
    return 1;
  }
  // A gauge the gauges module has let go of (its pool was full) is asked for again next frame.
  if (!D3DEnergy_Bars.Update_Energy_Bar(kGauge_Kind, a.id, a.energy, a.position.x, a.position.y, a.position.z))
    a.has_energy_bar = 0;
  return 1;
}

int Aliens::Invulnerable(Alien_Record &a, float dt) {
  a.shield_clock += dt;
  switch (a.shield_phase) {
  case 0:
  case 1: {
    const float full = Aliens_Hit_Scale(a) * 32.75f;
    a.shield_size += 2.0f * dt;
    if (a.shield_size >= full) {
      a.shield_size = full;
      a.shield_phase = 2;
    }
    break;
  }
  case 2:
    if (a.shield_clock > a.invulnerable_time) a.shield_phase = 3;
    break;
  default:
    a.shield_size -= 2.0f * dt;
    if (a.shield_size <= 0.0f) {
      a.shield_size = 0.0f;
      a.invulnerable = 0;
      a.shield_phase = 0;
      a.invulnerable_time = 0.0f;
      return 1;
    }
    break;
  }
  const Vec3 &p = a.position;
  const float s = a.shield_size;
  D3DRender.Enqueue_Sprite({.pass = 0,
                            .position = p,
                            .scale = {s, s, s},
                            .texture = TEXTURE_BUBBLE_0,
                            .blend_variant = 1,
                            .billboard = 1,
                            .zoom_depth = 1});
  return 1;
}

int Aliens::Red_Target(Alien_Record &a, float dt) {
  float &glow = a.material.emissive.r;
  if (a.solid && D3DPlayer.Bounding_Box_Collision(a.world_min, a.world_max) >= 0)
    glow = glow + 2.0f * dt > 1.0f ? 1.0f : glow + 2.0f * dt;
  else
    glow = glow - dt < 0.0f ? 0.0f : glow - dt;
  if (glow <= 0.0f) return 1;
  D3DPlayer.players[0].red_target_lock = 1;
  const float s = glow * Aliens_Hit_Scale(a) * 65.5f;
  const Vec3 &p = a.position;
  D3DRender.Enqueue_Sprite({.pass = 2,
                            .position = p,
                            .scale = {s, s, s},
                            .colour = {1.0f, 0.0f, 0.0f},
                            .texture = TEXTURE_SIGHTS,
                            .blend_variant = 1,
                            .billboard = 1,
                            .zoom_depth = 1});
  return 1;
}

int Aliens::Update_Hardpoints(Alien_Record &a) {
  // The gun and exhaust points ride with the drawn model.
  for (int i = 0; i < 4; ++i)
    a.hardpoint_world[i] = Vec3_Transform_Coord(a.hardpoint_local[i], a.segment_matrix[0]);
  return 1;
}

int Aliens::Turret(Alien_Record &a) {
  if (a.turret_id < 0 || a.no_energy_bar) return 1;
  // The gun mount is sized for the structures; on an alien it stands in proportion to the alien's model.
  const Vec3 scale = Vec3_Scale(a.scale_vector, ALIENS_HIT_SCALE);
  // It stands on the alien's top, the side that faces the camera.
  const Vec3 at{a.position.x, a.position.y, a.world_min.z - 0.001f};
  const std::uint8_t can_target = a.solid && !a.shrinking && a.behaviour != ALIEN_PARKED;
  if (a.turret_id == 0) {
    int id = 0;
    const Turret_Spawn spawn{.type = a.accessory,
                             .owner = a.id,
                             .energy = 5.0f,
                             .max_energy = 5.0f,
                             .scale = scale,
                             .position = at,
                             .vector = {0.0f, -1.0f, 0.0f},
                             .score_value = kTurret_Points,
                             .turn_rate = kTurret_Turn_Rate,
                             .squared_range = kTurret_Range};
    if (!D3DTurret.Spawn(spawn, &id)) return Fail("Aliens::Turret - Turret.Spawn FAILED");
    // A full turret reservoir leaves the alien asking again next frame.
    a.turret_id = id;
    if (id == 0) return 1;
  }
  if (!D3DTurret.Update_Turret(a.turret_id, can_target, a.energy, at, scale, a.material)) a.turret_id = -1;
  return 1;
}

// The force field, energy gauge and gun an alien carries go with it; a gun that goes with a dead alien
// counts as shot off.
int Aliens::Remove_Accessories(Alien_Record &alien) {
  if (alien.force_field_id > 0) D3DForce_Field.Remove_By_Id(alien.force_field_id);
  alien.force_field_id = -1;
  if (alien.has_energy_bar) D3DEnergy_Bars.Remove_Energy_Bar(alien.id);
  alien.has_energy_bar = 0;
  if (alien.turret_id > 0 && D3DTurret.Find(alien.turret_id)) {
    if (alien.energy <= 0.0f) D3DStats.Count_Hit(STATS_PAIR_TURRETS);
    D3DTurret.Dequeue_Turret_By_Id(alien.turret_id);
  }
  alien.turret_id = -1;
  return 1;
}
