/*
 * Runs homing missiles held in a linked list, from launch to burst. Spawn fills a zeroed record
 * from the type table and appends it; Frame_Move then walks the list, moves each missile, picks
 * its target, steers it, rebuilds its box, tests it for hits, ages it, and draws or removes it.
 * The steps talk through the record: a hit sets lifespan to -1 so that the ageing step that
 * follows makes the burst, while a mine sets spent, which removes the missile directly. Owners 0
 * to 3 hunt aliens, and other owners hunt the players.
 */
#include "player/missiles.h"

#include "effects/bonus.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/mines.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

Missiles D3DMissiles;

namespace {

// Rows are indexed by Missile_Type, so their order must match the enum. The spawn_speed column
// carries a missile through its first frame only, because Frame_Move then works the speed out
// again from start_speed, acceleration and age.
struct Missile_Type_Row {
  float spawn_speed, acceleration;
  std::int32_t strength, ramp;
  float turn_rate, max_direction, lifespan;
};

// The player's start speed follows the scroll and its lifespan is fixed; the launcher's lifespan varies.
constexpr Missile_Type_Row kTypes[MISSILE_TYPES] = {
    {40.0f, 150.0f, 10, 5, 0.5f, 0.25f, 10.0f},
    {4.0f, 80.0f, 4, 43, 0.13125f, 0.15f, 10.0f},
    {4.0f, 134.0f, 4, 43, 0.175f, 0.2f, 6.0f},
};

// The C library's rand() may run far past 32767: each draw is cut to 15 bits so the offset stays in -1..1.
float Missile_Spread() { return static_cast<float>(std::rand() % 32768 - std::rand() % 32768) / 32767.0f; }

// Decides both whom a missile hunts and whom it can hurt. Owners 2 and 3 count as the player's
// side although there are only two player records, so code that indexes players by owner has to
// clamp it first.
bool Player_Side(int owner) { return owner >= 0 && owner <= 3; }

// While this holds, missiles neither steer nor hit players, but they still fly, age and strike
// aliens, asteroids and mines.
bool Stats_Block() { return D3DStats.showing || D3DStats.pending; }

// Adds 0, 1 or 2 to the first id, so the three explosion sounds must keep consecutive ids.
int Explosion_Sound() { return SFX_ALIEN_EXPLOSION_1 + std::rand() % 3; }

// Takes energy off an alien, never below 0, and pushes it across the screen.
void Hit_Alien(Alien_Record &a, float damage, const Vec3 &push) {
  a.energy = a.energy - damage > 0.0f ? a.energy - damage : 0.0f;
  // Only x and y take the push; the alien's z direction is left as it was.
  a.direction.x += push.x;
  a.direction.y += push.y;
}

// Moves value toward target by at most step and stops exactly on it. With target 0.25 and step
// 0.02, 0.10 becomes 0.12 and 0.24 becomes 0.25, so steering does not swing past its aim.
float Missile_Approach(float value, float target, float step) {
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}

} // namespace

int Missiles::One_Time_Init() {
  TRACE_METHOD("Missiles::One_Time_Init");
  return 1;
}

int Missiles::Cleanup() {
  TRACE_METHOD("Missiles::Cleanup");
  return Dequeue_All();
}

