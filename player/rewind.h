// Where a dead ship restarts, and the crates already destroyed in this life of the level, so a level
// rebuilt after a death does not hand them out again.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

constexpr int REWIND_CRATES = 8;

class Rewind {
public:
  Vec3 restart_point{0.0f, 0.0f, 0.0f};
  std::uint32_t crate_ids[REWIND_CRATES];
  std::int32_t crate_count = 0;
  std::uint8_t restart_valid = 0;

  Rewind() { Reset(); }
  int One_Time_Init() { return 1; }
  int Cleanup() { return 1; }
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Reset();
  // The restart point becomes the highest waypoint of the restart path below the position.
  int Set_Restart_Point(const Vec3 &position);
  int Clear_Restart_Point();
  Vec3 Get_Restart_Point() const;
  int Log_Crate(std::uint32_t id);
  bool Is_Crate_Logged(std::uint32_t id) const;
};

extern Rewind D3DRewind;
