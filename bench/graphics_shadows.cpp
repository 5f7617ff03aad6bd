// What shadows cost the CPU in a busy frame: the sun alone or with seven more shadow-casting lights, over
// a level's worth of structures in view, thirty aliens and the ship. The volumes are built and sent to the
// recording device, so the figure is the game's own work, not the driver's. The structures either keep
// the sun's volume between frames (as structures that never turn do) or build it every frame. The models
// are either small generated balls or the game's own models from the program folder (fifty structures of
// a harbour level's kinds, about 33,000 faces, as many as a busy stretch of level 12 or 13 shows; thirty
// aliens of the fifteen kinds, about 27,000 faces).
#include "graphics/camera.h"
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
#include "platform/os.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The game's own models the frame places: structures of a harbour level, every alien kind, the ship.
const char *const kStructure_Models[] = {"DECK_MESH_0",       "DECK_MODULE_0",      "BRICK_MESH_0",
                                         "WALL_MESH_0",       "TURRET_BASE_SHADOW", "TURRET_BARREL_SHADOW",
                                         "GANGWAY10",         "SCAFFOLDING_MESH_0", "RADAR_DISH_MESH_0",
                                         "PIPE_MESH_2",       "DECK_BASE_C",        "HANGER_OPENING",
                                         "REACTOR_MOUNT",     "BOX_PIPE_1",         "FENCE15"};
constexpr int kAlien_Kinds = 15;

bool Load_Game_Model(Gpu_Device *device, CD3DFile_Mesh &mesh, const std::string &name) {
  std::string bytes;
  const std::string path = std::string(ZORUN_GAME_DIR) + "/Meshes/" + name + ".X";
  return Os_Read_File(path.c_str(), bytes) && !Gpu_Failed(mesh.Create_From_Memory(device, bytes.data(), bytes.size()));
}

struct Busy_Frame {
  std::unique_ptr<Gpu_System> system;
  std::unique_ptr<Gpu_Device> device;
  Gpu_Null_Config config;
  std::vector<std::unique_ptr<CD3DFile_Mesh>> structure_models, alien_models;
  CD3DFile_Mesh ship;
  std::vector<Gpu_Matrix> worlds;
  std::vector<Shadow_Edge_Cache> caches;
  std::vector<Render_Record> records;
  std::vector<Vec3> lows, highs; // the records' boxes in the world
  bool loaded = true;
  long structure_faces = 0, alien_faces = 0;

