/*
 * Keeps the live mines in a list and takes each through one life: drift, arm, trigger, count down,
 * burst, leave the list. Spawn fills a record and appends it; Frame_Move then walks the list once
 * a frame and steers by the flags armed, triggered, active and exploded. The countdown is taken
 * before the collision tests, so a trigger raised by those tests takes effect on the next frame at
 * the earliest. Explode makes the burst and marks the record but does not free it, so it can also
 * be called from outside the walk.
 */
#include "player/mines.h"

#include "effects/bonus.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/vapours.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/asteroids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

Mines D3DMines;

namespace {

// The C library's rand() may run far past 32767: each draw is cut to 15 bits so the offset stays in -1..1.
float R() { return static_cast<float>(std::rand() % 32768 - std::rand() % 32768) / 32767.0f; }

} // namespace

int Mines::One_Time_Init() {
  TRACE_METHOD("Mines::One_Time_Init");
  return 1;
}

int Mines::Spawn(int type, int owner, float size, const Vec3 &position, const Vec3 &velocity) {
  // A full list is not an error: the call reports success and no mine appears.
  if (count > MINE_LIMIT - 1) return 1;
  Mine_Record m;
  std::memset(&m, 0, sizeof m);
  m.position = position;
  m.velocity = velocity;
  m.spin_axis = {R(), R(), R()};
  m.size = m.size_copy = size;
  m.scale = {size, size, size};
  m.spin_rate = 40.0f;
  m.lifetime = 5.0f;
  m.type = type;
  m.owner = owner;
  m.arming_delay = 2.5f;
  m.colour_ramp = 5;
  m.active = 1;
  // Other types keep the zeros of the memset: no health, and radii of 0 that no squared distance
  // can be below, so ships and asteroids do not touch them.
  if (type == 0) {
    m.countdown = 2.5f;
    m.blast_strength = 50.0f;
    m.contact_radius = 3.0f;
    m.sensing_radius = 25.0f;
    m.health = 1;
    m.points = 1000.0f;
  }
  m.mesh_number = MESH_MINE_MESH_0;
  if (!D3DMesh.Get_Bounding_Box(MESH_MINE_MESH_0, &m.mesh_box_min, &m.mesh_box_max))
    return Fail("Mines::Spawn - D3DMesh.Get_Bounding_Box FAILED");
  Construct_Bounding_Box(m);
  m.serial = next_serial_++;
  // 0 means no mine to the target cursor, so the counter skips it: after 4294967295 the next
  // serial is 1.
  if (next_serial_ == 0) next_serial_ = 1;
  if (!Append_Logged(m)) {
    Fail("Mines::Enqueue_Mine():R3AVuzi.Malloc FAILED");
    return Fail("Mines::Spawn - Enqueue Mine FAILED");
  }
  if (!D3DSfx.Play(SFX_MINE, position.x, position.y, position.z))
    return Fail("Mines::Spawn - D3DSfx.Play(MINE_SOUND) FAILED");
  return 1;
}

int Mines::Dequeue_Mine(Mine_Record *m) {
  if (!m) return Fail("Mines::Dequeue_Mine NULL mine");
  Remove(m);
  return 1;
}

int Mines::Dequeue_All() {
  Clear();
  // The serial counter is left running, so mines laid later do not reuse the numbers of those just
  // cleared.
  cursor_serial_ = 0;
  return 1;
}

int Mines::Cleanup() {
  TRACE_METHOD("Mines::Cleanup");
  return Dequeue_All();
}

bool Mines::Get_Target_Position(Vec3 &out, std::uint8_t from_start) {
  Mine_Record *m = head;
  // The place is found again by serial and not by pointer, since the mine may have been freed
  // between calls. With serials 4, 5 and 6, successive calls give those three, then false with the
  // cursor reset, then 4 again.
  if (!from_start && cursor_serial_ != 0) {
    Mine_Record *last = head;
    while (last && last->serial != cursor_serial_)
      last = last->next;
    // When the mine last returned has gone, the walk starts again from the first.
    m = last ? last->next : head;
  }
  if (!m) {
    cursor_serial_ = 0;
    return false;
  }
  cursor_serial_ = m->serial;
  out = m->position;
  return true;
}

