/*
 * Turns a count of events into an alert level that pays points and colours the score. Add_Count
 * gathers events, Update_Status turns them into a target when a period ends and moves the level
 * one step towards it, and Update_Display pays for the level and fades the score's colour.
 * Frame_Move runs the last two in that order for slot 0, so a new level pays in the same frame.
 */
#include "frontend/alerts.h"

#include "frontend/score.h"
#include "frontend/stats.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/settings.h"

#include <algorithm>

Alerts D3DAlerts;

namespace {

struct Alert_Colour {
  float red, green, blue;
};

constexpr Alert_Colour kLevel_Colours[ALERT_TOP_LEVEL + 1] = {
    {1.0f, 1.0f, 1.0f},
    {0.65f, 1.0f, 0.65f},
    {0.15686275f, 0.92156863f, 1.0f},
    {1.0f, 0.3f, 0.3f},
};

// Points per second that each level pays while the ship has energy.
constexpr float kLevel_Points[ALERT_TOP_LEVEL + 1] = {0.0f, 2.0f, 10.0f, 50.0f};

constexpr int kEvents_Per_Level = 5;
constexpr float kFade_Rate = 0.75f;

bool Frozen() { return D3DFreeze.frozen != 0; }

} // namespace

Alerts::Alerts() { Clear(); }

// 12 events give 12 / 5 = 2, fewer than 5 give 0, and large counts stop at the top level.
int Alerts::Target_Level(int events) { return std::clamp(events / kEvents_Per_Level, 0, ALERT_TOP_LEVEL); }

void Alerts::Level_Colour(int level, float &red, float &green, float &blue) {
  const Alert_Colour &c = kLevel_Colours[std::clamp(level, 0, ALERT_TOP_LEVEL)];
  red = c.red;
  green = c.green;
  blue = c.blue;
}

int Alerts::Frame_Move(Gpu_Device *, double frame_time) {
  TRACE_METHOD("Alert::Frame_Move");
  if (!Update_Status(0, frame_time)) {
    D3DError_Log.Error_Printf("Alet::Frame_Move - Update Status FAILED");
    return 0;
  }
  return Update_Display(0, frame_time);
}

int Alerts::Add_Count(int n) {
  slots[0].events += n;
  return 1;
}

int Alerts::Add_Count(int, int n) { return Add_Count(n); }

int Alerts::Reset() {
  // Lets the tally past the music check in Update_Status. If the period has not run out, the flag
  // stays set and the level returned is the old one.
  forced = 1;
  Update_Status(0, 0.0);
  return slots[0].level;
}

int Alerts::Clear() {
  for (Alert_Slot &s : slots) {
    s = Alert_Slot{};
    s.changed = 1;
  }
  return 1;
}

int Alerts::Get_Level(int player) const {
  const int slot = std::clamp(player, 0, ALERT_SLOTS - 1);
  if (!D3DPlayer.players[slot].active) return 0;
  return slots[slot].level;
}

int Alerts::Update_Status(int slot, double step) {
  Alert_Slot &s = slots[slot];
  if (Frozen() || D3DStats.showing || D3DStats.pending) step = 0.0;
  s.timer -= step;
  if (s.timer > 0.0) return 1;
  const Settings_Record &settings = D3DSettings.record;
  // With music on and not custom, only a forced tally goes through; until then events pile up and
  // the timer stays run out.
  if (!forced && settings.music_on && !settings.custom_music) return 1;
  s.timer = ALERT_PERIOD;
  forced = 0;
  const int target = Target_Level(s.events);
  if (target != s.level) s.changed = 1;
  // 15 events at level 0 aim for 3 but reach 1 in this period; the count then restarts at 0, so a
  // further rise needs another busy period.
  if (target > s.level)
    s.level += 1;
  else if (target < s.level)
    s.level = std::max(s.level - 1, 0);
  s.events = 0;
  return 1;
}

int Alerts::Update_Display(int slot, double step) {
  Alert_Slot &s = slots[slot];
  if (Frozen() || D3DStats.showing) step = 0.0;
  const float dt = static_cast<float>(step);
  const float points = kLevel_Points[std::clamp(s.level, 0, ALERT_TOP_LEVEL)] * dt;
  if (D3DPlayer.players[slot].energy > 0.0f && points > 0.0f && !D3DPlayer.Add_Score(slot, points)) {
    D3DError_Log.Error_Printf("%s - D3DPlayer.Add_Score FAILED", Here().text);
    return 0;
  }
  // A change fades the score out in the old colour and back in with the new one.
  if (s.changed) {
    // At 0.75 a second a full fade takes about 1.3 seconds each way, and the colour changes at
    // zero so that no jump is seen.
    s.fade -= kFade_Rate * dt;
    if (s.fade <= 0.0f) {
      s.fade = 0.0f;
      s.changed = 0;
      Level_Colour(s.level, s.red, s.green, s.blue);
    }
  } else {
    s.fade = std::min(s.fade + kFade_Rate * dt, 1.0f);
  }
  Hud_Slot &score = D3DScore.layout[slot][HUD_SCORE];
  score.r = s.red * s.fade;
  score.g = s.green * s.fade;
  score.b = s.blue * s.fade;
  return 1;
}
