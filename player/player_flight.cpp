// The ship's flight: sideways motion and roll, the scroll speed it drives, the half loop that turns it
// round, the idle rocking and the roll lock, the swoop, the gravity flight, fuel and shrinking.
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "player/player.h"
#include "player/powerups.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/language.h"
#include "sound/sfx.h"
#include "world/asteroids.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

// Move advances by at most a thirtieth of a second per call, so a long frame makes the ship lag a
// little instead of throwing it across the level.
constexpr float kMax_Move_Step = 1.0f / 30.0f;
// One step of 1/35 second at 125 units a second changes the target scroll speed by about 3.57.
// That is less than the 4 units between -2 and 2, so at full power a single step cannot jump over
// the band in Accelerate where a half loop is started.
constexpr float kMax_Accelerate_Step = 0.028571429f;
// This factor and the two below are applied once per call and not scaled by time. Over 60 calls
// kSettle leaves about 55 percent of a value, kDepth_Settle about 5 percent and kEmpty_Tank_Decay
// a little under half.
constexpr float kSettle = 0.990099f;
constexpr float kDepth_Settle = 0.952381f;
constexpr float kEmpty_Tank_Decay = 0.98765427f;

// Lands exactly on the target and never passes it, as long as amount is not negative: 9.5 towards
// 10 by 2 gives 10. An amount of zero, as in a paused frame, leaves the value alone.
float Move_Towards(float value, float target, float amount) {
  if (value < target) return std::min(value + amount, target);
  if (value > target) return std::max(value - amount, target);
  return value;
}

// Into -360..360, keeping the angle's meaning.
float Wrap_360(float angle) {
  // Both ends stay as they are and the sign is kept: 370 becomes 10, -370 becomes -10, and 360 is
  // left at 360.
  while (angle > 360.0f)
    angle -= 360.0f;
  while (angle < -360.0f)
    angle += 360.0f;
  return angle;
}

float Random_Tenths() { return static_cast<float>(std::rand() % 100) * 0.1f; }

} // namespace