  Busy_Frame(bool keep_volumes, int casting_lights, bool game_models) {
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
    if (game_models) {
      for (const char *name : kStructure_Models) {
        structure_models.push_back(std::make_unique<CD3DFile_Mesh>());
        loaded = loaded && Load_Game_Model(device.get(), *structure_models.back(), name);
      }
      for (int k = 0; k < kAlien_Kinds; ++k) {
        alien_models.push_back(std::make_unique<CD3DFile_Mesh>());
        loaded = loaded && Load_Game_Model(device.get(), *alien_models.back(), "ALIEN_MESH_" + std::to_string(k));
      }
      loaded = loaded && Load_Game_Model(device.get(), ship, "PLAYER_MESH_0");
    } else {
      const std::string deck_model = Ball_Model(6, 8), alien_model = Ball_Model(14, 20),
                        ship_model = Ball_Model(10, 16);
      structure_models.push_back(std::make_unique<CD3DFile_Mesh>());
      structure_models.back()->Create_From_Memory(device.get(), deck_model.data(), deck_model.size());
      alien_models.push_back(std::make_unique<CD3DFile_Mesh>());
      alien_models.back()->Create_From_Memory(device.get(), alien_model.data(), alien_model.size());
      ship.Create_From_Memory(device.get(), ship_model.data(), ship_model.size());
    }
    if (!loaded) return;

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

    const int structures = game_models ? 50 : 60, aliens = 30;
    worlds.resize(structures + aliens + 1);
    lows.resize(worlds.size());
    highs.resize(worlds.size());
    caches.assign(structures, Shadow_Edge_Cache{});
    for (int i = 0; i < structures; ++i) {
      worlds[i] = game_models ? Mat_Translation((i % 5) * 12.0f - 24, (i / 5) * 8.0f - 36, 10)
                              : Mat_Multiply(Mat_Scaling(4, 3, 1),
                                             Mat_Translation((i % 6) * 8.0f - 20, (i / 6) * 6.0f - 30, 10));
      caches[i].wanted = keep_volumes ? 1 : 0;
      CD3DFile_Mesh *mesh = structure_models[static_cast<std::size_t>(i) % structure_models.size()].get();
      structure_faces += mesh->System_Mesh()->Face_Count();
      records.push_back(Record(mesh, &worlds[i], keep_volumes ? &caches[i] : nullptr));
    }
    for (int i = 0; i < aliens; ++i) {
      worlds[structures + i] = Mat_Translation((i % 6) * 7.0f - 18, (i / 6) * 7.0f - 15, 2);
      CD3DFile_Mesh *mesh = alien_models[static_cast<std::size_t>(i) % alien_models.size()].get();
      alien_faces += mesh->System_Mesh()->Face_Count();
      records.push_back(Record(mesh, &worlds[structures + i], nullptr));
    }
    worlds.back() = Mat_Translation(0, -20, 0);
    records.push_back(Record(&ship, &worlds.back(), nullptr));
  }
  // The camera over the field as in play, and the records queued as the game queues them, so that the
  // volumes stop at the deepest model and those out of view are left out.
  void Queue() {
    D3DCamera.Set_View_And_Apply(device.get(), {0, 0, -60}, {0, 0, 1}, {0, 1, 0});
    D3DCamera.On_Window_Resize(device.get());
    D3DRender.One_Time_Init();
    D3DRender.Clear_Queues();
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Mesh_Data &m = *records[i].mesh->System_Mesh();
      Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
      for (std::uint32_t v = 0; v < m.vertex_count; ++v) {
        Vec3 p;
        std::memcpy(&p, m.vertices.data() + static_cast<std::size_t>(v) * m.stride, sizeof p);
        p = Vec3_Transform_Coord(p, *records[i].world);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
      lows[i] = lo;
      highs[i] = hi;
      const Render_Record &r = records[i];
      D3DRender.Enqueue_Mesh({.mesh_number = 0,
                              .mesh = r.mesh,
                              .world = r.world,
                              .position = {r.x, r.y, r.z},
                              .box_min = &lows[i],
                              .box_max = &highs[i],
                              .shadow = 1,
                              .edge_list_slot = r.edge_list_slot,
                              .fog_start = 1.0f,
                              .fog_end = 1000.0f});
    }
  }
  ~Busy_Frame() {
    for (Shadow_Edge_Cache &c : caches)
      D3DShadow.Cleanup_Edge_List(&c);
    for (auto &m : structure_models)
      m->Destroy();
    for (auto &m : alien_models)
      m->Destroy();
    ship.Destroy();
    D3DShadow.DeleteDeviceObjects();
    D3DShadow.Cleanup();
    D3DRender.Clear_Queues();
    D3DRender.Cleanup();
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
  Busy_Frame frame(state.range(0) != 0, static_cast<int>(state.range(1)), state.range(2) != 0);
  if (!frame.loaded) {
    state.SkipWithError("the game's models are not in the program folder: build the data first");
    return;
  }
  frame.Queue();
  const std::uint64_t before = D3DShadow.volumes_drawn, corners_before = D3DShadow.corners_drawn;
  for (auto _ : state) {
    D3DShadow.Render_Opaque_Shadows(frame.device.get(), frame.device->Get_Caps(), D3DRender.queues[QUEUE_OPAQUE_MESH],
                                    D3DRender.counts[QUEUE_OPAQUE_MESH]);
  }
  state.counters["volumes_per_frame"] =
      static_cast<double>(D3DShadow.volumes_drawn - before) / static_cast<double>(state.iterations());
  state.counters["corners_per_frame"] =
      static_cast<double>(D3DShadow.corners_drawn - corners_before) / static_cast<double>(state.iterations());
  state.counters["kept_outline_kb"] = static_cast<double>(Shadow::Light_Outline_Bytes()) / 1024.0;
  state.counters["structure_faces"] = static_cast<double>(frame.structure_faces);
  state.counters["alien_faces"] = static_cast<double>(frame.alien_faces);
  state.SetLabel(std::string(state.range(2) ? "game models, " : "balls, ") +
                 (state.range(0) ? "structures keep the sun's volume" : "every volume built every frame") +
                 (state.range(1) > 1 ? ", eight casting lights" : ", the sun alone"));
}
// Arguments: structures keep their volumes (1) or not (0); casting lights (the sun alone, or the limit);
// the game's own models (1) or generated balls (0).
BENCHMARK(Shadow_Frame)
    ->ArgsProduct({{1, 0}, {8, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
