// Pickups: the supply mix, settling into the ships' depth, collection by touch, expiry, and the effects
// whose rules are easy to get wrong (streak scores, the fourth extra life, overflowing fuel).
#include "player/powerups.h"

#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "player/bullets.h"
#include "player/player.h"
#include "shell/language.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/autoplay.h"

#include <gtest/gtest.h>

namespace {

// Tests place pickups, ships, rocks, aliens and shots in the global modules, then step only
// D3DPowerups. The others therefore stay where a test put them, and whatever changes in them was
// done by the pickup code. A pickup just spawned is reached as D3DPowerups.tail.
class Powerups_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Reset_All();
    ASSERT_TRUE(Link_Game_Data());
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
    // The pickup models sit in a row from model 3 on, one for each kind. A model has to be loaded
    // before its box can be computed.
    for (int n = 3; n < 3 + POWERUP_KINDS; ++n) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    for (int n : {MESH_PLAYER_MESH_0, MESH_PLAYER_MESH_1}) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    // Comes after the models are loaded, because the ship's box is made from its model's box.
    ASSERT_EQ(D3DPlayer.Reset(0), 1);
    D3DPlayer.players[0].autoplaying = 0; // a real game
    D3DPlayer.players[0].position = {0.0f, 0.0f, 0.0f};
  }
  Player_Record &Ship() { return D3DPlayer.players[0]; }
  // Runs steps of 0.02 s. Frames(0.02f) is exactly one step, since the second test compares 0.02
  // with itself.
  void Frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.02f) {
      D3DRender.Clear_Queues();
      ASSERT_EQ(D3DPowerups.Frame_Move(nullptr, 0.02f), 1);
    }
  }
  Scratch_Folder folder_;
};

// The tolerance is 600 draws around 10,000, 5,000 and 5,000, over eight standard deviations even
// for the medipaks. The sum at the end shows that no other kind is ever drawn.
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
  // Out of reach, so the pickup is not collected while it settles.
  Ship().position = {30.0f, 0.0f, 0.0f};
  Frames(3.0f);
  ASSERT_EQ(D3DPowerups.count, 1);
  EXPECT_GT(D3DPowerups.tail->position.z, 0.0f) << "the approach eases in";
  // Nine seconds in all, still short of the fifteen after which an untouched pickup bursts.
  Frames(6.0f);
  ASSERT_EQ(D3DPowerups.count, 1);
  // Exact equality holds only if the approach is ended at 0 and does not just creep towards it.
  EXPECT_EQ(D3DPowerups.tail->position.z, 0.0f) << "stops exactly at the ships' depth";

  Ship().fuel = 50.0f;
  // Half a unit off in both directions, to show that a touch is enough and the centres need not
  // meet.
  Ship().position = {0.5f, 0.5f, 0.0f};
  Frames(0.02f);
  EXPECT_EQ(D3DPowerups.count, 0) << "collected and removed";
  // One fuel pickup adds 30: 50 + 30 = 80.
  EXPECT_FLOAT_EQ(Ship().fuel, 80.0f);
}

TEST_F(Powerups_Test, AnUntouchedPickupBurstsAfterFifteenSeconds) {
  Ship().position = {30.0f, 0.0f, 0.0f};
  ASSERT_EQ(D3DPowerups.Spawn_Type(POWERUP_BOMB, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 1);
  D3DPowerups.tail->speed = 0.0f;
  // 14.9 s and then 15.1 s in all bracket the limit.
  Frames(14.9f);
  EXPECT_EQ(D3DPowerups.count, 1);
  Frames(0.2f);
  EXPECT_EQ(D3DPowerups.count, 0);
}

TEST_F(Powerups_Test, RepeatedPointsScoreMoreAndTheStreakBreaksOnAnotherKind) {
  double before = Ship().score;
  // The first award is 1000 and each repeat in a row adds 250 more.
  for (double expected : {1000.0, 1250.0, 1500.0}) {
    ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_POINTS_100, 0), 1);
    EXPECT_DOUBLE_EQ(Ship().score - before, expected);
    before = Ship().score;
  }
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_SIPHON, 0), 1);
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_POINTS_100, 0), 1);
  // The baseline was taken before the siphon, so exactly 1000 shows both that the streak restarted
  // and that the siphon itself scored nothing.
  EXPECT_DOUBLE_EQ(Ship().score - before, 1000.0);
}

