/*
 * Advances the level scroll once per frame and runs the warp boost that adds to its speed. Start
 * arms a boost; Frame_Move then carries its angle from 0 to 180 degrees, turns the sine into extra
 * speed, adds the ship's own scroll speed and hands over to Scroll, which moves the distance.
 * D3DZones blends its settings by that distance, and its scroll_hold and overhead view in turn
 * steer Frame_Move here.
 */
#include "world/warp.h"

#include "effects/shutters.h"
#include "frontend/finale.h"
#include "graphics/camera.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "world/asteroids.h"
#include "world/bricks/bricks.h"
#include "world/portal.h"
#include "world/zones.h"

#include <cmath>

Warp D3DWarp;

namespace {
// Long frames scroll no further than a frame at 35 per second, so a stall never jumps the level.
constexpr float kMax_Scroll_Step = 0.028571429f;
constexpr float kWarp_Max_Speed = 120.0f;
constexpr float kDeveloper_Scroll_Rate = 350.0f;
} // namespace

Warp::Warp() {
  Reset();
  spare = 0;
  distance = 0.0f;
}

// A boost already under way starts again from angle 0. A zero or negative duration or rate changes
// nothing yet still gives 1, so the return value does not tell whether a boost began.
int Warp::Start(double duration, float rate) {
  if (duration > 0.0 && rate > 0.0f) {
    boost_angle = 0.0f;
    boost_duration = static_cast<float>(duration);
    boost_rate = rate;
    running = 1;
    speed += 0.01f;
  }
  return 1;
}

int Warp::Reset() {
  boost_duration = boost_angle = boost_rate = speed = 0.0f;
  running = 0;
  return 1;
}

int Warp::Cleanup() {
  TRACE_METHOD("Warp::Cleanup");
  return 1;
}

int Warp::Scroll(float frame_time) {
  if (D3DGlobals.paused || D3DFreeze.frozen) return 1;
  distance += frame_time * speed;
  return 1;
}

int Warp::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Warp::Frame_Move");
  const float dt = frame_time < kMax_Scroll_Step ? frame_time : kMax_Scroll_Step;

  if (D3DGlobals.developer_keys) {
    const bool up = D3DInput.Key_Down(DIK_PRIOR), down = D3DInput.Key_Down(DIK_NEXT);
    if (up) distance += kDeveloper_Scroll_Rate * dt;
    if (down) distance -= kDeveloper_Scroll_Rate * dt;
    if ((up || down) && D3DZones.scroll_hold != 0.0f)
      for (Player_Record &p : D3DPlayer.players)
        p.position.y = distance;
    // Where a developer scroll stopped, so that a scripted run can go to a place in the level.
    if (!(up || down) && developer_scrolling_)
      D3DError_Log.Log_Printf("Warp::Frame_Move - developer scroll to %.1f", static_cast<double>(distance));
    developer_scrolling_ = up || down;
  }
  if (D3DCamera.overhead && !running && !D3DShutters.running && D3DAsteroids.storm && !Start(240.0, 1.0f)) {
    D3DError_Log.Error_Printf("Warp::Frame Move - Warp Start FAILED");
    return 0;
  }
  if (Game_State::Stats_Showing_Or_Pending()) {
    if (D3DCamera.overhead) {
      // The factor applies per frame, not per second: from 120 the speed falls to 114.3, then
      // 108.8, so an overhead level glides out while the stats are up.
      speed *= 0.952381f;
      if (!Scroll(dt)) {
        D3DError_Log.Error_Printf("Warp::Frame_Move - Scroll FAILED");
        return 0;
      }
    }
    return 1;
  }
  if (D3DFinale.running) return 1;
  if (!Game_State::Attract_Play()) {
    // Returning before the boost angle moves means that a held scroll suspends a boost instead of
    // using it up.
    if (D3DZones.scroll_hold != 0.0f) return 1;
    if (D3DShutters.running && D3DPortal.pending && D3DShutters.state != SHUTTERS_OPENING) return 1;
    if (!Game_State::Any_Ship_Active() || (D3DBricks.antiwarp && speed >= 0.0f && !D3DPlayer.Input_Down(0))) {
      speed = 0.0f;
      D3DPlayer.scroll_speed = 0.0f;
      return 1;
    }
  }
  float surge = 0.0f;
  if (running) {
    // A 240 second boost gains 0.75 degrees a second. A duration under 1 counts as 1, which limits
    // the rate to 180 degrees a second. Past 180 Reset clears running, so the second test of it
    // below gives no surge and no points in that frame.
    boost_angle += 180.0f / (boost_duration > 1.0f ? boost_duration : 1.0f) * dt;
    if (boost_angle > 180.0f) Reset();
  }
  if (running) {
    surge = std::sin(boost_angle * kDegrees) * kWarp_Max_Speed;
    Player_Record &ship = D3DPlayer.players[0];
    if (ship.flipped && !ship.flipping) ship.flipping = 1;
    const float points = dt * (D3DCamera.overhead ? 500.0f : 1000.0f);
    for (const Player_Record &p : D3DPlayer.players)
      if (p.active && !D3DPlayer.Add_Score(p.id, points)) {
        D3DError_Log.Error_Printf("Warp::Frame_Move - D3DPlayer.Add_Score FAILED");
        return 0;
      }
  }
  if (D3DPlayer.Input_Down(0)) surge *= 0.5f;
  if (D3DPlayer.Input_Slot5(0)) surge *= 0.5f;
  const float wanted = surge + 3.0f * D3DPlayer.scroll_speed;
  // At 90 degrees the surge is 120. Input_Down halves it to 60, a scroll_speed of 30 adds 90, and
  // the 150 is cut back to 120.
  speed = wanted < -kWarp_Max_Speed ? -kWarp_Max_Speed : wanted > kWarp_Max_Speed ? kWarp_Max_Speed : wanted;
  if (!Scroll(dt)) {
    D3DError_Log.Error_Printf("Warp::Frame_Move - Scroll FAILED");
    return 0;
  }
  return 1;
}
