// The graphics core's costs: a frame of full queues drawn through the passes (recording device and
// software OpenGL at 800 x 600), and start-up from the packs against the loose files. Models and
// textures are small generated stand-ins of typical size until the game's own data exists.
#include "graphics/camera.h"
#include "graphics/d3d_util.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A grid of n x n quads, normals and texture coordinates: 2 n^2 triangles.
std::string Grid_Model(int n) {
  // A vertex is shared by the quads around it, so n = 10 gives 11 x 11 = 121 vertices for 200
  // triangles. The text form states each count before its list, so a count here must match what
  // the loops below write.
  std::string s = "xof 0303txt 0032\nMesh Grid {\n" + std::to_string((n + 1) * (n + 1)) + ";\n";
  char line[96];
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      // Steps 0 to n map onto -2 to 2 across and 2 down to -2, which keeps the model 4 units wide
      // whatever n is. Entries are parted by a comma and the last one closes the list with a
      // second semicolon.
      std::snprintf(line, sizeof line, "%.3f;%.3f;0.0;%s\n", x * 4.0 / n - 2, 2 - y * 4.0 / n,
                    y == n && x == n ? ";" : ",");
      s += line;
    }
  s += std::to_string(2 * n * n) + ";\n";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The corners are a and b on one row, c and d on the next. With n = 10 the first quad has a
      // = 0, b = 1, c = 11, d = 12 and gives triangles 0,1,11 and 1,12,11, which wind the same
      // way, so back-face culling treats both alike.
      int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      bool last = y == n - 1 && x == n - 1;
      std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n3;%d,%d,%d;%s\n", a, b, c, b, d, c, last ? ";" : ",");
      s += line;
    }
  // One normal along -z serves the whole flat grid, so each face lists index 0 for all three
  // corners. It points towards the camera that Set_Up_Library places at z = -25.
  s += " MeshNormals { 1; 0.0;0.0;-1.0;; " + std::to_string(2 * n * n) + ";\n";
  for (int i = 0; i < 2 * n * n; ++i) s += std::string("3;0,0,0;") + (i + 1 == 2 * n * n ? ";\n" : ",\n");
  s += "}\n MeshTextureCoords { " + std::to_string((n + 1) * (n + 1)) + ";\n";
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      // The cast to double matters: integer division would make every coordinate 0 except at the
      // far edge.
      std::snprintf(line, sizeof line, "%.3f;%.3f;%s\n", x / double(n), y / double(n), y == n && x == n ? ";" : ",");
      s += line;
    }
  s += "}\n MeshMaterialList { 1; 1; 0;; Material { 0.8;0.8;0.8;1.0;; 16.0; 0.5;0.5;0.5;; 0.0;0.0;0.0;; } }\n}\n";
  return s;
}

