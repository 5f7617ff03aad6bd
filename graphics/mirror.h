// The mirror pass. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "platform/maths.h"
#include "shell/pending_module.h"

class Gpu_Texture;

class Mirror : public Pending_Module {
public:
  Mirror() : Pending_Module("Mirror") {}
  unsigned char enabled = 0;
  // The level has a mirror; its box, its plane and the texture it is drawn into.
  unsigned char present = 0;
  Vec3 box_min{0, 0, 0}, box_max{0, 0, 0};
  Gpu_Texture *mirror_texture = nullptr;
  bool Is_Visible(const Vec3 &, const Vec3 &) const { return true; }
  int Render(Gpu_Device *, float, float, float, float) { return 1; }
  int RestoreDeviceObjects(Gpu_Device *, unsigned) { return 1; }
  void Release_Surfaces() {}
};

extern Mirror D3DMirror;
