#include "frontend/title.h"

#include "frontend/index_menu.h"
#include "graphics/render.h"
#include "shell/error_log.h"

#include <algorithm>
#include <cmath>

Title D3DTitle;

namespace {
constexpr float kFull_Scale = 7.5f;
// The logo holds at full size until the delay has run this far below zero.
constexpr double kHold_Until = -3.0;
constexpr float kLogo_Y = 15.0f;
constexpr float kLogo_Grey = 0.5f;
constexpr float kMenu_Delay = 1.0f;
} // namespace

int Title::One_Time_Init() {
  TRACE_METHOD("Title::One_Time_Init");
  return 1;
}

int Title::Cleanup() {
  TRACE_METHOD("Title::Cleanup");
  return 1;
}

int Title::Start(double new_delay) {
  delay = new_delay;
  active = 1;
  angle = 0.0f;
  menu_opened = 0;
  return 1;
}

int Title::Reset() {
  delay = 0.0;
  active = 0;
  angle = 0.0f;
  menu_opened = 0;
  return 1;
}

int Title::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Title::Frame_Move");
  if (active && !Display(frame_time)) {
    D3DError_Log.Error_Printf("Title::Frame_Move - Display FAILED");
    return 0;
  }
  return 1;
}

float Title::Scale() const { return active ? kFull_Scale * std::sin(angle) : 0.0f; }

int Title::Display(float frame_time) {
  delay -= frame_time;
  if (delay > 0.0) return 1;
  if (angle < kHalf_Pi) {
    angle = std::min(angle + frame_time, kHalf_Pi);
  } else if (delay <= kHold_Until) {
    angle = std::min(angle + frame_time, kPi);
  }
  // Held: exactly full size, not the sine of a float half pi.
  const float scale = angle == kHalf_Pi ? kFull_Scale : kFull_Scale * std::sin(angle);
  // Kept round on a screen wider than tall, as the letters are.
  D3DRender.Enqueue_Sprite({.pass = 1,
                            .position = {0.0f, kLogo_Y, 0.0f},
                            .scale = {scale, scale, 0.0f},
                            .colour = {kLogo_Grey, kLogo_Grey, kLogo_Grey},
                            .texture = TEXTURE_BRIMWOLD,
                            .aspect_height = 1});
  // Once only: a screen chosen from the menu while the logo still shows closes the menu, and opening it
  // again would sweep that screen's text away.
  if (!menu_opened) {
    if (!D3DIndex.active) D3DIndex.Activate(kMenu_Delay);
    menu_opened = D3DIndex.active;
  }
  if (angle >= kPi) Reset();
  return 1;
}
