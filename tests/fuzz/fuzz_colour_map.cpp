// Fuzzes the colour ramps: odd first bytes make the rest a ramp bitmap, even ones the table's cache
// (padded or cut to its size half the time, so the fuzzer reaches the values behind the size check).
#include "fuzz_support.h"

#include "graphics/colour_map.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("Colour Maps");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned char mode = data[0];
  ++data, --size;
  int ok;
  if (mode & 1) {
    Fuzz_Write("Colour Maps/0.bmp", data, size);
    ok = D3DColour_Map.Fill_Map(0);
  } else {
    std::vector<unsigned char> cache(data, data + size);
    if (mode & 2) cache.resize(COLOUR_MAP_BYTES);
    Fuzz_Write("Colour Maps/Colour_Maps.dat", cache.data(), cache.size());
    ok = D3DColour_Map.Load();
  }
  if (ok) {
    for (const auto &ramp : D3DColour_Map.table)
      for (const auto &entry : ramp)
        for (float c : entry) Fuzz_Check(c >= 0.0f && c <= 1.0f, "colour");
  }
  return 0;
}
