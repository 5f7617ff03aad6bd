// Stencil shadows: the states the passes set on the recording device, the refusals, the sun's
// per-owner cache, and on the real OpenGL device a cube's shadow falling on a floor behind it.
#include "graphics/camera.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shadow.h"
#include "graphics/sun.h"
#include "graphics_support.h"
#include "shell/globals.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"

#include <algorithm>
#include <cmath>

namespace {

bool Same(const Vec3 &a, const Vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// An X-file box with a normal per face, so its corners are split per face as the game's models are.
std::string Box_Model(Vec3 lo, Vec3 hi, float r, float g, float b) {
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
  struct Face {
    int v[4];
    Vec3 n;
  };
  const Face faces[6] = {{{0, 1, 3, 2}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},  {{0, 2, 6, 4}, {-1, 0, 0}},
                         {{1, 3, 7, 5}, {1, 0, 0}},  {{0, 1, 5, 4}, {0, -1, 0}}, {{2, 3, 7, 6}, {0, 1, 0}}};
  std::string vertices, triangles, normals, normal_faces;
  int count = 0;
  for (int f = 0; f < 6; ++f) {
    for (int k = 0; k < 4; ++k) {
      const Vec3 &p = c[faces[f].v[k]];
      char line[96];
      std::snprintf(line, sizeof line, "%s%.3f;%.3f;%.3f;", count ? ",\n" : "", p.x, p.y, p.z);
      vertices += line;
      ++count;
    }
    const Vec3 &n = faces[f].n;
    char line[96];
    std::snprintf(line, sizeof line, "%s%.1f;%.1f;%.1f;", f ? ",\n" : "", n.x, n.y, n.z);
    normals += line;
    // Two triangles, turned so that they are clockwise seen from outside (Direct3D's front faces).
    const int base = f * 4;
    int t[2][3] = {{base, base + 1, base + 2}, {base, base + 2, base + 3}};
    const Vec3 p0 = c[faces[f].v[0]], p1 = c[faces[f].v[1]], p2 = c[faces[f].v[2]];
    const Vec3 cross = Vec3_Cross(Vec3_Subtract(p1, p0), Vec3_Subtract(p2, p0));
    const bool flip = Vec3_Dot(cross, n) < 0.0f;
    for (int k = 0; k < 2; ++k) {
      if (flip) std::swap(t[k][1], t[k][2]);
      std::snprintf(line, sizeof line, "%s3;%d,%d,%d;", f || k ? ",\n" : "", t[k][0], t[k][1], t[k][2]);
      triangles += line;
      std::snprintf(line, sizeof line, "%s3;%d,%d,%d;", f || k ? ",\n" : "", f, f, f);
      normal_faces += line;
    }
  }
  char material[160];
  std::snprintf(material, sizeof material,
                " MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; Material { %.3f;%.3f;%.3f;1.0;; 0.0; "
                "0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n",
                r, g, b);
  return "xof 0303txt 0032\nMesh B {\n 24;\n" + vertices + ";\n 12;\n" + triangles + ";\n MeshNormals { 6;\n" +
         normals + ";\n 12;\n" + normal_faces + ";\n }\n" + material + "}\n";
}

// A model of many separate triangles, for the face limit.
std::string Many_Faces_Model(int faces) {
  std::string v, f;
  for (int i = 0; i < faces; ++i) {
    char line[128];
    const float x = static_cast<float>(i % 100), y = static_cast<float>(i / 100);
    std::snprintf(line, sizeof line, "%s%.1f;%.1f;0.0;,\n%.1f;%.1f;0.0;,\n%.1f;%.1f;0.0;", i ? ",\n" : "", x, y,
                  x + 0.5f, y + 1.0f, x + 1.0f, y);
    v += line;
    std::snprintf(line, sizeof line, "%s3;%d,%d,%d;", i ? ",\n" : "", 3 * i, 3 * i + 1, 3 * i + 2);
    f += line;
  }
  return "xof 0303txt 0032\nMesh M {\n " + std::to_string(faces * 3) + ";\n" + v + ";\n " + std::to_string(faces) +
         ";\n" + f + ";\n MeshNormals { 1; 0.0;0.0;-1.0;; " + std::to_string(faces) + "; " +
         [&] {
           std::string s;
           for (int i = 0; i < faces; ++i)
             s += (i ? ", " : "") + std::string("3;0,0,0;");
           return s;
         }() +
         "; }\n}\n";
}

// The sun as the lights module holds it: a white directional light that casts shadows.
void Sun_Light(Vec3 direction, float brightness = 1.0f) {
  D3DLights.Free_All(nullptr, true);
  Gpu_Light sun{};
  sun.type = GPU_LIGHT_DIRECTIONAL;
  sun.diffuse = {brightness, brightness, brightness, 1};
  sun.direction = {direction.x, direction.y, direction.z};
  D3DLights.Add_Light(0, sun);
  D3DLights.slots[0].casts_shadow = 1;
  D3DLights.shadow_casters = 1;
}

class Shadow_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    D3DGlobals.shadows = 1;
    D3DBomber.fly_in = 0;
    D3DBricks.shadow_receivers = 1;
    ASSERT_EQ(D3DShadow.One_Time_Init(), 1);
    // The counters run for the process: the tests read them from nothing.
    D3DShadow.volumes_drawn = D3DShadow.corners_drawn = 0;
    D3DShadow.light_outlines_built = D3DShadow.light_outlines_reused = 0;
    Sun_Light({1, 0, 1});
  }
  void TearDown() override {
    D3DShadow.DeleteDeviceObjects();
    D3DShadow.Cleanup();
    D3DLights.Free_All(nullptr, true);
    box_.Destroy();
    Graphics_Test::TearDown();
  }
  void Start(Gpu_Device *d) {
    ASSERT_EQ(D3DShadow.InitDeviceObjects(d), 1);
    ASSERT_EQ(D3DShadow.RestoreDeviceObjects(d, 800, 600), 1);
  }
  Render_Record Caster(CD3DFile_Mesh *mesh, const Gpu_Matrix *world, Shadow_Edge_Cache *cache = nullptr) {
    Render_Record r{};
    r.mesh = mesh;
    r.world = world;
    r.shadow = 1;
    r.visible = 1;
    r.edge_list_slot = cache;
    return r;
  }
  std::size_t Count(const std::string &call) {
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
  }
  std::size_t Index(const std::string &call, std::size_t from = 0) {
    for (std::size_t i = from; i < calls_.size(); ++i)
      if (calls_[i] == call) return i;
    return calls_.size();
  }
  CD3DFile_Mesh box_;
  Gpu_Matrix world_ = Mat_Identity();
};

