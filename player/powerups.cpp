/*
 * Keeps a list of pickups, moves each one every frame and applies its effect when a ship takes it.
 * Frame_Move is the driver: it settles and moves a pickup, tests it against ships, shots, rocks
 * and aliens, ages it, then either unlinks it or pulls and draws it. Tests report through the
 * record (life, alive, collected), while a zero return means failure and stops the walk.
 * Collect_Powerup tracks streaks and hands over to Apply, whose handlers may call Award_Powerup
 * and so re-enter Collect_Powerup. The handlers leave their text in last_message for
 * Collect_Powerup to show.
 */
#include "effects/effect_random.h"

#include "graphics/asset_ids.h"
#include "player/powerups.h"
#include "shell/heap_list.h"

#include "effects/bonus.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/vapours.h"
#include "frontend/score.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "graphics/text.h"
#include "player/bullets.h"
#include "player/player.h"
#include "player/secret.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/language.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/turret.h"
#include "world/warp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Powerups D3DPowerups;

// Sized by POWERUP_KINDS: a name too many fails to compile, but a missing one leaves a null
// pointer at the end of the table.
const char *const POWERUP_NAMES[POWERUP_KINDS] = {
    "POWERUP_HEAT_SEEKER",  "POWERUP_MEDIPAK",         "POWERUP_FUEL",
    "POWERUP_SMART_BOMB",   "POWERUP_INVULNERABILITY", "POWERUP_EXTRA_TIME",
    "POWERUP_POINTS_100",   "POWERUP_POINTS_200",      "POWERUP_BOMB",
    "POWERUP_EXTRA_LIFE",   "POWERUP_SPEED",           "POWERUP_SCORE_MULTIPLIER",
    "POWERUP_WARP",         "POWERUP_REPLAY",          "POWERUP_ECLIPSE",
    "POWERUP_SLOW_BULLETS", "POWERUP_DUAL_LASER",      "POWERUP_EJECT_BOMBS",
    "POWERUP_SIPHON",       "POWERUP_STATS",           "POWERUP_SHRINK",
};

namespace {

// Applied to the mesh, and also the base for the ring sprite (times 44.5, about 1.02) and the
// sparkle vapour (times 20, about 0.46), so changing it resizes all three.
constexpr float kKind_Scale = 0.02296875f;
// Compared with Distance_Squared, so the real reach is about 1.28.
constexpr float kCollect_Distance = 1.65f; // squared
constexpr float kAsteroid_Distance = 0.9f; // squared: a rock this close smashes a pickup
constexpr float kScoop_Distance = 0.8f;    // squared: an alien this close takes a pickup along
// Counted down by the frame step in Lifespan; a hit or a pass too near the camera cuts it short by
// setting life to zero or below.
constexpr float kLife = 15.0f;
// With a life of 15, the sparkles start at about age 12 and warn that the pickup is about to go.
constexpr float kSparkle_Time = 3.0f;
// Where an awarded pickup is parked in x and y, so that no ship near the play-field meets it
// before Frame_Move unlinks it.
constexpr float kAward_Far = 100000.0f;
// Pickup messages: letter size, how fast they drift off the anchor, and how far apart in time two of one
// ship's messages start.
constexpr float kPowerup_Message_Scale = 0.55f, kMessage_Rise = 1.5f, kMessage_Spacing = 0.6f;

// While this holds, effects still apply but most of the pickup sounds, score pop-ups and messages
// are held back.
bool Attract_Proper() { return D3DPlayer.Attract_Play(); }

const char *Powerup_Str(int id) { return D3DString.Get(id); }

// Takes the vector by value because the library call rewrites its components in place.
Vec3 Powerup_Max_Component_Scaled(Vec3 v) {
  R3AVuzi.Normalise_Max_Component(v.x, v.y, v.z);
  return v;
}

} // namespace

int Powerups::One_Time_Init() {
  TRACE_METHOD("Powerups::One_Time_Init");
  return 1;
}

int Powerups::Cleanup() {
  TRACE_METHOD("Powerups::Cleanup");
  return Dequeue_All();
}

// Takes the head off until the list is empty. The fuel count is otherwise refreshed only by
// Frame_Move, so it has to be cleared here too.
int Powerups::Dequeue_All() {
  while (head)
    if (!Dequeue_Powerup(head)) return 0;
  fuel_count = 0;
  return 1;
}

// The argument can be a local, as it is in Spawn; the list's own record is then reached through
// tail.
int Powerups::Enqueue_Powerup(const Powerup_Record &record) {
  if (!Heap_Append(head, tail, count, record)) return Fail("Powerups::Enqueue_Powerup():R3AVuzi.Malloc FAILED");
  return 1;
}

// The record must not be used after this, which is why Frame_Move reads next before it does
// anything else.
int Powerups::Dequeue_Powerup(Powerup_Record *record) {
  if (!record) return Fail("Powerups::Dequeue_Powerup NULL powerup");
  Heap_Remove(head, tail, count, record);
  return 1;
}

// Gives a medipak half the time, fuel a quarter and a bomb a quarter. A first draw of 6 has bit 2
// set and gives a medipak; a 5 does not, so a second draw picks between the other two. The number
// of draws therefore varies.
int Powerups::Random_Supply_Type() {
  if (std::rand() & 2) return POWERUP_MEDIPAK;
  return (std::rand() & 1) ? POWERUP_FUEL : POWERUP_BOMB;
}

