// How aliens shoot: a visible alien decides by chance several times a second, swells to three times its
// size, and at the top of the swell fires the weapon its weapon code picks. Bosses add missiles, bombs and
// rings of children. Every shot goes through the bullets, missiles and mines.
#include "effects/shutters.h"
#include "frontend/alerts.h"
#include "frontend/stats.h"
#include "graphics/collision.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"
#include "world/bomber.h"
#include "world/difficulty.h"
#include "world/map.h"
#include "world/portal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kFire_Check_Period = 1.0f / 6.0f;
constexpr int kChance_Range = 3500;
constexpr int kChance_Cap = 750;
constexpr float kSwell_Rate = 7.0f;
constexpr float kSwell_Factor = 3.0f;
constexpr int kBoss_Weapon = 99;
constexpr int kMamba_Weapon = 0;
constexpr int kMax_Hostile_Shots = 9;
constexpr int kMamba_Extra_Shot_Limit = 8;
constexpr int kMax_Missiles = 2;
constexpr int kMissile_Type = 1;
constexpr float kMissile_Scale = 0.01f;
constexpr float kMine_Size = 0.6f;
constexpr float kChild_Clock = 5.0f;
constexpr int kMax_Children = 4;
constexpr int kCrowded = 10; // aliens in view above which no more children come
// The ring is bounded by the crowd test in Fire alone. Its children are not added to the parent's
// count, so kMax_Children does not limit them.
constexpr int kRing_Children = 8;

// Chance of firing per check by fire class 1..5; any other class takes the first entry.
constexpr int kClass_Chance[6] = {25, 26, 57, 89, 153, 537};

// The smallest child: about the size of a small map alien, in this game's model scale.
constexpr float kChild_Min_Scale = 0.0225f / ALIENS_HIT_SCALE;

bool Valid_Player(int player) { return player >= 0 && player < PLAYER_COUNT; }

Vec3 Scaled(const Vec3 &v, float factor) { return Vec3{v.x * factor, v.y * factor, v.z * factor}; }

// The shot is spawned under the alien's own id. The direction goes on exactly as given and is not
// normalised here, so any scaling is the caller's.
int Alien_Shot(const Alien_Record &a, int kind, int colour_index, float size, float strength, const Vec3 &from,
               const Vec3 &direction, const char *failure) {
  if (!D3DBullets.Spawn(kind, a.id, colour_index, size, strength, from, direction)) return Fail(failure);
  return 1;
}

int Sound(int id, const Vec3 &at, const char *failure) {
  if (!D3DSfx.Play(id, at.x, at.y, at.z)) return Fail(failure);
  return 1;
}

// Aims at player 0 whatever target_player says. It applies no limit of its own: a caller that
// wants one tests D3DMissiles.hostile first.
int Missile_At_Player_One(const Alien_Record &a) {
  const Vec3 d = D3DAliens.Direction_To_Player(a.position, 0);
  if (!D3DMissiles.Spawn(kMissile_Type, a.id, kMissile_Scale, a.position, d))
    return Fail("Aliens::Fire - D3DMissiles.Spawn FAILED");
  return Sound(SFX_HEAT_SEEKER, a.position, "Aliens::Fire - D3DSfx.Play() FAILED");
}

