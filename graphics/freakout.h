// The freakout: after a short count the whole view turns about its own axis, a half turn to stand the
// play-field on its head, a hold, then on round to upright. Nothing in the game sets `active`, so it only
// ever runs from a test; the camera widens its view volume while it turns (phase 1), and the mirror and
// the player stop it.
#pragma once
#include <cstdint>

class Gpu_Device;

enum Freakout_Phase { FREAKOUT_TURNING = 0, FREAKOUT_FINISHING = 1, FREAKOUT_HOLDING = 2 };

class Freakout {
public:
  double start_counter = 2.0; // seconds before the turn begins
  double hold_time = 10.0;    // seconds upside down
  float angle = 0.0f;         // degrees about the viewing axis
  std::int32_t phase = FREAKOUT_TURNING;
  float rate = 200.0f; // degrees per second
  // Picks the zoom phase: the view also pulls back and in again while it turns.
  std::uint8_t zoom = 0;
  std::uint8_t active = 0;

  int Frame_Move(Gpu_Device *device, float frame_time);
  int Stop();

  // How far the zoom phase has pulled the eye back along the viewing axis at the current angle.
  float Pull_Back() const;

private:
  int Invert(Gpu_Device *device, float frame_time);
  int Zoom(Gpu_Device *device, float frame_time);
  int Turn(float frame_time);
  int Apply(Gpu_Device *device, float pull_back);
};

extern Freakout D3DFreakout;
