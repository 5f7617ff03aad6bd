// Fuzzes the mesh pack as the game loads it on its device: the pack's framing, every model in it through
// the mesh library, and the texture files the models' materials name, decoded and uploaded to the
// recording device. The input is a texture file (a 32-bit little-endian length, then its bytes), written
// under the two names the seeds' models give it (a BMP and a DDS name), then the pack.
#include "fuzz_support.h"

#include "graphics/mesh.h"
#include "platform/gpu.h"

#include <algorithm>
#include <memory>

namespace {
Gpu_Null_Config config;
std::unique_ptr<Gpu_System> gpu_system;
std::unique_ptr<Gpu_Device> device;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("Meshes");
  std::filesystem::create_directories("Textures");
  gpu_system.reset(Gpu_Create_Null_System(&config, nullptr));
  Gpu_Present_Params p;
  p.back_buffer_width = 64;
  p.back_buffer_height = 64;
  device.reset(gpu_system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
  Fuzz_Check(device != nullptr, "null device");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t claimed = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::size_t>(data[3]) << 24;
  const std::size_t texture = std::min(claimed, size - 4);
  Fuzz_Write("Textures/fuzz.bmp", data + 4, texture);
  Fuzz_Write("Textures/fuzz.dds", data + 4, texture);
  Fuzz_Write("Meshes/Mesh.dat", data + 4 + texture, size - 4 - texture);
  if (D3DMesh.Load(device.get())) {
    for (int n = 0; n < MESH_COUNT; ++n) Fuzz_Check(D3DMesh.GetMesh(n) && D3DMesh.GetMesh(n)->System_Mesh(), "model");
  }
  D3DMesh.Free_All_XMesh();
  return 0;
}
