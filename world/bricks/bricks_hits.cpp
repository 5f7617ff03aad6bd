// Bricks struck by what moves: asteroids, bullets, the player ships, powerups, aliens, mines, missiles
// and blasts, tested in that order against each on-screen brick; deflectors that turn shots; and the
// destruction of a brick with its score, its type's effects, the reactor meltdown and the power-cube
// chain.
#include "world/bricks/bricks.h"

#include "frontend/alerts.h"
#include "frontend/stats.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "player/freeze.h"
#include "player/secret.h"
#include "shell/game_state.h"
#include "shell/language.h"

#include "world/turret.h"

#include "effects/bonus.h"
#include "effects/effect_random.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/scorches.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/sun.h"
#include "player/bullets.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/zones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// These ids are compared with plain int fields such as `type` and `kind`, so a changed value here
// also changes which bricks and shots the special cases below apply to.
constexpr int kShield_Mount = 196;
constexpr int kBomb = 56;
constexpr int kBomb_Kind = 65, kShrapnel_Kind = 20, kLaser_Kind = 0, kBeam_Kind = 22;
constexpr int kStats_Powerup = 19;
constexpr float kMulti_Kill_Points = 50000.0f;
constexpr float kSpecial_Bonus = 25000.0f;
// A large negative number, so that the count of destroyed targets, which goes up by one per brick,
// does not meet the level's total a second time and pay the bonus again.
constexpr int kAlready_Given = -9999999;

