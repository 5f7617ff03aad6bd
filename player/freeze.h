// The frozen byte that the moving modules test before they move anything, with its timed phases, and the
// clearing of the keys when a freeze starts so a held key does not act on the frame after.
#pragma once
#include <cstdint>

class Gpu_Device;

class Freeze {
public:
  double timer = 0.0;
  double phase2_length = 0.0;
  double phase3_length = 0.0;
  std::int32_t phase = 0; // 0 idle, then 1, 2, 3
  std::uint8_t frozen = 0;

  int One_Time_Init() { return 1; }
  int Cleanup() { return 1; }
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Start(double seconds);
};

extern Freeze D3DFreeze;
