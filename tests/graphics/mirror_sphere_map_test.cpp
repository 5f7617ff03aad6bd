// The mirror pass and the chrome ship: what they ask of the recording device, how they give up on a
// device that cannot run them, and on the real OpenGL device what the mirror's texture and the chrome
// ship show.
#include "graphics/camera.h"
#include "graphics/d3d_util.h"
#include "graphics/freakout.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/mirror.h"
#include "graphics/render.h"
#include "graphics/sphere_map.h"
#include "graphics/texture.h"
#include "graphics_support.h"

#include <cmath>

namespace {

// Tests two reflection effects in two ways: on a recording device, by the order of calls, the
// flags and the log, and on OpenGL, by the pixels read back. For the mirror, RestoreDeviceObjects
// makes the texture, Set_Plane reports the glass for a frame, and Render uses up that report. The
// chrome ship goes through One_Time_Init, InitDeviceObjects and, when it is drawn,
// RestoreDeviceObjects and Render. The effects, the camera and the render queues are shared
// objects rather than members of a fixture, so the fixtures prepare them on entry and release
// their device objects on exit.
const Vec3 kMirror_Min{-10, -10, 10}, kMirror_Max{10, 10, 10.01f};

// A white box, untextured and without normals to light: it shows as it is with lighting off.
std::string White_Box(float h) {
  // h is half the side and must be positive: the minus signs are literal text, so a negative h
  // would give "--". One decimal is kept, so 3.04 becomes 3.0. snprintf cuts a text that is too
  // long instead of overrunning the buffer.
  char text[1024];
  // The one argument h fills every numbered %1$ place. The bits of a vertex's index give its
  // signs: bit 0 is +x, bit 1 is +y and bit 2 is +z, so vertex 5 is (+h, -h, +h). The face list
  // below relies on this order.
  std::snprintf(text, sizeof text,
                "xof 0303txt 0032\nMesh W {\n 8;\n"
                "-%1$.1f;-%1$.1f;-%1$.1f;, %1$.1f;-%1$.1f;-%1$.1f;, -%1$.1f;%1$.1f;-%1$.1f;, %1$.1f;%1$.1f;-%1$.1f;,\n"
                "-%1$.1f;-%1$.1f;%1$.1f;, %1$.1f;-%1$.1f;%1$.1f;, -%1$.1f;%1$.1f;%1$.1f;, %1$.1f;%1$.1f;%1$.1f;;\n"
                " 12;\n 3;0,2,1;, 3;1,2,3;, 3;4,5,6;, 3;5,7,6;, 3;0,4,2;, 3;2,4,6;,\n"
                " 3;1,3,5;, 3;3,7,5;, 3;0,1,4;, 3;1,5,4;, 3;2,6,3;, 3;3,6,7;;\n"
                " MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; "
                "1.0;1.0;1.0;; } }\n}\n",
                h);
  return text;
}

// Puts the shared mirror, freakout, queues and camera into a known state before each test. This
// matters because one test leaves the mirror's enabled at 0 and another sets the freakout going.
class Mirror_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    D3DRender.Clear_Queues();
    D3DMirror.enabled = 1;
    D3DMirror.present = 1;
    D3DFreakout.active = 0;
    // The eye stands at z -25 looking along +z, so the glass at z 10 is in front of it and faces
    // it with its normal of -z.
    D3DCamera.Set_View_And_Apply(device_.get(), {0, 0, -25}, {0, 0, 1}, {0, 1, 0});
    D3DCamera.On_Window_Resize(device_.get());
  }
  void TearDown() override {
    D3DMirror.InvalidateDeviceObjects();
    Graphics_Test::TearDown();
  }
  // Gives the position of the first recorded call that begins with the text, or calls_.size() when
  // there is none. A short text such as "Set_Render_Target" therefore matches a switch to any
  // target.
  std::size_t Index(const std::string &call) {
    for (std::size_t i = 0; i < calls_.size(); ++i)
      if (calls_[i].rfind(call, 0) == 0) return i;
    return calls_.size();
  }
};

