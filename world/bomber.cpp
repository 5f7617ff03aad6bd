#include "world/bomber.h"

#include "graphics/camera.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "world/warp.h"

#include <algorithm>
#include <cmath>

Bomber D3DBomber;

namespace {
// The run starts this far up the level, the ship above and deep behind the play-field.
constexpr float kRun_Start = 270.0f;
constexpr float kShip_Start_Y = 310.0f;
constexpr float kShip_Start_Z = -75.625f;
constexpr float kShip_Local_Y = 40.0f;
constexpr float kAttract_Energy = 99.0f;
// Above this scroll position the ship holds at kHold_Depth; below it, it dives to the play layer.
constexpr float kDive_Distance = 185.0f;
constexpr float kHold_Depth = -37.5f;
constexpr float kHand_Over_Depth = -2.0f;
} // namespace

int Bomber::Start_Run() {
  if (D3DCamera.overhead) return 1;
  Player_Record &ship = D3DPlayer.players[0];
  if (D3DPlayer.Attract_Play()) ship.energy = ship.max_energy = kAttract_Energy;
  fly_in = 1;
  D3DCamera.eye.y = kRun_Start;
  D3DWarp.distance = kRun_Start;
  ship.position.y = kShip_Start_Y;
  ship.position.z = kShip_Start_Z;
  ship.local_position.y = kShip_Local_Y;
  return 1;
}

int Bomber::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Bomber::Frame_Move");
  if (!fly_in) return 1;
  if (D3DCamera.overhead) {
    fly_in = 0;
    return 1;
  }
  Player_Record &ship = D3DPlayer.players[0];
  if (D3DWarp.distance >= kDive_Distance) {
    // Far up the level the ship closes in to the mid depth and waits there.
    if (ship.position.z < kHold_Depth) ship.position.z = std::min(ship.position.z + frame_time * 20.0f, kHold_Depth);
  } else {
    // Then it dives down to the play layer, rolling, its nose pitching through the dive.
    ship.position.z = std::min(ship.position.z + frame_time * 25.0f, 0.0f);
    ship.roll -= frame_time * 360.0f;
    if (ship.roll < -360.0f) ship.roll += 360.0f;
    ship.pitch = -180.0f - 35.0f * std::sin((1.0f + ship.position.z / -kHold_Depth) * kPi);
  }
  // Once the scroll is back past the level's start and the ship is level with the field, a half loop
  // hands it to the pilot.
  if (D3DWarp.distance < 0.0f && ship.position.z > kHand_Over_Depth) {
    ship.flipping = 1;
    D3DPlayer.target_scroll_speed = 6.0f;
    fly_in = 0;
  }
  return 1;
}
