// The aliens' frame: one walk over the list that steers each alien by its behaviour code, keeps the
// aliens apart, rams the ships, decides death and departure and draws what is in view; then the
// boss drums and the boss and Black Mamba timers.
//
// Level data decides paths and points; a path or point that is not there sends the alien into
// retreat with one logged warning instead of ending the game.
#include "effects/explosions.h"
#include "frontend/alerts.h"
#include "frontend/finale.h"
#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"
#include "world/asteroids.h"
#include "world/avoid.h"
#include "world/bomber.h"
#include "world/force_field.h"
#include "world/portal.h"
#include "world/warp.h"
#include "world/waypoints.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kSteer_Frame_Cap = 0.028571429f; // path steering never acts on more than 1/35 s
// Applied once per moving frame by Shrink. From a scale of 1 on all three axes it takes 91 such
// frames to bring their sum under the 0.01 at which the alien is dropped.
constexpr float kShrink = 0.9389671f;
constexpr float kSound_Default = -2.0f;
constexpr int kWoken_Weapon = 350;

Vec3 Alien_Towards(const Vec3 &from, const Vec3 &to) {
  float x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
  R3AVuzi.Normalise_Max_Component(x, y, z);
  return Vec3{x, y, z};
}

// Adds without normalising, so the length of a direction builds up over frames and multiplies the
// alien's speed when Frame_Alien moves it. Outside retreat, Limit_Speed is what holds it down.
void Push(Vec3 &direction, const Vec3 &v, float factor) {
  direction.x += v.x * factor;
  direction.y += v.y * factor;
  direction.z += v.z * factor;
}

} // namespace

// Asked for each attacking alien in each frame, and the scan stops at the first match. The answer
// picks between Avoid_Bricks and Follow_Flight_Pattern in Frame_Alien.
bool Aliens::Solid_Brick_Live() const {
  for (const Brick_Record *b = D3DBricks.head; b; b = b->next)
    if (b->in_use && b->collision_byte) return true;
  return false;
}

int Aliens::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Aliens::Frame_Move");
  // During the finale the aliens hold still and are not drawn.
  if (D3DFinale.running) return 1;
  // A step of zero stops motion and clocks, but the walk still runs so that the aliens stay drawn
  // behind a pause, freeze or portal.
  const float dt = D3DGlobals.paused || D3DFreeze.frozen || D3DPortal.pending ? 0.0f : frame_time;
  above_scroll = below_scroll = 0;
  D3DPlayer.players[0].red_target_lock = 0;
  // A squared distance to the camera; negative means the walk has met no boss yet, so the first
  // one found is taken whatever its distance.
  nearest_boss_ = -1.0f;
  drum_position_ = Vec3{10000.0f, 10000.0f, 10000.0f};
  visible_ = 0;
  if (!Walk(dt, frame_time)) return 0;
  if (!Boss_Drums()) return 0;
  if (!Countdown(dt)) return 0;
  if (!D3DTrainer.training) {
    if (!Check_For_Black_Mamba(dt)) {
      D3DError_Log.Error_Printf("Aliens::Frame_Move - Check_For_Black_Mamba FAILED");
      return 0;
    }
    if (!Check_For_Boss(dt)) {
      D3DError_Log.Error_Printf("Aliens::Frame_Move - Check_For_Boss FAILED");
      return 0;
    }
  }
  // Published only once every step has succeeded, so a failed frame leaves the previous count
  // standing.
  visible_last_frame = visible_;
  return 1;
}