TEST_F(Powerups_Test, AFourthExtraLifeScoresInstead) {
  // One short of the limit: the first award makes it 4, the next leaves the lives alone and pays
  // 10,000 points.
  Ship().lives = 3;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_EXTRA_LIFE, 0), 1);
  EXPECT_EQ(Ship().lives, 4);
  const double before = Ship().score;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_EXTRA_LIFE, 0), 1);
  EXPECT_EQ(Ship().lives, 4);
  EXPECT_DOUBLE_EQ(Ship().score - before, 10000.0);
}

TEST_F(Powerups_Test, OverflowingFuelBecomesTheFirstMissingAward) {
  // 290 + 30 = 320 is above 300, so the tank drops to 100 and the surplus buys an award.
  Ship().fuel = 290.0f;
  // Cleared so that the siphon is among the missing awards.
  Ship().siphon = 0;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 0), 1);
  EXPECT_FLOAT_EQ(Ship().fuel, 100.0f);
  EXPECT_EQ(Ship().siphon, 1) << "the siphon comes first";

  Ship().fuel = 200.0f;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 0), 1);
  EXPECT_FLOAT_EQ(Ship().fuel, 230.0f) << "up to 300 it simply adds";
}

TEST_F(Powerups_Test, AwardsAreCheckedAndSkipInactiveShips) {
  // POWERUP_KINDS is one past the last kind. A bad kind or ship id returns 0.
  EXPECT_EQ(D3DPowerups.Award_Powerup(POWERUP_KINDS, 0), 0);
  EXPECT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 2), 0);
  D3DPlayer.players[1].active = 0;
  const float fuel = D3DPlayer.players[1].fuel;
  // An inactive ship is no error: the call returns 1 and changes nothing.
  EXPECT_EQ(D3DPowerups.Award_Powerup(POWERUP_FUEL, 1), 1);
  EXPECT_EQ(D3DPlayer.players[1].fuel, fuel);
  EXPECT_EQ(D3DPowerups.Spawn_Type(-1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 0);
}

TEST_F(Powerups_Test, ACollectionShowsItsNameAtTheShipsAnchorAndABurstOfAwardsQueuesUp) {
  // SetUp loads neither strings nor text, and the names shown need both.
  ASSERT_EQ(D3DString.Load(D3DSettings.record.language), 1);
  ASSERT_EQ(D3DText.One_Time_Init(), 1);
  Ship().siphon = 0;
  Ship().heat_seeker_armed = 0;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_SIPHON, 0), 1);
  // No frame runs between the two awards, so both names wait in the list together, the older at
  // the head.
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_HEAT_SEEKER, 0), 1);
  ASSERT_EQ(D3DText.count, 2);
  const Text_Slot &first = *D3DText.head, &second = *D3DText.tail;
  EXPECT_STREQ(first.text, D3DString.Get(218));
  EXPECT_STREQ(second.text, D3DString.Get(197));
  EXPECT_FLOAT_EQ(first.position.x, D3DText.powerup_offsets[0] + 0.3f);
  EXPECT_FLOAT_EQ(first.position.y, D3DText.powerup_offsets[1]);
  EXPECT_EQ(first.sprite_pass, 1) << "over the scene, in the display's plane";
  EXPECT_LT(first.direction.y, 0.0f) << "down, away from the score above the anchor";
  EXPECT_GT(second.delay, first.delay) << "the second waits for the first to move off";

  // The low-fuel warning goes through the same line, in its own colours.
  ASSERT_EQ(D3DPowerups.Powerup_Message(1, "FUEL", 41, 179), 1);
  // The offsets hold three numbers for each ship, so the wingman's height is at 3 + 1 = 4.
  EXPECT_FLOAT_EQ(D3DText.tail->position.y, D3DText.powerup_offsets[4]) << "the wingman's anchor";

  // Attract play shows no names.
  ASSERT_EQ(D3DText.Dequeue_All_Texts(), 1);
  // The list was just emptied, so a count of 0 after the award means that no name was added.
  Ship().autoplaying = 1;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_SHRINK, 0), 1);
  EXPECT_EQ(D3DText.count, 0);
}

