// The texture library: the game's 154 sprite textures by texture number. At device creation the texture
// pack is checked whole, and each picture is made from it when first asked for (a session shows a part of
// them: one level's backdrop of eighteen); without a good pack, all are made from the loose image files,
// after which the pack is written.
#pragma once
#include "graphics/asset_names.h"
#include "platform/gpu.h"

#include <cstdint>

constexpr const char *TEXTURE_PACK_NAME = "Textures\\Texture.dat";

class Texture {
public:
  Gpu_Texture *textures[TEXTURE_COUNT] = {};

  int One_Time_Init();
  int InitDeviceObjects(Gpu_Device *device);
  int RestoreDeviceObjects(Gpu_Device *) { return 1; }
  int InvalidateDeviceObjects() { return 1; }
  int DeleteDeviceObjects();
  int Cleanup();
  Gpu_Texture *Get_Texture(int texture_number);
  int Set_Texture(Gpu_Device *device, int texture_number, int stage);
  int Load(Gpu_Device *device);
  int Save();
  int Free_All_Textures();

private:
  // Where a picture not made yet lies in the pack that was checked at device creation.
  struct Pack_Entry {
    long long at = 0;
    std::uint32_t length = 0;
    bool waiting = false;
  };
  Pack_Entry packed_[TEXTURE_COUNT] = {};
  long long pack_size_ = 0;
  Gpu_Device *pack_device_ = nullptr;
  void Make_From_Pack(int texture_number);
};

extern Texture D3DTexture;
