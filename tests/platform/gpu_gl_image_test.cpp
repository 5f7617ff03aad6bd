// The OpenGL device drawn for real (software OpenGL, off screen) and read back: every expected pixel
// is worked out here from Direct3D's own fixed-function formulas, not taken from an earlier picture.
#include "platform/gpu.h"
#include "platform/maths.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gl_leak_check.h"

namespace {

// Size of the window and of the back buffer in most tests; the pixel positions and quad corners
// below are written for 64 by 64.
constexpr std::uint32_t kWidth = 64, kHeight = 64;

// Laid out as GPU_FVF_XYZ | GPU_FVF_NORMAL describes it: the device is given raw memory and a
// stride of sizeof, so the field order must stay as it is.
struct Lit_Vertex {
  float x, y, z, nx, ny, nz;
};
// Already in screen space: x and y are pixels with y down, and rhw is 1 throughout, so no camera
// or world matrix applies. The layout answers GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE.
struct Screen_Vertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
};
// The colour must stand before the texture coordinates, which is the order a flexible vertex
// format fixes whatever order the flags are written in.
struct Screen_Tex_Vertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
struct Coloured_Vertex {
  float x, y, z;
  std::uint32_t diffuse;
};

// Render states are 32-bit integers, so a float state carries its bit pattern. A plain cast would
// turn 5.0f into the integer 5, which read back as a float is almost zero.
std::uint32_t Float_Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

int Byte(float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }

// Gives each test a window, a system and a device of its own, and skips the test where one of them
// cannot be had. Pixels are read lazily: the first check after drawing fetches the whole target
// and later checks use that copy. A test that draws again after a check must therefore call
// Fresh_Read, or it goes on looking at the old picture.
class Gl_Image : public ::testing::Test {
protected:
  void SetUp() override {
    // A software context through EGL needs no display server.
    GL_LEAK_CHECK_OFF();
    // The driver is named before Win_Init because SDL picks its video driver when it starts;
    // Win_Quit comes first so that the start happens anew with this setting.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Win_Quit();
    // A skip leaves SetUp at once and the test body does not run, but TearDown still does. That is
    // why TearDown has to cope with a window that was never made.
    if (!Win_Init()) GTEST_SKIP() << "no offscreen video driver";
    window_ = Win_Create("gl image test", kWidth, kHeight, false);
    if (!window_) GTEST_SKIP() << "no window on the offscreen driver";
    system_.reset(Gpu_Create_GL_System());
    if (!system_) GTEST_SKIP() << "no OpenGL 3.3 context on the offscreen driver";
    Gpu_Present_Params p;
    p.back_buffer_width = kWidth;
    p.back_buffer_height = kHeight;
    GPU_RESULT r;
    device_.reset(system_->Create_Device(0, GPU_DEVTYPE_HAL, window_, GPU_CREATE_HARDWARE_VERTEXPROCESSING, p, &r));
    if (!device_) GTEST_SKIP() << "no OpenGL device";
  }
  void TearDown() override {
    // Taken down in the reverse order of creation: the device was made by the system and draws
    // into the window, so it goes first and the window last.
    device_.reset();
    system_.reset();
    if (window_) Win_Destroy(window_);
    GL_LEAK_CHECK_ON();
  }

  // Pixel (x, y), y = 0 at the top, as B, G, R, A.
  const std::uint8_t *Pixel(int x, int y) {
    // An empty buffer means nothing has been read since the last Fresh_Read. The read also sets
    // the row width, which follows the current target: 64 for the window, 32 for a texture of that
    // size. The returned pointer holds until the next read or Fresh_Read.
    if (pixels_.empty()) {
      std::uint32_t h;
      EXPECT_TRUE(device_->Read_Render_Target(pixels_, read_width_, h));
    }
    // Four bytes a pixel, rows from the top: at a width of 64, pixel (32, 32) starts at byte (32 *
    // 64 + 32) * 4 = 8320. The position is not checked against the size.
    return &pixels_[(static_cast<std::size_t>(y) * read_width_ + static_cast<std::size_t>(x)) * 4];
  }
  // The bytes lie blue first, hence the indices 2, 1, 0; alpha is not compared. The default
  // tolerance of 2 absorbs rounding in lighting and blending, and tests whose colours pass through
  // unchanged ask for 0.
  void Expect_Rgb(int x, int y, int r, int g, int b, int tolerance = 2) {
    const std::uint8_t *p = Pixel(x, y);
    EXPECT_NEAR(p[2], r, tolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(p[1], g, tolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(p[0], b, tolerance) << "blue at " << x << "," << y;
  }
  // Reads nothing itself; it empties the copy so that the next Pixel call fetches the target
  // again.
  void Fresh_Read() { pixels_.clear(); }

  // A camera at (0, 0, -10) looking along +z with a 90 degree view: the plane z = 0 spans -10..10.
  void Standard_Camera() {
    // At a distance of 10 with half the view angle at 45 degrees, the plane z = 0 is 20 units
    // across 64 pixels. World x lands at 32 + 3.2x and world y at 32 - 3.2y, so a quad from -5 to
    // 5 covers pixels 16 to 48.
    device_->Set_Transform(GPU_TS_VIEW, Mat_Look_At_LH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
    device_->Set_Transform(GPU_TS_PROJECTION, Mat_Perspective_Fov_LH(1.5707964f, 1.0f, 1.0f, 100.0f));
    device_->Set_Transform(GPU_TS_WORLD, Mat_Identity());
  }

  // Colour and alpha both from the vertex colour (no texture on the stage).
  void Diffuse_Only() {
    // SELECTARG1 passes its first argument through and ignores the second, which is why no second
    // argument is set. The states stay on the device until changed or until a Reset.
    device_->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
    device_->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_DIFFUSE);
    device_->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    device_->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_DIFFUSE);
  }

  // A quad of pre-transformed vertices in one colour.
  void Screen_Quad(float x0, float y0, float x1, float y1, std::uint32_t argb, float z = 0.5f) {
    // Strip order is top left, top right, bottom left, bottom right. The first triangle thus runs
    // clockwise on screen and survives counter-clockwise culling.
    Screen_Vertex v[4] = {{x0, y0, z, 1, argb}, {x1, y0, z, 1, argb}, {x0, y1, z, 1, argb}, {x1, y1, z, 1, argb}};
    device_->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE);
    // A failed ASSERT in a helper leaves the helper alone; the calling test carries on and is
    // still reported as failed.
    ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, v, sizeof(Screen_Vertex)), GPU_OK);
  }

  // A plain pointer owned by the fixture: TearDown destroys it, and a test that replaces the
  // window must destroy the old one itself.
  Win_Window *window_ = nullptr;
  std::unique_ptr<Gpu_System> system_;
  std::unique_ptr<Gpu_Device> device_;
  // Filled by Pixel, or directly by tests that read the front buffer; either way read_width_ has
  // to be set along with it, since it is the row length used for indexing.
  std::vector<std::uint8_t> pixels_;
  std::uint32_t read_width_ = 0;
};

