#include "effects/shutters.h"

#include "player/player.h"
#include "shell/error_log.h"
#include "shell/settings.h"

Shutters D3DShutters;

int Shutters::Start(float new_delay, float new_close_speed, float new_third_value, float new_open_speed) {
  delay = new_delay;
  close_speed = new_close_speed;
  third_value = new_third_value;
  open_speed = new_open_speed;
  running = 0;
  if (delay <= 0.0f) Close_Now();
  return 1;
}

// The picture fades to black from here on; the log says so, as it says when the shutters are open again.
void Shutters::Close_Now() {
  running = 1;
  state = SHUTTERS_CLOSING;
  timer = 0.0f;
  D3DError_Log.Log_Printf("SCREEN shutters closing");
}

int Shutters::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Shutters::Frame_Move");
  if (delay > 0.0f) {
    delay -= frame_time;
    if (delay <= 0.0f) Close_Now();
  }
  if (!running) return 1;
  float &brightness = D3DSettings.record.brightness_current;
  switch (state) {
  case SHUTTERS_CLOSING:
    // A speed of zero or less would never close; it closes at once instead.
    brightness = close_speed > 0.0f ? brightness - frame_time * close_speed : 0.0f;
    if (brightness <= 0.0f) {
      brightness = 0.0f;
      state = SHUTTERS_CLOSED;
    }
    break;
  case SHUTTERS_CLOSED:
    timer += frame_time;
    if (timer >= delay) {
      timer = 0.0f;
      state = SHUTTERS_OPENING;
      // A ship waiting to come back, and the game-over countdown, end behind the shut picture rather than
      // play out their time after it opens.
      Player_Record &ship = D3DPlayer.players[0];
      if (ship.respawn_time > 0.0f) ship.respawn_time = 0.0f;
      if (D3DPlayer.game_over) D3DPlayer.game_over_timer = 0.0f;
    }
    break;
  case SHUTTERS_OPENING: {
    // Likewise an opening speed of zero or less opens at once rather than leaving the picture black.
    const float target = D3DSettings.record.brightness;
    brightness = open_speed > 0.0f ? brightness + frame_time * open_speed : target;
    if (brightness >= target) {
      brightness = target;
      state = SHUTTERS_OPEN;
    }
    break;
  }
  default:
    if (running) D3DError_Log.Log_Printf("SCREEN shutters open");
    running = 0;
    break;
  }
  return 1;
}

int Shutters::Cleanup() {
  TRACE_METHOD("Shutters::Cleanup");
  return 1;
}