Vec3 Bricks_Add(const Vec3 &a, const Vec3 &b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Bricks_Scale(const Vec3 &a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
// The braces evaluate left to right, so the three draws are made in x, y, z order. Recorded games
// depend on the random sequence, so neither the number nor the order of draws may change.
Vec3 Spread3(float s) { return Vec3{Effect_Spread() * s, Effect_Spread() * s, Effect_Spread() * s}; }

// The limits are inclusive: a point lying exactly on a face counts as inside.
bool Bricks_Inside(const Vec3 &p, const Vec3 &lo, const Vec3 &hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Two boxes overlap only if their spans meet on all three axes. Spans that merely touch count as
// meeting.
bool Bricks_Overlap(const Vec3 &a_min, const Vec3 &a_max, const Vec3 &b_min, const Vec3 &b_max) {
  return a_min.x <= b_max.x && a_max.x >= b_min.x && a_min.y <= b_max.y && a_max.y >= b_min.y && a_min.z <= b_max.z &&
         a_max.z >= b_min.z;
}

// The brick's mesh struck along a ray no farther than `reach` from the origin.
bool Mesh_Hit(const Brick_Record &b, const Vec3 &origin, const Vec3 &direction, float reach, Vec3 *hit = nullptr) {
  float along = 0.0f;
  Vec3 point{0.0f, 0.0f, 0.0f};
  if (!Collision::Ray_Intersect(D3DMesh.GetMesh(b.type), &b.world_matrix, &origin, &direction, &along, &point))
    return false;
  // Squares are compared, which saves a root. The product is taken in double because a caller
  // passes 1e30 as "no limit", and its square, 1e60, would not fit in a float.
  if (Collision::Distance_Squared_V(&origin, &point) > static_cast<double>(reach) * reach) return false;
  // `hit` is written only on success, so a default the caller put there survives a miss.
  if (hit) *hit = point;
  return true;
}

// Hit sounds and the like are for a game someone plays, not for the program playing itself.
bool Audible() { return !Game_State::Attract_Play(); }

int Play_At(int id, const Vec3 &p) { return D3DSfx.Play(id, p.x, p.y, p.z); }

// Picks one of three neighbouring sound ids, so the three alien explosion sounds must stay
// consecutive in the enumeration.
int Random_Explosion_Sound() { return SFX_ALIEN_EXPLOSION_1 + std::rand() % 3; }

// A small spark: a bullet of the player's side in a random colour.
int Spark(int kind, const Vec3 &at, float spread, float direction_spread, float size, float strength) {
  // Position is drawn before direction and both before the colour; keep this order for the sake of
  // recorded games.
  const Vec3 p = Bricks_Add(at, Spread3(spread));
  const Vec3 d = Spread3(direction_spread);
  return D3DBullets.Spawn(kind, 0, std::rand() % 360, size, strength, p, d);
}

// Pieces of a brick's destruction; each logs its own failure.
bool Effect_Rings(const Vec3 &p, int kind, int index) {
  if (D3DRings.Spawn({.kind = kind, .size = 0.1f, .colour_map = 17, .colour_index = index, .position = p})) return true;
  D3DError_Log.Error_Printf("Bricks::Explode - Rings.Spawn FAILED");
  return false;
}

bool Shrink_Away(Bricks &bricks, Brick_Record &b) {
  if (bricks.Start_Shrink(b)) return true;
  D3DError_Log.Error_Printf("Bricks::Explode - Start_Shrink FAILED");
  return false;
}

bool Effect_Spark(const Vec3 &p, int kind, float spread, float direction_spread, float size, float strength) {
  if (Spark(kind, p, spread, direction_spread, size, strength)) return true;
  D3DError_Log.Error_Printf("Bricks::Explode - Bullets.Spawn FAILED");
  return false;
}

// Stars thrown out in the plane of the play-field, `step_degrees` apart.
bool Star_Burst(const Brick_Record &b, const Vec3 &p, int count, float step_degrees) {
  // Angle 0 points along +y and grows towards +x. Six stars at 60 degrees close a full circle,
  // while five at 30 degrees make a fan from 0 to 120.
  for (int k = 0; k < count; ++k) {
    const float a = static_cast<float>(k) * step_degrees * kDegrees;
    if (!D3DBullets.Spawn(BULLET_STAR_BURST, b.unique_id, 0, 1.0f, 1.0f, p, {std::sin(a), std::cos(a), 0.0f})) {
      D3DError_Log.Error_Printf("Bricks::Explode - Bullets.Spawn FAILED");
      return false;
    }
  }
  return true;
}

} // namespace

// Runs every test for one brick and returns 0 when a step fails. `destroyed` is a separate result
// of each test: once it is set the remaining lists are skipped, so a brick that has burst is not
// struck again in the same call.
int Bricks::Collision(Brick_Record &b, float dt) {
  // A brick that carries a turret is hit where the turret sits.
  if (b.turret_id > 0 && !D3DTurret.Grab_Matrix(b.turret_id, &b.world_matrix, 0)) b.turret_id = -1;
  // Bricks that no longer collide are a success, not a failure. Explode clears this flag when a
  // brick goes for good.
  if (!b.collidable) return 1;
  bool destroyed = false;
  if (!Asteroid_Hits(b, destroyed) || destroyed) return destroyed ? 1 : 0;
  if (b.takes_bullets && (!Bullet_Hits(b, dt, destroyed) || destroyed)) return destroyed ? 1 : 0;
  if (!b.crate && b.ship_solid && (!Ship_Hits(b, dt, destroyed) || destroyed)) return destroyed ? 1 : 0;
  // There is no `destroyed` here because powerups are only pushed out of the brick and do not wear
  // it.
  if (!Powerup_Hits(b)) return 0;
  if (!Alien_Hits(b, dt, destroyed) || destroyed) return destroyed ? 1 : 0;
  if (!Mine_Hits(b, dt, destroyed) || destroyed) return destroyed ? 1 : 0;
  if (!Missile_Hits(b, dt, destroyed) || destroyed) return destroyed ? 1 : 0;
  if (!Explosion_Hits_Brick(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Collision - Explosion Hits Brick FAILED");
    return 0;
  }
  return 1;
}

// The brick loses the damage; at none left it is destroyed and bursts as a collision kill.
int Bricks::Wear(Brick_Record &b, float damage, bool &destroyed) {
  // Running out of energy is not a failure: 1 is returned for a worn brick and for a burst one, so
  // the caller must look at `destroyed`. Cause 4 is neither player (0 or 1), so Explode gives no
  // score. Damage 3 on energy 5 leaves 2; damage 5 or more leaves exactly 0.
  b.energy -= damage;
  if (b.energy > 0.0f) return 1;
  b.energy = 0.0f;
  destroyed = true;
  if (!Explode(b, 4)) {
    D3DError_Log.Error_Printf("Bricks::Collision - Explode FAILED");
    return 0;
  }
  return 1;
}

// Tests boxes only, even for bricks with precise collision. Nothing marks the asteroid as spent,
// so it wears the brick again on each call in which the two still overlap.
int Bricks::Asteroid_Hits(Brick_Record &b, bool &destroyed) {
  for (int i = 0; i < traffic.asteroid_count; ++i) {
    Brick_Asteroid &a = traffic.asteroids[i];
    if (!Bricks_Overlap(a.box_min, a.box_max, b.world_min, b.world_max)) continue;
    // Comes before the invulnerability check, so an indestructible brick stops the asteroid as
    // well.
    a.motion = 0.0f;
    if (b.invulnerable) continue;
    if (!Wear(b, a.damage, destroyed)) return 0;
    if (destroyed) return 1;
  }
  return 1;
}

// Sorts the bullets by the lowest y of their coming step, so that Bullet_Hits can find those near
// a brick by binary search. Call it once the bullet list is set and before the bricks are tested,
// with the same `dt`, since both sides work out the step from it.
void Bricks::Index_Traffic(float dt) {
  const int count = traffic.bullet_count;
  indexed_bullets_ = traffic.bullets;
  indexed_count_ = count;
  bullet_index_.resize(static_cast<std::size_t>(count));
  bullet_low_y_.resize(static_cast<std::size_t>(count));
  // The working array is a member so that its storage is kept from one call to the next.
  std::vector<float> &low = bullet_low_by_number_;
  low.resize(static_cast<std::size_t>(count));
  bullet_reach_y_ = 0.0f;
  for (int i = 0; i < count; ++i) {
    const Brick_Bullet &s = traffic.bullets[i];
    const float step_y = 2.0f * dt * s.speed * s.direction.y;
    // The low end of the step's y span. A bullet at y 10 moving by -3 gets 7; one moving by +3
    // gets 10, as it starts at its lowest point.
    low[static_cast<std::size_t>(i)] = s.position.y + (step_y < 0.0f ? step_y : 0.0f);
    // The longest vertical step of any bullet. No bullet's span rises more than this above its low
    // end, which is what lets the search work with the low ends alone.
    bullet_reach_y_ = std::fmax(bullet_reach_y_, std::fabs(step_y));
    bullet_index_[static_cast<std::size_t>(i)] = i;
  }
  // Bullets with equal low ends may come out in either order; this does no harm, because
  // Bullet_Hits puts its candidates back into list order.
  std::sort(bullet_index_.begin(), bullet_index_.end(),
            [&low](int a, int c) { return low[static_cast<std::size_t>(a)] < low[static_cast<std::size_t>(c)]; });
  // The low ends are copied out in sorted order, so entry i here belongs to bullet
  // bullet_index_[i] and the search can run on a plain array of floats.
  for (int i = 0; i < count; ++i)
    bullet_low_y_[static_cast<std::size_t>(i)] =
        low[static_cast<std::size_t>(bullet_index_[static_cast<std::size_t>(i)])];
}

// Narrows the bullets down with ever costlier tests (y index, flags, box of the step, ray, mesh)
// and passes each strike to Bullet_Hit. It stops at the shot that destroys the brick, leaving
// later bullets free to strike something else.
int Bricks::Bullet_Hits(Brick_Record &b, float dt, bool &destroyed) {
  // Bullets spawned by these hits (a bomb's shrapnel) are not tested against the brick they came from.
  const int count = traffic.bullet_count;
  // The index holds only for the array and count it was built from. If either has changed, or
  // nothing was indexed, every bullet is tested in turn, with the same rules for a strike.
  const bool indexed = !bullet_index_.empty() && indexed_bullets_ == traffic.bullets && indexed_count_ == count;
  int listed = count;
  if (indexed) {
    // Only the bullets whose step can reach the brick's y span, taken in list order: a bullet that
    // strikes is touched and no later brick tests it, so positions that hits change do not matter.
    const auto from = std::lower_bound(bullet_low_y_.begin(), bullet_low_y_.end(), b.world_min.y - bullet_reach_y_);
    // With a longest step of 3 and a brick from y 12 to 20, the low ends from 9 to 20 are taken. A
    // bullet at 10 rising to 13 is therefore found, though its low end is under the brick. Some
    // candidates may still miss; the tests below drop them.
    const auto to = std::upper_bound(from, bullet_low_y_.end(), b.world_max.y);
    candidates_.clear();
    for (auto it = from; it != to; ++it)
      candidates_.push_back(bullet_index_[static_cast<std::size_t>(it - bullet_low_y_.begin())]);
    // Back to list order, so that shots strike in the same order as in a plain scan. The order
    // matters because the shot that empties the brick decides who scores and ends the loop.
    std::sort(candidates_.begin(), candidates_.end());
    listed = static_cast<int>(candidates_.size());
  }
  for (int n = 0; n < listed; ++n) {
    Brick_Bullet &s = traffic.bullets[indexed ? candidates_[static_cast<std::size_t>(n)] : n];
    // A shot that has touched one brick is not tested again while the flag stands, and a brick is
    // not hit by shots it fired itself.
    if (!s.active || s.brick_touched || s.owner == b.unique_id) continue;
    // Beams pass through the bricks that carry their emitters.
    if (s.kind == kBeam_Kind && b.force_field_id >= 0) continue;
    // A strike needs the step ahead to reach the box: most bullets fail the cheap box test of that step.
    const float reach = 2.0f * dt * s.speed;
    // The far end of the step, twice the distance covered in `dt`. The margin catches a brick the
    // shot would otherwise enter between two calls.
    const Vec3 ahead = Bricks_Add(s.position, Bricks_Scale(s.direction, reach));
    if (std::fmax(s.position.x, ahead.x) < b.world_min.x || std::fmin(s.position.x, ahead.x) > b.world_max.x ||
        std::fmax(s.position.y, ahead.y) < b.world_min.y || std::fmin(s.position.y, ahead.y) > b.world_max.y ||
        std::fmax(s.position.z, ahead.z) < b.world_min.z || std::fmin(s.position.z, ahead.z) > b.world_max.z)
      continue;
    if (!Ray_Meets_Box(s.position, s.direction, b.world_min, b.world_max)) continue;
    // If the far end is outside the box and the ray from there still meets it, the box lies beyond
    // this step, and the strike is left for a later call. If the far end is inside, or the ray
    // from it no longer meets the box, the step enters or crosses the brick.
    if (!Bricks_Inside(ahead, b.world_min, b.world_max) && Ray_Meets_Box(ahead, s.direction, b.world_min, b.world_max))
      continue;
    // Bricks with precise collision need a strike on the mesh too, since a shot can pass through
    // an empty part of their box.
    if (b.precise_collision && !Mesh_Hit(b, s.position, s.direction, reach)) continue;
    if (!Bullet_Hit(b, s, destroyed)) return 0;
    if (destroyed) return 1;
  }
  return 1;
}

// Handles one strike in a fixed order: special effects, damage, then deflection, or surface
// effects followed by destruction or a bounce. The specials must come before the damage, because
// they can empty a power cube and raise its points before Explode pays them out.
int Bricks::Bullet_Hit(Brick_Record &b, Brick_Bullet &s, bool &destroyed) {
  const bool player_shot = s.owner == 0 || s.owner == 1;
  // Set before anything can return, so the shot counts as used whatever the rest of the strike
  // does.
  s.brick_touched = 1;
  // Only the players' laser shots count as hits, and only on bricks that can be harmed.
  if (!b.invulnerable && s.kind == kLaser_Kind && player_shot) stats_hits += 1;

  if (!Bullet_Specials(b, s, player_shot)) return 0;
  Take_Bullet_Damage(b, s);
  // A deflector is done here: the shot is turned and goes on, with no burst, bounce or destruction
  // check. The comma expression logs the failure and then yields 0.
  if (b.deflector) return Deflect(b, s) ? 1 : (D3DError_Log.Error_Printf("Bricks::Collision - Deflect FAILED"), 0);

  int face = FACE_NONE;
  bool spent = false;
  if (!Bullet_Strikes_Surface(b, s, face, destroyed, spent)) return 0;
  // The shot ended at the surface, and Bullet_Strikes_Surface has already destroyed the brick if
  // it was used up. Going on would explode it twice.
  if (spent) return 1;
  if (!D3DExplosions.Explode(EXPLOSION_BURST, 2, 3, 0.667f, s.position)) {
    D3DError_Log.Error_Printf("Bricks::Bullet  - Explode FAILED");
    return 0;
  }
  if (s.kind == kLaser_Kind)
    D3DLights.Flash({.position = s.position,
                     .map = s.explosion_ramp,
                     .index = std::rand() % 360,
                     .range = 25.0f,
                     .attenuation0 = 1.0f},
                    {.rise_rate = 20.0f, .fall_rate = 5.0f, .hold_time = 0.0125f});
  if (s.owner < 4 && b.shot_start) b.moving = 1;
  // The exact comparison with zero is sound because Take_Bullet_Damage sets a spent brick's energy
  // to 0 rather than leaving it negative. The shot's owner is passed as the cause, so owners 0 and
  // 1 get the points.
  if (b.energy == 0.0f && !b.invulnerable) {
    s.active = 0;
    destroyed = true;
    if (!Explode(b, s.owner)) {
      D3DError_Log.Error_Printf("Bricks::Collision - Explode FAILED");
      return 0;
    }
    return 1;
  }
  // A rebound brick reflects every shot whose face is known. Other bricks reflect only shots that
  // bounce by themselves, and not from the underside (the lowest y).
  const bool reflects = b.rebound || (s.bounce && face != FACE_MIN_Y);
  if (reflects && face != FACE_NONE) {
    // Only the component across the struck face is reversed: direction (0.6, 0.8, 0) on the top or
    // bottom becomes (0.6, -0.8, 0).
    if (face == FACE_MAX_Y || face == FACE_MIN_Y)
      s.direction.y = -s.direction.y;
    else if (face == FACE_MAX_X || face == FACE_MIN_X)
      s.direction.x = -s.direction.x;
    else
      s.direction.z = -s.direction.z;
    s.attracts = 0;
    // Marks the shot as reflected; the `keep` test below reads this to let it live on after a
    // rebound brick.
    s.brick_fixture = 1;
  }
  s.fall_time = 0.0f;
  // Flattens the path towards the play-field, so a depth component of 0.7 becomes 0.2. It is
  // applied whether or not the shot was reflected.
  s.direction.z *= 0.2857143f;
  if (Audible()) {
    // The reactor's extra burst sits inside the audible check, so it is left out along with the
    // sound when the program plays itself.
    if (b.type == BRICK_REACTOR) {
      if (!D3DExplosions.Explode(EXPLOSION_BURST_HAZE_TRAIL, 1, s.explosion_ramp, 1.0f, s.position)) {
        D3DError_Log.Error_Printf("Bricks::Bullet  - Explode FAILED");
        return 0;
      }
    }
    if (!Play_At(b.type == BRICK_REACTOR ? 78 : s.hit_sound, s.position)) {
      D3DError_Log.Error_Printf("Bricks::Collision - D3DSfx.Play FAILED");
      return 0;
    }
  }
  // Decides whether the shot lives on. A rebound brick keeps a shot marked as reflected; any other
  // brick keeps one that bounces, except at its underside. With no known face the shot ends in
  // either case, and a precise brick reports a face only for hits near its lowest z.
  const bool keep = b.rebound ? s.brick_fixture : s.bounce;
  const bool underside = !b.rebound && s.bounce && face == FACE_MIN_Y;
  if (!keep || underside || face == FACE_NONE) s.active = 0;
  return 1;
}

// What a shot does beyond wearing the brick: a power cube taken by shrapnel (several with one bomb is a
// multi-kill), a bomb bursting into shrapnel, a switch turned.
int Bricks::Bullet_Specials(Brick_Record &b, Brick_Bullet &s, bool player_shot) {
  // Shrapnel empties a cube outright, whatever its energy. The check for energy above zero keeps a
  // second fragment from counting the same cube again.
  if (b.type == BRICK_POWER_CUBE && b.energy > 0.0f && player_shot && s.kind == kShrapnel_Kind) {
    b.energy = 0.0f;
    // The slot follows the number of cubes left, held within 0 to 7: with 3 left it is slot 2,
    // with 12 left it is slot 7, and with none it is slot 0.
    const int index = num_power_cubes - 1 < 0 ? 0 : num_power_cubes - 1 > 7 ? 7 : num_power_cubes - 1;
    int same = 0;
    // Fragments that share a spawn clock are taken as one bomb's. The matches are counted before
    // this cube's own clock is stored, or every cube would match itself.
    for (int clock : stats_cube_clocks)
      if (clock == s.spawn_clock) same += 1;
    stats_cube_clocks[index] = s.spawn_clock;
    if (same > 0) {
      // One bomb's shrapnel took several cubes.
      b.points = kMulti_Kill_Points;
      // The second cube of a bomb finds one match and adds 2, which makes up for the first cube,
      // not counted at the time. The announcement is made for that second cube only.
      stats_multi_kills += same + 1;
      if (same == 1 && !D3DSecret.Game_Secret(D3DString.Get(192), SFX_REPLAY)) {
        D3DError_Log.Error_Printf("Bricks::Collision - D3DSecret.Game Secret FAILED");
        return 0;
      }
    }
  }
  // The shrapnel inherits the bomb's owner, so cubes it takes and bricks it destroys are credited
  // to the same player.
  if (s.kind == kBomb_Kind) {
    if (!D3DBullets.Geometric_Bullet(0, kShrapnel_Kind, s.owner, 0, 0.3f, s.position, 1.0f)) {
      D3DError_Log.Error_Printf("D3DBricks.Collision D3DBullets.Geometric_Bullet FAILED");
      return 0;
    }
    if (b.type == BRICK_POWER_CUBE && b.position.z > 0.0f) {
      b.points = kMulti_Kill_Points;
      if (!D3DSecret.Game_Secret(D3DString.Get(317), SFX_REPLAY)) {
        D3DError_Log.Error_Printf("Bricks::Collision - D3DSecret.Game Secret FAILED");
        return 0;
      }
    }
  }
  // The switch turns its whole group on or off. Resetting the timer locks it until the timer
  // passes 0.5 again, so a stream of shots does not flip it back at once.
  if (b.type == BRICK_SWITCH && b.active && b.switch_timer > 0.5f) {
    group_table[b.group_index] = group_table[b.group_index] ? 0 : 1;
    if (!Play_At(SFX_SWITCH, b.position)) {
      D3DError_Log.Error_Printf("Bricks::Collision - D3DSfx.Play FAILED");
      return 0;
    }
    b.switch_timer = 0.0f;
  }
  return 1;
}

// The shot's damage: shrapnel barely scratches the shields and spares the reactor and its mount, and a
// shield still standing covers what lies inside it.
void Bricks::Take_Bullet_Damage(Brick_Record &b, Brick_Bullet &s) {
  // The checks run in order and later ones win: a covering shield sets the damage to 0 even where
  // shrapnel was given 1. The outer shield covers the inner one, and the inner one covers the
  // reactor.
  if (!b.invulnerable) {
    // Fractions are dropped, so a strength of 2.7 takes 2 and one of 0.9 takes nothing.
    float damage = std::trunc(s.strength);
    if (s.kind == kShrapnel_Kind) {
      if (b.type == BRICK_SHIELD_OUTER || b.type == BRICK_SHIELD_INNER) damage = 1.0f;
      if (b.type == BRICK_REACTOR || b.type == kShield_Mount) damage = 0.0f;
    }
    if (b.type == BRICK_SHIELD_INNER && Shield_Stands(BRICK_SHIELD_OUTER)) damage = 0.0f;
    if (b.type == BRICK_REACTOR && Shield_Stands(BRICK_SHIELD_INNER)) damage = 0.0f;
    b.energy -= damage;
    // The kind of shot is kept for Explode, which uses it to decide whether a reactor goes or a
    // power cube goes instead. This also runs for a cube that Bullet_Specials has already emptied.
    if (b.energy <= 0.0f) {
      b.energy = 0.0f;
      b.killing_bullet_kind = s.kind;
    }
  }
}

// The shot is set on the face (box-tested bricks) or the mesh point it struck, with its rings and burst.
// `spent` when the shot ends there: it struck no face, or from point-blank range.
int Bricks::Bullet_Strikes_Surface(Brick_Record &b, Brick_Bullet &s, int &face, bool &destroyed, bool &spent) {
  // Box bricks take the struck face from the box. Mesh bricks take the point from the mesh and
  // know only one face, the one at the lowest z, nearest the camera.
  if (!b.precise_collision) {
    const Vec3 entry = Collision::Struck_Face(b.world_min, b.world_max, s.position, s.direction, &face);
    if (face == FACE_NONE || s.flown < 1.0f) {
      s.active = 0;
      spent = true;
      // A point-blank shot that used up the brick still destroys it.
      if (b.energy == 0.0f && !b.invulnerable) {
        destroyed = true;
        if (!Explode(b, s.owner)) {
          D3DError_Log.Error_Printf("Bricks::Collision - Explode FAILED");
          return 0;
        }
      }
      return 1;
    }
    // The shot is put just outside the brick, so that its effects are not buried and a reflected
    // shot does not start inside. The lowest z and lowest y faces use a fixed gap of 0.1; the
    // others step back a hundredth of the direction.
    if (face == FACE_MIN_Z)
      s.position = Vec3{s.position.x, s.position.y, b.world_min.z - 0.1f};
    else if (face == FACE_MIN_Y)
      s.position = Vec3{s.position.x, b.world_min.y - 0.1f, s.position.z};
    else
      s.position = Bricks_Add(entry, Bricks_Scale(s.direction, -0.01f));
    if (face == FACE_MIN_Z &&
        !D3DRings.Spawn({.kind = 2, .size = 0.1f, .colour_map = s.explosion_ramp, .position = s.position})) {
      D3DError_Log.Error_Printf("Bricks::Collision -- Rings Spawn FAILED");
      return 0;
    }
    // Rings on the top or the underside are turned a quarter about the x axis, one way or the
    // other, so that they lie flat against the face.
    if (s.owner < 4 && (face == FACE_MAX_Y || face == FACE_MIN_Y) &&
        !D3DRings.Spawn(
            {.kind = 2, .size = 0.01f, .colour_map = 31, .colour_index = std::rand() % 360, .position = s.position},
            {.start_angle = face == FACE_MIN_Y ? -90.0f : 90.0f, .axis = {1.0f, 0.0f, 0.0f}})) {
      D3DError_Log.Error_Printf("Bricks::Collision -- Rings Spawn FAILED");
      return 0;
    }
  } else {
    // The shot's own position serves as the fallback: if the mesh search finds nothing, `hit`
    // keeps it and the effects still have a place.
    Vec3 hit = s.position;
    Mesh_Hit(b, s.position, s.direction, 1e30f, &hit);
    // Hits within 0.1 of the brick's lowest z count as being on its front. Anything deeper leaves
    // `face` at FACE_NONE, so the shot cannot be reflected and ends.
    if (hit.z - b.world_min.z < 0.1f) {
      face = FACE_MIN_Z;
      if (!D3DRings.Spawn({.kind = 40,
                           .size = 0.1f,
                           .colour_map = 31,
                           .colour_index = std::rand() % 360,
                           .position = {hit.x, hit.y, b.world_min.z - 0.1f}})) {
        D3DError_Log.Error_Printf("Bricks::Collision - Rings.Spawn FAILED");
        return 0;
      }
    }
    if (!D3DExplosions.Explode(EXPLOSION_BURST, 1, 31, 0.667f, hit)) {
      D3DError_Log.Error_Printf("Bricks::Bullet  - Explode FAILED");
      return 0;
    }
    s.position = Bricks_Add(hit, Bricks_Scale(s.direction, -0.1f));
  }
  return 1;
}

// Sends the shot out in a direction set by the deflector's own rotation; the direction it came in
// by plays no part. At a rotation angle of 90 the turn is zero and the shot leaves along -x.
int Bricks::Deflect(Brick_Record &b, Brick_Bullet &s) {
  const Gpu_Matrix turn = Mat_Rotation_Axis(b.rotation_axis, (90.0f - b.rotation_angle) * kDegrees);
  Vec3 d = Vec3_Transform_Normal(Vec3{-1.0f, 0.0f, 0.0f}, turn);
  d.y = -d.y;
  s.direction = d;
  const float half_width = 0.5f * (b.world_max.x - b.world_min.x);
  // The shot restarts from the brick's centre, moved half the brick's width along the new
  // direction: 2 units out for a width of 4. It keeps its own depth as the base rather than the
  // brick's.
  s.position = Bricks_Add(Vec3{b.position.x, b.position.y, s.position.z}, Bricks_Scale(d, half_width));
  D3DLights.Flash({.position = {b.position.x, b.position.y, b.position.z - 5.0f},
                   .map = 17,
                   .index = 195,
                   .range = 25.0f,
                   .attenuation0 = 1.0f},
                  {.rise_rate = 20.0f, .fall_rate = 5.0f, .hold_time = 0.0125f});
  if (!D3DSfx.Play(SFX_DEFLECTOR, b.position.x, b.position.y, b.position.z)) {
    D3DError_Log.Error_Printf("Bricks::Deflect - D3DSfx.Play FAILED");
    return 0;
  }
  if (!D3DRings.Spawn({.kind = 1, .size = 0.8f, .colour_map = 17, .colour_index = 195, .position = b.position})) {
    D3DError_Log.Error_Printf("Bullets::Lifespan - Rings.Spawn FAILED");
    return 0;
  }
  return 1;
}

// Walls kill: the ships' own guards (restart shield, invulnerability) do not protect against a brick.
int Bricks::Ship_Hits(Brick_Record &b, float dt, bool &destroyed) {
  // The box overlap is only a first filter. The strike is decided by the ship's hard points, its
  // centre and a point half a unit to each side.
  for (int id = 0; id < PLAYER_COUNT; ++id) {
    Player_Record &p = D3DPlayer.players[id];
    if (!p.active || !Bricks_Overlap(p.box_min, p.box_max, b.world_min, b.world_max)) continue;
    Vec3 points[HARD_POINT_COUNT + 3];
    for (int k = 0; k < HARD_POINT_COUNT; ++k)
      points[k] = p.hard_points.world[k];
    points[HARD_POINT_COUNT] = p.position;
    points[HARD_POINT_COUNT + 1] = Vec3{p.position.x - 0.5f, p.position.y, p.position.z};
    points[HARD_POINT_COUNT + 2] = Vec3{p.position.x + 0.5f, p.position.y, p.position.z};
    // The thrust is held between 1 and 20 so that a ship at rest still has some reach in the mesh
    // test and a fast one does not strike from too far off.
    const float thrust = p.thrust < 1.0f ? 1.0f : p.thrust > 20.0f ? 20.0f : p.thrust;
    bool hit = false;
    for (const Vec3 &point : points) {
      if (b.precise_collision)
        hit = Mesh_Hit(b, point, p.motion, 2.0f * thrust * dt);
      else
        hit =
            Bricks_Inside(point, b.world_min, b.world_max) && Ray_Meets_Box(point, p.motion, b.world_min, b.world_max);
      if (hit) break;
    }
    if (!hit) continue;
    // An indestructible brick kills the ship and takes no harm itself; the loop goes on to the
    // next ship.
    if (b.invulnerable) {
      p.energy = 0.0f;
      continue;
    }
    // A reactor that still has power cubes, or more than 5 energy, kills outright instead of
    // taking the usual 4.
    const bool live_reactor = b.type == BRICK_REACTOR && (num_power_cubes > 0 || b.energy > 5.0f);
    p.energy = live_reactor ? 0.0f : p.energy - 4.0f < 0.0f ? 0.0f : p.energy - 4.0f;
    // Ramming a brick much tougher than the ship is fatal. A ship with 10 energy drops to 6: a
    // brick with 12 lets it live, as 12 is not below 12, but one with 13 destroys it.
    if (2.0f * p.energy < b.energy) p.energy = 0.0f;
    if (!Play_At(SFX_PLAYER_HIT, p.position)) {
      D3DError_Log.Error_Printf("Bricks::Collision - D3DSfx.Play(PLAYER_HIT_SOUND) FAILED");
      return 0;
    }
    // Bricks below 100 energy burst when rammed, with the ship as the cause, so it gets the
    // points. The brick is gone then, so the remaining ships are not tested.
    if (b.energy < 100.0f) {
      b.energy = 0.0f;
      destroyed = true;
      if (!Explode(b, id)) {
        D3DError_Log.Error_Printf("Bricks::Collision - Explode Brick FAILED");
        return 0;
      }
      return 1;
    }
  }
  return 1;
}

// A brick does not destroy a powerup or get worn by it; the powerup is only turned back and moved
// to the surface.
int Bricks::Powerup_Hits(Brick_Record &b) {
  for (int i = 0; i < traffic.powerup_count; ++i) {
    Brick_Powerup &u = traffic.powerups[i];
    if (!Bricks_Overlap(u.box_min, u.box_max, b.world_min, b.world_max)) continue;
    const Vec3 centre = Bricks_Scale(Bricks_Add(u.box_min, u.box_max), 0.5f);
    // Seven sample points: the position, both box corners, three points along the diagonal between
    // them, and one more at the lowest x and highest y. Several are needed because a single point
    // could miss a brick that touches only a corner.
    const Vec3 points[7] = {u.position,
                            u.box_min,
                            u.box_max,
                            centre,
                            Bricks_Scale(Bricks_Add(u.box_min, centre), 0.5f),
                            Bricks_Scale(Bricks_Add(centre, u.box_max), 0.5f),
                            Vec3{u.box_min.x, u.box_max.y, centre.z}};
    for (const Vec3 &point : points) {
      // Mesh_Hit squares its reach, so passing the root of 0.3 sets a limit of 0.3 on the squared
      // distance.
      bool hit;
      if (b.precise_collision)
        hit = Mesh_Hit(b, point, u.drift, std::sqrt(0.3f));
      else
        hit = Bricks_Inside(point, b.world_min, b.world_max) && Ray_Meets_Box(point, u.drift, b.world_min, b.world_max);
      if (!hit) continue;
      // It stops settling and drifts back towards the camera, out of the brick.
      u.depth_speed = 0.0f;
      // Must be set before the move below, which uses the new drift to find the face and step off
      // it.
      u.drift.z = -1.0f;
      if (b.precise_collision) {
        u.position = Bricks_Add(u.position, Bricks_Scale(u.drift, -0.01f));
      } else {
        int face = FACE_NONE;
        const Vec3 entry = Collision::Struck_Face(b.world_min, b.world_max, u.position, u.drift, &face);
        u.position = Bricks_Add(entry, Bricks_Scale(u.drift, -0.01f));
      }
      // One struck point is enough. Going on would move the same powerup again for its other
      // points.
      break;
    }
  }
  return 1;
}

// Sweeps an alien's centre and both box corners along its direction. An alien that strikes a brick
// dies, and its shot strength is what the brick loses.
int Bricks::Alien_Hits(Brick_Record &b, float dt, bool &destroyed) {
  const CD3DFile_Mesh *mesh = D3DMesh.GetMesh(b.type);
  for (int i = 0; i < traffic.alien_count; ++i) {
    Brick_Alien &a = traffic.aliens[i];
    if (!a.visible || a.behaviour == 8 || a.energy <= 0.0f) continue;
    const Vec3 points[3] = {a.position, a.box_min, a.box_max};
    bool hit = false;
    for (const Vec3 &point : points) {
      Vec3 at;
      float distance;
      hit = Collision::Swept_Mesh_Hit({mesh, &b.world_matrix, b.world_min, b.world_max}, &point, &a.direction, &at,
                                      &distance, a.speed, dt, b.precise_collision);
      if (hit) break;
    }
    if (!hit) continue;
    // Set even when the brick is invulnerable. It also keeps the alien from striking other bricks,
    // as those without energy are skipped above.
    a.energy = 0.0f;
    if (b.invulnerable) continue;
    if (!Wear(b, a.shot_strength, destroyed)) return 0;
    if (destroyed) return 1;
  }
  return 1;
}

// A mine goes off on the first brick found around its centre and takes that brick with it, unless
// the brick is invulnerable.
int Bricks::Mine_Hits(Brick_Record &b, float dt, bool &destroyed) {
  for (int i = 0; i < traffic.mine_count; ++i) {
    Brick_Mine &m = traffic.mines[i];
    if (m.explode || !Bricks_Inside(m.position, b.world_min, b.world_max)) continue;
    if (b.precise_collision) {
      // A mine at rest is tested straight down into the structure.
      const bool still = m.velocity.x == 0.0f && m.velocity.y == 0.0f && m.velocity.z == 0.0f;
      if (!Mesh_Hit(b, m.position, still ? Vec3{0.0f, 0.0f, 1.0f} : m.velocity, 2.0f * dt)) continue;
    }
    // Set before any damage, so that the mine is skipped by later bricks and goes off once.
    m.explode = 1;
    if (b.invulnerable) continue;
    // A mine takes whatever the brick has left.
    if (!Wear(b, b.energy, destroyed)) return 0;
    // A harmed brick has lost all its energy, so there is nothing left for another mine to do.
    return 1;
  }
  return 1;
}

// Missiles burst on any brick they strike but harm only those that are not invulnerable. A missile
// does not strike the brick that fired it.
int Bricks::Missile_Hits(Brick_Record &b, float dt, bool &destroyed) {
  for (int i = 0; i < traffic.missile_count; ++i) {
    Brick_Missile &m = traffic.missiles[i];
    if (m.owner == b.unique_id || m.lifespan < 0.0f) continue;
    if (!Bricks_Overlap(m.box_min, m.box_max, b.world_min, b.world_max)) continue;
    if (b.precise_collision && !Mesh_Hit(b, m.position, m.direction, 2.0f * dt * m.speed)) continue;
    // Puts the missile back at its exhaust, less one step of travel, so that the sound and the
    // explosion come from in front of the surface rather than inside the brick.
    m.position = Bricks_Add(m.exhaust, Bricks_Scale(m.direction, -m.speed * dt));
    // A negative lifespan marks the missile as used up; the check at the top of the loop then
    // skips it for the remaining bricks.
    m.lifespan = -1.0f;
    if (!Play_At(Random_Explosion_Sound(), m.position)) {
      D3DError_Log.Error_Printf("D3DBricks.Collision - D3DSfx.Play(ALIEN_EXPLOSION_SOUND) FAILED");
      return 0;
    }
    if (!D3DExplosions.Geometric_Explosion(2, EXPLOSION_RING_SPARK_TRAIL, 4.0f, 47, m.position, 1.0f)) {
      D3DError_Log.Error_Printf("D3DBricks.Collision - D3DExplosions.Geometric_Explosion FAILED");
      return 0;
    }
    if (b.invulnerable) continue;
    if (!Wear(b, std::trunc(m.damage), destroyed)) return 0;
    if (destroyed) return 1;
  }
  return 1;
}

// Blasts stop at bricks; they never harm them.
int Bricks::Explosion_Hits_Brick(Brick_Record &b, float factor) {
  // Only damaging particles larger than 1 are stopped. `factor` is the frame's `dt`, handed on by
  // Collision.
  for (int i = 0; i < traffic.particle_count; ++i) {
    Brick_Particle &p = traffic.particles[i];
    if (!p.damages || p.size <= 1.0f || !Bricks_Inside(p.position, b.world_min, b.world_max)) continue;
    if (b.precise_collision && !Mesh_Hit(b, p.position, p.direction, 2.0f * factor * p.speed)) continue;
    p.motion = 0.0f;
  }
  return 1;
}

// A shield counts as down as soon as one brick of its type has gone through Explode, even if
// others remain. Otherwise the list is searched, and a level without that type has no shield
// standing, so what it would cover is open to damage.
bool Bricks::Shield_Stands(int type) const {
  if ((type == BRICK_SHIELD_OUTER && outer_shield_hit) || (type == BRICK_SHIELD_INNER && inner_shield_hit))
    return false;
  for (const Brick_Record *o = head; o; o = o->next)
    if (o->type == type && o->in_use && !o->shrinking) return true;
  return false;
}

// `cause` is 0 or 1 for a player, who is then paid; other values, such as Wear's 4, give no score.
// Settle the points and the killing bullet's kind before calling, as both are read here.
int Bricks::Explode(Brick_Record &b, int cause) {
  if (b.type == BRICK_SHIELD_INNER) inner_shield_hit = 1;
  if (b.type == BRICK_SHIELD_OUTER) outer_shield_hit = 1;
  // Applies when the recorded killer is not a laser shot and cubes remain. The reactor gets its
  // full energy back, and `cube_explode` asks for a cube to go. It returns before the counts and
  // the score, so nothing is paid for the reactor.
  if (b.type == BRICK_REACTOR && b.killing_bullet_kind != kLaser_Kind && num_power_cubes > 0) {
    // A reactor linked to the power cubes: a cube goes in its place.
    b.energy = b.full_energy;
    b.killing_bullet_kind = kLaser_Kind;
    cube_explode = 1;
    return 1;
  }
  D3DAlerts.Add_Count(1);
  if (b.scorch) {
    const Vec3 at{b.position.x, b.position.y, b.world_min.z + b.scorch_depth};
    if (!D3DScorches.Spawn(0, static_cast<float>(b.unique_id), 1.0f, 14, 12, &at, &b.world_min, &b.world_max)) {
      D3DError_Log.Error_Printf("Bricks::Explode - D3DScorch.Spawn FAILED");
      return 0;
    }
  }
  // Collectable bricks are not targets, and nothing is counted while a rewind restart is valid.
  // The test is for equality, so the bonus falls on the brick that completes the total.
  if (!b.collectable && !D3DRewind.restart_valid) {
    stats_destroyed_targets += 1;
    if (stats_destroyed_targets == stats_targets) {
      if (!D3DSecret.Special_Bonus(static_cast<int>(kSpecial_Bonus), D3DString.Get(193))) {
        D3DError_Log.Error_Printf("Bricks::Explode - D3DSecret.Special_Bonus FAILED");
        return 0;
      }
      stats_destroyed_targets = kAlready_Given;
    }
  }
  if (cause == 0 || cause == 1) {
    D3DPlayer.Add_Score(cause, b.points);
    // The pop-up shows the points times the player's multiplier, while Add_Score above is given
    // the plain points.
    const int shown = static_cast<int>(b.points * D3DPlayer.players[cause].score_multiplier);
    // The pop-up once took a sideways drift it never used; its draw stays, as the recorded games' random
    // sequence counts it.
    static_cast<void>(Effect_Spread());
    static_cast<void>(Effect_Spread());
    if (!D3DBonus.Spawn(shown, 14, 120, 0.5f, 0.2f, b.position)) {
      D3DError_Log.Error_Printf("Bricks::Explode - Bonus.Spawn FAILED");
      return 0;
    }
  }
  bool ends = false;
  // `ends` is set by plain bricks that just shrink away. They skip the shockwave, the explosion
  // sound and the clearing of flags below.
  if (!Explode_Effects(b, cause, ends)) return 0;
  if (ends) return 1;
  if (!D3DPlayer.Explosion_Push(b.position.x, b.position.y, b.position.z, b.full_energy)) {
    D3DError_Log.Error_Printf("Bricks::Explode - Shockwave FAILED");
    return 0;
  }
  if (!Play_At(Random_Explosion_Sound(), b.position)) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DSfx.Play(ALIEN_EXPLOSION_SOUND) FAILED");
    return 0;
  }
  // A brick marked as shrinking keeps its flags for now; Shield_Stands already discounts it
  // through `shrinking`.
  if (!b.shrinking) {
    b.target = b.in_use = b.ship_solid = b.shadow = 0;
  }
  // Only the brick that went stops colliding; the rest of the level stays solid.
  b.collidable = 0;
  return 1;
}

// Plays what belongs to each type and returns 0 on failure. Types that leave `ends` alone go on to
// the shockwave and explosion sound in Explode, so those need not be repeated here.
int Bricks::Explode_Effects(Brick_Record &b, int cause, bool &ends) {
  const Vec3 p{b.position.x, b.position.y, b.position.z - 0.5f};
  switch (b.type) {
  case 1:
  case 164:
  case 198:
  case 199:
    if (!Effect_Rings(p, 37, 240)) return 0;
    for (int k = 0; k < 5; ++k)
      if (!Effect_Spark(p, 34, 0.25f, 0.1f, 1.0f, 1.0f) || !Effect_Spark(p, 40, 0.25f, 0.15f, 1.0f, 1.0f)) return 0;
    return Shrink_Away(*this, b) ? 1 : 0;
  case 5:
  case 11:
    // The shrapnel belongs to whoever caused the explosion, so a player gets credit for the cubes
    // and bricks it goes on to take. The brick does not shrink; Explode removes it at once.
    if (!D3DBullets.Geometric_Bullet(0, kShrapnel_Kind, cause, 0, 0.3f, b.position, 1.0f)) {
      D3DError_Log.Error_Printf("D3DBricks.Explode D3DBullets.Geometric_Bullet FAILED");
      return 0;
    }
    return 1;
  case BRICK_REACTOR: return Reactor_Explodes(b, p);
  case kBomb:
    if (!D3DBullets.Spawn(BULLET_HOMING_RING, b.unique_id, 300, 2.0f, 1.0f, p, {0.0f, 0.0f, 0.0f})) {
      D3DError_Log.Error_Printf("Bricks::Explode - Bullets.Spawn FAILED");
      return 0;
    }
    return Shrink_Away(*this, b) ? 1 : 0;
  case BRICK_FIREWHEEL: return Firewheel_Explodes(b, p);
  case 139:
    if (!Effect_Rings(p, 37, 240)) return 0;
    for (int k = 0; k < 3; ++k)
      if (!D3DPowerups.Spawn_Type(D3DPowerups.Random_Supply_Type(), b.position.x, b.position.y, b.position.z - 1.0f,
                                  Effect_Spread() * 0.2f, Effect_Spread() * 0.2f, -1.0f)) {
        D3DError_Log.Error_Printf("Bricks::Explode - - Powerups.Spawn FAILED");
        return 0;
      }
    D3DLights.Flash(b.position, {1.0f, 0.75f, 0.0f}, 2500.0f,
                    {.rise_rate = 40.0f, .fall_rate = 1.955f, .hold_time = 0.025f});
    if (!D3DBullets.Geometric_Bullet(2, BULLET_DEPTH_CHARGE, b.unique_id, 0, 1.0f, b.position, 1.0f)) {
      D3DError_Log.Error_Printf("D3DBricks.Explode D3DBullets.Geometric_Bullet FAILED");
      return 0;
    }
    return Shrink_Away(*this, b) ? 1 : 0;
  case 173:
  case 174:
  case 175: {
    if (!Effect_Rings(p, 37, 240)) return 0;
    // Half the brick's width, so the sparks start from the whole of the brick instead of its
    // middle.
    const float h = 0.5f * (b.world_max.x - b.world_min.x);
    for (int k = 0; k < 5; ++k)
      if (!Effect_Spark(p, 40, h, 0.35f, 1.0f, 1.0f)) return 0;
    for (int k = 0; k < 3; ++k)
      if (!Effect_Spark(p, 63, h, 0.35f, 1.0f, 0.0f)) return 0;
    return 1;
  }
  case BRICK_POWER_CUBE: return Power_Cube_Explodes(b, p);
  default:
    if (!Effect_Rings(p, 31, 6)) return 0;
    // A brick with a light throws sparks and takes the full explosion in Explode. One without
    // shrinks with its own sound, and `ends` stops the rest.
    if (!b.has_light) {
      if (!Shrink_Away(*this, b)) return 0;
      if (!Play_At(SFX_SHRINK_BRICK, b.position)) {
        D3DError_Log.Error_Printf("Bricks::Explode - D3DSfx.Play FAILED");
        return 0;
      }
      ends = true;
      return 1;
    }
    for (int k = 0; k < 6; ++k)
      if (!Effect_Spark(p, 40, 0.25f, 0.15f, 2.5f, 0.0f)) return 0;
    return 1;
  }
}

// The effects of the types that go with more than a puff: the reactor (the eclipse, a star burst and, for
// the last one, the meltdown), the firewheel and the power cube.
int Bricks::Reactor_Explodes(Brick_Record &b, const Vec3 &p) {
  // Negative means no reactor has gone yet, so only the first one's value is kept.
  if (stats_first_reactor_value < 0) stats_first_reactor_value = b.value;
  if (!D3DSun.Start_Eclipse(1e8f)) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DSun.Start_Eclipse FAILED");
    return 0;
  }
  // A push a hundred times the usual strength, on top of the ordinary one that Explode gives
  // afterwards.
  if (!D3DPlayer.Explosion_Push(b.position.x, b.position.y, b.position.z, b.full_energy * 100.0f)) {
    D3DError_Log.Error_Printf("Bricks::Explode - Shockwave FAILED");
    return 0;
  }
  if (!Star_Burst(b, p, 6, 60.0f)) return 0;
  D3DLights.Flash(b.position, {1.0f, 0.75f, 0.0f}, 2500.0f,
                  {.rise_rate = 40.0f, .fall_rate = 1.955f, .hold_time = 0.025f});
  D3DLights.Flash(b.position, {1.0f, 0.451f, 0.761f}, 80.0f,
                  {.rise_rate = 40.0f, .fall_rate = 1.955f, .hold_time = 0.05f});
  if (!D3DExplosions.Geometric_Explosion(0, EXPLOSION_SLOW_SPARKS, 4.0f, 37, p, 0.05f)) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DExplosions.Geometric_Explosion FAILED");
    return 0;
  }
  if (!Play_At(Random_Explosion_Sound(), b.position)) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DSfx.Play() FAILED");
    return 0;
  }
  // Held at zero, so the count cannot go negative.
  num_reactors = num_reactors > 0 ? num_reactors - 1 : 0;
  if (num_reactors == 0) {
    if (!D3DRings.Spawn({.kind = 28, .size = 0.1f, .colour_map = 17, .colour_index = 29, .position = b.position})) {
      D3DError_Log.Error_Printf("Bricks::Explode - Rings.Spawn FAILED");
      return 0;
    }
    // The meltdown starts from the place of the last reactor, with its radius back at zero.
    meltdown_centre = b.position;
    meltdown_radius = 0.0f;
    if (!D3DPowerups.Award_Powerup(kStats_Powerup, 0)) {
      D3DError_Log.Error_Printf("Bricks::Collision - D3DPowerup.Award_Powerup FAILED");
      return 0;
    }
  }
  return 1;
}

