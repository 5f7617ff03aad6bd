// The bricks' view of what moves: gathered from the owning modules' lists before the brick walk and
// handed back after it, so a hit changes the real bullet, pickup, alien, asteroid, mine, missile or spark.
#include "world/bricks/bricks.h"

#include "effects/explosions.h"
#include "player/bullets.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/powerups.h"
#include "shell/error_log.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/bricks/bricks_traffic.h"
#include "world/force_field.h"

#include <vector>

namespace {

// One kind of traffic: the views handed to the bricks and, at the same index, the records they came from.
template <typename View, typename Record> struct Lane {
  // Entry i here and entry i of records describe the same object. Gather appends to both and Clear
  // empties both, so any new code must keep them in step or Return writes to the wrong record.
  std::vector<View> views;
  // Borrowed pointers into the owner's list: the lane never frees them, so a gathered record must
  // stay alive and in place until Return has run.
  std::vector<Record *> records;

  void Clear() {
    views.clear();
    records.clear();
  }

  // Walks the owner's list from head, in list order, taking a view of each record that is in play.
  template <typename In_Play, typename View_Of> void Gather(Record *head, In_Play in_play, View_Of view_of) {
    for (Record *r = head; r; r = r->next) {
      // A skipped record enters neither vector, so indices are dense and do not match list
      // positions: with the second of three records out of play, the third gets index 1.
      if (!in_play(*r)) continue;
      views.push_back(view_of(*r));
      records.push_back(r);
    }
  }

  // Hands what the bricks changed in each view back to its record; false when a record's owner failed
  // to take it.
  template <typename Give_Back> bool Return(Give_Back give_back) const {
    // Stops at the first refusal. Records before it keep what they were given, and those after it
    // are left untouched.
    for (std::size_t i = 0; i < views.size(); ++i)
      if (!give_back(views[i], *records[i])) return false;
    return true;
  }

  // The pointer holds only while the vector is neither grown nor cleared, so it is to be taken
  // after the lane's last push_back.
  View *Data() { return views.empty() ? nullptr : views.data(); }
  int Count() const { return static_cast<int>(views.size()); }
};

struct Traffic_Store {
  Lane<Brick_Bullet, Bullet_Record> bullets;
  Lane<Brick_Powerup, Powerup_Record> powerups;
  Lane<Brick_Alien, Alien_Record> aliens;
  Lane<Brick_Asteroid, Asteroid_Record> asteroids;
  Lane<Brick_Mine, Mine_Record> mines;
  Lane<Brick_Missile, Missile_Record> missiles;
  Lane<Brick_Particle, Explosion_Record> particles;

  void Clear() {
    bullets.Clear();
    powerups.Clear();
    aliens.Clear();
    asteroids.Clear();
    mines.Clear();
    missiles.Clear();
    particles.Clear();
  }
};

// Shared by Brick_Traffic_Gather and Brick_Traffic_Return, and it must keep its contents between
// the two calls. Clearing a vector leaves its capacity, so later frames can reuse the storage.
Traffic_Store g_store;

Brick_Bullet Bullet_View(const Bullet_Record &r) {
  Brick_Bullet v{};
  v.kind = r.kind;
  v.owner = r.owner;
  v.spawn_clock = r.spawn_clock;
  v.explosion_ramp = r.explosion_ramp;
  v.hit_sound = r.brick_hit_sound;
  v.position = r.position;
  v.direction = r.direction;
  v.speed = r.speed;
  v.strength = static_cast<float>(r.strength);
  v.flown = r.distance;
  v.fall_time = r.fall_time;
  v.active = r.active;
  v.brick_touched = r.brick_touched;
  v.bounce = r.bounce;
  v.attracts = r.attracts;
  v.brick_fixture = r.brick_fixture;
  return v;
}

// Only these fields travel back. A change the bricks make to the view's speed, strength or flown
// is dropped, so a field they are to alter must be added here as well as in Bullet_View.
bool Bullet_Back(const Brick_Bullet &v, Bullet_Record &r) {
  r.position = v.position;
  r.direction = v.direction;
  r.fall_time = v.fall_time;
  r.active = v.active;
  r.brick_touched = v.brick_touched;
  r.attracts = v.attracts;
  r.brick_fixture = v.brick_fixture;
  return true;
}

// A snapshot for reading, apart from energy: that is the one field Brick_Traffic_Return copies
// back into the alien.
Brick_Alien Alien_View(const Alien_Record &r) {
  Brick_Alien v{};
  v.position = r.position;
  v.direction = r.direction;
  v.box_min = r.world_min;
  v.box_max = r.world_max;
  v.speed = r.speed;
  v.energy = r.energy;
  v.shot_strength = r.shot_strength;
  v.behaviour = r.behaviour;
  v.visible = r.visible;
  return v;
}

// Of these fields only position and lifespan are copied back by Brick_Traffic_Return; the rest
// inform the bricks and are then discarded.
Brick_Missile Missile_View(const Missile_Record &r) {
  Brick_Missile v{};
  v.owner = r.owner;
  v.position = r.position;
  v.direction = r.direction;
  v.exhaust = r.exhaust_point;
  v.box_min = r.world_box_min;
  v.box_max = r.world_box_max;
  v.speed = r.speed;
  v.damage = static_cast<float>(r.strength);
  v.lifespan = r.lifespan;
  return v;
}

// A mine a structure set off bursts now, before its own frame: that frame then only takes it away.
bool Mine_Back(const Brick_Mine &v, Mine_Record &r) {
  // Nothing to do counts as success. Testing r.exploded as well keeps a mine that burst since it
  // was gathered from bursting twice.
  if (!v.explode || r.exploded) return true;
  if (D3DMines.Explode(r)) return true;
  D3DError_Log.Error_Printf("Bricks::Collision - D3DMines.Explode FAILED");
  return false;
}

Brick_Particle Particle_View(const Explosion_Record &r) {
  Brick_Particle v{};
  v.position = r.position;
  v.direction = r.velocity;
  v.speed = r.speed;
  v.size = r.size;
  // Motion starts equal to speed, and it alone is returned, into the record's speed. An untouched
  // particle therefore gets back the speed it was gathered with.
  v.motion = r.speed;
  v.damages = r.damage;
  return v;
}

} // namespace

