// The behaviours a brick's type and flags select in the frame walk: shrinking away and plummeting,
// swaying when a ship comes near, falling under gravity, crates that ships collect, teleports, the
// release of aliens from spawners, energy bars, colour flashes, and the emitters: flame throwers, bomb
// launchers, geysers and firewheels. The meltdown fade that follows the last reactor lives here too.
#include "world/bricks/bricks.h"

#include "effects/bonus.h"
#include "effects/effect_random.h"
#include "effects/energy_bars.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "graphics/collision.h"
#include "graphics/sun.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/force_field.h"
#include "world/portal.h"
#include "world/reactor.h"
#include "world/warp.h"

#include <cmath>
#include <cstdlib>

namespace {

// Frame_Move drives these behaviours on one brick at a time. Meltdown, Spawn_Alien, Plummet and
// Shrink run in Advance, before the camera check, so they act on bricks out of view too; swaying,
// crates, bars, flashes and emitters run only for bricks on screen. An int result of 0 ends the
// whole walk, while 1 also covers having had nothing to do. A brick is removed by clearing in_use,
// and the walk takes it off the list later. The emitters share fire_timer, which Flame_Thrower
// counts up and the others count down, so a brick must run only one of them.
constexpr float kShrink_Per_Frame = 0.9389671f;
constexpr float kPlummet_Floor = 500.0f;
constexpr float kSway_Time = 2.5f;
constexpr float kTwo_Pi = 6.2831853f;
constexpr int kStats_Crate = 22;
constexpr int kLevels = 100;

// Touching faces count as overlap, because the comparisons include equality.
bool Behaviour_Overlap(const Vec3 &a_min, const Vec3 &a_max, const Vec3 &b_min, const Vec3 &b_max) {
  return a_min.x <= b_max.x && a_max.x >= b_min.x && a_min.y <= b_max.y && a_max.y >= b_min.y && a_min.z <= b_max.z &&
         a_max.z >= b_min.z;
}

// One emitter's fire table row.
struct Geyser_Row {
  int bullet_kind, puff_kind;
  float interval;
};

// Parameter 5 is the state Geyser puts a spent brick into; it keeps the bullet and puff of
// parameter 2. Values without a case, 0 and 1 among them, take the faster default row.
Geyser_Row Geyser_Shot(int parameter) {
  switch (parameter) {
  case 2:
  case 5: return {50, 27, 0.1f};
  case 3: return {51, 51, 0.1f};
  case 4: return {52, 18, 0.1f};
  case 6: return {53, 0, 0.1f};
  default: return {48, 37, 0.04f};
  }
}

} // namespace