// Like the reactor, it pushes the ships a hundred times harder than a plain brick. It also leaves
// a powerup behind and shrinks away.
int Bricks::Firewheel_Explodes(Brick_Record &b, const Vec3 &p) {
  if (!D3DPlayer.Explosion_Push(b.position.x, b.position.y, b.position.z, b.full_energy * 100.0f)) {
    D3DError_Log.Error_Printf("Bricks::Explode - Shockwave FAILED");
    return 0;
  }
  if (!D3DExplosions.Geometric_Explosion(2, EXPLOSION_RING_SPARK_TRAIL, 4.0f, 47, p, 0.025f)) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DExplosions.Geometric_Explosion FAILED");
    return 0;
  }
  if (!D3DPowerups.Spawn_Type(10, b.position.x, b.position.y, b.position.z, Effect_Spread(), Effect_Spread(), 0.0f)) {
    D3DError_Log.Error_Printf("Bricks::Explode - - Powerups.Spawn FAILED");
    return 0;
  }
  if (!Star_Burst(b, p, 5, 30.0f)) return 0;
  if (Audible() && !Play_At(Random_Explosion_Sound(), b.position)) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DSfx.Play() FAILED");
    return 0;
  }
  D3DLights.Flash(b.position, {1.0f, 0.451f, 0.761f}, 80.0f,
                  {.rise_rate = 40.0f, .fall_rate = 1.955f, .hold_time = 0.05f});
  return Shrink_Away(*this, b) ? 1 : 0;
}

