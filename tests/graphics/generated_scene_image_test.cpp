// A fixed scene of generated data (a crate and a deck lit by one directional light, an additive glow and
// an alpha sprite) drawn through the render queues and passes on the real OpenGL device (software, off
// screen), read back and checked against the fixed-function lighting formula applied to the models' own
// vertices, normals and materials, found by casting a ray through each checked pixel.
#include "graphics/camera.h"
#include "graphics/d3d_util.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "graphics_support.h"
#include "platform/window.h"
#include "support/game_data.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

#include "platform/gl_leak_check.h"

namespace {

constexpr int kGenerated_Scene_Size = 128;
constexpr int kCrate = 3;  // MISSILE_POWERUP
constexpr int kDeck = 55; // PLANE_MESH_0: a flat slab, painted but not plated, so its light is plain to predict
constexpr int kGlow = 29;  // explosion_0.bmp, drawn additively
constexpr int kDisc = 146; // Energy_360.dds, drawn with its alpha
constexpr std::uint32_t kGenerated_Scene_Clear = 0xFF203040u;

struct Pixel_Rgb {
  float r, g, b;
};

// One model placed in the world, its triangles in world space with their vertex normals.
struct Placed_Model {
  const CD3DFile_Mesh *mesh = nullptr;
  Gpu_Matrix world;
  std::vector<std::array<Vec3, 3>> corners, normals;
  std::vector<std::uint32_t> subset_of; // the subset (material) of each triangle
};

struct Hit {
  int model = -1;
  std::size_t triangle = 0;
  float t = 0, u = 0, v = 0;
};

// `whole` is the model as read, normals included: once on the device the model in memory keeps its
// positions alone.
Placed_Model Place(const CD3DFile_Mesh &mesh, const Mesh_Data &whole, const Gpu_Matrix &world) {
  Placed_Model p;
  p.mesh = &mesh;
  p.world = world;
  const Mesh_Data &m = whole;
  auto at = [&m](std::uint32_t vertex, std::size_t offset) {
    Vec3 v;
    std::memcpy(&v, &m.vertices[vertex * m.stride + offset], sizeof v);
    return v;
  };
  for (std::uint32_t s = 0; s < m.subsets.size(); ++s) {
    const Mesh_Subset &subset = m.subsets[s];
    for (std::uint32_t f = subset.face_start; f < subset.face_start + subset.face_count; ++f) {
      std::array<Vec3, 3> c, n;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t vertex = m.indices[f * 3 + k];
        c[k] = Vec3_Transform_Coord(at(vertex, 0), world);
        n[k] = Vec3_Normalize(Vec3_Transform_Normal(at(vertex, 12), world));
      }
      p.corners.push_back(c);
      p.normals.push_back(n);
      p.subset_of.push_back(s);
    }
  }
  return p;
}

// The nearest front face along the ray (Moller-Trumbore); faces turned away are culled as the device
// culls them (clockwise is the front).
Hit Cast(const std::vector<Placed_Model> &models, const Vec3 &from, const Vec3 &dir) {
  Hit best;
  best.t = 1e30f;
  for (int i = 0; i < static_cast<int>(models.size()); ++i) {
    for (std::size_t f = 0; f < models[i].corners.size(); ++f) {
      const std::array<Vec3, 3> &c = models[i].corners[f];
      const Vec3 e1 = Vec3_Subtract(c[1], c[0]), e2 = Vec3_Subtract(c[2], c[0]);
      if (Vec3_Dot(Vec3_Cross(e1, e2), dir) >= 0.0f) continue;
      const Vec3 p = Vec3_Cross(dir, e2);
      const float det = Vec3_Dot(e1, p);
      if (std::fabs(det) < 1e-12f) continue;
      const Vec3 s = Vec3_Subtract(from, c[0]);
      const float u = Vec3_Dot(s, p) / det;
      if (u < 0.0f || u > 1.0f) continue;
      const Vec3 q = Vec3_Cross(s, e1);
      const float v = Vec3_Dot(dir, q) / det;
      if (v < 0.0f || u + v > 1.0f) continue;
      const float t = Vec3_Dot(e2, q) / det;
      if (t > 0.0f && t < best.t) best = {i, f, t, u, v};
    }
  }
  return best;
}

