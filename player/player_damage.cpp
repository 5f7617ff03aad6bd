// What happens to the ship: the powerup timers that run on its record, the shield bubble, regeneration,
// the low-energy claxon and the alarm pulse of its material, death, the restart after it, the ejected fuel
// pods, and the end of the game.
#include "effects/effect_random.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/shutters.h"
#include "frontend/alerts.h"
#include "frontend/finale.h"
#include "frontend/loops.h"
#include "frontend/options.h"
#include "frontend/reset.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/freakout.h"
#include "graphics/lights.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/rewind.h"
#include "player/shields.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/language.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/bricks/bricks.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kPowerup_Fuel = 2;
constexpr int kPowerup_Siphon = 18;
constexpr int kPowerup_Stats = 19;
constexpr int kString_Out_Of_Bombs = 204;
constexpr int kString_Game_Over = 176;
constexpr float kClaxon_Energy = 4.0f;
constexpr float kAmmo_Message_Period = 5.0f;
constexpr float kRespawn_Delay = 5.0f;
constexpr float kRestart_Shield = 1.5f;
constexpr float kMultiplier_Period = 60.0f;
constexpr float kShield_Glow_Rate = 0.75f;
constexpr float kMaterial_Recover_Rate = 60.0f;
constexpr float kEject_Period = 0.25f;
constexpr int kDeath_Ring = 37;
constexpr int kSmoke_Ring = 39;


bool Stats_Showing_Or_Pending() { return D3DStats.showing || D3DStats.pending; }

