/*
 * Keeps the colour ramps in one table and answers lookups from it. At start the table comes from
 * the cache file if that passes its checks; otherwise it is filled from the bitmaps and the cache
 * is written again. Map_RGB is static and reads the table of D3DColour_Map, so One_Time_Init must
 * have succeeded on that object first; before that the entries are zero. The two adjusting
 * functions work on the colours passed in and do not touch the table.
 */
#include "graphics/colour_map.h"

#include "platform/image.h"
#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/sage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

Colour_Map D3DColour_Map;

int Colour_Map::One_Time_Init() {
  TRACE_METHOD("Colour_Map::One_Time_Init");
  if (Load()) return 1;
  for (int ramp = 0; ramp < COLOUR_MAP_COUNT; ++ramp) {
    // One bad bitmap fails the start and leaves the ramps before it already replaced. Save is not
    // reached, so an incomplete table is not cached.
    if (!Fill_Map(ramp)) {
      D3DError_Log.Error_Printf("Colour_Map::One_Time_Init(): Fill_Map(%d) FAILED", ramp);
      return 0;
    }
  }
  // A cache that cannot be written (no folder to save in) costs only the time the ramps take to fill at
  // every start.
  if (!Save())
    D3DError_Log.Log_Printf("Colour_Map::One_Time_Init - Save FAILED: the ramps were filled from their pictures");
  return 1;
}

int Colour_Map::Cleanup() {
  TRACE_METHOD("Colour_Map::Cleanup");
  return 1;
}

int Colour_Map::Fill_Map(int ramp) {
  char name[64];
  std::snprintf(name, sizeof name, "Colour Maps\\%d.bmp", ramp);
  // There are no program resources on this platform: the bitmap file is the only source.
  std::string bytes;
  Img_Picture picture;
  std::string error;
  if (!Os_Read_File(name, bytes) || !Img_Decode(bytes.data(), bytes.size(), picture, error, IMG_BMP)) {
    // A failed file read leaves error empty, so this extra line appears just when the decoder gave
    // a reason.
    if (!error.empty()) D3DError_Log.Log_Printf("Colour_Map::Fill_Map(): %s: %s", name, error.c_str());
    D3DError_Log.Error_Printf("Colour_Map::Fill_Map(): - Load_Image %s(): FAILED", name);
    return 0;
  }
  // The loop below indexes 360 texels without further checks and relies on this test.
  if (picture.width != 1 || picture.height != COLOUR_MAP_ENTRIES) {
    D3DError_Log.Error_Printf("Colour_Map::Fill_Map(): INVALID width %d height %d (must be 1x360)",
                              static_cast<int>(picture.width), static_cast<int>(picture.height));
    return 0;
  }
  const std::vector<std::uint8_t> &texels = picture.levels[0];
  for (int i = 0; i < COLOUR_MAP_ENTRIES; ++i) {
    // Texels are stored blue, green, red, alpha, so the channels are swapped into red, green,
    // blue. The factor is 1/255: a byte of 255 becomes 1.0, the highest value Load accepts.
    const std::uint8_t *bgra = &texels[static_cast<std::size_t>(i) * 4];
    table[ramp][i][0] = bgra[2] * 0.003921569f;
    table[ramp][i][1] = bgra[1] * 0.003921569f;
    table[ramp][i][2] = bgra[0] * 0.003921569f;
  }
  return 1;
}

// Writes each float's bits lowest byte first, whatever the machine's own order, as Load expects.
// For example 1.0, 0x3F800000, is stored as 00 00 80 3F.
int Colour_Map::Save() {
  std::vector<unsigned char> bytes(COLOUR_MAP_BYTES);
  const float *f = &table[0][0][0];
  for (std::size_t i = 0; i < COLOUR_MAP_BYTES / 4; ++i) {
    std::uint32_t u;
    std::memcpy(&u, &f[i], 4);
    for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<unsigned char>(u >> (8 * k));
  }
  if (!Os_Write_File_Atomic(COLOUR_MAP_CACHE, bytes.data(), bytes.size())) {
    D3DError_Log.Error_Printf("Colour_Map.Save CreateFile FILE FAILED");
    return 0;
  }
  return 1;
}