// Only scale and position go in, not the spin. A mesh box from -1 to 1 at scale 0.5 and x 10 gives
// 9.5 to 10.5.
int Mines::Construct_Bounding_Box(Mine_Record &m) {
  m.world_box_min = {m.mesh_box_min.x * m.scale.x + m.position.x, m.mesh_box_min.y * m.scale.y + m.position.y,
                     m.mesh_box_min.z * m.scale.z + m.position.z};
  m.world_box_max = {m.mesh_box_max.x * m.scale.x + m.position.x, m.mesh_box_max.y * m.scale.y + m.position.y,
                     m.mesh_box_max.z * m.scale.z + m.position.z};
  return 1;
}

int Mines::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Mines::Frame_Move");
  // A freeze stops movement, spin and timers through a step of 0, while the walk goes on, so the
  // mines are still tested and drawn.
  const float dt = D3DFreeze.frozen ? 0.0f : frame_time;
  for (Mine_Record *m = head, *next; m; m = next) {
    // A mine that ends is freed inside this walk.
    next = m->next;
    // A structure it met has already set it off this frame: it must not burst a second time.
    if (m->exploded) {
      if (!Dequeue_Mine(m)) return 0;
      continue;
    }
    // Box and matrix are both built before the position moves, so the visibility test and the
    // drawn mesh agree; the collision tests below see the moved position.
    if (!Construct_Bounding_Box(*m)) return Fail("Mines::Frame Move - Construct_Bounding_Box FAILED");
    R3AVuzi.Build_World_Matrix(&m->world_matrix, m->scale, 1, m->spin_axis, m->spin_angle * (kPi / 180.0f),
                               m->position);
    m->spin_angle += dt * m->spin_rate;
    m->position = Vec3_Add(m->position, Vec3_Scale(m->velocity, dt));

    // A mine flying towards lower z bursts as it reaches the depth of player 0: -1 makes the
    // countdown below end in this same frame, without waiting for arming.
    if (m->velocity.z < 0.0f && std::fabs(m->position.z - D3DPlayer.players[0].position.z) < 0.25f) {
      m->armed = 1;
      m->triggered = 1;
      m->countdown = -1.0f;
    }
    if (!m->armed) {
      m->arming_delay -= dt;
      if (m->arming_delay < 0.0f) m->armed = 1;
    }
    // Running out of life triggers the mine but does not burst it at once. A type 0 mine left
    // alone arms after 2.5 seconds, triggers after 5 and bursts at about 7.5.
    m->lifetime -= dt;
    if (m->lifetime < 0.0f) {
      m->armed = 1;
      m->triggered = 1;
      m->lifetime = -1.0f;
    }
    if (!Activation_Countdown(*m, dt)) return Fail("Mines::Frame Move - Activation COuntdown FAILED");
    // A mine blows up once: what is left of this frame's steps is skipped after the blast.
    if (!m->exploded) {
      if (!Bullet_Collision(*m)) return Fail("Mines::Frame Move - Bullet_Collision FAILED");
      if (!Smoke(*m)) return Fail("Mines::Frame Move - Smoke FAILED");
      if (!Collision(*m)) return Fail("Mines::Frame Move - Collision FAILED");
    }
    // Collision can burst a mine without clearing active, so both flags are tested. The queue is
    // handed addresses inside the record, so a mine about to be freed is not queued.
    if (m->active && !m->exploded) {
      if (D3DCamera.Box_Visible(m->world_box_min, m->world_box_max)) {
        m->mesh = D3DMesh.GetMesh(m->mesh_number);
        D3DRender.Enqueue_Mesh({.mesh_number = m->mesh_number,
                                .mesh = m->mesh,
                                .world = &m->world_matrix,
                                .position = m->position,
                                .box_min = &m->world_box_min,
                                .box_max = &m->world_box_max,
                                .specular_power = 20.0f,
                                .shadow = D3DSettings.record.shadows,
                                .fog = 1,
                                .fog_start = D3DGlobals.near_plane,
                                .fog_end = D3DGlobals.far_plane});
      }
      continue;
    }
    if (!Dequeue_Mine(m)) return 0;
  }
  return 1;
}

