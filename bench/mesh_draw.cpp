// Every generated model drawn once per frame on the real OpenGL device (off screen; on a machine without a
// GPU that is Mesa's software rasteriser), in the order the mesh library lays out for the vertex cache
// (argument 1) and in the file's order (argument 0). The models are drawn small, so that the frame is
// mostly vertex work, and lit by one light as in the game. ZORUN_GAME_DIR names the program folder
// (default: the release build's).
#include "graphics/asset_names.h"
#include "graphics/d3d_util.h"
#include "graphics/mesh.h"
#include "platform/os.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 512;

struct Scene {
  Win_Window *window = nullptr;
  std::unique_ptr<Gpu_System> system;
  std::unique_ptr<Gpu_Device> device;
  std::vector<std::unique_ptr<CD3DFile_Mesh>> ordered, file_order;
  std::vector<Gpu_Matrix> worlds;
  std::string error;

  Scene() {
    const char *dir = std::getenv("ZORUN_GAME_DIR");
    std::error_code ec;
    std::filesystem::current_path(dir ? dir : "build/release/game", ec);
    if (ec) {
      error = "program folder not found: set ZORUN_GAME_DIR";
      return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (Win_Init()) window = Win_Create("mesh draw", kSize, kSize, false);
    if (window) system.reset(Gpu_Create_GL_System());
    if (!system) {
      error = "no OpenGL on the offscreen video driver";
      return;
    }
    Gpu_Present_Params p;
    p.back_buffer_width = p.back_buffer_height = kSize;
    device.reset(system->Create_Device(0, GPU_DEVTYPE_HAL, window, 0, p, nullptr));
    if (!device) {
      error = "no OpenGL device";
      return;
    }
    Gpu_Device *d = device.get();
    std::set<std::string> seen;
    for (const char *name : MESH_FILE_NAMES) {
      if (!seen.insert(name).second) continue;
      auto a = std::make_unique<CD3DFile_Mesh>(), b = std::make_unique<CD3DFile_Mesh>();
      std::string bytes, why;
      Mesh_Data as_read;
      if (Gpu_Failed(a->Create(d, name)) || !Os_Read_File(Os_Path(name).c_str(), bytes) ||
          !Mesh_Load_X(bytes.data(), bytes.size(), as_read, why) ||
          Gpu_Failed(b->Create_From_Data(d, std::move(as_read))) || Gpu_Failed(a->Restore(d)) ||
          Gpu_Failed(b->Restore(d))) {
        error = std::string("model not loaded: ") + name;
        return;
      }
      // A grid of small models, each turned its own way.
      const Mesh_Data &m = *a->System_Mesh();
      Vec3 lo, hi;
      Compute_Bounding_Box(m.vertices.data(), m.vertex_count, m.stride, lo, hi);
      const float side = std::fmax(1e-3f, std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z)));
      const Vec3 centre = Vec3_Scale(Vec3_Add(lo, hi), 0.5f);
      const int k = static_cast<int>(worlds.size());
      Gpu_Matrix w = Mat_Translation(-centre.x, -centre.y, -centre.z);
      w = Mat_Multiply(w, Mat_Scaling(1.6f / side, 1.6f / side, 1.6f / side));
      w = Mat_Multiply(w, Mat_Multiply(Mat_Rotation_Y(0.7f * k), Mat_Rotation_X(0.4f * k)));
      worlds.push_back(Mat_Multiply(w, Mat_Translation(-13.0f + 2.0f * (k % 14), -13.0f + 2.0f * (k / 14), 0.0f)));
      ordered.push_back(std::move(a));
      file_order.push_back(std::move(b));
    }
    d->Set_Render_State(GPU_RS_ZENABLE, 1);
    d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
    d->Set_Render_State(GPU_RS_LIGHTING, 1);
    d->Set_Transform(GPU_TS_VIEW, Mat_Look_At_LH({0, 0, -40}, {0, 0, 0}, {0, 1, 0}));
    d->Set_Transform(GPU_TS_PROJECTION, Mat_Perspective_Fov_LH(0.8f, 1.0f, 1.0f, 200.0f));
    Gpu_Light sun{};
    sun.type = GPU_LIGHT_DIRECTIONAL;
    sun.diffuse = {1, 1, 1, 1};
    sun.direction = {0.3f, -0.4f, 0.87f};
    d->Set_Light(0, sun);
    d->Light_Enable(0, true);
  }
};

void BM_Draw_All_Models(benchmark::State &state) {
  static Scene scene;
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  Gpu_Device *d = scene.device.get();
  auto &models = state.range(0) ? scene.ordered : scene.file_order;
  std::vector<std::uint8_t> pixels;
  std::uint32_t w = 0, h = 0;
  for (auto _ : state) {
    d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->Begin_Scene();
    for (std::size_t i = 0; i < models.size(); ++i) {
      d->Set_Transform(GPU_TS_WORLD, scene.worlds[i]);
      models[i]->Render(d, true, true);
    }
    d->End_Scene();
    // Waits for the driver to finish the frame.
    d->Read_Render_Target(pixels, w, h);
  }
  state.counters["models"] = static_cast<double>(models.size());
}
// CPU of every thread: the software rasteriser draws on its own threads, and on a shared machine the wall
// time says more about the neighbours than about the order.
BENCHMARK(BM_Draw_All_Models)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
