// A fixed scene drawn through the render queues and passes on the real OpenGL device (software, off
// screen), read back and checked against the colours the fixed-function formulas give.
#include "graphics/camera.h"
#include "graphics/d3d_util.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "graphics_support.h"
#include "platform/window.h"

#include <cmath>
#include <cstdlib>

#include "platform/gl_leak_check.h"

namespace {

// Renders small scenes into a 64 by 64 target and judges them by the pixels read back. Textures
// and a mesh are built in memory, and the queued records refer to them by texture slot or pointer;
// Frame_Move then runs before Render_Passes, and the read-back follows End_Scene. One test
// compares chosen pixels with colours worked out by hand; the other draws the same sprites through
// the queue and one at a time and compares the two pictures.
constexpr int kScene_Size = 64;

// A 2 x 2 DDS of one colour with alpha.
std::string Dds_Argb(std::uint32_t argb) {
  std::string s = "DDS ";
  // Appends a word low byte first, whatever the machine's own byte order: 0x80FFFFFF becomes FF FF
  // FF 80, blue first and alpha last.
  auto put = [&s](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
  };
  // 31 words of 4 bytes make the 124 that the first word gives as the size; the four-letter tag
  // before them is not counted. The four masks say which bits of a pixel are red, green, blue and
  // alpha, and must agree with the layout of argb.
  const std::uint32_t header[31] = {124,         0x1007,      2,           2,           0, 0, 0, 0,  0,    0, 0,
                                    0,           0,           0,           0,           0, 0, 0, 32, 0x41, 0, 32,
                                    0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 0, 0, 0, 0,  0};
  for (std::uint32_t v : header) put(v);
  for (int i = 0; i < 4; ++i) put(argb);
  return s;
}

// Two clockwise triangles facing the camera, x from x0 to x1, y from -4 to 4, normal toward -z.
std::string Quad_Model(float x0, float x1, float r, float g, float b) {
  char text[1024];
  // The corners run top left, top right, bottom left, bottom right, so faces 0,1,2 and 1,3,2 both
  // turn clockwise seen from -z and survive the culling set in Restore_States. Positions are
  // rounded to one decimal and colours to three. Specular and emissive are black, so the lit
  // colour comes from the diffuse alone.
  std::snprintf(
      text, sizeof text,
      "xof 0303txt 0032\nMesh Q {\n 4;\n %.1f;4.0;0.0;,\n %.1f;4.0;0.0;,\n %.1f;-4.0;0.0;,\n %.1f;-4.0;0.0;;\n"
      " 2;\n 3;0,1,2;,\n 3;1,3,2;;\n MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
      " MeshMaterialList { 1; 2; 0,0;; Material { %.3f;%.3f;%.3f;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n}\n",
      x0, x1, x0, x1, r, g, b);
  return text;
}

class Scene_Image : public Gl_Scene_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    Open_Gl("scene", kScene_Size);
    // A skip raised inside Open_Gl leaves only that function, so SetUp has to return by itself
    // before it uses gl_. TearDown still runs after a skip.
    if (IsSkipped()) return;
    ASSERT_TRUE(D3DRender.One_Time_Init());
    ASSERT_TRUE(D3DRender.InitDeviceObjects(gl_.get()));
    D3DRender.Clear_Queues();
  }
  void TearDown() override {
    // What was made on the device is released before Close_Gl, while the device still exists.
    D3DRender.DeleteDeviceObjects();
    D3DRender.Cleanup();
    D3DTexture.Free_All_Textures();
    mesh_.Destroy();
    Close_Gl();
    Graphics_Test::TearDown();
  }
  // The states the framework sets when the device is restored.
  void Restore_States(Gpu_Device *d) {
    d->Set_Render_State(GPU_RS_ZENABLE, 1);
    d->Set_Render_State(GPU_RS_NORMALIZENORMALS, 1);
    d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
    d->Set_Render_State(GPU_RS_LIGHTING, 1);
    d->Set_Render_State(GPU_RS_AMBIENT, 0);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    // Alpha comes from the texture alone, so the half-alpha sprite blends by 128 / 255 whatever
    // its colour.
    d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    d->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
    d->Set_Sampler_State(0, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
  }
  void Expect_Rgb(int x, int y, float r, float g, float b) {
    // Four bytes a pixel in rows from the top, stored blue, green, red: pixel 24,32 starts at (32
    // * 64 + 24) * 4 = 8288. pixels_ must have been filled by Read_Render_Target first.
    const std::uint8_t *p = &pixels_[(static_cast<std::size_t>(y) * kScene_Size + static_cast<std::size_t>(x)) * 4];
    auto byte = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    EXPECT_NEAR(p[2], byte(r), 2) << x << "," << y;
    EXPECT_NEAR(p[1], byte(g), 2) << x << "," << y;
    EXPECT_NEAR(p[0], byte(b), 2) << x << "," << y;
  }

  CD3DFile_Mesh mesh_;
  std::vector<std::uint8_t> pixels_;
};