// Changes what a record is without touching its place, motion or age. Mesh ids must run in the
// same order as the kinds from MESH_MISSILE_POWERUP on: kind 3 uses that id plus 3. The box is
// kept at mesh size and scaled later in Frame_Move. The caller's name only serves the failure
// text.
int Powerups::Set_Kind(Powerup_Record &r, int kind, const char *caller) {
  r.kind = kind;
  r.mesh_id = kind + MESH_MISSILE_POWERUP;
  r.mesh = D3DMesh.GetMesh(r.mesh_id);
  char text[160];
  if (!D3DMesh.Get_Bounding_Box(r.mesh_id, &r.box_min, &r.box_max)) {
    std::snprintf(text, sizeof text, "%s - D3DMesh.Get_Bounding_Box FAILED", caller);
    return Fail(text);
  }
  if (!Collision::Maximise_Bounding_Box(&r.box_min, &r.box_max)) {
    std::snprintf(text, sizeof text, "%s - Maximise Bounding Box FAILED", caller);
    return Fail(text);
  }
  return 1;
}

// Sets everything about a new pickup except its place, drift and material. The order of the draws
// matters, because a recorded game depends on the random sequence.
int Powerups::Randomise(Powerup_Record &r) {
  r.spin_axis = {Effect_Spread(), Effect_Spread(), Effect_Spread()};
  // A rotation needs an axis with some length, so three zero draws fall back to z.
  if (r.spin_axis.x == 0.0f && r.spin_axis.y == 0.0f && r.spin_axis.z == 0.0f) r.spin_axis.z = 1.0f;
  // Puts the box far from the play-field until Frame_Move places it around the pickup.
  r.old_box_min = r.old_box_max = {-100000.0f, -100000.0f, -100000.0f};
  // Ranges from 2.00 to 5.99; a draw of 150 gives 3.5. It multiplies the drift, not the settling
  // in depth.
  r.speed = 2.0f + static_cast<float>(std::rand() % 400) * 0.01f;
  r.size = 1.0f;
  r.angle = static_cast<float>(std::rand() % 360);
  // Ranges from 20.0 to 22.9; Frame_Move multiplies it by 4, so a pickup turns 80 to 91.6 degrees
  // per unit of time.
  r.spin_rate = 20.0f + static_cast<float>(std::rand() % 30) * 0.1f;
  r.scale = kKind_Scale;
  r.hit_points = 4.0f;
  r.life = kLife;
  r.age = 0.0f;
  r.phase = static_cast<float>(std::rand() % 10000) * 0.0001f;
  // This lookup draws a kind of its own, separate from the one set below, so removing it would
  // shift every later draw of the sequence.
  if (!D3DMesh.GetMesh(Random_Supply_Type() + MESH_MISSILE_POWERUP))
    return Fail("Powerups::Randomise - D3DMesh.GetMesh FAILED");
  return Set_Kind(r, Random_Supply_Type(), "Powerups::Randomise");
}

// Builds the record on the stack, zeroed, and links it only once Randomise has succeeded. The kind
// is a random supply; Spawn_Type and Award_Powerup replace it afterwards.
int Powerups::Spawn(float x, float y, float z, float vx, float vy, float vz) {
  Powerup_Record r{};
  r.position = {x, y, z};
  // Frame_Move multiplies the drift by a speed of 2 to 5.99, so the pickup travels at one to three
  // times the given velocity. With vx 1 and speed 3 it covers 1.5 per unit of time.
  r.drift = {vx * 0.5f, vy * 0.5f, vz * 0.5f};
  r.alive = 1;
  r.material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  r.material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  r.material.specular = {0.9f, 0.9f, 0.9f, 1.0f};
  r.material.power = 50.0f;
  r.world_matrix = Mat_Identity();
  if (!Randomise(r)) return 0;
  if (!Enqueue_Powerup(r)) return Fail("Powerups::Spawn - Enqueue Powerup FAILED");
  return 1;
}

// Spawns a random supply and then turns it into the wanted kind. This relies on the new record
// being the tail, so nothing may be added between the two calls.
int Powerups::Spawn_Type(int kind, float x, float y, float z, float vx, float vy, float vz) {
  if (kind < 0 || kind >= POWERUP_KINDS) return Fail("Powerups::Spawn_Type INVALID type");
  if (!Spawn(x, y, z, vx, vy, vz)) return Fail("Powerups::Spawn_Type - Powerups.Spawn FAILED");
  return Set_Kind(*tail, kind, "Powerups::Spawn_Type");
}

