// The aliens that come by time rather than from the level: the zone boss, which arrives once a level has
// run past its time allowance, and the Black Mamba, a fast raider that sweeps past the ship in a straight
// run with its twin guns. Both are checked once a frame after the walk, never in training.
#include "effects/effect_random.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"
#include "world/asteroids.h"
#include "world/bomber.h"
#include "world/difficulty.h"
#include "world/portal.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBoss_Type = 33; // the gunship model
constexpr int kBoss_Chance = 500;
constexpr int kMax_Bosses_Fighting = 2;
constexpr float kBoss_Score = 10000.0f;
constexpr int kBoss_Drops = 10;
constexpr float kBoss_Attack_Range = 600.0f;
constexpr int kBoss_Tail_Effect = 10;
constexpr int kBoss_Accessory = 5;
constexpr float kBoss_Tint_Floor = 0.001f; // a sky this dark has no tint to give
// A boss fight ends: a boss that has fought this long, or has been out of sight this long, breaks off.
constexpr float kBoss_Fight_Limit = 150.0f;
constexpr float kBoss_Unseen_Limit = 20.0f;

constexpr float kMamba_Scale = 0.0497f;
constexpr float kMamba_Speed = 35.0f;
constexpr float kMamba_Contact = 1.48f;
constexpr int kMamba_Prize_Every = 25;
constexpr float kLow_Power = 0.5f;

bool Boss_Stats_Showing_Or_Pending() { return D3DStats.showing || D3DStats.pending; }

} // namespace

bool Aliens::Boss_Alive() const {
  for (const Alien_Record *a = head; a; a = a->next)
    if (a->boss && !a->shrinking && a->energy > 0.0f) return true;
  return false;
}

int Aliens::Check_For_Boss(float) {
  const float boss_time = D3DZones.boss_time;
  if (!(boss_time > 0.0f && boss_time < D3DStats.elapsed)) return 1;
  if (D3DPlayer.Attract_Play() || Boss_Stats_Showing_Or_Pending() || D3DGlobals.paused || D3DAsteroids.storm) return 1;
  if (boss_refused || bosses - parked_bosses >= kMax_Bosses_Fighting) return 1;
  // With the game's clock run out a boss would only break off again as it came.
  if (D3DStats.level_clock <= 0.0f) return 1;
  if (std::rand() % kBoss_Chance != 0) return 1;

  const Player_Record &one = D3DPlayer.players[0];
  const float scroll = D3DWarp.distance;
  Vec3 at{50.0f, scroll + (one.flipped ? -40.0f : 40.0f), -18.0f};
  if (D3DCamera.overhead)
    at = Vec3{50.0f * Effect_Spread(), scroll + D3DSettings.record.render_distance, 18.0f * Effect_Spread()};
  const float energy = 10.0f * static_cast<float>(black_mamba_serial) + 10.0f * static_cast<float>(one.wave) + 50.0f;
  // The boss's size is given for a model a hundred units across; ours are four.
  const float s = 1.0f / ALIENS_HIT_SCALE;
  if (!Spawn_Boss(kBoss_Type, at.x, at.y, at.z, 0.1f * s, 0.1f * s, 0.15f * s, energy)) {
    D3DError_Log.Error_Printf("Aliens::Check_For_Boss - Spawn_Boss FAILED");
    // No room for it: the level goes on without its boss rather than the game ending, and it is not asked
    // for again until the next level, so the log does not fill with the refusal.
    boss_refused = 1;
    return 1;
  }
  black_mamba_serial += 1;
  return 1;
}

