// How aliens die and what they leave: the blast, the debris that flies on for whoever made the kill, the
// pickups they drop, the bonus for wiping out a whole group, and the crates an alien scoops up on its way
// and gives back when it goes. Also how the player's shots see the aliens.
#include "effects/bonus.h"
#include "effects/effect_random.h"
#include "effects/rings.h"
#include "graphics/lights.h"
#include "player/bullets.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/quickshot.h"
#include "player/secret.h"
#include "shell/error_log.h"
#include "shell/language.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"
#include "world/gates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMax_Crates = 49;
constexpr int kInvulnerable_Kind = POWERUP_INVULNERABILITY;
constexpr int kGroup_Bonus = 1000;
// Drop_Powerup compares with a strict greater-than, so a counter standing at 6 earns nothing extra
// and one at 7 does.
constexpr int kQuick_Killer = 6; // kills in quick succession that earn the group's extra prize
constexpr int kSecret_String = 191;

// Accepts only a value that can index a player. A negative killer, or one from PLAYER_COUNT up,
// gets no score popup and no quick-kill count.
bool Player_Killer(int killer) { return killer >= 0 && killer < PLAYER_COUNT; }

// Uses the first player's multiplier whoever made the kill, and the cast drops the fraction: 25
// points at a multiplier of 1.5 show as 37.
int Shown(float points) { return static_cast<int>(points * D3DPlayer.players[0].score_multiplier); }

// Pickups away from the ships' depth drift towards it; at that depth they carry on the alien's way.
Vec3 Drop_Drift(const Alien_Record &a) {
  // The sideways part is drawn again for each pickup, so several dropped by one alien spread out
  // instead of lying on top of each other.
  const float x = 2.0f * Effect_Spread(), y = 2.0f * Effect_Spread();
  // More than 0.2 away in depth, the alien's own motion is left out: from z = -6 the drift in z is
  // 4, from z = 3 it is -4.
  if (std::fabs(a.position.z) > 0.2f) return Vec3{x, y, a.position.z <= 0.0f ? 4.0f : -4.0f};
  return Vec3{a.direction.x + x, a.direction.y + y, 0.0f};
}

// Starts a pickup at the alien's own position. A refused spawn is reported with the caller's text
// and is a failure for the caller too, unlike an unknown kind, which callers skip beforehand.
int Alien_Drop(int kind, const Alien_Record &a, const Vec3 &drift, const char *failure) {
  if (!D3DPowerups.Spawn_Type(kind, a.position.x, a.position.y, a.position.z, drift.x, drift.y, drift.z))
    return Fail(failure);
  return 1;
}

bool Valid_Kind(int kind) { return kind >= 0 && kind < POWERUP_KINDS; }

// The level's kills, with the Black Mambas and the bosses counted apart as well.
void Count_Kill(const Alien_Record &a) {
  D3DStats.Count_Hit(STATS_PAIR_ALIENS);
  if (a.model == ALIENS_BLACK_MAMBA_MODEL) D3DStats.Count_Hit(STATS_PAIR_MAMBAS);
  if (a.boss) D3DStats.Count_Hit(STATS_PAIR_BOSSES);
}

// A plain function with an untyped pointer, so that a bullet target can hold its address. The cast
// is unchecked: the pointer must be the alien field of the same target.
int Tail_Segment_Hit(void *alien, const Vec3 &point, float radius_factor) {
  return D3DAliens.Tail_Segment_Hit(*static_cast<Alien_Record *>(alien), point, radius_factor);
}

int Ray_Hits_Tail_Segment(void *alien, const Vec3 &origin, const Vec3 &direction, float speed, float frame_time,
                          Vec3 *hit_point) {
  return D3DAliens.Ray_Hits_Tail_Segment(*static_cast<Alien_Record *>(alien), origin, direction, speed, frame_time,
                                         hit_point);
}

} // namespace