// The device's colour for a hit: each corner lit per vertex (emissive + diffuse x N.L, the light white,
// no ambient, the plain draw's specular off) and saturated, then blended across the face.
Pixel_Rgb Lit(const std::vector<Placed_Model> &models, const Hit &hit, const Vec3 &to_light) {
  const Placed_Model &p = models[hit.model];
  const Gpu_Material &m = p.mesh->materials[p.subset_of[hit.triangle]];
  const float w[3] = {1.0f - hit.u - hit.v, hit.u, hit.v};
  Pixel_Rgb out{0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const float nl = std::fmax(0.0f, Vec3_Dot(p.normals[hit.triangle][k], to_light));
    out.r += w[k] * std::fmin(1.0f, m.emissive.r + m.diffuse.r * nl);
    out.g += w[k] * std::fmin(1.0f, m.emissive.g + m.diffuse.g * nl);
    out.b += w[k] * std::fmin(1.0f, m.emissive.b + m.diffuse.b * nl);
  }
  return out;
}

class Generated_Scene : public Gl_Scene_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_TRUE(Link_Game_Data()) << "the program folder's generated data is needed";
    Open_Gl("generated scene", kGenerated_Scene_Size);
    if (IsSkipped()) return;
    ASSERT_TRUE(D3DRender.One_Time_Init());
    ASSERT_TRUE(D3DRender.InitDeviceObjects(gl_.get()));
  }
  void TearDown() override {
    D3DRender.DeleteDeviceObjects();
    D3DRender.Cleanup();
    D3DTexture.Free_All_Textures();
    crate_.Destroy();
    deck_.Destroy();
    Close_Gl();
    Graphics_Test::TearDown();
  }
  // The states the framework sets when the device is restored.
  static void Restore_States(Gpu_Device *d) {
    d->Set_Render_State(GPU_RS_ZENABLE, 1);
    d->Set_Render_State(GPU_RS_NORMALIZENORMALS, 1);
    d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
    d->Set_Render_State(GPU_RS_LIGHTING, 1);
    d->Set_Render_State(GPU_RS_AMBIENT, 0);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    d->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_MIPFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
    d->Set_Sampler_State(0, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
  }
  // A world matrix that turns a model and scales its largest side to `size`, centred on `at`.
  static Gpu_Matrix Fit(int mesh_number, const CD3DFile_Mesh &mesh, float size, float yaw, float pitch, Vec3 at) {
    const Mesh_Data &m = *mesh.System_Mesh();
    Vec3 lo, hi;
    EXPECT_TRUE(Compute_Bounding_Box(m.vertices.data(), m.vertex_count, m.stride, lo, hi)) << mesh_number;
    const float side = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    const Vec3 centre = Vec3_Scale(Vec3_Add(lo, hi), 0.5f);
    Gpu_Matrix world = Mat_Translation(-centre.x, -centre.y, -centre.z);
    world = Mat_Multiply(world, Mat_Scaling(size / side, size / side, size / side));
    world = Mat_Multiply(world, Mat_Multiply(Mat_Rotation_Y(yaw), Mat_Rotation_X(pitch)));
    return Mat_Multiply(world, Mat_Translation(at.x, at.y, at.z));
  }
  void Draw(bool with_sprites, std::vector<std::uint8_t> &pixels) {
    Gpu_Device *d = gl_.get();
    D3DRender.Clear_Queues();
    D3DRender.Enqueue_Mesh({.mesh_number = kCrate,
                            .mesh = &crate_,
                            .world = &crate_world_,
                            .position = {-8, 6, 0},
                            .fog_start = 75,
                            .fog_end = 130});
    D3DRender.Enqueue_Mesh({.mesh_number = kDeck,
                            .mesh = &deck_,
                            .world = &deck_world_,
                            .position = {7, -6, 4},
                            .fog_start = 75,
                            .fog_end = 130});
    if (with_sprites) {
      D3DRender.Enqueue_Sprite(
          {.pass = 0, .position = {9, 10, -10}, .scale = {4, 4, 1}, .colour = {1.0f, 0.8f, 0.6f}, .texture = kGlow});
      D3DRender.Enqueue_Sprite(
          {.pass = 2, .position = {7, -6, -10}, .scale = {5, 5, 1}, .colour = {0.5f, 1.0f, 0.75f}, .texture = kDisc});
    }
    ASSERT_EQ(D3DRender.Frame_Move(d, 0.01f), 1);
    ASSERT_EQ(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, kGenerated_Scene_Clear, 1.0f, 0),
              GPU_OK);
    ASSERT_EQ(d->Begin_Scene(), GPU_OK);
    ASSERT_EQ(D3DRender.Render_Passes(d, d->Get_Caps()), 1);
    ASSERT_EQ(d->End_Scene(), GPU_OK);
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(d->Read_Render_Target(pixels, w, h));
    ASSERT_EQ(w, static_cast<std::uint32_t>(kGenerated_Scene_Size));
    ASSERT_EQ(h, static_cast<std::uint32_t>(kGenerated_Scene_Size));
  }
  static Pixel_Rgb Pixel(const std::vector<std::uint8_t> &pixels, int x, int y) {
    const std::uint8_t *p =
        &pixels[(static_cast<std::size_t>(y) * kGenerated_Scene_Size + static_cast<std::size_t>(x)) * 4];
    return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f};
  }
  // A copy of what was drawn, for a person to look at: ZORUN_SCENE_SHOT=<file.ppm>.
  static void Keep_Shot(const std::vector<std::uint8_t> &pixels) {
    const char *path = std::getenv("ZORUN_SCENE_SHOT");
    if (!path || !*path) return;
    std::string ppm =
        "P6\n" + std::to_string(kGenerated_Scene_Size) + " " + std::to_string(kGenerated_Scene_Size) + "\n255\n";
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      ppm.push_back(static_cast<char>(pixels[i + 2]));
      ppm.push_back(static_cast<char>(pixels[i + 1]));
      ppm.push_back(static_cast<char>(pixels[i]));
    }
    std::ofstream(path, std::ios::binary) << ppm;
  }

  CD3DFile_Mesh crate_, deck_;
  Gpu_Matrix crate_world_, deck_world_;
};