int Bricks::Power_Cube_Explodes(Brick_Record &b, const Vec3 &p) {
  if (!D3DRewind.Log_Crate(b.unique_id)) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DRewind.Log Crate FAILED");
    return 0;
  }
  // The count still includes this cube, so 1 means it is the last one and the closing sound plays
  // in place of the usual crate sound.
  const bool last = num_power_cubes <= 1;
  if (!Play_At(SFX_DIRECT_CRATE_HIT, b.position) ||
      !(last ? D3DSfx.Play(SFX_CRATES_DONE, -2, -2) : Play_At(SFX_CRATE_HIT, b.position))) {
    D3DError_Log.Error_Printf("Bricks::Explode - D3DSfx.Play FAILED");
    return 0;
  }
  if (!Effect_Rings(p, 31, 202) || !Effect_Rings(p, 37, 6)) return 0;
  for (int k = 0; k < 6; ++k) {
    const Vec3 d = Spread3(0.1f);
    if (!Effect_Spark(p, 40, 0.25f, 0.15f, 2.5f, 0.0f) ||
        !D3DBullets.Spawn(BULLET_FAST_DEBRIS, 0, 0, 1.0f, 0.5f, p, d)) {
      D3DError_Log.Error_Printf("Bricks::Explode Spawn FAILED");
      return 0;
    }
  }
  // The homing shots are released only outside game mode 0, and only while there are at most 84
  // hostile bullets, which limits how far a chain of cubes can fill the screen. When either check
  // fails the spawn is not tried, and that is no error.
  if (D3DSettings.record.game_mode != 0 && D3DBullets.hostile_count <= 84 &&
      !D3DBullets.Geometric_Bullet(2, BULLET_HOMING, b.unique_id, 120, 1.0f, b.position, 0.0625f)) {
    D3DError_Log.Error_Printf("Bricks::Explode D3DBullets.Geometric_Bullet FAILED");
    return 0;
  }
  return Shrink_Away(*this, b) ? 1 : 0;
}