TEST_F(Shadow_Test, OneVolumeCountsBothFacesInOneDrawWhereTheDeviceAllowsElseInTwo) {
  for (bool two_sided : {true, false}) {
    SCOPED_TRACE(two_sided);
    config_.caps.two_sided_stencil = two_sided;
    Start(device_.get());
    std::string model = Box_Model({-1, -1, -1}, {1, 1, 1}, 1, 1, 1);
    ASSERT_EQ(box_.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
    Render_Record r = Caster(&box_, &world_);
    calls_.clear();
    ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);

    // The stencil pass: z-writes off, counting on, nothing visible written, front faces count up.
    const std::size_t stencil_on = Index("Set_Render_State 52 1");
    ASSERT_LT(stencil_on, calls_.size());
    EXPECT_LT(Index("Set_Render_State 14 0"), stencil_on);
    EXPECT_LT(Index("Set_Render_State 55 7", stencil_on), calls_.size()); // pass INCR
    EXPECT_LT(Index("Set_Render_State 19 1", stencil_on), calls_.size()); // source ZERO
    EXPECT_LT(Index("Set_Render_State 20 2", stencil_on), calls_.size()); // destination ONE
    std::size_t draws = 0;
    for (const std::string &c : calls_)
      draws += c.rfind("Draw_Indexed_Primitive 4 ", 0) == 0;
    if (two_sided) {
      EXPECT_EQ(draws, 1u);
      EXPECT_EQ(Count("Set_Render_State 185 1"), 1u); // both faces at once
      EXPECT_EQ(Count("Set_Render_State 188 8"), 1u); // back faces DECR
      EXPECT_LT(Index("Set_Render_State 22 1"), Index("Draw_Indexed_Primitive", 0) + 1);
    } else {
      EXPECT_EQ(draws, 2u);
      EXPECT_EQ(Count("Set_Render_State 185 1"), 0u);
      // Between the two draws the back faces are drawn, counting down.
      const std::size_t first = Index(calls_[Index("Set_Render_State 55 7", stencil_on) + 0]);
      const std::size_t cull_cw = Index("Set_Render_State 22 2", first);
      EXPECT_LT(Index("Set_Render_State 55 8", cull_cw), calls_.size());
    }
    // Then the darkening quad: only where the count is at least 1, clearing it as it goes.
    const std::size_t quad = Index("Draw_Primitive 5 0 2");
    ASSERT_LT(quad, calls_.size());
    EXPECT_LT(Index("Set_Render_State 56 4"), quad); // LESSEQUAL
    EXPECT_LT(Index("Set_Render_State 55 2"), quad); // pass ZERO
    EXPECT_LT(Index("Set_Render_State 7 0"), quad);  // z-buffer off over the screen
    EXPECT_EQ(device_->Get_Render_State(GPU_RS_STENCILENABLE), 0u);
    EXPECT_EQ(device_->Get_Render_State(GPU_RS_ZENABLE), 1u);
    EXPECT_EQ(device_->Get_Render_State(GPU_RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(device_->Get_Render_State(GPU_RS_CULLMODE), static_cast<std::uint32_t>(GPU_CULL_CCW));
    box_.Destroy();
    D3DShadow.DeleteDeviceObjects();
  }
}

TEST_F(Shadow_Test, NothingIsDrawnWithShadowsOffADimSunNoStructureOnScreenOrADeviceWithoutStencil) {
  Start(device_.get());
  std::string model = Box_Model({-1, -1, -1}, {1, 1, 1}, 1, 1, 1);
  ASSERT_EQ(box_.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
  Render_Record r = Caster(&box_, &world_);
  struct Case {
    const char *what;
    std::uint8_t shadows;
    float sun; // the sun's intensity is (r + g + b) x 0.075
    std::uint32_t stencil_bits;
    int receivers; // structures on screen
    bool drawn;
  } cases[] = {
      {"on", 1, 1.0f, 8, 1, true},
      {"shadows off", 0, 1.0f, 8, 1, false},
      {"sun below 0.019", 1, 0.018f / 0.225f, 8, 1, false},
      {"sun just above", 1, 0.021f / 0.225f, 8, 1, true},
      {"no stencil", 1, 1.0f, 0, 1, false},
      {"nothing to fall on", 1, 1.0f, 8, 0, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    D3DGlobals.shadows = k.shadows;
    D3DBricks.shadow_receivers = k.receivers;
    Sun_Light({1, 0, 1}, k.sun);
    config_.caps.stencil_bits = k.stencil_bits;
    ASSERT_EQ(D3DShadow.InitDeviceObjects(device_.get()), 1);
    ASSERT_EQ(D3DShadow.RestoreDeviceObjects(device_.get(), 800, 600), 1);
    calls_.clear();
    ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);
    EXPECT_EQ(Count("Set_Render_State 52 1") > 0, k.drawn);
  }
}

// Each light's volumes reach the device together, in world space, just before that light's darkening:
// one draw a light (two without two-sided stencil), whatever the number of casters.
TEST_F(Shadow_Test, EachLightsVolumesAreCountedInOneDrawBeforeItsDarkening) {
  std::string model = Box_Model({-1, -1, -1}, {1, 1, 1}, 1, 1, 1);
  const Gpu_Matrix worlds[3] = {Mat_Translation(-5, 0, 0), Mat_Translation(0, 0, 0), Mat_Translation(5, 2, 0)};
  for (bool two_sided : {true, false}) {
    SCOPED_TRACE(two_sided);
    config_.caps.two_sided_stencil = two_sided;
    Start(device_.get());
    ASSERT_EQ(box_.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
    Sun_Light({1, 0, 1}, 0.1f);
    Gpu_Light lamp{};
    lamp.type = GPU_LIGHT_POINT;
    lamp.diffuse = {1, 1, 1, 1};
    lamp.position = {0, 0, -10};
    lamp.range = 100.0f;
    D3DLights.Add_Light(1, lamp);
    D3DLights.slots[1].casts_shadow = 1;
    D3DLights.shadow_casters = 2;
    D3DSun.colour[0] = D3DSun.colour[1] = D3DSun.colour[2] = 0.02f;
    Render_Record records[3] = {Caster(&box_, &worlds[0]), Caster(&box_, &worlds[1]), Caster(&box_, &worlds[2])};
    for (Render_Record &r : records) {
      r.x = r.world->m[3][0];
      r.y = r.world->m[3][1];
    }
    calls_.clear();
    const std::uint64_t before = D3DShadow.volumes_drawn;
    ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), records, 3), 1);
    EXPECT_EQ(D3DShadow.volumes_drawn - before, 6u);
    std::vector<std::size_t> volumes, quads;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      if (calls_[i].rfind("Draw_Indexed_Primitive 4 ", 0) == 0) volumes.push_back(i);
      if (calls_[i] == "Draw_Primitive 5 0 2") quads.push_back(i);
    }
    ASSERT_EQ(quads.size(), 2u);
    ASSERT_EQ(volumes.size(), two_sided ? 2u : 4u);
    // The sun's volumes, its darkening, then the lamp's volumes and its darkening.
    EXPECT_LT(volumes[volumes.size() / 2 - 1], quads[0]);
    EXPECT_GT(volumes[volumes.size() / 2], quads[0]);
    EXPECT_LT(volumes.back(), quads[1]);
    // Three boxes each show the sun an outline of six edges, six walls of two triangles: all in one draw
    // (no model here says how deep the scene goes, so the walls run their full length, unclosed).
    EXPECT_EQ(calls_[volumes[0]], "Draw_Indexed_Primitive 4 0 0 72 0 36");
    EXPECT_EQ(device_->Get_Render_State(GPU_RS_STENCILENABLE), 0u);
    D3DLights.Free_All(nullptr, true);
    box_.Destroy();
    D3DShadow.DeleteDeviceObjects();
  }
}