TEST_F(Gl_Image, ClearFillsTheViewportWithTheColour) {
  ASSERT_EQ(device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF336699u, 1.0f, 0), GPU_OK);
  // Opposite corners, to show the clear reaches the edges of the viewport; the colour goes in as
  // whole bytes, so it must come back exactly.
  Expect_Rgb(0, 0, 0x33, 0x66, 0x99, 0);
  Expect_Rgb(63, 63, 0x33, 0x66, 0x99, 0);
}

TEST_F(Gl_Image, DirectionalLightGivesEmissivePlusDiffuseTimesNDotL) {
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  Standard_Camera();
  device_->Set_Render_State(GPU_RS_LIGHTING, 1);
  // Global ambient of 32 / 255, about 0.125; with a material ambient of 1 it reaches the result
  // unscaled.
  device_->Set_Render_State(GPU_RS_AMBIENT, 0xFF202020u);
  device_->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_NONE);
  Gpu_Material m{};
  m.diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
  m.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  m.emissive = {0.1f, 0.0f, 0.0f, 0.0f};
  device_->Set_Material(m);
  Gpu_Light l{};
  l.type = GPU_LIGHT_DIRECTIONAL;
  l.diffuse = {1.0f, 1.0f, 0.5f, 1.0f};
  // The direction is the way the light travels, so the dot product with the normal (0, 0, -1) is
  // negated to get N.L.
  l.direction = {0.0f, 0.6f, 0.8f}; // 36.87 degrees off the normal: N.L = 0.8
  device_->Set_Light(0, l);
  device_->Light_Enable(0, true);
  // A quad facing the camera (normal toward -z).
  Lit_Vertex q[4] = {{-5, 5, 0, 0, 0, -1}, {5, 5, 0, 0, 0, -1}, {-5, -5, 0, 0, 0, -1}, {5, -5, 0, 0, 0, -1}};
  device_->Set_FVF(GPU_FVF_XYZ | GPU_FVF_NORMAL);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Lit_Vertex)), GPU_OK);
  const float ambient = 0x20 / 255.0f, n_dot_l = 0.8f;
  // Worked out: red 0.1 + 0.125 + 0.64 = 0.865, or 221; green 0.125 + 0.48 = 0.605, or 154; blue
  // 0.125 + 0.4 * 0.5 * 0.8 = 0.285, or 73. Each channel has a different mix, so swapped channels
  // or a missing term show up.
  Expect_Rgb(32, 32, Byte(0.1f + ambient + 0.8f * 1.0f * n_dot_l), Byte(ambient + 0.6f * 1.0f * n_dot_l),
             Byte(ambient + 0.4f * 0.5f * n_dot_l));
  Expect_Rgb(2, 2, 0, 0, 0, 0); // outside the quad
}

TEST_F(Gl_Image, PointLightAttenuatesAndStopsAtItsRange) {
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  Standard_Camera();
  device_->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_NONE);
  // The braces zero the rest of the material, ambient and emissive included, so a surface the
  // light does not reach is black. Lighting itself is not switched on here: the test relies on the
  // device starting with it on, as Direct3D does.
  Gpu_Material m{};
  m.diffuse = {1, 1, 1, 1};
  device_->Set_Material(m);
  Gpu_Light l{};
  l.type = GPU_LIGHT_POINT;
  l.diffuse = {1, 1, 1, 1};
  l.position = {0, 0, -4}; // 4 units in front of the quad's centre
  // The linear term stays 0, so inside the range the light falls off as 1 / (1 + 0.05 d^2); past 6
  // units it gives nothing.
  l.range = 6.0f;
  l.attenuation0 = 1.0f;
  l.attenuation2 = 0.05f;
  device_->Set_Light(0, l);
  device_->Light_Enable(0, true);
  Lit_Vertex q[4] = {{-10, 10, 0, 0, 0, -1}, {10, 10, 0, 0, 0, -1}, {-10, -10, 0, 0, 0, -1}, {10, -10, 0, 0, 0, -1}};
  device_->Set_FVF(GPU_FVF_XYZ | GPU_FVF_NORMAL);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Lit_Vertex)), GPU_OK);
  // Lighting is per vertex: every corner is sqrt(10^2 + 10^2 + 4^2) = 14.7 away, beyond the range, so the
  // whole quad is dark although its centre is within range.
  Expect_Rgb(32, 32, 0, 0, 0, 1);

  // A quad whose corners are in range: each corner at distance 5 gets 1 / (1 + 0.05 * 25) * N.L(0.8).
  Fresh_Read();
  // The light and the vertex format set above stay in force; just the picture and the depth are
  // started afresh for the second quad.
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  // 2.1213203 is 3 / sqrt(2), so each corner is 3 from the centre of the quad. With the light 4 in
  // front, that makes a 3-4-5 triangle: distance 5 and N.L = 4 / 5.
  Lit_Vertex small[4] = {{-2.1213203f, 2.1213203f, 0, 0, 0, -1},
                         {2.1213203f, 2.1213203f, 0, 0, 0, -1},
                         {-2.1213203f, -2.1213203f, 0, 0, 0, -1},
                         {2.1213203f, -2.1213203f, 0, 0, 0, -1}};
  l.position = {0, 0, -4};
  device_->Set_Light(0, l);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, small, sizeof(Lit_Vertex)), GPU_OK);
  // 0.8 / 2.25 = 0.356, or 91. The corners are equally lit, so the interpolated middle has the
  // same value; lighting worked out per pixel would give 1 / 1.8 there, about 142, well outside
  // the tolerance.
  int expected = Byte(1.0f / (1.0f + 0.05f * 25.0f) * 0.8f);
  Expect_Rgb(32, 32, expected, expected, expected);
}

