// The alert level: kills raise it a step per 8-second period and a quiet period lowers it, only while
// the game's own ambience is silent unless an update is forced; it pays points and tints the score.
#include "frontend/alerts.h"

#include "app/modules.h"
#include "frontend/loops.h"
#include "frontend/score.h"
#include "frontend/stats.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/settings.h"
#include "world/autoplay.h"

#include <gtest/gtest.h>

namespace {

class Alerts_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Reset_All();
    D3DSettings.Default(1);
    Own_Music(false);
    // Both ships in a real game.
    for (Player_Record &p : D3DPlayer.players) {
      p.active = 1;
      p.energy = 100.0f;
      p.score_multiplier = 1.0f;
    }
    // The first frame after a clear runs the first period's update at once.
    D3DAlerts.Frame_Move(nullptr, 0.0);
  }
  // Music off, or the player's own music: the game's ambience is silent.
  static void Own_Music(bool game_ambience_on) {
    D3DSettings.record.music_on = game_ambience_on ? 1 : 0;
    D3DSettings.record.custom_music = 0;
  }
  // One 8-second period in half-second frames, with these kills.
  static void Period(int kills) {
    D3DAlerts.Add_Count(kills);
    for (int frame = 0; frame < 16; ++frame)
      ASSERT_EQ(D3DAlerts.Frame_Move(nullptr, 0.5), 1);
  }
  static const Hud_Slot &Score_Slot() { return D3DScore.layout[0][HUD_SCORE]; }
};

TEST_F(Alerts_Test, BusyPeriodsRaiseTheLevelOneStepEachAndQuietOnesLowerIt) {
  struct Step {
    int kills, level;
  };
  // Four kills call for nothing; twenty call for the top but the level climbs one step per period.
  const Step steps[] = {{4, 0}, {20, 1}, {20, 2}, {10, 2}, {20, 3}, {30, 3}, {7, 2}, {12, 2}, {0, 1}, {0, 0}, {0, 0}};
  for (const Step &s : steps) {
    Period(s.kills);
    EXPECT_EQ(D3DAlerts.slots[0].level, s.level) << "after a period with " << s.kills << " kills";
    EXPECT_EQ(D3DAlerts.Event_Count(), 0) << "each update starts a new count";
  }
  const int bounds[][2] = {{4, 0}, {5, 1}, {9, 1}, {10, 2}, {14, 2}, {15, 3}, {500, 3}, {-3, 0}};
  for (const auto &b : bounds)
    EXPECT_EQ(Alerts::Target_Level(b[0]), b[1]) << b[0] << " events";
}

TEST_F(Alerts_Test, TheGamesAmbienceHoldsTheLevelUntilAnUpdateIsForced) {
  Own_Music(true);
  for (int i = 0; i < 3; ++i)
    Period(20);
  EXPECT_EQ(D3DAlerts.slots[0].level, 0);
  EXPECT_EQ(D3DAlerts.Event_Count(), 60) << "the kills wait for the next update";
  // The ambience asks as it picks its next piece: the overdue update happens there and then.
  EXPECT_EQ(D3DAlerts.Reset(), 1);
  EXPECT_EQ(D3DAlerts.forced, 0);
  // Asked again within the period, it answers the level and updates when the period runs out.
  D3DAlerts.Add_Count(20);
  EXPECT_EQ(D3DAlerts.Reset(), 1);
  EXPECT_EQ(D3DAlerts.forced, 1);
  Period(0);
  EXPECT_EQ(D3DAlerts.slots[0].level, 2);
  // The player's own music chosen: the ambience is silent and the level moves by itself.
  D3DSettings.record.custom_music = 1;
  Period(20);
  EXPECT_EQ(D3DAlerts.slots[0].level, 3);
}

TEST_F(Alerts_Test, TheAmbienceTurnsToTheSetOfTheLevelAsItChoosesItsNextPiece) {
  Own_Music(true);
  D3DLoops.pending_set = LOOP_SET_NONE;
  const int expected[] = {LOOP_SET_GREEN, LOOP_SET_BLUE, LOOP_SET_RED, LOOP_SET_RED};
  for (int set : expected) {
    Period(20);
    EXPECT_EQ(D3DLoops.Choose_Loop_Set(), set);
  }
}

TEST_F(Alerts_Test, TheClockStopsWhileFrozenOrForTheStatistics) {
  for (auto hold : {+[] { D3DFreeze.frozen = 1; }, +[] { D3DStats.showing = 1; }, +[] { D3DStats.pending = 1; }}) {
    hold();
    for (int i = 0; i < 3; ++i)
      Period(20);
    EXPECT_EQ(D3DAlerts.slots[0].level, 0);
    EXPECT_DOUBLE_EQ(D3DAlerts.slots[0].timer, ALERT_PERIOD);
    D3DFreeze.frozen = 0;
    D3DStats.showing = D3DStats.pending = 0;
    D3DAlerts.Clear();
    D3DAlerts.Frame_Move(nullptr, 0.0);
  }
}

