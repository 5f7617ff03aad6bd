// Fuzzes the level files: the file read and descrambled as the game does, its three sections found,
// every map object checked the way the level loader checks it before a module sees it, and the zones and
// waypoints read by the loaders the game calls. Odd first bytes scramble the rest like the level writer, so
// the fuzzer also reaches past the descrambling.
#include "fuzz_support.h"

#include "world/level_file.h"
#include "world/level_format.h"
#include "world/map.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("Classic/Levels");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<unsigned char> bytes(data + 1, data + size);
  if (data[0] & 1) Level_Scramble(bytes.data(), bytes.size());
  Fuzz_Write("level.dat", bytes.data(), bytes.size());
  Level_File file;
  if (file.Read("level.dat") != LEVEL_FILE_OK) return 0;
  const std::size_t record_sizes[3] = {LEVEL_MAP_OBJECT_SIZE, LEVEL_ZONE_SIZE, LEVEL_WAYPOINT_SIZE};
  for (int s = 0; s < 3; ++s) {
    std::size_t at = 0;
    std::uint32_t length = 0;
    if (file.Section(static_cast<Level_Section>(s), record_sizes[s], at, length) != LEVEL_SECTION_OK) break;
    Fuzz_Check(at + length <= file.length && length % record_sizes[s] == 0, "section inside the file");
    if (s != 0) continue;
    for (std::size_t i = 0; i < length / LEVEL_MAP_OBJECT_SIZE; ++i) {
      Level_Map_Object o;
      Level_Read_Map_Object(file.bytes + at + i * LEVEL_MAP_OBJECT_SIZE, o);
      char why[160];
      if (Map::Object_Is_Usable(o, why, sizeof why)) {
        Fuzz_Check(o.type >= 0 && o.type < LEVEL_TYPE_COUNT, "type");
        Fuzz_Check(std::isfinite(o.position.x) && std::isfinite(o.position.y) && std::isfinite(o.position.z) &&
                       std::isfinite(o.scale.x) && std::isfinite(o.energy),
                   "numbers");
      }
    }
  }
  std::string error;
  Level_Contents contents;
  Level_Parse_File(file.bytes, file.length, contents, error);
  file.Free();
  // The loaders the game calls when a level starts, on the same file as its level 0.
  Fuzz_Write("Classic/Levels/0.dat", bytes.data(), bytes.size());
  std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "Classic\\");
  if (D3DZones.Load(0))
    for (const Zone_Node *z = D3DZones.head; z; z = z->next)
      Fuzz_Check(std::isfinite(z->zone.distance) && std::isfinite(z->zone.half_width) &&
                     std::isfinite(z->zone.space_colour[0]) && std::isfinite(z->zone.sun_position.y),
                 "a zone holds a value that is not a number");
  if (D3DWaypoints.Load(0))
    for (int p = 0; p < LEVEL_MAX_PATHS; ++p)
      for (int k = 0; D3DWaypoints.path[p] && k < D3DWaypoints.count[p]; ++k) {
        const Vec3 &at = D3DWaypoints.path[p][k].position;
        Fuzz_Check(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z), "a waypoint is not at a number");
      }
  D3DZones.Dequeue_All_Zones();
  D3DWaypoints.Dequeue_All_Waypoints();
  return 0;
}