int Missiles::Spawn(int type, int owner, float scale, const Vec3 &position, const Vec3 &direction) {
  if (type < 0 || type >= MISSILE_TYPES) {
    D3DError_Log.Error_Printf("Missiles::Spawn - INVALID type %d", type);
    return 0;
  }
  const Missile_Type_Row &row = kTypes[type];
  Missile_Record m;
  // Fields not set below rely on this zero: age, trail_count, spent, and start_speed for the types
  // other than the player's.
  std::memset(&m, 0, sizeof m);
  m.position = position;
  m.scale = {scale, scale, scale};
  // Given in model space; Frame_Move puts it through the world matrix to find where the exhaust
  // leaves.
  m.local_exhaust_point = {0.0f, 55.0f, 0.0f};
  m.direction = direction;
  m.spin_axis = {0.0f, 0.0f, 1.0f};
  m.tilt_axis = {1.0f, 0.0f, 0.0f};
  m.type = type;
  m.owner = owner;
  m.strength = row.strength;
  m.colour_ramp = row.ramp;
  m.turn_rate = row.turn_rate;
  m.max_direction_length = row.max_direction;
  m.acceleration = row.acceleration;
  m.speed = row.spawn_speed;
  m.lifespan = row.lifespan;
  if (type == MISSILE_PLAYER) {
    // Owners 2 and 3 read record 1 here, since there is no player record of their own.
    const int id = std::clamp(owner, 0, PLAYER_COUNT - 1);
    if (D3DPlayer.players[id].slow_bullets_time > 0.0f) m.speed = 20.0f;
    // Frame_Move adds this to the acceleration ramp. At a scroll speed of 4 it is 13.625, and a
    // scroll running backwards gives the same value.
    m.start_speed = std::fabs(D3DPlayer.scroll_speed) * 3.40625f;
  } else if (type == MISSILE_LAUNCHER) {
    // The draw gives 0 to 39 tenths, so a launcher missile lives 6.0 to 9.9 seconds instead of the
    // table's fixed 6.
    m.lifespan = 6.0f + static_cast<float>(std::rand() % 40) * 0.1f;
  }
  for (float &c : m.scale_copies)
    c = scale;
  m.unused_200 = 200.0f;
  m.unused_1_5 = 1.5f;
  m.scale_factor = scale;
  // A player-side missile starts with no target and Target finds one in the first frame. A hostile
  // missile draws its player once, here, and keeps that index for life.
  m.target = Player_Side(owner) ? -1 : D3DPlayer.Pick_Target_Player();
  m.seeking = 1;
  m.active = 1;
  m.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  m.material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  m.material.power = 20.0f;
  m.mesh_number = MESH_MISSILE_MESH_0;
  if (!D3DMesh.Get_Bounding_Box(MESH_MISSILE_MESH_0, &m.mesh_box_min, &m.mesh_box_max))
    return Fail("Missiles::Spawn - D3DMesh.Get_Bounding_Box FAILED");
  // A cube round the model, so that the box stays whole however the missile turns.
  float extent = 0.0f;
  // The largest absolute coordinate of either corner becomes half the cube's side: corners (-1,
  // -3, -1) and (1, 2, 1) give 3, so a box from -3 to 3 on each axis.
  for (const Vec3 *v : {&m.mesh_box_min, &m.mesh_box_max})
    extent = std::max({extent, std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)});
  m.mesh_box_min = {-extent, -extent, -extent};
  m.mesh_box_max = {extent, extent, extent};
  Construct_Bounding_Box(m);
  // Frame_Move advances the index before writing, so starting on the last slot, 99, puts the first
  // trail point in slot 0.
  m.trail_index = MISSILE_TRAIL_LENGTH - 1;
  if (!Append_Logged(m)) {
    Fail("Missiles::Enqueue_Missile():R3AVuzi.Malloc FAILED");
    return Fail("Missiles::Spawn - Enqueue_Missile FAILED");
  }
  if (!D3DSfx.Play(SFX_MISSILE, position.x, position.y, position.z))
    return Fail("Missiles::Spawn - D3DSfx.Play(MISSILE_SOUND) FAILED");
  return 1;
}

int Missiles::Dequeue_All() {
  Clear();
  // The count is otherwise renewed only by Frame_Move, so it would stay stale after the list is
  // emptied.
  hostile = 0;
  return 1;
}