// Each alien is steered and moved first, then removed if finished, and only then tested for view,
// fired and drawn. Every way out clears `walking`, which must not stay set once the loop is left.
int Aliens::Walk(float dt, float) {
  walking = 1;
  Alien_Record *next = nullptr;
  for (Alien_Record *a = head; a; a = next) {
    next = a->next;
    // Made by another alien during this walk: its first frame is the next one.
    if (a->born_in_walk) {
      a->born_in_walk = 0;
      continue;
    }
    if (!Frame_Alien(*a, dt)) {
      walking = 0;
      return 0;
    }
    // Removal happens here only, so `next` stays valid: nothing else leaves the list during the walk.
    if (!a->active) {
      if (!Dequeue_Alien(a)) {
        walking = 0;
        return 0;
      }
      continue;
    }
    const float scroll = D3DWarp.distance;
    // Any one of three tests will do: the box is on camera, the alien is within 80 units of the
    // scroll line in y, or it is above z -32.5 during the bomber's fly-in. An alien that fails
    // them all has still been steered, but neither fires nor is drawn.
    const bool in_view = D3DCamera.Box_Visible(a->world_min, a->world_max) ||
                         std::fabs(a->position.y - scroll) < 80.0f || (D3DBomber.fly_in && a->position.z < -32.5f);
    if (!in_view) {
      a->visible = 0;
      continue;
    }
    if (!a->shrinking && !Check_For_Fire(*a, dt)) {
      D3DError_Log.Error_Printf("%s - Check_For_Fire FAILED", Here().text);
      walking = 0;
      return 0;
    }
    if (!Swell(*a, dt) || !Enqueue_To_Renderer(a, dt)) {
      D3DError_Log.Error_Printf("%s - Enqueue_To_Renderer FAILED", Here().text);
      walking = 0;
      return 0;
    }
    a->visible = 1;
    visible_ += 1;
  }
  walking = 0;
  return 1;
}

int Aliens::Frame_Alien(Alien_Record &a, float dt) {
  if (a.behaviour != ALIEN_PARKED) a.age += dt;
  // Shrinking is per frame: a paused or frozen frame must not shrink the alien away.
  if (a.shrinking && dt > 0.0f) Shrink(a);
  // Built before any steering, because the brick tests in Retreat, Avoid_Bricks and Waytack read
  // world_min and world_max.
  Construct_Bounding_Box(a);
  const float scroll = D3DWarp.distance;
  if (a.position.y >= scroll)
    above_scroll = 1;
  else
    below_scroll = 1;
  a.dodge_cooldown -= dt;
  // Player two can drop out while being hunted; aim then falls back to player one.
  if (a.target_player == 1 && !D3DPlayer.players[1].active) a.target_player = 0;

  if (a.behaviour != ALIEN_MAMBA_RUN && a.behaviour != ALIEN_PARKED && !D3DAvoid.Dodge_Asteroids(a)) {
    D3DError_Log.Error_Printf("Aliens::Frame Move Dodge_Asteroids FAILED");
    return 0;
  }
  switch (a.behaviour) {
  case ALIEN_RETREAT:
    if (!Retreat(a, dt)) return 0;
    break;
  case ALIEN_ATTACK:
    // Avoid_Bricks may switch the behaviour here, yet Attack and Spawn_Child still run in this
    // frame. The new behaviour is first acted on at the next frame's switch.
    if (Solid_Brick_Live()) {
      if (!Avoid_Bricks(a, dt)) {
        D3DError_Log.Error_Printf("%s - Avoid_Bricks FAILED", Here().text);
        return 0;
      }
    } else {
      Follow_Flight_Pattern(a, dt);
    }
    if (!Attack(a, dt)) return 0;
    if (!Spawn_Child(a, dt)) {
      D3DError_Log.Error_Printf("%s - Spawn_Child FAILED", Here().text);
      return 0;
    }
    break;
  case ALIEN_FOLLOW_PATH:
    if (a.avoids_bricks && !Avoid_Bricks(a, dt)) {
      D3DError_Log.Error_Printf("%s - Avoid_Bricks FAILED", Here().text);
      return 0;
    }
    // The behaviour is tested again because Avoid_Bricks may just have sent the alien into
    // retreat, and its path must not be flown then.
    if (a.behaviour == ALIEN_FOLLOW_PATH && !Seek_Waypoint(a, dt)) return 0;
    // Path fliers go through Retreat as well, since that is where their retreat clock runs and is
    // compared with retreat_after.
    if (!Retreat(a, dt)) return 0;
    // The way back from the detour that Attack starts: a seeker on the waytack path attacks again
    // once player one is in range. attack_range is compared with a squared distance, so it is held
    // in squared units.
    if (a.behaviour == ALIEN_FOLLOW_PATH && a.seeks_player && a.path_number == LEVEL_WAYTACK_PATH &&
        Distance_Squared(a.position, Aliens_Player_One().position) <= Attack_Range_Factor() * a.attack_range)
      a.behaviour = ALIEN_ATTACK;
    break;
  case ALIEN_MAMBA_RUN:
    if (a.model == ALIENS_BLACK_MAMBA_MODEL && !Mamba(a, dt)) {
      D3DError_Log.Error_Printf("%s - Mamba FAILED", Here().text);
      return 0;
    }
    if (!Retreat(a, dt)) return 0;
    break;
  case ALIEN_PARKED:
    if (!Parked(a)) return 0;
    break;
  default: break; // no steering of its own
  }
  if (a.solid) Personal_Space(a, dt);

  // The more alarmed player one's sector is, the faster every alien flies: up to twice as fast.
  const float alert = static_cast<float>(std::clamp(D3DAlerts.slots[0].level, 0, 3));
  // Level 1 gives 1.33 times the speed and level 3 gives double. At speed 6, level 3 and a step of
  // 0.02 s, a direction of length 1 moves the alien 0.24 units.
  const float move = a.speed * dt * (1.0f + alert / 3.0f);
  a.position.x += a.direction.x * move;
  a.position.y += a.direction.y * move;
  a.position.z += a.direction.z * move;
  a.screen_position = Vec3{a.position.x, a.position.y - scroll, a.position.z};
  if (!Turret(a)) return 0;
  if (!Carry_Force_Field(a)) return 0;
  // Runs after the move, so a hard push is felt for one frame before the direction is cut back to
  // the limit.
  Limit_Speed(a);

  if ((a.tail_effect > 0 || a.avoids_bricks || a.seeks_player) && a.behaviour != ALIEN_PARKED && !Fancy_Tails(a, dt))
    return 0;
  if (a.invulnerable && !Invulnerable(a, dt)) return 0;
  Calculate_Tail_Position(a, dt);
  if (a.tail_count > 1) Tighten_Tail(a);
  Update_Direction_Vectors(a);
  if (!Lights(a)) return 0;
  if (!a.no_energy_bar && !Energy_Bar(a)) return 0;
  // Contact in a frame that does not move would hurt both sides again and again for nothing.
  if (a.solid && dt > 0.0f && !D3DPortal.pending && !Collision(a, dt)) return 0;

  if (a.boss) {
    const float d2 = Distance_Squared(a.position, D3DCamera.eye);
    if (nearest_boss_ < 0.0f || d2 < nearest_boss_) {
      nearest_boss_ = d2;
      drum_position_ = a.position;
    }
  }
  if (a.energy <= 0.0f && !a.shrinking && !Death(a)) {
    D3DError_Log.Error_Printf("%s - Death FAILED", Here().text);
    return 0;
  }
  if (D3DCamera.overhead && D3DAsteroids.storm && !a.shrinking && a.position.y < scroll - 20.0f) Start_Shrink(a);
  // Leaving is not dying: `gone` comes from Retreat earlier in this same frame, and the alien
  // fades out by shrinking without a call to Death.
  if (!a.shrinking && (a.gone || a.position.z < -100.0f)) {
    No_Last_Survivor(a);
    Start_Shrink(a);
  }
  return 1;
}

