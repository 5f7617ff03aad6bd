// The end of a level: the level clock, the results screen between levels with the level's records, the
// next level loaded behind the shutters, the end of training; and the finale of a completed game.
#include "frontend/finale.h"
#include "frontend/hiscore.h"
#include "frontend/stats.h"

#include "front_end_support.h"
#include "frontend/trainer.h"
#include "graphics/text.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/game_state.h"
#include "world/autoplay.h"
#include "world/bricks/bricks.h"
#include "world/level_format.h"
#include "world/map.h"
#include "world/portal.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <cstring>

namespace {

// Gives Format_Time a buffer on the stack and returns the text as a string of its own, so
// EXPECT_EQ compares characters rather than pointers.
std::string Time_Text(float seconds) {
  char text[32];
  Stats::Format_Time(seconds, text, sizeof text);
  return text;
}

// A game under way on a level of a small game folder.
class Stats_Test : public Front_End_Test {
protected:
  // Leaves the game on map 3 with an empty hiscore table, a player at the controls and no shutters
  // in motion. The new game is started as the frames would start it, and the two loops are capped
  // at 400 frames of 0.01 s, four seconds each, so that a start that hangs fails instead of
  // looping for ever.
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DHiscore.Reset_Table();
    Write_Levels(14);
    D3DSettings.record.first_game = 0;
    D3DReset.new_game_pending = 1;
    for (int frame = 0; frame < 400 && D3DReset.new_game_pending; ++frame) {
      ASSERT_EQ(D3DReset.Check_User_Input(nullptr, 0.01f), 1);
      D3DShutters.Frame_Move(nullptr, 0.01f);
    }
    ASSERT_EQ(D3DReset.new_game_pending, 0);
    // The shutters from the new game must have run out first, because tests read Engaged() to tell
    // whether Start() set them going.
    for (int frame = 0; frame < 400 && D3DShutters.Engaged(); ++frame) D3DShutters.Frame_Move(nullptr, 0.01f);
    ASSERT_EQ(D3DZones.New(3), 1);
    ASSERT_FALSE(D3DPlayer.Attract_Play());
    ASSERT_EQ(D3DMap.map_number, 3);
  }

  // Frames of the results screen and the shutters until the screen has ended.
  static int Run_Results(float dt = 0.1f, bool with_shutters = true) {
    // Returns the number of frames run, or -1 once Frame_Move reports failure. Callers ask for
    // more than 0, which catches a failed frame and also a results screen that was not pending at
    // all. The cap of 1000 keeps a screen that does not end from hanging the test.
    int frames = 0;
    for (; frames < 1000 && (D3DStats.pending || D3DStats.showing); ++frames) {
      if (!D3DStats.Frame_Move(nullptr, dt)) return -1;
      if (with_shutters) D3DShutters.Frame_Move(nullptr, dt);
    }
    return frames;
  }
};

TEST(Stats_Format, TimeLinesAndRecordSlots) {
  // The fields are minutes, seconds and tenths, each padded to two digits: 75.5 is 1 minute, 15
  // seconds and 5 tenths, so the half reads "05" and not "50". Zero takes the plus sign.
  EXPECT_EQ(Time_Text(-4.5f), "- 00.04.05");
  EXPECT_EQ(Time_Text(75.5f), "+ 01.15.05");
  EXPECT_EQ(Time_Text(0.0f), "+ 00.00.00");
  EXPECT_EQ(Time_Text(-659.0f), "- 10.59.00");

  // The slot is mode * 100 + map, with the mode held to 0..2 and the map to 0..98. Mode 2 with map
  // 99 thus gives 200 + 98 = 298, mode 7 with map 0 gives 200, and a negative mode or map counts
  // as 0.
  struct Case {
    int mode, map, slot;
  } cases[] = {{0, 0, 0}, {0, 97, 97}, {0, 98, 98}, {0, 99, 98}, {0, 250, 98}, {1, 3, 103},
               {2, 98, 298}, {2, 99, 298}, {7, 0, 200}, {-3, 5, 5}, {0, -4, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " map " << c.map);
    EXPECT_EQ(Stats::Record_Slot(c.mode, c.map), c.slot);
    EXPECT_NE(Stats::Record_Slot(c.mode, c.map) % 100, 99) << "the last slot of a game mode is never written";
  }
  EXPECT_EQ(Stats::Percentage(3, 4), 75);
  // A total of zero yields 0 instead of a division by zero.
  EXPECT_EQ(Stats::Percentage(5, 0), 0);
}