// Normal flight. local_position is the ship's offset from the scroll and is what the controls
// move; the world position is rebuilt from it near the end. The vertical offset keeps sinking back
// to zero, so the ship returns to its resting place when the controls are released.
int Player::Move(Player_Record &p, float frame_time) {
  const int id = p.id;
  const bool left = Input_Left(id), right = Input_Right(id);
  float step = frame_time;
  if (step > kMax_Move_Step) {
    step = kMax_Move_Step;
    if (!left && !right) p.velocity.x = 0.0f;
  }

  // The low fuel alarm replaces the speed-up values instead of scaling them. At half power the
  // sideways limit is 0.02875 and the roll rate 180 degrees a second, with or without the
  // speed-up.
  float limit = p.speed_up ? 0.0675f : 0.0575f;
  float roll_rate = p.speed_up ? 420.0f : 360.0f;
  if (p.low_fuel_alarm) {
    limit = 0.0575f * p.power;
    roll_rate = 360.0f * p.power;
  }
  if (Input_Slot5(id)) limit *= 0.5f;

  // The half loop turns the ship's long axis round, so the same roll angle would turn it the other
  // way in the world. Changing the sign keeps a left control rolling the ship the same way
  // whichever way it faces.
  const float roll_sign = p.flipped ? -1.0f : 1.0f;
  int lateral = CONTROL_NONE;
  if (left) {
    p.velocity.x -= 2.0f * step * p.thrust;
    if (!p.roll_lock) p.roll = Wrap_360(p.roll - roll_rate * step * roll_sign);
    lateral = CONTROL_LEFT;
  }
  if (right) {
    p.velocity.x += 2.0f * step * p.thrust;
    if (!p.roll_lock) p.roll = Wrap_360(p.roll + roll_rate * step * roll_sign);
    lateral = CONTROL_RIGHT;
  }
  // The clock is set when a sideways control is newly pressed and runs down only after release. It
  // therefore starts at 1 and allows the braking below for about 0.97 seconds.
  if (lateral != p.lateral_state) {
    if (lateral != CONTROL_NONE) p.lateral_clock = 1.0f;
    p.lateral_state = lateral;
  }
  if (lateral == CONTROL_NONE) {
    // A released sideways control brakes the drift for a moment, then the ship keeps what is left.
    if (p.lateral_clock > 0.03f) p.velocity.x *= 0.7f;
    p.lateral_clock -= step;
    if (!Idle_Roll(p, step)) {
      D3DError_Log.Error_Printf("Player::Move - Idle_Roll FAILED");
      return 0;
    }
  }

  if (!p.vertical_lock) {
    const bool up = Input_Up(id), down = Input_Down(id);
    // The controls stop pushing at these offsets, but the velocity already gained remains and is
    // worn down by the settling further on. At 17 or above, a held up control counts as idle
    // unless down is held as well.
    if (up && p.local_position.y < 17.0f) {
      p.vertical_state = CONTROL_UP;
      p.velocity.y += 2.0f * step * p.thrust;
    } else if (down && p.local_position.y > -18.0f) {
      p.vertical_state = CONTROL_DOWN;
      p.velocity.y -= 2.0f * step * p.thrust;
    } else {
      p.vertical_state = CONTROL_IDLE;
    }
    if ((p.vertical_state == CONTROL_UP || p.vertical_state == CONTROL_DOWN) &&
        !D3DSfx.Play(SFX_THRUSTERS, p.position.x, p.position.y, p.position.z)) {
      D3DError_Log.Error_Printf("Player::Move - D3DSfx.Play FAILED");
      return 0;
    }
  }

  p.velocity.x = std::clamp(p.velocity.x, -limit, limit);
  p.velocity.y = std::clamp(p.velocity.y, -0.05f, 0.05f);
  if (!p.flipping) p.velocity.z = 0.0f;

  // Velocity is clamped first and then scaled by time and thrust. With a thrust of 1, a sideways
  // velocity of 0.0575 carries the ship about one unit a second, as 0.0575 times 17.5 is 1.006.
  const float travel = step * p.thrust * 17.5f;
  p.local_position.x += p.velocity.x * travel;
  p.local_position.y += p.velocity.y * travel;
  p.local_position.z += p.velocity.z * travel;
  const float half_width = D3DZones.half_width;
  // Dropping the velocity at the wall lets the opposite control act at once, without first having
  // to cancel the speed built up against the edge.
  if (p.local_position.x > half_width || p.local_position.x < -half_width) {
    p.local_position.x = std::clamp(p.local_position.x, -half_width, half_width);
    p.velocity.x = 0.0f;
  }

  if (!D3DGlobals.paused) {
    // During the fly-in the ship is held towards the top of its range. Otherwise height and depth
    // both settle to zero; the depth matters after a swoop or a gravity flight, which leave the
    // ship away from the plane of normal flight.
    if (D3DBomber.fly_in) {
      p.local_position.y = Move_Towards(p.local_position.y, 17.0f, 5.0f * frame_time);
    } else {
      p.local_position.y *= kSettle;
      p.position.z *= kDepth_Settle;
    }
    p.velocity.y *= kSettle;
  }

  p.braking = Input_Down(id) && p.local_position.y < -13.5f;

  p.position = {p.local_position.x, D3DWarp.distance + p.local_position.y, p.position.z};
  // Twenty units beyond either end of the map the target speed gets the opposite sign. Accelerate
  // then finds that it disagrees with the ship's facing and starts the half loop that brings the
  // ship back. The overhead camera is exempt at the upper end.
  if (p.position.y < D3DMap.lowest_y - 20.0f) {
    p.velocity.y = 0.0f;
    if (scroll_speed < 0.0f) target_scroll_speed = 1.0f;
  } else if (p.position.y > D3DMap.highest_y + 20.0f && !D3DCamera.overhead) {
    p.velocity.y = 0.0f;
    if (scroll_speed >= 0.0f) target_scroll_speed = -1.0f;
  }
  return 1;
}