int Aliens::Carry_Force_Field(Alien_Record &a) {
  if (a.force_field_id == 0) {
    int id = 0;
    if (!D3DForce_Field.Spawn(a.id, 0, a.position, &id)) {
      D3DError_Log.Error_Printf("Bricks::Frame_Move - Force Field.Spawn FAILED");
      return 0;
    }
    a.force_field_id = id;
  }
  // An id of 0 means none asked for yet. Once Move reports that the field no longer exists the id
  // becomes -1, and since only 0 leads to Spawn, the alien does not get another here.
  if (a.force_field_id >= 0 && !D3DForce_Field.Move(a.force_field_id, a.position)) a.force_field_id = -1;
  return 1;
}

// boss_drums_playing makes the loop start once and stop once. While it plays, the volume follows
// the boss nearest the camera, whose position the walk has just stored.
int Aliens::Boss_Drums() {
  if (boss_drums_playing) {
    if (bosses == 0 || D3DPlayer.lives_left_counter == 0) {
      D3DSfx.Stop_Looping(SFX_BOSS_DRUM);
      boss_drums_playing = 0;
      return 1;
    }
    D3DSfx.Volume(SFX_BOSS_DRUM, drum_position_.x, drum_position_.y, drum_position_.z);
    return 1;
  }
  // Only with lives left: the stop rule above would end them again on the next frame.
  if (bosses > 0 && D3DPlayer.lives_left_counter > 0) {
    if (!D3DSfx.Play(SFX_BOSS_DRUM, true, kSound_Default, kSound_Default)) {
      D3DError_Log.Error_Printf("Aliens::Frame Move - D3DSfx.Play(BOSS_DRUMS_SOUND) FAILED");
      return 0;
    }
    boss_drums_playing = 1;
  }
  return 1;
}

