// The ship records: start values by id, game mode and attract play; score with its multiplier and cap;
// damage and its guards; the small queries other modules make.
#include "app/modules.h"
#include "frontend/finale.h"
#include "frontend/score.h"
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/settings.h"
#include "support/scratch_folder.h"
#include "world/autoplay.h"
#include "world/warp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The tests write fields of a ship record or of the global modules directly, make one call, and
// read the record back; no frames are run. The ships belong to the fixture's own player object,
// while game mode, attract play, scroll distance, freeze, statistics and finale are globals that
// its methods consult, so a test that sets one must mind the calls after it.
class Player_Record_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Reset_All();
    D3DSettings.Default(0);
  }
  // Failing calls leave their messages in this file, which is how the bad-id test reads them.
  std::string Log() const { return Scratch_Folder::Read("test_log.txt"); }

  // Declared before the player, so it is constructed first and destroyed last.
  Scratch_Folder folder;
  Player player;
};

// Each case first spoils the record with values Reset must replace, so a start value that merely
// survived from construction cannot pass for one that Reset wrote.
TEST_F(Player_Record_Test, ResetStartValuesByIdModeAndAttractPlay) {
  struct Case {
    int id;
    std::uint32_t mode;
    bool autoplay;
    float max_energy;
    int lives;
    float x;
  };
  // Energy depends on the mode alone (40, 35, 15), lives and sideways place on the id alone: ship
  // 0 has three lives at x 0, the wingman one life at x 10. Attract play changes neither.
  const Case cases[] = {
      {0, 0, false, 40.0f, 3, 0.0f},
      {0, 1, false, 35.0f, 3, 0.0f},
      {0, 2, false, 15.0f, 3, 0.0f},
      {1, 0, false, 40.0f, 1, 10.0f},
      {1, 2, false, 15.0f, 1, 10.0f},
      {0, 1, true, 35.0f, 3, 0.0f},
      {1, 1, true, 35.0f, 1, 10.0f},
      // A mode no settings page writes plays as the first one.
      {0, 9, false, 40.0f, 3, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " mode " << c.mode << " autoplay " << c.autoplay);
    // A new object drops what the previous case left behind, before the lines below spoil it on
    // purpose.
    player = Player();
    D3DSettings.record.game_mode = c.mode;
    D3DAutoplay.on = c.autoplay;
    // Not zero, so the check on position.y shows that the ship is placed by the scroll distance.
    D3DWarp.distance = 250.0f;
    D3DScore.extra_life_counter = 4;
    Player_Record &p = player.players[c.id];
    p.score = 1234.0;
    p.wave = 7;
    p.energy = 1.0f;
    p.flipped = 1;
    p.bombs = 0;
    p.light_slot = -1;
    player.scroll_speed = 9.0f;
    player.target_scroll_speed = 9.0f;
    player.game_over = 1;
    ASSERT_EQ(player.Reset(c.id), 1);
    EXPECT_EQ(p.id, c.id);
    EXPECT_EQ(p.max_energy, c.max_energy);
    EXPECT_EQ(p.energy, c.max_energy);
    EXPECT_EQ(p.lives, c.lives);
    EXPECT_EQ(p.local_position.x, c.x);
    EXPECT_EQ(p.position.y, 250.0f) << "placed on the scroll line";
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.auto_fire, 1);
    EXPECT_EQ(p.dual_laser, 1);
    EXPECT_EQ(p.flipped, 0);
    EXPECT_EQ(p.bombs, 5);
    EXPECT_EQ(p.bomb_reload, 5);
    EXPECT_EQ(p.fuel, 100.0f);
    EXPECT_EQ(p.power, 1.0f);
    EXPECT_EQ(p.thrust, 15.0f);
    EXPECT_FLOAT_EQ(p.fire_period, 0.101f);
    EXPECT_EQ(p.score_multiplier, 1.0f);
    // These timers start at -1, not 0; Degrade_Weapon, by contrast, leaves heat_seeker_time at 0.
    EXPECT_EQ(p.respawn_time, -1.0f);
    EXPECT_EQ(p.heat_seeker_time, -1.0f);
    EXPECT_EQ(p.reverse_time, -1.0f);
    EXPECT_EQ(p.light_slot, -1);
    EXPECT_EQ(p.death_particles, 120);
    EXPECT_EQ(p.death_colour_ramp, 28);
    // The limit has no single start value, so only its range of 3 to 12 is checked, both ends
    // included.
    EXPECT_GE(p.rock_limit, 3.0f);
    EXPECT_LE(p.rock_limit, 12.0f);
    EXPECT_EQ(p.score, c.autoplay ? 1234.0 : 0.0) << "attract play keeps the score it shows";
    EXPECT_EQ(p.wave, c.autoplay ? 7 : 1);
    // Only ship 0 in a real game restarts the counter at 1; a wingman's reset or attract play
    // leaves the 4 set above.
    EXPECT_EQ(D3DScore.extra_life_counter, !c.autoplay && c.id == 0 ? 1 : 4);
    EXPECT_EQ(player.scroll_speed, c.id == 0 ? 0.0f : 9.0f) << "only ship 0 resets the scroll";
    EXPECT_EQ(player.target_scroll_speed, c.id == 0 ? 4.0f : 9.0f);
    // A reset of either ship ends the game-over state, unlike the scroll speeds.
    EXPECT_EQ(player.game_over, 0);
    // The model's box is turned into a cube about the ship.
    EXPECT_NEAR(p.box_max.x - p.box_min.x, p.box_max.y - p.box_min.y, 1e-4f);
    EXPECT_NEAR(p.box_max.y - p.box_min.y, p.box_max.z - p.box_min.z, 1e-4f);
  }
}

