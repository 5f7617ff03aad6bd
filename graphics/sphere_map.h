// The chrome ship: with the shiny-ship option on, the player ships are drawn from the module's own copy
// of the ship model through an effect whose vertex program turns the view direction reflected about
// each normal into sphere-map texture coordinates on "Textures\sphere_map.bmp".
#pragma once
#include "graphics/asset_ids.h"
#include "platform/gpu.h"

#include <cstdint>

class CD3DFile_Mesh;

class SphereMap {
public:
  Gpu_Matrix projection{}, view{}, world{};
  CD3DFile_Mesh *shiny_ship = nullptr;
  Gpu_Effect *effect = nullptr;
  // Set while the device is confirmed: its vertex processing can run the effect.
  std::uint8_t vertex_shader_ok = 0;
  // The ships are drawn through the effect only while this is set: a capable device, the effect
  // compiled and the model loaded.
  std::uint8_t ready = 0;

  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *, float) { return 1; }
  int InitDeviceObjects(Gpu_Device *device);
  int RestoreDeviceObjects(Gpu_Device *device);
  int InvalidateDeviceObjects();
  int DeleteDeviceObjects();
  int Render(Gpu_Device *device, const Gpu_Matrix *world);
};

// The effect's vertex program, kept with the program.
extern const char *const SPHERE_MAP_EFFECT_SOURCE;

extern SphereMap D3DSphereMap;
