// Attract play: when no game is being played the program flies player one by itself from waypoint to
// waypoint of the level's paths, starting on the attract path, by setting the steering bytes that the
// player module reads in place of the controls.
#pragma once
#include <cstdint>

class Gpu_Device;

class Autoplay {
public:
  std::uint8_t on = 0;
  // Steering bytes, cleared and set again every frame; the player module reads them.
  std::uint8_t left = 0, right = 0, up = 0, down = 0;
  // Attract play does not fire or bomb by itself; the bytes stay for the player module's tests.
  std::uint8_t fire = 0, bomb = 0, roll_lock = 0;
  // Copies of player one's aiming bytes.
  std::uint8_t red_target_lock = 0, sight_on_target = 0;

  int One_Time_Init();
  int Cleanup();
  // Puts player one under attract play on the attract path's first waypoint.
  int Start_Play();
  int Frame_Move(Gpu_Device *device, float frame_time);
  // One steering step towards the current waypoint; moves on to the next when it is reached.
  int Seek_Waypoint();
};

extern Autoplay D3DAutoplay;