// Leaving attack puts back the base colour, and every change restores the alien's home tail
// effect. Code that assigns `behaviour` directly gets none of these resets.
int Aliens::Change_Behaviour(Alien_Record &a, int behaviour, int fire_class) {
  if (a.behaviour == ALIEN_ATTACK && behaviour != ALIEN_ATTACK)
    for (int i = 0; i < 3; ++i)
      a.colour[i] = a.base_colour[i];
  a.tail_effect = a.home_tail_effect;
  a.fire_class = fire_class;
  a.behaviour = behaviour;
  return 1;
}

// Serves aliens already retreating and also those whose timer may send them off. The clock runs in
// both cases, and a negative retreat_after means there is no timer.
int Aliens::Retreat(Alien_Record &a, float dt) {
  if (a.behaviour == ALIEN_PARKED) return 1;
  a.retreat_clock += dt;
  // Brick avoiders, bosses and seekers do not leave: once they have climbed past z -18 they turn
  // back to attack, and the timer is switched off so that it cannot pull them away again.
  if ((a.avoids_bricks || a.boss || a.seeks_player) && a.position.z < -18.0f) {
    a.behaviour = ALIEN_ATTACK;
    a.retreat_after = -1.0f;
    return 1;
  }
  if (a.behaviour != ALIEN_RETREAT && !(a.retreat_after >= 0.0f && a.retreat_clock > a.retreat_after)) return 1;
  if (a.avoids_bricks || a.seeks_player) {
    // A gentler climb, held at -1, that leaves the behaviour as it is. It only has to carry the
    // alien up to the z -18 turning point above.
    a.direction.z -= dt * 10.0f;
    if (a.direction.z < -1.0f) a.direction.z = -1.0f;
    return 1;
  }
  a.behaviour = ALIEN_RETREAT;
  // No cap here, and Limit_Speed skips retreating aliens, so the climb keeps gaining: from rest,
  // half a second gives a z direction of -10.
  a.direction.z -= dt * 20.0f;
  if (!D3DCamera.Point_Visible_V(a.position) || a.position.z < -100.0f) a.gone = 1;
  if (a.model == ALIENS_BLACK_MAMBA_MODEL || a.no_energy_bar) return 1;
  const Vec3 up{0.0f, 0.0f, -1.0f};
  std::uint8_t hit = 0;
  float distance = 0.0f;
  std::uint32_t id = 0;
  if (!D3DCollision.Brick_Collision_Box(&a.position, &up, &a.world_min, &a.world_max, &hit, &distance, &id)) {
    D3DError_Log.Error_Printf("Aliens::Retreat - D3DCollisions.Brick Collision FAILED");
    return 0;
  }
  // A brick in the way stops the alien dead, so its climb has to build up from nothing again.
  if (hit) a.direction = Vec3{0.0f, 0.0f, 0.0f};
  return 1;
}