TEST_F(Stats_Test, ThePointsLineBeatsOrQuotesTheRecord) {
  // Only a strictly higher result beats the record. An equal one, 0 against 0 included, quotes
  // both values and leaves the record as it was.
  struct Case {
    int points, record;
    const char *line;
    int record_after;
  } cases[] = {{1234, 0, "LINE 251 1234", 1234},
               {1234, 1234, "LINE 252 - 1234   LINE 248 - 1234", 1234},
               {1234, 1235, "LINE 252 - 1234   LINE 248 - 1235", 1235},
               {0, 0, "LINE 252 - 0   LINE 248 - 0", 0}};
  for (const Case &c : cases) {
    // Points_Line writes a beaten record back through this reference, so each case works on its
    // own copy and c.record stays available for the comparison below.
    std::int32_t record = c.record;
    char line[TEXT_BUFFER_SIZE];
    const bool beaten = Stats::Points_Line(c.points, record, line, sizeof line);
    EXPECT_STREQ(line, c.line);
    EXPECT_EQ(record, c.record_after);
    EXPECT_EQ(beaten, c.record_after != c.record);
  }
}

TEST_F(Stats_Test, TheClockRunsOnlyWhileTheLevelIsPlayed) {
  // Each hold sets a single condition that must stop both the level clock and the elapsed time.
  // The lambdas capture nothing, which is what lets them convert to plain function pointers.
  struct Case {
    const char *name;
    void (*set)();
  } holds[] = {
      {"training", [] { D3DTrainer.training = 1; }},
      {"finale", [] { D3DFinale.running = 1; }},
      {"frozen", [] { D3DFreeze.frozen = 1; }},
      {"results showing", [] { D3DStats.showing = 1, D3DStats.display_timer = 100.0f; }},
      {"paused", [] { D3DGlobals.paused = 1; }},
      {"portal jump pending", [] { D3DPortal.pending = 1; }},
      {"ship down", [] { D3DPlayer.players[0].active = 0; }},
  };
  // The clock counts down while the elapsed time counts up: a frame of 0.5 s takes 1000 to 999.5
  // and 0 to 0.5.
  D3DStats.level_clock = 1000.0f;
  ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.5f), 1);
  EXPECT_FLOAT_EQ(D3DStats.level_clock, 999.5f);
  EXPECT_FLOAT_EQ(D3DStats.elapsed, 0.5f);
  EXPECT_FLOAT_EQ(D3DStats.level_clock, 999.5f) << "the level modules read the clock";
  for (const Case &c : holds) {
    SCOPED_TRACE(c.name);
    D3DStats.level_clock = 1000.0f;
    D3DStats.elapsed = 0.0f;
    c.set();
    ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.5f), 1);
    EXPECT_FLOAT_EQ(D3DStats.level_clock, 1000.0f);
    EXPECT_FLOAT_EQ(D3DStats.elapsed, 0.0f);
    // Every hold is undone after each case, otherwise a later case would pass because of an
    // earlier flag.
    D3DTrainer.training = 0, D3DFinale.running = 0, D3DFreeze.frozen = 0, D3DStats.showing = 0;
    D3DGlobals.paused = 0, D3DPortal.pending = 0, D3DPlayer.players[0].active = 1;
  }
  // A new level zeroes the time played through the links, and the clock takes that up.
  D3DStats.elapsed = 30.0f;
  ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.5f), 1);
  D3DStats.elapsed = 0.0f;
  // A total kept elsewhere and merely copied out would read 31.0 here, 30 plus two frames of 0.5,
  // instead of 0.5.
  ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.5f), 1);
  EXPECT_FLOAT_EQ(D3DStats.elapsed, 0.5f);
}