int Powerups::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Powerups::Frame_Move");
  // When paused, pickups neither move nor age, yet they are still tested and drawn.
  const float step = D3DGlobals.paused ? 0.0f : frame_time;
  // Runs on frame_time rather than step, so the gaps between messages keep closing during a pause.
  for (float &wait : message_wait_)
    wait = std::max(wait - frame_time, 0.0f);
  // Recounted from scratch on each walk; fuel that is taken or destroyed during this walk is still
  // included until the next one.
  fuel_count = 0;
  for (Powerup_Record *r = head, *next; r; r = next) {
    // Read first because the record may be unlinked below. An award made while handling the last
    // record is therefore not reached until the next frame.
    next = r->next;
    if (r->kind == POWERUP_FUEL) ++fuel_count;

    // Settle into the ships' depth.
    if (r->position.z > 0.0f) {
      // Speeds up towards zero depth, but by no more than 4 and no more than the distance left,
      // which slows the arrival. At z 2 with depth_speed -3 the limit is -2, so a step of 0.1
      // moves it to 1.8.
      r->depth_speed = std::max(r->depth_speed - step, std::max(-4.0f, -r->position.z));
    } else if (r->position.z < 0.0f && !D3DBomber.fly_in) {
      // The mirror case for negative depth. It is held off during the bomber's fly-in, when such
      // pickups get no new pull forward.
      r->depth_speed = std::min(r->depth_speed + step, std::min(4.0f, -r->position.z));
    } else if (r->position.z == 0.0f) {
      r->depth_speed = std::min(r->depth_speed, 0.0f);
    }
    const float before = r->position.z;
    r->position.z += r->depth_speed * step;
    // The approach slows as the depth closes; the last hundredth is taken at once so it comes to rest.
    if ((before > 0.0f && r->position.z < 0.01f) || (before < 0.0f && r->position.z > -0.01f)) {
      r->position.z = 0.0f;
      r->depth_speed = 0.0f;
    }
    // A pickup about to reach the camera is ended here; Lifespan, later in this same pass, blows
    // it up.
    if (r->position.z < D3DCamera.eye.z + 5.0f) r->life = 0.0f;

    r->angle += step * r->spin_rate * 4.0f;
    r->position = Vec3_Add(r->position, Vec3_Scale(r->drift, step * r->speed));

    // The box moves with the pickup.
    const Vec3 half = Vec3_Scale(Vec3_Subtract(r->box_max, r->box_min), 0.5f * r->scale);
    r->old_box_min = Vec3_Subtract(r->position, half);
    r->old_box_max = Vec3_Add(r->position, half);
    if (!Collision(*r, step)) return Fail("Powerups::Frame Move - Collision FAILED");
    if (r->kind != POWERUP_STATS) {
      const float aura = r->scale * 44.5f;
      // Queued before the removal and visibility tests, so a pickup taken in this frame still
      // shows its ring once more.
      D3DRender.Enqueue_Sprite({.pass = 0,
                                .position = r->position,
                                .scale = {aura, aura, aura},
                                .colour = {0.35f, 0.35f, 0.35f},
                                .texture = TEXTURE_RING_8,
                                .blend_variant = 1,
                                .billboard = 1});
    }
    // Must follow Collision, which marks a destroyed pickup only by its life; this call turns that
    // into the blast and clears alive.
    if (!Lifespan(*r, step)) return Fail("Powerups::Frame Move - Lifespan FAILED");

    // Taken pickups leave here without a blast of their own; expired or destroyed ones have just
    // had theirs in Lifespan.
    if (!r->alive || r->collected) {
      if (!Dequeue_Powerup(r)) return 0;
      continue;
    }
    // Out of view, a pickup has still moved, aged and been tested, but it is neither pulled by a
    // siphon nor drawn.
    if (!D3DCamera.Box_Visible(r->old_box_min, r->old_box_max)) continue;
    // Changes the drift only, so the pull shows in the next frame's move.
    if (!Siphon(*r)) return Fail("Powerup::Frame Move - Siphon FAILED");
    R3AVuzi.Build_World_Matrix(&r->world_matrix, {r->scale, r->scale, r->scale}, 1, r->spin_axis,
                               r->angle * 0.017453292f, r->position);
    // Fetched again by id every frame, so drawing does not depend on the pointer stored by
    // Set_Kind.
    r->mesh = D3DMesh.GetMesh(r->mesh_id);
    D3DRender.Enqueue_Mesh({.mesh_number = r->mesh_id,
                            .mesh = r->mesh,
                            .world = &r->world_matrix,
                            .position = r->position,
                            .box_min = &r->old_box_min,
                            .box_max = &r->old_box_max,
                            .material = &r->material,
                            .shadow = 1});
  }
  return 1;
}

// Tests in a fixed order: ships, shots, rocks, aliens. Ship 0 comes first, so it wins when both
// ships are in reach. A return of 1 means no failure, not that something was hit.
int Powerups::Collision(Powerup_Record &r, float step) {
  for (Player_Record &p : D3DPlayer.players) {
    if (!p.active || Distance_Squared(p.position, r.position) > kCollect_Distance) continue;
    if (!Collect_Powerup(p.id, r)) return 0;
    if (!D3DExplosions.Explode(EXPLOSION_RAINBOW_RING, 7, 5, 2.0f * r.size, r.position)) return 0;
    r.collected = 1;
    return 1;
  }
  // For the first 0.1 of its age a pickup lets shots pass through; from then on it stops them, and
  // after 0.5 they hurt it.
  if (r.age > 0.1f && !Bullet_Hits(r, step)) return 0;
  for (const Asteroid_Record *a = D3DAsteroids.head; a; a = a->next) {
    if (Distance_Squared(a->position, r.position) > kAsteroid_Distance) continue;
    // A negative life leaves the blast, the sound and the removal to Lifespan and Frame_Move.
    r.life = -1.0f;
    return 1;
  }
  for (Alien_Record *a = D3DAliens.head; a; a = a->next) {
    if (!a->active || a->energy <= 0.0f || Distance_Squared(a->position, r.position) > kScoop_Distance) continue;
    // The alien is given the kind, not the record, which is then unlinked like one taken by a
    // ship.
    if (!D3DAliens.Scoop_Crate(*a, r.kind)) return 0;
    r.collected = 1;
    return 1;
  }
  return 1;
}

// Tests each live shot against the pickup and stops at the one that destroys it, so the remaining
// shots fly on.
int Powerups::Bullet_Hits(Powerup_Record &r, float step) {
  for (Bullet_Record *b = D3DBullets.head; b; b = b->next) {
    if (!b->active || b->spent) continue;
    // The shot's path over this frame must pass through the pickup's box.
    const Vec3 reach = Vec3_Scale(b->direction, b->speed * step);
    const Vec3 end = Vec3_Add(b->position, reach);
    const bool inside = Collision::Point_In_Box(&r.old_box_min, &r.old_box_max, &b->position) ||
                        Collision::Point_In_Box(&r.old_box_min, &r.old_box_max, &end);
    // When neither end lies inside, the probe looks for a crossing, and the distance test confines
    // it to pickups near the shot. A path 0.6 long allows a squared distance of 0.36 + 1 = 1.36.
    if (!inside && !(Box_Bound_Probe(r.old_box_min, r.old_box_max, b->position, reach) &&
                     Distance_Squared(b->position, r.position) <= Vec3_Dot(reach, reach) + 1.0f))
      continue;
    // The shot is used up even if the pickup is still too fresh to be hurt. Later, with 4 hit
    // points, a strength of 1 takes four hits.
    b->active = 0;
    // A fresh pickup shrugs off laser fire so that a ship firing at the crate that dropped it does not shoot
    // its own reward apart; a bomb is meant to clear the field and takes it whatever its age.
    if (b->kind == BULLET_BOMB)
      r.hit_points = 0.0f;
    else if (r.age > 0.5f)
      r.hit_points -= static_cast<float>(b->strength);
    const Vec3 at = b->position;
    // The shrapnel carries the owner of the destroying shot. Lifespan does the rest of the blast
    // in this same frame.
    if (r.hit_points <= 0.0f) {
      r.life = -1.0f;
      if (!D3DBullets.Geometric_Bullet(0, BULLET_SHRAPNEL, b->owner, 0, 1.0f, r.position, 1.0f))
        return Fail("Powerup::Collision D3DBullets.Geometric_Bullet FAILED");
      return 1;
    }
    if (!D3DSfx.Play(SFX_HULL_HIT, at.x, at.y, at.z)) return 0;
    if (!D3DExplosions.Explode(EXPLOSION_BURST, 10, b->explosion_ramp, 1.5f * b->size, at) ||
        !D3DExplosions.Explode(EXPLOSION_BURST_COLOURED_TRAIL, 1, 27, 1.5f, at))
      return Fail("Powerups::Collision  - Explode FAILED");
  }
  return 1;
}