TEST_F(Alerts_Test, EachLevelPaysItsPointsPerSecondWhileTheShipHasEnergy) {
  struct Case {
    int level;
    float energy;
    std::uint8_t frozen;
    double points;
  };
  const Case cases[] = {
      {0, 100.0f, 0, 0.0},  {1, 100.0f, 0, 2.0}, {2, 100.0f, 0, 10.0},
      {3, 100.0f, 0, 50.0}, {3, 0.0f, 0, 0.0},   {3, 100.0f, 1, 0.0},
  };
  for (const Case &c : cases) {
    D3DPlayer.players[0].score = 0.0;
    D3DPlayer.players[0].energy = c.energy;
    D3DFreeze.frozen = c.frozen;
    D3DAlerts.slots[0].level = c.level;
    for (int frame = 0; frame < 4; ++frame)
      ASSERT_EQ(D3DAlerts.Frame_Move(nullptr, 0.25), 1);
    EXPECT_NEAR(D3DPlayer.players[0].score, c.points, 1e-4) << "level " << c.level << " energy " << c.energy;
  }
}

TEST_F(Alerts_Test, AChangeFadesTheScoreOutAndBackInTheNewLevelsColour) {
  Period(0);
  EXPECT_FLOAT_EQ(Score_Slot().r, 1.0f);
  EXPECT_FLOAT_EQ(Score_Slot().g, 1.0f);
  EXPECT_FLOAT_EQ(Score_Slot().b, 1.0f);
  // The period's last frame updates the level; the score then dims in white for 4/3 s.
  D3DAlerts.Add_Count(5);
  for (int frame = 0; frame < 15; ++frame)
    D3DAlerts.Frame_Move(nullptr, 0.5);
  EXPECT_FLOAT_EQ(Score_Slot().g, 1.0f);
  D3DAlerts.Frame_Move(nullptr, 0.5);
  EXPECT_EQ(D3DAlerts.slots[0].level, 1);
  EXPECT_FLOAT_EQ(Score_Slot().r, 0.625f);
  EXPECT_FLOAT_EQ(Score_Slot().g, 0.625f);
  D3DAlerts.Frame_Move(nullptr, 0.5);
  D3DAlerts.Frame_Move(nullptr, 0.5);
  EXPECT_FLOAT_EQ(Score_Slot().r, 0.0f) << "out";
  D3DAlerts.Frame_Move(nullptr, 0.5);
  EXPECT_FLOAT_EQ(Score_Slot().r, 0.65f * 0.375f) << "in, green";
  EXPECT_FLOAT_EQ(Score_Slot().g, 0.375f);
  for (int frame = 0; frame < 2; ++frame)
    D3DAlerts.Frame_Move(nullptr, 0.5);
  EXPECT_FLOAT_EQ(Score_Slot().r, 0.65f);
  EXPECT_FLOAT_EQ(Score_Slot().g, 1.0f);
  // A death clears the level and puts the score back to white.
  D3DAlerts.Clear();
  D3DAlerts.Frame_Move(nullptr, 0.5);
  EXPECT_EQ(D3DAlerts.slots[0].level, 0);
  EXPECT_FLOAT_EQ(Score_Slot().r, 0.0f);
  D3DAlerts.Frame_Move(nullptr, 0.5);
  EXPECT_FLOAT_EQ(Score_Slot().r, 0.375f);
  EXPECT_FLOAT_EQ(Score_Slot().g, 0.375f);
}

TEST_F(Alerts_Test, AShipOutOfTheGameHasNoAlertLevel) {
  D3DAlerts.slots[0].level = 2;
  D3DAlerts.slots[1].level = 3;
  EXPECT_EQ(D3DAlerts.Get_Level(0), 2);
  EXPECT_EQ(D3DAlerts.Get_Level(1), 3);
  EXPECT_EQ(D3DAlerts.Get_Level(7), 3) << "a player number past the last is the last";
  EXPECT_EQ(D3DAlerts.Get_Level(-1), 2);
  D3DPlayer.players[1].active = 0;
  EXPECT_EQ(D3DAlerts.Get_Level(1), 0);
  // Kills of either player count towards player one's level.
  D3DAlerts.Add_Count(1, 3);
  D3DAlerts.Add_Count(0, 2);
  EXPECT_EQ(D3DAlerts.Event_Count(), 5);
}

} // namespace