TEST_F(Shadow_Test, AModelOverTheFaceLimitIsRefusedOnceAndTheOthersStillCast) {
  Start(device_.get());
  std::string big = Many_Faces_Model(static_cast<int>(MAX_SHADOW_FACES));
  CD3DFile_Mesh huge;
  ASSERT_EQ(huge.Create_From_Memory(device_.get(), big.data(), big.size()), GPU_OK);
  ASSERT_EQ(huge.System_Mesh()->Face_Count(), MAX_SHADOW_FACES);
  std::string model = Box_Model({-1, -1, -1}, {1, 1, 1}, 1, 1, 1);
  ASSERT_EQ(box_.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
  Render_Record records[2] = {Caster(&huge, &world_), Caster(&box_, &world_)};
  for (int frame = 0; frame < 3; ++frame) {
    const std::uint64_t before = D3DShadow.volumes_drawn;
    EXPECT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), records, 2), 1);
    EXPECT_EQ(D3DShadow.volumes_drawn - before, 1u) << "frame " << frame;
  }
  const std::string log = Log_Text();
  const std::string text = "ShadowVolume::BuildFromMesh - dwNumFaces (11000) >= MAX_SHADOW_FACES (11000)";
  EXPECT_NE(log.find(text), std::string::npos);
  EXPECT_EQ(log.find(text), log.rfind(text)) << "reported once";
}

