// The frame's walk over the live bullets: steering, motion, trail, fuse, ageing and the end of each bullet.
#include "player/bullets.h"

#include "effects/effect_random.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/vapours.h"
#include "frontend/finale.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "graphics/line.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/autoplay.h"
#include "world/bricks/bricks.h"
#include "world/force_field.h"
#include "world/portal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Advances the live bullets by one frame and takes out those that have ended. Frame_Move walks the
// linked list once and passes each record through steering, the direction clamp, motion, effects,
// ageing and hits before it is dequeued or drawn. The steps talk through the record itself:
// steering bends direction, motion reads it, and active or spent tells the end of the iteration to
// remove the bullet. Target lists and attractor groups are gathered before the walk, because
// steering and hits read them throughout. The path index is rebuilt after the walk, from the final
// positions.
constexpr float kTail_Period = 1.0f / 45.0f;
constexpr int kShrapnel_Cap = 1000;
constexpr float kShrapnel_Cap_Fps = 10.0f;

// Spreads the next tail effect over 0 to 0.0249 seconds past the base, so a base of 0.05 gives
// 0.05 to 0.0749 and bullets fired together drift out of step.
float Jitter_Clock(float base) { return base + static_cast<float>(std::rand() % 250) * 0.0001f; }

// The largest component becomes +-1; a zero vector stays zero.
Vec3 Max_Component_One(Vec3 v) {
  R3AVuzi.Normalise_Max_Component(v.x, v.y, v.z);
  return v;
}