TEST_F(Stats_Test, StartIsRefusedWithoutEnergyInAttractPlayOrTwice) {
  // A refusal is not an error: Start() still returns 1, and only pending and the shutters show
  // that nothing began.
  D3DPlayer.players[0].energy = 0.0f;
  ASSERT_EQ(D3DStats.Start(), 1);
  EXPECT_EQ(D3DStats.pending, 0);
  EXPECT_FALSE(D3DShutters.Engaged());

  D3DPlayer.players[0].energy = 10.0f;
  D3DPlayer.players[0].autoplaying = 1;
  ASSERT_EQ(D3DStats.Start(), 1);
  EXPECT_EQ(D3DStats.pending, 0) << "attract play never ends a level this way";
  D3DPlayer.players[0].autoplaying = 0;

  // The bonus is the boss time less the time played, 100 - 70 = 30. The boss time is lowered to 10
  // before the second start so that a bonus worked out again would differ from 30.
  D3DZones.boss_time = 100.0f;
  D3DStats.elapsed = 70.0f;
  ASSERT_EQ(D3DStats.Start(), 1);
  EXPECT_EQ(D3DStats.pending, 1);
  EXPECT_TRUE(D3DStats.pending) << "the level modules hold off at once";
  EXPECT_FLOAT_EQ(D3DStats.time_bonus, 30.0f);
  EXPECT_TRUE(D3DShutters.Engaged());
  D3DZones.boss_time = 10.0f;
  ASSERT_EQ(D3DStats.Start(), 1);
  EXPECT_FLOAT_EQ(D3DStats.time_bonus, 30.0f) << "a second start changes nothing";
}

