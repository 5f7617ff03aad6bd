// Pause: toggles the paused state of a running game and, while paused, keeps the pause message
// drifting about the screen as 3-D text.
#pragma once

class Gpu_Device;

constexpr float PAUSE_TEXT_PERIOD = 1.95f;
constexpr int PAUSE_STRING = 258;

class Pause {
public:
  // Seconds of frame time since the last pause message.
  float text_clock = 0.0f;

  int One_Time_Init();
  int Cleanup();
  // Always 1, also when the pause is refused.
  int Request_Pause();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Pause_Text(const char *text, float x, float y, float z, float frame_time);
};

extern Pause D3DPause;
