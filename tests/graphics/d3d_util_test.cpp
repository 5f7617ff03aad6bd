// The framework helpers around the device: materials, the media search, textures from memory, the
// cursor picture and the growable array.
#include "graphics/d3d_util.h"
#include "graphics_support.h"

namespace {

using D3D_Util = Graphics_Test;

TEST_F(D3D_Util, MaterialsAndMediaFiles) {
  Gpu_Material m;
  m.power = 9;
  m.emissive = {1, 1, 1, 1};
  Init_Material(m, 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_FLOAT_EQ(m.ambient.b, 0.3f);
  EXPECT_FLOAT_EQ(m.diffuse.a, 0.4f);
  EXPECT_FLOAT_EQ(m.emissive.r, 0.0f);
  EXPECT_FLOAT_EQ(m.power, 0.0f);

  Write_File("Textures/Star0.BMP", "x");
  char path[64];
  EXPECT_EQ(Find_Media_File(path, sizeof path, "Textures\\star0.bmp"), GPU_OK);
  EXPECT_EQ(Find_Media_File(path, sizeof path, "Textures\\none.bmp"), GPU_E_FAIL);
  EXPECT_EQ(Find_Media_File(path, 4, "Textures\\star0.bmp"), GPU_E_INVALIDCALL);
  EXPECT_EQ(Find_Media_File(nullptr, 4, "a"), GPU_E_INVALIDCALL);
}

TEST_F(D3D_Util, TexturesFromMemoryTakeTheFilesSizeAndAFullChain) {
  std::string bmp = Make_Bitmap(4, 2, {0xFF0000, 0, 0, 0, 0, 0, 0, 0x00FF00});
  Gpu_Texture *t = nullptr;
  ASSERT_EQ(Create_Texture_From_Memory(device_.get(), bmp.data(), bmp.size(), &t), GPU_OK);
  std::unique_ptr<Gpu_Texture> owned(t);
  EXPECT_EQ(t->Level_Count(), 3u);
  EXPECT_EQ(t->Level_Desc(0).width, 4u);
  EXPECT_EQ(t->Level_Desc(0).format, GPU_FMT_X8R8G8B8);
  Gpu_Locked_Rect r;
  ASSERT_EQ(t->Lock_Rect(0, r, 0), GPU_OK);
  std::uint32_t first, last;
  std::memcpy(&first, r.bits, 4);
  std::memcpy(&last, static_cast<std::uint8_t *>(r.bits) + r.pitch + 12, 4);
  EXPECT_EQ(first, 0xFFFF0000u);
  EXPECT_EQ(last, 0xFF00FF00u);
  // Larger than the device takes, or not an image at all.
  config_.caps.max_texture_width = 2;
  Gpu_Texture *u = nullptr;
  EXPECT_TRUE(Gpu_Failed(Create_Texture_From_Memory(device_.get(), bmp.data(), bmp.size(), &u)));
  EXPECT_TRUE(Gpu_Failed(Create_Texture_From_Memory(device_.get(), "junk", 4, &u)));
  EXPECT_EQ(u, nullptr);
}

// A device may take pictures of 16384 pixels a side; the game decodes none wider than it can use.
TEST_F(D3D_Util, TexturesWiderThanTheGameUsesAreRefusedWhateverTheDeviceTakes) {
  config_.caps.max_texture_width = config_.caps.max_texture_height = 16384;
  for (std::uint32_t width : {GAME_TEXTURE_MAX_SIDE, GAME_TEXTURE_MAX_SIDE + 1}) {
    std::string bmp = Make_Bitmap(width, 1, std::vector<std::uint32_t>(width, 0x102030));
    Gpu_Texture *t = nullptr;
    GPU_RESULT r = Create_Texture_From_Memory(device_.get(), bmp.data(), bmp.size(), &t, GPU_FMT_UNKNOWN, "wide.bmp");
    std::unique_ptr<Gpu_Texture> owned(t);
    EXPECT_EQ(Gpu_Failed(r), width > GAME_TEXTURE_MAX_SIDE) << width;
  }
}

TEST_F(D3D_Util, CursorPicturesFollowTheMaskAndCarryTheOverlay) {
  // A 16 x 8 colour icon, blue, with the mask's left half set (clear).
  Cursor_Icon icon;
  icon.width = 16;
  icon.height = 8;
  icon.colour.assign(16 * 8, 0x000000FFu);
  icon.mask.assign(2 * 8, 0);
  for (int y = 0; y < 8; ++y) icon.mask[static_cast<std::size_t>(y) * 2] = 0xFF;
  std::vector<std::uint32_t> argb;
  ASSERT_EQ(Build_Cursor_Pixels(icon, false, argb), GPU_OK);
  EXPECT_EQ(argb[0], 0u);
  EXPECT_EQ(argb[8], 0xFF0000FFu);
  ASSERT_EQ(Build_Cursor_Pixels(icon, true, argb), GPU_OK);
  // Row 0 of the pattern is 0xCCC0: x = 0, 1, 4, 5, 8, 9 are brightened, even where the mask cleared them.
  EXPECT_EQ(argb[0], 0xFF808080u);
  EXPECT_EQ(argb[2], 0u);
  EXPECT_EQ(argb[8], 0xFF8080FFu);
  EXPECT_EQ(argb[10], 0xFF0000FFu);
  // A monochrome icon keeps its colour in the lower half of a mask twice as high.
  Cursor_Icon mono;
  mono.width = 16;
  mono.height = 2;
  mono.mask = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  ASSERT_EQ(Build_Cursor_Pixels(mono, false, argb), GPU_OK);
  EXPECT_EQ(argb[0], 0u);
  EXPECT_EQ(argb[1], 0xFFFFFFFFu);
  EXPECT_EQ(argb[2], 0xFF000000u);
  mono.mask.resize(4);
  EXPECT_EQ(Build_Cursor_Pixels(mono, false, argb), GPU_E_FAIL);
}

TEST(Array_List, GrowsByDoublingAndFindsItsItems) {
  Array_List<int> list;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(list.Add(i * 3), GPU_OK);
  EXPECT_EQ(list.Count(), 40u);
  EXPECT_EQ(*list.Get(39), 117);
  EXPECT_EQ(list.Get(40), nullptr);
  EXPECT_TRUE(list.Contains(60));
  list.Remove(20);
  EXPECT_FALSE(list.Contains(60));
  EXPECT_EQ(*list.Get(20), 63);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

} // namespace