TEST_F(Scene_Image, QueuedMeshesAndSpritesDrawWithTheirPassesBlending) {
  Gpu_Device *d = gl_.get();
  Restore_States(d);
  std::string white = Make_Bitmap(2, 2, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
  std::string half = Dds_Argb(0x80FFFFFFu);
  // The slot in the table is the number a sprite record gives as its texture.
  ASSERT_EQ(Create_Texture_From_Memory(d, white.data(), white.size(), &D3DTexture.textures[5]), GPU_OK);
  ASSERT_EQ(Create_Texture_From_Memory(d, half.data(), half.size(), &D3DTexture.textures[6]), GPU_OK);
  std::string model = Quad_Model(-10, -2, 0.5f, 0.25f, 1.0f);
  ASSERT_EQ(mesh_.Create_From_Memory(d, model.data(), model.size()), GPU_OK);
  ASSERT_EQ(mesh_.Restore(d), GPU_OK);

  // The camera 25 in front of the plane z = 0 with a 90 degree view: the plane spans -25..25.
  D3DCamera.Set_View_And_Apply(d, {0, 0, -25}, {0, 0, 1}, {0, 1, 0});
  D3DCamera.On_Window_Resize(d);
  Gpu_Light sun{};
  sun.type = GPU_LIGHT_DIRECTIONAL;
  sun.diffuse = {1, 1, 1, 1};
  // Shining along +z onto a normal of -z makes N.L exactly 1; with ambient at 0 the quad shows its
  // diffuse colour unchanged.
  sun.direction = {0, 0, 1};
  d->Set_Light(0, sun);
  d->Light_Enable(0, true);

  Gpu_Matrix world = Mat_Identity();
  Vec3 lo{-10, -4, 0}, hi{-2, 4, 0};
  D3DRender.Enqueue_Mesh({.mesh_number = 0,
                          .mesh = &mesh_,
                          .world = &world,
                          .position = {-6, 0, 0},
                          .box_min = &lo,
                          .box_max = &hi,
                          .fog_start = 75,
                          .fog_end = 130});
  // Corners lie at position plus or minus scale, so this covers 5..11 in x and y, about pixels
  // 38..46 across and 18..26 down; the check at 42,22 falls near the middle.
  D3DRender.Enqueue_Sprite(
      {.pass = 0, .position = {8, 8, 0}, .scale = {3, 3, 1}, .colour = {0.25f, 0.5f, 0.0f}, .texture = 5}); // additive
  D3DRender.Enqueue_Sprite({.pass = 2, .position = {8, -8, 0}, .scale = {3, 3, 1}, .texture = 6}); // half alpha
  // Variant 1 makes this sprite additive. Its plane is 40 units wide, so x = -6 lands at 32 - 6 *
  // 32 / 20 = 22.4, hence the check at 22,42.
  D3DRender.Enqueue_Sprite({.pass = 1,
                            .position = {-6, -6, 0},
                            .scale = {2, 2, 1},
                            .colour = {0.0f, 0.0f, 0.5f},
                            .texture = 5,
                            .blend_variant = 1}); // screen-fixed
  ASSERT_EQ(D3DRender.Frame_Move(d, 0.01f), 1);

  ASSERT_EQ(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF333333u, 1.0f, 0), GPU_OK);
  ASSERT_EQ(d->Begin_Scene(), GPU_OK);
  ASSERT_EQ(D3DRender.Render_Passes(d, d->Get_Caps()), 1);
  ASSERT_EQ(d->End_Scene(), GPU_OK);
  std::uint32_t w, h;
  ASSERT_TRUE(d->Read_Render_Target(pixels_, w, h));

  const float clear = 0x33 / 255.0f;
  // No quad reaches this row, so it shows the bare clear colour, 0x33 / 255 = 0.2.
  Expect_Rgb(32, 2, clear, clear, clear);
  // World x maps to pixel 32 + x * 32 / 25, world y to 32 - y * 32 / 25.
  Expect_Rgb(24, 32, 0.5f, 0.25f, 1.0f);                  // lit: diffuse x N.L (= 1)
  Expect_Rgb(42, 22, clear + 0.25f, clear + 0.5f, clear); // added to the clear colour
  Expect_Rgb(42, 42, 128 / 255.0f + clear * (1 - 128 / 255.0f), 128 / 255.0f + clear * (1 - 128 / 255.0f),
             128 / 255.0f + clear * (1 - 128 / 255.0f)); // blended by its texture's alpha
  // The screen-fixed camera sits 20 away: its plane spans -20..20.
  Expect_Rgb(22, 42, clear, clear, clear + 0.5f);
}