// Works in two stages: the controls move target_scroll_speed, then scroll_speed chases it at a
// limited rate. Positive speed belongs to a ship that is not flipped, negative to a flipped one.
// With neither control held the target keeps its value, so the ship cruises.
int Player::Accelerate(float frame_time) {
  // The ships share one scroll; the first one in play drives it.
  Player_Record *driver = players[0].active ? &players[0] : players[1].active ? &players[1] : nullptr;
  const float step = std::min(frame_time, kMax_Accelerate_Step);
  if (driver) {
    Player_Record &p = *driver;
    const bool precision = Input_Slot5(p.id);
    float limit = p.speed_up ? 20.0f : 15.0f;
    if (precision) limit = 6.0f;
    float least = 2.0f;
    if (p.low_fuel_alarm) {
      limit *= p.power;
      least *= p.power;
    }
    const float acceleration = p.flipping ? 62.5f : 125.0f;

    // This catches targets whose sign was changed elsewhere, such as by Move at the ends of the
    // map.
    if ((!p.flipped && target_scroll_speed < 0.0f) || (p.flipped && target_scroll_speed > 0.0f)) p.flipping = 1;

    const bool down = Input_Down(p.id) && !D3DBomber.fly_in;
    const bool up = Input_Up(p.id);
    if (down) {
      target_scroll_speed -= acceleration * step;
      // The target may not rest between -least and least. Slowing from 3 by 2.08 gives 0.92, so it
      // is put back to 2 and the half loop starts. While down stays held it remains at 2 until the
      // pitch passes -90, then changes to -2, so the scroll reverses halfway through the turn.
      if (target_scroll_speed > -least && target_scroll_speed < least) {
        if (!p.flipped) {
          target_scroll_speed = p.pitch < -90.0f ? -least : least;
          if (!p.flipping && !D3DCamera.overhead && !D3DWarp.running) p.flipping = 1;
        } else {
          target_scroll_speed = -least;
        }
      }
      target_scroll_speed = std::max(target_scroll_speed, -limit);
    } else if (up) {
      target_scroll_speed += acceleration * step;
      if (target_scroll_speed > -least && target_scroll_speed < least) {
        if (p.flipped) {
          // The mirror of the case above: a flipped ship keeps its backward speed until the pitch
          // has come back up to -90 on its way to zero.
          target_scroll_speed = p.pitch >= -90.0f ? least : -least;
          if (!p.flipping && !D3DBomber.fly_in) p.flipping = 1;
        } else {
          target_scroll_speed = least;
        }
      }
      target_scroll_speed = std::min(target_scroll_speed, limit);
    } else if (precision && !p.flipping) {
      target_scroll_speed = p.flipped ? -least : least;
    }

    // These two overrides come after the controls so that they win over them. The overhead camera
    // keeps the scroll moving forward, while the fly-in, applied last, drives it backward from -5
    // down to -37.5 in 1.3 seconds at the ordinary limit of 15.
    if (D3DCamera.overhead) target_scroll_speed = std::max(target_scroll_speed, D3DAsteroids.storm ? 6.0f : 2.0f);
    if (D3DBomber.fly_in) {
      target_scroll_speed = std::min(target_scroll_speed, -5.0f);
      target_scroll_speed = std::max(target_scroll_speed - 25.0f * step, -2.5f * limit);
    }
  } else {
    target_scroll_speed = 1.0f;
  }

  // With an empty tank power is zero and so is this rate, so scroll_speed stops following its
  // target. Fuel then slows both values by its own decay.
  float rate = 125.0f * step;
  if (players[0].low_fuel_alarm) rate *= players[0].power;
  scroll_speed = Move_Towards(scroll_speed, target_scroll_speed, rate);
  return 1;
}