TEST_F(Powerups_Test, RocksSmashPickupsAndAliensTakeThemAlong) {
  Ship().position = {30.0f, 0.0f, 0.0f};
  // SetUp loads only pickup and ship models, so the rock's is loaded here.
  ASSERT_EQ(D3DMesh.models[MESH_ASTEROID_MESH_0]->Create(nullptr, MESH_FILE_NAMES[MESH_ASTEROID_MESH_0]), GPU_OK);
  ASSERT_EQ(D3DMesh.Compute_Bounding_Box(MESH_ASTEROID_MESH_0), 1);
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f), 1);
  // Stopped, so it stays half a unit from the pickup.
  D3DAsteroids.head->velocity = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(D3DPowerups.Spawn_Type(POWERUP_FUEL, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 1);
  Frames(0.02f);
  EXPECT_EQ(D3DPowerups.count, 0) << "smashed";
  // The burst is itself an entry in the bullet list, the only one here.
  EXPECT_EQ(D3DBullets.count, 1) << "into its burst";
  EXPECT_EQ(D3DAliens.count, 0);
  ASSERT_EQ(D3DAsteroids.Dequeue_All_Asteroids(), 1);

  struct Case {
    int kind;
    float distance;
    int carried;
    std::uint8_t invulnerable;
  };
  // An alien scoops a pickup at 0.85 units but not at 0.95. Only the invulnerability crate sets
  // the alien's flag; fuel leaves it at 0.
  for (const Case &c :
       {Case{POWERUP_FUEL, 0.85f, 1, 0}, Case{POWERUP_INVULNERABILITY, 0.5f, 1, 1}, Case{POWERUP_FUEL, 0.95f, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " at " << c.distance);
    // Both lists are emptied for each case; an alien left from the last one could take the new
    // pickup.
    ASSERT_EQ(D3DAliens.Dequeue_All_Aliens(), 1);
    ASSERT_EQ(D3DPowerups.Dequeue_All(), 1);
    Alien_Record r{};
    r.active = 1;
    r.id = 40;
    r.energy = 10.0f;
    r.position = {c.distance, 0.0f, 0.0f};
    // Receives the queued alien; the checks read it there and not in r.
    Alien_Record *alien = nullptr;
    ASSERT_EQ(D3DAliens.Enqueue_Alien(r, &alien), 1);
    ASSERT_EQ(D3DPowerups.Spawn_Type(c.kind, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 1);
    D3DPowerups.tail->speed = 0.0f;
    Frames(0.02f);
    EXPECT_EQ(alien->crates_carried, c.carried);
    // A carried pickup leaves the list, one out of reach stays.
    EXPECT_EQ(D3DPowerups.count, 1 - c.carried);
    if (c.carried) {
      EXPECT_EQ(alien->crate_kinds[0], c.kind);
    }
    EXPECT_EQ(alien->invulnerable, c.invulnerable) << "an invulnerability crate shields its scooper";
  }
}

TEST_F(Powerups_Test, AFreshPickupShrugsOffLaserFireButNotABomb) {
  Ship().position = {30.0f, 0.0f, 0.0f};
  // A worn pickup has lost hit points or been shot apart; how many one laser shot takes depends on the mode.
  struct Case {
    int kind;
    // A laser shot does nothing at age 0.3 and harms at 0.7; a bomb destroys at both.
    float age;
    bool worn, destroyed;
  };
  for (const Case &c : {Case{BULLET_LASER, 0.3f, false, false}, Case{BULLET_LASER, 0.7f, true, false},
                        Case{BULLET_BOMB, 0.3f, true, true}, Case{BULLET_BOMB, 0.7f, true, true}}) {
    SCOPED_TRACE(testing::Message() << "bullet kind " << c.kind << " at age " << c.age);
    ASSERT_EQ(D3DPowerups.Dequeue_All(), 1);
    ASSERT_EQ(D3DBullets.Dequeue_All_Bullets(), 1);
    ASSERT_EQ(D3DPowerups.Spawn_Type(POWERUP_FUEL, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 1);
    Powerup_Record &pickup = *D3DPowerups.tail;
    pickup.speed = 0.0f;
    // Set directly, so the pickup ages without any frames being run.
    pickup.age = c.age;
    // Copied before the frame, because a destroyed pickup's record may no longer be read
    // afterwards.
    const float full = pickup.hit_points;
    ASSERT_EQ(D3DBullets.Spawn(c.kind, 0, 0, 1.0f, 1.0f, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}), 1);
    // Taken before the frame: a bursting pickup adds a bullet of its own, and the tail may then be
    // another one.
    const Bullet_Record &shot = *D3DBullets.tail;
    ASSERT_EQ(shot.kind, c.kind);
    Frames(0.02f);
    EXPECT_EQ(shot.active, 0) << "the shot is used up either way";
    const bool destroyed = D3DPowerups.count == 0;
    // The count is tested first, so the tail is read only while the pickup still exists.
    EXPECT_EQ(destroyed || D3DPowerups.tail->hit_points < full, c.worn);
    // Checked in one direction only: a laser shot that happens to destroy the worn pickup is also
    // accepted.
    if (c.destroyed) {
      EXPECT_TRUE(destroyed);
    }
  }
}

} // namespace
