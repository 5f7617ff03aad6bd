#include "graphics/freakout.h"

#include "graphics/camera.h"
#include "platform/maths.h"
#include "shell/error_log.h"

#include <cmath>

Freakout D3DFreakout;

namespace {

// The furthest the zoom phase draws the eye back, half-way through the turn.
constexpr float kMax_Pull_Back = 30.0f;

} // namespace

int Freakout::Frame_Move(Gpu_Device *device, float frame_time) {
  TRACE_METHOD("Freakout::Frame_Move");
  if (!active) return 1;
  if (start_counter > 0.0) {
    start_counter -= frame_time;
    D3DError_Log.Log_Printf("Freakout::Frame_Move -  f_Freakout_Start_Counter %.2f", start_counter);
    if (start_counter > 0.0) return 1;
  }
  start_counter = 0.0;
  if (zoom) {
    if (!Zoom(device, frame_time)) {
      D3DError_Log.Error_Printf("Freakout::Frame_Move - Zoom FAILED");
      return 0;
    }
  } else if (!Invert(device, frame_time)) {
    D3DError_Log.Error_Printf("Freakout::Frame_Move - Invert FAILED");
    return 0;
  }
  return 1;
}

int Freakout::Turn(float frame_time) {
  switch (phase) {
  case FREAKOUT_TURNING:
    angle += frame_time * rate;
    if (angle >= 180.0f) {
      angle = 180.0f;
      phase = FREAKOUT_HOLDING;
    }
    break;
  case FREAKOUT_HOLDING:
    hold_time -= frame_time;
    if (hold_time <= 0.0) {
      hold_time = 0.0;
      phase = FREAKOUT_FINISHING;
    }
    break;
  default:
    angle += frame_time * rate;
    if (angle >= 360.0f) {
      angle = 0.0f;
      active = 0;
    }
    break;
  }
  return 1;
}

float Freakout::Pull_Back() const { return kMax_Pull_Back * std::sin(0.5f * angle * kDegrees); }

int Freakout::Invert(Gpu_Device *device, float frame_time) { return Turn(frame_time) && Apply(device, 0.0f); }

int Freakout::Zoom(Gpu_Device *device, float frame_time) { return Turn(frame_time) && Apply(device, Pull_Back()); }

int Freakout::Apply(Gpu_Device *device, float pull_back) {
  // The zoom places the camera afresh every frame before this runs, so the turn is laid over the view it
  // built: a roll in view space, then the eye drawn back along its own axis.
  Gpu_Matrix view = Mat_Multiply(D3DCamera.view, Mat_Rotation_Z(angle * kDegrees));
  view = Mat_Multiply(view, Mat_Translation(0.0f, 0.0f, pull_back));
  return D3DCamera.Set_View_Matrix(view, device);
}

int Freakout::Stop() {
  if (active) {
    angle = 0.0f;
    phase = FREAKOUT_TURNING;
    // A stop that left the effect on would start the turn over on the next frame.
    active = 0;
  }
  return 1;
}