// Ages the pickup, sparkles near the end and sets off the blast once life has run out.
int Powerups::Lifespan(Powerup_Record &r, float step) {
  r.age += step;
  r.life -= step;
  // The lower bound keeps sparkles off a pickup that ends in this frame, and the step test stops
  // them piling up during a pause.
  if (r.life > 0.0f && r.life < kSparkle_Time && step > 0.0f) {
    const Vec3 at = {r.position.x + Effect_Spread() * 1.25f, r.position.y + Effect_Spread() * 1.25f,
                     r.position.z + Effect_Spread() * 1.25f};
    Vec3 source; // The draws are taken last argument first, the order the recorded games were played with.
    source.z = at.z - Effect_Spread() * 0.055f;
    source.y = at.y - Effect_Spread() * 0.055f;
    source.x = at.x - Effect_Spread() * 0.055f;
    D3DVapours.Spawn(1, r.scale * 20.0f, 14, 37, at, source);
    if (!D3DExplosions.Explode(EXPLOSION_SPARKS, 1, 20, 0.65f, at)) return 0;
  }
  // The alive test makes sure the blast goes off once for a record.
  if (r.life > 0.0f || !r.alive) return 1;
  const Vec3 &at = r.position;
  if (!D3DExplosions.Geometric_Explosion(2, EXPLOSION_SLOW_RAINBOW_RING, 1.0f, 47, at, 1.0f)) return 0;
  if (!D3DBullets.Spawn(BULLET_SHRINKING_SPARK, 4, 100, 0.85f, 1.0f, at, r.drift)) return 0;
  D3DLights.Flash(at, {1.0f, 1.0f, 0.6f}, 25.0f, {.rise_rate = 8.0f, .fall_rate = 2.0f, .hold_time = 0.05f});
  // Tells Frame_Move to unlink the record right after this call returns.
  r.alive = 0;
  if (!Attract_Proper() && !D3DSfx.Play(SFX_CRATE_EXPLOSION, at.x, at.y, at.z)) return 0;
  return 1;
}

// Bends the drift of a pickup towards a ship with a siphon. Pickups below depth -10 are left
// alone.
int Powerups::Siphon(Powerup_Record &r) {
  const Player_Record &p0 = D3DPlayer.players[0], &p1 = D3DPlayer.players[1];
  if (!(p0.siphon || p1.siphon) || r.position.z < -10.0f) return 1;
  // A pickup ship 0 has no use for goes to the wingman when it can pull.
  bool useless_to_0 = false;
  switch (r.kind) {
  // Unlike the other cases, this one looks at the wingman's need: a damaged, active ship 1 gets
  // the medipak even if ship 0 is damaged too.
  case POWERUP_MEDIPAK: useless_to_0 = p1.energy < p1.max_energy && p1.active; break;
  // Five is the most that Apply_Bomb lets a ship carry.
  case POWERUP_BOMB: useless_to_0 = p0.bombs > 4; break;
  case POWERUP_HEAT_SEEKER: useless_to_0 = p0.heat_seeker_armed; break;
  case POWERUP_INVULNERABILITY: useless_to_0 = p0.invulnerable; break;
  case POWERUP_SHRINK: useless_to_0 = p0.shrink; break;
  case POWERUP_SPEED: useless_to_0 = p0.speed_up; break;
  default: break;
  }
  // Ship 1 must be active and able to pull, and ship 0 must either lack a siphon or have no use
  // for this kind; otherwise the pull is towards ship 0.
  const bool to_1 = p1.active && p1.siphon && (!p0.siphon || useless_to_0);
  const Player_Record &target = to_1 ? p1 : p0;
  r.drift =
      Vec3_Add(r.drift, Vec3_Scale(Powerup_Max_Component_Scaled(Vec3_Subtract(target.position, r.position)), 0.25f));
  // Beyond a distance of about 4.24 the drift is damped so that it cannot build up without end. A
  // component pushed by 0.25 on each call levels off at 2.5, as 2.75 * 0.9090909 is 2.5 again.
  // Closer in, the damping is off.
  if (Distance_Squared(target.position, r.position) > 18.0f) r.drift = Vec3_Scale(r.drift, 0.9090909f);
  return 1;
}