TEST_F(Gl_Image, BlendModesFollowTheirFactors) {
  // One pair of blend factors and its formula for a single channel: source colour, source alpha,
  // destination colour. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  struct Case {
    std::uint32_t src, dest;
    float (*expect)(float s, float sa, float d);
  };
  const Case cases[] = {
      {GPU_BLEND_ONE, GPU_BLEND_ONE, [](float s, float, float d) { return s + d; }},
      {GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA, [](float s, float a, float d) { return s * a + d * (1 - a); }},
      {GPU_BLEND_ZERO, GPU_BLEND_INVSRCCOLOR, [](float s, float, float d) { return d * (1 - s); }},
      {GPU_BLEND_ONE, GPU_BLEND_ZERO, [](float s, float, float) { return s; }},
  };
  // The same colour as the clear below: 0x66, 0x33 and 0xCC are 0.4, 0.2 and 0.8 of 255. The two
  // must be changed together.
  const float dst[3] = {0.4f, 0.2f, 0.8f};
  const std::uint32_t src = 0x80C04020u; // alpha 128, colour (192, 64, 32)
  const float s[3] = {192 / 255.0f, 64 / 255.0f, 32 / 255.0f}, a = 128 / 255.0f;
  Diffuse_Only();
  for (const Case &c : cases) {
    Fresh_Read();
    // Each case must blend over the original background and not over the result of the case before
    // it.
    device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF6633CCu, 1.0f, 0);
    device_->Set_Render_State(GPU_RS_ALPHABLENDENABLE, 1);
    device_->Set_Render_State(GPU_RS_SRCBLEND, c.src);
    device_->Set_Render_State(GPU_RS_DESTBLEND, c.dest);
    Screen_Quad(0, 0, 64, 64, src);
    // For red, adding gives 0.753 + 0.4, which clamps to 255; the alpha mix gives 0.753 * 0.502 +
    // 0.4 * 0.498 = 0.577, or 147; the darkening case gives 0.4 * 0.247 = 0.099, or 25.
    Expect_Rgb(10, 10, Byte(c.expect(s[0], a, dst[0])), Byte(c.expect(s[1], a, dst[1])),
               Byte(c.expect(s[2], a, dst[2])));
  }
}

TEST_F(Gl_Image, LinearVertexFogMixesByViewDepth) {
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  Standard_Camera();
  // With lighting off the vertex colour is used as it stands; the quad's vertices have no normals
  // to light by.
  device_->Set_Render_State(GPU_RS_LIGHTING, 0);
  device_->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_NONE);
  device_->Set_Render_State(GPU_RS_FOGENABLE, 1);
  device_->Set_Render_State(GPU_RS_FOGVERTEXMODE, GPU_FOG_LINEAR);
  device_->Set_Render_State(GPU_RS_FOGCOLOR, 0xFF0000FFu);
  // Start and end are float states and travel as bit patterns.
  device_->Set_Render_State(GPU_RS_FOGSTART, Float_Bits(5.0f));
  device_->Set_Render_State(GPU_RS_FOGEND, Float_Bits(25.0f));
  // A plane at z = 5: 15 from the eye, fog factor (25 - 15) / (25 - 5) = 0.5.
  Coloured_Vertex q[4] = {
      {-20, 20, 5, 0xFFFFFF00u}, {20, 20, 5, 0xFFFFFF00u}, {-20, -20, 5, 0xFFFFFF00u}, {20, -20, 5, 0xFFFFFF00u}};
  device_->Set_FVF(GPU_FVF_XYZ | GPU_FVF_DIFFUSE);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Coloured_Vertex)), GPU_OK);
  // Half of yellow (1, 1, 0) and half of the blue fog (0, 0, 1) leave 0.5 in each channel, a mid
  // grey. At 15 units away the view is 30 wide, so the 40-wide quad fills it.
  Expect_Rgb(32, 32, Byte(0.5f), Byte(0.5f), Byte(0.5f));
}

TEST_F(Gl_Image, AlphaTestGreaterEqualKeepsAlphaAtTheReference) {
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device_->Set_Render_State(GPU_RS_ALPHATESTENABLE, 1);
  // The reference is in byte steps, 0 to 255, the same scale as the alpha in the vertex colour.
  device_->Set_Render_State(GPU_RS_ALPHAREF, 8);
  device_->Set_Render_State(GPU_RS_ALPHAFUNC, GPU_CMP_GREATEREQUAL);
  // The test looks at the alpha that leaves the texture stage, so the stage is told to pass the
  // vertex alpha through unchanged.
  device_->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
  device_->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_DIFFUSE);
  Screen_Quad(0, 0, 32, 64, 0x07FFFFFFu);  // alpha 7: rejected
  Screen_Quad(32, 0, 64, 64, 0x08FFFFFFu); // alpha 8: kept
  Expect_Rgb(10, 10, 0, 0, 0, 0);
  Expect_Rgb(50, 10, 255, 255, 255, 0);
}

TEST_F(Gl_Image, TwoSidedStencilVolumeDarkensWhereItEncloses) {
  // Stencil starts at 0 everywhere, which the counts below depend on; the grey is the picture to
  // be darkened.
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFFC8C8C8u, 1.0f, 0);
  Standard_Camera();
  device_->Set_Render_State(GPU_RS_LIGHTING, 0);
  // A closed box straddling a floor at z = 0 would be the real case; here the front (clockwise) face
  // of a quad increments with wrap-around and the back (counter-clockwise) face of another decrements.
  device_->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_NONE);
  // The volume faces must leave no trace but their counts: with no depth or colour written, the
  // picture stays grey until the darkening quad.
  device_->Set_Render_State(GPU_RS_ZWRITEENABLE, 0);
  device_->Set_Render_State(GPU_RS_COLORWRITEENABLE, 0);
  device_->Set_Render_State(GPU_RS_STENCILENABLE, 1);
  // Lets clockwise faces use the plain stencil states and counter-clockwise faces the CCW ones.
  // Culling has to be off as well, or one of the two kinds would never reach the stencil.
  device_->Set_Render_State(GPU_RS_TWOSIDEDSTENCILMODE, 1);
  device_->Set_Render_State(GPU_RS_STENCILFUNC, GPU_CMP_ALWAYS);
  device_->Set_Render_State(GPU_RS_STENCILPASS, GPU_STENCILOP_INCR);
  device_->Set_Render_State(GPU_RS_CCW_STENCILFUNC, GPU_CMP_ALWAYS);
  device_->Set_Render_State(GPU_RS_CCW_STENCILPASS, GPU_STENCILOP_DECR);
  // Clockwise on screen (left half): +1. Counter-clockwise (right half): -1, which wraps to 255.
  Vec3 cw[4] = {{-10, 5, 0}, {0, 5, 0}, {-10, -5, 0}, {0, -5, 0}};
  // The second corner is below the first and not beside it, which turns the strip the other way
  // round from the one above.
  Vec3 ccw[4] = {{0, 5, 0}, {0, -5, 0}, {10, 5, 0}, {10, -5, 0}};
  // Position alone, so a bare Vec3 serves as the vertex.
  device_->Set_FVF(GPU_FVF_XYZ);
  device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, cw, sizeof(Vec3));
  device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, ccw, sizeof(Vec3));
  // The darkening quad: black at alpha 0x80 where the stencil equals 1.
  device_->Set_Render_State(GPU_RS_TWOSIDEDSTENCILMODE, 0);
  // Counting is over: one stencil rule for both faces again and the four colour channels writable.
  // The rule lets a pixel through where the count equals 1 and keeps the count as it is.
  device_->Set_Render_State(GPU_RS_COLORWRITEENABLE, 0xF);
  device_->Set_Render_State(GPU_RS_STENCILREF, 1);
  device_->Set_Render_State(GPU_RS_STENCILFUNC, GPU_CMP_EQUAL);
  device_->Set_Render_State(GPU_RS_STENCILPASS, GPU_STENCILOP_KEEP);
  device_->Set_Render_State(GPU_RS_ALPHABLENDENABLE, 1);
  device_->Set_Render_State(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
  device_->Set_Render_State(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
  // With the depth test off, the stencil alone decides where the darkening quad lands.
  device_->Set_Render_State(GPU_RS_ZENABLE, 0);
  Diffuse_Only(); // no texture bound: the quad's own colour and alpha
  Screen_Quad(0, 0, 64, 64, 0x80000000u);
  // Black at alpha 128 leaves 127 / 255 of the grey: 200 * 127 / 255 = 99.6, or 100.
  int dark = Byte(0xC8 / 255.0f * (1.0f - 128 / 255.0f));
  Expect_Rgb(16, 32, dark, dark, dark); // clockwise face incremented: stencil 1
  Expect_Rgb(48, 32, 0xC8, 0xC8, 0xC8); // counter-clockwise face decremented and wrapped to 255
  Expect_Rgb(32, 2, 0xC8, 0xC8, 0xC8);  // above the volume: stencil 0, untouched
}

TEST_F(Gl_Image, CounterClockwiseCullingKeepsClockwiseTriangles) {
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device_->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
  // Pre-transformed triangles: clockwise on screen (y down) on the left, counter-clockwise on the right.
  Screen_Vertex cw[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu}, {30, 0, 0.5f, 1, 0xFFFFFFFFu}, {0, 60, 0.5f, 1, 0xFFFFFFFFu}};
  // The second point lies straight below the first, so the triangle runs down, then up to the
  // right, then back: counter-clockwise with y down.
  Screen_Vertex ccw[3] = {{34, 0, 0.5f, 1, 0xFFFFFFFFu}, {34, 60, 0.5f, 1, 0xFFFFFFFFu}, {64, 0, 0.5f, 1, 0xFFFFFFFFu}};
  device_->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE);
  device_->Draw_Primitive_UP(GPU_PT_TRIANGLELIST, 1, cw, sizeof(Screen_Vertex));
  device_->Draw_Primitive_UP(GPU_PT_TRIANGLELIST, 1, ccw, sizeof(Screen_Vertex));
  Expect_Rgb(5, 5, 255, 255, 255, 0);
  // (40, 5) lies well inside the second triangle, so black here means the triangle was culled and
  // not that the sample missed it.
  Expect_Rgb(40, 5, 0, 0, 0, 0);
}