bool Finite(const Vec3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// Returns 1 on success and 0 as soon as one step fails, which leaves the rest of the list
// untouched for that frame.
int Bullets::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Bullets::Frame_Move");
  if (!reservoir) return 1;
  // The request is cleared before the work, so one request empties the list once even when the
  // dequeue fails.
  if (clear_requested_) {
    clear_requested_ = false;
    ++circuit_breaker_clears;
    if (!Dequeue_All_Bullets()) return Fail("Bullets::Frame_Move - Dequeue_All_Bullets FAILED");
  }
  // The two stops differ. A freeze skips homing and hits while bullets go on flying, whereas a
  // pause or pending portal sets dt to zero, so nothing moves or ages, and skips hits as well.
  const bool frozen = D3DFreeze.frozen != 0;
  const bool held = D3DGlobals.paused || D3DPortal.pending;
  const float dt = held ? 0.0f : frame_time;
  // The counts are rebuilt from zero in each walk, so they are complete only once the walk has
  // reached the end of the list.
  hostile_count = hostile_homing_count = player_bomb_count = shrapnel_count = 0;
  // The hits test the aliens and asteroids as their modules hold them at the start of the frame.
  alien_count_ = std::clamp(Aliens_Bullet_Targets(aliens_, BULLET_MAX_ALIEN_TARGETS), 0, BULLET_MAX_ALIEN_TARGETS);
  asteroid_count_ =
      std::clamp(Asteroids_Bullet_Targets(asteroids_, BULLET_MAX_ASTEROID_TARGETS), 0, BULLET_MAX_ASTEROID_TARGETS);
  Gather_Attractors();

  // Failures leave the loop by break, not return, so the flag is cleared below on every way out.
  walking_ = true;
  int ok = 1;
  for (Bullet_Record *b = head; b && ok;) {
    // The successor is read first because b may be dequeued at the bottom of this iteration.
    Bullet_Record *next = b->next;
    // Failure is assumed until the last line of the iteration, so a bare break is enough to report
    // it.
    ok = 0;
    if (!Spin(*b, dt)) break;
    b->brick_touched = 0;
    if (Hostile(b->owner)) {
      ++hostile_count;
      if (b->homes_on_player) ++hostile_homing_count;
    } else if (Ship_Owned(b->owner) && b->kind == BULLET_BOMB) {
      ++player_bomb_count;
      if (D3DAutoplay.on && D3DBricks.Near_Power_Cube_Height(b->position)) b->lifespan = 0.0f;
    }
    if (b->kind == BULLET_SHRAPNEL) {
      ++shrapnel_count;
      // Both conditions must hold. With 1200 pieces at 8 frames a second, the first 1000 in list
      // order live on and the other 200 get a lifespan of zero, which Lifespan acts on further
      // down.
      if (shrapnel_count > kShrapnel_Cap && R3AVuzi.frames_per_second < kShrapnel_Cap_Fps) b->lifespan = 0.0f;
    }
    if (b->attracts && !Attract(*b, dt)) break;
    if (b->owner >= BULLET_FIRST_FIELD_OWNER && b->homing_target_id >= BULLET_FIRST_FIELD_OWNER &&
        !D3DForce_Field.Attract_Bullet(b)) {
      Fail("Bullets::Frame Move - Force Fields. Home FAILED");
      break;
    }
    if (!frozen && !Homing_Missile(*b, dt)) {
      Fail("Bullets::Frame_Move Homing Missile FAILED");
      break;
    }
    // Must follow the steering, which only adds to direction, and come before the move, which
    // would carry an overlong or non-finite direction into position.
    if (!Clamp_Direction(*b)) break;
    if (!Fancy_Tails(*b, dt)) {
      Fail("Bullets::Frame Move - Fancy Tails FAILED");
      break;
    }
    // Direction is not a unit vector, so its length scales the real speed. The scroll is added to
    // this step alone and never enters direction, so it does not build up from frame to frame.
    Vec3 step = Vec3_Scale(b->direction, b->speed);
    if (b->rides_scroll) step.y += D3DPlayer.scroll_speed;
    b->position = Vec3_Add(b->position, Vec3_Scale(step, dt));
    // Counts speed times time, without the length of direction or the scroll, so it can differ
    // from the path really covered.
    b->distance += b->speed * dt;
    // Runs after the move, so its pull shows in the position from the next frame on and passes
    // Clamp_Direction first.
    if (b->gravity && !Gravity(*b, dt)) {
      Fail("Bullets::Frame_Move - Gravity FAILED");
      break;
    }
    if (b->trail_length != 0 && !Update_Trail(*b, dt)) break;
    if (b->light_slot >= 0)
      D3DLights.Set_Position_Colour(b->light_slot, b->position.x, b->position.y, b->position.z, b->red, b->green,
                                    b->blue);
    if (!D3DFinale.running && !Incendiary(*b, dt)) {
      Fail("Bullets::Frame Move Incendiary FAILED");
      break;
    }
    if (!Depth_Charge(*b)) {
      Fail("Bullets::Frame Move - Depth Charge FAILED");
      break;
    }
    if (!Lifespan(*b, dt)) {
      Fail("Bullets::Frame Move - Lifespan FAILED");
      break;
    }
    // Comes after both the move and Lifespan, since the box depends on position and on a
    // mesh_scale that may just have shrunk.
    if (b->mesh_bullet && !Construct_Bounding_Box(*b)) {
      Fail("Bullet::Frame Move - Construct Bounding Box FAILED");
      break;
    }
    if (!frozen && !held && !D3DFinale.running && !b->spent && !Collision(*b, dt)) {
      Fail("Bullets::Frame Move - Collision FAILED");
      break;
    }
    // The one place in the walk where a finished bullet leaves the list. The steps above only set
    // flags, so the record stays readable through the whole iteration.
    if (!b->active || b->spent) {
      if (!Dequeue_Bullet(b)) break;
    } else if (D3DCamera.Point_Visible_V(b->position)) {
      if (b->draw_sprite && !Enqueue_To_Renderer(*b, dt)) break;
      if (b->mesh_bullet && !Render_Mesh(*b, b->position, b->mesh_scale, dt)) break;
      if (b->draw_line) {
        const Vec3 end = Vec3_Add(b->position, Vec3_Scale(b->direction, b->line_length));
        if (!D3DLine.Enqueue(b->position, end, {1.0f, 1.0f, 1.0f})) {
          Fail("Bullets::Frame_Move - D3DLine.Enqueue FAILED");
          break;
        }
      }
    }
    ok = 1;
    b = next;
  }
  walking_ = false;
  // Takes dt, not frame_time, so in a held frame each indexed path shrinks to the point where the
  // bullet stands.
  if (ok && !Index_Live_Bullets(dt)) return Fail("Bullets::Frame_Move - Index_Live_Bullets FAILED");
  return ok;
}