// Gives a ship a pickup's effect by spawning a real record far away and collecting it at once. An
// inactive ship gets nothing, and that counts as success. Since this runs through Collect_Powerup,
// it also rewrites the ship's last kind, its streak and last_message, which a handler making
// awards must allow for.
int Powerups::Award_Powerup(int kind, int player) {
  if (kind < 0 || kind >= POWERUP_KINDS) return Fail("Powerups::Award_Powerup INVALID type");
  if (player < 0 || player > 1) return Fail("Powerups::Award_Powerup INVALID recipient");
  const Player_Record &p = D3DPlayer.players[player];
  if (!p.active) return 1;
  if (!Spawn(kAward_Far, kAward_Far, 0.0f, 0.0f, 0.0f, 0.0f))
    return Fail("Powerups::Award_Powerup - Powerups.Spawn FAILED");
  // Held as a reference because collecting may award more pickups and move tail on to another
  // record.
  Powerup_Record &r = *tail;
  if (!Set_Kind(r, kind, "Powerups::Award_Powerup")) return 0;
  // Marks the record for unlinking when Frame_Move next reaches it.
  r.collected = 1;
  if (!Collect_Powerup(player, r)) return Fail("Powerups::Award_Powerup - Collect Powerup FAILED");
  // The ring is shown at the ship, as the record itself is parked far away.
  if (!(kind == POWERUP_STATS && Attract_Proper()) &&
      !D3DExplosions.Explode(EXPLOSION_RAINBOW_RING, 7, 5, 2.0f * r.size, p.position))
    return Fail("Powerups::Award_Powerup Explode FAILED");
  return 1;
}

// Add_Score is given the plain points, while the pop-up shows them times ship 0's multiplier,
// whichever ship scored: 1000 at a multiplier of 3 shows 3000.
int Powerups::Score(int player, float points) {
  const Player_Record &p = D3DPlayer.players[player];
  D3DPlayer.Add_Score(player, points);
  const int shown = static_cast<int>(points * D3DPlayer.players[0].score_multiplier);
  if (!Attract_Proper()) {
    // The pop-up once took a sideways drift it never used; its draw stays, as the recorded games' random
    // sequence counts it.
    static_cast<void>(Effect_Spread());
    if (!D3DBonus.Spawn(shown, 16, 249, 0.5f, 0, p.position))
      return Fail("Powerups::Collect_Powerup - Bonus.Spawn FAILED");
  }
  return 1;
}

// Plays at the ship's place, not the pickup's, which for an award is far off.
int Powerups::Sound(int player, int sound) {
  if (Attract_Proper()) return 1;
  const Vec3 &at = D3DPlayer.players[player].position;
  if (!D3DSfx.Play(sound, at.x, at.y, at.z)) return Fail("Powerups::Collect_Powerup - D3DSfx.Play FAILED");
  return 1;
}

// The message is a string id, shown as a secret on top of whatever the award itself announces.
int Powerups::Secret_Award(int kind, int player, int message) {
  if (!Award_Powerup(kind, player)) return Fail("Powerups::Collect_Powerup - Award Powerup() FAILED");
  if (!D3DSecret.Game_Secret(Powerup_Str(message), SFX_REPLAY))
    return Fail("Powerups::Collect_Powerup - D3DSecret.Game_Secret FAILED");
  return 1;
}

// Reached when fuel passes 300: from 290, a pickup of 30 makes 320, and the tank drops to 100.
// Ship 0's gaps are filled first, whichever ship took the fuel. None of the kinds awarded here
// makes an award in turn, so this cannot come back to itself.
int Powerups::Fuel_Bonus(int player) {
  // Fuel beyond the tank's overflow turns into the first award the ships still lack.
  Player_Record &p0 = D3DPlayer.players[0], &p1 = D3DPlayer.players[1];
  Player_Record &p = D3DPlayer.players[player];
  p.fuel = 100.0f;
  p.power = 1.0f;
  // In training this is the answer every time; a ship that already has the siphon gets points for
  // it instead.
  if (!p0.siphon || D3DTrainer.training) return Secret_Award(POWERUP_SIPHON, 0, 218);
  if (!p0.heat_seeker_armed) return Secret_Award(POWERUP_HEAT_SEEKER, 0, 197);
  if (!p0.invulnerable) return Secret_Award(POWERUP_INVULNERABILITY, 0, 206);
  if (!p0.clone) return Secret_Award(POWERUP_REPLAY, 0, 213);
  if (!p1.active) return Secret_Award(POWERUP_SCORE_MULTIPLIER, 0, 211);
  if (!p1.siphon) return Secret_Award(POWERUP_SIPHON, 1, 313);
  if (!p1.heat_seeker_armed) return Secret_Award(POWERUP_HEAT_SEEKER, 1, 314);
  // With both ships fully equipped, the award falls back to the score multiplier.
  if (p1.invulnerable) return Secret_Award(POWERUP_SCORE_MULTIPLIER, 0, 211);
  return Secret_Award(POWERUP_INVULNERABILITY, 1, 315);
}

// The shared path for pickups touched in flight and for awards. It updates the streak before
// Apply, whose handlers read it.
int Powerups::Collect_Powerup(int player, Powerup_Record &record) {
  if (player < 0 || player > 1) return Fail("Powerups::Award_Powerup INVALID recipient");
  Player_Record &p = D3DPlayer.players[player];
  if (record.kind == p.last_powerup) {
    // Counts repeats after the first, so a streak of 5 means six of one kind in a row.
    p.powerup_streak += 1;
  } else {
    p.last_powerup = record.kind;
    p.powerup_streak = 0;
  }
  // Bombs are counted in a slot of their own by Apply_Bomb.
  if (record.kind != POWERUP_BOMB && record.kind != POWERUP_STATS) D3DStats.level_counters[2] += 1;

  // Cleared so that a kind which sets no text does not show the one before it.
  last_message = nullptr;
  bool collection_sound = true;
  if (!Apply(player, record, collection_sound)) return 0;
  // A handler that has dealt with its own sound and message clears the flag, and both are then
  // skipped here.
  if (!collection_sound) return 1;
  if (!Attract_Proper()) {
    const Vec3 &at = p.position;
    if (!D3DSfx.Play(SFX_POWERUP_COLLECTION, at.x, at.y, at.z))
      return Fail("Powerups::Collect_Powerup - D3DSfx.Play(POWERUP_COLLECTION_SOUND) FAILED");
    if (last_message && !Powerup_Message(0, last_message, 14, 150))
      return Fail("Powerups::Collect_Powerup - Powerup Message FAILED");
  }
  return 1;
}

