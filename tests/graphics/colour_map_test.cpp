// Colour ramps from their bitmaps and from the float cache.
#include "graphics/colour_map.h"
#include "graphics_support.h"

namespace {

class Colour_Map_Test : public Graphics_Test {
protected:
  // Ramp n: row i has red i % 256, green n, blue 128.
  static void Write_Ramps(int width = 1, int height = 360) {
    // Row, ramp and a constant each go to a channel of their own, so a mix-up of rows, ramps or
    // channels changes a value that the tests look at.
    for (int n = 0; n < COLOUR_MAP_COUNT; ++n) {
      std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width) * height);
      for (int i = 0; i < height; ++i)
        for (int x = 0; x < width; ++x)
          rgb[static_cast<std::size_t>(i) * width + x] = static_cast<std::uint32_t>((i % 256) << 16 | n << 8 | 128);
      Write_File("Colour Maps/" + std::to_string(n) + ".bmp", Make_Bitmap(width, height, rgb));
    }
  }
  Colour_Map map_;
};

TEST_F(Colour_Map_Test, BitmapsFillTheTableAndTheCacheIsWritten) {
  Write_Ramps();
  ASSERT_EQ(map_.One_Time_Init(), 1);
  // The table is indexed by ramp, row and channel, with bytes scaled to 0..1. Row 255 has red 255,
  // which becomes 1.0, and [52][359] is the last entry of the last ramp.
  EXPECT_FLOAT_EQ(map_.table[0][255][0], 1.0f);
  EXPECT_FLOAT_EQ(map_.table[7][0][1], 7 * 0.003921569f);
  EXPECT_FLOAT_EQ(map_.table[52][359][2], 128 * 0.003921569f);
  EXPECT_EQ(Read_File("Colour Maps/Colour_Maps.dat").size(), COLOUR_MAP_BYTES);

  // The next start reads the cache, bitmaps or not.
  std::filesystem::remove("Colour Maps/3.bmp");
  Colour_Map again;
  ASSERT_EQ(again.One_Time_Init(), 1);
  EXPECT_EQ(std::memcmp(again.table, map_.table, COLOUR_MAP_BYTES), 0);
}

TEST_F(Colour_Map_Test, ACacheOfTheWrongSizeIsRebuiltFromTheBitmaps) {
  Write_Ramps();
  // One byte short and one byte long. The cache is all zeros, so the 1.0 expected below can only
  // have come from the bitmaps.
  for (int delta : {-1, 1}) {
    Write_File("Colour Maps/Colour_Maps.dat", std::string(COLOUR_MAP_BYTES + delta, '\0'));
    Colour_Map m;
    ASSERT_EQ(m.One_Time_Init(), 1);
    EXPECT_FLOAT_EQ(m.table[0][255][0], 1.0f);
    EXPECT_EQ(Read_File("Colour Maps/Colour_Maps.dat").size(), COLOUR_MAP_BYTES);
  }
}

// A cache of the right size holding something other than colours is rebuilt, never drawn.
TEST_F(Colour_Map_Test, ACacheHoldingAnythingButColoursIsRebuiltFromTheBitmaps) {
  Write_Ramps();
  const std::uint32_t bad_words[] = {0x7FC00000u /* NaN */, 0x7F800000u /* infinity */, 0x40000000u /* 2.0 */,
                                     0xBF800000u /* -1.0 */};
  for (std::uint32_t word : bad_words) {
    std::string cache(COLOUR_MAP_BYTES, '\0');
    // A row takes 12 bytes, three floats of 4. Byte 12 x 100 + 4 = 1204 is therefore float 301,
    // the green of row 100 in ramp 0, written low byte first. That is the entry the log must name.
    for (int i = 0; i < 4; ++i) cache[12 * 100 + 4 + i] = static_cast<char>((word >> (8 * i)) & 255);
    Write_File("Colour Maps/Colour_Maps.dat", cache);
    Colour_Map m;
    ASSERT_EQ(m.One_Time_Init(), 1);
    EXPECT_TRUE(Logged("Colour_Map.Load(): entry 301 of Colour Maps\\Colour_Maps.dat is not a colour")) << word;
    // Green equals the ramp number, so the bad word must have given way to 0 here.
    EXPECT_FLOAT_EQ(m.table[0][100][1], 0.0f);
    EXPECT_FLOAT_EQ(m.table[0][255][0], 1.0f);
    EXPECT_NE(Read_File("Colour Maps/Colour_Maps.dat"), cache);
  }
  // A ramp that is another format under its .bmp name does not decode.
  Write_File("Colour Maps/0.bmp", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x68\x01\x18\0", 18) +
                                     std::string(360 * 3, '\x40'));
  // Fill_Map is called directly because the loop leaves a rebuilt cache behind, and One_Time_Init
  // would read that without opening the bitmap.
  EXPECT_EQ(map_.Fill_Map(0), 0);
  EXPECT_TRUE(Logged("not a BMP file"));
}

TEST_F(Colour_Map_Test, ARampBitmapOfTheWrongSizeFailsStartUp) {
  const struct {
    int w, h;
    const char *message;
  } cases[] = {{2, 360, "INVALID width 2 height 360 (must be 1x360)"}, {1, 359, "INVALID width 1 height 359"}};
  // Every ramp has the wrong size, so start-up already stops at ramp 0.
  for (const auto &c : cases) {
    Write_Ramps(c.w, c.h);
    Colour_Map m;
    EXPECT_EQ(m.One_Time_Init(), 0);
    EXPECT_TRUE(Logged(c.message));
    EXPECT_TRUE(Logged("Colour_Map::One_Time_Init(): Fill_Map(0) FAILED"));
  }
  // Write_Ramps stops at 52, so there is no 60.bmp and the load itself fails.
  EXPECT_EQ(map_.Fill_Map(60), 0);
  EXPECT_TRUE(Logged("Colour_Map::Fill_Map(): - Load_Image Colour Maps\\60.bmp(): FAILED"));
}

TEST_F(Colour_Map_Test, LookupsOutsideTheTableFailWithoutTouchingTheOutputs) {
  // Map_RGB reads the global map, not the fixture's own. The entry is set back to 0 further down
  // so that later tests do not find it.
  D3DColour_Map.table[4][10][0] = 0.25f;
  float r = 9, g = 9, b = 9;
  EXPECT_EQ(Colour_Map::Map_RGB(4, 10, &r, &g, &b), 1);
  EXPECT_FLOAT_EQ(r, 0.25f);
  // One past the end and one before the start, for the map and for the index. The 9 must survive
  // each failed lookup.
  const int bad[][2] = {{53, 0}, {0, 360}, {-1, 0}, {0, -1}};
  for (const auto &c : bad) {
    r = g = b = 9;
    EXPECT_EQ(Colour_Map::Map_RGB(c[0], c[1], &r, &g, &b), 0);
    EXPECT_EQ(r, 9.0f);
  }
  EXPECT_TRUE(Logged("Colour_Map::Map_RGB - INVALID map 53 (range 0 .. 52) index 0 (range 0 .. 359"));
  D3DColour_Map.table[4][10][0] = 0.0f;
  float ro, go, bo;
  Colour_Map::Adjust_Brightness(0.5f, 0.25f, 1.0f, 2.0f, &ro, &go, &bo);
  // Blue is 1.0 x 2.0, so a caller that needs values within 0..1 has to limit them itself.
  EXPECT_FLOAT_EQ(bo, 2.0f); // no clamping
}

} // namespace