int Colour_Map::Load() {
  // A missing cache is normal on a first start, so it is logged apart from the read errors below.
  if (!R3AVuzi.File_Exists(COLOUR_MAP_CACHE)) {
    D3DError_Log.Log_Printf("Colour_Map::Load R3AVuzi.File_Exists %s FAILED", COLOUR_MAP_CACHE);
    return 0;
  }
  std::string bytes;
  if (!Os_Read_File(COLOUR_MAP_CACHE, bytes)) {
    D3DError_Log.Error_Printf("Colour_Map.Load() CreateFile OPEN READ FAILED");
    return 0;
  }
  // A cache of any other size, short reads included, is rebuilt from the bitmaps rather than half used.
  if (bytes.size() != COLOUR_MAP_BYTES) {
    D3DError_Log.Error_Printf("Colour_Map.Load(): Invalid file read of %d bytes", static_cast<int>(bytes.size()));
    return 0;
  }
  // Every entry must be a colour: a damaged cache (NaN, infinity, garbage) is rebuilt, never drawn.
  std::vector<float> values(COLOUR_MAP_BYTES / 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data()) + i * 4;
    std::uint32_t u = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    std::memcpy(&values[i], &u, 4);
    // Written as a negated range test because NaN fails both comparisons and would slip through a
    // plain "below 0 or above 1".
    if (!(values[i] >= 0.0f && values[i] <= 1.0f)) {
      D3DError_Log.Error_Printf("Colour_Map.Load(): entry %d of %s is not a colour (%g)", static_cast<int>(i),
                                COLOUR_MAP_CACHE, static_cast<double>(values[i]));
      return 0;
    }
  }
  // The table changes only once every value has passed, so a rejected cache leaves it as it was.
  std::memcpy(&table[0][0][0], values.data(), COLOUR_MAP_BYTES);
  return 1;
}

// Any output pointer may be null to skip that channel. Out of range, the outputs stay unwritten;
// the last valid pair is map 52, index 359.
int Colour_Map::Map_RGB(int map, int index, float *red, float *green, float *blue) {
  if (map < 0 || map > COLOUR_MAP_COUNT - 1 || index < 0 || index > COLOUR_MAP_ENTRIES - 1) {
    D3DError_Log.Error_Printf("Colour_Map::Map_RGB - INVALID map %d (range 0 .. %d) index %d (range 0 .. %d", map,
                              COLOUR_MAP_COUNT - 1, index, COLOUR_MAP_ENTRIES - 1);
    return 0;
  }
  const float *c = D3DColour_Map.table[map][index];
  if (red) *red = c[0];
  if (green) *green = c[1];
  if (blue) *blue = c[2];
  return 1;
}

int Colour_Map::Adjust_Saturation(float red, float green, float blue, float factor, float *red_out, float *green_out,
                                  float *blue_out) {
  float h, s, v;
  R3AVuzi.RGB_To_HSV(red, green, blue, &h, &s, &v);
  // The scaled saturation is passed on without a clamp: 0.8 with a factor of 1.5 goes in as 1.2.
  R3AVuzi.HSV_To_RGB(red_out, green_out, blue_out, h, s * factor, v);
  return 1;
}

// Results are not clamped, so 0.8 at a factor of 1.5 gives 1.2. Unlike in Map_RGB, all three
// outputs must be non-null.
int Colour_Map::Adjust_Brightness(float red, float green, float blue, float factor, float *red_out, float *green_out,
                                  float *blue_out) {
  *red_out = red * factor;
  *green_out = green * factor;
  *blue_out = blue * factor;
  return 1;
}
