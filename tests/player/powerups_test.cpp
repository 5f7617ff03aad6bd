// Pickups: the supply mix, settling into the ships' depth, collection by touch, expiry, and the effects
// whose rules are easy to get wrong (streak scores, the fourth extra life, overflowing fuel).
#include "player/powerups.h"

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/player.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/autoplay.h"

#include <gtest/gtest.h>

namespace {

class Powerups_Test : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Link_Game_Data());
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
    for (int n = 3; n < 3 + POWERUP_KINDS; ++n) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    for (int n : {PLAYER_MESH_0, PLAYER_MESH_1}) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    D3DAutoplay.on = 0;
    D3DPlayer = Player();
    ASSERT_EQ(D3DPlayer.Reset(0), 1);
    D3DPlayer.players[0].autoplaying = 0; // a real game
    D3DPlayer.players[0].position = {0.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    D3DPowerups.Dequeue_All();
    D3DBullets.Cleanup();
    D3DMesh.Cleanup();
    D3DRender.Cleanup();
    D3DPlayer = Player();
  }
  Player_Record &Ship() { return D3DPlayer.players[0]; }
  void Frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.02f) {
      D3DRender.Clear_Queues();
      ASSERT_EQ(D3DPowerups.Frame_Move(nullptr, 0.02f), 1);
    }
  }
  Scratch_Folder folder_;
};

TEST_F(Powerups_Test, SupplyDropsAreHalfMedipaksAndQuarterFuelAndBombs) {
  int counts[POWERUP_KINDS] = {};
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i)
    ++counts[Powerups::Random_Supply_Type()];
  EXPECT_NEAR(counts[POWERUP_MEDIPAK], kDraws / 2, kDraws * 0.03);
  EXPECT_NEAR(counts[POWERUP_FUEL], kDraws / 4, kDraws * 0.03);
  EXPECT_NEAR(counts[POWERUP_BOMB], kDraws / 4, kDraws * 0.03);
  EXPECT_EQ(counts[POWERUP_MEDIPAK] + counts[POWERUP_FUEL] + counts[POWERUP_BOMB], kDraws);
}

TEST_F(Powerups_Test, PickupsSettleIntoTheShipsDepthAndAreCollectedByTouch) {
  ASSERT_EQ(D3DPowerups.Spawn_Type(POWERUP_FUEL, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f), 1);
  D3DPowerups.tail->speed = 0.0f; // no drift across
  Ship().position = {30.0f, 0.0f, 0.0f};
  Frames(3.0f);
  ASSERT_EQ(D3DPowerups.count, 1);
  EXPECT_GT(D3DPowerups.tail->position.z, 0.0f) << "the approach eases in";
  Frames(6.0f);
  ASSERT_EQ(D3DPowerups.count, 1);
  EXPECT_EQ(D3DPowerups.tail->position.z, 0.0f) << "stops exactly at the ships' depth";

  Ship().fuel = 50.0f;
  Ship().position = {0.5f, 0.5f, 0.0f};
  Frames(0.02f);
  EXPECT_EQ(D3DPowerups.count, 0) << "collected and removed";
  EXPECT_FLOAT_EQ(Ship().fuel, 80.0f);
}

TEST_F(Powerups_Test, AnUntouchedPickupBurstsAfterFifteenSeconds) {
  Ship().position = {30.0f, 0.0f, 0.0f};
  ASSERT_EQ(D3DPowerups.Spawn_Type(POWERUP_BOMB, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 1);
  D3DPowerups.tail->speed = 0.0f;
  Frames(14.9f);
  EXPECT_EQ(D3DPowerups.count, 1);
  Frames(0.2f);
  EXPECT_EQ(D3DPowerups.count, 0);
}

TEST_F(Powerups_Test, RepeatedPointsScoreMoreAndTheStreakBreaksOnAnotherKind) {
  double before = Ship().score;
  for (double expected : {1000.0, 1250.0, 1500.0}) {
    ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_POINTS_100, 0), 1);
    EXPECT_DOUBLE_EQ(Ship().score - before, expected);
    before = Ship().score;
  }
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_SIPHON, 0), 1);
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_POINTS_100, 0), 1);
  EXPECT_DOUBLE_EQ(Ship().score - before, 1000.0);
}

TEST_F(Powerups_Test, AFourthExtraLifeScoresInstead) {
  Ship().lives = 3;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_EXTRA_LIFE, 0), 1);
  EXPECT_EQ(Ship().lives, 4);
  const double before = Ship().score;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_EXTRA_LIFE, 0), 1);
  EXPECT_EQ(Ship().lives, 4);
  EXPECT_DOUBLE_EQ(Ship().score - before, 10000.0);
}

TEST_F(Powerups_Test, OverflowingFuelBecomesTheFirstMissingAward) {
  Ship().fuel = 290.0f;
  Ship().siphon = 0;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 0), 1);
  EXPECT_FLOAT_EQ(Ship().fuel, 100.0f);
  EXPECT_EQ(Ship().siphon, 1) << "the siphon comes first";

  Ship().fuel = 200.0f;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 0), 1);
  EXPECT_FLOAT_EQ(Ship().fuel, 230.0f) << "up to 300 it simply adds";
}

TEST_F(Powerups_Test, AwardsAreCheckedAndSkipInactiveShips) {
  EXPECT_EQ(D3DPowerups.Award_Powerup(POWERUP_KINDS, 0), 0);
  EXPECT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 2), 0);
  D3DPlayer.players[1].active = 0;
  const float fuel = D3DPlayer.players[1].fuel;
  EXPECT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 1), 1);
  EXPECT_EQ(D3DPlayer.players[1].fuel, fuel);
  EXPECT_EQ(D3DPowerups.Spawn_Type(-1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 0);
}

} // namespace
