// What shadows cost the CPU in a busy frame: the sun alone or with seven more shadow-casting lights, over
// a level's worth of structures in view, thirty aliens and the ship. The volumes are built and sent to the
// recording device, so the figure is the game's own work, not the driver's. The structures either keep
// the sun's volume between frames (as structures that never turn do) or build it every frame.
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shadow.h"
#include "graphics/sun.h"
#include "platform/gpu.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A closed, smooth ball of rings x segments quads: an alien-sized model of 2 x rings x segments faces.
std::string Ball_Model(int rings, int segments) {
  std::string v, f;
  int count = 0;
  char line[128];
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const double a = 3.14159265 * r / rings, b = 2 * 3.14159265 * s / segments;
      std::snprintf(line, sizeof line, "%s%.4f;%.4f;%.4f;", count++ ? ",\n" : "", std::sin(a) * std::cos(b),
                    std::cos(a), std::sin(a) * std::sin(b));
      v += line;
    }
  int faces = 0;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const int a = r * segments + s, b = r * segments + (s + 1) % segments, c = a + segments, d = b + segments;
      std::snprintf(line, sizeof line, "%s3;%d,%d,%d;,\n3;%d,%d,%d;", faces ? ",\n" : "", a, b, c, b, d, c);
      f += line;
      faces += 2;
    }
  std::string normals = v; // a unit ball's normals are its positions
  std::string normal_faces = f;
  return "xof 0303txt 0032\nMesh Ball {\n" + std::to_string(count) + ";\n" + v + ";\n" + std::to_string(faces) + ";\n" +
         f + ";\n MeshNormals { " + std::to_string(count) + ";\n" + normals + ";\n" + std::to_string(faces) + ";\n" +
         normal_faces + ";\n }\n}\n";
}

struct Busy_Frame {
  std::unique_ptr<Gpu_System> system;
  std::unique_ptr<Gpu_Device> device;
  Gpu_Null_Config config;
  CD3DFile_Mesh deck, alien, ship;
  std::vector<Gpu_Matrix> worlds;
  std::vector<Shadow_Edge_Cache> caches;
  std::vector<Render_Record> records;

  Busy_Frame(bool keep_volumes, int casting_lights) {
    D3DError_Log.Reset_State();
    R3AVuzi.Set_Malloc_Cap(512);
    system.reset(Gpu_Create_Null_System(&config, nullptr));
    Gpu_Present_Params p;
    p.back_buffer_width = 800;
    p.back_buffer_height = 600;
    device.reset(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
    D3DShadow.One_Time_Init();
    D3DShadow.InitDeviceObjects(device.get());
    D3DShadow.RestoreDeviceObjects(device.get(), 800, 600);
    D3DGlobals.shadows = 1;
    D3DBomber.fly_in = 0;
    D3DBricks.shadow_receivers = 1; // the decks are on screen
    const std::string deck_model = Ball_Model(6, 8), alien_model = Ball_Model(14, 20), ship_model = Ball_Model(10, 16);
    deck.Create_From_Memory(device.get(), deck_model.data(), deck_model.size());
    alien.Create_From_Memory(device.get(), alien_model.data(), alien_model.size());
    ship.Create_From_Memory(device.get(), ship_model.data(), ship_model.size());

    // The sun, dim enough that the seven other lights out-shine it and cast as well.
    D3DLights.Set_Limit(8);
    D3DLights.Free_All(nullptr, true);
    Gpu_Light sun{};
    sun.type = GPU_LIGHT_DIRECTIONAL;
    sun.diffuse = {1, 1, 1, 1};
    sun.direction = {0.25f, 0.25f, 1.0f};
    D3DLights.Add_Light(0, sun);
    D3DLights.slots[0].casts_shadow = 1;
    for (int slot = 1; slot < 8; ++slot) {
      Gpu_Light lamp{};
      lamp.type = GPU_LIGHT_POINT;
      lamp.diffuse = {1, 1, 1, 1};
      lamp.position = {static_cast<float>(slot * 6 - 24), 10.0f, -10.0f};
      lamp.range = 100.0f;
      D3DLights.Add_Light(slot, lamp);
      D3DLights.slots[slot].casts_shadow = 1;
    }
    D3DLights.shadow_casters = casting_lights;
    D3DSun.colour[0] = D3DSun.colour[1] = D3DSun.colour[2] = 0.02f;

    const int structures = 60, aliens = 30;
    worlds.resize(structures + aliens + 1);
    caches.assign(structures, Shadow_Edge_Cache{});
    for (int i = 0; i < structures; ++i) {
      worlds[i] = Mat_Multiply(Mat_Scaling(4, 3, 1), Mat_Translation((i % 6) * 8.0f - 20, (i / 6) * 6.0f - 30, 10));
      caches[i].wanted = keep_volumes ? 1 : 0;
      records.push_back(Record(&deck, &worlds[i], keep_volumes ? &caches[i] : nullptr));
    }
    for (int i = 0; i < aliens; ++i) {
      worlds[structures + i] = Mat_Translation((i % 6) * 7.0f - 18, (i / 6) * 7.0f - 15, 2);
      records.push_back(Record(&alien, &worlds[structures + i], nullptr));
    }
    worlds.back() = Mat_Translation(0, -20, 0);
    records.push_back(Record(&ship, &worlds.back(), nullptr));
  }
  ~Busy_Frame() {
    for (Shadow_Edge_Cache &c : caches)
      D3DShadow.Cleanup_Edge_List(&c);
    deck.Destroy();
    alien.Destroy();
    ship.Destroy();
    D3DShadow.DeleteDeviceObjects();
    D3DShadow.Cleanup();
    D3DLights.Free_All(nullptr, true);
    D3DGlobals.shadows = 0;
  }
  static Render_Record Record(CD3DFile_Mesh *mesh, const Gpu_Matrix *world, Shadow_Edge_Cache *cache) {
    Render_Record r{};
    r.mesh = mesh;
    r.world = world;
    r.x = world->m[3][0];
    r.y = world->m[3][1];
    r.z = world->m[3][2];
    r.shadow = r.visible = 1;
    r.edge_list_slot = cache;
    return r;
  }
};

void Shadow_Frame(benchmark::State &state) {
  Busy_Frame frame(state.range(0) != 0, static_cast<int>(state.range(1)));
  const std::uint64_t before = D3DShadow.volumes_drawn;
  for (auto _ : state) {
    D3DShadow.Render_Opaque_Shadows(frame.device.get(), frame.device->Get_Caps(), frame.records.data(),
                                    static_cast<int>(frame.records.size()));
  }
  state.counters["volumes_per_frame"] =
      static_cast<double>(D3DShadow.volumes_drawn - before) / static_cast<double>(state.iterations());
  state.SetLabel(std::string(state.range(0) ? "structures keep the sun's volume" : "every volume built every frame") +
                 (state.range(1) > 1 ? ", eight casting lights" : ", the sun alone"));
}
// Arguments: structures keep their volumes (1) or not (0); casting lights (the sun alone, or the limit).
BENCHMARK(Shadow_Frame)->Args({1, 8})->Args({0, 8})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond);

} // namespace
