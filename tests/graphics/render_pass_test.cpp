// The render passes on the recording device: the order of the passes, the states each draw sees,
// the sprite blend switches, and the handling of bad records and refused states.
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/mirror.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "graphics_support.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct Draw {
  std::string call;
  std::map<std::uint32_t, std::uint32_t> states;
  std::uint32_t State(Gpu_Render_State s) const { return states.at(s); }
};

class Render_Passes : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_TRUE(D3DRender.One_Time_Init());
    ASSERT_TRUE(D3DRender.InitDeviceObjects(device_.get()));
    D3DRender.Clear_Queues();
    for (int n : {3, 4, 5, 9}) {
      ASSERT_EQ(device_->Create_Texture(4, 4, 1, 0, GPU_FMT_A8R8G8B8, &D3DTexture.textures[n]), GPU_OK);
    }
    std::string model = Make_Model();
    ASSERT_EQ(mesh_.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
    ASSERT_EQ(mesh_.Restore(device_.get()), GPU_OK);
    D3DCamera.Set_View({0, 0, -25}, {0, 0, 1}, {0, 1, 0}, false);
    // The game's camera: what lies outside its view is not drawn.
    device_->Set_Transform(GPU_TS_VIEW, D3DCamera.view);
    device_->Set_Transform(GPU_TS_PROJECTION, D3DCamera.projection);
  }
  void TearDown() override {
    D3DRender.DeleteDeviceObjects();
    D3DRender.Cleanup();
    D3DTexture.Free_All_Textures();
    mesh_.Destroy();
    Graphics_Test::TearDown();
  }
  static void Sprite(int pass, float z, int texture, std::uint8_t variant = 0) {
    D3DRender.Enqueue_Sprite({.pass = pass, .position = {0, 0, z}, .texture = texture, .blend_variant = variant});
  }
  void Mesh_Record(int number, float z, std::uint8_t transparent, float specular_power = 0.0f,
                   std::uint8_t visible = 1) {
    D3DRender.Enqueue_Mesh({.mesh_number = number,
                            .mesh = &mesh_,
                            .world = &world_,
                            .position = {0, 0, z},
                            .box_min = &lo_,
                            .box_max = &hi_,
                            .transparent = transparent,
                            .specular_power = specular_power,
                            .visible = visible,
                            .fog_start = 75,
                            .fog_end = 130});
  }
  // Runs the passes and replays the device's log, noting the render states in force at each draw.
  std::vector<Draw> Run(int expect_result = 1) {
    std::map<std::uint32_t, std::uint32_t> states;
    for (std::uint32_t s : {GPU_RS_ZENABLE, GPU_RS_ZWRITEENABLE, GPU_RS_ALPHABLENDENABLE, GPU_RS_SRCBLEND,
                            GPU_RS_DESTBLEND, GPU_RS_FOGENABLE, GPU_RS_SPECULARENABLE})
      states[s] = device_->Get_Render_State(static_cast<Gpu_Render_State>(s));
    calls_.clear();
    D3DRender.Frame_Move(device_.get(), 0.01f);
    EXPECT_EQ(D3DRender.Render_Passes(device_.get(), device_->Get_Caps()), expect_result);
    std::vector<Draw> draws;
    for (const std::string &c : calls_) {
      unsigned s, v;
      if (std::sscanf(c.c_str(), "Set_Render_State %u %u", &s, &v) == 2) states[s] = v;
      if (c.rfind("Draw_", 0) == 0) draws.push_back({c, states});
    }
    return draws;
  }

  CD3DFile_Mesh mesh_;
  Gpu_Matrix world_ = Mat_Translation(0, 0, 5);
  Vec3 lo_{-1, -1, -1}, hi_{1, 1, 1};
};