// The image is uniform grey at three bytes a pixel after a 54-byte header. Bitmap rows are padded
// to a multiple of four bytes and none is added here, so size must be a multiple of 4: 64 gives
// rows of 192 bytes and a file of 12,342.
std::string Bitmap_32(int size) {
  std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(size) * size * 3, 0x80);
  // Stores the low bytes of v, least significant first, as the bitmap header requires on any host:
  // put(10, 54, 4) writes 54, 0, 0, 0.
  auto put = [&b](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(6, 0, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(size), 4);
  put(22, static_cast<std::uint32_t>(size), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(30, 0, 4);
  put(34, 0, 4);
  // The buffer began filled with 0x80, so the header fields not set above must be cleared, or they
  // would hold large nonsense values such as a palette count.
  for (int i = 38; i < 54; ++i) b[i] = 0;
  return std::string(b.begin(), b.end());
}

void Write(const std::filesystem::path &p, const std::string &bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A scratch program folder with every model and texture as loose files.
struct Scratch {
  // Read before the constructor body changes the working directory, so the destructor can go back
  // to it.
  std::filesystem::path previous = std::filesystem::current_path();
  // The process id keeps two benchmark runs at the same time out of each other's folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zorun_bench_" + std::to_string(getpid()));
  Scratch() {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The asset names are relative, so this must come before the writes below. The working
    // directory belongs to the whole process, so only one Scratch should be alive at a time.
    std::filesystem::current_path(folder);
    R3AVuzi.Set_Malloc_Cap(512);
    std::snprintf(D3DError_Log.file_name, sizeof D3DError_Log.file_name, "error_log.txt");
    D3DError_Log.logging_on = 1;
    D3DSettings.record.brightness_current = 1.0f;
    D3DSettings.record.lighting = 1;
    D3DSettings.record.render_distance = 130.0f;
    std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "Classic\\");
    std::string model = Grid_Model(10); // 200 triangles
    for (int n = 0; n < MESH_COUNT; ++n) {
      std::string p = MESH_FILE_NAMES[n];
      // The tables hold backslashes, which POSIX takes as ordinary characters in a file name;
      // without the change no subfolders would be made.
      std::replace(p.begin(), p.end(), '\\', '/');
      Write(p, model);
    }
    std::string image = Bitmap_32(64);
    for (int n = 0; n < TEXTURE_COUNT; ++n) {
      std::string p = TEXTURE_FILE_NAMES[n];
      std::replace(p.begin(), p.end(), '\\', '/');
      Write(p, image);
    }
  }
  ~Scratch() {
    D3DError_Log.Reset_State();
    // Leave the folder before deleting it, so the process is not left in a directory that no
    // longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }
};

// A level scene: 250 structures and ships, 1500 additive particles, 800 alpha sprites, 150 display sprites.
void Fill_Queues(std::vector<Gpu_Matrix> &worlds, const Vec3 &lo, const Vec3 &hi) {
  // The mesh queue is handed addresses inside worlds and of lo and hi, so these must outlive the
  // passes that draw the frame, and worlds needs at least 250 elements.
  D3DRender.Clear_Queues();
  for (int i = 0; i < 250; ++i) {
    float x = static_cast<float>(i % 25) * 2 - 25, y = static_cast<float>(i / 25) * 4 - 20;
    worlds[static_cast<std::size_t>(i)] = Mat_Translation(x, y, 5);
    // Every tenth model is transparent, 25 in all, and every third has no specular power, so the
    // passes meet a mix of states. The mesh number wraps round to stay inside the table.
    D3DRender.Enqueue_Mesh({.mesh_number = i % MESH_COUNT,
                            .mesh = D3DMesh.GetMesh(i % MESH_COUNT),
                            .world = &worlds[static_cast<std::size_t>(i)],
                            .position = {x, y, 5},
                            .box_min = &lo,
                            .box_max = &hi,
                            .transparent = i % 10 == 0,
                            .specular_power = i % 3 ? 8.0f : 0.0f,
                            .shadow = 1,
                            .fog_start = 75,
                            .fog_end = 130});
  }
  for (int i = 0; i < 1500; ++i)
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = {static_cast<float>(i % 50) - 25, static_cast<float>(i / 50) - 15, 0},
                              .scale = {0.3f, 0.3f, 1},
                              .colour = {1, 0.5f, 0.2f},
                              .texture = 29 + i % 2,
                              .billboard = 1});
  // A field of 40 by 20 sprites at seven depths from 0 to 6, with four textures and every ninth
  // sprite in the other blend variant.
  for (int i = 0; i < 800; ++i)
    D3DRender.Enqueue_Sprite(
        {.pass = 2,
         .position = {static_cast<float>(i % 40) - 20, static_cast<float>(i / 40) - 10, static_cast<float>(i % 7)},
         .scale = {0.5f, 0.5f, 1},
         .texture = 98 + i % 4,
         .blend_variant = i % 9 == 0,
         .angle = static_cast<float>(i),
         .rotate_about_axis = 1,
         .billboard = 1});
  // The column repeats after 30, so five sprites lie on each spot of a single row.
  for (int i = 0; i < 150; ++i)
    D3DRender.Enqueue_Sprite({.pass = 1,
                              .position = {static_cast<float>(i % 30) - 15, 8, 0},
                              .scale = {0.4f, 0.4f, 1},
                              .texture = 31 + i % 36,
                              .blend_variant = static_cast<std::uint8_t>(i % 2),
                              .aspect_height = 1});
}

void Set_Up_Library(Gpu_Device *device) {
  D3DMesh.One_Time_Init();
  D3DMesh.InitDeviceObjects(device);
  D3DMesh.RestoreDeviceObjects(device);
  D3DTexture.InitDeviceObjects(device);
  D3DRender.One_Time_Init();
  D3DRender.InitDeviceObjects(device);
  D3DCamera.Set_View_And_Apply(device, {0, 0, -25}, {0, 0, 1}, {0, 1, 0});
  D3DCamera.On_Window_Resize(device);
  device->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
  device->Set_Render_State(GPU_RS_NORMALIZENORMALS, 1);
  device->Set_Render_State(GPU_RS_LIGHTING, 1);
  Gpu_Light sun{};
  sun.type = GPU_LIGHT_DIRECTIONAL;
  sun.diffuse = sun.specular = {1, 1, 0.9f, 1};
  // The light travels towards +z, away from the camera, and so falls on the side of the grids that
  // their normals face.
  sun.direction = {0.3f, -0.5f, 1};
  device->Set_Light(0, sun);
  device->Light_Enable(0, true);
}

// The device must still be alive here, so callers run this before releasing it.
void Tear_Down_Library() {
  D3DRender.DeleteDeviceObjects();
  D3DRender.Cleanup();
  D3DTexture.DeleteDeviceObjects();
  D3DMesh.DeleteDeviceObjects();
  D3DMesh.Cleanup();
}

