// What a bullet hits in its own frame: aliens, the ships and asteroids. Bricks, mines, texts, reactors,
// force fields and shields test the live list from their own modules.
#include "player/bullets.h"

#include "effects/bonus.h"
#include "effects/effect_random.h"
#include "effects/explosions.h"
#include "frontend/stats.h"
#include "graphics/collision.h"
#include "graphics/lights.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "sound/sfx.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

namespace {

// Tests one moved bullet against aliens, then ships, then asteroids, and stops at the first thing
// struck. The alien and asteroid lists are those Frame_Move gathered before its walk, and energy
// is changed through their pointers, so a later bullet in the same frame sees what an earlier one
// did. A hit applies damage, score and effects, then sets spent, on which the walk removes the
// bullet. Heading_To_Target reads the same asteroid list to steer the seekers.
int Hit_Flash(const Vec3 &p, int ramp) {
  D3DLights.Flash({.position = {p.x, p.y, p.z - 2.75f},
                   .map = ramp,
                   .index = std::rand() % 360,
                   .range = 25.0f,
                   .attenuation1 = 0.5f},
                  {.rise_rate = 20.0f, .fall_rate = 5.0f, .hold_time = 0.0125f});
  return 1;
}

bool Laser_Shot(const Bullet_Record &b) { return b.kind == BULLET_LASER && Bullets::Ship_Owned(b.owner); }

} // namespace

// The return value reports only whether the work succeeded; a strike comes back through hit. A
// miss is therefore 1 with hit still false, and 0 ends the whole walk.
int Bullets::Collision(Bullet_Record &b, float frame_time) {
  bool hit = false;
  if (!Collide_Aliens(b, frame_time, hit)) return 0;
  if (!hit && !Collide_Players(b, frame_time, hit)) return 0;
  if (!hit && !Collide_Asteroids(b, frame_time, hit)) return 0;
  return 1;
}

// Takes the first struck alien in list order, not the nearest, and returns at once, so one bullet
// damages one alien at most.
int Bullets::Collide_Aliens(Bullet_Record &b, float frame_time, bool &hit) {
  // Aliens do not shoot each other; the ships and the structures do.
  if (b.owner >= BULLET_FIRST_ALIEN_OWNER && b.owner < BULLET_FIRST_BRICK_OWNER) return 1;
  for (int i = 0; i < alien_count_; ++i) {
    Bullet_Alien_Target &a = aliens_[i];
    // An alien killed earlier in this walk is still in the list with its energy at zero, so later
    // bullets pass through it.
    if (!a.energy || *a.energy <= 0.0f || a.id == b.owner || !a.solid) continue;
    if (b.kind == BULLET_BEAM && a.force_field_id > 0) continue;
    bool struck = false;
    // Very small aliens get only the point test. Larger ones are also tried with a ray along the
    // bullet's path, but only when the point test has missed. A null callback counts as a miss.
    if (a.scale < 0.06f) {
      struck = a.tail_segment_hit && a.tail_segment_hit(a.alien, b.position, a.scale * 0.5f) != 0;
    } else {
      Vec3 at{};
      struck = (a.tail_segment_hit && a.tail_segment_hit(a.alien, b.position, std::min(a.scale * 0.5f, 1.0f)) != 0) ||
               (a.ray_hits_tail_segment &&
                a.ray_hits_tail_segment(a.alien, b.position, b.direction, b.speed, frame_time, &at) != 0);
    }
    if (!struck) continue;
    const Vec3 p = b.position;
    // An invulnerable alien keeps its energy but still stops the bullet, with the sparks and sound
    // below.
    if (!a.invulnerable) {
      // A shrapnel-proof alien loses half a point to a piece of shrapnel whatever its strength.
      // The floor makes energy 2 hit by strength 5 exactly 0, which the kill test below accepts.
      const float damage = b.kind == BULLET_SHRAPNEL && a.shrapnel_proof ? 0.5f : static_cast<float>(b.strength);
      *a.energy = std::max(*a.energy - damage, 0.0f);
    }
    if (Laser_Shot(b)) ++D3DStats.laser_hits;
    if (b.kind == BULLET_BOMB) {
      if (!Geometric_Bullet(0, BULLET_SHRAPNEL, b.owner, 0, 1.0f, p, 1.0f))
        return Fail("D3DBullets.Collision D3DBullets.Geometric_Bullet FAILED");
      // The bonus is written into the alien's own value, so it stays there for a later kill and
      // grows with each bomb. A value of 500 becomes 1500, and with a multiplier of 2 the pop-up
      // shows 3000.
      if (a.score_value) {
        *a.score_value += 1000.0f;
        const int shown = static_cast<int>(D3DPlayer.players[0].score_multiplier * *a.score_value);
        // The pop-up once took a sideways drift it never used; its draw stays, as the recorded games' random
        // sequence counts it.
        static_cast<void>(Effect_Spread());
        if (!D3DBonus.Spawn(shown, 40, std::rand() % 64, 0.7f, 0.0f, p))
          return Fail("Bullets::Collision - Bonus.Spawn FAILED");
      }
    }
    // The cause of death is left in the alien's fields, each only where a pointer is given.
    if (*a.energy <= 0.0f) {
      if (a.explosion_ramp) *a.explosion_ramp = b.explosion_ramp;
      if (a.killing_kind) *a.killing_kind = b.kind;
      const int killer = b.owner == 1 ? 0 : b.owner;
      if (a.killer) *a.killer = killer;
      if (!D3DPlayer.Add_Score(std::min(killer, 1), a.score_value ? *a.score_value : 0.0f))
        return Fail_Here("Player.Add_Score");
    } else {
      // A survivor is pushed by a quarter of the bullet's direction, in x and y only, so it keeps
      // its depth.
      if (a.velocity) {
        a.velocity->x += b.direction.x * 0.25f;
        a.velocity->y += b.direction.y * 0.25f;
      }
      if (!D3DExplosions.Explode(EXPLOSION_SPARKS, 10, b.explosion_ramp, 1.4f, p))
        return Fail("Bullets::Collisions - Explode FAILED");
      if (!D3DExplosions.Explode(EXPLOSION_BURST_GLOW_TRAIL, 3, b.explosion_ramp, 0.85f, p))
        return Fail("Bullets::Collision - Explode");
      Hit_Flash(p, b.explosion_ramp);
      if (!Play_Sound(SFX_HULL_HIT2, p.x, p.y, p.z)) return Fail_Here("Play_Sound(HULL_HIT2_SOUND)");
    }
    b.spent = 1;
    hit = true;
    return 1;
  }
  return 1;
}