TEST_F(Stats_Test, TheResultsShowThenTheNextLevelLoadsBehindTheShutters) {
  D3DSettings.record.game_mode = 1;
  // Mode 1 on map 3 gives 1 * 100 + 3.
  const int slot = 103;
  Player_Record &ship = D3DPlayer.players[0];
  ship.wave = 4;
  // The fraction is dropped and not rounded: 1234.7 counts as 1234 points on the screen, in the
  // record and in the next level's starting score.
  ship.score = 1234.7;
  ship.energy = 1.0f;
  D3DStats.elapsed = 42.5f;
  D3DStats.level_clock = 1100.0f; // 100 s of the game's clock used, 20 s behind the pace of one level
  // Four different values show which counter lands in which row of records: row 0 receives 1, row
  // 1 receives counter D's 4 and row 3 the power-ups' 3. Row 2 keeps its 9, which is above all
  // four.
  D3DStats.level_counters[STATS_COUNTER_A] = 1;
  D3DStats.level_counters[STATS_BOMBS] = 2;
  D3DStats.level_counters[STATS_POWERUPS] = 3;
  D3DStats.level_counters[STATS_COUNTER_D] = 4;
  D3DHiscore.image.counter_record[2][slot] = 9; // an older record that stands
  // 6 hits out of 8 shots make the 75 percent expected below.
  D3DStats.shots_fired = 8;
  D3DStats.laser_hits = 6;

  ASSERT_EQ(D3DStats.Start(), 1);
  ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.1f), 1);
  ASSERT_EQ(D3DStats.showing, 1);
  EXPECT_EQ(D3DStats.laser_percent, 75);
  const Text_Slot *points = Text_With("LINE 251 1234");
  ASSERT_NE(points, nullptr) << "a first result beats the empty record";
  const Text_Slot *time = Text_With("+ 00.20.00");
  ASSERT_NE(time, nullptr);
  EXPECT_GT(time->colour[0], 0.5f);
  EXPECT_EQ(time->colour[1], 0.0f) << "behind the pace reads red";

  const Hiscore_Image &image = D3DHiscore.image;
  // Shorter is better for this record, and 42.5 s beats the empty table's 9999. The clean-run
  // record works the other way round, so 42.5 s leaves its 180 alone.
  EXPECT_FLOAT_EQ(image.best_time[slot], 42.5f);
  EXPECT_FLOAT_EQ(image.best_time_no_death[slot], 180.0f) << "only a longer clean run counts here";
  EXPECT_EQ(image.points_record[slot], 1234);
  EXPECT_EQ(image.counter_record[0][slot], 1);
  EXPECT_EQ(image.counter_record[1][slot], 4);
  EXPECT_EQ(image.counter_record[2][slot], 9);
  EXPECT_EQ(image.counter_record[3][slot], 3);
  EXPECT_EQ(D3DMap.map_number, 3);

  // The screen stays up while the picture fades out, and the next level comes once it is black.
  int frames = 1;
  // Written out instead of calling Run_Results, because each frame must also show that the old map
  // is still loaded and that the controls are dead. The count starts at 1 for the frame already
  // run above.
  while ((D3DStats.showing || D3DStats.pending) && frames < 1000) {
    EXPECT_EQ(D3DMap.map_number, 3);
    EXPECT_FALSE(D3DPlayer.Input_Slot5(0)) << "the controls rest meanwhile";
    ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.1f), 1);
    D3DShutters.Frame_Move(nullptr, 0.1f);
    ++frames;
  }
  EXPECT_NEAR(frames, 100, 3) << "ten seconds for the picture to close";
  EXPECT_EQ(D3DShutters.state, SHUTTERS_OPENING);
  EXPECT_EQ(D3DMap.map_number, 4);
  EXPECT_EQ(D3DMap.levels_played, 1);
  EXPECT_EQ(Text_With("LINE 251 1234"), nullptr);
  EXPECT_EQ(ship.wave, 5);
  EXPECT_FLOAT_EQ(ship.energy, ship.max_energy);
  EXPECT_FLOAT_EQ(D3DPlayer.target_scroll_speed, 6.0f);
  EXPECT_EQ(D3DStats.score_at_start, 1234) << "the next level's points count from here";
  EXPECT_EQ(D3DStats.level_counters[STATS_BOMBS], 0);
  EXPECT_EQ(D3DStats.shots_fired, 0);
  EXPECT_FLOAT_EQ(D3DStats.elapsed, 0.0f);
  EXPECT_FLOAT_EQ(D3DStats.level_clock, 1100.0f) << "the game's clock runs on across levels";
  EXPECT_FALSE(Game_State::Stats_Showing_Or_Pending());

  // The next level's result equals the record: both values are quoted.
  ship.score = 2468.0;
  // Map 4 in mode 1 uses slot 104. The level's points are the score less the score at its start,
  // 2468 - 1234 = 1234, which only equals this record.
  D3DHiscore.image.points_record[104] = 1234;
  ASSERT_EQ(D3DStats.Start(), 1);
  ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.1f), 1);
  EXPECT_NE(Text_With("LINE 252 - 1234   LINE 248 - 1234"), nullptr);
  EXPECT_EQ(D3DHiscore.image.points_record[104], 1234);
  ASSERT_GT(Run_Results(), 0);
  EXPECT_EQ(D3DMap.map_number, 5);
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << D3DError_Log.first_error;
}