// Turns the ship between pitch 0, facing up the level, and -180, facing down it. At 550 degrees a
// second the half turn takes about a third of a second, longer on low fuel. The overhead camera
// forces a flipped ship back, and the fly-in turns the first ship over.
int Player::Flip(Player_Record &p, float frame_time) {
  if ((D3DCamera.overhead && p.flipped) || (D3DBomber.fly_in && !p.flipped && p.id == 0)) p.flipping = 1;
  if (!p.flipping) return 1;
  float rate = 550.0f * frame_time;
  if (p.low_fuel_alarm) rate *= p.power;
  if (!p.flipped) {
    p.pitch -= rate;
    if (p.pitch <= -180.0f) {
      p.pitch = -180.0f;
      p.flipped = 1;
      p.flipping = 0;
      // The target must match the new facing when the turn ends, or the sign test in Accelerate
      // would start another half loop straight away.
      target_scroll_speed = -2.0f;
    }
  } else {
    p.pitch += rate;
    if (p.pitch >= 0.0f) {
      p.pitch = 0.0f;
      p.flipped = 0;
      p.flipping = 0;
      target_scroll_speed = 2.0f;
    }
  }
  return 1;
}

int Player::Loop(Player_Record &, float) { return 1; }

// Flies the ship while the statistics are pending or showing, in place of Move. The ramp grows by
// one a second up to 1, so climb and forward motion ease in. It writes position directly and
// leaves local_position alone, so Move later resumes from the old offset.
int Player::Swoop(Player_Record &p, float frame_time) {
  p.swoop_ramp = std::min(p.swoop_ramp + frame_time, 1.0f);
  p.pitch = Move_Towards(p.pitch, -90.0f, 160.0f * frame_time);
  p.roll = Wrap_360(p.roll + (p.rock_direction ? -300.0f : 300.0f) * frame_time);
  p.position.z -= frame_time * p.swoop_ramp * 20.0f;
  p.position.y += std::min(2.0f * scroll_speed, 16.0f) * frame_time * p.swoop_ramp;
  return 1;
}

// Sets the roll while no sideways control is held, for Move and Gravity_Move alike. With the lock
// on it turns to a quarter turn and stays there: 130 degrees goes to 90 in 0.4 seconds. Otherwise
// it rocks the ship.
int Player::Idle_Roll(Player_Record &p, float step) {
  p.roll = Wrap_360(p.roll);
  if (p.roll_lock) {
    float nearest = std::round(p.roll / 90.0f) * 90.0f;
    nearest = std::clamp(nearest, -270.0f, 270.0f);
    p.roll = Move_Towards(p.roll, nearest, 100.0f * step);
    return 1;
  }
  // The rocking swings about level flight, or about upside down when flipped.
  const float centre = p.flipped ? 180.0f : 0.0f;
  // The offset is brought into half a turn either way so the ship takes the short way back. A
  // flipped ship at -170 has an offset of -350, which becomes 10; the roll is then written back as
  // about 190, the same attitude.
  float offset = p.roll - centre;
  while (offset > 180.0f)
    offset -= 360.0f;
  while (offset < -180.0f)
    offset += 360.0f;
  if (p.rock_bound <= 0.0f || p.rock_bound >= 50.0f) p.rock_bound = 30.0f + Random_Tenths();
  if (offset > 45.0f || offset < -45.0f) {
    // Far from the band after a hard turn: come back steadily before rocking again.
    offset = Move_Towards(offset, 0.0f, 90.6f * step);
  } else {
    // The cap matches the 45 degree test above. A wider swing would leave the band and be pulled
    // back by the other branch before it reached its bound.
    const float bound = std::min(p.rock_bound, 45.0f);
    offset += (p.rock_direction ? -50.6f : 50.6f) * step;
    if (offset >= bound || offset <= -bound) {
      offset = std::clamp(offset, -bound, bound);
      p.rock_direction = !p.rock_direction;
      p.rock_bound = 30.0f + Random_Tenths();
    }
  }
  p.roll = Wrap_360(centre + offset);
  return 1;
}

