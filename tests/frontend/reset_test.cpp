// The new-game reset: the start level (training on the first game, the first level in a folder
// too small for the usual start), the modules emptied, and the next frame loading the level.
#include "frontend/reset.h"

#include "effects/bonus.h"
#include "effects/energy_bars.h"
#include "effects/progress_arrow.h"
#include "effects/shutters.h"
#include "front_end_support.h"
#include "frontend/trainer.h"
#include "graphics/lights.h"
#include "graphics/text.h"
#include "platform/gpu.h"
#include "player/player.h"
#include "shell/globals.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/scratch_folder.h"
#include "world/autoplay.h"
#include "world/bricks/bricks.h"
#include "world/difficulty.h"
#include "world/level_format.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Each test sets the global modules to a known state, runs the new-game sequence frame by frame
// and reads those same globals back. The sequence itself stops just before the start level; a
// following D3DBricks.Frame_Move finds the field empty and loads it, so tests that check the level
// make that call themselves.
class Reset_Test : public ::testing::Test {
protected:
  // Frames of the new-game sequence: the shutters close, the game is set up behind them, they open.
  static int Run_New_Game(Gpu_Device *device = nullptr) {
    // The flag is both the request and the progress mark: it stays 1 while the shutters close and
    // drops to 0 once the game is set up, so this helper returns before the shutters have opened
    // again.
    D3DReset.new_game_pending = 1;
    // Closing takes about 100 frames of 0.01 s, so 400 leaves ample room and a sequence that
    // sticks fails the test instead of hanging it.
    for (int frame = 0; frame < 400 && D3DReset.new_game_pending; ++frame) {
      if (!D3DReset.Check_User_Input(device, 0.01f)) return 0;
      D3DShutters.Frame_Move(nullptr, 0.01f);
    }
    // A sequence that ran out of frames and a failed frame both give 0.
    return D3DReset.new_game_pending ? 0 : 1;
  }
  void SetUp() override {
    // The modules are globals that outlive a test, so what the previous one left has to go first.
    Reset_All();
    D3DSettings.Default(1);
    R3AVuzi.Set_Malloc_Cap(96);
  }
  // As a member it is built before SetUp and destroyed after TearDown, anew for each test.
  Scratch_Folder folder_;
};

TEST_F(Reset_Test, NewGameStartsOnTheLevelAfterTwelveAndEmptiesTheField) {
  Write_Levels(14);
  D3DSettings.record.first_game = 0;
  // Level, warp and pending flag all start away from the values expected below, so the checks
  // can't pass on a reset that did nothing.
  D3DDifficulty.level = 4;
  D3DWarp.Start(2.0, 1.0f);
  D3DGlobals.reset_pending = 1;
  // What the last game or attract play left: a gauge and the progress arrow.
  ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 1, 0.0f, 0.0f, 0.0f, 5.0f, 10.0f, 1.0f), 1);
  ASSERT_EQ(D3DProgress_Arrow.Spawn(0.0f, 0.0f, 0.0f), 1);
  ASSERT_NE(D3DEnergy_Bars.head, nullptr);
  ASSERT_NE(D3DProgress_Arrow.head, nullptr);
  // Zeroed so that the 1.5 s found afterwards can only come from the new game.
  D3DPlayer.players[0].shield_time = D3DPlayer.players[1].shield_time = 0.0f;
  ASSERT_EQ(Run_New_Game(), 1);
  EXPECT_EQ(D3DEnergy_Bars.head, nullptr);
  EXPECT_EQ(D3DProgress_Arrow.head, nullptr);
  EXPECT_FLOAT_EQ(D3DPlayer.fuel_warning_timer, 3.0f);
  EXPECT_FLOAT_EQ(D3DPlayer.players[0].shield_time, 1.5f) << "the ships start with a restart's immunity";
  EXPECT_FLOAT_EQ(D3DPlayer.players[1].shield_time, 1.5f);
  EXPECT_EQ(D3DGlobals.reset_pending, 0);
  EXPECT_EQ(D3DDifficulty.level, 1);
  EXPECT_EQ(D3DWarp.running, 0);
  // One short of the start level: the bricks step on from here, 12 + 1 = 13.
  EXPECT_EQ(D3DMap.map_number, 12);
  EXPECT_FALSE(D3DPlayer.Attract_Play());
  // The bricks find the field empty and the next level comes.
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DMap.map_number, 13);
  EXPECT_EQ(D3DBricks.num_bricks, 1);
  EXPECT_EQ(D3DDifficulty.level, 1);
}

TEST_F(Reset_Test, NewGameHandsTheShipsToThePlayers) {
  Write_Levels(14);
  D3DSettings.record.first_game = 0;
  // Both passes share one fixture, so the second also starts from a field where a game has already
  // been set up.
  for (int two_players : {0, 1}) {
    SCOPED_TRACE(two_players);
    // Attract play is flying the ship, with a score of its own.
    ASSERT_EQ(D3DAutoplay.Start_Play(), 1);
    D3DPlayer.players[0].score = 12345.0;
    D3DSettings.record.two_players = static_cast<std::uint8_t>(two_players);
    const std::uint32_t games = D3DSettings.record.games_started;
    ASSERT_EQ(Run_New_Game(), 1);
    const Player_Record &ship = D3DPlayer.players[0];
    EXPECT_EQ(ship.autoplaying, 0);
    EXPECT_EQ(D3DAutoplay.on, 0);
    EXPECT_FALSE(D3DPlayer.Attract_Play());
    EXPECT_EQ(ship.active, 1);
    EXPECT_EQ(ship.lives, 3);
    EXPECT_EQ(ship.score, 0.0);
    EXPECT_EQ(D3DPlayer.players[1].active, two_players);
    // One ship in play gives 1, two give 2.
    EXPECT_EQ(D3DPlayer.lives_left_counter, 1 + two_players);
    EXPECT_FLOAT_EQ(ship.position.z, -50.0f) << "the ship flies in from its entry point";
    EXPECT_EQ(D3DSettings.record.games_started, games + 1);
  }
}