TEST_F(Render_Passes, PassesRunInOrderWithTheirStates) {
  Sprite(1, 0, 3);      // transformed
  Sprite(2, 0, 4);      // alpha
  Sprite(0, 0, 5);      // blend-one
  Mesh_Record(0, 0, 1); // transparent mesh
  Mesh_Record(0, 0, 0); // opaque mesh
  std::vector<Draw> d = Run();
  ASSERT_EQ(d.size(), 5u);
  // Opaque mesh: depth written, no blending.
  EXPECT_EQ(d[0].call.rfind("Draw_Indexed_Primitive", 0), 0u);
  EXPECT_EQ(d[0].State(GPU_RS_ZWRITEENABLE), 1u);
  EXPECT_EQ(d[0].State(GPU_RS_ALPHABLENDENABLE), 0u);
  // Blend-one sprite: additive, no depth writes.
  EXPECT_EQ(d[1].call, "Draw_Indexed_Primitive 4 0 0 4 0 2");
  EXPECT_EQ(d[1].State(GPU_RS_ZWRITEENABLE), 0u);
  EXPECT_EQ(d[1].State(GPU_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(d[1].State(GPU_RS_SRCBLEND), GPU_BLEND_ONE);
  EXPECT_EQ(d[1].State(GPU_RS_DESTBLEND), GPU_BLEND_ONE);
  // Alpha sprite.
  EXPECT_EQ(d[2].State(GPU_RS_SRCBLEND), GPU_BLEND_SRCALPHA);
  EXPECT_EQ(d[2].State(GPU_RS_DESTBLEND), GPU_BLEND_INVSRCALPHA);
  // Transparent mesh: depth written and added to what lies behind.
  EXPECT_EQ(d[3].call.rfind("Draw_Indexed_Primitive", 0), 0u);
  EXPECT_EQ(d[3].State(GPU_RS_ZWRITEENABLE), 1u);
  EXPECT_EQ(d[3].State(GPU_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(d[3].State(GPU_RS_SRCBLEND), GPU_BLEND_ONE);
  EXPECT_EQ(d[3].State(GPU_RS_DESTBLEND), GPU_BLEND_ONE);
  // Transformed sprite over everything: no depth test; variant 0 blends by alpha.
  EXPECT_EQ(d[4].State(GPU_RS_ZENABLE), 0u);
  EXPECT_EQ(d[4].State(GPU_RS_SRCBLEND), GPU_BLEND_SRCALPHA);
  // Afterwards depth testing is back and the camera's view restored.
  EXPECT_EQ(device_->Get_Render_State(GPU_RS_ZENABLE), 1u);
  EXPECT_EQ(device_->Get_Render_State(GPU_RS_SRCBLEND), GPU_BLEND_ONE);
  EXPECT_EQ(std::memcmp(&device_->Get_Transform(GPU_TS_VIEW), &D3DCamera.view, sizeof(Gpu_Matrix)), 0);
}

// Sprites of one texture and blend mode share a draw; a mode change starts a new one, in queue order.
TEST_F(Render_Passes, AlphaSpritesDarkenUntilANormalOneComesAndDrawInRuns) {
  Sprite(2, 1, 3, 0);
  Sprite(2, 2, 3, 1);
  Sprite(2, 3, 3, 1);
  Sprite(2, 4, 3, 0);
  Sprite(0, 0, 3, 1); // a blend-one sprite stays additive whatever its variant
  std::vector<Draw> d = Run();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].State(GPU_RS_DESTBLEND), GPU_BLEND_ONE);
  struct Expected {
    std::uint32_t src, dest;
    const char *call;
  };
  const Expected expected[3] = {
      {GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA, "Draw_Indexed_Primitive 4 0 0 4 0 2"},
      {GPU_BLEND_ZERO, GPU_BLEND_INVSRCCOLOR, "Draw_Indexed_Primitive 4 0 4 8 6 4"},
      {GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA, "Draw_Indexed_Primitive 4 0 12 4 18 2"},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d[1 + i].State(GPU_RS_SRCBLEND), expected[i].src) << i;
    EXPECT_EQ(d[1 + i].State(GPU_RS_DESTBLEND), expected[i].dest) << i;
    EXPECT_EQ(d[1 + i].call, expected[i].call) << i;
  }
}

// The blend-one queue keeps its order: a texture change splits the run even when the texture comes back.
// Each quad's corners are placed and coloured in the buffer, and the draws go unlit and untransformed.
TEST_F(Render_Passes, SpritesAreBatchedPerTextureRunWithTheirCornersAndColours) {
  D3DRender.Enqueue_Sprite(
      {.pass = 0, .position = {2, 1, 0}, .scale = {1.5f, 0.5f, 1}, .colour = {1, 0.5f, 0}, .texture = 3});
  D3DRender.Enqueue_Sprite({.pass = 0, .position = {-2, 0, 0}, .colour = {0.2f, 0.4f, 0.6f}, .texture = 3});
  D3DRender.Enqueue_Sprite({.pass = 0, .colour = {2.0f, -1.0f, 1}, .texture = 4});
  D3DRender.Enqueue_Sprite({.pass = 0, .position = {0, 3, 0}, .texture = 3});
  std::vector<Draw> d = Run();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].call, "Draw_Indexed_Primitive 4 0 0 8 0 4");
  EXPECT_EQ(d[1].call, "Draw_Indexed_Primitive 4 0 8 4 12 2");
  EXPECT_EQ(d[2].call, "Draw_Indexed_Primitive 4 0 12 4 18 2");
  EXPECT_EQ(device_->Get_Render_State(GPU_RS_LIGHTING), 1u); // lighting back on for what follows
  const Gpu_Matrix identity = Mat_Identity();
  EXPECT_EQ(std::memcmp(&device_->Get_Transform(GPU_TS_WORLD), &identity, sizeof(Gpu_Matrix)), 0);

  void *p = nullptr;
  ASSERT_EQ(D3DRender.Blend_One_VB->Lock(0, 0, &p, 0), GPU_OK);
  const Sprite_Vertex *v = static_cast<const Sprite_Vertex *>(p);
  const float corners[4][4] = {{0.5f, 0.5f, 0, 1}, {0.5f, 1.5f, 0, 0}, {3.5f, 0.5f, 1, 1}, {3.5f, 1.5f, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].z, 0.0f) << i;
    EXPECT_FLOAT_EQ(v[i].u, corners[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, corners[i][3]) << i;
    EXPECT_FLOAT_EQ(v[i].r, 1.0f) << i;
    EXPECT_FLOAT_EQ(v[i].g, 0.5f) << i;
    EXPECT_FLOAT_EQ(v[i].b, 0.0f) << i;
    EXPECT_FLOAT_EQ(v[i].a, 1.0f) << i;
  }
  EXPECT_FLOAT_EQ(v[4].b, 0.6f);
  EXPECT_FLOAT_EQ(v[8].r, 1.0f); // clamped to what a lit colour can be
  EXPECT_FLOAT_EQ(v[8].g, 0.0f);
  D3DRender.Blend_One_VB->Unlock();
}