// The order of steps matters: the box is rebuilt after the move and before Collision, which tests
// it, and Collision comes before Lifespan, which turns a hit into a burst in the same frame. A
// paused game runs the same steps with a time of 0, so missiles hold still but are still drawn. A
// failing step ends the walk and returns 0.
int Missiles::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Missiles::Frame_Move");
  const bool paused = D3DGlobals.paused;
  const float dt = paused ? 0.0f : frame_time;
  hostile = 0;
  for (Missile_Record *m = head, *next; m; m = next) {
    // A missile that ends is freed inside this walk.
    next = m->next;
    // The direction's length scales the speed, so this cap sets the real top speed: 0.25 times 150
    // is 37.5 units a second for a player's missile. Steering works on each axis alone and can
    // lengthen the vector, which is why the cap is applied again each frame.
    const float length = Vec3_Length(m->direction);
    if (length > m->max_direction_length)
      m->direction = Vec3_Scale(Vec3_Normalize(m->direction), m->max_direction_length);
    m->position = Vec3_Add(m->position, Vec3_Scale(m->direction, m->speed * dt));
    const float heading = R3AVuzi.Vector_Heading({m->direction.x, m->direction.y, m->direction.z});
    // Treats the z part of the direction as an angle in radians and stores it in degrees: 0.1
    // becomes about -5.7. The tilt matrix below turns it back into radians.
    m->tilt_angle = m->direction.z * -57.2957763f;
    const Gpu_Matrix spin = Mat_Rotation_Axis(m->spin_axis, -kPi - heading);
    const Gpu_Matrix tilt = Mat_Rotation_Axis(m->tilt_axis, m->tilt_angle * (kPi / 180.0f));
    R3AVuzi.Build_World_Matrix_Combined(&m->world_matrix, {m->scale.x, m->scale.y, m->scale.z}, 1, spin, tilt,
                                        {m->position.x, m->position.y, m->position.z});
    // The trail stands still during a pause. Otherwise the ring would fill with copies of one
    // point, and the jet takes its direction from the difference between neighbouring entries.
    if (!paused) {
      m->exhaust_point = Vec3_Transform_Coord(m->local_exhaust_point, m->world_matrix);
      m->trail_index = (m->trail_index + 1) % MISSILE_TRAIL_LENGTH;
      m->exhaust_trail[m->trail_index] = m->exhaust_point;
      m->trail_count = std::min(m->trail_count + 1, MISSILE_TRAIL_LENGTH);
    }
    // Worked out afresh from age, not added up frame by frame. An alien missile, with acceleration
    // 80 and start_speed 0, has speed 80 at one second and reaches the cap of 150 at 1.875
    // seconds.
    m->speed = std::min(m->start_speed + m->acceleration * std::min(m->age, 5.0f), 150.0f);
    if (!Target(*m)) return Fail("Missiles::Frame Move - Heat Seak FAILED");
    if (!Heat_Seek(*m, dt)) return Fail("Missiles::Frame Move - Heat Seak FAILED");
    if (!Construct_Bounding_Box(*m)) return Fail("Missiles::Frame Move - Construct_Bounding_Box FAILED");
    if (!Collision(*m)) return Fail("Missiles::Frame Move - Collision FAILED");
    // Counted before Lifespan, so a missile that bursts in this frame is still included.
    if (m->owner >= 4) ++hostile;
    if (!Lifespan(*m, dt)) return Fail("Missiles::Frame Move - Lifespan FAILED");
    if (m->active && !m->spent) {
      // A missile out of view skips only the drawing; it stays in the list and goes on flying and
      // hitting.
      if (D3DCamera.Box_Visible(m->world_box_min, m->world_box_max) && !Draw(*m)) return 0;
      continue;
    }
    Remove(m);
  }
  return 1;
}

// The queue entries are given addresses of the matrix, boxes and material inside the record.
// Frame_Move calls this only for a missile that stays in the list this frame.
int Missiles::Draw(Missile_Record &m) {
  if (!Render_Exhaust(m)) return Fail("Missiles::Frame Move - Render_Exhaust FAILED");
  m.mesh = D3DMesh.GetMesh(m.mesh_number);
  D3DRender.Enqueue_Mesh({.mesh_number = m.mesh_number,
                          .mesh = m.mesh,
                          .world = &m.world_matrix,
                          .position = m.position,
                          .box_min = &m.world_box_min,
                          .box_max = &m.world_box_max,
                          .material = &m.material,
                          .fog = 1,
                          .fog_start = D3DGlobals.near_plane,
                          .fog_end = D3DGlobals.far_plane});
  if (D3DSettings.record.shadows)
    D3DRender.Enqueue_Mesh({.mesh_number = MESH_MISSILE_MESH_SHADOW,
                            .mesh = D3DMesh.GetMesh(MESH_MISSILE_MESH_SHADOW),
                            .world = &m.world_matrix,
                            .position = m.position,
                            .box_min = &m.world_box_min,
                            .box_max = &m.world_box_max,
                            .material = &m.material,
                            .shadow = 1,
                            .fog = 1,
                            .fog_start = D3DGlobals.near_plane,
                            .fog_end = D3DGlobals.far_plane});
  return 1;
}