int Mines::Activation_Countdown(Mine_Record &m, float frame_time) {
  if (!m.triggered) return 1;
  m.countdown -= frame_time;
  if (m.countdown >= 0.0f) {
    // While time remains, each call throws a burst at a random point 0.8 from the centre: a draw
    // of 9000 is 90 degrees, an offset of 0 and 0.8.
    const float angle = static_cast<float>(std::rand() % 36000) / 100.0f * (kPi / 180.0f);
    const float x = m.position.x + std::cos(angle) * 0.8f, y = m.position.y + std::sin(angle) * 0.8f;
    if (!D3DExplosions.Explode(EXPLOSION_BURST, 2, m.colour_ramp, m.size, {x, y, m.position.z}))
      return Fail("Mines::Activation_Countdown - Explode FAILED");
    return 1;
  }
  if (!Explode(m)) return Fail("Mines::Activation_Countdown - Explode FAILED");
  m.active = 0;
  return 1;
}

int Mines::Bullet_Collision(Mine_Record &m) {
  // The shots are listed first, so a bomb's shrapnel spawned here is not caught by this same mine.
  std::vector<Bullet_Record *> &bullets = bullet_scratch_;
  bullets.clear();
  for (Bullet_Record *b = D3DBullets.head; b; b = b->next)
    if (b->active && Distance_Squared(b->position, m.position) < m.size) bullets.push_back(b);
  for (Bullet_Record *shot : bullets) {
    const Bullet_Record &b = *shot;
    // A shot ended by an earlier one's burst has gone.
    if (!b.active) continue;
    if (b.kind == BULLET_BOMB &&
        !D3DBullets.Geometric_Bullet(0, 20, b.owner, 0, 0.3f, b.position, 1.0f))
      return Fail("D3DMines.Collision D3DBullets.Geometric_Bullet FAILED");
    const bool was_whole = m.health > 0;
    // The record keeps whole hit points; a shot's strength comes off before the fraction is dropped.
    m.health = static_cast<std::int32_t>(static_cast<float>(m.health) - static_cast<float>(b.strength));
    if (m.health > 0) {
      if (!D3DExplosions.Explode(EXPLOSION_LOWER_FAN, 10, b.explosion_ramp, std::max(b.size, 0.5f), b.position))
        return Fail("Mines::Bullet Collision - Explode FAILED");
      if (!D3DSfx.Play(SFX_HULL_HIT, b.position.x, b.position.y, b.position.z))
        return Fail("Mines::Bullet_Collision - D3DSfx.Play FAILED");
    } else if (was_whole) {
      // Only the shot that breaks the mine scores and sets it off; later ones just end.
      m.colour_ramp = b.explosion_ramp;
      if (b.owner >= 0 && b.owner <= 3) {
        // Owners 1, 2 and 3 all score for player 1.
        const int id = std::min(b.owner, 1);
        D3DPlayer.Add_Score(id, m.points);
        // Add_Score is given the plain points; the multiplier is applied here for the number
        // shown, so 1000 points at a multiplier of 2 show 2000.
        const int shown = static_cast<int>(m.points * D3DPlayer.players[id].score_multiplier);
        if (!D3DBonus.Spawn(shown, 10, 305 - std::rand() % 64, 0.3f, 0.0f, m.position))
          return Fail("Mines::Bullet_Collision - Bonus.Spawn FAILED");
      }
      if (!D3DSfx.Play(SFX_MINE_EXPLOSION, m.position.x, m.position.y, m.position.z))
        return Fail("Mines::Bullet_Collision - D3DSfx.Play FAILED");
      m.triggered = 1;
      // This frame's countdown has already been taken, so the burst comes on the next frame with a
      // step above 0.
      m.countdown = 0.0f;
      // The shooter takes over the mine: its burst carries their number, and with an owner below 4
      // Collision no longer lets it hurt ships.
      m.owner = b.owner;
    }
    // Only marked, not removed, because the scratch list still points at bullet records.
    shot->active = 0;
  }
  return 1;
}