TEST_F(Render_Passes, TransformedSpritesBlendByVariant) {
  Sprite(1, 1, 3, 0);
  Sprite(1, 2, 3, 1);
  std::vector<Draw> d = Run();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].State(GPU_RS_SRCBLEND), GPU_BLEND_SRCALPHA);
  EXPECT_EQ(d[1].State(GPU_RS_SRCBLEND), GPU_BLEND_ONE);
  EXPECT_EQ(d[1].State(GPU_RS_DESTBLEND), GPU_BLEND_ONE);
}

TEST_F(Render_Passes, ABadTextureNumberSkipsItsRecordsAndIsReportedOnce) {
  Sprite(2, 1, 3);
  Sprite(2, 2, 154);
  Sprite(2, 3, 3);
  Sprite(2, 4, -1);
  std::vector<Draw> d = Run();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].call, "Draw_Indexed_Primitive 4 0 0 8 0 4"); // the two good ones, one run
  D3DRender.Clear_Queues();
  Sprite(2, 2, 154);
  Run();
  std::string log = Log_Text();
  std::size_t first = log.find("texture number 154");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("texture number 154", first + 1), std::string::npos);
  EXPECT_NE(log.find("texture number -1"), std::string::npos);
}

TEST_F(Render_Passes, ARefusedStateEndsTheFrameWithItsMessage) {
  config_.fail_render_state = GPU_RS_ZWRITEENABLE;
  Mesh_Record(0, 0, 0);
  std::vector<Draw> d = Run(0);
  EXPECT_TRUE(d.empty());
  EXPECT_TRUE(Logged("Render::Render_All - D3DRS_ZWRITEENABLE TRUE  FAILED"));
  EXPECT_EQ(D3DRender.Render_Passes(nullptr, device_->Get_Caps()), 0);
  EXPECT_TRUE(Logged("Render::Render_All NULL d3d_device"));
}