int Missiles::Target(Missile_Record &m) {
  if (!Player_Side(m.owner)) {
    m.target_position = D3DPlayer.players[std::clamp(m.target, 0, PLAYER_COUNT - 1)].position;
    return 1;
  }
  // A target is kept while it lives, even if another alien comes closer; a new search starts only
  // once it is gone.
  const bool alive = m.target != -1 && D3DAliens.Is_Alien_Alive(m.target);
  if (!alive) {
    m.target = -1;
    // Distances are compared squared, so 1000000 limits the search to 1000 units. If nothing
    // qualifies, target stays -1 and the missile flies straight on.
    float nearest = 1000000.0f;
    for (const Alien_Record *a = D3DAliens.head; a; a = a->next) {
      if (!a->active || a->energy <= 0.0f) continue;
      // In the overhead view only aliens with a greater y than the missile qualify, so it does not
      // pick one level with it or behind.
      if (D3DCamera.overhead && a->position.y <= m.position.y) continue;
      const float d = Distance_Squared(a->position, m.position);
      if (d < nearest) {
        nearest = d;
        m.target = a->id;
        m.target_position = a->position;
      }
    }
    return 1;
  }
  m.target_position = D3DAliens.Get_Alien_Position(m.target);
  return 1;
}

int Missiles::Heat_Seek(Missile_Record &m, float frame_time) {
  // For its first second a missile keeps its launch direction.
  if (!m.seeking || Stats_Block() || m.age <= 1.0f) return 1;
  Vec3 u{0.0f, 0.0f, 0.0f};
  if (!Player_Side(m.owner)) {
    u = D3DAliens.Direction_To_Player(m.position, m.target);
  } else if (m.target != -1) {
    const Vec3 at = D3DAliens.Get_Alien_Position(m.target);
    // A position of exactly zero on all axes is taken as no position: u stays zero and the missile
    // holds its course.
    if (at.x != 0.0f || at.y != 0.0f || at.z != 0.0f) {
      u = Vec3_Subtract(at, m.position);
      R3AVuzi.Normalise_Max_Component(u.x, u.y, u.z);
    }
  }
  if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f) return 1;
  const Vec3 t = Vec3_Scale(u, 0.25f);
  // The turn is limited per axis and per second. A player's missile at 0.5 moves 0.01 in a frame
  // of 0.02 seconds, so an axis takes 25 such frames to go from 0 to 0.25. The z axis turns at a
  // tenth of that rate.
  const float step = m.turn_rate * frame_time;
  m.direction.x = Missile_Approach(m.direction.x, t.x, step);
  m.direction.y = Missile_Approach(m.direction.y, t.y, step);
  m.direction.z = Missile_Approach(m.direction.z, t.z, step * 0.1f);
  return 1;
}

// Scales the model cube's corners and shifts them to the missile, leaving rotation out. A half
// side of 60 at scale 0.01 and x 5 spans 4.4 to 5.6.
int Missiles::Construct_Bounding_Box(Missile_Record &m) {
  m.world_box_min =
      Vec3_Add({m.mesh_box_min.x * m.scale.x, m.mesh_box_min.y * m.scale.y, m.mesh_box_min.z * m.scale.z}, m.position);
  m.world_box_max =
      Vec3_Add({m.mesh_box_max.x * m.scale.x, m.mesh_box_max.y * m.scale.y, m.mesh_box_max.z * m.scale.z}, m.position);
  return 1;
}