int Mines::Smoke(Mine_Record &m) {
  if (m.health >= 7) return 1;
  const Vec3 at{m.position.x + R() * 1.25f, m.position.y + R() * 1.25f, m.position.z};
  const float drift_x = R() * 0.055f, drift_y = R() * 0.055f;
  // The puff drifts away from its source point.
  if (!D3DVapours.Spawn(1, 0.15f, 14, 37, at, {at.x - drift_x, at.y - drift_y, at.z}))
    return Fail("Mines::Smoke - Vapours.Spawn FAILED");
  if (!D3DExplosions.Explode(EXPLOSION_SPARKS, 1, m.colour_ramp, 0.5f, at))
    return Fail("Mines::SMoke - Expolode FAILED");
  return 1;
}

int Mines::Collision(Mine_Record &m) {
  if (m.owner < 4) return 1;
  for (int id = 0; id < PLAYER_COUNT; ++id) {
    const Player_Record &p = D3DPlayer.players[id];
    if (!p.active) continue;
    const float d = Distance_Squared(p.position, m.position);
    // Contact needs no arming, and it sets off the mine even on a ship that takes no damage. The
    // limits are squared: 3 is about 1.73 units and the sensing 25 is 5 units.
    if (d < m.contact_radius) {
      if (!p.invulnerable && !p.shield_glow_on && !D3DPlayer.Damage(id, m.blast_strength))
        return Fail("Mines::Collision - Player.Damage FAILED");
      if (!Explode(m)) return Fail("Mines::Collision - Explode FAILED");
      // One blast: the other ship is spared a second one.
      return 1;
    }
    if (m.armed && !m.triggered && d < m.sensing_radius) m.triggered = 1;
  }
  for (Asteroid_Record *a = D3DAsteroids.head; a; a = a->next) {
    if (a->energy <= 0.0f || Distance_Squared(a->position, m.position) >= m.contact_radius) continue;
    a->energy = 0.0f;
    a->colour_ramp = m.colour_ramp;
    if (!Explode(m)) return Fail("Mines::Collision - Explode FAILED");
    return 1;
  }
  return 1;
}

int Mines::Explode(Mine_Record &m) {
  const Vec3 &at = m.position;
  if (!D3DSfx.Play(SFX_MINE_EXPLOSION, at.x, at.y, at.z)) return Fail("Mines::Explode - D3DSfx.Play FAILED");
  // Row 12 of Bullet_Kinds has a fuse of 0 and a count of 16 of kind 5, so this one bullet, at
  // twice the mine's size, becomes the homing burst.
  if (!D3DBullets.Spawn(12, m.owner, 0, m.size * 2.0f, m.blast_strength, at, m.velocity))
    return Fail("Mines::Explode - Bullet.Spawn FAILED");
  if (!D3DRings.Spawn({.kind = 31, .size = 0.1f, .colour_map = 17, .colour_index = 305, .position = at}))
    return Fail("Mines::Explode - Rings.Spawn FAILED");
  D3DLights.Flash(at, {0.89f, 0.51f, 0.0f}, 25.0f, {.rise_rate = 4.0f, .fall_rate = 1.955f, .hold_time = 0.05f});
  // Set last, so a failed step above leaves the mine unmarked. Frame_Move frees a marked mine, in
  // this walk or the next.
  m.exploded = 1;
  return 1;
}
