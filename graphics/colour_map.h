// The colour ramps: 53 ramps of 360 colours each, drawn by artists as 1 x 360 bitmaps, kept in a float
// cache file so later starts skip the bitmaps.
#pragma once
#include <cstddef>

constexpr int COLOUR_MAP_COUNT = 53;
constexpr int COLOUR_MAP_ENTRIES = 360;
constexpr std::size_t COLOUR_MAP_BYTES = COLOUR_MAP_COUNT * COLOUR_MAP_ENTRIES * 3 * 4;
static_assert(COLOUR_MAP_BYTES == 228960);
constexpr const char *COLOUR_MAP_CACHE = "Colour Maps\\Colour_Maps.dat";

class Colour_Map {
public:
  // Ramp-major: entry (m, i) is table[m][i][0..2], red, green and blue in 0..1.
  float table[COLOUR_MAP_COUNT][COLOUR_MAP_ENTRIES][3] = {};

  int One_Time_Init();
  int Cleanup();
  int Fill_Map(int ramp);
  int Load();
  int Save();

  static int Map_RGB(int map, int index, float *red, float *green, float *blue);
  static int Adjust_Saturation(float red, float green, float blue, float factor, float *red_out, float *green_out,
                               float *blue_out);
  static int Adjust_Brightness(float red, float green, float blue, float factor, float *red_out, float *green_out,
                               float *blue_out);
};

extern Colour_Map D3DColour_Map;