// Looks for the first thing hit and returns there, so a missile strikes at most one object a
// frame. Most hits set lifespan to -1; as age is never negative, Lifespan then bursts the missile
// at once, even with a frame time of 0.
int Missiles::Collision(Missile_Record &m) {
  // Compared below with a squared distance, so the floor of 0.5 means a reach of about 0.71 units
  // on asteroids. It also sizes the bullets set off by a mine.
  const float r = std::max(m.scale_factor, 0.5f);
  m.spent = 0;

  if (Player_Side(m.owner)) {
    for (Alien_Record *alien = D3DAliens.head; alien; alien = alien->next) {
      Alien_Record &a = *alien;
      // An alien already at 0 energy is passed over, so a second missile cannot score the same
      // kill.
      if (!a.active || a.energy <= 0.0f || !a.solid) continue;
      if (!Collision::Boxes_Overlap(&a.world_min, &a.world_max, &m.world_box_min, &m.world_box_max)) continue;
      m.lifespan = -1.0f;
      D3DStats.laser_hits += 1;
      const Vec3 push{m.direction.x * 0.25f, m.direction.y * 0.25f, 0.0f};
      const Vec3 none{0.0f, 0.0f, 0.0f};
      // An invulnerable alien loses nothing, yet the missile still ends and the hit is still
      // counted.
      float damage = a.invulnerable ? 0.0f : static_cast<float>(m.strength);
      if (a.shrapnel_proof) {
        const Vec3 &e = m.exhaust_point;
        if (!D3DExplosions.Geometric_Explosion(2, EXPLOSION_SWIRL, 4.0f, 47, e, 0.1f))
          return Fail("D3DMissiles.Collision - D3DExplosions.Geometric_Explosion FAILED");
        if (!D3DSfx.Play(Explosion_Sound(), a.position.x, a.position.y, a.position.z))
          return Fail("D3DMissiles.Collision - D3DSfx.Play FAILED");
        // Armour that shrugs off shrapnel is only dented by a seeking missile.
        if (!a.invulnerable && m.seeking) damage = 1.0f;
      }
      // A surviving shrapnel_proof alien is pushed here and again below, half the missile's
      // direction in all; other survivors are pushed once, by a quarter.
      Hit_Alien(a, damage, a.shrapnel_proof ? push : none);
      if (a.energy > 0.0f) {
        Hit_Alien(a, 0.0f, push);
      } else {
        // The alien's own frame sees it dead and blows it up in the missile's colours, crediting the owner.
        a.explosion_ramp = m.colour_ramp;
        a.killing_kind = 0;
        a.killer = m.owner;
        D3DPlayer.Add_Score(std::min(m.owner, 1), a.score_value);
      }
      return 1;
    }
  }

  if (!Player_Side(m.owner) && !Stats_Block()) {
    for (Player_Record &p : D3DPlayer.players) {
      // A squared distance of 2 is a reach of about 1.41 units. Either ship can be struck, not
      // just the one the missile is chasing.
      if (!p.active || Distance_Squared(p.position, m.position) >= 2.0f) continue;
      m.lifespan = -1.0f;
      if (!D3DSfx.Play(Explosion_Sound(), m.position.x, m.position.y, m.position.z))
        return Fail("D3DMissiles.Collision - D3DSfx.Play FAILED");
      if (!p.invulnerable && !p.shield_glow_on) p.energy = std::max(p.energy - static_cast<float>(m.strength), 0.0f);
      // The knock needs a ship that still has energy and no shield glow; an invulnerable ship is
      // pushed although it loses nothing.
      if (p.energy > 0.0f && !p.shield_glow_on) p.velocity = Vec3_Add(p.velocity, Vec3_Scale(m.direction, 0.02f));
      return 1;
    }
  }

  for (Asteroid_Record *a = D3DAsteroids.head; a; a = a->next) {
    if (a->energy <= 0.0f || Distance_Squared(a->position, m.position) >= r) continue;
    m.lifespan = -1.0f;
    if (!D3DSfx.Play(SFX_ASTEROID_HIT, m.position.x, m.position.y, m.position.z))
      return Fail("Missiles::Collision - D3DSfx.Play(ASTEROID_HIT_SOUND) FAILED");
    a->energy -= static_cast<float>(m.strength);
    if (a->energy <= 0.0f) {
      a->colour_ramp = m.colour_ramp;
      if (Player_Side(m.owner)) {
        const int id = std::min(m.owner, 1);
        const int points = Asteroids::Weapon_Points(a->point_size);
        // Add_Score applies the multiplier itself, so it gets the plain points; only the number
        // shown on screen is multiplied here.
        D3DPlayer.Add_Score(id, static_cast<float>(points));
        const int shown = static_cast<int>(static_cast<float>(points) * D3DPlayer.players[id].score_multiplier);
        if (!D3DBonus.Spawn(shown, 14, 160 - std::rand() % 64, 0.6f, 0.0f, a->position))
          return Fail("Missiles::Collision - Bonus.Spawn FAILED");
      }
    }
    return 1;
  }

  for (Mine_Record *mine = D3DMines.head; mine; mine = mine->next) {
    if (Distance_Squared(mine->position, m.position) >= 2.0f) continue;
    mine->countdown = -1.0f;
    mine->triggered = 1;
    if (!D3DSfx.Play(Explosion_Sound(), m.position.x, m.position.y, m.position.z))
      return Fail("D3DMissiles.Collision - D3DSfx.Play FAILED");
    if (!D3DBullets.Spawn(32, m.owner, 0, r * 3.0f, 10.0f, m.position, Vec3{0.0f, 0.0f, 0.0f}))
      return Fail("Missile::Collision - Bullet.Spawn FAILED");
    // Ends the missile through spent and not lifespan, so the bullets spawned above take the place
    // of the burst in Lifespan.
    m.spent = 1;
    return 1;
  }

  if (m.owner >= 2) {
    for (Bullet_Record *b = D3DBullets.head; b; b = b->next) {
      if (!b->active || b->owner < 0 || b->owner > 1 || Distance_Squared(b->position, m.position) >= 0.75f) continue;
      // Switched off at once, so a missile later in the walk skips this bullet and one shot brings
      // down one missile.
      b->active = 0;
      m.lifespan = -1.0f;
      // Add_Score below multiplies its 500 by the same record's multiplier: at 2, the display
      // reads 1000.
      const int shown = static_cast<int>(D3DPlayer.players[0].score_multiplier * 500.0f);
      if (!D3DBonus.Spawn(shown, 41, std::rand() % 64, 0.45f, 0.0f, m.position))
        return Fail("D3DMissiles.Collision - Bonus.Spawn FAILED");
      D3DPlayer.Add_Score(0, 500.0f);
      if (!D3DSfx.Play(Explosion_Sound(), m.position.x, m.position.y, m.position.z))
        return Fail("D3DMissiles.Collision - D3DSfx.Play FAILED");
      return 1;
    }
  }
  return 1;
}

