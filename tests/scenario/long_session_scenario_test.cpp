// A long session on the null device: what piles up over hours must not end the game.
#include "game_scenario_fixture.h"

#include <string>

namespace {

// A night of attract play, or a bad language line drawn every frame, fills the log: the log stops with its
// last line and the game plays on, a game can still be started and flown.
TEST_F(Game_Scenario_Test, AGameGoesOnAfterTheLogReachesItsCap) {
  int lines = 0;
  while (!D3DError_Log.overflow && lines < 10000) D3DError_Log.Log_Printf("filler line %d of a long night", lines++);
  ASSERT_EQ(D3DError_Log.overflow, 1);
  Start_Game();
  ASSERT_TRUE(Frames(5.0)) << D3DError_Log.first_error;
  EXPECT_TRUE(D3DPlayer.players[0].active);
  EXPECT_FALSE(D3DPlayer.Attract_Play());
  EXPECT_TRUE(Logged("The error log is full"));
  EXPECT_FALSE(Logged("NEW GAME level")) << "nothing is written after the last line";
  std::fflush(D3DError_Log.file);
  EXPECT_LT(static_cast<long>(std::filesystem::file_size(D3DError_Log.file_name)), ERROR_LOG_SIZE_CAP);
}

} // namespace
