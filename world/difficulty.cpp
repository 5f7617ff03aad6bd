#include "world/difficulty.h"

#include "shell/settings.h"
#include "world/level_links.h"

Difficulty D3DDifficulty;

int Difficulty::Reset() {
  if (D3DSettings.record.game_mode <= 2) level = 1;
  return 1;
}

int Difficulty::Increase() {
  if (!D3DLevel_Links.Attract_Play()) level += 1;
  return 1;
}