int Aliens::Attack(Alien_Record &a, float dt) {
  if (!Aliens_Player_One().active) return 1;
  // Attacking turns every alien that is not a seeker into a brick avoider for good, which also
  // changes how Retreat, Wake and Fancy_Tails treat it.
  if (!a.seeks_player) a.avoids_bricks = 1;
  const Vec3 to_player = Direction_To_Player(a.position, a.target_player);
  Push(a.direction, to_player, dt * 25.0f / 15.0f);
  const float d2 = Distance_Squared(a.position, Aliens_Player_One().position);
  // A seeker too far from player one stops homing and looks for a waypoint that leads closer.
  // Bosses home in from any distance.
  if (a.seeks_player && !a.boss && d2 > Attack_Range_Factor() * a.attack_range) {
    a.path_number = LEVEL_WAYTACK_PATH;
    a.point_number = 0;
    int path = LEVEL_WAYTACK_PATH, point = 0;
    Vec3 at{0.0f, 0.0f, 0.0f};
    std::uint8_t found = 0;
    if (!D3DWaypoints.Find_Path_Waytack_Point(a.position, a.world_min, a.world_max, path, point, at, found)) {
      D3DError_Log.Error_Printf("Aliens::Attack - Find_Waytack_Path_Point FAILED");
      return 0;
    }
    if (!found) {
      // With no point to fly to, the alien circles at 22.5 degrees a second, a full turn in 16
      // seconds. The direction is replaced outright, so earlier pushes are lost.
      a.circle_angle += dt * 22.5f;
      a.direction = Vec3{std::sin(a.circle_angle * kDegrees), std::cos(a.circle_angle * kDegrees), 0.0f};
    } else {
      a.behaviour = ALIEN_FOLLOW_PATH;
      a.home_behaviour = ALIEN_ATTACK;
      a.path_number = path;
      a.point_number = point;
      a.path_point = at;
      a.points_flown = 0;
      // The largest float ensures that the first distance measured to the new point is not taken
      // for flying away from it.
      a.last_distance = FLT_MAX;
    }
  } else if (a.visible || d2 <= 2000.0f) {
    // Extra thrust is cut to zero once any axis reaches 1.5, then grows again by 3 a second up to
    // 50. This keeps the alien from being driven ever harder past the ship.
    if (std::fabs(a.direction.x) >= 1.5f || std::fabs(a.direction.y) >= 1.5f || std::fabs(a.direction.z) >= 1.5f)
      a.attack_acceleration = 0.0f;
    else
      Push(a.direction, to_player, dt * a.attack_acceleration);
  } else {
    // Out of view and more than about 45 units away (2000 squared), the alien is pulled back hard,
    // whatever its acceleration has reached.
    Push(a.direction, to_player, dt * 100.0f);
  }
  a.attack_acceleration = std::fmin(50.0f, a.attack_acceleration + dt * 3.0f);
  // Positive z leads away from the camera, so an alien already below the plane of z 0 is not
  // allowed to sink further.
  if (a.direction.z > 0.0f && a.position.z > 0.0f) a.direction.z = 0.0f;
  return 1;
}

int Aliens::Seek_Waypoint(Alien_Record &a, float dt) {
  const int path = a.path_number;
  const char *bad = nullptr;
  // The path is checked before the point because it indexes the table of point counts.
  if (path < 0 || path >= LEVEL_MAX_PATHS) {
    bad = "path";
  } else if (a.point_number < 0 || a.point_number >= D3DWaypoints.count[path]) {
    bad = "point";
  }
  if (bad) {
    // Level data the alien cannot fly: it leaves rather than ending the game.
    if (!a.fault_logged) {
      if (path < 0 || path >= LEVEL_MAX_PATHS)
        D3DError_Log.Error_Printf("Aliens::Seek_Waypoint INVALID path %d", path);
      else
        D3DError_Log.Error_Printf("Aliens::Seek_Waypoint INVALID number %d expect 0..%d on path %d b_waytack?%s",
                                  a.point_number, D3DWaypoints.count[path] - 1, path,
                                  a.waytacking ? "is waytacking" : "not waytacking");
      a.fault_logged = 1;
    }
    a.waytacking = 0;
    a.behaviour = ALIEN_RETREAT;
    return 1;
  }
  const float d2 = Distance_Squared(a.position, a.path_point);
  // Arrival is a squared distance of 0.5 or less, about 0.7 units, or a distance that has begun to
  // grow. Going from 4.0 to 4.3 means the alien has flown past, and without this test it would
  // circle a missed point.
  if (d2 <= 0.5f || d2 > a.last_distance) {
    if (!D3DWaypoints.Alien_Has_Arrived(path, a.point_number)) {
      D3DError_Log.Error_Printf("Aliens::Seek Waypoint - Alien Has Arrived() FAILED");
      return 0;
    }
    a.last_distance = FLT_MAX;
    const int last = D3DWaypoints.count[path] - 1;
    if (!a.waytacking) {
      a.point_number += 1;
      // Wrapping past the last point costs a lap. With 4 points and 2 laps the alien flies 0 to 3,
      // starts over with 1 lap left, and retreats after the next point 3. Seekers do not use up
      // laps.
      if (a.point_number > last) {
        a.point_number = 0;
        if (!a.seeks_player) a.laps -= 1;
        if (a.laps < 1) {
          a.behaviour = ALIEN_RETREAT;
          return 1;
        }
      }
    } else {
      // A waytacking alien looks for a clear line to the ship at each point it reaches and attacks
      // as soon as there is one, so the detour lasts no longer than needed.
      bool clear = false;
      if (!Path_To_Player_Is_Clear(a, clear)) {
        D3DError_Log.Error_Printf("Aliens::Seek_Waypoint - Path_To_Player_Is_Clear FAILED");
        return 0;
      }
      if (clear) {
        a.waytacking = 0;
        a.behaviour = ALIEN_ATTACK;
        a.target_player = 0;
        a.waytack_speed = 5.0f;
        a.point_number = 0;
        return 1;
      }
      // Steps one point towards the ship's y, which works only if y rises with the point number
      // along the path. At either end the clamp keeps the alien on the last point it can use.
      a.point_number += a.position.y >= Aliens_Player_One().position.y ? -1 : 1;
      a.point_number = a.point_number < 0 ? 0 : a.point_number > last ? last : a.point_number;
    }
    a.points_flown += 1;
    // Counts points over all laps together; a limit of 0 means no limit.
    if (!a.waytacking && a.point_limit > 0 && a.points_flown >= a.point_limit) {
      a.behaviour = ALIEN_RETREAT;
      return 1;
    }
    Vec3 at{0.0f, 0.0f, 0.0f};
    if (D3DWaypoints.Grab_Path_Point(a.point_number, a.path_number, at)) {
      a.path_point = at;
    } else {
      // A point that cannot be fetched restarts the path and costs a lap, so a broken path runs
      // out of laps instead of being tried forever.
      a.point_number = 0;
      if (!a.waytacking && !a.seeks_player) a.laps -= 1;
      if (a.laps < 1) {
        a.behaviour = ALIEN_RETREAT;
        a.path_point = Vec3{a.position.x, a.position.y, D3DCamera.eye.z - 101.0f};
        return 1;
      }
    }
  } else {
    a.last_distance = d2;
  }
  // The cap keeps one slow frame from throwing the alien off its path: a step of 0.1 s still
  // pushes by 35 x 1/35 = 1, not 3.5.
  const float steer = dt > kSteer_Frame_Cap ? kSteer_Frame_Cap : dt;
  const Vec3 v = Alien_Towards(a.position, a.path_point);
  if (!a.waytacking) {
    Push(a.direction, v, steer * 35.0f);
  } else {
    // The pull towards the point grows by 5 a second up to 15, so an alien starting at 5 needs two
    // seconds to reach full pull.
    a.waytack_speed = std::fmin(15.0f, a.waytack_speed + steer * 5.0f);
    Push(a.direction, v, steer * a.waytack_speed);
  }
  return 1;
}