TEST_F(Mirror_Test, TheReflectionIsDrawnIntoItsTextureFromBehindTheGlassAndTheCameraComesBack) {
  ASSERT_EQ(D3DMirror.RestoreDeviceObjects(device_.get(), GPU_FMT_D24S8), 1);
  ASSERT_NE(D3DMirror.mirror_texture, nullptr);
  EXPECT_EQ(D3DMirror.mirror_texture->Level_Desc(0).width, MIRROR_SIZE);
  const Gpu_Matrix view = D3DCamera.view, projection = D3DCamera.projection;
  const Vec3 eye = D3DCamera.eye;

  // Not reported this frame: nothing is drawn.
  calls_.clear();
  ASSERT_EQ(D3DMirror.Render(device_.get(), 0.5f, 0.0f, 0.0f, 1.0f), 1);
  EXPECT_EQ(Index("Set_Render_Target"), calls_.size());

  // Without a fresh report Render draws nothing, as just shown, so every Render below that should
  // get past this check has its own Set_Plane before it.
  ASSERT_EQ(D3DMirror.Set_Plane(kMirror_Min, kMirror_Max, {0, 0, -1}, 20.0f), 1);
  calls_.clear();
  ASSERT_EQ(D3DMirror.Render(device_.get(), 0.5f, 0.0f, 0.0f, 1.0f), 1);
  // The clear colour follows from Render's arguments: red 0.5 of 255 is 127, or 7F, with green and
  // blue 0 and alpha FF.
  const std::size_t to_texture = Index("Set_Render_Target texture"), begin = Index("Begin_Scene"),
                    clear = Index("Clear 3 FF7F0000"), fog = Index("Set_Render_State 28 1"), end = Index("End_Scene"),
                    back = Index("Set_Render_Target back buffer");
  // The chain also proves that each call was made: a missing one has the index calls_.size(),
  // which can't be less than the next index, and the last comparison covers the switch back.
  EXPECT_LT(to_texture, begin);
  EXPECT_LT(begin, clear);
  EXPECT_LT(clear, fog); // the reflected passes draw with fog
  EXPECT_LT(fog, end);
  EXPECT_LT(end, back);
  EXPECT_LT(back, calls_.size());
  EXPECT_EQ(D3DMirror.seen, 0);
  // The glass is 20 wide and 20 high, so its aspect is 1.
  EXPECT_FLOAT_EQ(D3DMirror.aspect, 1.0f);
  EXPECT_EQ(D3DRender.reflecting, 0);
  // Compared byte for byte, so a matrix rebuilt with slightly different rounding would fail. Both
  // the camera's own copy and the device's transform must come back, or the main view would be
  // drawn from the mirror's eye.
  EXPECT_EQ(std::memcmp(&D3DCamera.view, &view, sizeof view), 0);
  EXPECT_EQ(std::memcmp(&D3DCamera.projection, &projection, sizeof projection), 0);
  EXPECT_EQ(std::memcmp(&device_->Get_Transform(GPU_TS_VIEW), &view, sizeof view), 0);
  EXPECT_EQ(std::memcmp(&device_->Get_Transform(GPU_TS_PROJECTION), &projection, sizeof projection), 0);
  EXPECT_FLOAT_EQ(D3DCamera.eye.z, eye.z);

  // A mirror standing on its edge (deeper than it is high) places no camera of its own.
  ASSERT_EQ(D3DMirror.Set_Plane({-1, -1, 0}, {1, 1, 5}, {0, 0, -1}, 20.0f), 1);
  // This glass is 2 high and 5 deep. The call still returns 1, and the view stays as it was.
  ASSERT_EQ(D3DMirror.Set_Camera_Position(device_.get()), 1);
  EXPECT_EQ(std::memcmp(&D3DCamera.view, &view, sizeof view), 0);
  ASSERT_EQ(D3DMirror.Set_Plane(kMirror_Min, kMirror_Max, {0, 0, -1}, 20.0f), 1);
  ASSERT_EQ(D3DMirror.Set_Camera_Position(device_.get()), 1);
  // The eye is now 10 units behind the glass at z 10. The pane reaches 10 units to each side of
  // its centre, so it fills a view of 90 degrees.
  EXPECT_FLOAT_EQ(D3DCamera.eye.z, 20.0f);
  // Set_Camera_Position leaves the camera behind the glass when called on its own; only Render
  // puts it back, so the test does so here.
  D3DCamera.Set_View_And_Apply(device_.get(), {0, 0, -25}, {0, 0, 1}, {0, 1, 0});

  // While the freakout turns the view the mirror stops it and draws no reflection.
  D3DFreakout.active = 1;
  // The glass is reported here so that the missing reflection is due to the freakout and not to a
  // missing report.
  ASSERT_EQ(D3DMirror.Set_Plane(kMirror_Min, kMirror_Max, {0, 0, -1}, 20.0f), 1);
  calls_.clear();
  ASSERT_EQ(D3DMirror.Render(device_.get(), 0.5f, 0.0f, 0.0f, 1.0f), 1);
  EXPECT_EQ(D3DFreakout.active, 0);
  EXPECT_EQ(Index("Set_Render_Target"), calls_.size());
}

