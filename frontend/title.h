// The title: the studio's logo shown once at start-up over attract play. It grows, holds and shrinks
// while the index menu opens beneath it.
#pragma once
#include "graphics/asset_ids.h"
#include <cstdint>

class Gpu_Device;

class Title {
public:
  double delay = 0.0; // seconds before the logo shows; below zero it times the hold
  std::uint8_t active = 0;
  float angle = 0.0f; // radians, 0..pi: the logo's size follows its sine
  // The menu has been opened under this showing of the logo.
  std::uint8_t menu_opened = 0;

  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Start(double delay);
  int Reset();
  int Display(float frame_time);
  // The logo's current size (0 when hidden), for what draws it and for tests.
  float Scale() const;
};

extern Title D3DTitle;