void BM_Frame_Null_Device(benchmark::State &state) {
  Scratch scratch;
  Gpu_Null_Config config;
  // Locals are destroyed in reverse order: the device goes before the system that made it, and the
  // system before the config it was given.
  std::unique_ptr<Gpu_System> system(Gpu_Create_Null_System(&config, nullptr));
  Gpu_Present_Params p;
  p.back_buffer_width = 800;
  p.back_buffer_height = 600;
  std::unique_ptr<Gpu_Device> device(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
  Set_Up_Library(device.get());
  std::vector<Gpu_Matrix> worlds(250);
  Vec3 lo{-2, -2, -1}, hi{2, 2, 1};
  for (auto _ : state) {
    Fill_Queues(worlds, lo, hi);
    D3DRender.Frame_Move(device.get(), 0.012f);
    benchmark::DoNotOptimize(D3DRender.Render_Passes(device.get(), device->Get_Caps()));
  }
  Tear_Down_Library();
}
BENCHMARK(BM_Frame_Null_Device)->Unit(benchmark::kMillisecond);

// The same frame on software OpenGL at 800 x 600, presented; items per second are frames per second.
void BM_Frame_OpenGL_800x600(benchmark::State &state) {
  Scratch scratch;
  // Set before Win_Init so that the benchmark runs without a display; a driver already chosen in
  // the environment is kept.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!Win_Init()) {
    state.SkipWithError("no video driver");
    return;
  }
  Win_Window *window = Win_Create("bench", 800, 600, false);
  // A null system means that either the window or OpenGL failed, so the window is destroyed below
  // only if it exists.
  std::unique_ptr<Gpu_System> system(window ? Gpu_Create_GL_System() : nullptr);
  if (!system) {
    state.SkipWithError("no OpenGL");
    if (window) Win_Destroy(window);
    return;
  }
  Gpu_Present_Params p;
  p.back_buffer_width = 800;
  p.back_buffer_height = 600;
  // Presenting at once keeps the display's refresh rate from capping the measured frame rate.
  p.presentation_interval = GPU_PRESENT_INTERVAL_IMMEDIATE;
  std::unique_ptr<Gpu_Device> device(system->Create_Device(0, GPU_DEVTYPE_HAL, window, 0, p, nullptr));
  Set_Up_Library(device.get());
  std::vector<Gpu_Matrix> worlds(250);
  Vec3 lo{-2, -2, -1}, hi{2, 2, 1};
  std::vector<std::uint8_t> pixels;
  for (auto _ : state) {
    Fill_Queues(worlds, lo, hi);
    D3DRender.Frame_Move(device.get(), 0.012f);
    device->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF000020u, 1.0f, 0);
    device->Begin_Scene();
    D3DRender.Render_Passes(device.get(), device->Get_Caps());
    device->End_Scene();
    device->Present();
  }
  // One read-back waits for the last frame, so the time covers the drawing and not only its queueing.
  std::uint32_t w, h;
  device->Read_Front_Buffer(pixels, w, h);
  state.SetItemsProcessed(state.iterations());
  Tear_Down_Library();
  // Released by hand because the smart pointers would otherwise outlive the window that the device
  // was created on.
  device.reset();
  system.reset();
  Win_Destroy(window);
}
// Wall time is used because a software driver may draw on other threads, whose work the main
// thread's CPU time would miss.
BENCHMARK(BM_Frame_OpenGL_800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Startup(benchmark::State &state, bool from_pack) {
  Scratch scratch;
  Gpu_Null_Config config;
  std::unique_ptr<Gpu_System> system(Gpu_Create_Null_System(&config, nullptr));
  Gpu_Present_Params p;
  std::unique_ptr<Gpu_Device> device(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
  D3DMesh.One_Time_Init();
  D3DMesh.InitDeviceObjects(device.get()); // writes both packs
  D3DTexture.InitDeviceObjects(device.get());
  for (auto _ : state) {
    if (!from_pack) {
      // Loading from loose files writes the packs again, so they are removed before every
      // iteration, with the clock stopped. Otherwise only the first pass would measure the loose
      // files.
      state.PauseTiming();
      std::filesystem::remove("Meshes/Mesh.dat");
      std::filesystem::remove("Textures/Texture.dat");
      state.ResumeTiming();
    }
    // Both variants release the previous objects inside the timed part, so the two figures carry
    // this cost alike.
    D3DMesh.DeleteDeviceObjects();
    D3DTexture.DeleteDeviceObjects();
    benchmark::DoNotOptimize(D3DMesh.InitDeviceObjects(device.get()));
    benchmark::DoNotOptimize(D3DTexture.InitDeviceObjects(device.get()));
  }
  D3DTexture.DeleteDeviceObjects();
  D3DMesh.Cleanup();
}
BENCHMARK_CAPTURE(BM_Startup, from_packs, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, from_loose_files, false)->Unit(benchmark::kMillisecond);

} // namespace