// A game-folder change loads the models again, and a healthy one may then sit where a refused one was:
// here the very same object. It casts; the refusal went with the old model.
TEST_F(Shadow_Test, AHealthyModelLoadedWhereARefusedOneWasCasts) {
  Start(device_.get());
  CD3DFile_Mesh model;
  const std::string big = Many_Faces_Model(static_cast<int>(MAX_SHADOW_FACES));
  ASSERT_EQ(model.Create_From_Memory(device_.get(), big.data(), big.size()), GPU_OK);
  Render_Record r = Caster(&model, &world_);
  std::uint64_t before = D3DShadow.volumes_drawn;
  ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);
  ASSERT_EQ(D3DShadow.volumes_drawn, before) << "the big model is refused";

  const std::string box = Box_Model({-1, -1, -1}, {1, 1, 1}, 1, 1, 1);
  ASSERT_EQ(model.Create_From_Memory(device_.get(), box.data(), box.size()), GPU_OK);
  before = D3DShadow.volumes_drawn;
  ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);
  EXPECT_EQ(D3DShadow.volumes_drawn - before, 1u) << "the box in its place casts";
  model.Destroy();
}

TEST_F(Shadow_Test, TheSunsVolumeIsKeptPerOwnerRebuiltAfterATurnAndFreedWithItsOwner) {
  Start(device_.get());
  std::string model = Box_Model({-1, -1, -1}, {1, 1, 1}, 1, 1, 1);
  ASSERT_EQ(box_.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
  const std::uint64_t heap = R3AVuzi.malloc_total;
  Shadow_Edge_Cache cache{};
  cache.wanted = 1;
  Render_Record r = Caster(&box_, &world_, &cache);
  ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);
  ASSERT_EQ(cache.populated, 1);
  // Lit from (1, 0, 1) the box shows two faces to the sun: an outline of six edges, six walls.
  EXPECT_EQ(cache.edge_count, 12u);
  EXPECT_EQ(cache.vertex_count, 36u);
  std::vector<Vec3> first(cache.vertices, cache.vertices + cache.vertex_count);
  EXPECT_GT(R3AVuzi.malloc_total, heap);

  // While the owner keeps still the kept volume is drawn as it is, whatever the world matrix says.
  Gpu_Matrix turned = Mat_Rotation_Y(0.7f);
  r.world = &turned;
  ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), D3DShadow.volume->vertices, Same));

  // Turned, the owner lets its volume go and the next frame builds the new outline.
  ASSERT_EQ(D3DShadow.Cleanup_Edge_List(&cache), 1);
  EXPECT_EQ(cache.populated, 0);
  EXPECT_EQ(cache.wanted, 1);
  EXPECT_EQ(R3AVuzi.malloc_total, heap);
  ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);
  ASSERT_EQ(cache.populated, 1);
  EXPECT_FALSE(std::equal(first.begin(), first.end(), cache.vertices, Same));

  // A structure that goes takes its kept volume with it.
  ASSERT_EQ(D3DShadow.Cleanup_Edge_List(&cache), 1);
  ASSERT_EQ(D3DBricks.Create_Reservoir(2), 1);
  const std::uint64_t with_reservoir = R3AVuzi.malloc_total;
  Brick_Record brick{};
  brick.light_slot = -1;
  brick.shadow_edge_list.wanted = 1;
  ASSERT_EQ(D3DBricks.Enqueue_Brick(brick), 1);
  Render_Record b = Caster(&box_, &world_, &D3DBricks.tail->shadow_edge_list);
  ASSERT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &b, 1), 1);
  ASSERT_EQ(D3DBricks.tail->shadow_edge_list.populated, 1);
  EXPECT_GT(R3AVuzi.malloc_total, with_reservoir);
  ASSERT_EQ(D3DBricks.Dequeue_Brick(D3DBricks.tail), 1);
  EXPECT_EQ(R3AVuzi.malloc_total, with_reservoir);
  D3DBricks.Cleanup();
}