// Fills one entry per alien in list order and returns how many. At capacity it stops, so aliens
// further down the list are left out. The entries point into the live records, which lets their
// user change energy, killer or score in place, but they may not be used once a record has left
// the list.
int Aliens_Bullet_Targets(Bullet_Alien_Target *out, int capacity) {
  int n = 0;
  for (Alien_Record *a = D3DAliens.head; a && n < capacity; a = a->next) {
    Bullet_Alien_Target &t = out[n++];
    // The caller's array may hold older entries; clearing first keeps a field that is not set
    // below from carrying over.
    t = Bullet_Alien_Target{};
    t.alien = a;
    t.energy = &a->energy;
    t.id = a->id;
    t.solid = a->solid;
    t.invulnerable = a->invulnerable;
    t.force_field_id = a->force_field_id;
    // The hit radii are set for the model scale the aliens' sizes were tuned on.
    t.scale = Aliens_Hit_Scale(*a);
    t.score_value = &a->score_value;
    t.velocity = &a->direction;
    t.shrapnel_proof = a->shrapnel_proof;
    t.explosion_ramp = &a->explosion_ramp;
    t.killing_kind = &a->killing_kind;
    t.killer = &a->killer;
    t.tail_segment_hit = Tail_Segment_Hit;
    t.ray_hits_tail_segment = Ray_Hits_Tail_Segment;
  }
  return n;
}

// Takes one alien through its whole end and clears active as the last step. A failure on the way
// returns early: the alien is then still active, and what was spawned before the failure stays in
// the world.
int Aliens::Death(Alien_Record &a) {
  const Vec3 p = a.position;
  Count_Kill(a);
  // Apart from bosses and Mambas this takes in the boss's children, because Adopt sets
  // no_energy_bar on them.
  const bool shows_score = a.boss || a.model == ALIENS_BLACK_MAMBA_MODEL || a.no_energy_bar;
  if (shows_score && Player_Killer(a.killer) &&
      !D3DBonus.Spawn(Shown(a.score_value), 29, 305 - std::rand() % 64, 0.45f, 0, p))
    return Fail("Aliens::Death - Bonus.Spawn FAILED");

  // A boss gets the large explosion even while attacking. Each random pick adds 0 to 2 to a first
  // sound id, so the three ids of a set must stay next to each other.
  if (!a.boss && a.behaviour == ALIEN_ATTACK) {
    if (!D3DSfx.Play(SFX_SMALL_EXPLOSION1 + std::rand() % 3, p.x, p.y, p.z))
      return Fail("Aliens::Death - D3DSfx.Play(ALIEN_EXPLOSION_SOUND) FAILED");
  } else if (!D3DSfx.Play(SFX_ALIEN_EXPLOSION_1 + std::rand() % 3, p.x, p.y, p.z)) {
    return Fail("Aliens::Frame Move - D3DSfx.Play(ALIEN_EXPLOSION_SOUND) FAILED");
  }

  if (!D3DRings.Spawn({.kind = 29, .size = 0.1f, .colour_map = 17, .colour_index = 58, .position = p}))
    return Fail("Aliens::Death - Rings.Spawn FAILED");
  // Children carry tail effect 5 from Adopt, so they die with this second ring as well.
  if (a.tail_effect == 5 &&
      !D3DRings.Spawn({.kind = 37, .size = 0.1f, .colour_map = 17, .colour_index = 46, .position = p}))
    return Fail("Aliens::Explode - Rings.Spawn FAILED");

  // The debris flies on for whoever made the kill: a player's debris can finish off other aliens, and the
  // debris of an alien nobody shot is hostile.
  const float size = std::fmin(a.contact_size, 2.0f);
  // About 3.33 pieces for each unit of contact size, kept within 5 to 15: size 1 gives 3, raised
  // to 5; size 3 gives 9; size 5 gives 16, cut to 15. Past size 2 the pieces grow in number but no
  // longer in size.
  const int pieces = std::clamp(static_cast<int>(a.contact_size * 3.3333f), 5, 15);
  const int kind = Bullets::Alien_Bullet_Kind(a.alien_type);
  for (int i = 0; i < pieces; ++i) {
    const float dx = Effect_Spread() * 0.1f, dy = Effect_Spread() * 0.1f, dz = Effect_Spread() * 0.1f;
    if (!D3DBullets.Spawn(kind, a.killer, 0, size, 0.5f, p, {dx, dy, dz})) return Fail("Aliens::Death Spawn FAILED");
  }
  // One larger piece follows the scattered ones and keeps a hundredth of the alien's direction, so
  // 6 to 16 pieces are spawned in total.
  if (!D3DBullets.Spawn(kind, a.killer, 0, size * 2.07f, 0.5f, p,
                        {a.direction.x * 0.01f, a.direction.y * 0.01f, a.direction.z * 0.01f}))
    return Fail("Aliens::Death Spawn FAILED");

  // No free light slot only means no flash.
  D3DLights.Flash({.position = {p.x, p.y, p.z - 2.75f},
                   .map = a.tail_ramp,
                   .index = std::rand() % 360,
                   .range = 25.0f,
                   .attenuation1 = 0.5f},
                  {.rise_rate = 20.0f, .fall_rate = 5.0f, .hold_time = 0.0125f});
  if (a.boss && !D3DBullets.Geometric_Bullet(2, BULLET_FLAME, a.killer, 140, 0.75f, p, 0.25f))
    return Fail("Aliens::Death D3DBullets.Geometric_Bullet FAILED");
  if (!Drop_Powerup(a)) return Fail("Aliens::Death Drop Powerup FAILED");

  Raise_Alert(a.killer);
  // Comes after Drop_Powerup, whose group prize reads the same counter. In the other order this
  // kill would count towards its own prize.
  if (Player_Killer(a.killer) && !D3DQuickshot.Increment_Counter(a.killer, p.x, p.y, p.z))
    return Fail("Aliens::Death - Increment_Counter FAILED");
  a.active = 0;
  return 1;
}