int Fire_Black_Mamba(Alien_Record &a) {
  // Only the sign of the y direction counts, with zero taken as up, so both guns fire straight
  // along the field even while the Mamba drifts sideways.
  const Vec3 along{0.0f, a.direction.y >= 0.0f ? 1.0f : -1.0f, 0.0f};
  for (int gun = 0; gun < 2; ++gun)
    if (!Alien_Shot(a, 62, 0, 0.5f, a.shot_strength, a.hardpoint_world[gun], along,
                    "Aliens::Fire - D3DBullets.Spawn FAILED"))
      return 0;
  if (!Sound(SFX_MINI_BEAM_LASER, a.position, "Aliens::Fire - D3DSfx.Play() FAILED")) return 0;
  // One salvo in ten adds a homing shot. The count of hostile shots is tested again here because
  // the swell takes time after Check_For_Fire made its own test.
  if (D3DBullets.hostile_count < kMamba_Extra_Shot_Limit && std::rand() % 10 == 0) {
    if (!Alien_Shot(a, BULLET_HOMING, 0, 0.6f, a.shot_strength, a.hardpoint_world[0], Scaled(a.direction, a.speed),
                    "Aliens::Fire - D3DBullets.Spawn FAILED") ||
        !Sound(SFX_ALIEN_MISSILE, a.position, "Alien::Fire D3DSfx.Play() FAILED"))
      return 0;
  }
  // The missile Mamba is marked by its green sheen; during a fly-in only the one carrying bombs may fire.
  const bool missile = D3DBomber.fly_in ? a.drop_kind == 8 && std::rand() % 10 == 0
                                        : a.material.specular.g >= 0.9f && D3DMissiles.hostile <= kMax_Missiles;
  return missile ? Missile_At_Player_One(a) : 1;
}

} // namespace

// Decides and arms, but does not shoot: it sets swelling, and Swell calls Fire at the top. Holding
// fire is no failure, so each way out returns 1.
int Aliens::Check_For_Fire(Alien_Record &a, float dt) {
  const float z = a.position.z;
  const bool fly_in = D3DBomber.fly_in != 0;
  // While one of these conditions holds, the clock does not advance, so blocked time does not
  // count towards the next check. An ordinary alien needs z from -15 to 100; a boss or a fly-in
  // lifts the lower limit, but a fly-in also demands a depth within 5 of player one. An alien with
  // an accessory stays silent unless it is a boss.
  if (a.behaviour == ALIEN_PARKED || D3DShutters.Engaged() || D3DBullets.hostile_count >= kMax_Hostile_Shots ||
      D3DFreeze.frozen || !(fly_in || a.boss || z >= -15.0f) || z > 100.0f || D3DPortal.pending ||
      (fly_in && std::fabs(z - Aliens_Player_One().position.z) > 5.0f) || (a.accessory != 0 && !a.boss))
    return 1;
  a.fire_clock += dt;
  if (a.fire_clock < kFire_Check_Period) return 1;
  // Restarting at zero allows one roll per call at most, so a long frame does not bring several.
  a.fire_clock = 0.0f;

  const int fire_class = a.fire_class >= 1 && a.fire_class <= 5 ? a.fire_class : 0;
  // At alert level 2, fire class 1 and difficulty 10 this gives 40 + 26 + 10 = 76. Past 240
  // seconds both doublings apply, for 304, and an attacking alien multiplies that by 4 to 1216,
  // which the cap cuts to 750.
  int chance = 20 * D3DAlerts.slots[0].level + kClass_Chance[fire_class] + D3DDifficulty.Get();
  if (D3DStats.elapsed > 180.0f) chance *= 2;
  if (D3DStats.elapsed > 240.0f) chance *= 2;
  if (a.behaviour == ALIEN_ATTACK) chance *= 4;
  if (chance > kChance_Cap) chance = kChance_Cap;
  // The roll runs from 0 to 3499 and a roll equal to the chance still fires, so the cap means 751
  // in 3500, about 21 percent a check.
  if (std::rand() % kChance_Range > chance) return 1;
  // Without a valid target there is no line to test for bricks; such an alien goes on and is given
  // a target at the end.
  if (Valid_Player(a.target_player)) {
    const Vec3 ship = D3DPlayer.players[a.target_player].position;
    if (D3DCollision.Brick_Obstructs_Target(&a.position, &ship)) return 1;
  }
  a.swelling = 1;
  a.swell_phase = 0;
  // Measured from base_scale and not from the present size: a base of 0.5 peaks at 1.5, and at 7 a
  // second the rise takes about a seventh of a second.
  a.swell_scale = a.base_scale * kSwell_Factor;
  // The weapon code is overwritten at each arming. The Mamba's line comes second, so a Mamba that
  // is also a boss still fires its own guns.
  if (a.boss) a.weapon_code = kBoss_Weapon;
  if (a.model == ALIENS_BLACK_MAMBA_MODEL) a.weapon_code = kMamba_Weapon;
  // Fire aims by this index, so it has to be valid before the swell reaches its top.
  if (!Valid_Player(a.target_player)) a.target_player = D3DPlayer.Pick_Target_Player();
  return 1;
}