TEST_F(Mirror_Test, ObjectsBehindTheGlassAreLeftOutOfTheReflection) {
  ASSERT_EQ(D3DMirror.Set_Plane(kMirror_Min, kMirror_Max, {0, 0, -1}, 20.0f), 1);
  // The normal points to -z from z 10, so the box at z 0 to 2 is on the reflecting side and the
  // one at z 12 to 14 is behind it.
  EXPECT_TRUE(D3DMirror.Is_Visible({-1, -1, 0}, {1, 1, 2}));
  EXPECT_FALSE(D3DMirror.Is_Visible({-1, -1, 12}, {1, 1, 14}));
}

TEST_F(Mirror_Test, ADeviceThatCannotDrawIntoATextureRunsWithoutTheMirror) {
  config_.caps.render_target_textures = false;
  EXPECT_EQ(D3DMirror.RestoreDeviceObjects(device_.get(), GPU_FMT_D24S8), 0);
  EXPECT_EQ(D3DMirror.enabled, 0);
  EXPECT_EQ(D3DMirror.mirror_texture, nullptr);
  EXPECT_TRUE(Logged("Mirror - the device cannot draw into a texture: no reflections"));
  // Switched off, a later restore (a resize) neither tries again nor logs again.
  const std::string before = Log_Text();
  // The first try returned 0, but with enabled at 0 the same call counts as a success, so the
  // caller can carry on without a mirror.
  EXPECT_EQ(D3DMirror.RestoreDeviceObjects(device_.get(), GPU_FMT_D24S8), 1);
  EXPECT_EQ(Log_Text(), before);
}

class Sphere_Map_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_EQ(D3DSphereMap.One_Time_Init(), 1);
  }
  void TearDown() override {
    D3DSphereMap.DeleteDeviceObjects();
    D3DSphereMap.Cleanup();
    Graphics_Test::TearDown();
  }
  // Copies the model under the lower-case name that the sphere map asks for, which matters where
  // file names are case-sensitive. copy_file throws if the target exists, so a caller that repeats
  // this must clear the folder first.
  static void Copy_Ship() {
    std::filesystem::create_directories("meshes");
    std::filesystem::copy_file(std::string(ZORUN_GAME_DIR) + "/Meshes/PLAYER_MESH_1.X", "meshes/player_mesh_1.x");
  }
};

TEST_F(Sphere_Map_Test, ReadyOnlyOnACapableDeviceWithTheEffectCompiledAndTheModelLoaded) {
  struct Case {
    const char *what;
    bool shader_ok, model, compiles;
    std::uint8_t ready;
    // Null means that no log line is checked, not that nothing may be logged.
    const char *logged;
  } cases[] = {
      {"all there", true, true, true, 1, nullptr},
      {"no vertex shaders", false, true, true, 0, nullptr},
      {"no model", true, false, true, 0,
       "SphereMap::InitDeviceObjects - R3AVuzi.File_Exists(\"meshes\\player_mesh_1.x\") FAILED"},
      {"effect does not compile", true, true, false, 0, "SphereMap::InitDeviceObjects - D3DXCreateEffect FAILED"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove_all("meshes");
    if (k.model) Copy_Ship();
    config_.fail_create_effect = !k.compiles;
    D3DSphereMap.vertex_shader_ok = k.shader_ok ? 1 : 0;
    // Returns 1 in every case, since the chrome ship is optional; only ready tells whether it can
    // be drawn.
    EXPECT_EQ(D3DSphereMap.InitDeviceObjects(device_.get()), 1);
    EXPECT_EQ(D3DSphereMap.ready, k.ready);
    if (k.logged) {
      EXPECT_TRUE(Logged(k.logged));
    }
    // Each case starts with no objects left from the one before. TearDown calls this again after
    // the last case, so it must also work with nothing left to delete.
    D3DSphereMap.DeleteDeviceObjects();
  }
}

// ------------------------------------------------------------------------------------------ on OpenGL

class Mirror_Sphere_Image : public Gl_Scene_Test {
protected:
  static constexpr int kSize = 64;
  void SetUp() override {
    Graphics_Test::SetUp();
    Open_Gl("mirror", kSize);
    // A skip inside Open_Gl ends only that helper, so SetUp has to stop by itself before it uses
    // gl_. TearDown still runs after a skip and must cope with objects that were never set up.
    if (IsSkipped()) return;
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DRender.InitDeviceObjects(gl_.get()), 1);
    D3DRender.Clear_Queues();
  }
  // Everything made on the OpenGL device is given up before Close_Gl.
  void TearDown() override {
    D3DMirror.InvalidateDeviceObjects();
    D3DSphereMap.DeleteDeviceObjects();
    D3DSphereMap.Cleanup();
    D3DRender.DeleteDeviceObjects();
    D3DRender.Cleanup();
    D3DTexture.Free_All_Textures();
    box_.Destroy();
    Close_Gl();
    Graphics_Test::TearDown();
  }
  // A member rather than a local, so that TearDown destroys it even when a failed ASSERT leaves
  // the test early.
  CD3DFile_Mesh box_;
};

