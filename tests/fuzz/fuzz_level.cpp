// Fuzzes the level files as the game starts a level: the map loader reads the file, places every object it
// accepts with the module that owns it (bricks, asteroids, clouds) and reads the waypoints and zones, all
// on the modules a fresh program has. Odd first bytes scramble the rest like the level writer, so the
// fuzzer also reaches past the descrambling.
#include "fuzz_support.h"

#include "graphics/camera.h"
#include "effects/clouds.h"
#include "graphics/mesh.h"
#include "player/player.h"
#include "player/rewind.h"
#include "app/modules.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/level_format.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// The level modules of a fresh program as its start-up leaves them, in attract play with the first ship
// flying, reading the levels of the game folder; also what every input leaves behind, so nothing of one
// level reaches the next.
void Start_Level_Modules() {
  Reset_All();
  D3DSettings.Default(1);
  std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "Classic\\");
  D3DPlayer.players[0].autoplaying = 1;
  D3DPlayer.players[0].active = 1;
  // The stand-in models' boxes: the level modules size their objects from the library's boxes.
  std::fill(std::begin(D3DMesh.box_min), std::end(D3DMesh.box_min), Vec3{-1.0f, -1.0f, -1.0f});
  std::fill(std::begin(D3DMesh.box_max), std::end(D3DMesh.box_max), Vec3{1.0f, 1.0f, 1.0f});
  D3DCamera.Set_View(Vec3{0.0f, 0.0f, -25.0f}, Vec3{0.0f, 0.0f, -5.0f}, Vec3{0.0f, 1.0f, 0.0f}, true);
  D3DCamera.Update_Frustum();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("Classic/Levels");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<unsigned char> bytes(data + 1, data + size);
  if (data[0] & 1) Level_Scramble(bytes.data(), bytes.size());
  Fuzz_Write("Classic/Levels/0.dat", bytes.data(), bytes.size());
  Start_Level_Modules();
  D3DMap.map_number = 0;
  if (D3DMap.Load()) {
    for (const Zone_Node *z = D3DZones.head; z; z = z->next)
      Fuzz_Check(std::isfinite(z->zone.distance) && std::isfinite(z->zone.half_width) &&
                     std::isfinite(z->zone.space_colour[0]) && std::isfinite(z->zone.sun_position.y),
                 "a zone holds a value that is not a number");
    for (int p = 0; p < LEVEL_MAX_PATHS; ++p)
      for (int k = 0; D3DWaypoints.path[p] && k < D3DWaypoints.count[p]; ++k) {
        const Vec3 &at = D3DWaypoints.path[p][k].position;
        Fuzz_Check(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z), "a waypoint is not at a number");
      }
    Fuzz_Check(std::isfinite(D3DMap.lowest_y) && std::isfinite(D3DMap.highest_y), "the level's height");
  }
  Start_Level_Modules();
  return 0;
}