// Works through the shield, a Mamba's own prize, the group bonus, the scooped crates and the
// configured drops, and one alien can leave pickups from several of these. A Mamba with a prize
// set returns early and takes no part in the group bonus.
int Aliens::Drop_Powerup(Alien_Record &a) {
  // The shield comes back here, which is why Eject_Crates leaves that kind out: an alien made
  // invulnerable by a scooped crate would otherwise drop two.
  if (a.invulnerable) {
    const Vec3 drift{a.direction.x + 2.0f * Effect_Spread(), a.direction.y + 2.0f * Effect_Spread(), a.direction.z};
    if (!Alien_Drop(kInvulnerable_Kind, a, drift, "Aliens::Drop_Powerup - Spawn_Type FAILED")) return 0;
  }

  if (a.model == ALIENS_BLACK_MAMBA_MODEL && a.drop_kind > 0) {
    // A Mamba names its prize kind itself.
    if (Valid_Kind(a.drop_kind)) {
      // The Mamba's drop_kind is used as it stands, while the common path below takes one off: a
      // value of 3 means kind 3 here and kind 2 there.
      for (int i = 0; i < a.drop_count; ++i) {
        const Vec3 drift{2.0f * Effect_Spread(), 2.0f * Effect_Spread(), a.direction.z};
        if (!Alien_Drop(a.drop_kind, a, drift, "Aliens::Drop_Powerup - Spawn_Type FAILED")) return 0;
      }
    } else {
      D3DError_Log.Error_Printf("Aliens::Drop_Powerup - WARNING ** drop kind %d names no powerup - no drop",
                                a.drop_kind);
    }
    if (!D3DSfx.Play(SFX_LAST_ALIEN, a.position.x, a.position.y, a.position.z))
      return Fail("Alien::Drop_Powerup D3DSfx.Play FAILED");
    if (a.crates_carried > 0 && !Eject_Crates(a)) return Fail("Aliens::Drop_Powerup - Eject_Crates FAILED");
    return 1;
  }

  // A group_id of -1 means no group and must be ruled out before Is_Last_Of_Group, which would
  // treat all ungrouped aliens as one group. Gate_Gone has to agree too, so an empty group alone
  // does not earn the bonus.
  if (!a.boss && a.group_id != -1 && Is_Last_Of_Group(a) && D3DGates.Gate_Gone(a.group_id)) {
    if (!Alien_Drop(POWERUP_FUEL, a, Drop_Drift(a), "Aliens::Drop_Powerup - Spawn_Type FAILED")) return 0;
    if (!D3DSfx.Play(SFX_LAST_ALIEN, a.position.x, a.position.y, a.position.z))
      return Fail("Alien::Drop_Powerup D3DSfx.Play FAILED");
    if (Player_Killer(a.killer) && D3DQuickshot.Get_Counter(a.killer) > kQuick_Killer) {
      if (!Alien_Drop(POWERUP_BOMB, a, Drop_Drift(a), "Aliens::Drop_Powerup - Spawn_Type FAILED") ||
          !Alien_Drop(POWERUP_FUEL, a, Drop_Drift(a), "Aliens::Drop_Powerup - Spawn_Type FAILED"))
        return 0;
      if (!D3DSecret.Game_Secret(D3DString.Get(kSecret_String), SFX_SECRET))
        return Fail("Alien::Drop_Powerup - D3DSecret.Game_Secret FAILED");
    }
    // The plain 1000 goes to player 0 whoever made the kill; the multiplier is applied only to the
    // figure shown below.
    D3DPlayer.Add_Score(0, static_cast<float>(kGroup_Bonus));
    const Vec3 &p = a.position;
    if (!D3DBonus.Spawn(Shown(kGroup_Bonus), 6, 359, 0.5f, 0, p))
      return Fail("Aliens::Drop_Poweurp - Bonus.Spawn FAILED");
  }

  if (a.crates_carried > 0 && !Eject_Crates(a)) return Fail("Aliens::Drop_Powerup - Eject_Crates FAILED");

  if (a.drop_kind == 0) return 1;
  // The same drop_kind comes up on each turn of the loop, so one warning per alien is enough.
  bool warned = false;
  // A kind that is skipped still uses up its turn, so fewer than drop_count pickups may appear.
  for (int i = 0; i < a.drop_count; ++i) {
    // Zero has returned above, so this is never -1. A drop_kind of 4 gives kind 3; a negative one
    // stays below zero, and a random supply type is drawn separately for each pickup.
    int kind = a.drop_kind - 1;
    if (kind < 0) kind = Powerups::Random_Supply_Type();
    // The dual laser is never a dropped prize.
    if (kind == POWERUP_DUAL_LASER) continue;
    if (!Valid_Kind(kind)) {
      if (!warned)
        D3DError_Log.Error_Printf("Aliens::Drop_Powerup - WARNING ** drop kind %d names no powerup - no drop",
                                  a.drop_kind);
      warned = true;
      continue;
    }
    if (!Alien_Drop(kind, a, Drop_Drift(a), "Aliens::Drop_Powerup - Spawn_Type FAILED")) return 0;
  }
  return 1;
}