// Keeps the angle in degrees with a single subtraction: 350 plus 20 gives 370, stored as 10. That
// is enough while one frame turns the sprite by less than a full circle.
int Bullets::Spin(Bullet_Record &b, float frame_time) {
  if (!b.rotate_sprite) return 1;
  b.sprite_angle += frame_time * b.spin_rate;
  if (b.sprite_angle > 360.0f) b.sprite_angle -= 360.0f;
  return 1;
}

// Sorts the attracting bullets by owner and records each owner's run, so Attract visits only its
// own group. Owners 5, 1, 5 become 1, 5, 5 with groups {1, first 0, length 1} and {5, first 1,
// length 2}. Without the arrays both counts stay zero and Attract finds no group.
void Bullets::Gather_Attractors() {
  attractor_count_ = group_count_ = 0;
  if (!attractors_ || !groups_) return;
  for (Bullet_Record *b = head; b; b = b->next)
    if (b->attracts) attractors_[attractor_count_++] = b;
  // Owner groups, each in list order.
  std::stable_sort(attractors_, attractors_ + attractor_count_,
                   [](const Bullet_Record *a, const Bullet_Record *b) { return a->owner < b->owner; });
  for (int i = 0; i < attractor_count_; ++i) {
    // A new owner opens a group of length zero, and the increment below then counts its first
    // member.
    if (group_count_ == 0 || groups_[group_count_ - 1].owner != attractors_[i]->owner)
      groups_[group_count_++] = Attractor_Group{attractors_[i]->owner, i, 0};
    ++groups_[group_count_ - 1].length;
  }
  attractors_dirty_ = false;
}

// Bends direction towards the other attracting bullets of the same owner. A bullet whose owner has
// no group is left as it is.
int Bullets::Attract(Bullet_Record &b, float frame_time) {
  // A bullet that started attracting after the gathering (a burst's children) joins its group now.
  if (attractors_dirty_) Gather_Attractors();
  // The binary search relies on groups_ being in ascending owner order, which the sort in
  // Gather_Attractors provides.
  Attractor_Group *const end = groups_ + group_count_;
  const Attractor_Group *g = std::lower_bound(
      groups_, end, b.owner, [](const Attractor_Group &group, int owner) { return group.owner < owner; });
  if (g == end || g->owner != b.owner) return 1;
  const bool ship_side = !Hostile(b.owner);
  const float pull = frame_time * 0.5f;
  const float px = b.position.x, py = b.position.y, pz = b.position.z;
  // The hot loop of a crowded frame: plain arithmetic, the pulls summed and applied once.
  float ax = 0.0f, ay = 0.0f, az = 0.0f;
  for (int i = g->first; i < g->first + g->length; ++i) {
    const Bullet_Record *other = attractors_[i];
    // The list is a snapshot from before the walk, so a record in it may since have been dequeued
    // or reused. These tests drop such entries along with the bullet itself.
    if (other == &b || !other->in_use || !other->attracts || other->owner != b.owner) continue;
    const float dx = other->position.x - px, dy = other->position.y - py, dz = other->position.z - pz;
    // The player's bullets close up sideways only, and only with neighbours abreast.
    if (ship_side && !(dy > -2.0f && dy < 2.0f)) continue;
    // Dividing by the distance leaves roughly a unit vector times the weight, so a far neighbour
    // pulls as hard as a near one. At dx = 3 alone the factor on the weight is 3 / 3.001. The
    // small term avoids a division by zero when two bullets share a place.
    const float w = other->attraction_weight / (std::sqrt(dx * dx + dy * dy + dz * dz) + 0.001f);
    ax += w * dx;
    ay += w * dy;
    az += w * dz;
  }
  b.direction.x += ax * pull;
  if (!ship_side) {
    b.direction.y += ay * pull;
    b.direction.z += az * pull;
  }
  return 1;
}

