// Fuzzes the level files: the file read and descrambled as the game does, its three sections found,
// and every map object checked the way the level loader checks it before a module sees it. Odd first
// bytes scramble the rest like the level writer, so the fuzzer also reaches past the descrambling.
#include "fuzz_support.h"

#include "world/level_file.h"
#include "world/level_format.h"
#include "world/map.h"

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
  return 0;
}