TEST_F(Reset_Test, TheShipIsHandedOverOnlyBehindClosedShutters) {
  Write_Levels(14);
  ASSERT_EQ(D3DAutoplay.Start_Play(), 1);
  D3DReset.new_game_pending = 1;
  int frames_closing = 0;
  // Stepped by hand instead of through Run_New_Game, to look at the ship on each frame before the
  // shutters meet. The loop ends as soon as they are closed, leaving the handover to the single
  // call after it.
  while (!D3DShutters.Closed() && frames_closing < 200) {
    ASSERT_EQ(D3DReset.Check_User_Input(nullptr, 0.01f), 1);
    EXPECT_EQ(D3DPlayer.players[0].autoplaying, 1) << "attract play flies on while the picture fades";
    D3DShutters.Frame_Move(nullptr, 0.01f);
    ++frames_closing;
  }
  EXPECT_NEAR(frames_closing, 100, 2) << "a second to black at the new game's speed";
  ASSERT_EQ(D3DReset.Check_User_Input(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DReset.new_game_pending, 0);
  EXPECT_EQ(D3DPlayer.players[0].autoplaying, 0);
  for (int frame = 0; frame < 200 && D3DShutters.Engaged(); ++frame)
    D3DShutters.Frame_Move(nullptr, 0.01f);
  EXPECT_FALSE(D3DShutters.Engaged()) << "the shutters open by themselves";
}

TEST_F(Reset_Test, FirstGameIsTheTrainingLevelOnce) {
  Write_Levels(14);
  D3DSettings.record.first_game = 1;
  ASSERT_EQ(Run_New_Game(), 1);
  EXPECT_EQ(D3DSettings.record.first_game, 0);
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DMap.map_number, MAP_TRAINING_LEVEL);
  EXPECT_EQ(D3DTrainer.training, 1);
  // Cleared by hand, and first_game is already 0, so the second run takes the usual start at 13.
  D3DTrainer.training = 0; // the training game ended
  ASSERT_EQ(Run_New_Game(), 1);
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DMap.map_number, 13);
  EXPECT_EQ(D3DTrainer.training, 0);
}

TEST_F(Reset_Test, SmallGameFolderStartsOnItsFirstLevel) {
  // With three levels, number 13 doesn't exist and the start falls back to number 0.
  Write_Levels(3);
  D3DSettings.record.first_game = 0;
  D3DDifficulty.level = 1;
  ASSERT_EQ(Run_New_Game(), 1);
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DMap.map_number, 0);
  EXPECT_EQ(D3DDifficulty.level, 1); // a fallback is no wrap: the aliens are no stronger
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << D3DError_Log.first_error;
}

TEST_F(Reset_Test, ANewGameTurnsTheFreedLightsOffOnTheDevice) {
  Write_Levels(14);
  D3DSettings.record.first_game = 0;
  // The null system needs no display. It is declared before the device, so the device is destroyed
  // first.
  Gpu_Null_Config config;
  config.caps.max_active_lights = 8;
  std::unique_ptr<Gpu_System> system(Gpu_Create_Null_System(&config, nullptr));
  Gpu_Present_Params p;
  p.back_buffer_width = 640;
  p.back_buffer_height = 480;
  std::unique_ptr<Gpu_Device> device(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
  ASSERT_NE(device, nullptr);
  D3DLights.Set_Limit(8);
  D3DSettings.record.lighting = 1;
  // What the last game left lit: a lamp the device shows.
  const int slot = D3DLights.Request_Light({0, 0, 0}, {1, 1, 1}, 10, 0);
  ASSERT_GE(slot, 0);
  // The request takes no device; this frame is what switches the lamp on there.
  ASSERT_EQ(D3DLights.Frame_Move(device.get(), 0.01f), 1);
  ASSERT_TRUE(device->Get_Light_Enable(static_cast<std::uint32_t>(slot)));
  // The device has to be passed in here: with the default null the reset would have nothing to
  // turn the lamp off on.
  ASSERT_EQ(Run_New_Game(device.get()), 1);
  EXPECT_FALSE(device->Get_Light_Enable(static_cast<std::uint32_t>(slot)));
  EXPECT_EQ(D3DLights.active, 0);
}

TEST_F(Reset_Test, ALevelClearTakesWhatTheLevelShowedWithIt) {
  ASSERT_EQ(D3DText.One_Time_Init(), 1);
  ASSERT_EQ(D3DBonus.One_Time_Init(), 1);
  // The count of a meltdown and a bonus pop-up, as a portal jump during a meltdown finds them.
  ASSERT_EQ(D3DBricks.Countdown_Text("9"), 1);
  ASSERT_EQ(D3DBonus.Spawn(500, 14, 0, 1.0f, 500, {0.0f, 0.0f, 0.0f}), 1);
  ASSERT_NE(D3DBonus.head, nullptr);
  // Kept before the clear, so the texts left afterwards can be searched for it.
  const int countdown = D3DBricks.countdown_text_id;
  ASSERT_EQ(D3DReset.Clear_Level(), 1);
  EXPECT_EQ(D3DBonus.head, nullptr);
  EXPECT_EQ(D3DBricks.countdown_text_live, 0);
  // An id of -1 would mean no text was ever made, and the search below would prove nothing.
  ASSERT_NE(countdown, -1);
  for (const Text_Slot *t = D3DText.head; t; t = t->next) EXPECT_NE(t->text_id, countdown);
  D3DBonus.Cleanup();
  D3DText.Cleanup();
}

} // namespace