// Grows to the peak, fires once, then shrinks to base_scale and clears swelling. A long frame may
// overshoot, so the size is set exactly at both ends.
int Aliens::Swell(Alien_Record &a, float dt) {
  if (!a.swelling) return 1;
  if (a.swell_phase == 0) {
    a.scale_now += dt * kSwell_Rate;
    if (a.scale_now < a.swell_scale) return 1;
    a.scale_now = a.swell_scale;
    // The phase changes before Fire is called, so a failed shot is not tried again on the next
    // call.
    a.swell_phase = 1;
    if (!Fire(a, dt)) return Fail("Aliens::Swell - Fire FAILED");
    return 1;
  }
  a.scale_now -= dt * kSwell_Rate;
  if (a.scale_now <= a.base_scale) {
    a.scale_now = a.base_scale;
    a.swelling = 0;
  }
  return 1;
}

// Picks the weapon by the range of the code. A code outside the ranges, such as a negative one or
// 900, fires nothing and is no error. The boss extras follow whatever the code did.
int Aliens::Fire(Alien_Record &a, float dt) {
  if (D3DGlobals.paused) return 1;
  const Vec3 direction = Direction_To_Player(a.position, a.target_player);
  const int code = a.weapon_code;
  const char *bullet_failed = "Aliens::Fire - D3DBullets.Spawn FAILED";
  if (code == 0) {
    if (!Fire_Black_Mamba(a)) return 0;
  } else if (code >= 1 && code <= 99) {
    // Up to 2 hostile missiles may be out already, so this can add a third. Nine times in ten this
    // range fires nothing here; that includes a boss with code 99, which then relies on the extras
    // further down.
    if (std::rand() % 10 == 0 && D3DMissiles.hostile <= kMax_Missiles && !Missile_At_Player_One(a)) return 0;
  } else if (code >= 100 && code <= 199) {
    if (!Alien_Shot(a, BULLET_DEPTH_CHARGE, 0, 1.0f, a.shot_strength, a.position, Vec3{0.0f, -0.35f, 0.0f},
                    bullet_failed))
      return 0;
  } else if (code >= 200 && code <= 299) {
    // Away from the ships' depth the alien swells and no shot comes, and the call still succeeds.
    // The mines below work the same way within a narrower 0.5.
    if (std::fabs(a.position.z) < 2.0f && !Alien_Shot(a, BULLET_INCENDIARY_BOMB, 0, 1.05f, a.shot_strength, a.position,
                                                      Scaled(direction, 1.0f / 3.0f), bullet_failed))
      return 0;
  } else if (code >= 300 && code <= 399) {
    if (!Sound(SFX_ALIEN_MISSILE, a.position, "Alien::Fire D3DSfx.Play() FAILED") ||
        !Alien_Shot(a, BULLET_HOMING, 0, 0.6f, a.shot_strength, a.position, Scaled(direction, 0.02f), bullet_failed))
      return 0;
  } else if (code >= 400 && code <= 499) {
    if (!Alien_Shot(a, 16, 0, 0.5f, a.shot_strength, a.position, Vec3{0.0f, -1.0f, 0.0f}, bullet_failed) ||
        !Sound(SFX_MINI_BEAM_LASER, a.position, "Aliens::Fire - D3DSfx.Play() FAILED"))
      return 0;
  } else if (code >= 500 && code <= 599) {
    if (!Alien_Shot(a, 17, 0, 0.5f, a.shot_strength, a.position, Scaled(direction, 0.5f), bullet_failed)) return 0;
  } else if (code >= 600 && code <= 699) {
    if (std::fabs(a.position.z) < 0.5f &&
        !D3DMines.Spawn(0, a.id, kMine_Size, a.position, {a.direction.x, a.direction.y, 0.0f}))
      return Fail("Aliens::Fire Mines Spawn FAILED");
  } else if (code >= 700 && code <= 799) {
    if (!Fire_By_Wave_Number(a, dt)) return Fail("Aliens::Fire - Fire By Wave Number FAILED");
  } else if (code >= 800 && code <= 899) {
    if (!Sound(SFX_ALIEN_DRONE_SHOT, a.position, "Alien::Fire D3DSfx.Play(ALIEN_DRONE_SHOT_SOUND) FAILED")) return 0;
    // Picks a player afresh, so this shot may go to another ship than target_player.
    const Vec3 aim = Direction_To_Player(a.position, D3DPlayer.Pick_Target_Player());
    if (!Alien_Shot(a, a.bullet_kind, 0, 0.4f, a.shot_strength, a.position, Scaled(aim, 0.25f),
                    "Aliens::Fire Bullets Spawn FAILED"))
      return 0;
  }
  if (!a.boss) return 1;

  // Only bosses get this far. Each extra has its own roll, so a missile can come on top of a bomb
  // or a ring of children.
  if (D3DMissiles.hostile == 0 && std::rand() % 40 == 0 && !Missile_At_Player_One(a)) return 0;
  if (std::rand() % 3 == 0) a.spare_fire_byte = 1;
  // The bomb needs z below -12 and the ring needs z within 2 of zero, so one call never brings
  // both.
  if (a.position.z < -12.0f && std::rand() % 5 == 0) {
    if (!Alien_Shot(a, BULLET_BOMB, 0, 1.0f, 1.0f, a.position, Direction_To_Player(a.position, 0), bullet_failed) ||
        !Sound(SFX_METEOR_LASER, a.position, "Aliens::Fire - D3DSfx.Play() FAILED"))
      return 0;
  }
  // The crowd is counted before the ring appears, so the ring can carry it past the limit: 9 in
  // view and 8 children make 17.
  if (visible_last_frame < kCrowded && std::fabs(a.position.z) < 2.0f && std::rand() % 5 == 0 &&
      !Spawn_Linear_Child(a, kRing_Children, dt))
    return Fail("Aliens::Fire - Spawn Linear Child FAILED");
  return 1;
}

