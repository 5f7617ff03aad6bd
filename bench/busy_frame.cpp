// The main thread's CPU for one busy frame, drawn through the null device so that only the game's own work
// counts: 999 structures queued as models, 10,000 bullets and 10,000 particles moving and queueing their
// sprites, full alpha and screen-fixed queues, then the sort and every pass. The goal is at most 8 ms a frame.
#include "effects/explosions.h"
#include "effects/rings.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/bullet_stage.h"
#include "support/cube_model.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 85.0f;

struct Busy_Scene {
  Gpu_Null_Config config;
  std::unique_ptr<Gpu_System> system;
  std::unique_ptr<Gpu_Device> device;
  CD3DFile_Mesh cube{"cube"};
  std::vector<Gpu_Matrix> worlds;
  std::vector<Vec3> lows, highs;
  std::mt19937 random{1234};

  Busy_Scene() {
    system.reset(Gpu_Create_Null_System(&config, nullptr));
    Gpu_Present_Params p;
    p.back_buffer_width = 1024;
    p.back_buffer_height = 768;
    device.reset(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
    Start_Bullet_Stage(512);
    D3DSettings.record.brightness_current = 1.0f;
    D3DRender.InitDeviceObjects(device.get());
    D3DRings.One_Time_Init();
    D3DExplosions.One_Time_Init();
    Load_Cube(cube, device.get());
    cube.Restore(device.get());
    D3DCamera.Set_View_And_Apply(device.get(), {0, 0, -60}, {0, 0, 1}, {0, 1, 0});
    D3DCamera.On_Window_Resize(device.get());
    // The structures of a full table, along a stretch of the level: some in view, most ahead of it.
    std::uniform_real_distribution<float> across{-31.0f, 31.0f}, along{-30.0f, 400.0f}, depth{-3.0f, 3.0f};
    for (int i = 0; i < 999; ++i) {
      Vec3 c{across(random), along(random), depth(random)};
      worlds.push_back(Mat_Translation(c.x, c.y, c.z));
      lows.push_back({c.x - 1, c.y - 1, c.z - 1});
      highs.push_back({c.x + 1, c.y + 1, c.z + 1});
    }
    std::srand(7);
    // Particles large and long-lived enough that none dies while the benchmark runs.
    while (D3DExplosions.num_explosions < EXPLOSION_RESERVOIR_SIZE)
      D3DExplosions.Spawn(EXPLOSION_RING, 1.0e6f, 5, std::rand() % 360,
                          {std::rand() % 60 - 30.0f, std::rand() % 60 - 30.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  }
  void Keep_Bullets(int wanted) {
    static const int kinds[] = {22, 45, 44, 43, 22, 2};
    std::uniform_real_distribution<float> across{-31.0f, 31.0f}, along{-30.0f, 60.0f}, heading{-0.1f, 0.1f};
    for (int i = D3DBullets.count; i < wanted; ++i)
      D3DBullets.Spawn(kinds[i % 6], 500 + i % 7, i % 360, 1.0f, 1.0f, {across(random), along(random), 0.0f},
                       {heading(random), heading(random), 0.0f});
  }
  void Frame() {
    D3DRender.Clear_Queues();
    D3DBullets.Frame_Move(nullptr, kFrame);
    D3DExplosions.Frame_Move(nullptr, kFrame);
    for (std::size_t i = 0; i < worlds.size(); ++i)
      D3DRender.Enqueue_Mesh({.mesh_number = 0,
                              .mesh = &cube,
                              .world = &worlds[i],
                              .box_min = &lows[i],
                              .box_max = &highs[i],
                              .specular_power = i % 3 ? 8.0f : 0.0f,
                              .shadow = 1,
                              .fog_start = 75,
                              .fog_end = 130});
    // The head-up display and menus: a full screen-fixed queue.
    for (int i = 0; i < RENDER_QUEUE_LIMIT; ++i)
      D3DRender.Enqueue_Sprite(
          {.pass = 1,
           .position = {static_cast<float>(i % 60) * 0.5f - 15, static_cast<float>(i / 60) * 0.4f - 15, 0},
           .scale = {0.2f, 0.2f, 1},
           .texture = 31 + i % 36,
           .blend_variant = static_cast<std::uint8_t>(i % 2),
           .aspect_height = 1});
    // Smoke and glows blended by alpha: a full queue.
    for (int i = 0; i < RENDER_QUEUE_LIMIT; ++i)
      D3DRender.Enqueue_Sprite(
          {.pass = 2,
           .position = {static_cast<float>(i % 70) - 35, static_cast<float>(i / 70) - 35, static_cast<float>(i % 7)},
           .scale = {0.5f, 0.5f, 1},
           .texture = 98 + i % 4,
           .blend_variant = static_cast<std::uint8_t>(i % 9 == 0),
           .angle = static_cast<float>(i),
           .rotate_about_axis = 1,
           .billboard = 1});
    D3DRender.Frame_Move(device.get(), kFrame);
    D3DRender.Render_Passes(device.get(), device->Get_Caps());
  }
};

// Wall and CPU time are the main thread's: the null device draws nothing.
void BM_Busy_Frame_Null_Device(benchmark::State &state) {
  static Busy_Scene scene;
  for (auto _ : state) {
    if (D3DBullets.count < 10000) {
      state.PauseTiming();
      scene.Keep_Bullets(10000);
      state.ResumeTiming();
    }
    scene.Frame();
  }
  state.counters["bullets"] = D3DBullets.count;
  state.counters["particles"] = D3DExplosions.num_explosions;
  state.counters["additive"] = D3DRender.counts[QUEUE_BLEND_ONE];
  state.counters["alpha"] = D3DRender.counts[QUEUE_ALPHA];
  state.counters["fixed"] = D3DRender.counts[QUEUE_TRANSFORMED];
  state.counters["models"] = D3DRender.counts[QUEUE_OPAQUE_MESH];
}
BENCHMARK(BM_Busy_Frame_Null_Device)->Unit(benchmark::kMillisecond);

} // namespace
