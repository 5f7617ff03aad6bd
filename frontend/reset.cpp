#include "frontend/reset.h"

#include "frontend/finale.h"
#include "frontend/trainer.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/bomber.h"
#include "world/bricks.h"
#include "world/difficulty.h"
#include "world/level_links.h"
#include "world/map.h"
#include "world/warp.h"

Reset D3DReset;

namespace {
constexpr int kTraining_Counter = 6;
constexpr int kGame_Counter = 12;
} // namespace

int Reset::Start_Counter(bool training, int num_maps) {
  const int counter = training ? kTraining_Counter : kGame_Counter;
  return counter + 1 < num_maps ? counter : -1;
}

int Reset::Check_User_Input() {
  if (new_game_pending && !New_Game()) {
    D3DError_Log.Error_Printf("Reset::Check_User_Input - New Game FAILED");
    return 0;
  }
  return 1;
}

int Reset::New_Game() {
  TRACE_METHOD("Reset::New_Game");
  Settings_Record &s = D3DSettings.record;
  Level_Links &links = D3DLevel_Links;
  // Only the first game trains; a training flag left from an earlier game must not start another.
  D3DTrainer.training = s.first_game ? 1 : 0;
  s.first_game = 0;
  links.real_game = 1;
  links.player_autoplaying = 0;
  links.any_player_active = 1;
  D3DGlobals.cheat_on = 0;
  links.stats_showing = links.stats_pending = 0;
  D3DFinale.running = 0;
  links.restart_point_valid = 0;
  D3DBricks.Dequeue_All_Bricks();
  D3DDifficulty.Reset();
  D3DWarp.Reset();
  D3DBomber.fly_in = 0;
  D3DMap.levels_played = 0;
  D3DGlobals.game_mode_two = s.game_mode == 2 ? 1 : 0;
  if (D3DMap.count_maps && !D3DMap.Count_Maps()) {
    D3DError_Log.Error_Printf("Reset::New Game - Refresh FAILED");
    return 0;
  }
  D3DMap.map_number = Start_Counter(D3DTrainer.training != 0, D3DMap.num_maps);
  if (!Refresh()) {
    D3DError_Log.Error_Printf("Reset::New Game - Refresh FAILED");
    return 0;
  }
  new_game_pending = 0;
  links.level_clock_elapsed = 0.0f;
  return 1;
}

int Reset::Refresh() {
  // The stars and dust refill themselves from the zones once their modules land.
  D3DRender.Clear_Queues();
  D3DGlobals.reset_pending = 0;
  return 1;
}

int Reset::Clear_Level() {
  D3DBricks.Dequeue_All_Bricks();
  D3DWarp.Reset();
  D3DSfx.Stop_Looping(57); // the meltdown siren
  D3DRender.Clear_Queues();
  return 1;
}
