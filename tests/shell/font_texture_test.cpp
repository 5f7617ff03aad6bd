// The screen-text atlas and its drawing: layout and texels on the recording device, and real pixels
// of drawn text on the OpenGL device off screen.
#include "shell/font_texture.h"

#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Checks a text atlas and its drawing against two devices. The recording device writes its calls
// into `calls`, so tests on it can count draws, read states back and lock the texture or vertex
// buffer; the OpenGL test at the end reads real pixels instead. The font goes through stages:
// InitDeviceObjects gives it the texture and the cell coordinates, and RestoreDeviceObjects
// follows before a test draws or measures. Members are destroyed in reverse order, so the device
// goes before the system, and both go before the config and call list whose addresses the system
// was given.
struct Null_Device_Fixture : ::testing::Test {
  void SetUp() override {
    system.reset(Gpu_Create_Null_System(&config, &calls));
    Gpu_Present_Params p;
    p.back_buffer_width = 640;
    p.back_buffer_height = 480;
    device.reset(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
    ASSERT_TRUE(device);
    Gpu_Viewport v;
    v.width = 640;
    v.height = 480;
    device->Set_Viewport(v);
  }
  std::size_t Count(const std::string &prefix) const {
    std::size_t n = 0;
    for (const std::string &c : calls)
      if (c.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  Gpu_Null_Config config;
  std::vector<std::string> calls;
  std::unique_ptr<Gpu_System> system;
  std::unique_ptr<Gpu_Device> device;
};

using Font_Texture_Test = Null_Device_Fixture;

// The texture side steps up with the point size: 256, 512, 1024, then 2048. The last case asks for
// 70 points on a device limited to 1024, so the side is halved and text_scale becomes 1024 / 2048
// = 0.5.
TEST_F(Font_Texture_Test, AtlasSizeFollowsThePointSizeAndShrinksToTheDeviceLimit) {
  struct Case {
    std::uint32_t points, max_texture, size;
    float scale;
  };
  const Case cases[] = {{12, 4096, 256, 1.0f}, {24, 4096, 512, 1.0f}, {40, 4096, 1024, 1.0f},
                        {70, 4096, 2048, 1.0f}, {70, 1024, 1024, 0.5f}};
  for (const Case &c : cases) {
    // The limit is changed after SetUp has already created the device. This works because the
    // system holds a pointer to `config`, so InitDeviceObjects sees the new value for each case.
    config.caps.max_texture_width = config.caps.max_texture_height = c.max_texture;
    Font_Texture font("Arial", c.points, FONT_BOLD);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), GPU_OK) << c.points;
    EXPECT_EQ(font.texture_width, c.size) << c.points;
    EXPECT_EQ(font.texture_height, c.size) << c.points;
    EXPECT_FLOAT_EQ(font.text_scale, c.scale) << c.points;
    ASSERT_TRUE(font.texture);
    EXPECT_EQ(font.texture->Level_Count(), 1u);
    EXPECT_EQ(font.texture->Level_Desc(0).format, GPU_FMT_A8R8G8B8);
  }
}

TEST_F(Font_Texture_Test, GlyphCellsAreLaidOutInRowsWithSpacingAndHoldTheirInk) {
  Font_Texture font("Arial", 24, FONT_BOLD);
  ASSERT_EQ(font.InitDeviceObjects(device.get()), GPU_OK);
  const float w = static_cast<float>(font.texture_width), h = static_cast<float>(font.texture_height);
  // The spacing is three tenths of the row height, rounded up.
  float row_height = (font.tex_coords[0][3] - font.tex_coords[0][1]) * h;
  EXPECT_EQ(font.spacing, static_cast<std::uint32_t>(std::ceil(0.3f * row_height)));
  // The first cell starts at the left edge; each next cell starts where the last ended on its row.
  EXPECT_FLOAT_EQ(font.tex_coords[0][0], 0.0f);
  EXPECT_FLOAT_EQ(font.tex_coords[0][1], 0.0f);
  // There are 95 cells, for the characters 32 to 126, indexed by character code minus 32. A cell
  // holds left, top, right and bottom as fractions of the texture, which is why the checks
  // multiply by w or h to get back to pixels.
  for (int c = 1; c < 95; ++c) {
    const float *prev = font.tex_coords[c - 1], *cur = font.tex_coords[c];
    EXPECT_LE(cur[2], 1.0f) << c;
    EXPECT_LE(cur[3], 1.0f) << c;
    EXPECT_FLOAT_EQ((cur[3] - cur[1]) * h, row_height) << c;
    // Cells on one row share exactly the same top coordinate, so a plain float comparison tells a
    // continued row from a new one. The positions themselves are compared within half a pixel.
    if (cur[1] == prev[1]) {
      EXPECT_NEAR(cur[0], prev[2], 0.5f / w) << c;
    } else {
      EXPECT_NEAR(cur[1], prev[3] + 1.0f / h, 0.5f / h) << c; // a new row one pixel lower
      EXPECT_FLOAT_EQ(cur[0], 0.0f) << c;
    }
  }
  // 'W' has ink inside its cell, the blank has none; texels are white with the coverage as alpha.
  Gpu_Locked_Rect rect;
  ASSERT_EQ(font.texture->Lock_Rect(0, rect, GPU_LOCK_READONLY), GPU_OK);
  // Counts the non-zero texels in one character's cell. The right and bottom edges are excluded,
  // since the neighbouring cell starts there and its ink must not be counted.
  auto ink = [&](char c) {
    const float *t = font.tex_coords[c - 32];
    int inked = 0;
    for (int y = static_cast<int>(t[1] * h); y < static_cast<int>(t[3] * h); ++y)
      for (int x = static_cast<int>(t[0] * w); x < static_cast<int>(t[2] * w); ++x) {
        // The pitch is in bytes and a texel has four, so y * pitch / 4 gives the row's first
        // texel. The pitch is used rather than the width because a locked row may be padded.
        std::uint32_t texel = static_cast<std::uint32_t *>(rect.bits)[y * rect.pitch / 4 + x];
        if (texel) {
          EXPECT_EQ(texel & 0x00FFFFFFu, 0x00FFFFFFu);
          ++inked;
        }
      }
    return inked;
  };
  EXPECT_GT(ink('W'), 50);
  EXPECT_EQ(ink(' '), 0);
  font.texture->Unlock_Rect(0);
}

TEST_F(Font_Texture_Test, DrawTextBatchesQuadsSkipsUnprintablesAndRestoresTheCallersStates) {
  Font_Texture font("Arial", 24, FONT_BOLD);
  // Drawing before InitDeviceObjects must fail with an error code and not touch the missing
  // device.
  ASSERT_EQ(font.DrawText(0, 0, 0xFFFFFFFFu, "no device"), GPU_E_FAIL);
  ASSERT_EQ(font.InitDeviceObjects(device.get()), GPU_OK);
  ASSERT_EQ(font.RestoreDeviceObjects(), GPU_OK);
  // The three states are set to values unlike those for blended text drawn over a scene. If
  // DrawText left its own values behind, the checks after the draw would see the difference.
  device->Set_Render_State(GPU_RS_ZENABLE, 1);
  device->Set_Render_State(GPU_RS_ALPHABLENDENABLE, 0);
  device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);