// Option 0 picks the first model and any other tried value, even 7, the second; the nose hard
// point moves with the model.
TEST_F(Player_Record_Test, ModelAndHardPointsFollowShipZerosOption) {
  struct Case {
    std::uint32_t option_0, option_1;
    int mesh;
    float nose_z;
  };
  const Case cases[] = {
      {0, 1, MESH_PLAYER_MESH_0, 0.0f}, {1, 0, MESH_PLAYER_MESH_1, 0.07498f}, {7, 7, MESH_PLAYER_MESH_1, 0.07498f}};
  for (const Case &c : cases) {
    D3DSettings.record.player_option[0] = c.option_0;
    D3DSettings.record.player_option[1] = c.option_1;
    // Ship 0 is never reset in this test, so the wingman's model comes from ship 0's setting, not
    // from its record.
    ASSERT_EQ(player.Reset(1), 1);
    EXPECT_EQ(player.players[1].mesh_number, c.mesh) << "the wingman flies ship 0's model";
    EXPECT_EQ(player.players[1].hard_points.local[HP_NOSE].z, c.nose_z);
    // Reset also overwrites the wingman's own setting: in the first case option_1 goes from 1 to
    // 0.
    EXPECT_EQ(D3DSettings.record.player_option[1], c.option_0);
  }
}

// The valid ids are 0 and 1. Anything else returns 0 and logs a message.
TEST_F(Player_Record_Test, BadIdsFailWithTheirMessages) {
  EXPECT_EQ(player.Reset(2), 0);
  EXPECT_EQ(player.Reset(-1), 0);
  EXPECT_EQ(player.Damage(2, 1.0f), 0);
  EXPECT_EQ(player.Degrade_Weapon(-5), 0);
  // Read once after all the failing calls, so the messages must accumulate in the file.
  const std::string log = Log();
  EXPECT_NE(log.find("Player::Reset Player Bad ID"), std::string::npos);
  EXPECT_NE(log.find("Player::Damage - INVALID ID 2"), std::string::npos);
  EXPECT_NE(log.find("Player::Degrade_Weapon - INVALID ID -5"), std::string::npos);
}

