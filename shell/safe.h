// The memory watchdog: ends the program in order when the tracked allocations pass their cap or the
// machine runs out of physical memory. Runs last in every frame, paused or not.
#pragma once

class Gpu_Device;

bool Safe_Read_System_Memory(unsigned long long &available, unsigned long long &total);

class Safe {
public:
  Safe();
  long long start_ms = 0;
  float seconds_since_check = 0.0f;
  // Reads available and total physical memory; tests replace it.
  bool (*read_memory)(unsigned long long &available, unsigned long long &total) = &Safe_Read_System_Memory;

  int Frame_Move(Gpu_Device *device, float frame_time);
};

extern Safe D3DSafe;