// Restores energy, or pays points when it is already full. The sixth medipak in a row also brings
// a set of awards.
int Powerups::Apply_Medipak(int player, bool mode_two) {
  Player_Record &p = D3DPlayer.players[player];
  if (p.powerup_streak == 5) {
    last_message = Powerup_Str(195);
    // Cleared before the awards below, which run through Collect_Powerup for this same ship.
    p.powerup_streak = 0;
    if (!D3DSecret.Game_Secret()) return Fail("Powerups::Collect_Powerup - D3DSecret.Game_Secret FAILED");
    if (!D3DSecret.Score_Bonus(player, p.position.x, p.position.y, p.position.z, 5000))
      return Fail("Powerups::Collect_Powerup - D3DSecret.Score Bonus FAILED");
    for (int i = 0; i < 5; ++i) {
      // Fuel and bombs take turns, so each bomb starts a new streak and cannot set off the bomb's
      // own streak bonus.
      if (!Award_Powerup(POWERUP_FUEL, player) || !Award_Powerup(POWERUP_BOMB, player))
        return Fail("Powerups::Collect_Powerup - Award Powerup() FAILED");
    }
    if (!Award_Powerup(POWERUP_SHRINK, player)) return Fail("Powerups::Collect_Powerup - Award Powerup() FAILED");
  }
  if (p.energy >= p.max_energy) {
    if (!Score(player, 1000.0f) || !Sound(player, SFX_QUICKSHOT)) return 0;
  } else {
    // Mode two adds half the maximum, capped: with a maximum of 10, energy 3 becomes 8 and energy
    // 7 becomes 10. Other modes fill it up.
    p.energy = mode_two ? std::min(p.energy + p.max_energy * 0.5f, p.max_energy) : p.max_energy;
    if (!Sound(player, SFX_MEDIPAK_VOICE)) return 0;
  }
  return 1;
}

// The ring starts at the pickup and keeps its drift, while the flash is centred on the ship.
int Powerups::Apply_Smart_Bomb(int player, const Powerup_Record &record) {
  Player_Record &p = D3DPlayer.players[player];
  last_message = Powerup_Str(205);
  if (!Sound(player, SFX_SMART_BOMB)) return 0;
  D3DAliens.Kill_Visible_Aliens(player, 0);
  if (!D3DTurret.Explode_All_Turrets())
    return Fail("Powerups::Collect_Powerup - D3DTurret.Explode_All_Turrets FAILED");
  if (!Score(player, 5000.0f)) return 0;
  const Vec3 &at = record.position;
  if (!D3DRings.Spawn(
          {.kind = 4, .size = 0.1f, .colour_map = 12, .colour_index = 319, .position = at, .drift = record.drift}))
    return Fail("Powerups::Collect_Powerup - Rings.Spawn FAILED");
  D3DLights.Flash(p.position, {1.0f, 1.0f, 1.0f}, 40.0f, {.rise_rate = 8.0f, .fall_rate = 1.0f, .hold_time = 0.1f});
  return 1;
}

int Powerups::Apply_Invulnerability(int player, bool &collection_sound) {
  Player_Record &p = D3DPlayer.players[player];
  last_message = Powerup_Str(206);
  // The voice is for a ship not yet invulnerable; a repeat only renews the clock and shield below.
  if (!p.invulnerable && !Sound(player, SFX_SHIELDS_UP)) return 0;
  p.invulnerable = 1;
  // Set rather than added, so repeats do not stack up time.
  p.invulnerable_time = 180.0f;
  p.shield_time = 5.0f;
  p.shield = p.shield_max = 92.0f;
  if (Attract_Proper()) return 1;
  // Past this point the handler plays its own sound and shows its own message, so the common ones
  // must stay off.
  collection_sound = false;
  if (!D3DSfx.Play(SFX_INVULNERABILITY, p.position.x, p.position.y, p.position.z))
    return Fail("Powerups::Collect_Powerup - D3DSfx.Play(INVULNERABILITY_SOUND) FAILED");
  return Powerup_Message(0, last_message, 14, 150);
}

// Adds a bomb up to five, then pays points instead. The text is chosen after the streak awards,
// because those overwrite last_message.
int Powerups::Apply_Bomb(int player) {
  Player_Record &p = D3DPlayer.players[player];
  D3DStats.level_counters[1] += 1;
  // No streak bonus in training; there the streak simply keeps counting.
  if (!D3DTrainer.training && p.powerup_streak == 5) {
    last_message = Powerup_Str(195);
    p.powerup_streak = 0;
    if (!D3DSecret.Game_Secret()) return Fail("Powerup::Collect - D3DSecret.Game_Secret FAILED");
    if (!D3DSecret.Score_Bonus(player, p.position.x, p.position.y, p.position.z, 5000))
      return Fail("Powerups::Collect_Powerup - D3DSecret.Score Bonus FAILED");
    if (!Award_Powerup(POWERUP_HEAT_SEEKER, player) || !Award_Powerup(POWERUP_SPEED, player))
      return Fail("Powerup::Collect - Award_Powerup FAILED");
  }
  if (p.bombs < 5) {
    last_message = Powerup_Str(210);
    p.bombs += 1;
    return Score(player, 250.0f);
  }
  last_message = Powerup_Str(194);
  return Score(player, 1000.0f) && Sound(player, SFX_BOMB_BONUS);
}

// Works on ship 0 whoever collected it. At four lives it pays points instead, but bombs and energy
// are refilled either way.
int Powerups::Apply_Extra_Life() {
  Player_Record &p0 = D3DPlayer.players[0];
  if (p0.lives >= 4) {
    last_message = Powerup_Str(207);
    if (!Score(0, 10000.0f) || !Sound(0, SFX_QUICKSHOT)) return 0;
  } else {
    p0.lives += 1;
    last_message = "EXTRA LIFE";
    if (!Sound(0, SFX_EXTRA_LIFE_VOICE)) return 0;
  }
  p0.bombs = 5;
  p0.energy = p0.max_energy;
  return 1;
}