// A level with crates and a reactor: the results list what the bricks counted in play beside the weapons'
// and the aliens' figures, keep them in the slots, and light a firefly per figure until the screen ends.
TEST_F(Stats_Test, TheResultsShowTheCratesReactorAndOtherFiguresOfTheLevel) {
  D3DPlayer.players[0].energy = 1.0f;
  // As the level's play left them: 12 shots, 4 on aliens and 5 on structures; 3 crates, 2 taken (the
  // statistics crate worth 5); one bomb's shrapnel took two cubes; the first reactor to go was worth 30.
  D3DStats.shots_fired = 12;
  // Hits on aliens and on structures are added for the accuracy line: 4 + 5 = 9 of 12 shots, or 75
  // percent.
  D3DStats.laser_hits = 4;
  D3DBricks.stats_hits = 5;
  for (int i = 0; i < 6; ++i) D3DStats.Count_Total(STATS_PAIR_ALIENS);
  for (int i = 0; i < 4; ++i) D3DStats.Count_Hit(STATS_PAIR_ALIENS);
  D3DBricks.stats_crates = 3;
  D3DBricks.stats_crates_collected = 2;
  D3DBricks.stats_crate_value = 5;
  D3DBricks.stats_multi_kills = 2;
  D3DBricks.stats_first_reactor_value = 30;
  D3DStats.level_counters[STATS_BOMBS] = 1;
  D3DStats.level_counters[STATS_POWERUPS] = 2;

  ASSERT_EQ(D3DStats.Start(), 1);
  ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.1f), 1);
  ASSERT_EQ(D3DStats.showing, 1);
  struct Figure {
    const char *text;
    float slot;
  };
  // Lines that show a ratio keep a whole percentage in their slot, cut off and not rounded: 4 of 6
  // gives 66. The other lines keep the plain number, and "1 + 2" keeps the sum 3.
  const Figure shown[] = {{"LINE 275 9 / 12", 75.0f}, {"LINE 276 4 / 6", 66.0f}, {"LINE 279 2 / 3", 66.0f},
                          {"LINE 281 5", 5.0f},        {"LINE 282 2", 2.0f},     {"LINE 283 30", 30.0f},
                          {"LINE 284 1 + 2", 3.0f}};
  // Starts above any real position so that the first line passes; each later line must then stand
  // lower than the one before it.
  float last_y = 1.0e9f;
  for (std::size_t i = 0; i < std::size(shown); ++i) {
    SCOPED_TRACE(shown[i].text);
    const Text_Slot *line = Text_With(shown[i].text);
    ASSERT_NE(line, nullptr);
    EXPECT_LT(line->position.y, last_y) << "one under another";
    EXPECT_LT(line->position.y, 7.0f) << "below the time";
    last_y = line->position.y;
    EXPECT_FLOAT_EQ(D3DStats.slots[i], shown[i].slot);
  }
  EXPECT_FLOAT_EQ(D3DStats.slots[std::size(shown)], -1.0f) << "the rest stay empty";
  EXPECT_EQ(Text_With("LINE 277"), nullptr) << "a level without turrets lists none";
  EXPECT_EQ(D3DStats.firefly_count, static_cast<int>(std::size(shown)));

  ASSERT_GT(Run_Results(), 0);
  // Both the count and the head of the list must be cleared, so that no firefly outlives the
  // screen.
  EXPECT_EQ(D3DStats.firefly_count, 0);
  EXPECT_EQ(D3DStats.firefly_head, nullptr);
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << D3DError_Log.first_error;
}

TEST_F(Stats_Test, AJumpLevelIsUsedOnceAndTheWaveStopsAtNinetyNine) {
  Player_Record &ship = D3DPlayer.players[0];
  ship.wave = 99;
  D3DStats.jump_level = 9;
  // Longer than the 180 s a reset table holds for a clean run, so this one replaces it.
  D3DStats.elapsed = 300.0f;
  ASSERT_EQ(D3DStats.Start(), 1);
  ASSERT_GT(Run_Results(), 0);
  EXPECT_EQ(D3DMap.map_number, 9);
  EXPECT_EQ(ship.wave, 99);
  EXPECT_FLOAT_EQ(D3DHiscore.image.best_time_no_death[3], 300.0f) << "a longer clean run is kept";
  // Start() is accepted again without setting the energy, since loading a level refills it. With
  // the jump used up, the next map is 9 + 1.
  ASSERT_EQ(D3DStats.Start(), 1);
  ASSERT_GT(Run_Results(), 0);
  EXPECT_EQ(D3DMap.map_number, 10) << "a jump taken once does not bring every later level back";
}