TEST_F(Gl_Image, PreTransformedPixelsLandOnWholePixelsAndTexturesKeepTheirTopRow) {
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  // A 2 x 2 texture: top row red and green, bottom row blue and white.
  Gpu_Texture *raw = nullptr;
  ASSERT_EQ(device_->Create_Texture(2, 2, 1, 0, GPU_FMT_A8R8G8B8, &raw), GPU_OK);
  // Create_Texture hands back a raw pointer; taking it over at once frees the texture when the
  // test leaves early on a failed ASSERT, and always before TearDown drops the device.
  std::unique_ptr<Gpu_Texture> texture(raw);
  Gpu_Locked_Rect rect;
  ASSERT_EQ(texture->Lock_Rect(0, rect, 0), GPU_OK);
  const std::uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  // One copy fills both rows, which takes for granted that rows follow each other without a gap: a
  // pitch of 8 bytes for two texels.
  std::memcpy(rect.bits, texels, sizeof texels);
  texture->Unlock_Rect(0);
  device_->Set_Texture(0, texture.get());
  // Point sampling keeps each pixel to a single texel, so the colours can be compared exactly;
  // linear filtering would mix neighbours.
  device_->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_POINT);
  device_->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_POINT);
  // Direct3D 9 covers pixels 8..15 with a quad from 7.5 to 15.5.
  const std::uint32_t white = 0xFFFFFFFFu;
  Screen_Tex_Vertex q[4] = {{7.5f, 7.5f, 0.5f, 1, white, 0, 0},
                            {15.5f, 7.5f, 0.5f, 1, white, 1, 0},
                            {7.5f, 15.5f, 0.5f, 1, white, 0, 1},
                            {15.5f, 15.5f, 0.5f, 1, white, 1, 1}};
  device_->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_TEX1);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Screen_Tex_Vertex)), GPU_OK);
  // Each texel covers 4 by 4 pixels: columns 8 to 11 are the left texel, 12 to 15 the right, and
  // rows likewise. The samples sit in the outermost pixels, while (7, 8) and (16, 16) lie just
  // outside and must stay black.
  Expect_Rgb(8, 8, 255, 0, 0, 0);
  Expect_Rgb(15, 8, 0, 255, 0, 0);
  Expect_Rgb(8, 15, 0, 0, 255, 0);
  Expect_Rgb(7, 8, 0, 0, 0, 0);
  Expect_Rgb(16, 16, 0, 0, 0, 0);
  // Unbound before the texture is destroyed at the end of the test, so the device is not left
  // holding a dead texture.
  device_->Set_Texture(0, nullptr);
}

TEST_F(Gl_Image, RenderTargetTextureKeepsTheDrawnTopAtTheTop) {
  Gpu_Texture *raw = nullptr;
  ASSERT_EQ(device_->Create_Texture(32, 32, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_X8R8G8B8, &raw), GPU_OK);
  std::unique_ptr<Gpu_Texture> target(raw);
  // From here drawing, clearing and reading go to the texture, so the checks below see a picture
  // 32 pixels wide.
  ASSERT_EQ(device_->Set_Render_Target(target.get()), GPU_OK);
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
  device_->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
  Screen_Quad(0, 0, 32, 8, 0xFFFF0000u); // a red band along the top, clockwise like every quad here
  Expect_Rgb(16, 2, 255, 0, 0, 0);
  Expect_Rgb(16, 20, 0, 0, 255, 0);
  // The texture must stop being the target before it is sampled below. The pixels held so far are
  // the texture's and have to be dropped too.
  ASSERT_EQ(device_->Set_Render_Target(nullptr), GPU_OK);
  Fresh_Read();
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device_->Set_Texture(0, target.get());
  const std::uint32_t white = 0xFFFFFFFFu;
  // Corners at -0.5 and 63.5 cover pixels 0 to 63 exactly, stretching the 32 texels to twice their
  // size. The 8-row red band becomes rows 0 to 15.
  Screen_Tex_Vertex q[4] = {{-0.5f, -0.5f, 0.5f, 1, white, 0, 0},
                            {63.5f, -0.5f, 0.5f, 1, white, 1, 0},
                            {-0.5f, 63.5f, 0.5f, 1, white, 0, 1},
                            {63.5f, 63.5f, 0.5f, 1, white, 1, 1}};
  device_->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_TEX1);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Screen_Tex_Vertex)), GPU_OK);
  // OpenGL counts rows from the bottom, so a lost flip would put the band at rows 48 to 63: row 4
  // would turn blue and row 50 red, and both checks would fail.
  Expect_Rgb(32, 4, 255, 0, 0, 0);
  Expect_Rgb(32, 50, 0, 0, 255, 0);
  device_->Set_Texture(0, nullptr);
}

