/*
 * Keeps a count of linked kills and a timer for each of two players. Increment_Counter lengthens
 * the chain, restarts the timer and pays the bonus; Frame_Move alone moves the timer on and clears
 * the count when the window has passed, so it must run each frame for a chain to end.
 */
#include "player/quickshot.h"

#include "effects/bonus.h"
#include "effects/effect_random.h"
#include "frontend/alerts.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/settings.h"

#include <cstdlib>

Quickshot D3DQuickshot;

namespace {
constexpr double kWindow = 0.75;
constexpr double kParked = 10.0;
constexpr int kPoints_Per_Link = 250;
} // namespace

int Quickshot::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Quickshot::Frame_Move");
  // While the game is paused the step is zero, so a chain neither ages nor breaks.
  double step = D3DGlobals.paused ? 0.0 : frame_time;
  // The easiest mode gives twice as long to chain the kills.
  if (D3DSettings.record.game_mode == 0) step *= 0.5;
  for (int i = 0; i < 2; ++i) {
    window[i] += step;
    if (window[i] >= kWindow) {
      // The same value is written again each frame, which keeps an idle timer beyond the window
      // without letting it grow.
      window[i] = kParked;
      count[i] = 0;
    }
  }
  return 1;
}

int Quickshot::Increment_Counter(int player, float x, float y, float z) {
  if (player < 0 || player > 1) return 1;
  if (count[player] < 1) {
    window[player] = 0.0;
    count[player] = 1;
    return 1;
  }
  if (window[player] >= kWindow) {
    window[player] = 0.0;
    count[player] = 0;
    return 1;
  }
  // The count rises before the points are worked out, so the second kill pays 2 * 250 = 500 and
  // the third 750.
  count[player] += 1;
  window[player] = 0.0;
  const int points = count[player] * kPoints_Per_Link;
  D3DPlayer.Add_Score(player, static_cast<float>(points));
  // The pop-up once took a sideways drift and a rise it never used; their draws stay, as the recorded
  // games' random sequence counts them.
  static_cast<void>(Effect_Spread());
  if (D3DAlerts.slots[0].level == ALERT_TOP_LEVEL) static_cast<void>(std::rand());
  const int shown = static_cast<int>(static_cast<float>(points) * D3DPlayer.players[0].score_multiplier);
  if (!D3DBonus.Spawn(shown, 6, 126 - (std::rand() & 63), 0.5f, 0, {x, y, z})) {
    D3DError_Log.Error_Printf("QuickShot::Increment Counter - D3DBonus.Spawn FAILED");
    return 0;
  }
  return 1;
}

int Quickshot::Reset() {
  for (int i = 0; i < 2; ++i) {
    window[i] = kParked;
    count[i] = 0;
  }
  return 1;
}

int Quickshot::Get_Counter(int player) const { return player == 0 || player == 1 ? count[player] : 0; }