TEST_F(Generated_Scene, LitModelsAndSpritesFromTheGeneratedDataMatchTheFormulas) {
  Gpu_Device *d = gl_.get();
  Restore_States(d);
  ASSERT_EQ(crate_.Create(d, MESH_FILE_NAMES[kCrate]), GPU_OK);
  ASSERT_EQ(deck_.Create(d, MESH_FILE_NAMES[kDeck]), GPU_OK);
  const Mesh_Data crate_whole = *crate_.System_Mesh(), deck_whole = *deck_.System_Mesh();
  ASSERT_EQ(crate_.Restore(d), GPU_OK);
  ASSERT_EQ(deck_.Restore(d), GPU_OK);
  ASSERT_EQ(Create_Texture(d, TEXTURE_FILE_NAMES[kGlow], &D3DTexture.textures[kGlow]), GPU_OK);
  ASSERT_EQ(Create_Texture(d, TEXTURE_FILE_NAMES[kDisc], &D3DTexture.textures[kDisc]), GPU_OK);
  crate_world_ = Fit(kCrate, crate_, 14.0f, 0.6f, -0.45f, {-8, 6, 0});
  deck_world_ = Fit(kDeck, deck_, 20.0f, 0.3f, -0.8f, {7, -6, 4});

  D3DCamera.Set_View_And_Apply(d, {0, 0, -25}, {0, 0, 1}, {0, 1, 0});
  D3DCamera.On_Window_Resize(d);
  const Vec3 light_dir = Vec3_Normalize({0.4f, -0.5f, 1.0f});
  Gpu_Light sun{};
  sun.type = GPU_LIGHT_DIRECTIONAL;
  sun.diffuse = {1, 1, 1, 1};
  sun.direction = {light_dir.x, light_dir.y, light_dir.z};
  d->Set_Light(0, sun);
  d->Light_Enable(0, true);

  // The passes leave the screen-fixed camera set: the scene's is taken before.
  const Gpu_Matrix view_projection = Mat_Multiply(d->Get_Transform(GPU_TS_VIEW), d->Get_Transform(GPU_TS_PROJECTION));
  Gpu_Matrix to_world;
  std::vector<std::uint8_t> plain, full;
  Draw(false, plain);
  Keep_Shot(plain);
  Draw(true, full);
  if (const char *shot = std::getenv("ZORUN_SCENE_SHOT"); shot && *shot) {
    setenv("ZORUN_SCENE_SHOT", (std::string(shot) + ".sprites.ppm").c_str(), 1);
    Keep_Shot(full);
    setenv("ZORUN_SCENE_SHOT", shot, 1);
  }
  ASSERT_TRUE(Mat_Inverse(view_projection, to_world));
  for (const CD3DFile_Mesh *mesh : {&crate_, &deck_})
    for (std::uint32_t i = 0; i < mesh->material_count; ++i)
      ASSERT_EQ(mesh->textures[i], nullptr);

  // Every fourth pixel: its ray and four rays near its corners. Where all five see the same smooth colour
  // (not an edge), the pixel must show that colour; where all five miss, the clear colour.
  const std::vector<Placed_Model> models = {Place(crate_, crate_whole, crate_world_),
                                            Place(deck_, deck_whole, deck_world_)};
  const Vec3 to_light = Vec3_Scale(light_dir, -1.0f);
  const Pixel_Rgb clear = {0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f};
  int checked[2] = {0, 0}, background = 0;
  std::set<int> lit_levels; // N.L differs across what was checked, so the light is really tested
  for (int y = 2; y < kGenerated_Scene_Size; y += 4)
    for (int x = 2; x < kGenerated_Scene_Size; x += 4) {
      Pixel_Rgb expected[5];
      int hit_model[5];
      const float offsets[5][2] = {{0.5f, 0.5f}, {0.05f, 0.05f}, {0.95f, 0.05f}, {0.05f, 0.95f}, {0.95f, 0.95f}};
      for (int k = 0; k < 5; ++k) {
        const float nx = (x + offsets[k][0]) / kGenerated_Scene_Size * 2.0f - 1.0f,
                    ny = 1.0f - (y + offsets[k][1]) / kGenerated_Scene_Size * 2.0f;
        const Vec3 near_point = Vec3_Transform_Coord({nx, ny, 0.0f}, to_world);
        // The far plane is distant enough for depth 1 to lose all precision: a nearer depth gives the direction.
        const Vec3 far_point = Vec3_Transform_Coord({nx, ny, 0.5f}, to_world);
        const Hit hit = Cast(models, near_point, Vec3_Normalize(Vec3_Subtract(far_point, near_point)));
        hit_model[k] = hit.model;
        expected[k] = hit.model < 0 ? clear : Lit(models, hit, to_light);
        if (hit.model >= 0 &&
            models[hit.model].mesh->materials[models[hit.model].subset_of[hit.triangle]].diffuse.a != 1.0f)
          hit_model[k] = -2; // translucent: blended with what lies behind
      }
      bool smooth = true;
      for (int k = 1; k < 5; ++k)
        smooth = smooth && hit_model[k] == hit_model[0] && std::fabs(expected[k].r - expected[0].r) < 1.5f / 255 &&
                 std::fabs(expected[k].g - expected[0].g) < 1.5f / 255 &&
                 std::fabs(expected[k].b - expected[0].b) < 1.5f / 255;
      if (!smooth || hit_model[0] == -2) continue;
      const Pixel_Rgb got = Pixel(plain, x, y);
      EXPECT_NEAR(got.r, expected[0].r, 3.0f / 255) << "pixel " << x << "," << y << " model " << hit_model[0];
      EXPECT_NEAR(got.g, expected[0].g, 3.0f / 255) << "pixel " << x << "," << y << " model " << hit_model[0];
      EXPECT_NEAR(got.b, expected[0].b, 3.0f / 255) << "pixel " << x << "," << y << " model " << hit_model[0];
      if (hit_model[0] < 0) {
        ++background;
      } else {
        ++checked[hit_model[0]];
        lit_levels.insert(static_cast<int>(std::lround((expected[0].r + expected[0].g + expected[0].b) * 20)));
      }
    }
  EXPECT_GE(checked[0], 40) << "too little of the crate could be checked";
  EXPECT_GE(checked[1], 40) << "too little of the deck could be checked";
  EXPECT_GE(background, 100);
  EXPECT_GE(lit_levels.size(), 4u);

  // The glow adds to what is under it and darkens nothing; the sprites' corners are placed through the scene's
  // own projection.
  auto to_pixel = [&view_projection](Vec3 p, int &px, int &py) {
    const Vec3 ndc = Vec3_Transform_Coord(p, view_projection);
    px = static_cast<int>(std::floor((ndc.x + 1.0f) * 0.5f * kGenerated_Scene_Size));
    py = static_cast<int>(std::floor((1.0f - ndc.y) * 0.5f * kGenerated_Scene_Size));
  };
  int gx, gy, lx, ly, hx, hy;
  to_pixel({9, 10, -10}, gx, gy);
  to_pixel({5, 6, -10}, lx, ly);
  to_pixel({13, 14, -10}, hx, hy);
  for (int y = hy + 1; y < ly - 1; ++y)
    for (int x = lx + 1; x < hx - 1; ++x) {
      const Pixel_Rgb a = Pixel(plain, x, y), b = Pixel(full, x, y);
      ASSERT_TRUE(b.r >= a.r - 1.0f / 255 && b.g >= a.g - 1.0f / 255 && b.b >= a.b - 1.0f / 255)
          << "an additive sprite darkened pixel " << x << "," << y;
    }
  const Pixel_Rgb under = Pixel(plain, gx, gy), glow = Pixel(full, gx, gy);
  EXPECT_GT(glow.r - under.r, 0.5f) << "the glow's centre adds its colour (1, 0.8, 0.6) times a bright texel";
  EXPECT_GT(glow.g - under.g, 0.4f);
  EXPECT_GT(glow.r - under.r, glow.b - under.b) << "tinted by the sprite's colour";

  // The disc: its corners are transparent and show the deck behind; its centre is its own colour.
  int dx, dy;
  to_pixel({7, -6, -10}, dx, dy);
  to_pixel({2, -1, -10}, lx, ly);
  to_pixel({12, -11, -10}, hx, hy);
  for (auto [cx, cy] :
       {std::pair{lx + 1, ly + 1}, std::pair{hx - 2, ly + 1}, std::pair{lx + 1, hy - 2}, std::pair{hx - 2, hy - 2}}) {
    const Pixel_Rgb a = Pixel(plain, cx, cy), b = Pixel(full, cx, cy);
    EXPECT_NEAR(b.r, a.r, 2.0f / 255) << "corner " << cx << "," << cy;
    EXPECT_NEAR(b.g, a.g, 2.0f / 255) << "corner " << cx << "," << cy;
    EXPECT_NEAR(b.b, a.b, 2.0f / 255) << "corner " << cx << "," << cy;
  }
  const Pixel_Rgb centre = Pixel(full, dx, dy), behind = Pixel(plain, dx, dy);
  EXPECT_GT(std::fabs(centre.g - behind.g) + std::fabs(centre.r - behind.r), 0.1f) << "the disc covers its centre";
  EXPECT_GT(centre.g, centre.r) << "tinted by the sprite's colour (0.5, 1, 0.75)";
  EXPECT_EQ(D3DError_Log.first_error_seen, 0) << Log_Text();
}

} // namespace
