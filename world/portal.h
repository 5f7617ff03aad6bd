// The portals: level jumps. A teleport crate, the developer keys and attract play ask for a jump to a
// given level; the picture fades out through the shutters while a swirl turns over the view, and behind
// the closed shutters the target level starts at the beginning of its scroll. During a meltdown
// countdown a faint swirl turns over the view as well.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

constexpr int PORTAL_RESERVOIR_SIZE = 500;
constexpr float PORTAL_SWIRL_MAX_SCALE = 30.0f;
// Levels are numbered below this.
constexpr int PORTAL_LEVEL_LIMIT = 100;
// A pending jump goes ahead after this long even if the shutters never close (another module restarted
// them): everything that moves holds still while a jump is pending.
constexpr float PORTAL_JUMP_TIMEOUT = 12.0f;

// No level places a portal of its own, so the list stays empty; it is kept consistent all the same.
struct Portal_Record {
  std::uint8_t in_use;
  Vec3 position;
  Portal_Record *next, *prev;
};

class Portal {
public:
  Portal_Record *reservoir = nullptr;
  Portal_Record *head = nullptr, *tail = nullptr;
  int count = 0;
  float swirl_scale = 0.0f;
  float swirl_angle = 0.0f; // degrees
  float swirl_brightness = 0.0f;
  std::uint8_t pending = 0; // a level jump is pending
  int target_level = -1;    // where the pending (or last) jump leads, -1 none
  std::uint8_t effects = 0; // the jump arrives with a sound and a swirl
  float pending_time = 0.0f;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // Asks for a jump; ignored while one is pending.
  int Request_Jump(int level, int with_effects);
  // Jumps to the level (a negative level: the pending target) when attract play runs, the shutters are
  // shut, or a developer key is held; otherwise does nothing.
  int Activate_Player_Portal(int level);

  int Dequeue_Portal(Portal_Record *portal);
  int Dequeue_All_Portals();

private:
  int Jump(int level);
  void Swirl(float frame_time, float brightness, std::uint8_t blend_variant);
};

extern Portal D3DPortal;
