#include "player/rewind.h"

#include "shell/error_log.h"
#include "world/waypoints.h"

Rewind D3DRewind;

namespace {
constexpr int kRestart_Path = 50;
constexpr std::uint32_t kNo_Crate = 0xFFFFFFFFu;
} // namespace

int Rewind::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Rewind::Frame_Move");
  return 1;
}

int Rewind::Reset() {
  restart_point = {0.0f, 0.0f, 0.0f};
  for (std::uint32_t &id : crate_ids)
    id = kNo_Crate;
  crate_count = 0;
  restart_valid = 0;
  return 1;
}

int Rewind::Set_Restart_Point(const Vec3 &position) {
  // The highest point of the restart path that the ship has already passed.
  bool found = false;
  const Vec3 below = D3DWaypoints.Grab_Waypoint_Below(kRestart_Path, position.y, &found);
  // A level without restart points picks up where the ship fell, rather than replaying cleared ground.
  restart_point = found ? below : Vec3{0.0f, position.y, 0.0f};
  restart_valid = 1;
  return 1;
}

int Rewind::Clear_Restart_Point() {
  restart_valid = 0;
  restart_point = {0.0f, 0.0f, 0.0f};
  return 1;
}

Vec3 Rewind::Get_Restart_Point() const { return restart_valid ? restart_point : Vec3{0.0f, 0.0f, 0.0f}; }

int Rewind::Log_Crate(std::uint32_t id) {
  if (crate_count < REWIND_CRATES) crate_ids[crate_count++] = id;
  return 1;
}

bool Rewind::Is_Crate_Logged(std::uint32_t id) const {
  if (id == kNo_Crate) return false;
  for (int i = 0; i < crate_count && i < REWIND_CRATES; ++i)
    if (crate_ids[i] == id) return true;
  return false;
}