int Aliens::Spawn_Boss(int type, float x, float y, float z, float sx, float sy, float sz, float energy) {
  float r = 0.0f, g = 0.0f, b = 0.0f, alpha = 1.0f;
  if (!D3DZones.Space_Colour(r, g, b, alpha)) return Fail("Aliens::Spawn_Boss - D3DZones.Space_Colour FAILED");
  Gpu_Material material{};
  // The boss wears the zone's tint, but the skies are nearly black: taken as they are, the craft drew as
  // a dark shape that only the red lock-on glow showed. Its brightest channel is brought up to full.
  const float brightest = std::max({r, g, b});
  if (brightest > kBoss_Tint_Floor) {
    r /= brightest, g /= brightest, b /= brightest;
  } else {
    r = g = b = 1.0f;
  }
  material.diffuse = Gpu_Colour{r, g, b, 0.0f};
  material.specular = Gpu_Colour{1.0f, 1.0f, 1.0f, 0.0f};
  material.power = 20.0f;
  float speed = 7.0f;
  if (D3DCamera.overhead) {
    sx *= 0.33f, sy *= 0.33f, sz *= 0.33f;
    energy = 10.0f;
    speed = 10.0f;
    material.diffuse.r = 1.0f;
  }
  // Spawn_From_Map takes y from the scroll line, as a spawner brick gives it.
  const Map_Alien_Spawn spawn{.type = type,
                              .position = {x, y - D3DWarp.distance, z},
                              .scale = {sx, sy, sz},
                              .energy = energy,
                              .score_value = kBoss_Score,
                              .group_seed = 0,
                              .speed = speed,
                              .behaviour = ALIEN_ATTACK,
                              .drop_value = -1,
                              .drop_count = kBoss_Drops,
                              .path_number = 0,
                              .laps = 0,
                              .point_limit = 0,
                              .retreat_after = 1e8f,
                              .boss = 1,
                              .attack_range = kBoss_Attack_Range,
                              .material = material,
                              .tail_effect = kBoss_Tail_Effect,
                              .effect_colour = {0.75f, 0.75f, 0.75f, 0.0f},
                              .accessory = kBoss_Accessory};
  Alien_Record *boss = nullptr;
  if (!Spawn_From_Map(spawn, &boss) || !boss) return Fail("Aliens::Spawn_Boss - Spawn From Map FAILED");
  D3DError_Log.Log_Printf("Aliens::Spawn_Boss - a boss arrives at %.1f, %.1f, %.1f with energy %.0f (level time %.1f s)",
                          x, y, z, boss->energy, D3DStats.elapsed);
  if (!D3DSfx.Play(SFX_LINEAR_CHILD, x, y, z)) return Fail("Aliens::Spawn_Boss  - D3DSfx.Play() FAILED");
  return 1;
}

int Aliens::Countdown(float dt) {
  if (dt <= 0.0f) return 1;
  const bool clock_out = D3DStats.level_clock <= 0.0f;
  for (Alien_Record *a = head; a; a = a->next) {
    if (!a->boss || a->shrinking || a->energy <= 0.0f || a->behaviour == ALIEN_PARKED) continue;
    a->fight_clock += dt;
    a->unseen_clock = a->visible ? 0.0f : a->unseen_clock + dt;
    // A boss the ship can no longer reach would hold its doors shut and its drums going for ever.
    if (a->fight_clock > kBoss_Fight_Limit || a->unseen_clock > kBoss_Unseen_Limit || clock_out) {
      D3DError_Log.Log_Printf("Aliens::Countdown - the boss breaks off after %.1f s (out of sight %.1f s)",
                              a->fight_clock, a->unseen_clock);
      No_Last_Survivor(*a);
      Start_Shrink(*a);
    }
  }
  return 1;
}

int Aliens::Check_For_Black_Mamba(float dt) {
  const float serial = static_cast<float>(black_mamba_serial);
  int limit = std::clamp(black_mamba_serial / 3, 1, 3);
  black_mamba_clock += dt;
  const Player_Record &one = D3DPlayer.players[0];
  const bool fly_in = D3DBomber.fly_in != 0;
  const bool low_power = one.power < kLow_Power;
  float interval = D3DDifficulty.Get() < 2 ? 18.0f - serial : 5.0f - serial;
  interval = std::max(interval, 2.5f);
  if (D3DCamera.overhead && D3DAsteroids.storm) interval = std::max(15.0f - serial, 2.0f);
  if (low_power) interval = 5.0f;
  if (fly_in) {
    interval = 3.5f + 2.5f * Effect_Spread();
    limit = 3;
  }
  if (D3DPlayer.Attract_Play() || Boss_Stats_Showing_Or_Pending() || D3DStats.elapsed <= 5.0f) return 1;
  if (!(fly_in || low_power || D3DZones.mamba_start < D3DStats.elapsed)) return 1;
  if (black_mamba_clock <= interval || black_mambas > limit) return 1;

  const int target = D3DPlayer.Pick_Target_Player();
  const Player_Record &ship = D3DPlayer.players[target];
  // A raid is aimed at a ship in play; between levels there is none to aim at.
  if (!ship.active || D3DPortal.pending) return 1;
  float y_offset = -40.0f, heading = 1.0f;
  if (fly_in) {
    y_offset = -100.0f;
  } else if (ship.flipped) {
    y_offset = 40.0f;
    heading = -1.0f;
  } else if (D3DCamera.overhead) {
    y_offset = D3DSettings.record.render_distance;
    heading = -1.0f;
  }
  const float x_offset = 25.0f * Effect_Spread();
  const Vec3 at{ship.position.x + x_offset, ship.position.y + y_offset, ship.position.z};
  const Vec3 direction{0.0f, heading, 0.0f};
  // Never out of a wall: with a brick between the ship and the start the raid waits about a second.
  if (D3DCollision.Brick_Obstructs_Target(&at, &ship.position)) {
    black_mamba_clock = std::max(0.0f, interval - 1.0f);
    return 1;
  }
  black_mamba_clock = -static_cast<float>(std::rand() % 150) / 100.0f;
  if (!Spawn_Black_Mamba(target, at, direction))
    return Fail("Aliens::Check_For_Black_Mamba - Spawn_Black_Mamba FAILED");
  if (fly_in) {
    const int formation = std::rand() % 3;
    if (formation >= 1 && !Spawn_Black_Mamba(target, Vec3{at.x - 5.0f, at.y - 5.0f, at.z}, direction))
      return Fail("Aliens::Check_For_Black_Mamba - Spawn_Black_Mamba FAILED");
    if (formation == 2 && !Spawn_Black_Mamba(target, Vec3{at.x + 5.0f, at.y - 5.0f, at.z}, direction))
      return Fail("Aliens::Check_For_Black_Mamba - Spawn_Black_Mamba FAILED");
  }
  return 1;
}

