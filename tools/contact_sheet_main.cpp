// zorun_contact_sheet GAME_DIR OUTPUT.png: a review sheet of every model as the game draws it. The models
// are loaded by the mesh library from the program folder's files and drawn through the render queues and
// passes on the OpenGL device (off screen), each from the game's own view and from behind, lit by a key
// light and a weaker fill, numbered and named.
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/gpu.h"
#include "platform/maths.h"
#include "shell/error_log.h"
#include "tools/art_common.h"
#include "tools/art_contact_sheet.h"
#include "tools/sheet_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kView = 160, kLabel = 14, kGap = 6, kColumns = 8;
constexpr std::uint32_t kBackground = 0xFF262C38u;

void Set_Lights(Gpu_Device *d, const Vec3 &key, const Vec3 &fill) {
  Gpu_Light light{};
  light.type = GPU_LIGHT_DIRECTIONAL;
  light.diffuse = {1, 1, 1, 1};
  light.direction = {key.x, key.y, key.z};
  d->Set_Light(0, light);
  d->Light_Enable(0, true);
  light.diffuse = {0.35f, 0.38f, 0.45f, 1};
  light.direction = {fill.x, fill.y, fill.z};
  d->Set_Light(1, light);
  d->Light_Enable(1, true);
}

// Centred on the origin with its largest side 2 long.
Gpu_Matrix Fit(const Vec3 &lo, const Vec3 &hi) {
  const float side = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-4f});
  const float k = 2.0f / side;
  return Mat_Multiply(Mat_Translation(-(lo.x + hi.x) / 2, -(lo.y + hi.y) / 2, -(lo.z + hi.z) / 2),
                      Mat_Scaling(k, k, k));
}

struct View {
  Vec3 eye, key, fill;
};

// The game looks along +z with y up the screen; the second view looks back from behind and below.
const View kViews[2] = {
    {{1.6f, 1.4f, -3.2f}, {0.5f, -0.6f, 0.8f}, {-0.7f, 0.3f, 0.2f}},
    {{-2.0f, -1.3f, 3.0f}, {-0.5f, 0.5f, -0.8f}, {0.7f, -0.3f, -0.2f}},
};

bool Draw_Model(Sheet_Renderer &renderer, int n, const View &view, std::vector<std::uint8_t> &pixels) {
  Gpu_Device *d = renderer.Device();
  CD3DFile_Mesh *model = D3DMesh.GetMesh(n);
  Vec3 lo, hi;
  if (!model || !D3DMesh.Get_Bounding_Box(n, &lo, &hi)) return false;
  Gpu_Matrix world = Fit(lo, hi);
  D3DCamera.Set_View_And_Apply(d, view.eye, {0, 0, 0}, {0, 1, 0});
  d->Set_Transform(GPU_TS_PROJECTION, Mat_Perspective_Fov_LH(0.85f, 1.0f, 0.1f, 50.0f));
  Set_Lights(d, Vec3_Normalize(view.key), Vec3_Normalize(view.fill));
  D3DRender.Clear_Queues();
  // Translucent subsets go to the second mesh pass, as the game queues its glass and shields.
  bool translucent = false;
  for (std::uint32_t i = 0; i < model->material_count; ++i)
    translucent |= model->materials[i].diffuse.a < 1.0f;
  D3DRender.Enqueue_Mesh({.mesh_number = n,
                          .mesh = model,
                          .world = &world,
                          .box_min = &lo,
                          .box_max = &hi,
                          .transparent = translucent,
                          .fog_start = 75,
                          .fog_end = 130});
  bool drawn = false;
  return renderer.Draw(kBackground, pixels, &drawn) && drawn;
}

int Run(const fs::path &game_dir, const fs::path &output) {
  Sheet_Renderer renderer("zorun_contact_sheet");
  if (!renderer.Open(game_dir, kView, kView)) return 1;
  const int cell_w = 2 * kView + kGap, cell_h = kView + kLabel + kGap;
  const int rows = (MESH_COUNT + kColumns - 1) / kColumns;
  Art_Image sheet(kGap + kColumns * cell_w, kGap + rows * cell_h);
  for (Art_Colour &c : sheet.pixels)
    c = {0.08f, 0.08f, 0.1f, 1};
  std::vector<std::uint8_t> pixels;
  for (int n = 0; n < MESH_COUNT; ++n) {
    const int x0 = kGap + (n % kColumns) * cell_w, y0 = kGap + (n / kColumns) * cell_h;
    CD3DFile_Mesh *model = D3DMesh.GetMesh(n);
    Art_Draw_Label(sheet, x0, y0 + 2,
                   std::to_string(n) + " " + MESH_NAMES[n] + " " + std::to_string(model->Vertex_Count()) + "v");
    for (int v = 0; v < 2; ++v) {
      if (!Draw_Model(renderer, n, kViews[v], pixels)) {
        std::fprintf(stderr, "zorun_contact_sheet: model %d could not be drawn: %s\n", n, D3DError_Log.first_error);
        return 1;
      }
      Sheet_Paste(sheet, pixels, kView, kView, x0 + v * (kView + kGap / 2), y0 + kLabel);
    }
  }
  if (!Art_Write_PNG(output.string(), sheet)) {
    std::fprintf(stderr, "zorun_contact_sheet: cannot write %s\n", output.c_str());
    return 1;
  }
  renderer.Close();
  std::printf("zorun_contact_sheet: %d models drawn into %s\n", MESH_COUNT, output.c_str());
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zorun_contact_sheet GAME_DIR OUTPUT.png\n");
    return 2;
  }
  return Run(fs::absolute(argv[1]), fs::absolute(argv[2]));
}