TEST_F(Render_Passes, MeshDrawsFollowTheRecord) {
  mesh_.materials[0].specular = {1, 1, 1, 1};
  Mesh_Record(0, 0, 0, 0.0f, 0); // not visible: not drawn
  EXPECT_TRUE(Run().empty());

  D3DRender.Clear_Queues();
  Mesh_Record(0, 0, 0, 5.0f); // a specular power: the stored material keeps its shine
  Run();
  EXPECT_FLOAT_EQ(device_->Get_Material().power, 5.0f);
  EXPECT_FLOAT_EQ(mesh_.materials[0].specular.r, 1.0f);

  D3DRender.Clear_Queues();
  Mesh_Record(0, 0, 0, 0.0f); // the plain draw takes the shine off for good
  Run();
  EXPECT_FLOAT_EQ(mesh_.materials[0].specular.r, 0.0f);
  EXPECT_FLOAT_EQ(mesh_.materials[0].power, 0.0f);

  // The mirror mesh of a level with a mirror is drawn with the mirror texture, never into its reflection.
  D3DMirror.present = 1;
  Gpu_Material material{};
  material.diffuse.a = 1.0f;
  D3DRender.Clear_Queues();
  D3DRender.Enqueue_Mesh({.mesh_number = MESH_MIRROR_MESH_0,
                          .mesh = &mesh_,
                          .world = &world_,
                          .box_min = &lo_,
                          .box_max = &hi_,
                          .material = &material,
                          .fog_start = 75,
                          .fog_end = 130});
  EXPECT_EQ(Run().size(), 1u);
  calls_.clear();
  EXPECT_EQ(D3DRender.Render_Reflected(device_.get()), 1);
  for (const std::string &c : calls_) EXPECT_NE(c.rfind("Draw_", 0), 0u) << c;
  EXPECT_EQ(D3DRender.reflecting, 1);
}

// What lies wholly outside the camera's view is left out of every pass, with no other change: a model
// partly in view is drawn, a plain draw left out still takes the shine off its model, and a darkening
// alpha sprite left out still switches the mode the sprites after it keep.
TEST_F(Render_Passes, WhatLiesOutsideTheViewIsLeftOutWithoutChangingTheRest) {
  mesh_.materials[0].specular = {1, 1, 1, 1};
  Gpu_Matrix far_left = Mat_Translation(-400, 0, 5), edge = Mat_Translation(-12.2f, 0, 5);
  D3DRender.Enqueue_Mesh({.mesh_number = 0,
                          .mesh = &mesh_,
                          .world = &far_left,
                          .position = {-400, 0, 5},
                          .box_min = &lo_,
                          .box_max = &hi_,
                          .fog_start = 75,
                          .fog_end = 130});
  D3DRender.Enqueue_Mesh({.mesh_number = 0,
                          .mesh = &mesh_,
                          .world = &edge,
                          .position = {-12.2f, 0, 5},
                          .box_min = &lo_,
                          .box_max = &hi_,
                          .specular_power = 5.0f,
                          .fog_start = 75,
                          .fog_end = 130});
  D3DRender.Enqueue_Sprite({.pass = 0, .position = {0, 500, 0}, .texture = 3});                     // far above
  D3DRender.Enqueue_Sprite({.pass = 2, .position = {0, 0, -40}, .texture = 3, .blend_variant = 1}); // behind the camera
  D3DRender.Enqueue_Sprite({.pass = 2, .position = {0, 0, 1}, .texture = 3, .blend_variant = 2});   // keeps the mode
  D3DRender.Enqueue_Sprite({.pass = 1, .position = {30, 0, 0}, .texture = 3}); // off the screen's side
  std::vector<Draw> d = Run();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].call.rfind("Draw_Indexed_Primitive", 0), 0u); // the model at the edge
  EXPECT_FLOAT_EQ(mesh_.materials[0].specular.r, 0.0f);        // the plain draw left out still did its part
  EXPECT_EQ(d[1].State(GPU_RS_SRCBLEND), GPU_BLEND_ZERO);      // darkening, switched by the sprite left out
  EXPECT_EQ(d[1].State(GPU_RS_DESTBLEND), GPU_BLEND_INVSRCCOLOR);
}

} // namespace