// Only hostile bullets are tried against the ships, in order of id, and the first ship struck uses
// the bullet up.
int Bullets::Collide_Players(Bullet_Record &b, float frame_time, bool &hit) {
  if (!Hostile(b.owner)) return 1;
  for (int id = 0; id < PLAYER_COUNT; ++id) {
    Player_Record &ship = D3DPlayer.players[id];
    // An invulnerable ship is passed over entirely, so the bullet flies on, unlike at an
    // invulnerable alien, which stops it.
    if (!ship.active || ship.invulnerable || !ship.mesh) continue;
    Vec3 at{};
    float distance = 0.0f;
    // The test gets direction, speed and frame time, so it covers a stretch of path and not just
    // the point where the bullet stands.
    if (!Collision::Swept_Mesh_Hit({ship.mesh, &ship.world_matrix, ship.box_min, ship.box_max}, &b.position,
                                   &b.direction, &at, &distance, b.speed, frame_time, 1))
      continue;
    // Moves the bullet to the point of contact, where the effects below are placed as well.
    b.position = at;
    if (b.kind == BULLET_ASTEROID_SEEKER) {
      // This one bites through the shields: it takes a quarter of what is left.
      ship.energy *= 0.75f;
    } else if (b.kind == BULLET_HEALER) {
      // Healing stops at the ship's maximum: 90 plus 25 with a maximum of 100 gives 100.
      ship.energy = std::min(ship.energy + static_cast<float>(b.strength), ship.max_energy);
    } else if (!D3DPlayer.Damage(id, static_cast<float>(b.strength))) {
      return Fail("Bullets::Collision - Player.Damage FAILED");
    }
    // Tested after the damage, so a ship that has just lost its last energy gets no burst or push
    // here, though the flash and sound still follow.
    if (ship.energy > 0.0f) {
      if (!D3DExplosions.Explode(EXPLOSION_BURST, 17, b.explosion_ramp, 1.4f, at) ||
          !D3DExplosions.Explode(EXPLOSION_BURST_SMOKE_TRAIL, 3, b.explosion_ramp, 0.85f, at))
        return Fail("Bullets::Collision - Explode");
      ship.velocity = Vec3_Add(ship.velocity, Vec3_Scale(b.direction, 0.02f));
    }
    Hit_Flash(at, b.explosion_ramp);
    if (!Play_Sound(b.kind == BULLET_HEALER ? SFX_PLAYER_HEAL : SFX_PLAYER_HIT, at.x, at.y, at.z))
      return Fail("Bullets::Bullet Collision - Play_Sound(PLAYER_HIT_SOUND) FAILED");
    b.spent = 1;
    hit = true;
    return 1;
  }
  return 1;
}

