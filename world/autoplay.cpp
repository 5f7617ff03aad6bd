/*
 * Flies player one from waypoint to waypoint while attract play runs. Start_Play has to come
 * first: it resets the ship, puts it on the attract path and turns the module on. Frame_Move then
 * stops once attract play is over, and otherwise has Seek_Waypoint turn the offset to the target
 * into steering bytes. Path, order, target and last distance are kept in the ship's own record.
 */
#include "world/autoplay.h"

#include "graphics/camera.h"
#include "graphics/lights.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "world/bomber.h"
#include "world/level_format.h"
#include "world/waypoints.h"

#include <cfloat>

Autoplay D3DAutoplay;

namespace {

// Within this distance on an axis the ship does not steer on it, so it does not hunt about the target.
constexpr float kSteer_Dead_Band = 1.6f;
constexpr float kReached = 5.0f;        // squared distance that counts as arrived
constexpr float kPassed_Within = 25.0f; // squared distance within which moving away again counts too

} // namespace

int Autoplay::One_Time_Init() {
  TRACE_METHOD("Autoplay::One_Time_Init");
  return 1;
}

int Autoplay::Cleanup() {
  TRACE_METHOD("Autoplay::Cleanup");
  return 1;
}

int Autoplay::Start_Play() {
  TRACE_METHOD("Autoplay::Start_Play");
  on = 1;
  Player_Record &ship = D3DPlayer.players[0];
  D3DPlayer.Reset_Weapon(ship);
  if (!D3DPlayer.Reset(0)) {
    D3DError_Log.Error_Printf("Autoplay::Start_Play - D3DPlayer.Reset_Player FAILED");
    return 0;
  }
  ship.autoplay_target = ship.position;
  ship.autoplaying = 1;
  D3DPlayer.target_scroll_speed = 3.0f;
  ship.auto_fire = 1;
  // Nothing has been measured yet; with the largest float here the moving-away test in
  // Seek_Waypoint cannot pass on the first frame.
  ship.autoplay_distance = FLT_MAX;
  ship.autoplay_path = LEVEL_ATTRACT_PATH;
  ship.autoplay_order = 0;
  if (ship.light_slot > 0) {
    D3DLights.Release_Light(ship.light_slot);
    ship.light_slot = -1;
  }
  D3DWaypoints.Next_Waypoint(ship.autoplay_order, ship.autoplay_path, ship.autoplay_target);
  return 1;
}

int Autoplay::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Autoplay::Frame_Move");
  Player_Record &ship = D3DPlayer.players[0];
  if (!D3DPlayer.Attract_Play()) on = 0;
  if (!on) return 1;
  if (!Seek_Waypoint()) {
    D3DError_Log.Error_Printf("Autoplay::Frame_Move - Seek Waypoint FAILED");
    return 0;
  }
  red_target_lock = ship.red_target_lock;
  sight_on_target = ship.sight_on_target;
  return 1;
}

int Autoplay::Seek_Waypoint() {
  Player_Record &ship = D3DPlayer.players[0];
  const Vec3 &p = ship.position;
  const Vec3 &t = ship.autoplay_target;
  const float dx = t.x - p.x, dy = t.y - p.y, dz = t.z - p.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  // Passing the waypoint's y is enough in the overhead view, however far off it lies in x.
  // Otherwise the ship must come close or start to recede: a last d2 of 9 and 12 now means it has
  // flown past.
  const bool reached = (D3DCamera.overhead && t.y < p.y) || d2 < kReached ||
                       (d2 < kPassed_Within && d2 > ship.autoplay_distance);
  if (reached) {
    ship.autoplay_order += 1;
    if (!D3DWaypoints.Next_Waypoint(ship.autoplay_order, ship.autoplay_path, ship.autoplay_target)) {
      ship.autoplay_order = 0;
      if (D3DBomber.fly_in) {
        ship.autoplay_path = LEVEL_ATTRACT_PATH;
        left = right = up = down = 0;
        return 1;
      }
      // The end of its path ends the attract ship's life (and its wingman's).
      if (ship.energy > 0.0f) {
        ship.energy = 0.0f;
        if (ship.clone) {
          D3DPlayer.players[1].energy = 0.0f;
          D3DPlayer.players[1].active = 0;
          ship.clone = 0;
        }
      }
    }
    ship.autoplay_distance = FLT_MAX;
  } else {
    ship.autoplay_distance = d2;
  }
  left = right = up = down = 0;
  // Read again from the record, since a new target may just have been written; dx and dy belong to
  // the old one.
  const float sx = ship.autoplay_target.x - p.x, sy = ship.autoplay_target.y - p.y;
  if (sx < -kSteer_Dead_Band) left = 1;
  if (sx > kSteer_Dead_Band) right = 1;
  if (sy < -kSteer_Dead_Band) down = 1;
  // At the scroll speed of 3 set by Start_Play, a waypoint 4 ahead gives no up and one 7 ahead
  // does.
  if (sy > kSteer_Dead_Band && (sy > 6.0f || D3DPlayer.target_scroll_speed < 3.0f)) up = 1;
  return 1;
}