// The clock has two uses. While locked it counts the seconds held: a press releases the lock after
// one second, and it lets go by itself after ten. While unlocked, -1 means the control has not
// been let go yet, so holding it down cannot lock and unlock in turn.
int Player::Waggle_Lock(Player_Record &p, float frame_time) {
  const bool pressed = Input_Roll_Lock(p.id);
  if (p.roll_lock) {
    p.roll_lock_clock += frame_time;
    if ((pressed && p.roll_lock_clock >= 1.0f) || p.roll_lock_clock >= 10.0f) {
      p.roll_lock = 0;
      p.roll_lock_clock = -1.0f;
    }
  } else if (pressed) {
    if (p.roll_lock_clock >= 0.0f) {
      p.roll_lock = 1;
      p.roll_lock_clock = 0.0f;
    }
  } else {
    // The control must be let go before it can lock again.
    p.roll_lock_clock = 0.0f;
  }
  return 1;
}

int Player::Speed(Player_Record &p, float frame_time) {
  if (!p.speed_up) return 1;
  p.speed_up_time -= frame_time;
  if (p.speed_up_time < 0.0f) p.speed_up = 0;
  return 1;
}

// Both ships fly on the first ship's tank. The second copies the results and returns early, so
// fuel burns once a frame and the warnings sound once. This relies on the first ship being handled
// earlier in the frame.
int Player::Fuel(Player_Record &p, float frame_time) {
  if (p.id != 0) {
    p.fuel = players[0].fuel;
    p.power = players[0].power;
    p.low_fuel_alarm = players[0].low_fuel_alarm;
    return 1;
  }
  float step = (D3DStats.showing || D3DStats.pending || D3DGlobals.paused) ? 0.0f : frame_time;
  if (Attract_Play()) p.fuel = p.max_fuel;
  if (p.fire_latch) p.fuel -= step * p.power * 2.5f;
  if (D3DBomber.fly_in)
    p.fuel -= std::fabs(scroll_speed) * step * 0.0825f;
  else
    p.fuel -= std::fabs(scroll_speed) * step * p.power * 0.125f;
  if (p.fuel < 0.0f) p.fuel = 0.0f;

  fuel_warning_timer -= step;
  // The timer goes on falling while there is plenty of fuel, so the first warning comes as soon as
  // the tank drops below 40. After that it repeats every 3.5 seconds.
  if (fuel_warning_timer < 0.0f && p.fuel < 40.0f) {
    if (!D3DSfx.Play(SFX_DEFLECTOR, false, -2.0f, -2.0f)) {
      D3DError_Log.Error_Printf("Player::Fuel - D3DSfx.Play FAILED");
      return 0;
    }
    const bool empty = p.fuel <= 20.0f;
    if (!D3DPowerups.Powerup_Message(0, D3DString.Get(empty ? 287 : 286), 41, empty ? 179 : 35)) {
      D3DError_Log.Error_Printf("Player::Fuel - Powerup_Message FAILED");
      return 0;
    }
    fuel_warning_timer = 3.5f;
  }

  if (p.fuel <= 20.0f && p.active) {
    // Power runs from 1 at 20 units to 0 on empty, 10 units giving 0.5, so there is no jump where
    // the alarm begins.
    p.power = std::clamp(p.fuel * 0.05f, 0.0f, 1.0f);
    if (p.power <= 0.0f) {
      scroll_speed *= kEmpty_Tank_Decay;
      target_scroll_speed *= kEmpty_Tank_Decay;
    }
    // The flag lets the looping sound start once on the way down and stop once on the way back.
    // Changing it without the matching sound call would leave the loop running or silence it.
    if (!p.low_fuel_alarm) {
      if (!D3DSfx.Play(SFX_FUEL_LOW, true, -2.0f, -2.0f)) {
        D3DError_Log.Error_Printf("Player::Fuel - D3DSfx.Play FAILED");
        return 0;
      }
      p.low_fuel_alarm = 1;
    }
  } else {
    // Refuelled above the alarm: the engine has its full power back.
    if (p.fuel > 20.0f) p.power = 1.0f;
    if (p.low_fuel_alarm) {
      if (!D3DSfx.Stop_Looping(SFX_FUEL_LOW)) {
        D3DError_Log.Error_Printf("Player::Fuel - D3DSfx.Stop_Looping FAILED");
        return 0;
      }
      p.low_fuel_alarm = 0;
    }
  }
  return 1;
}