// Clips the ray against the box one axis at a time, keeping the span t0..t1 that lies inside all
// slabs so far. With origin y 0, direction y 1 and a box from y 2 to 3, that axis gives 2..3, so
// the hit is at t = 2. The result is in multiples of d, which need not be of unit length.
bool Bricks::Ray_Meets_Box(const Vec3 &o, const Vec3 &d, const Vec3 &lo, const Vec3 &hi, float *t_out) {
  // Starting at 0 rules out boxes behind the origin, and an origin inside the box gives a hit at
  // 0.
  float t0 = 0.0f, t1 = 1e30f;
  const float origin[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
  const float mins[3] = {lo.x, lo.y, lo.z}, maxs[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this slab would divide by almost zero. It can only hit if its origin
    // already lies between the two faces.
    if (std::fabs(dir[i]) < 1e-12f) {
      if (origin[i] < mins[i] || origin[i] > maxs[i]) return false;
      continue;
    }
    float a = (mins[i] - origin[i]) / dir[i], b = (maxs[i] - origin[i]) / dir[i];
    if (a > b) std::swap(a, b);
    if (a > t0) t0 = a;
    if (b < t1) t1 = b;
    if (t0 > t1) return false;
  }
  // Written on a hit only; after a miss the caller's value is unchanged.
  if (t_out) *t_out = t0;
  return true;
}

// The reach is compared with a squared distance: 500 means about 22.4 units, not 500.
bool Bricks::Ship_Within(const Brick_Record &b, float reach) {
  for (const Player_Record &p : D3DPlayer.players)
    if (p.active && Distance_Squared(p.position, b.position) < reach) return true;
  return false;
}

// Only marks the brick; Shrink does the work from the next pass of Advance. The energy of 1000 is
// no real reading, which is why Energy_Bar reports 0 while shrinking is set.
int Bricks::Start_Shrink(Brick_Record &b) {
  b.shrinking = 1;
  b.invulnerable = 1;
  b.energy = 1000.0f;
  b.ship_solid = 0;
  b.collidable = 0;
  return 1;
}

int Bricks::Plummet(Brick_Record &b, float dt) {
  // Move works out positions from spawn_position, so a motion along z left running would undo the
  // fall.
  b.moving = 0;
  b.position.z += 25.0f * dt;
  b.rotation_angle += 250.0f * dt;
  // From z = 0 at 25 units a second the brick needs 20 seconds to pass the floor. Frame_Move then
  // dequeues it in the same frame.
  if (b.position.z > kPlummet_Floor) b.in_use = 0;
  return 1;
}

// Per frame, not per second: a shrinking brick takes the same number of frames to go at any frame rate.
int Bricks::Shrink(Brick_Record &b) {
  b.scale = Vec3{b.scale.x * kShrink_Per_Frame, b.scale.y * kShrink_Per_Frame, b.scale.z * kShrink_Per_Frame};
  // The three scales are summed, so a brick that began at 1, 1, 1 starts from 3 and goes after 91
  // frames. A smaller one goes sooner.
  if (b.scale.x + b.scale.y + b.scale.z < 0.01f) {
    b.in_use = 0;
    b.collidable = 0;
    b.collision_byte = 0;
  }
  return 1;
}

// Searches the whole list for a support and moves the brick only when none is found. It relies on
// the boxes World_Transform built earlier in the frame.
int Bricks::Gravity(Brick_Record &b, float dt) {
  for (const Brick_Record *o = head; o; o = o->next) {
    // A destroyed brick stays linked until the next frame and must not hold anything up meanwhile.
    if (o == &b || !o->in_use) continue;
    // The shared width along the axis, negative when the boxes are apart. Needing more than 0.05
    // keeps neighbours that merely touch side by side from supporting each other.
    const float overlap_x = std::fmin(b.world_max.x, o->world_max.x) - std::fmax(b.world_min.x, o->world_min.x);
    const float overlap_y = std::fmin(b.world_max.y, o->world_max.y) - std::fmax(b.world_min.y, o->world_min.y);
    // Depth grows away from the camera: a brick falls towards larger z and rests on what lies there.
    if (overlap_x > 0.05f && overlap_y > 0.05f && o->world_min.z >= b.world_min.z &&
        o->world_min.z - b.world_max.z <= 0.05f)
      return 1;
  }
  // The fall is one unit a second, capped at 0.05 a call: a dt of 0.2 still moves 0.05. As the
  // brick falls only when the gap is above 0.05, a long frame cannot push it into a support that
  // stands still.
  b.position.z += dt < 0.05f ? dt : 0.05f;
  return 1;
}

// Takes both times because dt is 0 while the game is held, when the rocking must run on real_dt.
int Bricks::Check_And_Sway(Brick_Record &b, float dt, float real_dt) {
  Start_Motion(b);
  if (b.type == BRICK_SWITCH) b.switch_timer += dt;
  const bool held = D3DGlobals.paused || D3DFreeze.frozen;
  if (held) {
    // The paused play-field stays alive: every brick that may sway rocks gently.
    b.sway_time = kSway_Time;
    if (b.sway_flag) b.swaying = 1;
  } else if (Ship_Within(b, b.trigger_value)) {
    // Coming near is enough to set off the jump, without touching the brick. The statistics crate
    // is left out because its value is a figure for Collect_Powerup to store, not a level.
    if (b.value > 0 && b.type != kStats_Crate && b.type != BRICK_REACTOR && !Game_State::Attract_Play()) {
      if (!Teleport(b)) {
        D3DError_Log.Error_Printf("Bricks::Check and Sway - Teleport FAILED");
        return 0;
      }
    }
    b.sway_time = kSway_Time;
    if (b.sway_flag) b.swaying = 1;
  }
  if (b.swaying && b.sway_flag) {
    const float step = held ? real_dt : dt;
    b.sway_time -= step;
    b.sway_angle += b.spin_frequency * step;
    if (b.sway_wrap && b.sway_angle >= kTwo_Pi) b.sway_angle -= kTwo_Pi;
    // Time running out is not enough: the sway stops only near angle zero, where the tilt is under
    // one degree (sin 0.1 times 10). Stopping elsewhere would make the brick snap upright.
    if (b.sway_time <= 0.0f && std::fabs(b.sway_angle) < 0.1f) {
      b.swaying = 0;
      b.sway_angle = 0.0f;
    }
  }
  return 1;
}

int Bricks::Teleport(Brick_Record &b) {
  const int level = b.value;
  // Cleared before anything else, since both callers ask again for as long as value is above 0.
  b.value = 0;
  // A crate that names no level of the game would end the game in the portal: it is ignored.
  if (level < 0 || level >= kLevels) {
    D3DError_Log.Log_Printf("Bricks::Teleport - level %d ignored", level);
    return 1;
  }
  D3DPortal.Request_Jump(level, 1);
  const float scroll = D3DWarp.distance;
  if (!D3DRings.Spawn(
          {.kind = 28, .size = 0.1f, .colour_map = 17, .colour_index = 29, .position = {0.0f, scroll, 0.0f}}))
    return 0;
  if (!D3DSfx.Play(SFX_TELEPORT, b.position.x, b.position.y, b.position.z)) {
    D3DError_Log.Error_Printf("Bricks::Teleport - D3DSfx.Play(TELEPORT_SOUND) FAILED");
    return 0;
  }
  if (!D3DPlayer.Heal_All_Players()) {
    D3DError_Log.Error_Printf("Bricks::Teleport - Heal_All_Players FAILED");
    return 0;
  }
  for (Player_Record &p : D3DPlayer.players)
    p.invulnerable_time = 5.0f;
  D3DRewind.Reset();
  return 1;
}

// Tests the ships in order and stops at the first that touches, so player one wins when both do.
int Bricks::Collect_Powerup(Brick_Record &b) {
  for (int id = 0; id < 2; ++id) {
    const Player_Record &p = D3DPlayer.players[id];
    if (!p.active || !Behaviour_Overlap(p.box_min, p.box_max, b.world_min, b.world_max)) continue;
    if (!D3DPowerups.Award_Powerup(b.crate_kind, id)) {
      D3DError_Log.Error_Printf("Bricks::Collect_Powerup - Award Powerup FAILED");
      return 0;
    }
    if (b.points > 0.0f) {
      D3DPlayer.Add_Score(id, b.points);
      // Only the pop-up figure is multiplied here; Add_Score gets the bare points. The cast drops
      // the fraction, so 25 points at 1.5 show as 37.
      const int shown = static_cast<int>(b.points * p.score_multiplier);
      // The pop-up once took a sideways drift it never used; its draw stays, as the recorded games' random
      // sequence counts it.
      static_cast<void>(Effect_Spread());
      static_cast<void>(Effect_Spread());
      // The height draw gives 97 to 160 and must stay after the two spreads to keep the random
      // order.
      if (!D3DBonus.Spawn(shown, 14, 160 - std::rand() % 64, 0.5f, 0.2f, b.position)) {
        D3DError_Log.Error_Printf("Bricks::Collect_Powerup - Bonus.Spawn FAILED");
        return 0;
      }
    }
    stats_crates_collected += 1;
    if (b.type == kStats_Crate) {
      stats_crate_value = b.value;
    } else if (b.value > 0 && !Teleport(b)) {
      D3DError_Log.Error_Printf("Bricks::Collect_Powerup - Teleport FAILED");
      return 0;
    }
    // A brick with melt set falls away through Plummet instead of vanishing. One that is cleared
    // here is still drawn this frame and dequeued in the next.
    if (b.melt)
      b.plummet = 1;
    else
      b.in_use = 0;
    // Taken once: a second ship touching it in the same frame gets nothing.
    b.collectable = 0;
    return 1;
  }
  return 1;
}

int Bricks::Spawn_Alien(Brick_Record &b) {
  // Smaller z is nearer the camera, so the spawner waits until its front face has come closer than
  // the trigger depth.
  if (b.world_min.z >= b.spawner_trigger) return 1;
  if (!D3DAliens.Spawn_From_Brick(b)) {
    D3DError_Log.Error_Printf("Spawn_Alien - D3DAliens.Spawn_From_Map FAILED");
    return 0;
  }
  // The alien replaces the brick. Advance runs before the in_use check, so the spawner is dequeued
  // in this same frame.
  b.in_use = 0;
  return 1;
}

// Creates the bar once, when the brick has first lost energy, and from then on only updates it by
// unique_id.
int Bricks::Energy_Bar(Brick_Record &b) {
  const float value = b.shrinking ? 0.0f : b.energy;
  if (b.energy_bar_shown) {
    if (!D3DEnergy_Bars.Update_Energy_Bar(0, b.unique_id, value, b.position.x, b.position.y, b.position.z)) {
      D3DError_Log.Error_Printf("Bricks::Energy_Bar - Update_Energy_Bar FAILED");
      return 0;
    }
    return 1;
  }
  if (!b.may_show_energy_bar || b.energy >= b.full_energy) return 1;
  float width = b.scale.x * 24.0f;
  // A scale of 0.05 gives a width of 1.2, while 0.1 gives 2.4 and is cut to 1.8.
  width = width < 1.0f ? 1.0f : width > 1.8f ? 1.8f : width;
  if (!D3DEnergy_Bars.Spawn(0, b.unique_id, b.position.x, b.position.y, b.position.z, value, b.full_energy, width)) {
    D3DError_Log.Error_Printf("Bricks::Energy_Bar - Spawn FAILED");
    return 0;
  }
  b.energy_bar_shown = 1;
  return 1;
}

int Bricks::Colour_Flash(Brick_Record &b, float dt) {
  if (b.flash_rate <= 0.0f) return 1;
  b.flash_phase += b.flash_rate * dt;
  // A lit brick reuses the blend Lights stored, so surface and light pulse together. The
  // brightness factor lets Meltdown weaken the flash as it dims the brick.
  const float w = (b.has_light ? b.light_blend : std::sin(b.flash_phase)) * b.brightness_2;
  // The sine makes w negative for half of each cycle, which goes past the ambient colour: from 0.4
  // towards 0.6 with w = -1 gives 0.2. Hence the clamp to 0..1.
  auto mix = [w](float from, float to) {
    const float c = (1.0f - w) * from + w * to;
    return c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
  };
  const Gpu_Colour &a = b.material_2.ambient, &d = b.material_2.diffuse;
  b.material_1.diffuse = Gpu_Colour{mix(a.r, d.r), mix(a.g, d.g), mix(a.b, d.b), b.material_1.diffuse.a};
  return 1;
}

int Bricks::Flame_Thrower(Brick_Record &b, float dt) {
  if (!b.flame_thrower || !b.active) return 1;
  // The nozzle is set 0.05 outside the brick's own box, so that shots and sight lines start clear
  // of it.
  Vec3 nozzle = b.position, dir{0.0f, 0.0f, 0.0f};
  switch (b.type) {
  case 113:
    nozzle.y = b.world_max.y + 0.05f;
    dir.y = 1.0f;
    break;
  case 114:
    nozzle.y = b.world_min.y - 0.05f;
    dir.y = -1.0f;
    break;
  case 115:
    nozzle.x = b.world_max.x + 0.05f;
    dir.x = 1.0f;
    break;
  case 116:
    nozzle.x = b.world_min.x - 0.05f;
    dir.x = -1.0f;
    break;
  default:
    nozzle.z = b.world_min.z - 0.05f;
    dir.z = -1.0f;
    break;
  }
  b.fire_timer += dt * speed_factor;
  // Keeps an idle timer small enough for short frame steps to register. The new value of 10 is
  // still far above the firing threshold.
  if (b.fire_timer > 100000.0f) b.fire_timer = 10.0f;
  bool triggered = false;
  for (Player_Record &p : D3DPlayer.players) {
    if (!p.active) continue;
    // The sign of trigger_value picks the test: above 0 it is a squared distance, 0 asks that the
    // ship be in the line of fire, and below 0 also that no brick stand between.
    if (b.trigger_value > 0.0f)
      triggered = Distance_Squared(p.position, b.position) < b.trigger_value;
    else if (Ray_Meets_Box(nozzle, dir, p.box_min, p.box_max))
      triggered = b.trigger_value == 0.0f || !D3DCollision.Brick_Obstructs_Target(&p.position, &nozzle);
    if (triggered) break;
  }
  if (!triggered || b.fire_timer < 0.025f) return 1;
  b.fire_timer = 0.0f;
  // A kind of -1 fires no bullet and a sound of -1 is silent. A negative timer_after lengthens the
  // wait: from -1 the timer must climb 1.025 to reach the threshold.
  struct Shot {
    int kind;
    float timer_after;
    int sound;
  };
  // Parameter 6 is a spent thrower; 7 and above only hiss.
  static constexpr Shot kShots[] = {{10, 0.0f, SFX_HEAT_SEEKER},
                                    {1, -1.0f, SFX_ALIEN_DRONE_SHOT},
                                    {0, -1.0f, SFX_SINGLE_SHOT},
                                    {5, -0.1f, SFX_LAUNCHER},
                                    {7, -0.5f, SFX_TRIPLE_SHOT},
                                    {-1, -5.0f, SFX_HEAT_SEEKER},
                                    {-1, 0.0f, -1},
                                    {-1, 0.0f, SFX_HEAT_SEEKER}};
  const int parameter = b.fire_parameter < 0 ? 6 : b.fire_parameter > 7 ? 7 : b.fire_parameter;
  const Shot &shot = kShots[parameter];
  bool fire = shot.kind >= 0;
  // With many hostile bullets about, the shot is dropped, but its sound and delay still happen.
  if (parameter == 3 && D3DBullets.hostile_count > 84) fire = false;
  if (fire && !D3DBullets.Spawn(shot.kind, b.unique_id, 0, 1.0f, 1.0f, nozzle, dir)) {
    D3DError_Log.Error_Printf("Bricks::Flame_Thrower - D3DBullets.Spawn FAILED");
    return 0;
  }
  if (parameter == 0) {
    b.shot_budget -= 1;
    // The change comes below zero, so a budget of 3 gives four shots; Launcher changes at zero and
    // gives three.
    if (b.shot_budget < 0) b.fire_parameter = 6;
  }
  if (parameter == 5 && !D3DMines.Spawn(0, b.unique_id, 0.6f, nozzle, {dir.x * 15.0f, dir.y * 15.0f, dir.z * 15.0f})) {
    D3DError_Log.Error_Printf("Bricks::Flame_Thrower - Spawn FAILED");
    return 0;
  }
  b.fire_timer = shot.timer_after;
  if (shot.sound >= 0 && !D3DSfx.Play(shot.sound, nozzle.x, nozzle.y, nozzle.z)) {
    D3DError_Log.Error_Printf("Bricks::Flame_Thrower - D3DSfx.Play FAILED");
    return 0;
  }
  return 1;
}

int Bricks::Launcher(Brick_Record &b, float dt) {
  // The puff comes before the checks for a spent launcher or a near ship, so the brick smokes
  // whenever it is on screen.
  const float reach = 6.0f * b.puff_value;
  // The random draws keep the order they have always been made in, so recorded games play back the same.
  const float drift_y = Effect_Spread() * reach, drift_x = Effect_Spread() * reach;
  const Vec3 puff_at{b.position.x + drift_x, b.position.y + drift_y, b.world_min.z - 0.01f};
  if (!D3DExplosions.Spawn(EXPLOSION_PUFF, 20.0f * b.puff_value, 1, 37, puff_at, {0.0f, 0.0f, 0.0f})) {
    D3DError_Log.Error_Printf("Bricks::Launcher - Explode FAILED");
    return 0;
  }
  // Parameter 2 marks a spent launcher. The reload timer below runs only while a ship is in reach.
  if (b.launcher_parameter == 2 || !Ship_Within(b, 500.0f)) return 1;
  b.fire_timer -= dt;
  if (b.fire_timer >= 0.0f) return 1;
  b.fire_timer = 2.0f;
  const Vec3 at{b.position.x, b.position.y, b.world_min.z - 0.01f};
  if (!D3DBullets.Spawn(BULLET_LAUNCHER_POD, b.unique_id, 0, (b.scale.x + b.scale.y) * 10.0f, 1.0f, at,
                        {0.0f, 0.0f, -1.0f})) {
    D3DError_Log.Error_Printf("Bricks::Launcher Spawn FAILED");
    return 0;
  }
  if (!D3DSfx.Play(SFX_LAUNCHER, at.x, at.y, at.z)) {
    D3DError_Log.Error_Printf("Bricks::Launcher D3DSfx.Play() FAILED");
    return 0;
  }
  b.shot_budget -= 1;
  if (b.shot_budget <= 0) b.launcher_parameter = 2;
  return 1;
}

int Bricks::Geyser(Brick_Record &b, float dt) {
  const Geyser_Row row = Geyser_Shot(b.geyser_parameter);
  const Vec3 at{b.position.x, b.position.y, b.world_min.z - 0.01f};
  if (!D3DExplosions.Spawn(EXPLOSION_PUFF, 5.5f * b.puff_value, 1, row.puff_kind, at, {0.0f, 0.0f, 0.0f})) {
    D3DError_Log.Error_Printf("Bricks::Geyser - Explode FAILED");
    return 0;
  }
  const bool spent = b.geyser_parameter == 5;
  // A spent geyser skips the ship test and goes on spitting small shots without using any budget.
  if (!spent && !Ship_Within(b, b.trigger_value)) return 1;
  b.fire_timer -= dt;
  if (b.fire_timer >= 0.0f) return 1;
  // Set afresh, not added to, so a long frame yields one shot and no burst to catch up.
  b.fire_timer = row.interval;
  float size = (b.scale.x + b.scale.y) * 4.0f;
  if (size < 0.4f) size = 0.4f;
  if (spent) size = 0.2f;
  // The random draws keep the order they have always been made in, so recorded games play back the same.
  const float spread_y = Effect_Spread() * 0.25f, spread_x = Effect_Spread() * 0.25f;
  if (!D3DBullets.Spawn(row.bullet_kind, b.unique_id, 0, size, 1.0f, at, {spread_x, spread_y, -1.0f})) {
    D3DError_Log.Error_Printf("Bricks::Geyser Spawn FAILED");
    return 0;
  }
  if (spent) return 1;
  // Parameter 3 uses up no budget, yet the test below still applies to it: once Meltdown has
  // zeroed the budget, its next shot turns it into a spent geyser.
  if (b.geyser_parameter != 3) b.shot_budget -= 1;
  if (b.shot_budget <= 0) b.geyser_parameter = 5;
  return 1;
}

// Puts four points just beyond the mesh's ends in x and y, then scales, turns and moves them as
// the brick itself is placed, so that fire leaves the rim as it rotates.
int Bricks::Firewheel(Brick_Record &b, float dt) {
  const int parameter = b.firewheel_parameter;
  const Vec3 local[4] = {{0.0f, b.mesh_max.y + 0.01f, 0.0f},
                         {0.0f, b.mesh_min.y - 0.01f, 0.0f},
                         {b.mesh_max.x + 0.01f, 0.0f, 0.0f},
                         {b.mesh_min.x - 0.01f, 0.0f, 0.0f}};
  const Gpu_Matrix turn = Mat_Rotation_Axis(b.rotation_axis, b.rotation_angle * kDegrees);
  Vec3 spoke[4], out[4];
  for (int i = 0; i < 4; ++i) {
    const Vec3 scaled{local[i].x * b.scale.x, local[i].y * b.scale.y, local[i].z * b.scale.z};
    const Vec3 d = Vec3_Transform_Normal(scaled, turn);
    // The outward direction is 0.15 of the arm, so a larger wheel throws harder.
    out[i] = Vec3{d.x * 0.15f, d.y * 0.15f, d.z * 0.15f};
    spoke[i] = Vec3{b.position.x + d.x, b.position.y + d.y, b.position.z + d.z};
  }
  if (parameter != 5) {
    const int puff = parameter == 2 ? 0 : parameter == 3 ? 39 : parameter == 4 ? 2 : 18;
    for (int i = 0; i < 4; ++i)
      if (!D3DExplosions.Spawn(EXPLOSION_PUFF, 5.5f * b.puff_value, 1, puff, spoke[i], out[i])) {
        D3DError_Log.Error_Printf("Bricks::Firewheel - Spawn FAILED");
        return 0;
      }
  }
  // Parameter 4 only puffs and never shoots.
  if (parameter == 4 || !Ship_Within(b, b.trigger_value)) return 1;
  b.fire_timer -= dt;
  if (b.fire_timer >= 0.0f) return 1;
  // With 0 the next frame with any dt takes the timer below zero, so parameter 5 gives rings every
  // frame; the others wait 0.1. A paused dt of 0 fires nothing.
  b.fire_timer = parameter == 5 ? 0.0f : 0.1f;
  // Advanced once per volley, so the four spokes share a colour.
  if (parameter == 3) b.colour_index = (b.colour_index + 1) % 360;
  for (int i = 0; i < 4; ++i) {
    if (parameter == 5) {
      if (!D3DRings.Spawn({.kind = 12, .size = 0.1f, .colour_map = 17, .colour_index = 305, .position = spoke[i]})) {
        D3DError_Log.Error_Printf("Missiles::Lifespan - Rings.Spawn FAILED");
        return 0;
      }
    } else if (!D3DBullets.Spawn(BULLET_LASER, b.unique_id, b.colour_index, (b.scale.x + b.scale.y) * 4.0f, 1.0f,
                                 spoke[i], out[i])) {
      D3DError_Log.Error_Printf("Bricks::Firewheel Spawn FAILED");
      return 0;
    }
  }
  return 1;
}

// An accessory id: 0 asks for one, above 0 names it, -1 means gone and -2 that its module refused it
// (full); a refused brick does not ask again every frame.
int Bricks::Accessories(Brick_Record &b) {
  if (!D3DForce_Field.Brick_Force_Field(b)) return 0;
  return D3DReactor.Brick_Reactor(b);
}

// Player one's sight on the brick: the ray from the ship's nose along its heading up or down the scroll.
int Bricks::Red_Target(Brick_Record &b, float dt) {
  // Bricks with this much full energy take no part in targeting.
  if (b.full_energy >= 1000.0f) return 1;
  Player_Record &one = D3DPlayer.players[0];
  const Vec3 heading{0.0f, one.flipped ? -1.0f : 1.0f, 0.0f};
  const bool aimed = one.active && Ray_Meets_Box(one.hard_points.world[HP_NOSE], heading, b.world_min, b.world_max);
  const bool shield = b.type == 194 || b.type == 195;
  if (aimed) {
    // The glow takes one second to fill and one to fade. The two shield types never glow here but
    // can still set the lock.
    if (!shield) b.red_target_glow = std::fmin(b.red_target_glow + dt, 1.0f);
    // Types 3 to 23 glow when aimed at but do not set the lock.
    if (!(b.type >= 3 && b.type <= 23)) one.red_target_lock = 1;
  } else if (!shield) {
    b.red_target_glow = std::fmax(b.red_target_glow - dt, 0.0f);
  }
  return 1;
}

// Acts once no reactor is left, on bricks with melt set that the growing radius has reached.
int Bricks::Meltdown(Brick_Record &b, float dt) {
  if (num_reactors > 0 || Game_State::Attract_Play() || !b.melt) return 1;
  // The first such brick to get here ends the siren and disco for all; clearing the flag first
  // keeps the others from repeating it.
  if (meltdown_effects) {
    meltdown_effects = 0;
    if (!D3DSfx.Stop_Looping(SFX_REACTOR_SIREN)) {
      D3DError_Log.Error_Printf("Bricks::Meltdown - D3DSfx.Stop_Looping FAILED");
      return 0;
    }
    if (!D3DSun.Disco_Stop()) {
      D3DError_Log.Error_Printf("Bricks::Meltdown - Sun.Disco_Stop FAILED");
      return 0;
    }
  }
  if (Distance_Squared(b.position, meltdown_centre) >= meltdown_radius * meltdown_radius) return 1;
  // The fade has two stages: brightness_2 falls from 1 to 0.5 in 2.5 seconds, and only then does
  // brightness_1 begin its own fall to 0.5.
  if (!b.mirror) b.brightness_2 -= 0.2f * dt;
  if (b.brightness_2 < 0.5f) {
    b.brightness_2 = 0.5f;
    b.moving = 0;
    b.shot_budget = 0;
    // Clearing active stops Move, Spin and Flame_Thrower, even if Start_Motion sets moving again.
    b.active = 0;
    b.brightness_1 -= 0.2f * dt;
    if (b.brightness_1 < 0.5f) b.brightness_1 = 0.5f;
  }
  return 1;
}