// Adds the frame to age and, once age passes lifespan, makes the burst: bullets drifting at 0.3 of
// the missile's direction, a sound, a ring and a light. It clears active but does not free the
// record; Frame_Move removes it straight after.
int Missiles::Lifespan(Missile_Record &m, float frame_time) {
  m.age += frame_time;
  if (m.age <= m.lifespan) return 1;
  const int kind = D3DSettings.record.game_mode == 1 || D3DSettings.record.game_mode == 2 ? 12 : 66;
  const Vec3 &d = m.direction;
  if (!D3DBullets.Spawn(kind, m.owner, 180, 0.85f, 1.0f, m.position, Vec3{d.x * 0.3f, d.y * 0.3f, d.z * 0.3f}))
    return Fail("Missiles::Lifespan - Missiles.Spawn FAILED");
  const Vec3 &at = m.position;
  if (!D3DSfx.Play(SFX_INCENDIARY_BOMB, at.x, at.y, at.z)) return Fail("Missiles::Lifespan - Sfx.Play FAILED");
  if (!D3DRings.Spawn({.kind = 31, .size = 0.1f, .colour_map = 17, .colour_index = 136, .position = at}))
    return Fail("Missiles::Lifespan - Rings.Spawn FAILED");
  D3DLights.Flash(at, {1.0f, 1.0f, 0.0f}, 25.0f, {.rise_rate = 4.0f, .fall_rate = 1.955f, .hold_time = 0.05f});
  m.active = 0;
  return 1;
}