// Shrinks by a quarter a second to no less than half size, which takes two seconds from full size,
// then grows back once shrink_time is over. The bounding box uses the same scale, so a smaller
// ship is also harder to hit.
int Player::Shrink(Player_Record &p, float frame_time) {
  if (!p.shrink) return 1;
  p.shrink_clock += frame_time;
  if (p.shrink_clock < p.shrink_time) {
    p.scale = std::max(p.scale - 0.25f * frame_time, 0.5f);
  } else {
    p.scale += 0.25f * frame_time;
    if (p.scale >= 1.0f) {
      p.scale = 1.0f;
      p.shrink = 0;
    }
  }
  return 1;
}

// Keeps the last tail positions in a ring and takes the motion as the step from the previous
// entry; at index 0 that is the last slot. It needs the world hard points of this frame, so it
// must follow Build_World_Matrix.
int Player::Update_Direction_Vectors(Player_Record &p) {
  int index = p.trail_index;
  if (index < 0 || index >= PLAYER_TRAIL_LENGTH) index = 0;
  const Vec3 tail = p.hard_points.world[HP_TAIL];
  const Vec3 &previous = p.trail[(index + PLAYER_TRAIL_LENGTH - 1) % PLAYER_TRAIL_LENGTH];
  p.trail[index] = tail;
  p.motion = {tail.x - previous.x, tail.y - previous.y, tail.z - previous.z};
  p.trail_index = (index + 1) % PLAYER_TRAIL_LENGTH;
  return 1;
}

// Roll and pitch are left out, so the box keeps its shape while the ship rocks or turns over. It
// has to be rebuilt after the position changes.
int Player::Construct_Bounding_Box(Player_Record &p) {
  const int id = p.id == 1 ? 1 : 0;
  const Vec3 &lo = mesh_box_min[id], &hi = mesh_box_max[id];
  p.box_min = {lo.x * p.scale + p.position.x, lo.y * p.scale + p.position.y, lo.z * p.scale + p.position.z};
  p.box_max = {hi.x * p.scale + p.position.x, hi.y * p.scale + p.position.y, hi.z * p.scale + p.position.z};
  return 1;
}

namespace {

// The grip of the ground under the ship: its collision word carries a grade, 0 and 1 for ordinary
// structures (they barely hold the ship), 2..255 for decks that drag it back, 1 - grade / 1000 a frame.
float Ground_Grip(std::uint32_t kind) {
  // Words above 255 count as ordinary ground too. A grade of 50 gives 0.95, which leaves about 60
  // percent of the speed after ten frames.
  if (kind <= 1 || kind > 255) return 0.9999f;
  return 1.0f - static_cast<float>(kind) * 0.001f;
}

bool Brick_Is_Crate(std::uint32_t id) {
  for (const Brick_Record *b = D3DBricks.head; b; b = b->next)
    if (static_cast<std::uint32_t>(b->unique_id) == id) return b->crate != 0;
  return false;
}

// Probe order: nose, tail, left wing, right wing, then the muzzles.
constexpr Hard_Point kProbes[6] = {HP_NOSE, HP_TAIL, HP_LEFT_WING, HP_RIGHT_WING, HP_LEFT_MUZZLE, HP_RIGHT_MUZZLE};

// Where a probe starts: the hard point's place on the ship's level plan, at the ship's own depth. The roll
// and the pitch are left out: a ship tilting with the ground must not read its own tilt as a slope.
Vec3 Probe_Origin(const Player_Record &p, Hard_Point point) {
  const Vec3 &l = p.hard_points.local[point];
  // The half loop turns about the sideways axis, so nose and tail change places along the level
  // while the wings keep their sides.
  const float along = p.flipped ? -l.y : l.y;
  return {p.position.x + l.x * p.scale, p.position.y + along * p.scale, p.position.z};
}

} // namespace