// A structure keeps the outline a lamp gives it too: drawn as kept while both stay put, built again when
// either moves, and let go with the structure.
TEST_F(Shadow_Test, ALampsOutlineIsKeptPerOwnerRebuiltWhenTheLampOrTheOwnerMovesAndFreedWithItsOwner) {
  Start(device_.get());
  std::string model = Box_Model({-1, -1, -1}, {1, 1, 1}, 1, 1, 1);
  ASSERT_EQ(box_.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
  Sun_Light({1, 0, 1}, 0.1f);
  D3DSun.colour[0] = D3DSun.colour[1] = D3DSun.colour[2] = 0.02f;
  auto lamp_at = [](Vec3 at) {
    Gpu_Light lamp{};
    lamp.type = GPU_LIGHT_POINT;
    lamp.diffuse = {1, 1, 1, 1};
    lamp.position = {at.x, at.y, at.z};
    lamp.range = 100.0f;
    D3DLights.Add_Light(1, lamp);
    D3DLights.slots[1].casts_shadow = 1;
    D3DLights.shadow_casters = 2;
  };
  lamp_at({3, 0, -10});
  Shadow_Edge_Cache cache{};
  cache.wanted = 1;
  Gpu_Matrix world = Mat_Identity();
  Render_Record r = Caster(&box_, &world, &cache);
  // What one frame sends the device for the lamp (its batch is the last drawn: the corners its draw
  // names, read back from the batch's buffer), and what the frame built and reused.
  struct Frame {
    std::vector<Vec3> corners;
    std::uint64_t built, reused;
  };
  auto frame = [&](Shadow_Edge_Cache *slot) {
    r.edge_list_slot = slot;
    const std::uint64_t built = D3DShadow.light_outlines_built, reused = D3DShadow.light_outlines_reused;
    calls_.clear();
    EXPECT_EQ(D3DShadow.Render_Opaque_Shadows(device_.get(), device_->Get_Caps(), &r, 1), 1);
    EXPECT_EQ(D3DShadow.volumes_drawn % 2, 0u) << "the sun's volume and the lamp's";
    unsigned type = 0, min_index = 0, corners = 0, start = 0, count = 0;
    int base = 0;
    for (const std::string &c : calls_)
      std::sscanf(c.c_str(), "Draw_Indexed_Primitive %u %d %u %u %u %u", &type, &base, &min_index, &corners, &start,
                  &count);
    Frame f{{}, D3DShadow.light_outlines_built - built, D3DShadow.light_outlines_reused - reused};
    void *p = nullptr;
    if (corners && !Gpu_Failed(D3DShadow.batch_vertex_buffer->Lock(0, corners * sizeof(Vec3), &p, 0))) {
      f.corners.assign(static_cast<const Vec3 *>(p), static_cast<const Vec3 *>(p) + corners);
      D3DShadow.batch_vertex_buffer->Unlock();
    }
    return f;
  };
  auto same = [](const Frame &a, const Frame &b) {
    return a.corners.size() == b.corners.size() &&
           std::equal(a.corners.begin(), a.corners.end(), b.corners.begin(), Same);
  };
  const Frame unkept = frame(nullptr);
  const Frame first = frame(&cache), second = frame(&cache);
  EXPECT_EQ(first.built, 1u);
  EXPECT_EQ(first.reused, 0u);
  EXPECT_EQ(second.built, 0u);
  EXPECT_EQ(second.reused, 1u);
  ASSERT_FALSE(unkept.corners.empty());
  EXPECT_TRUE(same(unkept, first));
  EXPECT_TRUE(same(first, second)) << "a kept outline draws what a built one does";
  EXPECT_EQ(Shadow::Owners_With_Light_Outlines(), 1u);

  // The owner moves (nobody tells the cache: only the sun's kept volume waits for that), then the lamp.
  world = Mat_Translation(0, 4, 0);
  r.y = 4;
  const Frame moved = frame(&cache);
  EXPECT_EQ(moved.built, 1u);
  EXPECT_FALSE(same(moved, second));
  EXPECT_TRUE(same(moved, frame(nullptr)));
  lamp_at({-6, 0, -10});
  const Frame lamp_moved = frame(&cache);
  EXPECT_EQ(lamp_moved.built, 1u);
  EXPECT_FALSE(same(lamp_moved, moved));
  EXPECT_TRUE(same(lamp_moved, frame(nullptr)));
  EXPECT_EQ(frame(&cache).reused, 1u);

  // Gone (or turned), the owner lets its outlines go with its sun volume.
  ASSERT_EQ(D3DShadow.Cleanup_Edge_List(&cache), 1);
  EXPECT_EQ(Shadow::Owners_With_Light_Outlines(), 0u);
  EXPECT_EQ(frame(&cache).built, 1u);
  ASSERT_EQ(D3DBricks.Create_Reservoir(2), 1);
  Brick_Record brick{};
  brick.light_slot = -1;
  brick.shadow_edge_list.wanted = 1;
  ASSERT_EQ(D3DBricks.Enqueue_Brick(brick), 1);
  EXPECT_EQ(frame(&D3DBricks.tail->shadow_edge_list).built, 1u);
  EXPECT_EQ(Shadow::Owners_With_Light_Outlines(), 2u);
  ASSERT_EQ(D3DBricks.Dequeue_Brick(D3DBricks.tail), 1);
  EXPECT_EQ(Shadow::Owners_With_Light_Outlines(), 1u);
  ASSERT_EQ(D3DShadow.Cleanup_Edge_List(&cache), 1);
  EXPECT_EQ(Shadow::Owners_With_Light_Outlines(), 0u);
  D3DBricks.Cleanup();
}

// ------------------------------------------------------------------------------------------ on OpenGL

class Shadow_Image : public Gl_Scene_Test {
protected:
  static constexpr int kSize = 64;
  void SetUp() override {
    Graphics_Test::SetUp();
    Open_Gl("shadow", kSize);
    if (IsSkipped()) return;
    D3DGlobals.shadows = 1;
    D3DBomber.fly_in = 0;
    D3DBricks.shadow_receivers = 1;
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DRender.InitDeviceObjects(gl_.get()), 1);
    ASSERT_EQ(D3DShadow.One_Time_Init(), 1);
    ASSERT_EQ(D3DShadow.InitDeviceObjects(gl_.get()), 1);
    ASSERT_EQ(D3DShadow.RestoreDeviceObjects(gl_.get(), kSize, kSize), 1);
    D3DRender.Clear_Queues();
  }
  void TearDown() override {
    D3DRender.DeleteDeviceObjects();
    D3DRender.Cleanup();
    D3DShadow.DeleteDeviceObjects();
    D3DShadow.Cleanup();
    D3DLights.Free_All(nullptr, true);
    cube_.Destroy();
    floor_.Destroy();
    Close_Gl();
    Graphics_Test::TearDown();
  }
  // A cube of the given half size at the origin over a wide floor, lit, seen from in front.
  void Load_Cube_Over_Floor(float half) {
    Gpu_Device *d = gl_.get();
    d->Set_Render_State(GPU_RS_ZENABLE, 1);
    d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
    d->Set_Render_State(GPU_RS_LIGHTING, 1);
    std::string cube = Box_Model({-half, -half, -half}, {half, half, half}, 1, 0.2f, 0.2f);
    std::string floor = Box_Model({-40, -40, 10}, {40, 40, 11}, 1, 1, 1);
    ASSERT_EQ(cube_.Create_From_Memory(d, cube.data(), cube.size()), GPU_OK);
    ASSERT_EQ(cube_.Restore(d), GPU_OK);
    ASSERT_EQ(floor_.Create_From_Memory(d, floor.data(), floor.size()), GPU_OK);
    ASSERT_EQ(floor_.Restore(d), GPU_OK);
    D3DCamera.Set_View_And_Apply(d, {0, 0, -25}, {0, 0, 1}, {0, 1, 0});
    D3DCamera.On_Window_Resize(d);
  }
  // One frame of what is queued, through every pass, read back.
  void Draw_Queued(std::vector<std::uint8_t> &picture) {
    Gpu_Device *d = gl_.get();
    ASSERT_EQ(D3DRender.Frame_Move(d, 0.01f), 1);
    ASSERT_EQ(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF000000u, 1.0f, 0), GPU_OK);
    ASSERT_EQ(d->Begin_Scene(), GPU_OK);
    ASSERT_EQ(D3DRender.Render_Passes(d, d->Get_Caps()), 1);
    ASSERT_EQ(d->End_Scene(), GPU_OK);
    std::uint32_t w, h;
    ASSERT_TRUE(d->Read_Render_Target(picture, w, h));
  }
  float Grey(int x, int y) const {
    const std::uint8_t *p = &pixels_[(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4];
    return (p[0] + p[1] + p[2]) / (3.0f * 255.0f);
  }
  CD3DFile_Mesh cube_, floor_;
  std::vector<std::uint8_t> pixels_;
};