int Aliens::Spawn_Black_Mamba(int target, const Vec3 &position, const Vec3 &direction) {
  const Player_Record &one = D3DPlayer.players[0];
  const bool fly_in = D3DBomber.fly_in != 0;
  const bool low_power = one.power < kLow_Power;
  Alien_Spawn_Info info{};
  info.position = position;
  info.direction = direction;
  info.behaviour = ALIEN_MAMBA_RUN;
  info.energy_base = info.max_energy_base = 2 * black_mamba_serial + 15;
  info.speed = kMamba_Speed;
  info.score_value = low_power ? 5000.0f : 1000.0f;
  info.model = ALIENS_BLACK_MAMBA_MODEL;
  info.scale = kMamba_Scale;
  info.scale_now = 0.1f;
  info.colour_ramp = 14;
  info.colour_index = 180;
  info.tail_ramp = 31;
  info.tail_count = 0;
  info.tail_shrink = 1.0f;
  info.segments = 1;
  info.segment_shrink = 1.0f;
  info.shot_strength = 1.0f;
  info.drop_count = 1;
  info.group_id = -1;
  info.path_number = -1;
  info.retreat_after = -1.0f;
  Alien_Record *m = nullptr;
  if (!Spawn(info, &m)) return Fail("Aliens::Spawn_Black_Mamba - Spawn FAILED");
  if (!m) return 1; // the sky is full: no raid this time
  m->target_player = target;
  m->fire_class = 5;
  m->has_light = 1;
  m->retreat_after = 40.0f;
  m->speed_limit = 1.0f;
  // It drops fuel, kind 2, itself.
  m->drop_kind = 2;
  m->drop_count = 2;
  m->material.power = 10.0f;
  m->contact_size = kMamba_Contact;
  if (!fly_in) {
    if (!low_power) {
      m->material.specular.r = 1.0f;
    } else {
      m->material.specular.g = 1.0f; // the missile Mamba
      m->drop_count = 3;
    }
  } else {
    m->drop_count = 3;
    m->score_value = 5000.0f;
    m->material.specular.g = 1.0f;
    m->speed = 25.0f;
    m->fire_class = 4;
  }
  if (!fly_in && !low_power) {
    black_mamba_serial += 1;
    if (!D3DAsteroids.storm && black_mamba_serial % kMamba_Prize_Every == 0 && black_mamba_serial < 100) {
      m->material.specular = Gpu_Colour{0.0f, 0.0f, 1.0f, m->material.specular.a};
      m->drop_kind = 5;
      m->drop_count = 10;
      m->score_value = 50000.0f;
    }
  }
  D3DError_Log.Log_Printf("Aliens::Spawn_Black_Mamba - a Black Mamba raid at %.1f, %.1f heading %s", position.x,
                          position.y, direction.y >= 0.0f ? "up" : "down");
  if (!D3DCamera.overhead && !fly_in && !D3DSfx.Play(SFX_MAMBA_ALERT, false, -2.0f, -2.0f))
    return Fail("Spawn_Black_Mamba D3DSfx.Play FAILED");
  return 1;
}

int Aliens::Mamba(Alien_Record &a, float dt) {
  if (a.age > 5.0f && !D3DCamera.Point_In_View(a.position.x, a.position.y, a.position.z)) {
    a.retreat_after = 0.0f;
    a.speed = 10.0f;
    return 1;
  }
  std::uint8_t hit = 0;
  float distance = 0.0f;
  if (!Will_Alien_Hit_Brick(a, hit, distance)) return Fail("Aliens::Avoid_Bricks - Will_Alien_Hit_Brick FAILED");
  if (hit && distance < dt * a.speed * 300.0f) {
    a.retreat_after = 0.0f;
    a.speed = 10.0f;
    return 1;
  }
  if (a.target_player < 0 || a.target_player >= PLAYER_COUNT) return 1;
  const Player_Record &ship = D3DPlayer.players[a.target_player];
  if (!ship.active) return 1;
  const float step = dt * 0.5f;
  if (ship.position.x > a.position.x)
    a.direction.x += step;
  else if (ship.position.x < a.position.x)
    a.direction.x -= step;
  a.direction.x = std::clamp(a.direction.x, -0.5f, 0.5f);
  return 1;
}