// Casts six rays towards positive z, which is down. The nearest hit decides altitude, ground
// point, grip and crate flag together. With no hit the altitude stays at FLT_MAX, which
// Gravity_Move reads as open space.
int Player::Grab_Altitude(Player_Record &p) {
  const Vec3 down = {0.0f, 0.0f, 1.0f};
  p.altitude = FLT_MAX;
  p.friction = 0.9999f;
  p.over_crate = 0;
  for (int i = 0; i < 6; ++i) {
    const Vec3 origin = Probe_Origin(p, kProbes[i]);
    Brick_Ray_Hit found;
    if (!D3DCollision.Brick_Ray_Collision(&origin, &down, &found)) {
      D3DError_Log.Error_Printf("Player::Grab_Altitude - Brick_Ray_Collision FAILED");
      return 0;
    }
    // Gravity_Move reads these by index, 0 and 1 for nose and tail, 2 and 3 for the wings, so the
    // order of kProbes must not change.
    p.probe_distance[i] = found.hit ? found.distance : FLT_MAX;
    if (found.hit && found.distance < p.altitude) {
      p.altitude = found.distance;
      p.ground_point = found.point;
      p.friction = Ground_Grip(found.kind);
      p.over_crate = Brick_Is_Crate(found.id) ? 1 : 0;
    }
  }
  // The pitch follows the ground along the ship: the drop from the back probe to the front one.
  const float front = p.probe_distance[0], back = p.probe_distance[1];
  const float spacing = Probe_Origin(p, HP_NOSE).y - Probe_Origin(p, HP_TAIL).y;
  p.slope_pitch = 0.0f;
  if (front < FLT_MAX && back < FLT_MAX && std::fabs(spacing) > 0.001f)
    p.slope_pitch = std::atan2(front - back, spacing) * 57.29578f;
  return 1;
}