TEST_F(Player_Record_Test, ScoreTakesTheMultiplierAndStopsAtTheCap) {
  ASSERT_EQ(player.Reset(0), 1);
  ASSERT_EQ(player.Reset(1), 1);
  Player_Record &p = player.players[0];
  p.score_multiplier = 3.0f;
  // Ship 1 scores, yet ship 0's multiplier applies: 100 times 3 gives 300 on ship 0.
  ASSERT_EQ(player.Add_Score(1, 100.0f), 1);
  EXPECT_EQ(p.score, 300.0) << "whoever scores, it goes to the shared score";
  EXPECT_EQ(player.players[1].score, 0.0);
  p.score = 999999000.0;
  p.score_multiplier = 5.0f;
  // 999,999,000 plus 5 times 1,000 would be 1,000,004,000, so the sum is cut to 999,999,999.
  player.Add_Score(0, 1000.0f);
  EXPECT_EQ(p.score, 999999999.0);
  player.Add_Score(0, 1e9f);
  EXPECT_EQ(p.score, 999999999.0);

  struct Case {
    const char *what;
    bool autoplay_on, autoplaying, game_over, active, finale;
    bool scores;
  };
  // The two attract flags block scoring separately, as does an inactive ship 0. A running finale
  // overrides the missing ship, and game over overrides the attract byte.
  const Case cases[] = {
      {"in a game", false, false, false, true, false, true},
      {"attract play proper", false, true, false, true, false, false},
      {"autoplay running", true, false, false, true, false, false},
      {"ship 0 waiting to restart", false, false, false, false, false, false},
      {"the finale scores without a ship", false, false, false, false, true, true},
      {"game over with the attract byte still set", false, true, true, true, false, true},
  };
  // Every flag is written in every case, so nothing carries over from the row before.
  for (const Case &c : cases) {
    p.score = 0.0;
    p.score_multiplier = 1.0f;
    D3DAutoplay.on = c.autoplay_on;
    p.autoplaying = c.autoplaying;
    player.game_over = c.game_over;
    p.active = c.active;
    D3DFinale.running = c.finale;
    player.Add_Score(0, 50.0f);
    EXPECT_EQ(p.score, c.scores ? 50.0 : 0.0) << c.what;
  }
}

TEST_F(Player_Record_Test, DamageIsBlockedByEachGuard) {
  struct Case {
    const char *what;
    float shield_time;
    bool invulnerable, frozen, stats;
    float energy_after;
  };
  // The shield blocks only while its time is above zero: 0.001 stops the hit, 0.0 does not.
  const Case cases[] = {
      {"unguarded", 0.0f, false, false, false, 30.0f},
      {"shield just run out", 0.0f, false, false, false, 30.0f},
      {"shield time left", 0.001f, false, false, false, 40.0f},
      {"invulnerable", 0.0f, true, false, false, 40.0f},
      {"frozen", 0.0f, false, true, false, 40.0f},
      {"statistics showing", 0.0f, false, false, true, 40.0f},
  };
  for (const Case &c : cases) {
    // Refills the energy to 40, so hits do not add up over the cases.
    ASSERT_EQ(player.Reset(0), 1);
    Player_Record &p = player.players[0];
    p.shield_time = c.shield_time;
    p.invulnerable = c.invulnerable;
    D3DFreeze.frozen = c.frozen;
    D3DStats.showing = c.stats;
    // A blocked hit still returns 1; only the energy tells whether it landed (40 - 10 = 30).
    ASSERT_EQ(player.Damage(0, 10.0f), 1);
    EXPECT_EQ(p.energy, c.energy_after) << c.what;
  }
  // The last case leaves the statistics flag set, which would swallow the big hit below.
  D3DFreeze.frozen = 0;
  D3DStats.showing = 0;
  player.Damage(0, 1000.0f);
  EXPECT_EQ(player.players[0].energy, 0.0f) << "energy never goes below 0";
}

TEST_F(Player_Record_Test, WeaponDegradesToZeroAndRefillsBombs) {
  ASSERT_EQ(player.Reset(0), 1);
  Player_Record &p = player.players[0];
  p.weapon_level = 0;
  p.bombs = 1;
  // Different from the 5 that Reset gives, so the check shows that bombs refill to bomb_reload and
  // not to a fixed number.
  p.bomb_reload = 4;
  p.heat_seeker_time = 12.0f;
  ASSERT_EQ(player.Degrade_Weapon(0), 1);
  EXPECT_EQ(p.weapon_level, 0);
  EXPECT_EQ(p.bombs, 4);
  EXPECT_EQ(p.heat_seeker_time, 0.0f);
  // One call takes one level, and level 0 above is the floor.
  p.weapon_level = 3;
  player.Degrade_Weapon(0);
  EXPECT_EQ(p.weapon_level, 2);
}

TEST_F(Player_Record_Test, HealingRestoresActiveShipsOnly) {
  ASSERT_EQ(player.Reset(0), 1);
  ASSERT_EQ(player.Reset(1), 1);
  Player_Record &a = player.players[0], &b = player.players[1];
  a.active = 0;
  a.energy = 2.0f;
  a.bombs = 0;
  a.fuel = 150.0f;
  a.power = 0.2f;
  a.flipped = 1;
  a.roll = 33.0f;
  a.low_fuel_alarm = 1;
  b.active = 0;
  b.energy = 1.0f;
  ASSERT_EQ(player.Heal_All_Players(), 1);
  EXPECT_EQ(a.active, 1) << "ship 0 always comes back";
  EXPECT_EQ(a.energy, a.max_energy);
  EXPECT_EQ(a.bombs, 5);
  EXPECT_EQ(a.fuel, 150.0f) << "more fuel than the tank holds is kept";
  EXPECT_EQ(a.power, 1.0f);
  EXPECT_EQ(a.flipped, 0);
  EXPECT_EQ(a.roll, 0.0f);
  // Healing also grants shield time, and Damage does nothing while any is left.
  EXPECT_EQ(a.shield_time, 1.5f);
  EXPECT_EQ(a.low_fuel_alarm, 0);
  EXPECT_EQ(b.energy, 1.0f) << "an inactive wingman stays as it was";
}