int Aliens::Will_Alien_Hit_Brick(const Alien_Record &a, std::uint8_t &hit, float &distance) {
  hit = 0;
  const Vec3 unit = Vec3_Normalize(a.direction);
  Vec3 at{0.0f, 0.0f, 0.0f};
  if (!D3DCollision.Brick_Collision_Point(&a.position, &unit, &a.world_min, &a.world_max, &at, &hit, &distance)) {
    D3DError_Log.Error_Printf("Aliens::Will_Alien_Hit_Brick - D3D_Collision.Brick_Collision_Point FAILED");
    return 0;
  }
  return 1;
}

int Aliens::Avoid_Bricks(Alien_Record &a, float dt) {
  std::uint8_t hit = 0;
  float distance = 0.0f;
  if (!Will_Alien_Hit_Brick(a, hit, distance)) return 0;
  // Nothing is done without a hit, for a brick more than 1 away while the alien heads down at more
  // than 0.1, or for one beyond reach. Reach grows with speed and step: speed 6 at 0.02 s gives
  // 600, and it is never below 500.
  if (!hit || !(distance <= 1.0f || a.direction.z <= 0.1f) || distance >= std::fmax(500.0f, dt * a.speed * 5000.0f))
    return 1;
  if (!D3DWaypoints.path_51_exists) {
    a.behaviour = ALIEN_RETREAT;
    return 1;
  }
  std::uint8_t found = 0;
  if (!Waytack(a, found)) {
    D3DError_Log.Error_Printf("Aliens::Avoid_Bricks - Waytack FAILED");
    return 0;
  }
  a.attack_acceleration = 0.0f;
  if (found) {
    // Close to the brick the alien drops its momentum, which would otherwise carry it on into the
    // brick. From 250 outwards it keeps its way and is turned by the path steering.
    if (distance < 250.0f) a.direction = Vec3{0.0f, 0.0f, 0.0f};
  } else if (!a.seeks_player) {
    a.direction = Vec3{0.0f, 0.0f, 0.0f};
    a.waytack_speed = 5.0f;
    a.behaviour = ALIEN_RETREAT;
  }
  return 1;
}

