// Fuzzes the texture pack reader through the texture library, on the recording device.
#include "fuzz_support.h"

#include "graphics/texture.h"
#include "platform/gpu.h"

#include <memory>

namespace {
Gpu_Null_Config config;
std::unique_ptr<Gpu_System> gpu_system;
std::unique_ptr<Gpu_Device> device;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // This comes first because it moves into the private folder, and every path used after it is
  // relative to that folder.
  Fuzz_Set_Up();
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
  Fuzz_Write("Textures/Texture.dat", data, size);
  // A refused pack is a normal outcome for fuzzed input. An accepted one must supply a texture for
  // every number from 0 to TEXTURE_COUNT - 1.
  if (D3DTexture.Load(device.get()))
    for (int n = 0; n < TEXTURE_COUNT; ++n) Fuzz_Check(D3DTexture.Get_Texture(n) != nullptr, "texture");
  D3DTexture.Free_All_Textures();
  return 0;
}