TEST_F(Mirror_Sphere_Image, TheMirrorsTextureShowsAnObjectInFrontOfItAndNothingBehindIt) {
  Gpu_Device *d = gl_.get();
  d->Set_Render_State(GPU_RS_ZENABLE, 1);
  d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
  d->Set_Render_State(GPU_RS_LIGHTING, 0);
  D3DCamera.Set_View_And_Apply(d, {0, 0, -25}, {0, 0, 1}, {0, 1, 0});
  D3DCamera.On_Window_Resize(d);
  D3DMirror.enabled = 1;
  D3DMirror.present = 1;
  ASSERT_EQ(D3DMirror.RestoreDeviceObjects(d, GPU_FMT_D24S8), 1);
  std::string model = White_Box(3.0f);
  ASSERT_EQ(box_.Create_From_Memory(d, model.data(), model.size()), GPU_OK);
  ASSERT_EQ(box_.Restore(d), GPU_OK);

  // A box in front of the glass, a little to the right and up, and another one behind it.
  Gpu_Matrix in_front = Mat_Translation(4, 4, 0), behind = Mat_Translation(-5, -5, 16);
  // The boxes are the model's half side of 3 around each position: 4 - 3 = 1 to 4 + 3 = 7 in x and
  // y for the first. The queue gets addresses of these locals, which live until the test ends.
  Vec3 front_lo{1, 1, -3}, front_hi{7, 7, 3}, behind_lo{-8, -8, 13}, behind_hi{-2, -2, 19};
  D3DRender.Enqueue_Mesh({.mesh_number = 0,
                          .mesh = &box_,
                          .world = &in_front,
                          .position = {4, 4, 0},
                          .box_min = &front_lo,
                          .box_max = &front_hi,
                          .fog_start = 1,
                          .fog_end = 2});
  D3DRender.Enqueue_Mesh({.mesh_number = 0,
                          .mesh = &box_,
                          .world = &behind,
                          .position = {-5, -5, 16},
                          .box_min = &behind_lo,
                          .box_max = &behind_hi,
                          .fog_start = 1,
                          .fog_end = 2});
  ASSERT_EQ(D3DRender.Frame_Move(d, 0.01f), 1);
  ASSERT_EQ(D3DMirror.Set_Plane(kMirror_Min, kMirror_Max, {0, 0, -1}, 20.0f), 1);
  ASSERT_EQ(D3DMirror.Render(d, 0.0f, 0.0f, 0.25f, 1.0f), 1);

  // Render has gone back to the back buffer, so the mirror's texture must be made the target again
  // before its pixels can be read.
  ASSERT_EQ(d->Set_Render_Target(D3DMirror.mirror_texture), GPU_OK);
  std::vector<std::uint8_t> pixels;
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(d->Read_Render_Target(pixels, w, h));
  ASSERT_EQ(d->Set_Render_Target(nullptr), GPU_OK);
  ASSERT_EQ(w, MIRROR_SIZE);
  auto white = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t *p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };
  // Pixels are stored blue first. Render was given blue 0.25, about 64 of 255, with red and green
  // 0; the range of 51 to 79 leaves room for rounding.
  auto clear = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t *p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
    return p[2] < 10 && p[1] < 10 && p[0] > 50 && p[0] < 80;
  };
  // Seen from behind the glass looking out, +x lies to the left of the picture and +y at its top.
  // The box's face nearest the glass (z = 3) spans x 1..7, y 1..7 at 17 from the eye: pixels
  // 256 -/+ 256 x / 17.
  int box_pixels = 0;
  // Looks at every fourth pixel both ways. The near face is 6 * 256 / 17, about 90 pixels wide, so
  // some 500 samples should be white, well above the 100 asked for.
  for (std::uint32_t y = 0; y < h; y += 4)
    for (std::uint32_t x = 0; x < w; x += 4)
      box_pixels += white(x, y);
  EXPECT_GT(box_pixels, 100);
  // 4 * 256 / 17 is 60 in whole numbers, so this is pixel (196, 196), inside the face's span of
  // about 151 to 241.
  EXPECT_TRUE(white(256 - 4 * 256 / 17, 256 - 4 * 256 / 17));
  EXPECT_TRUE(clear(256 + 4 * 256 / 17, 256 + 4 * 256 / 17)) << "where the box behind the glass would be";
  // Pixel (316, 196) is where the box would show if the picture were not reversed left to right.
  EXPECT_TRUE(clear(256 + 4 * 256 / 17, 256 - 4 * 256 / 17));
}

