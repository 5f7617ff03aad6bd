// The scroll over simulated frames, the warp boost and the difficulty level.
#include "level_fixture.h"

#include "graphics/camera.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/globals.h"
#include "world/autoplay.h"

#include <cmath>

namespace {

class Warp_Test : public Level_Test {
protected:
  static float Run(int frames, float frame_time) {
    const float before = D3DWarp.distance;
    for (int i = 0; i < frames; ++i)
      EXPECT_EQ(D3DWarp.Frame_Move(nullptr, frame_time), 1);
    return D3DWarp.distance - before;
  }
};

TEST_F(Warp_Test, ScrollRunsAtThreeTimesTheShipSpeedWithLongFramesCapped) {
  D3DPlayer.scroll_speed = 2.0f;
  EXPECT_NEAR(Run(85, 1.0f / 85.0f), 6.0f, 1e-3); // one second at 6 units per second
  EXPECT_FLOAT_EQ(D3DWarp.speed, 6.0f);
  // A frame of 0.1 s scrolls as far as one of 1/35 s.
  EXPECT_NEAR(Run(10, 0.1f), 10.0f * 6.0f / 35.0f, 1e-3);
  D3DPlayer.scroll_speed = -100.0f;
  Run(1, 0.01f);
  EXPECT_FLOAT_EQ(D3DWarp.speed, -120.0f);
}

TEST_F(Warp_Test, PauseFreezeAndHoldsKeepTheDistance) {
  D3DPlayer.scroll_speed = 1.0f;
  D3DGlobals.paused = 1;
  EXPECT_FLOAT_EQ(Run(20, 0.02f), 0.0f);
  D3DGlobals.paused = 0;
  D3DFreeze.frozen = 1;
  EXPECT_FLOAT_EQ(Run(20, 0.02f), 0.0f);
  D3DFreeze.frozen = 0;
  // In a real game a zone's scroll hold stops the scroll, and so does a game with no ship flying.
  D3DPlayer.players[0].autoplaying = 0;
  D3DZones.scroll_hold = 1.0f;
  EXPECT_FLOAT_EQ(Run(20, 0.02f), 0.0f);
  D3DZones.scroll_hold = 0.0f;
  D3DPlayer.players[0].active = D3DPlayer.players[1].active = 0;
  EXPECT_FLOAT_EQ(Run(20, 0.02f), 0.0f);
  EXPECT_FLOAT_EQ(D3DWarp.speed, 0.0f);
  EXPECT_FLOAT_EQ(D3DPlayer.scroll_speed, 0.0f);
  // Attract play scrolls whatever the zone says.
  D3DPlayer.game_over = 0, D3DPlayer.players[0].autoplaying = 1;
  D3DPlayer.scroll_speed = 1.0f;
  D3DZones.scroll_hold = 1.0f;
  EXPECT_GT(Run(20, 0.02f), 0.0f);
}

TEST_F(Warp_Test, BoostFollowsAHalfSineOverAtLeastOneSecondAndScores) {
  D3DPlayer.scroll_speed = 0.0f;
  D3DPlayer.players[0].autoplaying = 0; // a real game: the boost scores
  D3DZones.scroll_hold = 0.0f;
  D3DPlayer.players[0].score = 0.0;
  D3DPlayer.players[0].score_multiplier = 1.0f;
  EXPECT_EQ(D3DWarp.Start(0.0, 1.0f), 1);
  EXPECT_EQ(D3DWarp.running, 0);
  EXPECT_EQ(D3DWarp.Start(2.0, -1.0f), 1);
  EXPECT_EQ(D3DWarp.running, 0);

  ASSERT_EQ(D3DWarp.Start(0.5, 1.0f), 1);
  int frames = 0;
  float peak = 0.0f;
  while (D3DWarp.running && frames < 1000) {
    Run(1, 0.01f);
    peak = std::fmax(peak, D3DWarp.speed);
    frames += 1;
  }
  // 180 degrees at 180 / max(0.5, 1.0) degrees per second: one second of frames.
  EXPECT_NEAR(frames, 100, 1);
  EXPECT_NEAR(peak, 120.0f, 0.1f);
  EXPECT_NEAR(D3DPlayer.players[0].score, 1000.0, 15.0) << "each active ship scores while the boost runs";
  // Holding down halves the surge.
  ASSERT_EQ(D3DWarp.Start(2.0, 1.0f), 1);
  D3DWarp.boost_angle = 89.0f;
  D3DAutoplay.on = 1, D3DAutoplay.down = 1; // the down control, as attract play holds it
  Run(1, 0.01f);
  D3DAutoplay.on = 0, D3DAutoplay.down = 0;
  EXPECT_NEAR(D3DWarp.speed, 60.0f, 0.1f);
}

TEST_F(Warp_Test, ResetStopsTheScrollButKeepsTheDistance) {
  D3DWarp.distance = 42.0f;
  D3DWarp.Start(3.0, 1.0f);
  D3DWarp.Reset();
  EXPECT_EQ(D3DWarp.running, 0);
  EXPECT_FLOAT_EQ(D3DWarp.speed, 0.0f);
  EXPECT_FLOAT_EQ(D3DWarp.distance, 42.0f);
}

TEST_F(Warp_Test, DifficultyStartsAtOneAndGrowsOnlyInRealGames) {
  D3DDifficulty.level = 0;
  D3DSettings.record.game_mode = 0;
  D3DDifficulty.Reset();
  EXPECT_EQ(D3DDifficulty.Get(), 1);
  D3DPlayer.players[0].autoplaying = 0;
  D3DDifficulty.Increase();
  D3DDifficulty.Increase();
  EXPECT_EQ(D3DDifficulty.Get(), 3);
  D3DPlayer.game_over = 0, D3DPlayer.players[0].autoplaying = 1;
  D3DDifficulty.Increase();
  EXPECT_EQ(D3DDifficulty.Get(), 3);
  D3DSettings.record.game_mode = 3; // other modes keep the level they have
  D3DDifficulty.Reset();
  EXPECT_EQ(D3DDifficulty.Get(), 3);
  D3DSettings.record.game_mode = 2;
  D3DDifficulty.Reset();
  EXPECT_EQ(D3DDifficulty.Get(), 1);
}

TEST_F(Warp_Test, FlyInStartsUpTheLevelExceptInTheOverheadView) {
  D3DPlayer.game_over = 0, D3DPlayer.players[0].autoplaying = 1;
  ASSERT_EQ(D3DBomber.Start_Run(), 1);
  EXPECT_EQ(D3DBomber.fly_in, 1);
  EXPECT_FLOAT_EQ(D3DWarp.distance, 270.0f);
  EXPECT_FLOAT_EQ(D3DPlayer.players[0].position.z, -75.625f);
  EXPECT_FLOAT_EQ(D3DPlayer.players[0].energy, 99.0f); // attract play flies every level on full energy
  D3DCamera.overhead = 1;
  ASSERT_EQ(D3DBomber.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DBomber.fly_in, 0);
  D3DWarp.distance = 0.0f;
  ASSERT_EQ(D3DBomber.Start_Run(), 1);
  EXPECT_EQ(D3DBomber.fly_in, 0);
  EXPECT_FLOAT_EQ(D3DWarp.distance, 0.0f);
}

TEST_F(Warp_Test, FlyInClosesInDivesAndHandsTheShipToThePilotPastTheLevelStart) {
  Player_Record &ship = D3DPlayer.players[0];
  ASSERT_EQ(D3DBomber.Start_Run(), 1);
  ship.position.z = -75.625f;
  ship.flipping = 0;
  // Up the level the ship rises 20 units a second to the mid depth and holds there.
  D3DWarp.distance = 250.0f;
  for (int i = 0; i < 60; ++i) ASSERT_EQ(D3DBomber.Frame_Move(nullptr, 1.0f / 60.0f), 1);
  EXPECT_NEAR(ship.position.z, -55.625f, 1e-3f);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(D3DBomber.Frame_Move(nullptr, 1.0f / 60.0f), 1);
  EXPECT_FLOAT_EQ(ship.position.z, -37.5f);
  // Nearer the start it dives 25 a second, rolling; the run goes on while the ship is still deep, even
  // with the scroll past the start.
  D3DWarp.distance = -5.0f;
  ASSERT_EQ(D3DBomber.Frame_Move(nullptr, 1.0f), 1);
  EXPECT_FLOAT_EQ(ship.position.z, -12.5f);
  EXPECT_NEAR(ship.pitch, -180.0f - 35.0f * std::sin(2.0f / 3.0f * 3.14159265f), 1e-3f);
  EXPECT_EQ(D3DBomber.fly_in, 1);
  EXPECT_EQ(ship.flipping, 0);
  ASSERT_EQ(D3DBomber.Frame_Move(nullptr, 1.0f), 1);
  EXPECT_FLOAT_EQ(ship.position.z, 0.0f);
  EXPECT_EQ(D3DBomber.fly_in, 0);
  EXPECT_EQ(ship.flipping, 1);
  EXPECT_FLOAT_EQ(D3DPlayer.target_scroll_speed, 6.0f);
}

} // namespace