int Aliens::Waytack(Alien_Record &a, std::uint8_t &found) {
  int path = LEVEL_WAYTACK_PATH, point = 0;
  Vec3 at{0.0f, 0.0f, 0.0f};
  if (!D3DWaypoints.Find_Path_Waytack_Point(a.position, a.world_min, a.world_max, path, point, at, found)) return 0;
  if (!found) return 1;
  a.path_number = path < 0 ? 0 : path > LEVEL_MAX_PATHS - 1 ? LEVEL_MAX_PATHS - 1 : path;
  const int last = D3DWaypoints.count[a.path_number] - 1;
  // On a path without points `last` is -1 and so no valid number comes out; Seek_Waypoint then
  // rejects it and sends the alien into retreat.
  a.point_number = point < 0 ? 0 : point > last ? last : point;
  a.behaviour = ALIEN_FOLLOW_PATH;
  // Seekers fly the path without the clear-line test at each point; Frame_Alien returns them to
  // attack by range instead.
  a.waytacking = a.seeks_player ? 0 : 1;
  a.last_distance = FLT_MAX;
  a.path_point = at;
  return 1;
}

// The return value only says whether the collision test worked. Whether the way is open comes back
// in `clear`, which is left untouched on failure.
int Aliens::Path_To_Player_Is_Clear(const Alien_Record &a, bool &clear) {
  const Vec3 &ship = Aliens_Player_One().position;
  const Vec3 direction{ship.x - a.position.x, ship.y - a.position.y, ship.z - a.position.z};
  std::uint8_t hit = 0;
  float distance = 0.0f;
  std::uint32_t id = 0;
  if (!D3DCollision.Brick_Collision_Box(&a.position, &direction, &a.world_min, &a.world_max, &hit, &distance, &id)) {
    D3DError_Log.Error_Printf("Path_To_Player_Is_Clear - D3DCollisions.Brick Collision FAILED");
    return 0;
  }
  clear = !hit || distance > Distance_Squared(a.position, ship);
  return 1;
}

int Aliens::Wake(Alien_Record &a, int player, bool attack) {
  Leave_Map_Count(a);
  int order = 0, path = a.path_number;
  Vec3 at{0.0f, 0.0f, 0.0f};
  // The nearest point is stored even when the alien is going to attack, so that it has a valid
  // place on a path if it later follows one.
  const bool has_point = D3DWaypoints.Nearest_Path_Point(a.position, at, order, path) != 0;
  if (has_point) {
    a.path_point = at;
    a.point_number = order;
    a.path_number = path;
    a.last_distance = FLT_MAX;
  }
  // With no path to follow a woken alien attacks.
  if (!attack && has_point) {
    a.behaviour = ALIEN_FOLLOW_PATH;
    return 1;
  }
  a.behaviour = ALIEN_ATTACK;
  // The bonus is for aliens that were not brick avoiders already. One with 10 of 40 energy wakes
  // with 60 of 60, is worth 2000 more points, and drops two items if it had no drop kind set.
  if (!a.avoids_bricks) {
    a.weapon_code = kWoken_Weapon;
    a.max_energy += 20.0f;
    a.energy = a.max_energy;
    a.score_value += 2000.0f;
    if (a.drop_kind < 1) {
      a.drop_kind = -1;
      a.drop_count = 2;
    }
  }
  a.direction = Vec3{0.0f, 0.0f, -1.0f};
  a.fire_class = 5;
  a.target_player = player;
  return 1;
}

// The first active ship in range wakes the alien, in player order and not by distance. One waking
// in a hundred becomes an attack, apart from brick avoiders, which attack every time.
int Aliens::Parked(Alien_Record &a) {
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    const Player_Record &ship = D3DPlayer.players[p];
    if (!ship.active || Distance_Squared(a.position, ship.position) >= a.attack_range) continue;
    const bool attack = a.avoids_bricks || std::rand() % 100 == 0;
    return Wake(a, p, attack);
  }
  return 1;
}