TEST_F(Gl_Image, SpecularIsAddedAfterTheStageFromThePerVertexHalfVector) {
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  Standard_Camera();
  device_->Set_Render_State(GPU_RS_SPECULARENABLE, 1);
  Gpu_Material m{};
  // Black diffuse, with ambient and emissive left at zero, so whatever appears is the specular
  // term.
  m.diffuse = {0, 0, 0, 1};
  m.specular = {1, 1, 1, 1};
  m.power = 10.0f;
  device_->Set_Material(m);
  Gpu_Light l{};
  l.type = GPU_LIGHT_DIRECTIONAL;
  l.diffuse = {1, 1, 1, 1};
  l.specular = {0.5f, 0.5f, 0.5f, 1};
  l.direction = {0, 0, 1};
  device_->Set_Light(0, l);
  device_->Light_Enable(0, true);
  Lit_Vertex q[4] = {{-5, 5, 0, 0, 0, -1}, {5, 5, 0, 0, 0, -1}, {-5, -5, 0, 0, 0, -1}, {5, -5, 0, 0, 0, -1}};
  device_->Set_FVF(GPU_FVF_XYZ | GPU_FVF_NORMAL);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Lit_Vertex)), GPU_OK);
  // Each corner sees the eye along (5, -5, -10) (mirrored): H = normalise(to_eye + to_light) and the
  // corners agree, so the middle has their value: 0.5 x (N.H)^10.
  float to_eye[3] = {5 / std::sqrt(150.0f), -5 / std::sqrt(150.0f), -10 / std::sqrt(150.0f)};
  // The light travels along +z, so the way to the light is (0, 0, -1) and adding it changes z
  // alone. The length is divided out in the next step, where the normal (0, 0, -1) reduces the dot
  // product to -h[2].
  float h[3] = {to_eye[0], to_eye[1], to_eye[2] - 1.0f};
  float n_dot_h = -h[2] / std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  // N.H comes to 0.953 and its tenth power to 0.618, so the result is 0.309, or 79. A half vector
  // taken per pixel would be 1 in the middle and give about 128, so the check tells the two apart.
  int expected = Byte(0.5f * std::pow(n_dot_h, 10.0f));
  Expect_Rgb(32, 32, expected, expected, expected);
}

TEST_F(Gl_Image, ResourcesSurviveAReset) {
  Gpu_Texture *raw = nullptr;
  ASSERT_EQ(device_->Create_Texture(1, 1, 1, 0, GPU_FMT_X8R8G8B8, &raw), GPU_OK);
  std::unique_ptr<Gpu_Texture> texture(raw);
  Gpu_Locked_Rect rect;
  texture->Lock_Rect(0, rect, 0);
  const std::uint32_t green = 0x0000FF00u; // no alpha byte: X8R8G8B8 reads opaque
  std::memcpy(rect.bits, &green, 4);
  texture->Unlock_Rect(0);
  Gpu_Present_Params p;
  p.back_buffer_width = 32;
  p.back_buffer_height = 32;
  // The back buffer shrinks to 32 by 32 while the texture stays alive and is not filled again; the
  // drawing below has to find its contents intact.
  ASSERT_EQ(device_->Reset(p), GPU_OK);
  EXPECT_EQ(device_->Get_Render_State(GPU_RS_CULLMODE), GPU_CULL_CCW); // states back to their start values
  Gpu_Viewport v;
  // The viewport is expected to follow the new back buffer without being set.
  device_->Get_Viewport(v);
  EXPECT_EQ(v.width, 32u);
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device_->Set_Texture(0, texture.get());
  const std::uint32_t white = 0xFFFFFFFFu;
  Screen_Tex_Vertex q[4] = {{-0.5f, -0.5f, 0.5f, 1, white, 0, 0},
                            {31.5f, -0.5f, 0.5f, 1, white, 1, 0},
                            {-0.5f, 31.5f, 0.5f, 1, white, 0, 1},
                            {31.5f, 31.5f, 0.5f, 1, white, 1, 1}};
  device_->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_TEX1);
  ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Screen_Tex_Vertex)), GPU_OK);
  Expect_Rgb(16, 16, 0, 255, 0, 0);
  // Must come after the pixel check, because that check is what performs the read and sets the
  // width.
  EXPECT_EQ(read_width_, 32u);
  device_->Set_Texture(0, nullptr);
}

// The window is drawn into straight when nothing comes between; multisampling goes through an
// off-screen picture and a copy. Either way the same picture, the right way up, before and after Present.
TEST_F(Gl_Image, ThePictureIsTheSameDrawnIntoTheWindowOrThroughTheCopy) {
  // Type and quality: none, four samples, and the non-maskable kind at its most samples.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> samples = {{0, 0}};
  const Gpu_Caps &caps = device_->Get_Caps();
  // Sample counts the device does not offer are left out, so on a device without multisampling the
  // plain case runs alone.
  if (caps.max_multisample >= 4) samples.push_back({4, 0});
  // Quality levels count from 0, so the highest is one less than their number.
  if (caps.sample_count_number > 0) samples.push_back({GPU_MULTISAMPLE_NONMASKABLE, caps.sample_count_number - 1});
  for (const auto &[multisample, quality] : samples) {
    SCOPED_TRACE(multisample ? "through the copy" : "straight into the window");
    SCOPED_TRACE(multisample);
    Gpu_Present_Params p;
    p.back_buffer_width = kWidth;
    p.back_buffer_height = kHeight;
    p.multisample_type = multisample;
    p.multisample_quality = quality;
    // The same device goes from one kind to the next, so the change between them is exercised as
    // well. The Reset also puts the states back, which is why the stage is set up again in the
    // loop.
    ASSERT_EQ(device_->Reset(p), GPU_OK);
    // The second frame starts after a Present, so it shows whether presenting upsets the drawing
    // that follows.
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_EQ(device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF0000FFu, 1.0f, 0),
                GPU_OK);
      ASSERT_EQ(device_->Begin_Scene(), GPU_OK);
      Diffuse_Only();
      Screen_Quad(0, 0, 32, 32, 0xFFFF0000u);   // red at the top left
      Screen_Quad(32, 32, 64, 64, 0xFF00FF00u); // green at the bottom right, drawn behind the red depth
      ASSERT_EQ(device_->End_Scene(), GPU_OK);
      // In the second frame the buffer still holds the front buffer of the first, so it must be
      // dropped before the back buffer is checked.
      Fresh_Read();
      Expect_Rgb(8, 8, 255, 0, 0);
      Expect_Rgb(56, 56, 0, 255, 0);
      Expect_Rgb(56, 8, 0, 0, 255);
      ASSERT_EQ(device_->Present(), GPU_OK);
      std::uint32_t w = 0, h = 0;
      // Filling pixels_ directly makes the checks below look at the front buffer: Pixel finds it
      // non-empty and does not read the back buffer. The width has to be handed over by hand.
      ASSERT_TRUE(device_->Read_Front_Buffer(pixels_, w, h));
      read_width_ = w;
      ASSERT_EQ(w, kWidth);
      Expect_Rgb(8, 8, 255, 0, 0);
      Expect_Rgb(56, 56, 0, 255, 0);
      Expect_Rgb(8, 56, 0, 0, 255);
    }
  }
}