TEST_F(Stats_Test, ShuttersTurnedAsideDoNotLeaveTheGameWaiting) {
  ASSERT_EQ(D3DStats.Start(), 1);
  // Forces the shutters open while the results are pending. Run_Results is then told not to move
  // them, so only the screen's own timer, about five seconds, can bring the next level.
  D3DShutters.running = 0;
  D3DShutters.state = SHUTTERS_OPEN;
  const int frames = Run_Results(0.1f, false);
  EXPECT_NEAR(frames, 51, 2) << "the screen ends with its own timer";
  EXPECT_EQ(D3DMap.map_number, 4);
  EXPECT_NE(Scratch_Folder::Log().find("the shutters did not close"), std::string::npos);
}

TEST_F(Stats_Test, TheEndOfTrainingShowsItsTextAndEndsTraining) {
  ASSERT_EQ(D3DZones.New(MAP_TRAINING_LEVEL), 1);
  ASSERT_EQ(D3DTrainer.training, 1);
  // The levels played, the clock and the wave get values that differ from a fresh game's, so the
  // checks at the end prove that leaving training resets them.
  D3DMap.levels_played = 3;
  D3DStats.level_clock = 900.0f;
  D3DPlayer.players[0].wave = 0;
  ASSERT_EQ(D3DPlayer.Reset(1), 1);
  D3DText.Dequeue_All_Texts(); // the training level's own lines
  ASSERT_EQ(D3DStats.Start(), 1);
  ASSERT_EQ(D3DStats.Frame_Move(nullptr, 0.1f), 1);
  EXPECT_EQ(D3DStats.showing, 1);
  // The training text starts with ten seconds, of which one frame of 0.1 s has gone.
  EXPECT_NEAR(D3DStats.display_timer, 9.9f, 1e-4f);
  for (const Text_Slot *t : Texts()) {
    // Only the training's own closing lines show, not the level's results.
    EXPECT_EQ(std::string(t->text).find("POINTS"), std::string::npos) << t->text;
    EXPECT_EQ(std::string(t->text).find("RECORD"), std::string::npos) << t->text;
  }
  // Still the empty table's value: a training run leaves no best time.
  EXPECT_FLOAT_EQ(D3DHiscore.image.best_time[MAP_TRAINING_LEVEL], 9999.0f);
  ASSERT_GT(Run_Results(), 0);
  EXPECT_EQ(D3DTrainer.training, 0);
  EXPECT_EQ(D3DMap.map_number, MAP_TRAINING_LEVEL + 1);
  EXPECT_EQ(D3DMap.levels_played, 0);
  EXPECT_FLOAT_EQ(D3DStats.level_clock, STATS_LEVEL_CLOCK) << "the real game's clock starts full";
  EXPECT_EQ(D3DPlayer.players[0].wave, 1);
  EXPECT_EQ(D3DPlayer.players[1].active, 0);
}

// A leading '@' marks a heading and is stripped from the text. Lines follow one step of s apart,
// and a heading adds one more step on either side: TWO at 4, SECOND at 6, THREE at 8. The closing
// null becomes an empty line at 9 and is counted in the returned 6.
TEST(Finale_Credits, HeadingsStandApartFromTheLinesAroundThem) {
  const char *lines[] = {"@FIRST", "ONE", "TWO", "@SECOND", "THREE", nullptr};
  Finale::Credit_Line out[6];
  ASSERT_EQ(Finale::Lay_Out_Credits(lines, 6, out), 6);
  const double s = 1.166725;
  const double starts[] = {s, 3 * s, 4 * s, 6 * s, 8 * s, 9 * s};
  const char *texts[] = {"FIRST", "ONE", "TWO", "SECOND", "THREE", ""};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(out[i].start_time, starts[i], 1e-5);
    EXPECT_STREQ(out[i].text, texts[i]);
    EXPECT_EQ(out[i].heading, i == 0 || i == 3);
  }
}