// Steers by adding a little of the target's heading to direction each frame, scaled by time. The
// turn is therefore gradual, and Clamp_Direction limits the length afterwards. Shrinking bullets
// are no longer steered.
int Bullets::Homing_Missile(Bullet_Record &b, float frame_time) {
  const float k = frame_time * 35.0f;
  if (b.homes_on_player && !b.shrinks) {
    // The first half second is flown straight.
    if (b.age <= 0.5f) return 1;
    const int target = std::clamp(b.target_player, 0, PLAYER_COUNT - 1);
    // A lost target costs one frame without steering: the new one is only stored here and used
    // from the next call.
    if (!D3DPlayer.players[target].active) {
      b.target_player = D3DPlayer.Pick_Target_Player();
      return 1;
    }
    const Vec3 u = D3DAliens.Direction_To_Player(b.position, target);
    b.direction = Vec3_Add(b.direction, Vec3_Scale(u, k * 0.02f));
    return 1;
  }
  if (b.kind != BULLET_ASTEROID_SEEKER || b.shrinks) return 1;
  const Vec3 &p = b.position;
  if (D3DPlayer.Attract_Play()) {
    if (!D3DVapours.Spawn(2, 0.8f, 14, 37, p, b.direction))
      return Fail("Bullets::Homing Missile - Vapours.Spawn FAILED");
    // Attract play turns the seeker at 0.7 per second, half the 35 * 0.04 = 1.4 used below. With
    // no asteroid to aim at the heading is zero and the course stays straight.
    b.direction = Vec3_Add(b.direction, Vec3_Scale(Heading_To_Target(p.x, p.y, p.z), 0.7f * frame_time));
    return 1;
  }
  b.direction = Vec3_Add(b.direction, Vec3_Scale(Heading_To_Target(p.x, p.y, p.z), k * 0.04f));
  if (!D3DExplosions.Explode(EXPLOSION_BURST_FLARE_TRAIL, 1, b.explosion_ramp, b.size, p))
    return Fail("Bullets::Homing Missile - Explode FAILED");
  if (!D3DVapours.Spawn(0, 0.8f, 14, 37, p, b.direction)) return Fail("Bullets::Homing Missile - Vapours.Spawn FAILED");
  return 1;
}

// Only ever shortens. With a limit of 1, (3, 4, 0) of length 5 becomes (0.6, 0.8, 0), while a
// shorter direction keeps its length.
int Bullets::Clamp_Direction(Bullet_Record &b) {
  // A direction gone to infinity or NaN (a pull from a zero distance) would carry the bullet anywhere: it ends.
  if (!Finite(b.direction)) {
    // Zeroing keeps the coming move finite, and with active at 0 Lifespan returns before
    // End_Of_Life, so the bullet goes without its closing effects.
    b.direction = Vec3{0.0f, 0.0f, 0.0f};
    b.active = 0;
    return 1;
  }
  const float length = Vec3_Length(b.direction);
  if (length > b.max_direction_length) b.direction = Vec3_Scale(Vec3_Normalize(b.direction), b.max_direction_length);
  return 1;
}

