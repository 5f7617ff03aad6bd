// Every generated model drawn on the real OpenGL device (software, off screen) as the mesh library lays it
// out for the vertex cache and as its file orders it, from several sides, plain and blended: the pictures
// must be the same to the byte. Reordering faces may change which of two faces at the same depth shows, and
// what a blend of a model's own overlapping faces gives.
#include "graphics/d3d_util.h"
#include "graphics/mesh.h"
#include "graphics_support.h"
#include "platform/os.h"
#include "platform/window.h"
#include "support/game_data.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "platform/gl_leak_check.h"

namespace {

constexpr int kMesh_Order_Size = 96;
constexpr std::uint32_t kMesh_Order_Clear = 0xFF102030u;

class Mesh_Order_Image : public Gl_Scene_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_TRUE(Link_Game_Data()) << "the program folder's generated data is needed";
    Open_Gl("mesh order", kMesh_Order_Size);
  }
  void TearDown() override {
    ordered_.Destroy();
    file_order_.Destroy();
    Close_Gl();
    Graphics_Test::TearDown();
  }
  void Set_Up_Device() {
    Gpu_Device *d = gl_.get();
    d->Set_Render_State(GPU_RS_ZENABLE, 1);
    d->Set_Render_State(GPU_RS_NORMALIZENORMALS, 1);
    d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
    d->Set_Render_State(GPU_RS_LIGHTING, 1);
    d->Set_Render_State(GPU_RS_AMBIENT, 0xFF303030u);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    d->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_MIPFILTER, GPU_TEXF_LINEAR);
    d->Set_Transform(GPU_TS_VIEW, Mat_Look_At_LH({0, 0, -30}, {0, 0, 0}, {0, 1, 0}));
    d->Set_Transform(GPU_TS_PROJECTION, Mat_Perspective_Fov_LH(0.8f, 1.0f, 1.0f, 200.0f));
    Gpu_Light sun{};
    sun.type = GPU_LIGHT_DIRECTIONAL;
    sun.diffuse = {1, 1, 1, 1};
    const Vec3 to = Vec3_Normalize({0.4f, -0.5f, 1.0f});
    sun.direction = {to.x, to.y, to.z};
    d->Set_Light(0, sun);
    d->Light_Enable(0, true);
  }
  // The model turned and scaled so that its largest side is 20 units, centred on the origin.
  static Gpu_Matrix Fit(const Mesh_Data &m, float yaw, float pitch) {
    Vec3 lo, hi;
    Compute_Bounding_Box(m.vertices.data(), m.vertex_count, m.stride, lo, hi);
    const float side = std::fmax(1e-3f, std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z)));
    const Vec3 centre = Vec3_Scale(Vec3_Add(lo, hi), 0.5f);
    Gpu_Matrix world = Mat_Translation(-centre.x, -centre.y, -centre.z);
    world = Mat_Multiply(world, Mat_Scaling(20.0f / side, 20.0f / side, 20.0f / side));
    return Mat_Multiply(world, Mat_Multiply(Mat_Rotation_Y(yaw), Mat_Rotation_X(pitch)));
  }
  std::vector<std::uint8_t> Draw(CD3DFile_Mesh &mesh, const Gpu_Matrix &world, bool blended) {
    Gpu_Device *d = gl_.get();
    d->Set_Transform(GPU_TS_WORLD, world);
    d->Set_Render_State(GPU_RS_ALPHABLENDENABLE, blended ? 1u : 0u);
    d->Set_Render_State(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
    d->Set_Render_State(GPU_RS_DESTBLEND, GPU_BLEND_ONE);
    EXPECT_EQ(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, kMesh_Order_Clear, 1.0f, 0), GPU_OK);
    EXPECT_EQ(d->Begin_Scene(), GPU_OK);
    EXPECT_EQ(mesh.Render(d, true, true), GPU_OK);
    EXPECT_EQ(d->End_Scene(), GPU_OK);
    std::vector<std::uint8_t> pixels;
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(d->Read_Render_Target(pixels, w, h));
    return pixels;
  }

  CD3DFile_Mesh ordered_, file_order_;
};