// Only `a` is pushed here; the neighbour gets its own push when its turn in the walk comes. Aliens
// without an energy bar are exempt for their first 2 seconds, so they can start close to others.
int Aliens::Personal_Space(Alien_Record &a, float dt) {
  if (a.behaviour == ALIEN_PARKED || (a.no_energy_bar && a.age < 2.0f)) return 1;
  // Squared distances: ordinary aliens keep about 2.5 units apart, bosses about 4.4.
  const float near = a.boss ? 19.5f : 6.5f, touching = a.boss ? 6.0f : 2.0f;
  for (Alien_Record *o = head; o; o = o->next) {
    if (o == &a || !o->solid || o->energy <= 0.0f) continue;
    const float d2 = Distance_Squared(a.position, o->position);
    if (d2 >= near) continue;
    if (d2 < touching && a.energy < 0.0f) {
      a.energy = 0.0f;
      // Only a player earns the kill.
      if (o->killer >= 0 && o->killer < PLAYER_COUNT) a.killer = o->killer;
    }
    // The Black Mamba is not pushed by anything, and a boss does not give way to aliens that carry
    // no energy bar.
    if (a.model == ALIENS_BLACK_MAMBA_MODEL || (a.boss && o->no_energy_bar)) continue;
    Vec3 v = Alien_Towards(o->position, a.position);
    // Aliens part sideways or towards the camera, so crowding does not press one down away from
    // the player.
    if (v.z > 0.0f) v.z = 0.0f;
    Push(a.direction, v, dt * 10.0f);
  }
  return 1;
}

int Aliens::Collision(Alien_Record &a, float dt) {
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    const Player_Record &ship = D3DPlayer.players[p];
    if (ship.energy <= 0.0f || !ship.active) continue;
    int slot = -1;
    if (!Tail_Segment_Hit(a, ship.position, 0.75f * a.contact_size, &slot)) continue;
    // Contact is charged by time. A step of 0.02 s costs an ordinary alien 1 energy and the ship
    // 0.2; a boss loses nothing and costs the ship 0.8.
    if (!a.boss) a.energy -= dt * 50.0f;
    if (a.energy >= 0.0f) {
      // Slot 0 or below stands for the head, so the sparks appear at whichever segment was
      // touched.
      const Vec3 &at = slot <= 0 ? a.position : a.tail_ring[slot];
      if (!D3DExplosions.Explode(EXPLOSION_SPARKS, 10, a.tail_ramp, 1.4f, at)) {
        D3DError_Log.Error_Printf("Aliens::Collisions - Explode FAILED");
        return 0;
      }
      if (!D3DExplosions.Explode(EXPLOSION_BURST_GLOW_TRAIL, 3, a.tail_ramp, 0.85f, at)) {
        D3DError_Log.Error_Printf("Aliens::Collision - Explode FAILED");
        return 0;
      }
      if (!D3DSfx.Play(SFX_PLAYER_HIT, false, kSound_Default, kSound_Default)) {
        D3DError_Log.Error_Printf("Aliens::Collision - D3DSfx.Play(PLAYER_HIT_SOUND) FAILED");
        return 0;
      }
    } else {
      // Set to exactly zero, which Frame_Alien takes as dead just after this call.
      a.energy = 0.0f;
      a.killer = 0;
      D3DPlayer.Add_Score(0, a.score_value);
    }
    if (!D3DPlayer.Damage(p, dt * (a.boss ? 40.0f : 10.0f))) {
      D3DError_Log.Error_Printf("Aliens::Collision - Player.Damage FAILED");
      return 0;
    }
  }
  return 1;
}

int Aliens::Limit_Speed(Alien_Record &a) {
  // Retreating aliens are exempt so that their climb out of the level can keep gaining speed.
  if (a.behaviour == ALIEN_RETREAT) return 1;
  const float length2 = Vec3_Dot(a.direction, a.direction);
  // A limit only ever slows: the squared length is held against the squared limit.
  if (length2 > a.speed_limit * a.speed_limit) a.direction = Vec3_Scale(Vec3_Normalize(a.direction), a.speed_limit);
  return 1;
}

int Aliens::Shrink(Alien_Record &a) {
  a.scale_vector = Vec3_Scale(a.scale_vector, kShrink);
  a.scale_now *= kShrink;
  a.contact_size *= kShrink;
  // Clearing `active` is what makes Walk take the alien off the list, later in the same frame.
  if (a.scale_vector.x + a.scale_vector.y + a.scale_vector.z < 0.01f) a.active = 0;
  return 1;
}

// Takes the alien out of play at once: not solid, it no longer collides or crowds others, and an
// energy of 1000 keeps the energy test from treating it as killed while it fades.
int Aliens::Start_Shrink(Alien_Record &a) {
  a.shrinking = 1;
  a.solid = 0;
  a.energy = 1000.0f;
  return 1;
}
