#include "frontend/pause.h"

#include "effects/shutters.h"
#include "frontend/hiscore.h"
#include "frontend/loops.h"
#include "frontend/options.h"
#include "frontend/stats.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/language.h"
#include "shell/settings.h"

#include <cmath>
#include <cstdlib>

Pause D3DPause;

namespace {
constexpr int kPause_Colour_Map = 26;
constexpr float kLetter_Scale = 0.65f;
constexpr float kSpread_X = 25.0f, kSpread_Y = -20.0f, kDepth = -0.1f;
constexpr float kLoop_Fade_Seconds = 1.0f;
// The message drifts slowly towards the viewer, swaying as it goes, and fades in and out once.
constexpr float kDrift_Speed = 0.4f;
constexpr float kSway_Rate = 30.0f;
constexpr float kSway_Limit = 30.0f;
constexpr float kSway_Pause = 0.25f;
constexpr float kPause_Fade_Rate = 1.0f, kFade_Hold = 0.5f;

// The difference of two 15-bit draws, in -1..1, whatever the library's own range.
float Random_Unit() { return static_cast<float>(std::rand() % 32768 - std::rand() % 32768) / 32767.0f; }
} // namespace

int Pause::One_Time_Init() {
  TRACE_METHOD("Pause::One_Time_Init");
  return 1;
}

int Pause::Cleanup() {
  TRACE_METHOD("Pause::Cleanup");
  return 1;
}

int Pause::Request_Pause() {
  if (D3DPlayer.Attract_Play()) return 1;
  if (!D3DGlobals.gate_pause) return 1;
  if (D3DShutters.running || D3DOptions.open || D3DStats.showing || D3DStats.pending || D3DPlayer.game_over) return 1;
  if (D3DHiscore.Is_Reading_Name() || D3DOptions.Is_Capturing_Key()) return 1;
  D3DGlobals.paused = D3DGlobals.paused ? 0 : 1;
  D3DGlobals.gate_pause = 0;
  D3DError_Log.Log_Printf("PAUSE %s", D3DGlobals.paused ? "on" : "off");
  if (D3DGlobals.paused) {
    D3DLoops.Fade_To(0, kLoop_Fade_Seconds, -1);
  } else {
    D3DLoops.Fade_To(D3DSettings.record.music_volume, kLoop_Fade_Seconds, -1);
  }
  return 1;
}

int Pause::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Pause::Frame_Move");
  const float x = Random_Unit() * kSpread_X;
  const float y = Random_Unit() * kSpread_Y;
  if (!Pause_Text(D3DString.Get(PAUSE_STRING), x, y, kDepth, frame_time)) {
    D3DError_Log.Error_Printf("Pause::Frame_Move - Pause_Text FAILED");
    return 0;
  }
  return 1;
}

int Pause::Pause_Text(const char *text, float x, float y, float z, float frame_time) {
  text_clock += frame_time;
  if (text_clock < PAUSE_TEXT_PERIOD) return 1;
  text_clock = 0.0f;
  float r, g, b;
  if (!Colour_Map::Map_RGB(kPause_Colour_Map, std::rand() % 360, &r, &g, &b)) {
    D3DError_Log.Error_Printf("Pause::Pause_Text - D3DColour_Map.Map_RGB FAILED");
    return 0;
  }
  // The random spin picks where in its swing, and which way, each message starts.
  const float spin = Random_Unit() * 720.0f;
  const int spin_state = spin >= 0.0f ? TEXT_SPIN_UP : TEXT_SPIN_DOWN;
  const float s = kLetter_Scale;
  // A plain text drifting towards the viewer, its letters swaying about the upright axis; it fades up,
  // holds, fades out once and is gone, so at most two messages show at a time.
  Text_Spawn_Args a =
      Text_Spawn_Args::Fading({x, y, z}, s, {r, g, b}, 0.0f, kFade_Hold, kPause_Fade_Rate, kPause_Fade_Rate);
  a.spin_limit = -1;
  a.swing_bounded = 1;
  a.spin_state = spin_state;
  a.target = {0.0f, 0.0f, -1.0f};
  a.exit_point = {0.0f, 0.0f, 0.0f};
  a.speed_in = a.speed_out = kDrift_Speed;
  a.arrive_distance = 0.0001f;
  a.spin_angle = std::fmod(spin, kSway_Limit);
  a.spin_max = kSway_Limit;
  a.spin_min = -kSway_Limit;
  a.spin_up_rate = a.spin_down_rate = kSway_Rate;
  a.spin_pause_max = a.spin_pause_min = kSway_Pause;
  a.keep_z = 1;
  if (!D3DText.Spawn(text ? text : "", a)) {
    D3DError_Log.Error_Printf("Pause::Pause_Text - Text.Spawn FAILED");
    return 0;
  }
  return 1;
}