int Aliens::Eject_Crates(Alien_Record &a) {
  // No more than ALIENS_CRATE_KINDS entries are read, whatever the counter holds.
  const int carried = std::min(a.crates_carried, ALIENS_CRATE_KINDS);
  for (int i = 0; i < carried; ++i) {
    const int kind = a.crate_kinds[i];
    // The shield it took it keeps; a crate of a kind the pickups do not know cannot come back.
    if (kind == kInvulnerable_Kind || !Valid_Kind(kind)) continue;
    if (!Alien_Drop(kind, a, Drop_Drift(a), "Aliens::Eject_Crates - Spawn_Type FAILED")) return 0;
  }
  // Emptied only after the whole load is out, so a second call drops nothing. After a failed spawn
  // the count stands, and another call would start again at the first crate.
  a.crates_carried = 0;
  return 1;
}

int Aliens::Scoop_Crate(Alien_Record &a, int kind) {
  // The count is about to serve as an index, so a negative one is put back to 0.
  if (a.crates_carried < 0) a.crates_carried = 0;
  // With a full load the crate is ignored: the call still succeeds, but there is no sound and no
  // shield.
  if (a.crates_carried >= kMax_Crates) return 1;
  a.crate_kinds[a.crates_carried++] = kind;
  if (!D3DSfx.Play(SFX_SCOOP_CRATE, a.position.x, a.position.y, a.position.z))
    return Fail("Aliens::Scoop_Crate - D3DSfx.Play() FAILED");
  // A boss carries the shield crate like any other crate but does not become invulnerable from it.
  if (!a.boss && kind == kInvulnerable_Kind) {
    a.invulnerable = 1;
    a.shield_phase = 1;
    a.invulnerable_time += 1e8f;
  }
  return 1;
}

// Goes by presence in the list and does not look at active, so a record counts as a member until
// it is unlinked. The alien asked about is left out by its address.
bool Aliens::Is_Last_Of_Group(const Alien_Record &a) const {
  for (const Alien_Record *o = head; o; o = o->next)
    if (o != &a && o->group_id == a.group_id) return false;
  return true;
}

// Takes every other member out of the group while this alien keeps its id. The released ones can
// no longer earn the group bonus, since Drop_Powerup passes over -1.
int Aliens::No_Last_Survivor(Alien_Record &a) {
  if (a.group_id == -1) return 1;
  for (Alien_Record *o = head; o; o = o->next)
    if (o != &a && o->group_id == a.group_id) o->group_id = -1;
  return 1;
}
