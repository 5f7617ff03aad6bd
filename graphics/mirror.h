// The mirror pass. A level may hold one mirror structure; each frame it is on screen the scene is drawn
// from the mirror into a 512 x 512 texture, and the mesh passes draw the mirror's model with it.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

constexpr std::uint32_t MIRROR_SIZE = 512;

class Mirror {
public:
  // The texture the reflection is drawn into; it lives from device restore to device invalidation.
  Gpu_Texture *mirror_texture = nullptr;
  Plane plane{};
  std::uint8_t seen = 0;    // reported by the structures this frame
  std::uint8_t present = 0; // the level has a mirror
  Vec3 box_min{0, 0, 0}, box_max{0, 0, 0};
  float depth = 0.0f;  // the z at which the reflection camera sits
  float aspect = 1.0f; // the reflection camera's
  Vec3 normal{0, 0, -1};
  // Cleared when the device cannot draw into a texture: the game then runs without the reflection.
  std::uint8_t enabled = 1;
  // The developer keys can hide the reflection (the mirror's model is then drawn plain) to compare.
  std::uint8_t shown = 1;
  std::uint8_t in_view = 0; // on screen at the last reflection
  // Reflections drawn since start-up, for tests.
  std::uint64_t reflections = 0;

  int One_Time_Init() { return 1; }
  int Cleanup() { return InvalidateDeviceObjects(); }
  int Frame_Move(Gpu_Device *, float) { return 1; }
  int InitDeviceObjects(Gpu_Device *) { return 1; }
  int DeleteDeviceObjects() { return InvalidateDeviceObjects(); }
  int RestoreDeviceObjects(Gpu_Device *device, unsigned depth_format);
  int InvalidateDeviceObjects();
  void Release_Surfaces();

  int Set_Plane(const Vec3 &box_min, const Vec3 &box_max, const Vec3 &normal, float depth);
  bool Is_Visible(const Vec3 &box_min, const Vec3 &box_max) const;
  int Set_Camera_Position(Gpu_Device *device);
  int Render(Gpu_Device *device, float red, float green, float blue, float alpha);

private:
  void Give_Up(const char *why);
};

extern Mirror D3DMirror;
