// The texture library: the game's 154 sprite textures by texture number, loaded at device creation from
// the texture pack (or the loose image files, after which the pack is written).
#pragma once
#include "platform/gpu.h"

constexpr int TEXTURE_COUNT = 154;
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
};

extern Texture D3DTexture;
// The file of each texture number; also the order of the pack.
extern const char *const TEXTURE_FILE_NAMES[TEXTURE_COUNT];
