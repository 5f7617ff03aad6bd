// Missile launchers: a stand brick and a barrel brick placed side by side in the level. The launcher pairs
// them, turns and pitches the barrel toward the nearer ship with the turrets' aim rules, and fires the
// missiles two at a time. Its work runs inside the bricks' frame walk.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;
struct Brick_Record;

constexpr int LAUNCHER_STAND = 198;
constexpr int LAUNCHER_BARREL = 199;
// Barrels of one level the launcher keeps aiming state for.
constexpr int LAUNCHER_MAX_BARRELS = 64;

// What a barrel brick carries beyond its brick record. Partners are known by unique id, so a brick that
// goes leaves nothing dangling.
struct Launcher_State {
  int barrel_id; // 0: a free entry
  int stand_id;  // 0: not paired
  std::uint8_t on_target;
  int target_player; // -1 until it first aims
  float target_yaw;
  float pitch; // degrees
  Vec3 barrel_direction;
  float re_aim_clock;
  Gpu_Matrix barrel_matrix;
};

class Launcher {
public:
  Launcher_State states[LAUNCHER_MAX_BARRELS] = {};

  int Frame_Move(Gpu_Device *device, float frame_time);
  // Pairs an unpaired stand with the first free barrel within reach, or turns a paired stand with its
  // barrel. A stand with no barrel near stays alone: that is no failure.
  int Find_Barrel(Brick_Record &stand);
  // The barrel brick paired with this stand, 0 when none.
  int Paired_Barrel(int stand_id) const;
  int Target_Tilt_And_Fire(Brick_Record &barrel, float frame_time);
  int Render(Brick_Record &barrel);
  // A new level: brick ids start again, so the aiming state of the last one goes.
  int Forget_All();

  int Target(Brick_Record &barrel, Launcher_State &s, float frame_time);
  int Tilt(Brick_Record &barrel, Launcher_State &s, float frame_time);
  int Fire(Brick_Record &barrel, Launcher_State &s, float frame_time);
  Launcher_State *State_Of(int barrel_id, bool make);
};

extern Launcher D3DLauncher;
