/*
 * Turns an alien away from nearby asteroids, mines and ships, and sometimes makes it shoot.
 * Dodge_Asteroids clears the threat flags, then three scans mark which quarters around the alien
 * hold something. The marks become a mask of ways out, from which Pick_Direction takes one and
 * Apply_Dodge bends the alien's course. Quarters and directions share one numbering, so Quadrant
 * and the tables must change together. All the shots wait on the same cooldown, so one call makes
 * at most one of them.
 */
#include "world/avoid.h"

#include "player/bullets.h"
#include "player/mines.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"

#include <cstdlib>

Avoid D3DAvoid;

namespace {

constexpr int kAvoid_Standard_Weapon = 850;
constexpr int kCrowded_Sky = 20; // asteroids beyond which even attackers clear a way
constexpr float kDamping = 0.8333333f;

// Retreating aliens and those without steering of their own look further and step harder.
bool Wide_Eyed(const Alien_Record &a) { return a.behaviour == 0 || a.behaviour == ALIEN_RETREAT; }

// Callers check the cooldown and the remaining shots first. Both are charged only after the bullet
// has spawned, so a failed spawn costs the alien nothing.
int Clearing_Shot(Alien_Record &a, float factor) {
  const Vec3 &p = a.position;
  const Vec3 h = D3DBullets.Heading_To_Target(p.x, p.y, p.z);
  if (!D3DBullets.Spawn(BULLET_ASTEROID_SEEKER, a.id, 0, 0.5f, 1.0f, p, {h.x * factor, h.y * factor, h.z * factor}))
    return Fail_Here("D3DBullets.Spawn");
  a.dodge_shots -= 1;
  a.dodge_cooldown = 1.0f;
  return 1;
}

} // namespace

// Quarters by the signs of x and y: 0 is (+,+), 1 is (+,-), 2 is (-,-), 3 is (-,+). On an axis the
// first matching test wins: (3,0) gives 0 and (-3,0) gives 2.
int Avoid::Quadrant(const Vec3 &offset) {
  float x = offset.x, y = offset.y, z = offset.z;
  R3AVuzi.Normalise_Max_Component(x, y, z);
  if (x >= 0.0f && y >= 0.0f && y <= 1.0f) return 0;
  if (x >= 0.0f && y >= -1.0f && y <= 0.0f) return 1;
  if (x <= 0.0f && y <= 0.0f) return 2;
  if (x <= 0.0f && y >= 0.0f) return 3;
  return 0;
}

// Takes the lowest or the highest set bit with even odds, so a mask of 12 gives 2 or 3. An empty
// mask also gives 0, a real direction, so callers rule that case out beforehand.
int Avoid::Pick_Direction(unsigned mask) {
  if (mask == 0) return 0;
  const bool lowest = std::rand() % 10 < 5;
  if (lowest) {
    for (int d = 0; d < AVOID_DIRECTIONS; ++d)
      if (mask & (1u << d)) return d;
  }
  for (int d = AVOID_DIRECTIONS - 1; d >= 0; --d)
    if (mask & (1u << d)) return d;
  return 0;
}

void Avoid::Apply_Dodge(Alien_Record &a, int direction) {
  const float s = a.close || Wide_Eyed(a) ? 0.5f : 0.35f;
  static constexpr float kPush[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}};
  // 4..7 mirror 0..3: 4 as 0, 5 as 3, 6 as 2, 7 as 1.
  static constexpr int kQuarter[AVOID_DIRECTIONS] = {0, 1, 2, 3, 0, 3, 2, 1};
  const int q = kQuarter[direction & 7];
  a.direction.x = a.direction.x * kDamping + kPush[q][0] * s;
  a.direction.y = a.direction.y * kDamping + kPush[q][1] * s;
  a.direction.z *= kDamping;
}

int Avoid::Scan_Asteroids(Alien_Record &a, std::uint8_t (&quarters)[4]) {
  // Compared with squared distances, so 26 reaches about 5.1 units and 32.5 about 5.7.
  const float radius = Wide_Eyed(a) ? 32.5f : 26.0f;
  const bool crowded = D3DAsteroids.count > kCrowded_Sky;
  for (Asteroid_Record *r = D3DAsteroids.head; r; r = r->next) {
    const float d2 = Distance_Squared(a.position, r->position);
    if (d2 >= radius) continue;
    a.close = d2 < 0.75f * radius;
    // Aliens of behaviour 1 and attackers hold their fire unless the sky is crowded or, for a
    // boss, a one in five roll succeeds.
    const bool shoots = (a.behaviour != 1 && a.behaviour != ALIEN_ATTACK) || (a.boss && std::rand() % 10 < 2) || crowded;
    if (shoots && !r->targeted && a.dodge_cooldown <= 0.0f && a.dodge_shots > 0) {
      if (!Clearing_Shot(a, 1.0f / 15.0f)) return 0;
      r->targeted = 1;
    }
    const int q = Quadrant(Vec3_Subtract(r->position, a.position));
    quarters[q] = 1;
    asteroid_threat = 1;
  }
  return 1;
}