int Aliens::Fire_By_Wave_Number(Alien_Record &a, float) {
  // Aims at a newly picked player and ignores the alien's target_player.
  const Vec3 d = Direction_To_Player(a.position, D3DPlayer.Pick_Target_Player());
  const char *failed = "Aliens::Fire - D3DBullets.Spawn FAILED";
  const float strength = a.shot_strength;
  // The tens of the map number choose the weapon: map 27 takes case 2. Maps 30 to 39, and those
  // from 90 up, have no case and take the homing shot of the default.
  switch (D3DMap.map_number / 10) {
  case 0: return Alien_Shot(a, BULLET_SHRAPNEL, 0, 0.75f, strength, a.position, Scaled(d, 20.0f / 15.0f), failed);
  case 1: return Alien_Shot(a, 17, 0, 0.5f, strength, a.position, d, failed);
  case 2:
    return Alien_Shot(a, BULLET_INCENDIARY_BOMB, 0, 1.05f, strength, a.position, Scaled(d, 1.0f / 15.0f), failed) &&
           Sound(SFX_ALIEN_DRONE_SHOT, a.position, "Aliens::Fire - D3DSfx.Play() FAILED");
  case 4: return Alien_Shot(a, BULLET_DEPTH_CHARGE, 0, 1.0f, strength, a.position, Vec3{0.0f, -0.35f, 0.0f}, failed);
  case 5: return Alien_Shot(a, 17, 180, 1.0f, strength * 2.0f, a.position, Scaled(d, 0.5f), failed);
  case 6: {
    // Gives 1 to 5, so the aim is scaled by anything from 1/15 to 5/15 and successive shots
    // differ.
    const float n = static_cast<float>(std::rand() % 5 + 1);
    return Alien_Shot(a, 19, 0, 0.5f, strength, a.position, Scaled(d, n / 15.0f), failed);
  }
  case 7: return Alien_Shot(a, 10, 0, 0.5f, strength, a.position, Scaled(d, 8.0f / 15.0f), failed);
  case 8: {
    // Two shots from either side, each aimed from where it starts.
    const int target = D3DPlayer.Pick_Target_Player();
    // The target is picked once, ahead of the loop. Picking it inside could send the two shots at
    // different ships.
    for (float side : {5.0f, -5.0f}) {
      const Vec3 from{a.position.x + side, a.position.y, a.position.z};
      if (!Alien_Shot(a, 18, 0, 0.5f, strength, from, Scaled(Direction_To_Player(from, target), 18.0f / 15.0f), failed))
        return 0;
    }
    return 1;
  }
  default:
    // The sound comes first here, so if it fails no shot is spawned; in case 2 the shot comes
    // first.
    return Sound(SFX_ALIEN_MISSILE, a.position, "Aliens::Fire - D3DSfx.Play() FAILED") &&
           Alien_Shot(a, BULLET_HOMING, 0, 0.6f, strength, a.position, Scaled(d, 0.5f), failed);
  }
}

