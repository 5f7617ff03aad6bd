// What the ship does to others: the laser and its repeat, the bomb, the heat-seeking missile, and the
// muzzle flashes and exhaust jets drawn with the ship.
#include "frontend/finale.h"

#include "effects/effect_random.h"
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/missiles.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kBullet_Laser = 0;
constexpr int kBullet_Bomb = 65;
constexpr float kHeat_Seeker_Period = 5.0f;
// Any value above 0 will do, because Weapon_Flares draws a flash once and then zeroes its timer.
constexpr float kFlare_Time = 0.001f;
constexpr int kRamp_Flare = 26;
constexpr int kRamp_Exhaust = 26;
constexpr float kMuzzle_Offset = 0.522f;

// The vector is passed by value, so scaling it leaves the caller's copy untouched.
Vec3 Max_Component_Scaled(Vec3 v) {
  R3AVuzi.Normalise_Max_Component(v.x, v.y, v.z);
  return v;
}

bool Stats_Block(const Player &) { return D3DStats.showing || D3DStats.pending; }

} // namespace

// Fires the laser, or the bomb when secondary is set. Being unable to fire returns 1 like a shot
// does, since 0 is kept for real failures.
int Player::Fire(Player_Record &p, float frame_time, bool secondary) {
  if (D3DFinale.running || Stats_Block(*this) || D3DGlobals.paused || D3DFreeze.frozen) return 1;
  int sound;
  if (!secondary) {
    // The laser waits until a flip is over; the bomb does not, and takes its direction from the
    // turning hull instead.
    if (p.flipping) return 1;
    // With auto_fire the shots are spaced by fire_clock. Without it the latch set at the end of
    // this method blocks the next shot until something clears it.
    if (p.auto_fire ? p.fire_clock > 0.0f : p.fire_latch) return 1;
    D3DStats.shots_fired += 1;
    if (!Fire_Single_Laser(p, frame_time)) return Fail("Player::Fire - Fire Single Laser FAILED");
    sound = p.dual_laser ? SFX_TRIPLE_SHOT : SFX_SINGLE_SHOT;
    // The missile goes along with a laser shot and has no trigger of its own. It needs more than 5
    // on the clock that Heat_Seeker advances, and its sound replaces the laser's.
    if (p.heat_seeker_armed && p.heat_seeker_clock > kHeat_Seeker_Period) {
      p.heat_seeker_clock = 0.0f;
      const Vec3 &nose = p.hard_points.world[HP_NOSE];
      if (!D3DMissiles.Spawn(0, p.id, 0.01f, nose, {0.0f, p.flipped ? -0.75f : 0.75f, 0.0f})) return 0;
      sound = SFX_HEAT_SEEKER;
    }
  } else {
    Player_Record &wingman = players[1];
    // The wingman's bombs count as ship 0's, so the drop goes ahead when either ship has one.
    const bool wingman_bombs = p.id == 0 && p.clone && wingman.active && wingman.bombs >= 1;
    if (p.bombs < 1 && !wingman_bombs) return 1;
    Vec3 direction{0.0f, p.flipped ? -1.0f : 1.0f, 0.0f};
    // In mid-flip neither straight up nor straight down is right, so the line from tail to nose is
    // used.
    if (p.flipping)
      direction = Max_Component_Scaled(Vec3_Subtract(p.hard_points.world[HP_NOSE], p.hard_points.world[HP_TAIL]));
    // With a target the bomb heads along positive z, and bomb_aim scales how far it carries
    // forward, keeping the sign that flipped gave it.
    if (p.bomb_target) direction = {0.0f, direction.y * p.bomb_aim, 1.0f};
    const Vec3 &nose = p.hard_points.world[HP_NOSE];
    if (!D3DBullets.Spawn(kBullet_Bomb, p.id, 0, p.scale, p.laser_power, nose, direction))
      return Fail("Player::Fire - D3DBullets.Spawn FAILED");
    p.bomb_clock = 0.0f;
    sound = SFX_METEOR_LASER;
    if (!D3DAutoplay.on && !D3DGlobals.cheat_on) {
      // The wingman's stock is spent first, though the bomb leaves from ship 0's nose: with 5
      // each, the first drop leaves the wingman 4. Autoplay and the cheat spend nothing.
      Player_Record &from = wingman_bombs ? wingman : p;
      from.bombs = std::max(from.bombs - 1, 0);
    }
  }
  // Set by both weapons, so dropping a bomb also holds back a laser that is not on auto_fire.
  p.fire_latch = 1;
  if (!D3DSfx.Play(sound, false, -2.0f, -2.0f)) return Fail("Player::Fire D3DSfx.Play() FAILED");
  return 1;
}

// Aims at the nearest alien if there is one, else along the hull from tail to nose.
int Player::Fire_Single_Laser(Player_Record &p, float) {
  Vec3 aim{};
  Vec3 direction;
  if (D3DAliens.Nearest_Targetable_Alien(p.id, aim)) {
    // The aim is held within 1 of the ship's own z, which limits how steeply a shot can lean
    // toward a target far above or below.
    aim.z = std::clamp(aim.z, p.position.z - 1.0f, p.position.z + 1.0f);
    const Vec3 to_aim = Max_Component_Scaled(Vec3_Subtract(aim, p.position));
    // Only z is taken from the aim. With x at 0 and y at full strength, shots tilt toward the
    // target's z but do not turn sideways.
    direction = {0.0f, p.flipped ? -1.0f : 1.0f, to_aim.z};
  } else {
    direction = Max_Component_Scaled(Vec3_Subtract(p.hard_points.world[HP_NOSE], p.hard_points.world[HP_TAIL]));
  }
  const auto shoot = [&](const Vec3 &from) {
    return D3DBullets.Spawn(kBullet_Laser, p.id, 0, 0.55f, p.laser_power, from, direction);
  };
  // Two shots leave the side muzzles in the same direction, and the flare timers are set to match,
  // so Weapon_Flares lights just the muzzles that fired.
  if (p.dual_laser) {
    if (!shoot(p.hard_points.world[HP_LEFT_MUZZLE]) || !shoot(p.hard_points.world[HP_RIGHT_MUZZLE])) return 0;
    p.flare_left = p.flare_right = kFlare_Time;
  } else {
    if (!shoot(p.hard_points.world[HP_NOSE])) return 0;
    p.flare_nose = kFlare_Time;
  }
  return 1;
}