// The off-screen picture is made only while a gamma ramp (full screen) or a window of another size stands
// between the picture and the screen, and let go again after: the picture stays right across every change,
// before Present and after it, including the frame drawn just before a change.
TEST_F(Gl_Image, ThePictureStaysRightAsTheOffScreenPictureComesAndGoes) {
  // Swaps the fixture's window for a full-screen one. The device draws into the old window and so
  // goes first; the system is kept and makes the new device.
  device_.reset();
  Win_Destroy(window_);
  window_ = Win_Create("gl image test", kWidth, kHeight, true);
  ASSERT_NE(window_, nullptr);
  int width = 0, height = 0;
  // A full-screen window may not have the size asked for, so the back buffer takes the real one,
  // and the positions below are fractions of it.
  Win_Get_Drawable_Size(window_, width, height);
  Gpu_Present_Params p;
  p.back_buffer_width = static_cast<std::uint32_t>(width);
  p.back_buffer_height = static_cast<std::uint32_t>(height);
  GPU_RESULT r;
  device_.reset(system_->Create_Device(0, GPU_DEVTYPE_HAL, window_, GPU_CREATE_HARDWARE_VERTEXPROCESSING, p, &r));
  ASSERT_TRUE(device_);
  Gpu_Gamma_Ramp neutral, darker;
  for (int i = 0; i < 256; ++i) {
    // i * 257 runs from 0 to 65535, the full 16-bit range, and so changes nothing; i * 128 ends at
    // 32640, about half brightness.
    neutral.red[i] = neutral.green[i] = neutral.blue[i] = static_cast<std::uint16_t>(i * 257);
    darker.red[i] = darker.green[i] = darker.blue[i] = static_cast<std::uint16_t>(i * 128);
  }
  struct Step {
    const char *what;
    const Gpu_Gamma_Ramp *ramp;
    int back_buffer_divisor; // 2: a back buffer half the window's size, scaled by the copy
  };
  // The order is the test: each step is a change from the one before, or a repeat that must leave
  // things as they are.
  const Step steps[] = {{"no ramp", &neutral, 1},
                        {"ramp switched on", &darker, 1},
                        {"ramp kept", &darker, 1},
                        {"ramp switched off", &neutral, 1},
                        {"no ramp again", &neutral, 1},
                        {"smaller back buffer", &neutral, 2},
                        {"back to the window's size", &neutral, 1}};
  std::uint32_t last_width = p.back_buffer_width;
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(device_->Set_Gamma_Ramp(*step.ramp), GPU_OK);
    std::uint32_t w = static_cast<std::uint32_t>(width / step.back_buffer_divisor);
    std::uint32_t h = static_cast<std::uint32_t>(height / step.back_buffer_divisor);
    // Reset is called just for a change of size, so the ramp steps switch over on a running
    // device. Comparing widths is enough because the divisor applies to both sides.
    if (w != last_width) {
      p.back_buffer_width = w;
      p.back_buffer_height = h;
      ASSERT_EQ(device_->Reset(p), GPU_OK);
      last_width = w;
    }
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_EQ(device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), GPU_OK);
      ASSERT_EQ(device_->Begin_Scene(), GPU_OK);
      Diffuse_Only();
      Screen_Quad(0, 0, static_cast<float>(w / 2), static_cast<float>(h / 2), 0xFFFF0000u);
      ASSERT_EQ(device_->End_Scene(), GPU_OK);
      // The two passes look at the same frame: first the back buffer, then, after the single
      // Present, the front buffer. Both reads refill pixels_ and read_width_ directly, so no
      // Fresh_Read is needed.
      for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read ? "the front buffer after Present" : "the back buffer before Present");
        std::uint32_t read_height = 0;
        if (read == 0) {
          ASSERT_TRUE(device_->Read_Render_Target(pixels_, read_width_, read_height));
        } else {
          ASSERT_EQ(device_->Present(), GPU_OK);
          ASSERT_TRUE(device_->Read_Front_Buffer(pixels_, read_width_, read_height));
        }
        ASSERT_EQ(read_width_, w);
        // The middle of the top left quarter is red and that of the bottom right is blue. Full 255
        // is expected under the darker ramp too, so the ramp must not show in either read.
        Expect_Rgb(static_cast<int>(w / 4), static_cast<int>(h / 4), 255, 0, 0);
        Expect_Rgb(static_cast<int>(w * 3 / 4), static_cast<int>(h * 3 / 4), 0, 0, 255);
      }
    }
  }
}

// Buffers and textures filled once keep no copy of their own: a later lock still sees what they hold, and a
// lock of a part changes only that part.
TEST_F(Gl_Image, ALockAfterTheUploadSeesWhatTheBufferAndTheTextureHold) {
  Gpu_Vertex_Buffer *raw_vb = nullptr;
  // Created write-only, yet the later locks are expected to read the contents back.
  ASSERT_EQ(device_->Create_Vertex_Buffer(64, GPU_USAGE_WRITEONLY, GPU_FVF_XYZ, &raw_vb), GPU_OK);
  std::unique_ptr<Gpu_Vertex_Buffer> vb(raw_vb);
  void *p = nullptr;
  // Offset 0 and size 0 lock the whole buffer. Byte i is then given the value i, so a misplaced
  // byte can be recognised.
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), GPU_OK);
  for (int i = 0; i < 64; ++i) static_cast<std::uint8_t *>(p)[i] = static_cast<std::uint8_t>(i);
  vb->Unlock();
  // The pointer stands at byte 16 and not at the start, so writing 4 bytes changes bytes 16 to 19.
  ASSERT_EQ(vb->Lock(16, 4, &p, 0), GPU_OK);
  std::memset(p, 0xEE, 4);
  vb->Unlock();
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), GPU_OK);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(static_cast<std::uint8_t *>(p)[i], i >= 16 && i < 20 ? 0xEE : i) << "byte " << i;
  vb->Unlock();

  Gpu_Texture *raw = nullptr;
  ASSERT_EQ(device_->Create_Texture(4, 4, 2, 0, GPU_FMT_A8R8G8B8, &raw), GPU_OK);
  std::unique_ptr<Gpu_Texture> texture(raw);
  // Level 0 has 4 by 4 texels and level 1 has 2 by 2. The values start at 0x11223300 and
  // 0x11323300, so a level or texel mixed up with another is noticed.
  for (std::uint32_t level = 0; level < 2; ++level) {
    Gpu_Locked_Rect rect;
    ASSERT_EQ(texture->Lock_Rect(level, rect, 0), GPU_OK);
    for (std::uint32_t i = 0; i < (4u >> level) * (4u >> level); ++i)
      reinterpret_cast<std::uint32_t *>(rect.bits)[i] = 0x11223300u + i + level * 0x100000u;
    texture->Unlock_Rect(level);
  }
  // Reading starts after both levels are filled, so it also shows that writing level 1 left level
  // 0 alone.
  for (std::uint32_t level = 0; level < 2; ++level) {
    Gpu_Locked_Rect rect;
    ASSERT_EQ(texture->Lock_Rect(level, rect, 0), GPU_OK);
    for (std::uint32_t i = 0; i < (4u >> level) * (4u >> level); ++i)
      EXPECT_EQ(reinterpret_cast<std::uint32_t *>(rect.bits)[i], 0x11223300u + i + level * 0x100000u) << level;
    texture->Unlock_Rect(level);
  }
}

