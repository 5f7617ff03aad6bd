#include "world/bomber.h"

#include "graphics/camera.h"
#include "shell/error_log.h"
#include "world/level_links.h"
#include "world/warp.h"

Bomber D3DBomber;

namespace {
// The run starts this far up the level, the ship above and deep behind the play-field.
constexpr float kRun_Start = 270.0f;
constexpr float kShip_Start_Y = 310.0f;
constexpr float kShip_Start_Z = -75.625f;
constexpr float kShip_Local_Y = 40.0f;
constexpr float kAttract_Energy = 99.0f;
} // namespace

int Bomber::Start_Run() {
  Level_Links &links = D3DLevel_Links;
  if (D3DCamera.overhead) return 1;
  if (links.Attract_Play_Proper()) links.ship_energy = links.ship_max_energy = kAttract_Energy;
  fly_in = 1;
  D3DCamera.eye.y = kRun_Start;
  D3DWarp.distance = kRun_Start;
  links.ship_position.y = kShip_Start_Y;
  links.ship_position.z = kShip_Start_Z;
  links.ship_local_position.y = kShip_Local_Y;
  return 1;
}

int Bomber::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Bomber::Frame_Move");
  // The dive itself steers the ship, which the player module owns; only the overhead rule is here.
  if (fly_in && D3DCamera.overhead) fly_in = 0;
  return 1;
}