int Powerups::Apply_Speed(int player) {
  Player_Record &p = D3DPlayer.players[player];
  // Both ships share the speed-up. A repeat sets both clocks to 30 instead of adding to them, and
  // pays points.
  if (p.speed_up) {
    for (Player_Record &q : D3DPlayer.players)
      q.speed_up_time = 30.0f;
    last_message = Powerup_Str(209);
    return Score(player, 5000.0f) && Sound(player, SFX_QUICKSHOT);
  }
  for (Player_Record &q : D3DPlayer.players) {
    q.speed_up = 1;
    q.speed_up_time = 90.0f;
  }
  last_message = Powerup_Str(208);
  return 1;
}

int Powerups::Apply_Warp(int player, bool &collection_sound) {
  Player_Record &p = D3DPlayer.players[player];
  last_message = Powerup_Str(212);
  // A warp already under way is not restarted; the pickup then gives just its points and message.
  if (!D3DWarp.running) {
    if (!D3DWarp.Start(2.5, 1.135f)) return Fail("Powerups::Collect Powerup - Warp Start FAILED");
    if (!Attract_Proper() && !D3DBricks.antiwarp && !D3DSfx.Play(SFX_WARP, p.position.x, p.position.y, p.position.z))
      return Fail("Powerups::Collect_Powerup - D3DSfx.Play(WARP_SOUND) FAILED");
  }
  if (!Score(player, 5000.0f)) return 0;
  // The message is sent from here, so Collect_Powerup must not send it again.
  collection_sound = false;
  return Attract_Proper() || Powerup_Message(0, last_message, 14, 150);
}

int Powerups::Apply_Replay(int player) {
  Player_Record &p0 = D3DPlayer.players[0];
  Player_Record &w = D3DPlayer.players[1];
  // With a clone already out, a second one is worth points only.
  if (p0.clone) {
    last_message = Powerup_Str(214);
    return Score(player, 5000.0f) && Sound(player, SFX_QUICKSHOT);
  }
  last_message = Powerup_Str(213);
  p0.clone = 1;
  // The resets come before the copies, so that what is taken from ship 0 stands whatever they set.
  if (!D3DPlayer.Reset(1)) return 0;
  D3DPlayer.Reset_Weapon(w);
  w.roll_lock = p0.roll_lock;
  w.roll_lock_clock = p0.roll_lock_clock;
  w.auto_fire = p0.auto_fire;
  w.speed_up = p0.speed_up;
  w.position = p0.position;
  w.local_position = p0.local_position;
  w.flipped = p0.flipped;
  w.flipping = p0.flipping;
  w.roll = p0.roll;
  w.pitch = p0.pitch;
  w.shrink = p0.shrink;
  w.shrink_time = p0.shrink_time;
  w.shrink_clock = p0.shrink_clock;
  w.scale = p0.scale;
  // The wingman starts without bombs rather than with a share of ship 0's.
  w.bombs = 0;
  return 1;
}

int Powerups::Apply_Slow_Bullets(int player) {
  Player_Record &p = D3DPlayer.players[player];
  last_message = Powerup_Str(216);
  // The first one starts the effect for 30. Another straight after it sets the clock to -1 and
  // gives a bomb, which also breaks the streak.
  if (p.powerup_streak == 0) {
    p.slow_bullets_time = 30.0f;
    p.slow_bullets = 1;
    return 1;
  }
  p.slow_bullets_time = -1.0f;
  last_message = "SECRET BONUS";
  if (!D3DSecret.Game_Secret()) return Fail("Powerups::Collect_Powerup - D3DSecret.Game_Secret FAILED");
  if (!Award_Powerup(POWERUP_BOMB, player)) return Fail("Powerups::Collect_Powerup - Award Powerup() FAILED");
  return 1;
}