int Avoid::Scan_Mines(Alien_Record &a, std::uint8_t (&quarters)[4]) {
  const float radius = Wide_Eyed(a) ? 16.25f : 13.0f;
  // Negative means no mine in range yet, so the first one found is always taken.
  float nearest = -1.0f;
  Vec3 at{0.0f, 0.0f, 0.0f};
  for (bool ok = D3DMines.Get_Target_Position(at, 1); ok; ok = D3DMines.Get_Target_Position(at, 0)) {
    const float d2 = Distance_Squared(a.position, at);
    if (d2 >= radius) continue;
    a.close = d2 < 0.75f * radius;
    quarters[Quadrant(Vec3_Subtract(at, a.position))] = 1;
    mine_threat = 1;
    if (nearest < 0.0f || d2 < nearest) {
      nearest = d2;
      nearest_mine = at;
      mine_found = 1;
    }
  }
  return 1;
}

int Avoid::Scan_Players(Alien_Record &a, std::uint8_t (&quarters)[4]) {
  // An attacker means to meet the ship.
  if (a.behaviour == ALIEN_ATTACK) return 1;
  const float radius = Wide_Eyed(a) ? 16.25f : 13.0f;
  for (const Player_Record &p : D3DPlayer.players) {
    if (!p.active) continue;
    const float d2 = Distance_Squared(a.position, p.position);
    if (d2 >= radius) continue;
    a.close = d2 < 0.75f * radius;
    quarters[Quadrant(Vec3_Subtract(p.position, a.position))] = 1;
    player_threat = 1;
  }
  return 1;
}

int Avoid::Dodge_Asteroids(Alien_Record &a) {
  asteroid_threat = mine_threat = player_threat = 0;
  mine_found = 0;
  std::uint8_t quarters[4] = {};
  if (!Scan_Asteroids(a, quarters) || !Scan_Mines(a, quarters) || !Scan_Players(a, quarters)) return 0;
  if (!asteroid_threat && !mine_threat && !player_threat) return 1;

  // Each threatened quarter opens the diagonals away from it; a close object leaves only the one opposite.
  unsigned mask = 0, threats = 0;
  // The comma keeps both updates under the one if. A rock in quarter 0 opens 2 and 3, or just 2
  // when close.
  if (quarters[0]) mask |= a.close ? 1u << 2 : (1u << 2) | (1u << 3), threats |= 1u << 0;
  if (quarters[1]) mask |= a.close ? 1u << 3 : (1u << 2) | (1u << 3), threats |= 1u << 1;
  if (quarters[2]) mask |= a.close ? 1u << 0 : (1u << 0) | (1u << 1), threats |= 1u << 2;
  if (quarters[3]) mask |= a.close ? 1u << 1 : (1u << 0) | (1u << 1), threats |= 1u << 3;
  const int direction = Pick_Direction(mask);
  Apply_Dodge(a, direction);

  // Boxed in: the way it turned to is threatened too.
  static constexpr int kQuarter_Of[AVOID_DIRECTIONS] = {0, 1, 2, 3, 0, 3, 2, 1};
  // Possible when threats lie on both sides: quarters 0 and 2, neither close, open all four ways,
  // and a pick of 0 leads into a threat while 3 does not.
  if (threats & (1u << kQuarter_Of[direction])) {
    if (asteroid_threat && a.behaviour != ALIEN_PARKED && a.dodge_cooldown <= 0.0f && a.dodge_shots > 0) {
      if (!Clearing_Shot(a, 0.04f)) return 0;
      if (!D3DSfx.Play(SFX_ALIEN_MISSILE, false, -2.0f, -2.0f)) return Fail("Avoid::Dodge_Asteroids - D3DSfx.Play FAILED");
    }
    // Once a quarter second: a shot every frame would flood the bullets.
    if (mine_threat && mine_found && a.dodge_cooldown <= 0.0f) {
      // Only the cooldown is charged here; the flame does not use up dodge_shots.
      a.dodge_cooldown = 0.25f;
      if (!D3DSfx.Play(SFX_ALIEN_DRONE_SHOT, false, -2.0f, -2.0f)) return Fail("Avoid::Dodge_Asteroids - D3DSfx.Play FAILED");
      Vec3 v = Vec3_Subtract(nearest_mine, a.position);
      R3AVuzi.Normalise_Max_Component(v.x, v.y, v.z);
      const Vec3 &p = a.position;
      if (!D3DBullets.Spawn(BULLET_FLAME, a.id, 100, 0.5f, 1.0f, p, {v.x * 0.3f, v.y * 0.3f, v.z * 0.3f}))
        return Fail("Avoid::Dodge_Asteroids - D3DBullets.Spawn FAILED");
    }
  }
  // A ship alongside: now and then the alien swells and fires its standard weapon at it.
  if (player_threat && a.dodge_cooldown <= 0.0f && std::rand() % 100 == 0) {
    a.dodge_cooldown = 0.5f;
    a.weapon_code = kAvoid_Standard_Weapon;
    // An alien already swelling keeps its phase, as a restart would set it back to the beginning.
    if (!a.swelling) {
      a.swelling = 1;
      a.swell_phase = 0;
      a.swell_scale = a.base_scale * 3.0f;
    }
  }
  return 1;
}