// A batch written afresh at every draw: each draw shows what its lock wrote, a discard of a part leaves the
// rest as it was, and a plain lock afterwards reads it all back.
TEST_F(Gl_Image, ABatchLockedWithDiscardDrawsWhatEachLockWrote) {
  Gpu_Vertex_Buffer *raw_vb = nullptr;
  // Room for two quads of four vertices: the left one in vertices 0 to 3, the right one in 4 to 7.
  ASSERT_EQ(device_->Create_Vertex_Buffer(8 * sizeof(Screen_Vertex), GPU_USAGE_DYNAMIC | GPU_USAGE_WRITEONLY,
                                          GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE, &raw_vb),
            GPU_OK);
  std::unique_ptr<Gpu_Vertex_Buffer> vb(raw_vb);
  Diffuse_Only();
  // The draws below clear the colour and not the depth, so the depth test is kept out of it.
  device_->Set_Render_State(GPU_RS_ZENABLE, 0);
  device_->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_NONE);
  device_->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE);
  auto quad = [](Screen_Vertex *v, float x0, float x1, std::uint32_t argb) {
    const Screen_Vertex q[4] = {
        {x0, 0, 0.5f, 1, argb}, {x1, 0, 0.5f, 1, argb}, {x0, 8, 0.5f, 1, argb}, {x1, 8, 0.5f, 1, argb}};
    std::memcpy(v, q, sizeof q);
  };
  // Draws both quads from the buffer as it now stands, the second starting at vertex 4. Dropping
  // the old pixels first makes the checks after each call see this picture.
  auto draw = [&] {
    Fresh_Read();
    ASSERT_EQ(device_->Clear(GPU_CLEAR_TARGET, 0xFF000000u, 1.0f, 0), GPU_OK);
    ASSERT_EQ(device_->Begin_Scene(), GPU_OK);
    device_->Set_Stream_Source(0, vb.get(), 0, sizeof(Screen_Vertex));
    ASSERT_EQ(device_->Draw_Primitive(GPU_PT_TRIANGLESTRIP, 0, 2), GPU_OK);
    ASSERT_EQ(device_->Draw_Primitive(GPU_PT_TRIANGLESTRIP, 4, 2), GPU_OK);
    ASSERT_EQ(device_->End_Scene(), GPU_OK);
  };
  void *p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, GPU_LOCK_DISCARD), GPU_OK);
  quad(static_cast<Screen_Vertex *>(p), 0, 8, 0xFFFF0000u);
  quad(static_cast<Screen_Vertex *>(p) + 4, 8, 16, 0xFF0000FFu);
  ASSERT_EQ(vb->Unlock(), GPU_OK);
  draw();
  Expect_Rgb(4, 4, 255, 0, 0);
  Expect_Rgb(12, 4, 0, 0, 255);

  // Locks the first four vertices, 80 bytes. The right quad is not written again, so the blue at
  // (12, 4) must come from the first lock.
  ASSERT_EQ(vb->Lock(0, 4 * sizeof(Screen_Vertex), &p, GPU_LOCK_DISCARD), GPU_OK);
  quad(static_cast<Screen_Vertex *>(p), 0, 8, 0xFF00FF00u);
  ASSERT_EQ(vb->Unlock(), GPU_OK);
  draw();
  Expect_Rgb(4, 4, 0, 255, 0);
  Expect_Rgb(12, 4, 0, 0, 255);

  // A discard further in writes where it was locked, not at the start.
  ASSERT_EQ(vb->Lock(4 * sizeof(Screen_Vertex), 4 * sizeof(Screen_Vertex), &p, GPU_LOCK_DISCARD), GPU_OK);
  // The pointer already stands at vertex 4, so nothing is added to it here, unlike in the first
  // lock of the whole buffer.
  quad(static_cast<Screen_Vertex *>(p), 8, 16, 0xFFFFFFFFu);
  ASSERT_EQ(vb->Unlock(), GPU_OK);
  draw();
  Expect_Rgb(4, 4, 0, 255, 0);
  Expect_Rgb(12, 4, 255, 255, 255);

  ASSERT_EQ(vb->Lock(0, 0, &p, 0), GPU_OK);
  const Screen_Vertex *v = static_cast<const Screen_Vertex *>(p);
  // Vertex 0 was last written by the second lock and vertex 7 by the third, so this one lock has
  // to show the work of both.
  EXPECT_EQ(v[0].diffuse, 0xFF00FF00u);
  EXPECT_EQ(v[7].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(v[7].x, 16.0f);
  ASSERT_EQ(vb->Unlock(), GPU_OK);
}