// Moves value toward target without overshooting: from 0.9 toward 1.0 with a step of 0.2 it lands
// on exactly 1.0.
float Damage_Approach(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

// Runs the timers of one ship for one frame and stops at the first one that fails. The boost and
// bounce timers here do not look at the freeze, while the invulnerability, multiplier and
// slow-bullet timers stand still during it.
int Player::Update_Timers(Player_Record &p, float frame_time) {
  if (!Invulnerable(p, frame_time)) return Fail("Player::Update_Timers- Invulnerable FAILED");
  // The boost and the bounce have no pickup that starts them: their timers rest idle here.
  if (p.boost_time > 0.0f) {
    p.boost_time -= frame_time;
    if (p.boost_time <= 0.0f) p.boost = 0;
  }
  if (p.bounce_time > 0.0f) {
    p.bounce_time -= frame_time;
    if (p.bounce_time <= 0.0f) p.bounce = 0;
  }
  if (!Siphon(p, frame_time)) return Fail("Player::Update_Timers - Siphon FAILED");
  // Attract play skips the bubble altogether, so neither its glow nor its collision runs there.
  if (!Attract_Play() && !Shields(p, frame_time)) return Fail("Player::Update_Timers - Shields FAILED");
  if (!Update_Multipliers(p, frame_time)) return Fail("Player::Update_Timers - Update_Multipliers FAILED");
  if (p.slow_bullets && !D3DFreeze.frozen) {
    p.slow_bullets_time -= frame_time;
    if (p.slow_bullets_time < 0.0f) {
      p.slow_bullets = 0;
      p.slow_bullets_time = -1.0f;
    }
  }
  return 1;
}

// Counts only while the flag is set and the game is not frozen. On expiry the timer is parked at
// -1 and the flag cleared before the sound plays, so a failed sound does not leave the ship
// protected.
int Player::Invulnerable(Player_Record &p, float frame_time) {
  if (!p.invulnerable || D3DFreeze.frozen) return 1;
  p.invulnerable_time -= frame_time;
  if (p.invulnerable_time > 0.0f) return 1;
  p.invulnerable = 0;
  p.invulnerable_time = -1.0f;
  if (!D3DSfx.Play(SFX_PICKUP_DEACTIVATE, p.position.x, p.position.y, p.position.z))
    return Fail("Player::Invulnerable - D3DSfx.Play() FAILED");
  // Energy may have run out under protection, so the ship is given 1 to come out of it alive.
  if (p.energy <= 0.0f) p.energy = 1.0f;
  return 1;
}

// The multiplier falls one step at a time, not straight to 1. At 3, the timer running out gives 2
// and a fresh 60, and the next expiry gives 1 and parks the timer at -1. A value of 1 or less is
// at rest.
int Player::Update_Multipliers(Player_Record &p, float frame_time) {
  if (D3DFreeze.frozen || p.score_multiplier <= 1.0f) return 1;
  p.multiplier_time -= frame_time;
  if (p.multiplier_time > 0.0f) return 1;
  if (!D3DSfx.Play(SFX_PICKUP_DEACTIVATE, false, -2.0f, -2.0f))
    return Fail("Player::Update_Multipliers - D3DSfx.Play FAILED");
  p.score_multiplier = std::max(p.score_multiplier - 1.0f, 1.0f);
  p.multiplier_time = p.score_multiplier > 1.0f ? kMultiplier_Period : -1.0f;
  return 1;
}

int Player::Siphon(Player_Record &p, float frame_time) {
  // The glow round a ship that draws the pickups to it pulses while there are pickups to draw.
  const bool drawing = p.siphon && D3DPowerups.Count() > 0;
  // The glow takes half a unit of time to go fully in or out, so it fades rather than vanishing
  // when the last pickup goes. Glow and phase are kept per ship, indexed by id.
  siphon_glow_[p.id] = Damage_Approach(siphon_glow_[p.id], drawing ? 1.0f : 0.0f, frame_time * 2.0f);
  if (siphon_glow_[p.id] <= 0.0f) return 1;
  siphon_phase_[p.id] += frame_time * 3.0f;
  // The absolute sine makes the sprite swell and shrink to nothing twice per full sine cycle,
  // reaching 2.37 times the ship's scale at full glow.
  const float size = std::fabs(std::sin(siphon_phase_[p.id])) * p.scale * 2.37f * siphon_glow_[p.id];
  const float shade = 0.6f * siphon_glow_[p.id];
  D3DRender.Enqueue_Sprite({.pass = 0,
                            .position = p.position,
                            .scale = {size, size, size},
                            .colour = {shade, shade, shade},
                            .texture = 95,
                            .blend_variant = 1,
                            .billboard = 1});
  D3DRender.Enqueue_Sprite({.pass = 0,
                            .position = p.position,
                            .scale = {size * 0.8f, size * 0.8f, size * 0.8f},
                            .colour = {shade, shade, shade},
                            .texture = 102,
                            .blend_variant = 1,
                            .billboard = 1});
  return 1;
}

// The glow climbs while shield_time runs and sinks afterwards at the same 0.75 rate, so going from
// nothing to full takes about 1.33. The strength is divided by at least 1, which keeps a
// shield_max of 0 from dividing by zero.
int Player::Shields(Player_Record &p, float frame_time) {
  const float fraction = p.shield / std::max(p.shield_max, 1.0f);
  if (p.shield_time > 0.0f) {
    p.shield_glow = std::min(p.shield_glow + kShield_Glow_Rate * frame_time, 1.0f);
    p.shield_time = std::max(p.shield_time - frame_time, 0.0f);
    p.shield_glow_on = 1;
  } else {
    p.shield_glow_on = 0;
    // Invulnerability holds the bubble at the shield's strength.
    const float floor = p.invulnerable ? fraction : 0.0f;
    p.shield_glow = std::max(p.shield_glow - kShield_Glow_Rate * frame_time, floor);
  }
  // With no glow left there is no bubble, so both the drawing and the collision calls below are
  // skipped.
  if (p.shield_glow <= 0.0f) return 1;
  if (!D3DShields.Point_Sphere(p.id, 0.4f, p.position, p.id == 0 ? 13 : 29, frame_time))
    return Fail("Player::Shields -- D3DShields.Point_Sphere FAILED");
  if (!D3DShields.Collision(p.id, p.position.x, p.position.y, p.position.z, 6.25f, p.id * 2, frame_time))
    return Fail("Player::Shields - Shields.Collision FAILED");
  return 1;
}

// Ammunition is handled first because the overhead view returns before any energy is restored,
// even with the cheat on. The step and period are written again on each call, so values set
// elsewhere in the record do not last.
int Player::Regenerate(Player_Record &p, float frame_time) {
  if (D3DGlobals.paused || D3DFreeze.frozen || D3DOptions.open) return 1;
  p.regen_step = 0.75f;
  p.regen_period = 10.0f;
  if (!Regenerate_Ammo(p, frame_time)) return Fail("Player::Regenerate - Regenerate Ammo FAILED");
  if (D3DCamera.overhead) return 1;
  p.regen_clock += frame_time;
  // Every 10 units of play return 0.75 energy, capped at max_energy. The clock restarts from 0,
  // dropping whatever ran past the period.
  if (p.regen_clock >= p.regen_period) {
    p.energy = std::min(p.energy + p.regen_step, p.max_energy);
    p.regen_clock = 0.0f;
  }
  if (D3DGlobals.cheat_on) p.energy = p.max_energy;
  return 1;
}

// Bombs are refilled here only by the cheat. Otherwise this answers a bomb press made with nothing
// left to drop, by a sound and a message.
int Player::Regenerate_Ammo(Player_Record &p, float frame_time) {
  if (D3DGlobals.cheat_on) p.bombs = 5;
  p.ammo_message_clock -= frame_time;
  if (D3DAutoplay.on) return 1;
  // Ship 0 can also drop its wingman's bombs, so it is not out of bombs while those remain.
  const bool wingman_bombs = p.id == 0 && p.clone && players[1].bombs > 0;
  // The message clock must have run down, so holding the control repeats the message every 5 units
  // and not each frame. Input_Bomb is false for ship 1, which therefore gets no message.
  if (p.bombs > 0 || wingman_bombs || !Input_Bomb(p.id) || p.ammo_message_clock > 0.0f) return 1;
  if (!D3DSfx.Play(SFX_PICKUP_DEACTIVATE, false, -2.0f, -2.0f))
    return Fail("Player::Regenerate_Ammo - D3DSfx.Play FAILED");
  if (!D3DPowerups.Powerup_Message(p.id, D3DString.Get(kString_Out_Of_Bombs), 14, 150))
    return Fail("Player::Regenerate_Ammo - Powerup Message FAILED");
  p.ammo_message_clock = kAmmo_Message_Period;
  return 1;
}

// Acts only when the state changes: claxon_on records that the loop is running, so it is started
// once and stopped once. Energy of exactly 0 or exactly 4 does not count as low. Adding the id
// gives each ship its own loop.
int Player::Claxon(Player_Record &p) {
  const bool low = p.active && p.energy > 0.0f && p.energy < kClaxon_Energy;
  if (low && !p.claxon_on) {
    if (!D3DSfx.Play(SFX_SHIELDS_LOW + p.id, true, -2.0f, -2.0f)) return Fail("Player::Claxon D3DSfx.Play() FAILED");
    p.claxon_on = 1;
  } else if (!low && p.claxon_on) {
    if (!D3DSfx.Stop_Looping(SFX_SHIELDS_LOW + p.id)) return Fail("Player::Claxon D3DSfx.Play() FAILED");
    p.claxon_on = 0;
  }
  return 1;
}

// Pulses the ship's material while an alarm is on, reading the flags that Claxon and the fuel
// alarm leave in the record. The claxon wins when both are set: it pulses red and trails smoke,
// while low fuel alone pulses green without smoke.
int Player::Smoke(Player_Record &p, float frame_time) {
  Gpu_Material &m = p.material;
  m.specular = {0.9f, 0.9f, 0.9f, 1.0f};
  m.power = 50.0f;
  if (p.claxon_on || p.low_fuel_alarm) {
    const float rate = p.claxon_on ? (p.id == 0 ? 4.4f : 6.58f) : 3.6f;
    alarm_phase_[p.id] += rate * frame_time;
    // The absolute sine peaks once every pi divided by the rate, so ship 0's claxon pulses about
    // every 0.71 and ship 1's about every 0.48.
    const float s = std::fabs(std::sin(alarm_phase_[p.id]));
    if (p.claxon_on) {
      m.emissive.r = s;
      // Diffuse green and blue fall as emissive red rises, so at s = 1 the ship is pure red and at
      // s = 0 it has its usual colours.
      m.diffuse.g = m.diffuse.b = 1.0f - s;
      const Vec3 &tail = p.hard_points.world[HP_TAIL];
      // The draws are taken last argument first, the order the recorded games were played with.
      Vec3 drift;
      // The remainder is 0 to 99, which puts the backward drift between -1.0 and -1.99.
      drift.z = -1.0f - std::rand() % 100 * 0.01f;
      drift.y = Effect_Spread() * 0.5f;
      drift.x = Effect_Spread() * 0.5f;
      const int index = std::rand() % 360;
      if (!D3DRings.Spawn({.kind = kSmoke_Ring,
                           .size = p.scale * 0.4f,
                           .colour_map = 14,
                           .colour_index = index,
                           .position = tail,
                           .drift = drift}))
        return Fail("Player_Smoke - Rings Spawn FAILED");
    } else {
      m.emissive.g = s;
      m.diffuse.r = m.diffuse.b = 1.0f - s;
    }
    return 1;
  }
  // Recovery is almost immediate: a frame of 1/60 gives a step of 1, enough to cross the whole
  // range at once. The clamps stop each channel at its resting value, 0 for emissive and 1 for
  // diffuse.
  const float step = kMaterial_Recover_Rate * frame_time;
  m.emissive.r = std::max(m.emissive.r - step, 0.0f);
  m.emissive.g = std::max(m.emissive.g - step, 0.0f);
  m.emissive.b = std::max(m.emissive.b - step, 0.0f);
  m.diffuse.r = std::min(m.diffuse.r + step, 1.0f);
  m.diffuse.g = std::min(m.diffuse.g + step, 1.0f);
  m.diffuse.b = std::min(m.diffuse.b + step, 1.0f);
  return 1;
}

// Takes one of several ways out: the storm ends the level, an active wingman takes over, a life is
// spent and a restart timed, or the ship is gone for good. The order matters, since the first two
// return before a life is taken.
int Player::Death(Player_Record &p) {
  TRACE_METHOD("Player::Death");
  const bool real_game = !Attract_Play();
  // In the timed asteroid storm of the overhead view the lone ship is not lost: the level ends instead.
  if (D3DCamera.overhead && D3DAsteroids.storm && p.id == 0 && !p.clone) {
    p.energy = p.max_energy;
    // The award is made only when no statistics are already showing or pending, so further deaths
    // during the wait do not award it again.
    if (!Stats_Showing_Or_Pending()) {
      D3DStats.jump_level = D3DZones.restart_level;
      if (!D3DPowerups.Award_Powerup(kPowerup_Stats, 0)) return Fail("Player::Death - D3DPowerup.Award_Powerup FAILED");
    }
    return 1;
  }

  // During the finale of a real game the ship goes without ring, explosion, flash or sound.
  // Attract play still shows them.
  if (!(D3DFinale.running && real_game)) {
    const Vec3 &at = p.position;
    if (!D3DRings.Spawn({.kind = kDeath_Ring, .colour_map = 17, .colour_index = 46 + 128 * p.id, .position = at}))
      return Fail("Player::Death - Rings.Spawn FAILED");
    if (!D3DExplosions.Explode(p.death_explosion_type, p.death_particles, p.death_colour_ramp + p.id,
                               p.explosion_scale * 10.0f, at))
      return Fail("Player::Death - Explosions.Explode FAILED");
    D3DLights.Flash(at, {1.0f, 0.6f, 0.2f}, 40.0f, {.rise_rate = 8.0f, .fall_rate = 1.5f, .hold_time = 0.1f});
    if (!D3DSfx.Play(SFX_PLAYER_EXPLOSION, at.x, at.y, at.z))
      return Fail("Player::Death - D3DSfx.Play(PLAYER_EXPLOSION_SOUND) FAILED");
    if (!D3DSfx.Play(SFX_EXPLOSION1, at.x, at.y, at.z)) return Fail("Player::Death - D3DSfx.Play() FAILED");
  }

  p.bomb_clock = 0.0f;
  p.roll_lock = 0;
  p.roll_lock_clock = 0.0f;
  // The loops are silenced before the paths split, so that no alarm goes on sounding after a
  // takeover, a restart or the last death.
  Stop_Alarms(p);

  Player_Record &wingman = players[1];
  if (p.id == 0 && p.clone && wingman.active) return Take_Wingmans_Place(p, wingman);

  // Training costs no lives, so the count stays as it was and a trainee with lives left goes on to
  // the restart below.
  if (!D3DTrainer.training) p.lives = std::max(p.lives - 1, 0);
  if (p.id == 0) {
    D3DStats.died = 1;
    D3DStats.Clear_Level_Counters();
    D3DAlerts.Clear();
    // The list must be built before End_Powerups, which clears the siphon flag that decides
    // whether a siphon pod is included.
    Build_Eject_List(p);
  }
  End_Powerups(p);
  // Under autoplay the list just built is emptied again, so Eject_Credits has nothing to throw
  // out.
  if (D3DAutoplay.on) p.eject_count = 0;

  if (p.lives > 0) {
    if (real_game) D3DLoops.Fade_To(0, 0.5f, 6);
    D3DShutters.Start(0.0f, 0.2f, 0.0f, 1.0f);
    if (!Degrade_Weapon(p.id)) return Fail("Player::Death - Degrade_Weapon FAILED");
    // Death_Counter counts this down and brings the ship back. Energy and bombs are refilled now,
    // while the ship is inactive.
    p.respawn_time = kRespawn_Delay;
    p.energy = p.max_energy;
    p.bombs = p.bomb_reload = 5;
    p.active = 0;
    p.velocity = {0.0f, 0.0f, 0.0f};
    p.thrust = 15.0f;
    p.boost_time = 0.0f;
    p.shield_time = kRestart_Shield;
    scroll_speed = target_scroll_speed = 1.0f;
    // Ship 0's place of death becomes the restart point that Death_Counter reads later. Ship 1
    // leaves it alone.
    if (p.id == 0) D3DRewind.Set_Restart_Point(p.position);
    return 1;
  }

  p.active = 0;
  // A slot of -1 means the ship holds no light. Marking it so after the release keeps Abort_Game
  // from releasing the same slot twice.
  if (p.light_slot != -1) {
    D3DLights.Release_Light(p.light_slot);
    p.light_slot = -1;
  }
  if (!(D3DFinale.running && real_game) &&
      !D3DBullets.Geometric_Bullet(2, BULLET_FLAME, p.id, 140, 0.75f, p.position, 0.25f))
    return Fail("Player::Death D3DBullets.Geometric_Bullet FAILED");
  // Record 1 is either ship 0's wingman, whose loss costs the game nothing, or the second player, who
  // counts like the first: the game ends when neither has a ship left.
  if (p.id == 1 && players[0].clone) {
    players[0].clone = 0;
    return 1;
  }
  // Reached once per ship that is out of lives. With two players the counter goes from 2 to 1 on
  // the first loss and the game goes on; the second loss brings 0 and ends it.
  lives_left_counter = std::max(lives_left_counter - 1, 0);
  if (lives_left_counter == 0) return Game_Over();
  return 1;
}

// Ship 0 carries on in the wingman's place and condition, so the player loses the wingman and no
// life. Everything needed must be copied before Reset(1) runs, because w is that same record.
// Weapon fields such as dual_laser are not copied.
int Player::Take_Wingmans_Place(Player_Record &p, Player_Record &w) {
  p.clone = 0;
  // Only x is moved by the offset, in both the local and the world position; y and z are taken
  // straight from the wingman.
  p.local_position.x += w.clone_offset;
  p.position.x += w.clone_offset;
  p.position.y = w.position.y;
  p.position.z = w.position.z;
  p.roll = w.roll;
  p.pitch = w.pitch;
  p.flipping = w.flipping;
  p.energy = w.energy;
  p.max_energy = w.max_energy;
  p.bombs = w.bombs;
  p.invulnerable = w.invulnerable;
  p.invulnerable_time = w.invulnerable_time;
  p.siphon = w.siphon;
  p.heat_seeker_armed = w.heat_seeker_armed;
  p.heat_seeker_time = w.heat_seeker_time;
  p.shrink = w.shrink;
  p.shrink_clock = w.shrink_clock;
  p.respawn_time = w.respawn_time;
  p.speed_up = w.speed_up;
  p.speed_up_time = w.speed_up_time;
  p.shield_glow = w.shield_glow;
  p.shield = w.shield;
  p.shield_max = w.shield_max;
  p.shield_time = w.shield_time;
  w.invulnerable = 0;
  w.invulnerable_time = 0.0f;
  w.shield_glow = 0.0f;
  w.shield_time = 0.0f;
  Stop_Alarms(w);
  if (!Reset(1)) return Fail("Player::Death - Reset_Player FAILED");
  // Set after the reset, so the wingman's record ends inactive whatever Reset leaves in it.
  w.active = 0;
  return 1;
}

// The claxon loop is chosen by ship id, but the low-fuel loop is a single one with no offset.
// Clearing both flags with the loops lets Claxon start its sound afresh later.
void Player::Stop_Alarms(Player_Record &p) {
  D3DSfx.Stop_Looping(SFX_SHIELDS_LOW + p.id);
  p.claxon_on = 0;
  D3DSfx.Stop_Looping(SFX_FUEL_LOW);
  p.low_fuel_alarm = 0;
}

// There are always two fuel pods, and a third entry for the siphon if the ship had it and
// game_mode_two is off. The count is at least 2 by the time it is used as a divisor.
void Player::Build_Eject_List(Player_Record &p) {
  p.eject_count = 0;
  p.eject_kinds[p.eject_count++] = kPowerup_Fuel;
  p.eject_kinds[p.eject_count++] = kPowerup_Fuel;
  if (p.siphon && !D3DGlobals.game_mode_two) p.eject_kinds[p.eject_count++] = kPowerup_Siphon;
  // Swapping each entry with a random one mixes the order, which matters because Eject_Credits
  // takes from the end.
  for (int i = 0; i < p.eject_count; ++i)
    std::swap(p.eject_kinds[i], p.eject_kinds[std::rand() % p.eject_count]);
  // A clock of 0 lets the first pod leave on the first frame that Eject_Credits accepts.
  p.eject_clock = 0.0f;
}

// Returns the pickup effects to their idle values, so the timer methods find nothing to run down
// and play no deactivation sound for effects lost by dying.
void Player::End_Powerups(Player_Record &p) {
  p.siphon = p.speed_up = 0;
  p.heat_seeker_time = 0.0f;
  p.invulnerable = 0;
  p.invulnerable_time = 0.0f;
  p.boost = 0;
  p.boost_time = 0.0f;
  p.score_sapper = p.slow_bullets = p.bounce = 0;
  p.shrink_time = 0.0f;
  p.reverse = 0;
  p.reverse_time = -1.0f;
  p.laser_power = 1.0f;
  p.laser_power_time = 0.0f;
  p.score_multiplier = 1.0f;
  p.multiplier_time = 0.0f;
  p.powerup_streak = 0;
}

// Ends a running game from outside the death path. The guard makes a second call harmless, and a
// respawn time of -1 keeps Death_Counter from bringing a ship back. The counter goes straight to 0
// because Death is not called.
int Player::Abort_Game() {
  if (game_over || Attract_Play()) return 1;
  for (Player_Record &p : players) {
    p.active = 0;
    p.lives = 0;
    p.respawn_time = -1.0f;
    if (p.light_slot != -1) {
      D3DLights.Release_Light(p.light_slot);
      p.light_slot = -1;
    }
  }
  players[0].clone = 0;
  lives_left_counter = 0;
  return Game_Over();
}

int Player::Game_Over() {
  D3DFreeze.Start(0.0f);
  // The line falls letter by letter, so the eight texts start a little apart. They are one line drawn over
  // itself on purpose, so they keep no distance from each other.
  for (int i = 0; i < 8; ++i) {
    // The start delays run from 0 to 0.175 in steps of 0.025.
    if (!D3DText.Falling_Text(D3DString.Get(kString_Game_Over), 14, 80, 1.35f, 5.0f, 0.025f * static_cast<float>(i),
                              TEXT_ANCHOR_NONE))
      return Fail("Player::Frame Move - Text.Falling_Text FAILED");
  }
  // Attract play shows the falling line and the fades but never sets the flag or its timer.
  if (!Attract_Play()) {
    game_over = 1;
    game_over_timer = 6.0f;
  }
  D3DFreakout.Stop();
  D3DWarp.Reset();
  D3DStats.Reset();
  D3DLoops.Fade_To(0, 5.0f, 5);
  D3DShutters.Start(0.0f, 0.16666667f, 0.0f, 0.33333334f);
  return 1;
}

// A negative respawn_time means no restart is due. Statistics showing or pending cancel one that
// is, so the ship is not brought back by this counter.
int Player::Death_Counter(Player_Record &p, float frame_time) {
  if (Stats_Showing_Or_Pending()) p.respawn_time = -1.0f;
  if (game_over || p.respawn_time < 0.0f) return 1;
  p.respawn_time -= frame_time;
  if (p.respawn_time > 0.0f) return 1;

  // Cleared before the work begins, so the restart is carried out once and not again on the next
  // frame.
  p.respawn_time = -1.0f;
  p.active = 1;
  p.local_position.x = p.position.x = 0.0f;

  const bool autoplay = D3DAutoplay.on != 0;
  if (!autoplay && !D3DCamera.overhead) {
    D3DZones.Rearm_First_Description();
  } else {
    // The overhead view steps back one map, never below 0, and has its field cleared, whereas the
    // normal view only rearms the first description.
    if (D3DCamera.overhead) D3DMap.map_number = std::max(D3DMap.map_number - 1, 0);
    if (!Clear_Play_Field()) return Fail("Player::Death_Counter - Reset.Refresh FAILED");
  }
  D3DWarp.Reset();
  target_scroll_speed = 6.0f;

  if (!autoplay) {
    // A restart_level of -1 means none is set. Otherwise it overrides the map number, so 5 gives
    // map 4 and 0 or 1 gives map 0. The stored point is cleared before it is read below, so the
    // place of death is not used with the new map.
    if (D3DZones.restart_level != -1) {
      D3DMap.map_number = std::max(D3DZones.restart_level - 1, 0);
      D3DRewind.Clear_Restart_Point();
    }
    Vec3 restart = D3DRewind.Get_Restart_Point();
    // The second ship starts 10 to the side so the two do not share one spot.
    if (p.id == 1) restart.x += 10.0f;
    p.position = restart;
    p.local_position = {restart.x, 0.0f, restart.z};
  } else {
    p.position = p.local_position = {0.0f, 0.0f, 0.0f};
  }
  // This follows both D3DWarp.Reset and the new position, so the distance agrees with where the
  // ship restarts.
  D3DWarp.distance = p.position.y;
  Reset_View_Points();
  p.pitch = 0.0f;
  if (p.flipped) p.flipping = 1;

  if (!D3DSfx.Play(SFX_SHIELDS_UP, false, -2.0f, -2.0f)) return Fail("Player::Death_Counter- D3DSfx.Play() FAILED");
  // Death already refilled the energy for an ordinary restart, so this only catches a record that
  // arrives with exactly 0.
  if (p.energy == 0.0f) p.energy = p.max_energy;
  // A restart costs 40 fuel but leaves at least 100: 200 becomes 160, while 120 and 50 both become
  // 100.
  p.fuel = std::max(p.fuel - 40.0f, 100.0f);
  p.power = 1.0f;
  return 1;
}

// Empties the object lists before the refresh and drops the render queues last, so nothing queued
// for drawing up to then is shown. Only a failed refresh makes it return 0.
int Player::Clear_Play_Field() {
  D3DBricks.Dequeue_All_Bricks();
  D3DBullets.Dequeue_All_Bullets();
  D3DAliens.Dequeue_All_Aliens();
  D3DExplosions.Dequeue_All();
  D3DRings.Dequeue_All_Rings();
  D3DAsteroids.Dequeue_All_Asteroids();
  D3DPowerups.Dequeue_All();
  D3DCollision.Reset();
  D3DMissiles.Dequeue_All();
  if (!D3DReset.Refresh()) return 0;
  D3DRender.Clear_Queues();
  return 1;
}

// Throws out one pod per 0.25 until the list is empty, waiting while the ship's z is below -0.5.
int Player::Eject_Credits(Player_Record &p, float frame_time) {
  if (p.eject_count <= 0 || p.position.z < -0.5f) return 1;
  p.eject_clock -= frame_time;
  if (p.eject_clock > 0.0f) return 1;
  p.eject_clock = kEject_Period;
  // One of four sides, spread a little along the other axis.
  const float spread = static_cast<float>(std::rand() % 4);
  Vec3 side;
  switch (std::rand() % 4) {
  case 0: side = {1.0f, spread, 0.0f}; break;
  case 1: side = {-1.0f, spread, 0.0f}; break;
  case 2: side = {spread, 1.0f, 0.0f}; break;
  default: side = {spread, -1.0f, 0.0f}; break;
  }
  // Taken from the end of the shuffled list, with the index held inside the array.
  const int kind = p.eject_kinds[std::min(p.eject_count - 1, PLAYER_EJECT_KINDS - 1)];
  const Vec3 at = Vec3_Add(p.position, Vec3_Scale(side, 1.75f));
  // The same side vector gives both place and speed: {1, 2, 0} starts the pod 1.75 across and 3.5
  // up from the ship, moving at 3 and 6.
  if (!D3DPowerups.Spawn_Type(kind, at.x, at.y, at.z, side.x * 3.0f, side.y * 3.0f, side.z * 3.0f))
    return Fail("Player::Eject_Credits - Powerups.Spawn_type FAILED");
  if (!D3DSfx.Play(SFX_EJECT_CREDIT, at.x, at.y, at.z)) return Fail("Player::Eject_Credits D3DSfx.Play FAILED");
  // Counted down only once the spawn and the sound have succeeded, so a failure leaves the pod in
  // the list.
  p.eject_count -= 1;
  return 1;
}