TEST_F(Mirror_Sphere_Image, TheChromeShipChangesWithTheDirectionItIsSeenFrom) {
  Gpu_Device *d = gl_.get();
  std::filesystem::create_directories("meshes");
  std::filesystem::copy_file(std::string(ZORUN_GAME_DIR) + "/Meshes/PLAYER_MESH_1.X", "meshes/player_mesh_1.x");
  const std::string picture = Read_File(std::string(ZORUN_GAME_DIR) + "/Textures/sphere_map.bmp");
  ASSERT_FALSE(picture.empty());
  // The picture goes straight into the shared texture slot, and TearDown frees it with
  // Free_All_Textures.
  ASSERT_EQ(Create_Texture_From_Memory(d, picture.data(), picture.size(), &D3DTexture.textures[TEXTURE_SPHERE_MAP]),
            GPU_OK);
  ASSERT_EQ(D3DSphereMap.One_Time_Init(), 1);
  D3DSphereMap.vertex_shader_ok = 1;
  ASSERT_EQ(D3DSphereMap.InitDeviceObjects(d), 1);
  ASSERT_EQ(D3DSphereMap.RestoreDeviceObjects(d), 1);
  ASSERT_EQ(D3DSphereMap.ready, 1);
  d->Set_Render_State(GPU_RS_ZENABLE, 1);
  d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_NONE);
  Vec3 lo, hi;
  const Mesh_Data *m = D3DSphereMap.shiny_ship->System_Mesh();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(Compute_Bounding_Box(m->vertices.data(), m->vertex_count, m->stride, lo, hi));
  const float size = std::fmax(std::fmax(hi.x - lo.x, hi.y - lo.y), hi.z - lo.z);
  // Moves the middle of the ship's bounding box to the origin, which both views look at.
  const Gpu_Matrix world = Mat_Translation(-(lo.x + hi.x) / 2, -(lo.y + hi.y) / 2, -(lo.z + hi.z) / 2);
  D3DCamera.On_Window_Resize(d);

  std::vector<std::uint8_t> views[2];
  // The second eye is about 0.985 * size away, nearly as far as the first, so the ship appears at
  // a similar scale and mainly the direction changes.
  const Vec3 eyes[2] = {{0, 0, -size}, {0.6f * size, 0.5f * size, -0.6f * size}};
  for (int v = 0; v < 2; ++v) {
    D3DCamera.Set_View_And_Apply(d, eyes[v], {0, 0, 0}, {0, 1, 0});
    // The black background lets a colour sum of 0 stand for a pixel the ship does not cover.
    ASSERT_EQ(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), GPU_OK);
    ASSERT_EQ(d->Begin_Scene(), GPU_OK);
    ASSERT_EQ(D3DSphereMap.Render(d, &world), 1);
    ASSERT_EQ(d->End_Scene(), GPU_OK);
    std::uint32_t w, h;
    ASSERT_TRUE(d->Read_Render_Target(views[v], w, h));
  }
  // The ship covers the middle in both views; there the reflected picture differs.
  auto lit = [](const std::vector<std::uint8_t> &p, int x, int y) {
    const std::uint8_t *q = &p[(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4];
    return q[0] + q[1] + q[2];
  };
  int covered = 0, differing = 0;
  // The middle 16 by 16 of the 64 by 64 picture, 256 pixels. Only those lit in both views count,
  // so a difference in outline is not taken for a change in reflection.
  for (int y = 24; y < 40; ++y)
    for (int x = 24; x < 40; ++x) {
      const int a = lit(views[0], x, y), b = lit(views[1], x, y);
      if (a > 0 && b > 0) {
        ++covered;
        differing += std::abs(a - b) > 30;
      }
    }
  EXPECT_GT(covered, 20);
  // More than a quarter must differ by over 30 in a sum that reaches 765: with 200 covered pixels,
  // at least 51.
  EXPECT_GT(differing, covered / 4);
}

} // namespace