// Flight under gravity, used in place of Move. Velocity here is distance per call and is added to
// the position unscaled. The ground is probed first, because steering, sliding, grip and hovering
// all depend on the distances found.
int Player::Gravity_Move(Player_Record &p, float frame_time) {
  if (!Grab_Altitude(p)) {
    D3DError_Log.Error_Printf("Player::Gravity_Move - Grab_Altitude FAILED");
    return 0;
  }
  const float step = frame_time;
  const bool airborne = p.altitude >= 4.0f;
  const bool left = Input_Left(p.id), right = Input_Right(p.id);
  const float side = (airborne || p.flipping) ? 0.35f : 1.0f;
  if (left) p.velocity.x -= step * side;
  if (right) p.velocity.x += step * side;
  p.velocity.x = std::clamp(p.velocity.x, -0.5f, 0.5f);
  float steepness = 0.0f; // how much of the ship's fall the ground lets through, 0 on the flat
  if (!airborne) {
    if (Input_Up(p.id)) p.velocity.y += 3.0f * step;
    if (Input_Down(p.id)) p.velocity.y -= 3.0f * step;
    p.velocity.y = std::clamp(p.velocity.y, -2.0f, 2.0f);
    // The ground slides the ship towards its lower side, along the level and across it; what it gives the
    // ship's travel it takes from the fall.
    const float front = p.probe_distance[0], back = p.probe_distance[1];
    // The probe with the longer drop is over the lower ground. With 6 in front, 3 behind and a
    // step of 0.02, the ratio is 2 and the push 0.02 towards the nose. Testing for distances above
    // zero also keeps the ratio from dividing by zero.
    if (front < FLT_MAX && back < FLT_MAX && front > 0.0f && back > 0.0f && front != back) {
      const float ratio = std::min(std::max(front, back) / std::min(front, back), 4.0f);
      const float push = ratio * step * 0.5f;
      const float front_y = Probe_Origin(p, HP_NOSE).y, back_y = Probe_Origin(p, HP_TAIL).y;
      const float lower_y = front > back ? front_y : back_y, upper_y = front > back ? back_y : front_y;
      p.velocity.y += lower_y > upper_y ? push : -push;
      p.velocity.z -= push;
      const float spacing = std::fabs(front_y - back_y);
      if (spacing > 0.001f) steepness = std::max(steepness, std::fabs(front - back) / spacing);
    }
    const float left_d = p.probe_distance[2], right_d = p.probe_distance[3];
    if (left_d < FLT_MAX && right_d < FLT_MAX && left_d > 0.0f && right_d > 0.0f &&
        std::fabs(left_d - right_d) > 0.005f) {
      // The ratio is capped at 1 here, so the sideways push is half the step however steep the
      // bank, while the push along the level can reach four times that.
      const float ratio = std::min(std::max(left_d, right_d) / std::min(left_d, right_d), 1.0f);
      const float push = ratio * step * 0.5f;
      const float left_x = Probe_Origin(p, HP_LEFT_WING).x, right_x = Probe_Origin(p, HP_RIGHT_WING).x;
      const float lower_x = left_d > right_d ? left_x : right_x, upper_x = left_d > right_d ? right_x : left_x;
      p.velocity.x += lower_x > upper_x ? push : -push;
      p.velocity.z -= push;
      const float spacing = std::fabs(left_x - right_x);
      if (spacing > 0.001f) steepness = std::max(steepness, std::fabs(left_d - right_d) / spacing);
    }
    p.velocity.x *= p.friction;
    p.velocity.y *= p.friction;
  } else {
    p.velocity.x *= 0.9999f;
    p.velocity.y *= 0.9999f;
  }

  // Without a scroll hold the warp speed sets the travel along the level, replacing what the
  // controls and slopes gave. The factor 0.02 undoes the 50 used below when the speed is written
  // back.
  if (D3DZones.scroll_hold == 0.0f) p.velocity.y = D3DWarp.speed * 0.02f;
  p.position.x += p.velocity.x;
  p.position.y += p.velocity.y;
  p.position.z += p.velocity.z;
  const float bound = D3DZones.half_width + 5.0f;
  p.position.x = std::clamp(p.position.x, -bound, bound);
  if (p.position.y < D3DMap.lowest_y - 200.0f && p.velocity.y < 0.0f) p.velocity.y *= 0.9f;
  if (p.position.y < D3DMap.lowest_y - 250.0f) {
    p.position.y = D3DMap.lowest_y - 250.0f;
    p.velocity.y = 0.25f;
    if (p.flipped) p.flipping = 1;
  }
  // A ship with nothing beneath it that has fallen past 500 loses its energy, and Frame_Record
  // acts on that later in the same frame.
  if (p.altitude == FLT_MAX && p.position.z > 500.0f) p.energy = 0.0f;
  p.local_position.x = p.position.x;
  // The scroll rides with the ship, so the normal flight picks up where this one leaves it.
  p.local_position.y = 0.0f;

  // Accelerate does not run under gravity, so the scroll is set here. Giving speed and target the
  // same value means there is no gap to chase when normal flight returns.
  scroll_speed = target_scroll_speed = p.velocity.y;
  D3DWarp.speed = p.velocity.y * 50.0f;
  D3DWarp.distance = p.position.y;

  // Tilt: the roll follows the controls, the pitch the ground.
  if (left || right) {
    p.roll = Wrap_360(p.roll + (left ? -360.0f : 360.0f) * step);
  } else if (!Idle_Roll(p, step)) {
    D3DError_Log.Error_Printf("Player::Gravity_Move - Idle_Roll FAILED");
    return 0;
  }
  if (!p.flipping) p.pitch = Move_Towards(p.pitch, (p.flipped ? -180.0f : 0.0f) + p.slope_pitch, 60.0f * step);

  // Hover: gravity pulls into the deck; over the ground the ship rides 3 units above it, except over a
  // crate, onto which it settles and so collects it.
  p.velocity.z += D3DZones.gravity * step;
  // The catch height is a little above the ride height of 3, so small drops do not break contact.
  // On flat ground the fall is cancelled; at a steepness of 0.5 a fall of 0.4 becomes 0.2, letting
  // the ship follow the slope down. Upward speed is held to 0.25.
  if (!p.over_crate && p.altitude <= 3.48425f) {
    p.position.z = p.ground_point.z - 3.0f;
    p.velocity.z = std::max(p.velocity.z * std::min(steepness, 1.0f), -0.25f);
  }
  return 1;
}