  // 120 printable characters (blanks and control characters draw nothing): three batches of the
  // buffer's 57 characters at most.
  std::string text;
  for (int i = 0; i < 120; ++i) text += static_cast<char>('A' + i % 26);
  text += " \t\x01\x7f";
  calls.clear();
  ASSERT_EQ(font.DrawText(10, 20, 0xFFFFFF00u, text.c_str()), GPU_OK);
  std::size_t triangles = 0;
  // The recorded line starts with the primitive type and first vertex, a prefix of 19 characters;
  // the number after it is the triangle count. With two triangles per character the batches of 57,
  // 57 and 6 give 114 + 114 + 12 = 240. A blank or control character that drew something would
  // raise that sum.
  for (const std::string &c : calls)
    if (c.rfind("Draw_Primitive 4 0 ", 0) == 0) triangles += std::stoul(c.substr(19));
  EXPECT_EQ(triangles, 240u);
  EXPECT_EQ(Count("Draw_Primitive "), 3u);
  EXPECT_EQ(device->Get_Render_State(GPU_RS_ZENABLE), 1u);
  EXPECT_EQ(device->Get_Render_State(GPU_RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(device->Get_Texture_Stage_State(0, GPU_TSS_ALPHAOP), static_cast<std::uint32_t>(GPU_TOP_SELECTARG1));
  // No texture was bound before the draw, so restoring the caller's state means the stage is empty
  // again, not still holding the atlas.
  EXPECT_EQ(device->Get_Texture(0), nullptr);
}

TEST_F(Font_Texture_Test, ExtentAndCentringFollowTheRowsAndTheViewport) {
  Font_Texture font("Arial", 24, FONT_BOLD);
  ASSERT_EQ(font.InitDeviceObjects(device.get()), GPU_OK);
  ASSERT_EQ(font.RestoreDeviceObjects(), GPU_OK);
  float w1, h1, w2, h2;
  font.Get_Text_Extent("AB", w1, h1);
  // The extent is that of the widest row, here "AB", by the number of rows. The shorter second row
  // therefore changes the height and leaves the width alone.
  font.Get_Text_Extent("AB\nA", w2, h2);
  EXPECT_FLOAT_EQ(w1, w2);
  EXPECT_FLOAT_EQ(h2, 2 * h1);
  float wa, ha;
  font.Get_Text_Extent("A", wa, ha);
  EXPECT_GT(wa, 0.0f);
  EXPECT_LT(wa, w1);

  // The position 0, 0 is overridden on both axes by the flags. The centre comes from the 640 x 480
  // viewport set in SetUp, and the extra half pixel in the expected corner lines texels up with
  // pixel centres.
  ASSERT_EQ(font.DrawText(0, 0, 0xFFFFFFFFu, "AB", FONT_CENTERED_X | FONT_CENTERED_Y), GPU_OK);
  Gpu_Vertex_Buffer *vb = font.vertex_buffer;
  void *data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, GPU_LOCK_READONLY), GPU_OK);
  const Font_Vertex *v = static_cast<const Font_Vertex *>(data);
  // The first quad's top-left corner is its second vertex.
  EXPECT_NEAR(v[1].x, (640.0f - w1) / 2.0f - 0.5f, 0.01f);
  EXPECT_NEAR(v[1].y, (480.0f - h1) / 2.0f - 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(v[1].z, 0.9f);
  EXPECT_FLOAT_EQ(v[1].rhw, 1.0f);
  vb->Unlock();
}

// Drawn for real: yellow text over black, read back from the device.
TEST(Font_Texture_Gl, DrawnTextLightsPixelsInItsColourOnlyWhereItStands) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The video driver is chosen when SDL's video starts, so a running one must be shut down before
  // the new setting can take effect.
  Win_Quit();
  // Puts the dummy driver back for later tests on every way out, including skips and failed
  // assertions. Being declared before the system and device, it is destroyed after them, so video
  // is not shut down beneath a live device.
  struct Restore {
    ~Restore() {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      Win_Quit();
    }
  } restore;
  if (!Win_Init()) GTEST_SKIP() << "no offscreen video driver";
  Win_Window *window = Win_Create("font test", 320, 64, false);
  if (!window) GTEST_SKIP() << "no window on the offscreen driver";
  std::unique_ptr<Gpu_System> system(Gpu_Create_GL_System());
  if (!system) {
    Win_Destroy(window);
    GTEST_SKIP() << "no OpenGL context";
  }
  Gpu_Present_Params p;
  p.back_buffer_width = 320;
  p.back_buffer_height = 64;
  GPU_RESULT r;
  std::unique_ptr<Gpu_Device> device(
      system->Create_Device(0, GPU_DEVTYPE_HAL, window, GPU_CREATE_HARDWARE_VERTEXPROCESSING, p, &r));
  if (!device) {
    Win_Destroy(window);
    GTEST_SKIP() << "no OpenGL device";
  }
  {
    Font_Texture font("Arial", 24, FONT_BOLD);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), GPU_OK);
    ASSERT_EQ(font.RestoreDeviceObjects(), GPU_OK);
    // Depth testing is left on deliberately. The text lies at depth 0.9 and the buffer is cleared
    // to 0, so pixels appear only if DrawText turns the test off itself.
    device->Set_Render_State(GPU_RS_ZENABLE, 1);
    device->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 0.0f, 0); // depth 0: nothing passes a z test
    ASSERT_EQ(device->Begin_Scene(), GPU_OK);
    ASSERT_EQ(font.DrawText(2, 0, 0xFFFFFF00u, "HH"), GPU_OK);
    device->End_Scene();
    float w, h;
    font.Get_Text_Extent("HH", w, h);
    std::vector<std::uint8_t> bgra;
    std::uint32_t width, height;
    ASSERT_TRUE(device->Read_Render_Target(bgra, width, height));
    int lit_inside = 0, lit_outside = 0, off_colour = 0;
    // The minimums start at the largest value and the maximums at 0, so the first lit pixel sets
    // all four. They serve only the failure message, to show where stray pixels lie.
    std::uint32_t min_x = ~0u, max_x = 0, min_y = ~0u, max_y = 0;
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        // The bytes of a pixel are blue, green, red and alpha. Yellow lights green and red, so
        // either one above 128 counts as lit.
        const std::uint8_t *px = &bgra[(y * width + x) * 4];
        bool lit = px[1] > 128 || px[2] > 128;
        if (!lit) continue;
        min_x = std::min(min_x, x), max_x = std::max(max_x, x), min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        // Each cell carries the spacing on both sides, so the ink starts one spacing right of x.
        if (x < 2 + font.spacing + w + 2 && y < h + 1) ++lit_inside;
        else ++lit_outside;
        if (px[0] > 40 || std::abs(px[1] - px[2]) > 40) ++off_colour; // yellow: red and green alike, no blue
      }
    EXPECT_GT(lit_inside, 100);
    EXPECT_EQ(lit_outside, 0) << "text box " << w << " x " << h << ", lit box " << min_x << ".." << max_x << " x "
                              << min_y << ".." << max_y;
    EXPECT_EQ(off_colour, 0);
    // The font's device objects are released while the device still exists, and the enclosing
    // block ends the font before the device is reset. After that the device goes before its
    // system, and the window last.
    font.InvalidateDeviceObjects();
    font.DeleteDeviceObjects();
  }
  device.reset();
  system.reset();
  Win_Destroy(window);
}

} // namespace
