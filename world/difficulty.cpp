/*
 * Keeps one level number that a new game restarts and each wrap raises.
 */
#include "world/difficulty.h"

#include "shell/game_state.h"
#include "shell/settings.h"

Difficulty D3DDifficulty;

int Difficulty::Reset() {
  if (D3DSettings.record.game_mode <= 2) level = 1;
  return 1;
}

int Difficulty::Increase() {
  if (!Game_State::Attract_Play()) level += 1;
  return 1;
}