TEST_F(Shadow_Image, ACubeDarkensTheFloorBehindItAwayFromTheSunAndNowhereElse) {
  Gpu_Device *d = gl_.get();
  ASSERT_NO_FATAL_FAILURE(Load_Cube_Over_Floor(4));
  // The sun shines across to +x as well as into the scene.
  Sun_Light({1, 0, 1});
  ASSERT_EQ(D3DLights.Frame_Move(d, 0.0f), 1);

  Gpu_Matrix world = Mat_Identity();
  Vec3 lo{-4, -4, -4}, hi{4, 4, 4}, floor_lo{-40, -40, 10}, floor_hi{40, 40, 11};
  for (bool shadows : {false, true}) {
    D3DGlobals.shadows = shadows ? 1 : 0;
    D3DRender.Clear_Queues();
    D3DRender.Enqueue_Mesh({.mesh_number = 0,
                            .mesh = &floor_,
                            .world = &world,
                            .position = {0, 0, 10},
                            .box_min = &floor_lo,
                            .box_max = &floor_hi,
                            .fog_start = 1,
                            .fog_end = 2});
    D3DRender.Enqueue_Mesh({.mesh_number = 1,
                            .mesh = &cube_,
                            .world = &world,
                            .box_min = &lo,
                            .box_max = &hi,
                            .shadow = 1,
                            .fog_start = 1,
                            .fog_end = 2});
    ASSERT_NO_FATAL_FAILURE(Draw_Queued(pixels_));
    // Floor x maps to pixel 32 + 32 x / 35. The shadow lies on the floor from x = 6 to 18 (hidden up to
    // about x = 5 by the cube), between y = -4 and 4.
    const float shade = Grey(45, 32), lit_other_side = Grey(19, 32), lit_above = Grey(45, 12);
    EXPECT_NEAR(lit_other_side, lit_above, 0.02f);
    if (shadows) {
      // The sun's white light gives an intensity of 0.2: a fifth of the light is taken.
      EXPECT_NEAR(shade, lit_other_side * 0.8f, 0.03f);
    } else {
      EXPECT_NEAR(shade, lit_other_side, 0.02f);
    }
    EXPECT_GT(lit_other_side, 0.5f);
  }
}