// Applies one kind's effect, in place for short cases and through a handler for longer ones.
// Handlers run after the streak update and must return nonzero on success.
int Powerups::Apply(int player, Powerup_Record &record, bool &collection_sound) {
  Player_Record &p = D3DPlayer.players[player];
  const bool mode_two = D3DSettings.record.game_mode == 2;
  switch (record.kind) {
  case POWERUP_HEAT_SEEKER:
    last_message = Powerup_Str(197);
    p.heat_seeker_time = 100.0f;
    p.heat_seeker_clock = 10.0f;
    return 1;
  case POWERUP_MEDIPAK: return Apply_Medipak(player, mode_two);
  case POWERUP_FUEL:
    p.fuel += mode_two ? 20.0f : 30.0f;
    // Exactly 300 is still allowed; only more than that turns into a bonus.
    if (p.fuel <= 300.0f) {
      p.power = 1.0f;
      return Sound(player, SFX_EXTRA_FUEL);
    }
    return Fuel_Bonus(player);
  case POWERUP_SMART_BOMB: return Apply_Smart_Bomb(player, record);
  case POWERUP_INVULNERABILITY: return Apply_Invulnerability(player, collection_sound);
  case POWERUP_EXTRA_TIME:
    D3DStats.level_clock += 20.0f;
    last_message = Powerup_Str(306);
    if (!Sound(player, SFX_EXTRA_TIME)) return 0;
    if (!D3DScore.Time_Flies(20, record.position.x, record.position.y, record.position.z))
      return Fail("Powerups::Collect_Powerup - D3DScore.Time_Flies FAILED");
    if (!D3DSecret.Game_Secret(Powerup_Str(306), SFX_REPLAY))
      return Fail("Powerups::Collect_Powerup - D3DSecret.Game_Secret FAILED");
    return 1;
  case POWERUP_POINTS_100:
  case POWERUP_POINTS_200: {
    const bool two = record.kind == POWERUP_POINTS_200;
    // Written to a member buffer, because last_message still points at the text after this
    // function returns.
    std::snprintf(message_, sizeof message_, two ? "2000 %s" : "1000 %s", Powerup_Str(196));
    last_message = message_;
    p.energy = std::min(p.energy, p.max_energy);
    // The streak adds to the points but not to the text: a third POWERUP_POINTS_200 in a row has
    // streak 2 and pays 2000 + 2 * 500 = 3000.
    return Score(player, (two ? 2000.0f : 1000.0f) + (two ? 500.0f : 250.0f) * static_cast<float>(p.powerup_streak));
  }
  case POWERUP_BOMB: return Apply_Bomb(player);
  case POWERUP_EXTRA_LIFE: return Apply_Extra_Life();
  case POWERUP_SPEED: return Apply_Speed(player);
  case POWERUP_SCORE_MULTIPLIER:
    if (!D3DSecret.Game_Secret(Powerup_Str(211), SFX_SECRET))
      return Fail("Powerups::Collect_Powerup - D3DSecret.Game_Secret FAILED");
    // The multiplier stops at 5, where points take the place of another step. The clock restarts
    // at 60 in both cases.
    if (p.score_multiplier >= 5.0f) {
      p.score_multiplier = 5.0f;
      if (!Score(player, 20000.0f)) return 0;
    } else {
      p.score_multiplier += 1.0f;
      last_message = Powerup_Str(211);
    }
    p.multiplier_time = 60.0f;
    return 1;
  case POWERUP_WARP: return Apply_Warp(player, collection_sound);
  case POWERUP_REPLAY: return Apply_Replay(player);
  case POWERUP_ECLIPSE:
    last_message = Powerup_Str(215);
    if (!D3DSun.Start_Eclipse(62.0f)) return Fail("Powerups::Collect_Powerup - D3DSun.Start_Eclipse FAILED");
    // Raises a lower multiplier to 2 and leaves a higher one as it is.
    p.score_multiplier = std::max(p.score_multiplier, 2.0f);
    p.multiplier_time = 60.0f;
    return 1;
  case POWERUP_SLOW_BULLETS: return Apply_Slow_Bullets(player);
  case POWERUP_DUAL_LASER: return 1;
  case POWERUP_EJECT_BOMBS: last_message = Powerup_Str(p.bombs > 0 ? 203 : 204); return 1;
  case POWERUP_SIPHON:
    if (p.siphon) {
      last_message = Powerup_Str(217);
      return Score(player, 2500.0f) && Sound(player, SFX_QUICKSHOT);
    }
    p.siphon = 1;
    last_message = Powerup_Str(218);
    return 1;
  case POWERUP_STATS:
    if (!D3DStats.Start()) return Fail("Powerup::Collect - D3DStats.Start FAILED");
    return 1;
  case POWERUP_SHRINK:
    // Must be read before the flag is set below, or the first pickup would show the repeat's text.
    last_message = Powerup_Str(p.shrink ? 220 : 219);
    // Added, not set: a second one taken with 100 left gives 280.
    p.shrink_time += 180.0f;
    p.shrink = 1;
    if (!Attract_Proper() && !D3DSfx.Play(SFX_SHRINK_ME, p.position.x, p.position.y, p.position.z))
      return Fail("Powerups::Collect_Powerup D3DSfx.Play() FAILED");
    return 1;
  default: return Fail("Powerups::Award_Powerup INVALID type");
  }
}

// Shows a text at a ship's anchor. Null or empty text counts as success, and an invalid ship
// number falls back to ship 0.
int Powerups::Powerup_Message(int player, const char *text, int colour_map, int colour_index) {
  if (!text || !text[0]) return 1;
  if (player < 0 || player > 1) player = 0;
  float r = 1.0f, g = 1.0f, b = 1.0f;
  if (!Colour_Map::Map_RGB(colour_map, colour_index, &r, &g, &b))
    return Fail("Powerups::Powerup_Message - Text.Spawn FAILED");
  // Messages of one ship leave its anchor a little apart, so a burst of awards reads as a column rather
  // than one blot; a message still finding the last one on the anchor waits until it has moved off.
  const float delay = message_wait_[player];
  // Three messages sent in one frame start at 0, 0.6 and 1.2; Frame_Move runs the wait down to
  // zero again.
  message_wait_[player] += kMessage_Spacing;
  // The offsets are packed three floats to a ship, so ship 1 starts at index 3.
  const float *anchor = &D3DText.powerup_offsets[player * 3];
  const float x = anchor[0] + 0.3f, y = anchor[1], z = anchor[2];
  // The anchors sit by the display's edges: a message drifts towards the middle, clear of the score.
  const float drift = y > 0.0f ? -1.0f : 1.0f;
  if (!D3DText.Spawn(text,
                     Text_Spawn_Args{.fade_mode = TEXT_FADING_UP,
                                     .start = {x, y, z},
                                     .target = {0.0f, drift, 0.0f},
                                     .exit_point = {x, y, z},
                                     .scale = {kPowerup_Message_Scale, kPowerup_Message_Scale, kPowerup_Message_Scale},
                                     .delay = delay,
                                     .spacing = 0.9f * kPowerup_Message_Scale,
                                     .speed_in = kMessage_Rise,
                                     .speed_out = kMessage_Rise,
                                     .min_speed = 0.1f,
                                     .move_wait = 0.0f,
                                     .start_brightness = 0.0f,
                                     .fade_up_rate = 4.0f,
                                     .fade_down_rate = 1.0f,
                                     .fade_hold_max = 1.0f,
                                     .colour = {r, g, b},
                                     .colour_2 = {0.6f, 0.6f, 0.6f},
                                     .keep_z = 1,
                                     .anchor = player == 0 ? TEXT_ANCHOR_SHIP_0 : TEXT_ANCHOR_SHIP_1,
                                     .anchor_waits = 1}))
    return Fail("Powerups::Powerup_Message - Text.Spawn FAILED");
  return 1;
}