// Lets a boss release single children over time. The limit of 4 is measured by parent.children,
// which Child raises. While the boss is at a limit or the game is paused, the clock stands still.
int Aliens::Spawn_Child(Alien_Record &a, float dt) {
  if (D3DGlobals.paused || !a.boss || visible_last_frame >= kCrowded || a.children >= kMax_Children) return 1;
  a.child_clock += dt;
  if (a.child_clock <= kChild_Clock) return 1;
  // Restarts whether or not the roll below succeeds, so each stretch of more than 5 seconds gives
  // one chance. A higher difficulty makes a child likelier, and at 0 none comes.
  a.child_clock = 0.0f;
  if (std::rand() % 70000 < D3DDifficulty.Get() && !Child(a)) return Fail("Aliens::Spawn_Child - Child FAILED");
  return 1;
}

namespace {

// Describes a child as a reduced copy of its parent as it is now. Fields not set here keep the
// zero values from the empty braces.
Alien_Spawn_Info Child_Info(const Alien_Record &parent) {
  Alien_Spawn_Info info{};
  info.behaviour = ALIEN_MAMBA_RUN;
  // Children belong to no group, so they neither hold up a group's bonus nor earn one.
  info.group_id = -1;
  info.position = parent.position;
  info.direction = parent.direction;
  info.speed = parent.speed;
  info.spare_effect = parent.spare_effect;
  info.score_value = std::fmax(1.0f, parent.score_value * 0.1f);
  info.boss = 0;
  // Taken from the parent's present energy, so a worn-down boss makes weaker children: 1000 gives
  // a maximum of 40 and a start of 20. At 30 the product is 1.2, cut to 1, and the floor keeps the
  // start at 1 as well.
  info.max_energy_base = std::max(1, static_cast<int>(parent.energy * 0.04f));
  info.energy_base = std::max(1, info.max_energy_base / 2);
  info.scale = std::fmax(kChild_Min_Scale, parent.scale * 0.25f);
  info.tail_ramp = parent.tail_ramp;
  info.colour_index = parent.colour_index;
  info.colour_ramp = parent.colour_ramp;
  info.tail_effect = parent.tail_effect;
  info.tail_count = parent.tail_count;
  info.tail_shrink = parent.tail_shrink;
  info.model = parent.model;
  info.segment_shrink = parent.segment_shrink;
  info.scale_now = std::fmax(0.5f, parent.scale_now * 0.5f);
  info.shot_strength = std::fmax(1.0f, parent.shot_strength * 0.1f);
  info.segments = 1;
  info.drop_count = 1;
  info.path_number = -1;
  info.retreat_after = -1.0f;
  return info;
}

// What every child takes from its parent once it exists.
void Adopt(const Alien_Record &parent, Alien_Record &child) {
  child.no_energy_bar = 1;
  child.material = parent.material;
  std::memcpy(child.effect_colour, parent.effect_colour, sizeof child.effect_colour);
  // Replaces the parent's effects that Child_Info passed on, so this has to run after Spawn has
  // filled the record.
  child.tail_effect = child.spare_effect = child.home_tail_effect = 5;
  // Child_Info asks for one drop, but Drop_Powerup returns at a drop_kind of 0, so no configured
  // drop follows.
  child.drop_kind = 0;
}

} // namespace