int Missiles::Render_Exhaust(Missile_Record &m) {
  // A launcher missile shows no exhaust for its first 0.287 seconds.
  if (m.type == MISSILE_LAUNCHER && m.age < 0.287f) return 1;
  const int ramp = m.owner >= 0 && m.owner <= 1 ? 26 : m.colour_ramp;
  if (!Render_Exhaust_Jet(m, m.exhaust_point, 0.3f, 9, ramp, 0))
    return Fail("Missiles::Render_Exhaust - Render_Exhaust_Jet FAILED");
  const Vec3 &e = m.exhaust_point;
  // The draws are taken last argument first, the order the recorded games were played with.
  Ring_Turn turn;
  // These draws share the rand() sequence with the rest of the program, so one more or one fewer
  // here would also shift every later result.
  turn.start_angle = static_cast<float>(std::rand() % 360);
  turn.rate = Missile_Spread() * 180.0f;
  Vec3 drift;
  drift.z = Missile_Spread() * 0.5f;
  drift.y = Missile_Spread() * 0.5f;
  drift.x = Missile_Spread() * 0.5f;
  if (!D3DRings.Spawn({.kind = 14, .size = 0.4f, .colour_map = 14, .position = e, .drift = drift}, turn))
    return Fail("Missiles::Render_Exhaust - Rings Spawn FAILED");
  return 1;
}

// Walks back from the newest trail entry, placing ever smaller sprites. The trail gives only the
// direction of each step; the spacing is half the current size, so the jet bends with the flight
// path while its length does not depend on speed.
int Missiles::Render_Exhaust_Jet(Missile_Record &m, const Vec3 &exhaust, float size, int limit, int ramp, int index) {
  float r, g, b;
  if (!Colour_Map::Map_RGB(ramp, index, &r, &g, &b)) return Fail("Missiles::Render_Exhaust_Jet - Map_RGB FAILED");
  // Each step reads an entry and the one before it: a fresh ring has fewer pairs than its length.
  const int steps = std::min({limit, MISSILE_TRAIL_LENGTH - 1, m.trail_count - 1});
  Vec3 point = exhaust;
  int i = m.trail_index;
  for (int step = 0; step < steps; ++step) {
    // Starting from 0.3 the size falls to 0.262, 0.228 and so on to 0.101 at the eighth step; the
    // ninth would be 0.088, so the jet stops at eight pairs of sprites.
    size *= 0.8726003f;
    if (size < 0.1f) break;
    // Slot 0 is preceded by the last slot of the ring.
    const int before = i == 0 ? MISSILE_TRAIL_LENGTH - 1 : i - 1;
    const Vec3 along = Vec3_Normalize(Vec3_Subtract(m.exhaust_trail[i], m.exhaust_trail[before]));
    point = Vec3_Subtract(point, Vec3_Scale(along, size * 0.5f));
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = point,
                              .scale = {size, size, size},
                              .colour = {r, g, b},
                              .texture = 29,
                              .blend_variant = 1,
                              .billboard = 1});
    // One draw shifts all three axes alike, so the larger red sprite flickers along a single
    // diagonal, by up to 0.1 on each axis.
    const float jitter = Missile_Spread() * 0.1f;
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = {point.x + jitter, point.y + jitter, point.z + jitter},
                              .scale = {size * 1.6f, size * 1.6f, size * 1.6f},
                              .colour = {r, 0.0f, 0.0f},
                              .texture = 107,
                              .billboard = 1});
    i = before;
  }
  return 1;
}