// Sprites reach the screen batched, their corners placed and coloured before the draw. The same sprites
// drawn one by one as a unit quad with their own world matrix and a glowing material give the same
// picture, to the bit, turned or not.
TEST_F(Scene_Image, BatchedSpritesDrawWhatOneDrawPerSpriteDraws) {
  Gpu_Device *d = gl_.get();
  Restore_States(d);
  std::vector<std::uint32_t> ramp;
  // Sixteen different texels, the last 0xE1C3A5 with no carry between the channels, so a swapped
  // corner or shifted texture coordinate changes the picture.
  for (int i = 0; i < 16; ++i) ramp.push_back(static_cast<std::uint32_t>(i * 0x0F0D0B));
  std::string bitmap = Make_Bitmap(4, 4, ramp);
  ASSERT_EQ(Create_Texture_From_Memory(d, bitmap.data(), bitmap.size(), &D3DTexture.textures[5]), GPU_OK);
  D3DCamera.Set_View_And_Apply(d, {0, 0, -25}, {0, 0, 1}, {0, 1, 0});
  D3DCamera.On_Window_Resize(d);

  struct Quad {
    float x, y, sx, sy, r, g, b, angle;
  };
  std::vector<Quad> quads;
  std::uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    // The unsigned product wraps, and 15 of the upper bits give 0..32767, so both lo and hi can be
    // reached. The fixed seed repeats the same quads on every run: the first step gives 7584,
    // which puts the first x near -11.8.
    seed = seed * 214013u + 2531011u;
    return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
  };
  // Odd quads are turned and even ones keep angle 0, so both ways of building the corners are
  // covered. Braces evaluate left to right, which fixes the field each number goes to.
  for (int i = 0; i < 60; ++i)
    quads.push_back({next(-22, 22), next(-22, 22), next(0.3f, 6), next(0.3f, 6), next(0, 0.6f), next(0, 0.6f),
                     next(0, 0.6f), i % 2 ? next(0, 360) : 0.0f});

  auto picture = [&](bool batched) {
    std::vector<std::uint8_t> pixels;
    EXPECT_EQ(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0), GPU_OK);
    EXPECT_EQ(d->Begin_Scene(), GPU_OK);
    if (batched) {
      D3DRender.Clear_Queues();
      for (const Quad &q : quads)
        D3DRender.Enqueue_Sprite({.pass = 0,
                                  .position = {q.x, q.y, 0},
                                  .scale = {q.sx, q.sy, 1},
                                  .colour = {q.r, q.g, q.b},
                                  .texture = 5,
                                  .angle = q.angle,
                                  .rotate_about_axis = q.angle != 0});
      EXPECT_EQ(D3DRender.Frame_Move(d, 0.01f), 1);
      EXPECT_EQ(D3DRender.Render_Passes(d, d->Get_Caps()), 1);
    } else {
      struct Unit_Vertex {
        float x, y, z, u, v;
      };
      const Unit_Vertex unit[4] = {{-1, -1, 0, 0, 1}, {-1, 1, 0, 0, 0}, {1, -1, 0, 1, 1}, {1, 1, 0, 1, 0}};
      // These four states repeat what the blend-one pass sets for its sprites; the two pictures
      // can match only while they agree.
      d->Set_Render_State(GPU_RS_ZWRITEENABLE, 0);
      d->Set_Render_State(GPU_RS_ALPHABLENDENABLE, 1);
      d->Set_Render_State(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
      d->Set_Render_State(GPU_RS_DESTBLEND, GPU_BLEND_ONE);
      d->Set_FVF(GPU_FVF_XYZ | GPU_FVF_TEX1);
      d->Set_Texture(0, D3DTexture.textures[5]);
      for (const Quad &q : quads) {
        // With everything but emissive black, the lit colour is the sprite's colour whatever
        // lights are on.
        Gpu_Material m{};
        m.diffuse = m.ambient = m.specular = {0, 0, 0, 1};
        m.emissive = {q.r, q.g, q.b, 1};
        d->Set_Material(m);
        Gpu_Matrix world = Mat_Translation(q.x, q.y, 0);
        // Writing the scale into the diagonal of a translation equals scaling first and moving
        // afterwards.
        world.m[0][0] = q.sx;
        world.m[1][1] = q.sy;
        // Scaling comes before the turn, since unequal scales applied after it would skew the
        // quad; the move comes last so that it turns about its own centre.
        if (q.angle != 0)
          world = Mat_Multiply(Mat_Multiply(Mat_Scaling(q.sx, q.sy, 1), Mat_Rotation_Axis({0, 0, 1}, q.angle * 3.14159265f / 180)),
                               Mat_Translation(q.x, q.y, 0));
        d->Set_Transform(GPU_TS_WORLD, world);
        EXPECT_EQ(d->Draw_Primitive_UP(GPU_PT_TRIANGLESTRIP, 2, unit, sizeof(Unit_Vertex)), GPU_OK);
      }
    }
    EXPECT_EQ(d->End_Scene(), GPU_OK);
    std::uint32_t w, h;
    EXPECT_TRUE(d->Read_Render_Target(pixels, w, h));
    return pixels;
  };
  // Declarators initialise in order, so the single draws come first and the batched pass must set
  // up its own states after them.
  const std::vector<std::uint8_t> one_by_one = picture(false), batched = picture(true);
  // The loop indexes both pictures by one size, so a mismatch has to stop the test here.
  ASSERT_EQ(one_by_one.size(), batched.size());
  int worst = 0, lit = 0;
  for (std::size_t i = 0; i < batched.size(); ++i) {
    worst = std::max(worst, std::abs(int{batched[i]} - int{one_by_one[i]}));
    lit += one_by_one[i] > 0x40;
  }
  EXPECT_GT(lit, 500); // the sprites really cover the picture
  EXPECT_EQ(worst, 0);
}

} // namespace