// Emits the tail effect of the bullet's kind whenever tail_clock runs below zero, at most once a
// frame; time overshot is not made up.
int Bullets::Fancy_Tails(Bullet_Record &b, float frame_time) {
  b.tail_clock -= frame_time;
  // A clock of exactly zero waits for time to pass. Kinds that reset it to 0 emit in each moving
  // frame but not in a held one, where dt is zero.
  if (b.tail_clock >= 0.0f) return 1;
  // The default period, which kinds without a clock of their own keep. The cases that set
  // tail_clock must do so after this line.
  b.tail_clock = kTail_Period;
  const Vec3 &p = b.position;
  // Rings that turn with the bullet's tail angle.
  auto turning_ring = [&](int type, float size, int ramp, int index, float jitter, float drift) {
    // Drawn before the offsets, so its place in the random sequence is fixed too. The ring uses
    // the angle from the previous call, and the angle moves on only after the spawn.
    b.tail_ring_spin = static_cast<float>(std::rand() % 100);
    // The draws are taken last argument first, the order the recorded games were played with.
    Vec3 away, at;
    away.z = Effect_Spread() * drift;
    away.y = Effect_Spread() * drift;
    away.x = Effect_Spread() * drift;
    at.z = p.z + Effect_Spread() * jitter;
    at.y = p.y + Effect_Spread() * jitter;
    at.x = p.x + Effect_Spread() * jitter;
    const int ok = D3DRings.Spawn(
        {.kind = type, .size = size, .colour_map = ramp, .colour_index = index, .position = at, .drift = away},
        {.rate = b.tail_ring_spin, .start_angle = b.tail_ring_angle});
    b.tail_ring_angle += Effect_Spread() * b.tail_ring_spin;
    return ok;
  };
  int ok = 1;
  switch (b.kind) {
  case 7:
  case 47:
    ok = D3DRings.Spawn({.kind = 16, .size = 0.5f, .colour_map = 14, .colour_index = 20, .position = p});
    b.tail_clock = 0.0f;
    break;
  case 16:
  case BULLET_BOUNCER:
    ok = D3DExplosions.Explode(EXPLOSION_BURST_SMOKE_TRAIL, 1, b.explosion_ramp, 0.05f, p);
    if (b.kind == BULLET_BOUNCER) b.tail_clock = 0.0f;
    break;
  case 28:
  case 63:
  case 64: {
    const int type = b.kind == 28 ? 36 : 34;
    const float size = b.kind == 28 ? 0.75f + Effect_Spread() * 0.25f : 0.5f + Effect_Spread() * 0.25f;
    const int index = b.kind == 28 ? 180 : 75;
    Vec3 drift; // The draws are taken last argument first, the order the recorded games were played with.
    drift.z = Effect_Spread() * 2.5f;
    drift.y = Effect_Spread() * 2.5f;
    drift.x = Effect_Spread() * 2.5f;
    ok = D3DRings.Spawn(
        {.kind = type, .size = size, .colour_map = 14, .colour_index = index, .position = p, .drift = drift});
    break;
  }
  case 34:
    ok = turning_ring(14, b.size, 14, 40, 0.05f, 2.0f);
    b.tail_clock = 0.05f;
    break;
  case 44:
  case BULLET_BOMB:
    ok = turning_ring(14, b.size, b.colour_ramp, 0, 0.05f, 2.0f);
    b.tail_clock = 0.0f;
    break;
  case 48:
    // The ring is tried only if the burst succeeds, and its random index is drawn after the burst
    // has run.
    ok = D3DExplosions.Explode(EXPLOSION_BURST, 1, b.colour_ramp, b.size * 1.01f, p) &&
         turning_ring(27, 0.9f, b.colour_ramp, std::rand() % 360, 0.5f, 5.0f);
    b.tail_clock = Jitter_Clock(0.025f);
    break;
  case 50:
    ok = turning_ring(14, b.size, b.colour_ramp, std::rand() % 360, 0.5f, 5.0f);
    b.tail_clock = Jitter_Clock(0.05f);
    break;
  case BULLET_HEALER:
    // The size is a random 0 to 99 three-hundredths of the bullet's, so at most about a third of
    // it.
    ok = turning_ring(11, static_cast<float>(std::rand() % 100) * b.size / 300.0f, b.colour_ramp, std::rand() % 360,
                      0.5f, 5.0f);
    b.tail_clock = Jitter_Clock(0.05f);
    break;
  case 52:
    ok = turning_ring(15, b.size, std::rand() % 53, std::rand() % 360, 0.5f, 5.0f);
    b.tail_clock = Jitter_Clock(0.05f);
    break;
  case BULLET_SPARKLER:
  case 54:
    // Zero jitter and drift put the ring exactly on the bullet, yet the six offset draws are still
    // made and still advance the random sequence.
    ok = turning_ring(5, b.size, std::rand() % 53, std::rand() % 360, 0.0f, 0.0f);
    b.tail_clock = Jitter_Clock(0.05f);
    break;
  case 55:
    ok = D3DVapours.Spawn(2, 0.8f, 14, 37, p, b.direction);
    b.tail_clock = 0.2f;
    break;
  default: break;
  }
  if (!ok) return Fail("Bullets::Fancy_Tails - effect FAILED");
  return 1;
}