// Has no owner test, so hostile bullets wear asteroids down too, but only the players' side scores
// for them.
int Bullets::Collide_Asteroids(Bullet_Record &b, float frame_time, bool &hit) {
  for (int i = 0; i < asteroid_count_; ++i) {
    Bullet_Asteroid_Target &a = asteroids_[i];
    // Fresh pieces of a shattered rock cannot be hit at once.
    if (!a.energy || *a.energy <= 0.0f || a.age <= 1.0f || !a.mesh || !a.world_matrix) continue;
    Vec3 at{};
    float distance = 0.0f;
    if (!Collision::Swept_Mesh_Hit({a.mesh, a.world_matrix, a.box_min, a.box_max}, &b.position, &b.direction, &at,
                                   &distance, b.speed, frame_time, 1))
      continue;
    // Effects use the bullet's own position; the contact point from the sweep is not used here.
    const Vec3 p = b.position;
    if (!D3DPlayer.Attract_Play() && !Play_Sound(SFX_ASTEROID_HIT, p.x, p.y, p.z))
      return Fail_Here("Play_Sound(ASTEROID_HIT_SOUND)");
    *a.energy -= static_cast<float>(b.strength);
    if (Laser_Shot(b)) ++D3DStats.laser_hits;
    if (*a.energy > 0.0f) {
      // A twin laser raises far fewer effects, 1 and 1 in place of 17 and 10 in the first two
      // bursts.
      const bool twin = b.kind == BULLET_TWIN_LASER;
      if (!D3DExplosions.Explode(EXPLOSION_BURST, twin ? 1 : 17, b.explosion_ramp, 1.5f, p) ||
          !D3DExplosions.Explode(EXPLOSION_BURST_GLOW_TRAIL, twin ? 1 : 10, a.colour_ramp, 0.6f, p) ||
          !D3DExplosions.Explode(EXPLOSION_BURST_SMOKE_TRAIL, 1, a.colour_ramp, 0.5f, p) ||
          !D3DExplosions.Explode(EXPLOSION_BURST_DRIFT_TRAIL, 1, a.colour_ramp, 1.5f, p))
        return Fail_Here("Explode");
      Hit_Flash(p, b.explosion_ramp);
    } else {
      // The embers are given an alien owner, so Collide_Aliens lets them pass through aliens.
      if (a.model > 2 && !Geometric_Bullet(2, BULLET_FALLING_EMBER, BULLET_FIRST_ALIEN_OWNER, 0, 1.0f, p, 1.0f))
        return Fail("D3DBullets.Collision D3DBullets.Geometric_Bullet FAILED");
      if (Players_Side(b.owner)) {
        const int player = std::min(b.owner, 1);
        // The value loses its fraction and counts for at least 1000: 1250.7 gives 1250 and 300
        // gives 1000. Add_Score gets this figure, while the pop-up shows it times the multiplier.
        const float points = std::max(static_cast<float>(static_cast<int>(a.value)), 1000.0f);
        if (!D3DPlayer.Add_Score(player, points)) return Fail_Here("Player.Add_Score");
        const int shown = static_cast<int>(points * D3DPlayer.players[player].score_multiplier);
        if (!D3DBonus.Spawn(shown, 14, 160 - std::rand() % 64, 0.6f, 0.0f, a.position))
          return Fail("Bullets::Collision Bonus.Spawn FAILED");
      }
    }
    b.spent = 1;
    hit = true;
    return 1;
  }
  return 1;
}

// Squared distances rank the same as real ones and spare the root. On a tie the earlier asteroid
// in the list wins.
Vec3 Bullets::Heading_To_Target(float x, float y, float z) {
  // The nearest live asteroid, or in attract play the nearest one ahead.
  const bool ahead = D3DPlayer.Attract_Play();
  const Bullet_Asteroid_Target *best = nullptr;
  double best_distance = DBL_MAX;
  for (int i = 0; i < asteroid_count_; ++i) {
    const Bullet_Asteroid_Target &a = asteroids_[i];
    // Ahead means a larger y than the bullet's.
    if (ahead && !(a.position.y > y)) continue;
    const double d = Collision::Distance_Squared(x, y, z, a.position.x, a.position.y, a.position.z);
    if (d < best_distance) {
      best_distance = d;
      best = &a;
    }
  }
  // A zero heading adds nothing to the seeker's direction, so it flies straight on.
  if (!best) return Vec3{0.0f, 0.0f, 0.0f};
  Vec3 v{best->position.x - x, best->position.y - y, best->position.z - z};
  // An offset of (2, 4, -8) becomes (0.25, 0.5, -1). The result may be longer than 1, which
  // Clamp_Direction takes care of after the steering.
  R3AVuzi.Normalise_Max_Component(v.x, v.y, v.z);
  return v;
}