// The darkening is laid over the volumes' screen rectangle rather than the whole screen: two cubes'
// shadows, from the sun and from a lamp, darken exactly the pixels the full-screen quad darkens.
TEST_F(Shadow_Image, TheDarkeningOverTheVolumesAloneDarkensWhatTheWholeScreenQuadDoes) {
  Gpu_Device *d = gl_.get();
  ASSERT_NO_FATAL_FAILURE(Load_Cube_Over_Floor(3));
  Sun_Light({1, 0.5f, 1});
  Gpu_Light lamp{};
  lamp.type = GPU_LIGHT_POINT;
  lamp.diffuse = {1, 1, 1, 1};
  lamp.position = {-12, 4, -12};
  lamp.range = 200.0f;
  D3DLights.Add_Light(1, lamp);
  D3DLights.slots[1].casts_shadow = 1;
  ASSERT_EQ(D3DLights.Frame_Move(d, 0.0f), 1);
  ASSERT_EQ(D3DLights.shadow_casters, 2);
  D3DSun.colour[0] = D3DSun.colour[1] = D3DSun.colour[2] = 0.02f; // dim, so that the lamp casts too

  const Gpu_Matrix floor_world = Mat_Identity();
  const Gpu_Matrix worlds[2] = {Mat_Translation(-6, -5, 0), Mat_Translation(2, 6, 2)};
  Vec3 lo[2], hi[2], floor_lo{-40, -40, 10}, floor_hi{40, 40, 11};
  for (int i = 0; i < 2; ++i) {
    lo[i] = Vec3_Transform_Coord({-3, -3, -3}, worlds[i]);
    hi[i] = Vec3_Transform_Coord({3, 3, 3}, worlds[i]);
  }
  std::vector<std::uint8_t> pictures[5];
  float widest = 0;
  Shadow_Edge_Cache caches[2]{};
  caches[0].wanted = caches[1].wanted = 1;
  const std::uint64_t reused = D3DShadow.light_outlines_reused;
  // Shadows off, on with the full quad, on with the bounded one; then twice more with cubes that keep
  // their volumes (built, then drawn as kept).
  for (int way = 0; way < 5; ++way) {
    D3DGlobals.shadows = way > 0 ? 1 : 0;
    D3DShadow.bound_darkening = way != 1 ? 1 : 0;
    Shadow_Edge_Cache *slots[2] = {way >= 3 ? &caches[0] : nullptr, way >= 3 ? &caches[1] : nullptr};
    D3DRender.Clear_Queues();
    D3DRender.Enqueue_Mesh({.mesh_number = 0,
                            .mesh = &floor_,
                            .world = &floor_world,
                            .position = {0, 0, 10},
                            .box_min = &floor_lo,
                            .box_max = &floor_hi,
                            .fog_start = 1,
                            .fog_end = 2});
    for (int i = 0; i < 2; ++i)
      D3DRender.Enqueue_Mesh({.mesh_number = 1,
                              .mesh = &cube_,
                              .world = &worlds[i],
                              .position = {worlds[i].m[3][0], worlds[i].m[3][1], worlds[i].m[3][2]},
                              .box_min = &lo[i],
                              .box_max = &hi[i],
                              .shadow = 1,
                              .edge_list_slot = slots[i],
                              .fog_start = 1,
                              .fog_end = 2});
    ASSERT_NO_FATAL_FAILURE(Draw_Queued(pictures[way]));
    if (way == 2) widest = std::max(D3DShadow.quad_right - D3DShadow.quad_left, D3DShadow.quad_bottom - D3DShadow.quad_top);
  }
  D3DShadow.bound_darkening = 1;
  std::size_t shaded = 0;
  for (std::size_t i = 0; i < pictures[0].size(); i += 4)
    shaded += pictures[0][i] != pictures[1][i] ? 1 : 0;
  EXPECT_GT(shaded, 100u) << "the scene must have shadows to compare";
  EXPECT_LT(widest, static_cast<float>(kSize)) << "the darkening was not bounded";
  EXPECT_TRUE(pictures[1] == pictures[2]);
  EXPECT_TRUE(pictures[3] == pictures[2]);
  EXPECT_TRUE(pictures[4] == pictures[2]) << "the kept volumes darken what built ones do";
  EXPECT_EQ(D3DShadow.light_outlines_reused - reused, 2u) << "the lamp's outlines were drawn as kept";
  for (Shadow_Edge_Cache &c : caches)
    D3DShadow.Cleanup_Edge_List(&c);
}

} // namespace