// The pull grows with the square of the falling time, so direction.z gains about gravity_factor *
// t^3 / 3. With a factor of 3 that is 1 after the first second.
int Bullets::Gravity(Bullet_Record &b, float frame_time) {
  b.fall_time += frame_time;
  b.direction.z += b.fall_time * b.fall_time * b.gravity_factor * frame_time;
  return 1;
}

// Keeps past directions with the newest at index 0, adding one entry per trail_interval and never
// more than one a frame.
int Bullets::Update_Trail(Bullet_Record &b, float frame_time) {
  b.trail_clock += frame_time;
  if (b.trail_clock < b.trail_interval) return 1;
  const int length = std::clamp(b.trail_length, 0, BULLET_TRAIL_LIMIT);
  // Goes from the back so that no entry is overwritten before it is copied. At length 4 it moves 2
  // to 3, 1 to 2 and 0 to 1, and the oldest drops out.
  for (int i = length - 2; i >= 0; --i)
    b.trail_directions[i + 1] = b.trail_directions[i];
  b.trail_directions[0] = Max_Component_One(b.direction);
  b.trail_clock = 0.0f;
  return 1;
}

// Smokes on every call, then runs the fuse and releases one wave of children each time it burns
// down. The bullet ends with its last wave, or at the first burnt fuse if it had no waves.
int Bullets::Incendiary(Bullet_Record &b, float frame_time) {
  if (!b.incendiary) return 1;
  const Vec3 &p = b.position;
  if (b.smokes && !D3DExplosions.Explode(b.incendiary_smoke_type, 1, b.smoke_ramp, b.burst_size, p))
    return Fail("Bullets::Incendiary - Explode FAILED");
  if (b.bursts_left < 1) return 1;
  b.fuse_clock += frame_time;
  if (b.fuse_clock <= b.fuse_time) return 1;
  if (b.burst_waves > 0) {
    b.fuse_clock = 0.0f;
    // Lowered before the burst because the children copy this value, which bounds the generations.
    // With bursts_left 2 and burst_waves 3, the first wave's children get 1 and the second's get
    // 0; after that the parent bursts no more and ends by its lifespan.
    b.bursts_left -= 1;
    if (b.kind == BULLET_INCENDIARY_BOMB && !Play_Sound(SFX_INCENDIARY_BOMB, p.x, p.y, p.z))
      return Fail("Bullets::Incendiary - Play_Sound() FAILED");
    if (!Incendiary_Burst(b)) return Fail("Bullets::Incendiary - Incendiary Burst FAILED");
    b.burst_waves -= 1;
    if (b.burst_waves > 0) return 1;
  }
  b.active = 0;
  return 1;
}