// Keeps the armed flag in step with the time left, even during a freeze, though neither clock
// moves then.
int Player::Heat_Seeker(Player_Record &p, float frame_time) {
  p.heat_seeker_armed = p.heat_seeker_time > 0.0f;
  if (D3DFreeze.frozen) return 1;
  p.heat_seeker_time -= frame_time;
  // An unused seeker dips below 0 each frame and is put back to 0. Its reload clock therefore
  // advances only while time is left.
  if (p.heat_seeker_time < 0.0f) {
    p.heat_seeker_time = 0.0f;
    p.heat_seeker_armed = 0;
  } else {
    p.heat_seeker_clock += frame_time;
  }
  return 1;
}

int Player::Weapon_Flares(Player_Record &p) {
  float red, green, blue;
  // The colour is drawn on each call, flash or not, so this takes one number from std::rand every
  // time.
  if (!Colour_Map::Map_RGB(kRamp_Flare, std::rand() % 360, &red, &green, &blue))
    return Fail("Player::Weapon_Flares - Map_RGB FAILED");
  // The muzzles sit either side of the nose; the flash turns with the ship's roll.
  const float roll = p.roll * kDegrees;
  // At a roll of 0 the muzzles lie 0.522 to either side in x; at 90 degrees the same distance lies
  // in z.
  const float side_x = std::cos(roll) * kMuzzle_Offset, side_z = std::sin(roll) * kMuzzle_Offset;
  const Vec3 &nose = p.hard_points.world[HP_NOSE];
  const auto flash = [&](float &timer, float dx, float dz) {
    if (timer <= 0.0f) return;
    timer = 0.0f; // one frame
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = {nose.x + dx, nose.y, nose.z + dz},
                              .scale = {0.9f * p.scale, 0.9f * p.scale, 0.9f * p.scale},
                              .colour = {red, green, blue},
                              .texture = TEXTURE_SPACE12,
                              .blend_variant = 1,
                              .billboard = 1});
  };
  flash(p.flare_nose, 0.0f, 0.0f);
  flash(p.flare_left, -side_x, -side_z);
  flash(p.flare_right, side_x, side_z);
  return 1;
}

int Player::Render_Exhaust(Player_Record &p) {
  if (!Render_Exhaust_Jet(p, p.hard_points.world[HP_EXHAUST_A]) ||
      !Render_Exhaust_Jet(p, p.hard_points.world[HP_EXHAUST_B]))
    return Fail("Player::Render_Exhaust - Render_Exhaust_Jet FAILED");
  return 1;
}

// Draws one jet as a chain of shrinking puffs, each with a larger, slightly scattered red glow
// over it.
int Player::Render_Exhaust_Jet(Player_Record &p, const Vec3 &exhaust) {
  float red, green, blue;
  // The two ships take their colour half a 360-step ramp apart, at 9 and 189.
  if (!Colour_Map::Map_RGB(kRamp_Exhaust, 9 + p.id * 180, &red, &green, &blue))
    return Fail("Player::Render_Exhaust_Jet - Map_RGB FAILED");
  // The jet streams back from the exhaust away from the nose, longer the harder the ship thrusts.
  const Vec3 back = Vec3_Normalize(Vec3_Subtract(p.hard_points.world[HP_TAIL], p.hard_points.world[HP_NOSE]));
  // A thrust of 15 gives 6 puffs. The clamp keeps 2 at rest and stops at 8, which is reached from
  // a thrust of 20.
  const int puffs = std::clamp(static_cast<int>(p.thrust * 0.4f), 2, 8);
  float size = 0.3f * p.scale;
  Vec3 point = exhaust;
  for (int i = 0; i < puffs; ++i) {
    // The size shrinks before the first puff is drawn, and the sixth is about 0.44 of the starting
    // size. Stepping by half the current size makes neighbouring puffs overlap.
    size *= 0.8726003f;
    point = Vec3_Add(point, Vec3_Scale(back, size * 0.5f));
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = point,
                              .scale = {size, size, size},
                              .colour = {red, green, blue},
                              .texture = TEXTURE_EXPLOSION_0,
                              .blend_variant = 1,
                              .billboard = 1});
    Vec3 glow; // The draws are taken last argument first, the order the recorded games were played with.
    glow.z = point.z + Effect_Spread() * 0.1f;
    glow.y = point.y + Effect_Spread() * 0.1f;
    glow.x = point.x + Effect_Spread() * 0.1f;
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = glow,
                              .scale = {size * 1.6f, size * 1.6f, size * 1.6f},
                              .colour = {red, 0.0f, 0.0f},
                              .texture = TEXTURE_VAPOUR_2,
                              .billboard = 1});
  }
  return 1;
}
