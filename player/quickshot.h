// Quick succession of kills: each kill within a short window of the one before lengthens a chain, and
// every link after the first pays a growing bonus.
#pragma once
#include <cstdint>

class Gpu_Device;

class Quickshot {
public:
  double window[2] = {10.0, 10.0}; // seconds since the player's last counted kill
  std::int32_t count[2] = {};

  int One_Time_Init() { return 1; }
  int Cleanup() { return 1; }
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Increment_Counter(int player, float x, float y, float z);
  int Reset();
  int Get_Counter(int player) const;
};

extern Quickshot D3DQuickshot;