// Spawns burst_count children at the parent's position and under its owner. A count below 1 is a
// success that spawns nothing.
int Bullets::Incendiary_Burst(Bullet_Record &parent) {
  const int n = parent.burst_count;
  if (n < 1) return 1;
  const float step = 360.0f / static_cast<float>(std::max(n, 1));
  const Bullet_Record &p = parent;
  float c = 0.0f;
  for (int i = 0; i < n; ++i) {
    Vec3 d;
    // Pattern 0 spaces the children evenly on a circle in the x-y plane, so 8 of them leave 45
    // degrees apart. Other patterns draw x, y and z at random, in that order, as a braced list is
    // evaluated left to right.
    if (p.burst_pattern == 0) {
      const float a = static_cast<float>(i) * step * 0.017453292f;
      d = Vec3{std::cos(a) * 0.1f, std::sin(a) * 0.1f, 0.0f};
    } else {
      d = Vec3{Effect_Spread() * 0.1f, Effect_Spread() * 0.1f, Effect_Spread() * 0.1f};
    }
    Bullet_Record *child = nullptr;
    if (!Spawn(p.burst_kind, p.owner, static_cast<int>(c), p.burst_size, 1.0f, p.position, d, &child))
      return Fail("Bullets::Incendiary_Burst - Spawn FAILED");
    // Spawn may succeed without handing back a record, so the inherited fields are set only when
    // there is one.
    if (child) {
      child->shrinks = p.shrinks;
      child->bursts_left = p.bursts_left;
    }
    // The fraction is cut off at each step, so 7 children get 0, 51, 102, 153, 204, 255 and 306.
    c = static_cast<float>(static_cast<int>(c + step));
    if (c >= 360.0f) c = 0.0f;
  }
  return 1;
}

// The effects are emitted per call and not scaled by time, so their density follows the frame
// rate. The second burst comes in one call out of four on average.
int Bullets::Depth_Charge(Bullet_Record &b) {
  if (b.kind != BULLET_DEPTH_CHARGE || b.shrinks) return 1;
  const Vec3 &p = b.position;
  if (!D3DExplosions.Explode(EXPLOSION_UPPER_FAN, 4, 30, b.size * 0.5f, p))
    return Fail("Bullets::Depth Charge - Explode FAILED");
  if (std::rand() % 4 == 0 && !D3DExplosions.Explode(EXPLOSION_BURST, 1, 30, b.size * 1.1f, p))
    return Fail("Bullets::Depth Charge - Explode FAILED");
  return 1;
}

// Shrinks and ages the bullet. A shrinking one ends when its size, or its mesh_scale if it has a
// mesh, reaches zero, and it then skips End_Of_Life.
int Bullets::Lifespan(Bullet_Record &b, float frame_time) {
  const Vec3 &p = b.position;
  if (b.shrinks) {
    // At a shrink_rate of 2 and frames of 0.02 seconds this is 0.04, so a sprite of size 1 is gone
    // after about 25 frames. The mesh scale takes only 0.0005 of that amount.
    const float d = frame_time * b.shrink_rate;
    b.size = std::max(b.size - d, 0.0f);
    b.glow_scale -= d;
    if (b.glow_scale < 0.005f) b.glow = 0;
    if (b.mesh_bullet) b.mesh_scale = std::max(b.mesh_scale - d * 0.0005f, 0.0f);
    if ((!b.mesh_bullet && !(b.size > 0.0f)) || (b.mesh_bullet && b.mesh_scale <= 0.0f)) {
      b.size = b.mesh_scale = 0.0f;
      b.active = 0;
    }
    if (b.smokes && !D3DExplosions.Explode(b.smoke_type, 1, b.smoke_ramp, b.smoke_type == 4 ? b.size : 0.8f, p))
      return Fail("Bullets::Lifespan - Explode FAILED");
  }
  if (!b.active) return 1;
  // Fire held in a held frame (the pause menu) must not set the bombs off.
  if (b.kind == BULLET_BOMB && Ship_Owned(b.owner) && frame_time > 0.0f && D3DPlayer.Input_Slot0(b.owner))
    b.lifespan = 0.0f;
  b.age += frame_time;
  // A bullet lives through the moment when age equals lifespan. A lifespan forced to zero
  // therefore ends it in the same frame once any time has passed.
  if (b.age <= b.lifespan) return 1;
  b.age = b.lifespan + 1.0f;
  return End_Of_Life(b);
}