TEST_F(Stats_Test, TheTimeBonusCountsTheClockIntoPoints) {
  Player_Record &ship = D3DPlayer.players[0];
  ship.score = 0.0;
  ship.score_multiplier = 2.0f;
  D3DFinale.running = 1;
  D3DStats.level_clock = 200.0f;
  int ticks = 0;
  // Every 0.075 s takes one second off the clock and pays 1000 points times the multiplier. 200
  // seconds therefore need 200 ticks, 15 s in all, and pay 200 * 1000 * 2 = 400000.
  while (D3DStats.level_clock > 0.0f && ticks < 1000) {
    ASSERT_EQ(D3DFinale.Time_Bonus(0.075f), 1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 200) << "fifteen seconds";
  EXPECT_DOUBLE_EQ(ship.score, 400000.0);
  // With the clock at zero a further tick succeeds but pays nothing.
  ASSERT_EQ(D3DFinale.Time_Bonus(0.075f), 1);
  EXPECT_DOUBLE_EQ(ship.score, 400000.0);
}

TEST_F(Stats_Test, TheFinaleRunsTheCreditsThenEndsTheGame) {
  Player_Record &ship = D3DPlayer.players[0];
  ship.score = 0.0;
  // Away from the centre, so that the start of the finale can be seen to move the ship to 0, 0.
  ship.position = Vec3{5.0f, 6.0f, 0.0f};
  D3DFinale.timer = FINALE_CREDITS_SECONDS;

  D3DMap.map_number = 49;
  ASSERT_EQ(D3DFinale.Frame_Move(nullptr, 0.1f), 1);
  EXPECT_EQ(D3DFinale.running, 0) << "only the last level";
  D3DMap.map_number = FINALE_LEVEL;
  D3DAutoplay.on = 1;
  ASSERT_EQ(D3DFinale.Frame_Move(nullptr, 0.1f), 1);
  EXPECT_EQ(D3DFinale.running, 0) << "never under autoplay";
  EXPECT_EQ(D3DFinale.started, 0);
  D3DAutoplay.on = 0;

  // A slow player reaches the last level with the clock run out; the end still comes.
  for (float clock : {3.0f, -40.0f}) {
    SCOPED_TRACE(clock);
    // The finale starts only once per game, so this flag and the timer are put back for the second
    // pass. The shutters are stopped too, so that finding them engaged at the end is this pass's
    // doing.
    D3DFinale.started = 0;
    D3DFinale.timer = FINALE_CREDITS_SECONDS;
    ship.score = 0.0;
    ship.energy = 1.0f;
    ship.lives = 2;
    D3DShutters.running = 0;
    D3DStats.level_clock = clock;
    ASSERT_EQ(D3DFinale.Frame_Move(nullptr, 0.075f), 1);
    ASSERT_EQ(D3DFinale.running, 1);
    EXPECT_EQ(D3DFinale.running, 1);
    EXPECT_EQ(D3DFinale.started, 1);
    EXPECT_FLOAT_EQ(ship.energy, ship.max_energy);
    EXPECT_EQ(ship.position.x, 0.0f);
    EXPECT_EQ(ship.position.y, 0.0f);
    int frames = 1;
    while (D3DFinale.running && frames < 2000) {
      // The lives must last until the credits' time is up; losing them earlier would end the game
      // in the middle of the credits.
      if (D3DFinale.timer > 0.0f) {
        EXPECT_GT(ship.lives, 0);
      }
      ASSERT_EQ(D3DFinale.Frame_Move(nullptr, 0.075f), 1);
      ++frames;
    }
    EXPECT_NEAR(frames * 0.075f, FINALE_CREDITS_SECONDS, 0.2f);
    // The finale itself is worth 1000000. A clock of 3 s adds 3 * 1000, while one already below
    // zero adds nothing and takes nothing away.
    EXPECT_DOUBLE_EQ(ship.score, clock > 0.0f ? 1003000.0 : 1000000.0) << "the bonus is paid once";
    EXPECT_EQ(ship.lives, 0);
    EXPECT_EQ(ship.energy, 0.0f);
    // The second player's lives go as well, so nobody is left to play on.
    EXPECT_EQ(D3DPlayer.players[1].lives, 0);
    EXPECT_TRUE(D3DShutters.Engaged());
    EXPECT_EQ(D3DFinale.running, 0);
  }
}

} // namespace
