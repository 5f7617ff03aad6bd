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
#include "platform/window.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "tools/art_common.h"
#include "tools/art_contact_sheet.h"

#include <unistd.h>

// The software OpenGL driver keeps allocations it frees only when unloaded, where the leak checker can no
// longer name it: allocations made while the OpenGL device lives are not checked for leaks.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GL_LEAK_CHECK_OFF() __lsan_disable()
#define GL_LEAK_CHECK_ON() __lsan_enable()
#else
#define GL_LEAK_CHECK_OFF()
#define GL_LEAK_CHECK_ON()
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kView = 160, kLabel = 14, kGap = 6, kColumns = 8;
constexpr std::uint32_t kBackground = 0xFF262C38u;

// The mesh library writes its pack beside the files it read: it works on links to the program folder's
// data in a folder of its own, so the program folder stays as it was. Packs a run of the game left
// there are not linked: the sheet shows the files as they are now.
bool Link_Data(const fs::path &from, const fs::path &to) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path target = to / fs::relative(it->path(), from, error);
    if (it->is_directory()) {
      fs::create_directories(target, error);
    } else if (it->path().filename() != "Mesh.dat" && it->path().filename() != "Texture.dat") {
      fs::create_hard_link(it->path(), target, error);
      if (error) fs::copy_file(it->path(), target, error);
    }
  }
  return !error;
}

// The states the game's framework sets when its device is restored.
void Restore_States(Gpu_Device *d) {
  d->Set_Render_State(GPU_RS_ZENABLE, 1);
  d->Set_Render_State(GPU_RS_NORMALIZENORMALS, 1);
  d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
  d->Set_Render_State(GPU_RS_LIGHTING, 1);
  d->Set_Render_State(GPU_RS_AMBIENT, 0);
  d->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
  d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
  d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
  d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
  d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
  d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
  d->Set_Render_State(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
  d->Set_Render_State(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
  d->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
  d->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
  d->Set_Sampler_State(0, GPU_SAMP_MIPFILTER, GPU_TEXF_LINEAR);
}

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

bool Draw_Model(Gpu_Device *d, int n, const View &view, std::vector<std::uint8_t> &pixels) {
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
  D3DRender.Enqueue_Mesh(n, model, &world, 0, 0, 0, &lo, &hi, translucent ? 1 : 0, 0.0f, 0, 0, 1, nullptr, 75, 130);
  if (!D3DRender.Frame_Move(d, 0.0f)) return false;
  if (Gpu_Failed(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, kBackground, 1.0f, 0)) ||
      Gpu_Failed(d->Begin_Scene()))
    return false;
  const bool drawn = D3DRender.Render_Passes(d, d->Get_Caps()) != 0;
  d->End_Scene();
  std::uint32_t w = 0, h = 0;
  return drawn && d->Read_Render_Target(pixels, w, h) && w == kView && h == kView;
}

int Run(const fs::path &game_dir, const fs::path &output) {
  const fs::path work = fs::temp_directory_path() / ("zorun_contact_sheet_" + std::to_string(::getpid()));
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  if (error || !Link_Data(game_dir, work)) {
    std::fprintf(stderr, "zorun_contact_sheet: cannot link the data of %s into %s\n", game_dir.c_str(), work.c_str());
    return 1;
  }
  fs::current_path(work);
  std::snprintf(D3DError_Log.file_name, sizeof D3DError_Log.file_name, "contact_sheet_log.txt");
  D3DError_Log.logging_on = 1;
  R3AVuzi.Set_Malloc_Cap(256);
  D3DSettings.record = Settings_Record{};
  D3DSettings.record.brightness_current = D3DSettings.record.brightness = 1.0f;
  D3DSettings.record.lighting = 1;
  std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "Classic\\");

  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GL_LEAK_CHECK_OFF();
  Win_Window *window = Win_Init() ? Win_Create("contact sheet", kView, kView, false) : nullptr;
  std::unique_ptr<Gpu_System> system(window ? Gpu_Create_GL_System() : nullptr);
  Gpu_Present_Params params;
  params.back_buffer_width = params.back_buffer_height = kView;
  std::unique_ptr<Gpu_Device> device(system ? system->Create_Device(0, GPU_DEVTYPE_HAL, window, 0, params, nullptr)
                                            : nullptr);
  int result = 1;
  if (!device) {
    std::fprintf(stderr, "zorun_contact_sheet: no OpenGL 3.3 device on the %s video driver\n",
                 std::getenv("SDL_VIDEODRIVER"));
  } else if (!D3DMesh.One_Time_Init() || !D3DMesh.InitDeviceObjects(device.get()) ||
             !D3DMesh.RestoreDeviceObjects(device.get()) || !D3DRender.One_Time_Init() ||
             !D3DRender.InitDeviceObjects(device.get())) {
    std::fprintf(stderr, "zorun_contact_sheet: the models could not be loaded: %s\n", D3DError_Log.first_error);
  } else {
    Gpu_Device *d = device.get();
    Restore_States(d);
    const int cell_w = 2 * kView + kGap, cell_h = kView + kLabel + kGap;
    const int rows = (MESH_COUNT + kColumns - 1) / kColumns;
    Art_Image sheet(kGap + kColumns * cell_w, kGap + rows * cell_h);
    for (Art_Colour &c : sheet.pixels)
      c = {0.08f, 0.08f, 0.1f, 1};
    std::vector<std::uint8_t> pixels;
    result = 0;
    for (int n = 0; n < MESH_COUNT && result == 0; ++n) {
      const int x0 = kGap + (n % kColumns) * cell_w, y0 = kGap + (n / kColumns) * cell_h;
      CD3DFile_Mesh *model = D3DMesh.GetMesh(n);
      Art_Draw_Label(sheet, x0, y0 + 2,
                     std::to_string(n) + " " + MESH_NAMES[n] + " " + std::to_string(model->Vertex_Count()) + "v");
      for (int v = 0; v < 2; ++v) {
        if (!Draw_Model(d, n, kViews[v], pixels)) {
          std::fprintf(stderr, "zorun_contact_sheet: model %d could not be drawn: %s\n", n, D3DError_Log.first_error);
          result = 1;
          break;
        }
        for (int y = 0; y < kView; ++y)
          for (int x = 0; x < kView; ++x) {
            const std::uint8_t *p = &pixels[(static_cast<std::size_t>(y) * kView + x) * 4];
            sheet.At(x0 + v * (kView + kGap / 2) + x, y0 + kLabel + y) = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f,
                                                                          1};
          }
      }
    }
    if (result == 0 && !Art_Write_PNG(output.string(), sheet)) {
      std::fprintf(stderr, "zorun_contact_sheet: cannot write %s\n", output.c_str());
      result = 1;
    }
  }
  D3DRender.DeleteDeviceObjects();
  D3DRender.Cleanup();
  D3DMesh.DeleteDeviceObjects();
  D3DMesh.Cleanup();
  device.reset();
  system.reset();
  if (window) Win_Destroy(window);
  Win_Quit();
  GL_LEAK_CHECK_ON();
  D3DError_Log.Reset_State();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(work, error);
  if (result == 0) std::printf("zorun_contact_sheet: %d models drawn into %s\n", MESH_COUNT, output.c_str());
  return result;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zorun_contact_sheet GAME_DIR OUTPUT.png\n");
    return 2;
  }
  return Run(fs::absolute(argv[1]), fs::absolute(argv[2]));
}