TEST_F(Player_Record_Test, TargetPlayerAndBoxTest) {
  ASSERT_EQ(player.Reset(0), 1);
  ASSERT_EQ(player.Reset(1), 1);
  // About 1000 of 2000 picks should be ship 1, with a standard deviation near 22, so the bounds of
  // 800 and 1200 are far outside chance.
  std::srand(7);
  int ones = 0;
  for (int i = 0; i < 2000; ++i)
    ones += player.Pick_Target_Player();
  EXPECT_GT(ones, 800);
  EXPECT_LT(ones, 1200);
  // With one ship active the pick is no longer random: it must be that ship every time.
  player.players[1].active = 0;
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(player.Pick_Target_Player(), 0);
  player.players[1].active = 1;
  player.players[0].active = 0;
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(player.Pick_Target_Player(), 1);

  // The ships' boxes reach 20 units up and down the scroll.
  player.players[0].active = 1;
  player.players[0].box_min = {-1, -1, -1};
  player.players[0].box_max = {1, 1, 1};
  // Clear of ship 0's box in x, so the returned number tells which ship was hit.
  player.players[1].box_min = {9, -1, -1};
  player.players[1].box_max = {11, 1, 1};
  // Ship 0's top edge at 1 reaches to 1 + 20 = 21: a box starting at 20.5 touches it, one starting
  // at 21.5 does not.
  const Vec3 above_lo = {-0.5f, 20.5f, 0}, above_hi = {0.5f, 21.5f, 0};
  const Vec3 beyond_lo = {-0.5f, 21.5f, 0}, beyond_hi = {0.5f, 22.5f, 0};
  // A box without size still counts as a hit when it lies inside a ship's box.
  const Vec3 wing_lo = {10, 0, 0}, wing_hi = {10, 0, 0};
  EXPECT_EQ(player.Bounding_Box_Collision(above_lo, above_hi), 0);
  EXPECT_EQ(player.Bounding_Box_Collision(beyond_lo, beyond_hi), -1);
  EXPECT_EQ(player.Bounding_Box_Collision(wing_lo, wing_hi), 1);
  player.players[1].active = 0;
  EXPECT_EQ(player.Bounding_Box_Collision(wing_lo, wing_hi), -1);
}

TEST_F(Player_Record_Test, ExplosionPushFallsOffWithDistance) {
  ASSERT_EQ(player.Reset(0), 1);
  Player_Record &p = player.players[0];
  p.position = {0, 0, 0};
  p.velocity = {0, 0, 0};
  // 10 units to the left: falloff 1 - 100/900, pushed right along +x only.
  ASSERT_EQ(player.Explosion_Push(-10, 0, 0, 1000.0f), 1);
  // 900 is the 30-unit range squared. Here the push is 0.8889 * 1000 = 888.9, and its square times
  // 1e-7 gives a speed of about 0.079.
  const float push = (1.0f - 100.0f / 900.0f) * 1000.0f;
  EXPECT_NEAR(p.velocity.x, push * push * 1e-7f, 1e-7f);
  EXPECT_EQ(p.velocity.y, 0.0f);
  p.velocity = {0, 0, 0};
  // At 31 units the falloff is 1 - 961/900, below zero, and squaring would turn it into a push
  // again; the range limit has to stop it first.
  player.Explosion_Push(0, 31, 0, 1000.0f);
  EXPECT_EQ(p.velocity.y, 0.0f) << "beyond 30 units nothing moves";

  Vec3 unit;
  Vector_Normalise(&unit, 3, 0, 4);
  EXPECT_FLOAT_EQ(unit.x, 0.6f);
  EXPECT_FLOAT_EQ(unit.z, 0.8f);
  // A zero vector has no length to divide by; the result must be zero, not NaN.
  Vector_Normalise(&unit, 0, 0, 0);
  EXPECT_EQ(unit.x, 0.0f);
}

} // namespace
