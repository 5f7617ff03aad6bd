// What every model gets once it is built: the station models' hull plating (tools/art_models.h).
#include "tools/art_models.h"

#include "tools/art_textures.h"

#include <cmath>
#include <set>

namespace {

// Models a station is built from: their paint gets the plating texture.
const std::set<std::string> kPlated = {
    "BRICK_MESH_0",      "BRICK_CRACK_0",      "BRICK_MESH_DUAL_TURRET", "DECK_MESH_0",       "DECK_MESH_1",
    "DECK_MODULE_0",     "DECK_MODULE_4",      "DECK_BASE_B",            "DECK_BASE_C",       "DECK_BASE_D",
    "PLATE_MESH_0",      "WALL_MESH_0",        "WALL07",                 "CHAMFERBOX_MESH_0", "HANGER_DOOR_LEFT",
    "HANGER_DOOR_RIGHT", "HANGER_OPENING",     "PIPE_MESH_1",            "PIPE_MESH_2",       "BOX_PIPE_0",
    "BOX_PIPE_1",        "BOX_PIPE_2",         "TUBE_MESH_0",            "TUBE_MESH_1",       "CYLINDER_MESH_0",
    "CYLINDER_MESH_1",   "CYLINDER_MESH_2",    "SPACE_STATION_MESH_0",   "RADAR_BASE_MESH_0", "LAUNCHER_BASE",
    "LAUNCHER_STAND",    "REACTOR_MOUNT",      "TURRET_BASE_MESH_0",     "BOMB_LAUNCHER_0",   "FLAME_THROWER_NORTH",
    "FLAME_THROWER_SOUTH", "FLAME_THROWER_EAST", "FLAME_THROWER_WEST",   "FLAME_THROWER_UP",  "GANGWAY10",
    "RUNWAY01",          "WINDOW_MESH_0",      "WINDOW_MESH_1",          "PATTERN2",          "PATTERN2x2",
    "PATTERN6x6",        "SQUAREPATCHA32",     "PYRAMID_MESH_0",         "UP_RAMP_MESH",      "DOWN_RAMP_MESH",
    "GEYSER_MESH_0",     "GEYSER_MESH_1",      "SWITCH_MESH_0",
};

// Model units one copy of the plating covers: a 50-unit deck plate carries it about one and a half times.
constexpr float kPlating_Tile = 40.0f;

} // namespace

void Art_Finish_Model(const std::string &name, Art_Mesh &mesh) {
  if (!kPlated.count(name)) return;
  // Each corner takes the plating from the side its face looks to, so flat faces are never smeared.
  for (Art_Vertex &v : mesh.vertices) {
    const glm::vec3 a = glm::abs(v.normal);
    const glm::vec3 &p = v.position;
    if (a.z >= a.x && a.z >= a.y)
      v.uv = {p.x / kPlating_Tile, p.y / kPlating_Tile};
    else if (a.x >= a.y)
      v.uv = {p.y / kPlating_Tile, p.z / kPlating_Tile};
    else
      v.uv = {p.x / kPlating_Tile, p.z / kPlating_Tile};
  }
  // Glass and lamps stay as they are: the plating goes on opaque paint.
  for (Art_Material &m : mesh.materials)
    if (m.texture.empty() && m.diffuse.a >= 1.0f && m.emissive.r + m.emissive.g + m.emissive.b < 0.3f)
      m.texture = kArt_Hull_Plating;
}
