// The models still waiting to be closed for stencil shadows (tools/art_models.h).
#include "tools/art_models.h"

#include <set>

// Matches the exact, case-sensitive name against a fixed list and looks at no geometry, so the
// list has to be edited by hand whenever a model is closed or renamed. A name that is not listed
// gives false.
bool Art_Model_Known_Open(const std::string &name) {
  // Static, so the set is built on the first call and reused afterwards.
  static const std::set<std::string> open = {
      "ALIEN_MESH_5",          "ALIEN_MESH_8",        "ALIEN_MESH_10",         "ALIEN_MESH_11",
      "BOMB_LAUNCHER_0",       "BOMB_MESH_0",         "BRICK_MESH_DUAL_TURRET", "BRICK_REACTOR_0",
      "CYLINDER_MESH_2",       "FLAME_THROWER_EAST",  "FLAME_THROWER_NORTH",   "FLAME_THROWER_SOUTH",
      "FLAME_THROWER_UP",      "FLAME_THROWER_WEST",  "GEYSER_MESH_0",         "GEYSER_MESH_1",
      "LAUNCHER_BARREL",       "LAUNCHER_BARREL_MUZZLE", "LETTER_MESH_4",      "LETTER_MESH_R",
      "LETTER_MESH_S",         "LIFE_POWERUP",        "MEDIPAK_POWERUP",       "MISSILE_MESH_0",
      "MISSILE_POWERUP",       "PIPE_MESH_2",         "PLUS_SHAPE_MESH",       "RADAR_DISH_MESH_0",
      "REACTOR_MOUNT",         "SLOW_BULLETS_POWERUP", "SWITCH_MESH_0",        "TURRET_BASE_MESH_0",
  };
  return open.count(name) != 0;
}
