#include "graphics/zoom.h"

#include "graphics/camera.h"
#include "shell/error_log.h"
#include "shell/game_state.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

Zoom D3DZoom;

namespace {

// Moves `value` towards `aim` by at most `step`, never past it.
float Approach(float value, float aim, float step) {
  if (value < aim) return std::min(value + step, aim);
  return std::max(value - step, aim);
}

} // namespace

int Zoom::One_Time_Init() {
  TRACE_METHOD("Zoom::One_Time_Init");
  return 1;
}

int Zoom::Cleanup() {
  TRACE_METHOD("Zoom::Cleanup");
  return 1;
}

int Zoom::Start(float x, float y, float depth) {
  requested = 1;
  target = {x, y, depth};
  return 1;
}

int Zoom::Reset() {
  state = 2;
  timer = 0.0f;
  return 1;
}

Zoom::View Zoom::Step(float look_x, float depth, float scroll, float ship_x, float ship_depth, bool overhead,
                      float frame_time) {
  float x = look_x, y = scroll;
  if (requested) {
    // A start places the camera for this one frame and the easing goes on from its depth.
    x = target.x;
    y = target.y;
    depth = target.z;
    rest_depth = target.z;
    requested = 0;
  }
  // The view drifts a fifth of the way towards the ship across the field, at a rate that a slow frame
  // does not speed up.
  x = Approach(x, 0.2f * ship_x, 3.0f * std::min(frame_time, 1.0f / 30.0f));
  const float aim = std::max(ship_depth - kZoom_Rest_Gap, kZoom_Far_Depth);
  if (ship_depth - depth < kZoom_Near_Gap) depth = std::max(ship_depth - kZoom_Near_Gap, kZoom_Far_Depth);
  depth = Approach(depth, aim, std::min(std::fabs(aim - depth) * 0.1f, 5.0f) * 20.0f * frame_time);
  eye_depth = depth;
  if (overhead) return {{ship_x, scroll - 25.0f, -9.0f}, {ship_x, scroll + 20.0f, -7.0f}};
  return {{x, y, depth}, {x, y, depth + 20.0f}};
}

int Zoom::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Zoom::Frame_Move");
  const Vec3 ship = Game_State::Ship_Position(0);
  // The ships in play set the depth, the one further from the camera when the wingman flies too; a ship
  // out of play (dead, or not yet started) leaves wherever it drifted to, so the camera rests at depth 0.
  float ship_depth = -FLT_MAX;
  if (Game_State::Ship_Active(0)) ship_depth = ship.z;
  if (Game_State::Ship_Cloned(0) && Game_State::Ship_Active(1))
    ship_depth = std::max(ship_depth, Game_State::Ship_Position(1).z);
  if (ship_depth == -FLT_MAX) ship_depth = 0.0f;
  const View v = Step(D3DCamera.look_at.x, D3DCamera.eye.z, Game_State::Scroll_Distance(), ship.x, ship_depth,
                      D3DCamera.overhead != 0, frame_time);
  D3DCamera.Set_View(v.eye, v.look_at, {0.0f, 1.0f, 0.0f}, true);
  return 1;
}
