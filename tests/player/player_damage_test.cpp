// Firing, damage, death, the restart and the end of the game, run through the ship's own frame with the
// controls pressed through the input layer.
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "player/player.h"
#include "player_frame_fixture.h"

namespace {

class Player_Damage_Test : public Player_Frame_Test {
protected:
  void SetUp() override {
    // The base set-up runs first so that the values below stand, whatever it has set.
    Player_Frame_Test::SetUp();
    D3DStats.shots_fired = 0;
    D3DTrainer.training = 0;
    // One ship with lives left: when its last life goes, the counter reaches 0 and the game is
    // over.
    player.lives_left_counter = 1;
    // A real game: the ship is the player's, not attract play's.
    player.players[0].autoplaying = 0;
    // The flag is kept in two places: player is the object these tests drive, and D3DPlayer is the
    // global one that the level modules look at.
    D3DPlayer.players[0].autoplaying = 0;
  }
  Player_Record &Ship_Record() { return player.players[0]; }
  // Leaves the death to the ship's own frame. Tests that need the state straight after it, with no
  // frame's movement mixed in, call Death themselves.
  void Kill() {
    Ship_Record().energy = 0.0f;
    Frame();
  }
};

TEST_F(Player_Damage_Test, LaserRepeatsWhileHeldWithAutoFireAndOncePerPressWithout) {
  In_Push_Key(DIK_C, true);
  Frames(1.0f);
  In_Push_Key(DIK_C, false);
  Frame();
  // The range allows for the first shot and for how the repeat time falls on whole frames.
  EXPECT_GE(D3DStats.shots_fired, 8);
  EXPECT_LE(D3DStats.shots_fired, 11) << "about ten shots a second";

  D3DStats.shots_fired = 0;
  Ship_Record().auto_fire = 0;
  for (int press = 0; press < 3; ++press) {
    In_Push_Key(DIK_C, true);
    // Held for 0.3 s, auto fire would give about three shots a press, so a total of 3 can only
    // mean one for each.
    Frames(0.3f);
    In_Push_Key(DIK_C, false);
    // The release needs a frame of its own to be noticed, or the next press would count as the
    // same one still held.
    Frames(0.05f);
  }
  EXPECT_EQ(D3DStats.shots_fired, 3) << "one shot per press";
}

TEST_F(Player_Damage_Test, BombsLeaveOnFreshPressesAndTheWingmansGoFirst) {
  Ship_Record().bombs = 2;
  In_Push_Key(DIK_X, true);
  Frames(0.5f); // held: one bomb only
  In_Push_Key(DIK_X, false);
  Frame();
  EXPECT_EQ(Ship_Record().bombs, 1);

  // The wingman in play with bombs of its own pays for the next ones.
  ASSERT_EQ(player.Reset(1), 1);
  // The clone flag on ship 0 marks players[1] as its wingman and not as a second player.
  Ship_Record().clone = 1;
  player.players[1].bombs = 1;
  // Three presses for two bombs, one on each ship: the last press finds nothing left and must not
  // push a count to -1.
  for (int press = 0; press < 3; ++press) {
    In_Push_Key(DIK_X, true);
    Frame();
    In_Push_Key(DIK_X, false);
    Frame();
  }
  EXPECT_EQ(player.players[1].bombs, 0);
  EXPECT_EQ(Ship_Record().bombs, 0);
  EXPECT_EQ(player.players[1].bombs + Ship_Record().bombs, 0) << "counts never go below zero";
}

TEST_F(Player_Damage_Test, DeathCostsALifeOutsideTrainingAndTheShipRestartsShielded) {
  struct Case {
    bool training;
    float fuel_at_death;
    int lives_after;
    float fuel_after;
  };
  for (const Case &c : {Case{false, 150.0f, 2, 110.0f}, Case{false, 60.0f, 2, 100.0f}, Case{true, 60.0f, 3, 100.0f}}) {
    SCOPED_TRACE(c.training ? "training" : "game");
    ASSERT_EQ(player.Reset(0), 1);
    // Reset may hand the ship back to attract play, so the flag is cleared again for each case.
    Ship_Record().autoplaying = 0;
    D3DTrainer.training = c.training;
    Ship_Record().fuel = c.fuel_at_death;
    Kill();
    EXPECT_EQ(Ship_Record().lives, c.lives_after);
    EXPECT_EQ(Ship_Record().active, 0);
    // Still the full 5 s, so the frame that kills the ship takes nothing off the wait.
    EXPECT_FLOAT_EQ(Ship_Record().respawn_time, 5.0f);
    EXPECT_EQ(player.game_over, 0);

    // 4.9 s and then 5.1 s fall on either side of the 5 s wait.
    Frames(4.9f);
    EXPECT_EQ(Ship_Record().active, 0) << "still waiting";
    Frames(0.2f);
    EXPECT_EQ(Ship_Record().active, 1);
    EXPECT_FLOAT_EQ(Ship_Record().energy, Ship_Record().max_energy);
    // Fuel is neither kept nor simply refilled: 150 comes back as 110, while 60 is raised to 100.
    // The tolerance covers the few frames flown since the restart.
    EXPECT_NEAR(Ship_Record().fuel, c.fuel_after, 0.5f);
    EXPECT_GT(Ship_Record().shield_time, 1.0f) << "restarted behind a shield";
  }
}

TEST_F(Player_Damage_Test, ShipZeroTakesTheWingmansPlaceWithoutLosingALife) {
  ASSERT_EQ(player.Reset(1), 1);
  Ship_Record().clone = 1;
  player.players[1].clone_offset = 3.0f;
  player.players[1].energy = 7.0f;
  player.players[1].bombs = 2;
  const float ship_x = Ship_Record().position.x;
  Ship_Record().energy = 0.0f;
  // Called directly, so that the position can be compared exactly: the ship moves by clone_offset,
  // 3 units, to where the wingman flew.
  ASSERT_EQ(player.Death(Ship_Record()), 1);
  EXPECT_EQ(Ship_Record().lives, 3);
  EXPECT_EQ(Ship_Record().clone, 0);
  EXPECT_FLOAT_EQ(Ship_Record().position.x, ship_x + 3.0f);
  // Energy and bombs are the wingman's, not a fresh ship's, and players[1] is left inactive
  // because its ship is now ship 0.
  EXPECT_FLOAT_EQ(Ship_Record().energy, 7.0f);
  EXPECT_EQ(Ship_Record().bombs, 2);
  EXPECT_EQ(player.players[1].active, 0);
}

TEST_F(Player_Damage_Test, LastLifeEndsTheGameAndAttractPlayTakesTheShipBack) {
  Ship_Record().lives = 1;
  Kill();
  EXPECT_EQ(Ship_Record().lives, 0);
  EXPECT_EQ(Ship_Record().active, 0);
  EXPECT_EQ(player.lives_left_counter, 0);
  EXPECT_EQ(player.game_over, 1);
  EXPECT_FLOAT_EQ(player.game_over_timer, 6.0f);
  // While the game over timer runs, the game belongs neither to the player nor to attract play.
  EXPECT_FALSE(player.Attract_Play());

  // Just past the 6 s of the game over timer.
  Frames(6.2f);
  EXPECT_EQ(player.game_over, 0);
  EXPECT_EQ(Ship_Record().autoplaying, 1);
  EXPECT_EQ(D3DAutoplay.on, 1);
  // SetUp cleared the flag in the global object, so this holds only if the end of the game is
  // passed on to it as well.
  EXPECT_TRUE(D3DPlayer.Attract_Play()) << "the level modules see attract play again";
}

TEST_F(Player_Damage_Test, ATwoPlayerGameEndsWhenNeitherShipHasALifeLeftWhoeverGoesFirst) {
  for (int first : {0, 1}) {
    SCOPED_TRACE(first == 0 ? "player one out first" : "player two out first");
    // A new object clears what the previous order of deaths left behind, game_over above all.
    player = Player();
    player.fuel_warning_timer = 1000.0f;
    ASSERT_EQ(player.Reset(0), 1);
    ASSERT_EQ(player.Reset(1), 1);
    for (Player_Record &p : player.players) {
      p.autoplaying = 0;
      p.lives = 1;
    }
    // The counter holds the number of players with lives left, not the sum of their lives; each
    // loses its last one here, so it goes 2, 1, 0.
    player.lives_left_counter = 2;
    Player_Record &one = player.players[first], &other = player.players[1 - first];
    ASSERT_EQ(player.Death(one), 1);
    EXPECT_EQ(player.lives_left_counter, 1);
    EXPECT_EQ(player.game_over, 0) << "the other player flies on";
    ASSERT_EQ(player.Death(other), 1);
    EXPECT_EQ(player.lives_left_counter, 0);
    EXPECT_EQ(player.game_over, 1);
  }

  // In a game of one, the wingman's loss ends nothing.
  player = Player();
  ASSERT_EQ(player.Reset(0), 1);
  ASSERT_EQ(player.Reset(1), 1);
  player.players[0].autoplaying = 0;
  // With clone set, players[1] dies as a wingman: its last life clears the flag but leaves the
  // counter at 1, where a second player's would have lowered it.
  player.players[0].clone = 1;
  player.players[1].lives = 1;
  player.lives_left_counter = 1;
  ASSERT_EQ(player.Death(player.players[1]), 1);
  EXPECT_EQ(player.players[0].clone, 0);
  EXPECT_EQ(player.lives_left_counter, 1);
  EXPECT_EQ(player.game_over, 0);
}

TEST_F(Player_Damage_Test, ClaxonSoundsBelowFourEnergyAndMultipliersRunDown) {
  Ship_Record().energy = 3.0f;
  Frame();
  EXPECT_EQ(Ship_Record().claxon_on, 1);
  // The limit itself is silent: 3 sounds the claxon, exactly 4 stops it.
  Ship_Record().energy = 4.0f;
  Frame();
  EXPECT_EQ(Ship_Record().claxon_on, 0);

  Ship_Record().score_multiplier = 3.0f;
  Ship_Record().multiplier_time = 1.0f;
  Frames(1.1f);
  // The multiplier falls by one step, not straight back to 1, and each step gets a new 60 s. After
  // 1.1 s the first second is used up and 0.1 s of the new minute has gone, which leaves 59.9.
  EXPECT_FLOAT_EQ(Ship_Record().score_multiplier, 2.0f);
  EXPECT_NEAR(Ship_Record().multiplier_time, 60.0f - 0.1f, 0.02f);
}

} // namespace