// Every colour op with every pair of arguments, each in its own 4 x 4 block: more combinations than
// the device keeps programs of their own, so the later blocks are drawn by the shared program and
// both must colour as the formulas say.
TEST_F(Gl_Image, EveryStageOpAndArgumentPairColoursAsItsFormula) {
  // Specular follows diffuse and the texture coordinates come last, as the vertex format orders
  // them.
  struct Vertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
  };
  // The four colours differ from one another in each of red, green and blue, so taking the wrong
  // argument shows in any channel.
  const std::uint32_t diffuse = 0xFF3366CCu, specular = 0xFF1A334Du, factor = 0xFF4D4D1Au, texel = 0xFF8040FFu;
  auto channel = [](std::uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
  Gpu_Texture *raw = nullptr;
  ASSERT_EQ(device_->Create_Texture(1, 1, 1, 0, GPU_FMT_A8R8G8B8, &raw), GPU_OK);
  std::unique_ptr<Gpu_Texture> texture(raw);
  Gpu_Locked_Rect rect;
  ASSERT_EQ(texture->Lock_Rect(0, rect, 0), GPU_OK);
  // With a single texel the coordinates do not matter, and the texture argument is one constant
  // colour.
  std::memcpy(rect.bits, &texel, sizeof texel);
  texture->Unlock_Rect(0);
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device_->Set_Texture(0, texture.get());
  device_->Set_Render_State(GPU_RS_TEXTUREFACTOR, factor);
  device_->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
  device_->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_DIFFUSE);
  device_->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_SPECULAR | GPU_FVF_TEX1);
  // An op the stage has no case for (13) shows the diffuse colour, as the disabled stage does.
  const std::uint32_t ops[] = {GPU_TOP_DISABLE,    GPU_TOP_SELECTARG1, GPU_TOP_SELECTARG2, GPU_TOP_MODULATE,
                               GPU_TOP_MODULATE2X, GPU_TOP_MODULATE4X, GPU_TOP_ADD,        13};
  // Eight ops with 4 by 4 arguments make 128 blocks, 16 to a row, filling the upper 64 by 32
  // pixels.
  const std::uint32_t args[] = {GPU_TA_DIFFUSE, GPU_TA_TEXTURE, GPU_TA_TFACTOR, GPU_TA_SPECULAR};
  auto value = [&](std::uint32_t arg, int shift) {
    std::uint32_t argb = arg == GPU_TA_TEXTURE ? texel : arg == GPU_TA_TFACTOR ? factor
                       : arg == GPU_TA_SPECULAR ? specular : diffuse;
    return channel(argb, shift);
  };
  // The same sum for one channel, left unclamped because Byte clamps it: texture times texture in
  // blue at MODULATE4X gives 4 and so 255. The default branch serves both the disabled stage and
  // op 13.
  auto expected = [&](std::uint32_t op, std::uint32_t a1, std::uint32_t a2, int shift) {
    float a = value(a1, shift), b = value(a2, shift);
    switch (op) {
    case GPU_TOP_SELECTARG1: return a;
    case GPU_TOP_SELECTARG2: return b;
    case GPU_TOP_MODULATE: return a * b;
    case GPU_TOP_MODULATE2X: return a * b * 2.0f;
    case GPU_TOP_MODULATE4X: return a * b * 4.0f;
    case GPU_TOP_ADD: return a + b;
    default: return channel(diffuse, shift);
    }
  };
  int block = 0;
  for (std::uint32_t op : ops)
    for (std::uint32_t a1 : args)
      for (std::uint32_t a2 : args) {
        device_->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, op);
        device_->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, a1);
        device_->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, a2);
        // Block 17 is column 1, row 1: it starts at 3.5, 3.5 and covers pixels 4 to 7 both ways,
        // the half pixel being Direct3D 9's offset.
        float x0 = static_cast<float>(block % 16 * 4) - 0.5f, y0 = static_cast<float>(block / 16 * 4) - 0.5f;
        Vertex q[4] = {{x0, y0, 0.5f, 1, diffuse, specular, 0.5f, 0.5f},
                       {x0 + 4, y0, 0.5f, 1, diffuse, specular, 0.5f, 0.5f},
                       {x0, y0 + 4, 0.5f, 1, diffuse, specular, 0.5f, 0.5f},
                       {x0 + 4, y0 + 4, 0.5f, 1, diffuse, specular, 0.5f, 0.5f}};
        ASSERT_EQ(device_->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, q, sizeof(Vertex)), GPU_OK);
        ++block;
      }
  // Checking waits until the blocks are all drawn, so one read of the target serves them. The
  // loops must run in the same order as above for the block numbers to match.
  block = 0;
  for (std::uint32_t op : ops)
    for (std::uint32_t a1 : args)
      for (std::uint32_t a2 : args) {
        SCOPED_TRACE(testing::Message() << "op " << op << " args " << a1 << ", " << a2);
        // Sampled one pixel inside the block. MODULATE of diffuse and texture is block 49, at
        // pixel (5, 13); its red is 51 * 128 / 255 = 25.6, or 26.
        Expect_Rgb(block % 16 * 4 + 1, block / 16 * 4 + 1, Byte(expected(op, a1, a2, 16)),
                   Byte(expected(op, a1, a2, 8)), Byte(expected(op, a1, a2, 0)));
        ++block;
      }
  device_->Set_Texture(0, nullptr);
}

// Each alpha function against a reference of 128, one row each: fragments of alpha 127, 128 and 129.
TEST_F(Gl_Image, EveryAlphaFunctionKeepsTheFragmentsItPasses) {
  // Which of the three alphas, just below, at and just above the reference, should survive under
  // one function.
  struct Case {
    std::uint32_t func;
    bool below, equal, above;
  };
  const Case cases[] = {{GPU_CMP_NEVER, false, false, false},   {GPU_CMP_LESS, true, false, false},
                        {GPU_CMP_EQUAL, false, true, false},    {GPU_CMP_LESSEQUAL, true, true, false},
                        {GPU_CMP_GREATER, false, false, true},  {GPU_CMP_NOTEQUAL, true, false, true},
                        {GPU_CMP_GREATEREQUAL, false, true, true}, {GPU_CMP_ALWAYS, true, true, true},
                        {0, false, false, false} /* a function the device does not know rejects all */};
  device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  Diffuse_Only();
  device_->Set_Render_State(GPU_RS_ALPHATESTENABLE, 1);
  device_->Set_Render_State(GPU_RS_ALPHAREF, 128);
  const std::uint32_t alphas[] = {127, 128, 129};
  // Must equal the number of cases. Rows 7 pixels apart put the ninth at 56 to 61, still inside
  // the 64-pixel picture.
  for (int i = 0; i < 9; ++i) {
    device_->Set_Render_State(GPU_RS_ALPHAFUNC, cases[i].func);
    for (int k = 0; k < 3; ++k) {
      float x = static_cast<float>(k * 8), y = static_cast<float>(i * 7);
      // The shift binds before the or, so alpha 128 gives 0x80FFFFFF. Blending is not switched on,
      // so a kept fragment is full white whatever its alpha.
      Screen_Quad(x, y, x + 6, y + 6, alphas[k] << 24 | 0xFFFFFFu);
    }
  }
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(testing::Message() << "function " << cases[i].func);
    const bool kept[3] = {cases[i].below, cases[i].equal, cases[i].above};
    // Samples the middle of each 6 by 6 square; a rejected square must leave the black of the
    // clear untouched.
    for (int k = 0; k < 3; ++k)
      Expect_Rgb(k * 8 + 3, i * 7 + 3, kept[k] ? 255 : 0, kept[k] ? 255 : 0, kept[k] ? 255 : 0, 0);
  }
}

} // namespace