// The meltdown's count in big digits above the middle of the view: shown or replaced with a text, removed
// with null, faded out with an empty text.
int Bricks::Countdown_Text(const char *text) {
  if (!text || !text[0]) {
    if (countdown_text_id != -1) {
      if (!text)
        D3DText.Dequeue_Text_Id(countdown_text_id);
      else
        D3DText.Set_Text_Id_Mode(countdown_text_id, 0.5f);
    }
    // The id is forgotten even when the text is only fading, so a new count gets a text of its own
    // and does not disturb the fading one.
    countdown_text_id = -1;
    countdown_text_live = 0;
    return 1;
  }
  constexpr float kY = 10.0f, kScale = 1.5f;
  float r = 1.0f, g = 1.0f, b = 1.0f;
  if (!Colour_Map::Map_RGB(14, 45, &r, &g, &b)) return 0;
  // The old digits go before the new ones are spawned, so two numbers do not stand on top of each
  // other.
  if (countdown_text_id != -1) D3DText.Dequeue_Text_Id(countdown_text_id);
  countdown_text_id = -1;
  if (!D3DText.Spawn(text, Text_Spawn_Args::Standing({0.0f, kY, 0.0f}, kScale, {r, g, b}, TEXT_GROW_RATE),
                     &countdown_text_id))
    return 0;
  countdown_text_live = 1;
  return 1;
}