// Rebuilds every lane from scratch, then publishes pointers and counts. The caller's struct owns
// nothing and is valid until the next Gather or Return.
int Brick_Traffic_Gather(Brick_Traffic &traffic) {
  g_store.Clear();
  g_store.bullets.Gather(
      D3DBullets.head, [](const Bullet_Record &r) { return r.active != 0; }, Bullet_View);
  g_store.powerups.Gather(
      D3DPowerups.head, [](const Powerup_Record &r) { return r.alive && !r.collected; },
      [](const Powerup_Record &r) {
        // Filled by position, so the order must follow the fields of Brick_Powerup. The box comes
        // from the record's old_box pair.
        return Brick_Powerup{r.position, r.drift, r.old_box_min, r.old_box_max, r.depth_speed};
      });
  g_store.aliens.Gather(
      D3DAliens.head, [](const Alien_Record &r) { return r.active != 0; }, Alien_View);
  // Written as a negation, so only energy at or below zero leaves an asteroid out: 0 is skipped
  // and 0.5 is kept.
  g_store.asteroids.Gather(
      D3DAsteroids.head, [](const Asteroid_Record &r) { return !(r.energy <= 0.0f); },
      [](const Asteroid_Record &r) {
        // Also filled by position: ram_strength becomes damage and speed_factor becomes motion,
        // the field handed back later.
        return Brick_Asteroid{r.world_box_min, r.world_box_max, r.ram_strength, r.speed_factor};
      });
  // Each view starts with explode at 0, so Mine_Back acts only on mines the bricks flagged during
  // this walk.
  g_store.mines.Gather(
      D3DMines.head, [](const Mine_Record &r) { return r.active && !r.exploded; },
      [](const Mine_Record &r) { return Brick_Mine{r.position, r.velocity, 0}; });
  g_store.missiles.Gather(
      D3DMissiles.head, [](const Missile_Record &r) { return r.active && !r.spent; }, Missile_View);
  g_store.particles.Gather(
      D3DExplosions.head, [](const Explosion_Record &r) { return r.damage != 0; }, Particle_View);
  // Published only once all lanes are full, because a push_back may move a vector's storage and
  // leave an earlier pointer dangling.
  traffic = Brick_Traffic{};
  traffic.bullets = g_store.bullets.Data();
  traffic.bullet_count = g_store.bullets.Count();
  traffic.powerups = g_store.powerups.Data();
  traffic.powerup_count = g_store.powerups.Count();
  traffic.aliens = g_store.aliens.Data();
  traffic.alien_count = g_store.aliens.Count();
  traffic.asteroids = g_store.asteroids.Data();
  traffic.asteroid_count = g_store.asteroids.Count();
  traffic.mines = g_store.mines.Data();
  traffic.mine_count = g_store.mines.Count();
  traffic.missiles = g_store.missiles.Data();
  traffic.missile_count = g_store.missiles.Count();
  traffic.particles = g_store.particles.Data();
  traffic.particle_count = g_store.particles.Count();
  return 1;
}

int Brick_Traffic_Return(Brick_Traffic &traffic) {
  // Drops the caller's pointers first, since the storage behind them is emptied below. The lanes
  // themselves still hold the views to return.
  traffic = Brick_Traffic{};
  // The chain short-circuits: if a mine fails to explode, missiles and particles are not handed
  // back, while bullets, powerups, aliens and asteroids already have been.
  const bool all_taken =
      g_store.bullets.Return(Bullet_Back) &&
      g_store.powerups.Return([](const Brick_Powerup &v, Powerup_Record &r) {
        r.position = v.position;
        r.drift = v.drift;
        r.depth_speed = v.depth_speed;
        return true;
      }) &&
      g_store.aliens.Return([](const Brick_Alien &v, Alien_Record &r) {
        r.energy = v.energy;
        return true;
      }) &&
      g_store.asteroids.Return([](const Brick_Asteroid &v, Asteroid_Record &r) {
        r.speed_factor = v.motion;
        return true;
      }) &&
      g_store.mines.Return(Mine_Back) &&
      g_store.missiles.Return([](const Brick_Missile &v, Missile_Record &r) {
        r.position = v.position;
        r.lifespan = v.lifespan;
        return true;
      }) &&
      g_store.particles.Return([](const Brick_Particle &v, Explosion_Record &r) {
        r.speed = v.motion;
        return true;
      });
  // Runs on failure too, so no record pointers outlive the frame and a second Return finds empty
  // lanes and succeeds.
  g_store.Clear();
  return all_taken ? 1 : 0;
}
