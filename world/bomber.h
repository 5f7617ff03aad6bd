// The scripted fly-in at the start of each level: player one's ship dives in from far behind the
// start of the level while the scroll runs back to the level's start. While the run flag is set,
// other modules change their rules.
#pragma once
#include <cstdint>

class Gpu_Device;

class Bomber {
public:
  std::uint8_t fly_in = 0; // a fly-in is in progress

  // Places the ship and the scroll for the run; nothing in the overhead view. Returns 1.
  int Start_Run();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int One_Time_Init() { return 1; }
  int Cleanup() { return 1; }
};

extern Bomber D3DBomber;