// Success does not mean that a child exists. The optional made is cleared first and set only for a
// real child, so a caller who needs one must test it. The parent's count likewise rises only for a
// real child.
int Aliens::Child(Alien_Record &parent, Alien_Record **made) {
  if (made) *made = nullptr;
  Alien_Record *child = nullptr;
  if (!Spawn(Child_Info(parent), &child)) return Fail("Aliens::Spawn_Child - Spawn FAILED");
  // Spawn declines when the aliens it made fill their room: then there is no child to dress.
  if (!child) return 1;
  Adopt(parent, *child);
  parent.children += 1;
  if (made) *made = child;
  return 1;
}

// Sends children out at equal angles from a random start: eight of them stand 45 degrees apart.
// Angles may run past 360, which sine and cosine accept.
int Aliens::Spawn_Linear_Child(Alien_Record &parent, int children, float) {
  if (children < 1) return 1;
  float angle = static_cast<float>(std::rand() % 360);
  // Rolled once for the whole ring, so one ring in twenty attacks together and no ring is mixed.
  const int behaviour = std::rand() % 20 == 0 ? ALIEN_ATTACK : ALIEN_MAMBA_RUN;
  for (int i = 0; i < children; ++i, angle += 360.0f / static_cast<float>(children)) {
    // The ring's children are small plain drones; spawned as model 0 so their box and spin are that model's.
    Alien_Spawn_Info info = Child_Info(parent);
    info.model = 0;
    // An angle of 0 points along y and 90 along x. Each direction is 1.5 long and has no depth
    // part, so the ring stays at the parent's depth.
    info.direction = Vec3{1.5f * std::sin(angle * kDegrees), 1.5f * std::cos(angle * kDegrees), 0.0f};
    // Fire calls this at the top of the swell, when scale_now is three times base_scale. Half of
    // base_scale keeps the children from inheriting the swollen size.
    info.scale_now = parent.base_scale * 0.5f;
    Alien_Record *child = nullptr;
    if (!Spawn(info, &child)) return Fail("Aliens::Spawn_Linear_Child - Child FAILED");
    if (!child) break; // no room for more
    Adopt(parent, *child);
    child->behaviour = behaviour;
    child->retreat_after = 4.0f;
    child->fire_class = 1;
    // The info does not carry base_scale, so it is set here together with scale_now. A later swell
    // of the child starts from this size and returns to it.
    child->base_scale = child->scale_now = parent.base_scale * 0.5f;
    child->swelling = 0;
  }
  // Played once for the ring, however many children found room.
  return Sound(SFX_LINEAR_CHILD, parent.position, "Aliens::Spawn_Linear_Child  - D3DSfx.Play() FAILED");
}