// The bomb is tested first, so its colour holds whoever fired it. Other hostile bullets flash red
// and the rest green.
int Bullets::Effect_Flash(const Bullet_Record &b) {
  float r = 0.0f, g = 1.0f, bl = 0.0f;
  if (b.kind == BULLET_BOMB)
    r = 1.0f, g = 0.0f, bl = 1.0f;
  else if (Hostile(b.owner))
    r = 1.0f, g = 0.0f;
  D3DLights.Flash(b.position, {r, g, bl}, 25.0f, {.rise_rate = 4.0f, .fall_rate = 1.955f, .hold_time = 0.05f});
  return 1;
}

// Plays the closing effects of the bullet's kind and clears active. The record itself stays in the
// list until Frame_Move dequeues it, so Effect_Flash can still read it.
int Bullets::End_Of_Life(Bullet_Record &b) {
  const Vec3 p = b.position;
  const int owner = b.owner;
  switch (b.kind) {
  case BULLET_LASER: b.active = 0; return 1;
  case BULLET_HOMING:
    if (!Spawn(BULLET_HOMING_BURST, owner, 200, 0.85f, 1.0f, p, {0.0f, 0.0f, 0.0f}))
      return Fail("Bullets::Lifespan - Bullets.Spawn FAILED");
    b.active = 0;
    if (!Play_Sound(SFX_INCENDIARY_BOMB, p.x, p.y, p.z)) return Fail("Bullets::Lifespan - Sfx.Play FAILED");
    if (!D3DRings.Spawn({.kind = 31, .size = 0.1f, .colour_map = 17, .colour_index = 305, .position = p}))
      return Fail("Bullets::Lifespan - Rings.Spawn FAILED");
    return Effect_Flash(b);
  case BULLET_SPARKLER:
    if (!D3DRings.Spawn({.kind = 25,
                         .size = b.size * 0.1f,
                         .colour_map = b.colour_ramp,
                         .colour_index = b.colour_index,
                         .position = p}))
      return Fail("Bullets::Lifespan - Rings.Spawn FAILED");
    if (!D3DExplosions.Explode(EXPLOSION_STILL, 1, b.explosion_ramp, b.size * 1.5f, p))
      return Fail("Bullets::Lifespan - Explode FAILED");
    b.active = 0;
    return 1;
  case BULLET_BOMB:
    b.active = 0;
    if (!Geometric_Bullet(0, BULLET_SHRAPNEL, owner, 0, 0.3f, p, 1.0f))
      return Fail("D3DBullets.Lifespan D3DBullets.Geometric_Bullet FAILED");
    if (!Play_Sound(SFX_INCENDIARY_BOMB, p.x, p.y, p.z)) return Fail("Bullets::Lifespan - Sfx.Play FAILED");
    if (!D3DRings.Spawn({.kind = 31, .size = 0.1f, .colour_map = 17, .colour_index = 305, .position = p}))
      return Fail("Bullets::Lifespan - Rings.Spawn FAILED");
    return Effect_Flash(b);
  default:
    if (!D3DRings.Spawn({.kind = 1, .size = 0.1f, .colour_map = b.explosion_ramp, .position = p}))
      return Fail("Bullets::Lifespan - Rings.Spawn FAILED");
    if (!D3DExplosions.Explode(EXPLOSION_SLOW_FLASH, 1, b.explosion_ramp, b.size * 1.5f, p))
      return Fail("Bullets::Lifespan - Explode FAILED");
    b.active = 0;
    return 1;
  }
}

// Scales and shifts the mesh box without turning it. Minimum and maximum keep their order because
// Lifespan never lets a shrinking mesh_scale fall below zero.
int Bullets::Construct_Bounding_Box(Bullet_Record &b) {
  const float s = b.mesh_scale;
  b.world_box_min = Vec3_Add(Vec3_Scale(b.mesh_box_min, s), b.position);
  b.world_box_max = Vec3_Add(Vec3_Scale(b.mesh_box_max, s), b.position);
  return 1;
}