// Called with single bricks, but only a reactor drives the count. Any brick may fade it out once
// no reactors are left; that clears the live flag, so it happens once.
int Bricks::Reactor_Meltdown(Brick_Record &b) {
  if (D3DZones.boss_time > 0.0f) return 1;
  // A count already on show is kept up even if the clock is above 60, so that Countdown gets the
  // chance to remove it.
  if (b.type == BRICK_REACTOR && (D3DStats.level_clock <= 60.0f || countdown_text_live)) {
    if (!Countdown(D3DStats.level_clock)) {
      D3DError_Log.Error_Printf("Bricks::Frame Move - Countdown FAILED");
      return 0;
    }
  } else if (num_reactors == 0 && countdown_text_live) {
    // The reactors are gone in time: the count fades away.
    if (!Countdown_Text("")) return 0;
  }
  return 1;
}

// Can be called many times a second, once for each reactor; the ticking and the new digits happen
// only when the whole second changes.
int Bricks::Countdown(float seconds) {
  const int second = static_cast<int>(std::floor(seconds));
  // With no text on show, the last second is set two ahead. At 59 this gives 61, which the limit
  // of 60 below turns away; at 58 it gives 60, so the count first appears at 58. It also differs
  // from the current second, so the first number is drawn at once.
  if (!countdown_text_live) countdown_second = second + 2;
  auto stop_effects = [&]() {
    meltdown_effects = 0;
    if (!D3DSfx.Stop_Looping(SFX_REACTOR_SIREN)) {
      D3DError_Log.Error_Printf("Bricks::Countdown - D3DSfx.Stop_Looping FAILED");
      return false;
    }
    if (!D3DSun.Disco_Stop()) {
      D3DError_Log.Error_Printf("Bricks::Countdown - Sun.Disco_Stop FAILED");
      return false;
    }
    return true;
  };
  if (countdown_second > 60 || D3DPlayer.players[0].lives <= 0 || Game_State::Training()) {
    if (!stop_effects()) return 0;
    return countdown_text_live ? Countdown_Text(nullptr) : 1;
  }
  // Only the text is removed here; the siren and the lights are left as they are.
  if (Game_State::Finale_Running() || second < 0 || D3DFreeze.frozen || Game_State::Attract_Play()) {
    return countdown_text_live ? Countdown_Text(nullptr) : 1;
  }
  // `meltdown_effects` makes the siren and the lights start once instead of on every call. They do
  // not start in the overhead view.
  if (!D3DCamera.overhead && !meltdown_effects) {
    meltdown_effects = 1;
    if (!D3DSfx.Play(SFX_REACTOR_SIREN, true, -2.0f, -2.0f)) {
      D3DError_Log.Error_Printf("Bricks::Countdown - D3DSfx.Play FAILED");
      return 0;
    }
    D3DSun.Start_Disco(52);
  }
  if (second == countdown_second) return 1;
  if (countdown_second <= 60 && !D3DSfx.Play(SFX_TIME_TICK, -2, -2)) {
    D3DError_Log.Error_Printf("Bricks::Countdown - D3DSfx.Play() FAILED");
    return 0;
  }
  countdown_second = second;
  char text[16];
  // Single digits get a leading zero, so 7 is shown as 07 and the text keeps its width.
  std::snprintf(text, sizeof text, second < 10 ? "0%d" : "%d", second);
  if (!Countdown_Text(text)) {
    D3DError_Log.Error_Printf(countdown_text_live ? "Brick::Countdown - D3DText.Update_Text FAILED"
                                                  : "Bricks::Countdown - Text.Spawn FAILED");
    return 0;
  }
  if (!Game_State::Attract_Play() && !D3DCamera.overhead && num_reactors > 0) {
    for (Brick_Record *o = head; o; o = o->next)
      if (o->type == BRICK_REACTOR) o->flash_rate = 3.0f;
    Player_Record &one = D3DPlayer.players[0];
    // Time is up with a reactor still standing: the text goes and all players lose their energy
    // and lives. Negative seconds have returned above, so this happens at 0. On the next call the
    // first player has no lives, and that stops the siren and the lights.
    if (one.active && second <= 0) {
      if (!Countdown_Text(nullptr)) return 0;
      for (Player_Record &p : D3DPlayer.players) {
        p.energy = 0.0f;
        p.lives = 0;
      }
    }
  }
  return 1;
}