TEST_F(Mesh_Order_Image, EveryModelDrawsTheSamePictureInTheCachesOrderAsInTheFilesOrder) {
  Gpu_Device *d = gl_.get();
  Set_Up_Device();
  const struct {
    float yaw, pitch;
  } views[] = {{0.6f, -0.45f}, {2.5f, 0.9f}, {-1.9f, 2.6f}};
  std::set<std::string> seen;
  int models = 0, drawn = 0, reordered = 0;
  for (const char *name : MESH_FILE_NAMES) {
    if (!seen.insert(name).second) continue; // the spare slots load one file again
    ++models;
    // The library's own path, and the same file straight from the reader.
    ASSERT_EQ(ordered_.Create(d, name), GPU_OK) << name;
    std::string bytes, error;
    ASSERT_TRUE(Os_Read_File(Os_Path(name).c_str(), bytes)) << name;
    Mesh_Data as_read;
    ASSERT_TRUE(Mesh_Load_X(bytes.data(), bytes.size(), as_read, error)) << name << ": " << error;
    ASSERT_EQ(file_order_.Create_From_Data(d, std::move(as_read)), GPU_OK) << name;
    // The cache's order lives in memory only until the device has it.
    const Mesh_Data &m = *ordered_.System_Mesh();
    ASSERT_EQ(m.draw_indices.size(), m.indices.size() * 2) << name << " was not laid out for the cache";
    if (!std::equal(m.indices.begin(), m.indices.end(), m.draw_indices.begin())) ++reordered;
    ASSERT_EQ(ordered_.Restore(d), GPU_OK) << name;
    ASSERT_EQ(file_order_.Restore(d), GPU_OK) << name;
    bool any_drawn = false;
    for (const auto &view : views)
      for (bool blended : {false, true}) {
        const Gpu_Matrix world = Fit(m, view.yaw, view.pitch);
        const std::vector<std::uint8_t> a = Draw(ordered_, world, blended), b = Draw(file_order_, world, blended);
        ASSERT_EQ(a.size(), b.size());
        int differ = 0;
        for (std::size_t i = 0; i < a.size(); i += 4) {
          if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++differ;
          const std::uint32_t bgr = a[i] | a[i + 1] << 8 | a[i + 2] << 16;
          if (bgr != (kMesh_Order_Clear & 0xFFFFFFu)) any_drawn = true;
        }
        EXPECT_EQ(differ, 0) << name << " yaw " << view.yaw << (blended ? " blended" : " plain");
      }
    drawn += any_drawn ? 1 : 0;
    ordered_.Destroy();
    file_order_.Destroy();
  }
  EXPECT_EQ(drawn, models) << "every model shows in some view";
  EXPECT_GT(reordered, models * 3 / 4) << "most models' device order differs from the file's";
}

// A textured, lit model keeps its whole vertices on the device only: the picture after a device reset
// (which returns every state to its start) is the picture before it, to the byte.
TEST_F(Mesh_Order_Image, AModelDrawsTheSamePictureAfterAResetWithOnlyItsPositionsInMemory) {
  Gpu_Device *d = gl_.get();
  Set_Up_Device();
  const char *name = MESH_FILE_NAMES[0];
  ASSERT_EQ(ordered_.Create(d, name), GPU_OK) << name;
  ASSERT_GE(ordered_.Vertex_Size(), 24u) << name << " has normals to light it by";
  ASSERT_EQ(ordered_.Restore(d), GPU_OK);
  ASSERT_FALSE(ordered_.Whole_In_Memory());
  const Gpu_Matrix world = Fit(*ordered_.System_Mesh(), 0.6f, -0.45f);
  const std::vector<std::uint8_t> before = Draw(ordered_, world, false);

  ASSERT_EQ(ordered_.Invalidate(), GPU_OK);
  Gpu_Present_Params p;
  p.back_buffer_width = p.back_buffer_height = kMesh_Order_Size;
  ASSERT_EQ(d->Reset(p), GPU_OK);
  ASSERT_EQ(ordered_.Restore(d), GPU_OK);
  Set_Up_Device();
  const std::vector<std::uint8_t> after = Draw(ordered_, world, false);
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(before == after);
  int lit = 0;
  for (std::size_t i = 0; i + 2 < before.size(); i += 4)
    lit += (before[i] | before[i + 1] << 8 | before[i + 2] << 16) != (kMesh_Order_Clear & 0xFFFFFFu);
  EXPECT_GT(lit, kMesh_Order_Size * kMesh_Order_Size / 20) << "the model shows";
}

} // namespace
