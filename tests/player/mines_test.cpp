// Mines: arming, sensing, the countdown and the blast; ships touching them, shots breaking them, the limit
// of seven and the attract player's walk over them.
#include "weapons_fixture.h"

namespace {

class Mines_Test : public Weapons_Test {
protected:
  // Seconds until the mine's burst, or -1 when it has not come within the limit.
  float Seconds_To_Blast(float limit) {
    // The time returned is that of the start of the frame that shows the burst, since t grows only
    // after the check: a burst in the first frame gives 0, not kFrame.
    for (float t = 0.0f; t < limit; t += kFrame) {
      Frame();
      // A kind 12 burst left over from an earlier case would end the wait at once, so cases that
      // share a test clear the bullets first.
      if (Spawned(12) > 0) return t;
    }
    return -1.0f;
  }
};

TEST_F(Mines_Test, HostileMinesArmThenSenseShipsAndEveryMineBlowsWithinSevenAndAHalfSeconds) {
  struct Case {
    int owner;
    float ship_distance;
    float blast_at;
  };
  // Armed at 2.5 s, a sensed ship starts the 2.5 s countdown; otherwise the lifetime runs out at 5 s.
  for (const Case &c : {Case{9, 4.0f, 5.0f}, Case{9, 6.0f, 7.5f}, Case{0, 4.0f, 7.5f}}) {
    // A hostile mine with the ship 4 units off blows at 2.5 + 2.5 = 5 s. The same mine with the
    // ship at 6 units, and owner 0's mine with the ship at 4, wait out the lifetime and then the
    // countdown: 5 + 2.5 = 7.5 s.
    SCOPED_TRACE(testing::Message() << c.owner << " " << c.ship_distance);
    Clear_Bullets();
    D3DPlayer.players[0].position = {c.ship_distance, 0.0f, 0.0f};
    ASSERT_EQ(D3DMines.Spawn(0, c.owner, 0.6f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
    // Stops 0.05 s short of arming, so both flags must still be clear.
    Frames(2.45f);
    EXPECT_FALSE(D3DMines.head->armed);
    EXPECT_FALSE(D3DMines.head->triggered);
    // The 2.45 s already run are added back. A mine that never blows gives -1 + 2.45 = 1.45, which
    // matches no case.
    EXPECT_NEAR(Seconds_To_Blast(8.0f) + 2.45f, c.blast_at, 0.05f);
    ASSERT_EQ(Spawned(12), 1);
    const Bullet_Record &burst = *Shots()[0];
    EXPECT_EQ(burst.owner, c.owner);
    EXPECT_FLOAT_EQ(burst.size, 1.2f);
    EXPECT_EQ(burst.strength, Bullet_Kinds[12].strength * 50) << "the mine's blast strength";
    EXPECT_EQ(D3DMines.count, 0);
    EXPECT_EQ(D3DPlayer.players[0].energy, 40.0f) << "the burst, not the mine, does the harm from afar";
  }
}

TEST_F(Mines_Test, ATouchingShipTakesTheBlastOnceUnlessItsShieldGlows) {
  for (std::uint8_t glow : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(glow));
    Clear_Bullets();
    for (Player_Record &p : D3DPlayer.players) {
      p.active = 1;
      p.energy = 40.0f;
      p.shield_glow_on = glow;
    }
    D3DPlayer.players[0].position = {0.5f, 0.0f, 0.0f};
    D3DPlayer.players[1].position = {-0.5f, 0.0f, 0.0f};
    ASSERT_EQ(D3DMines.Spawn(0, 9, 0.6f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
    // One frame is far short of the 2.5 s arming time, so a touch sets the mine off even unarmed.
    Frame();
    EXPECT_EQ(D3DMines.count, 0);
    EXPECT_EQ(Spawned(12), 1) << "one blast for two ships";
    // Both ships are 0.5 from a mine of size 0.6, but the first one touched uses it up: ship 0
    // drops from 40 to 0 and ship 1 keeps 40. A glowing shield saves the ship, yet the mine still
    // goes.
    EXPECT_EQ(D3DPlayer.players[0].energy, glow ? 40.0f : 0.0f);
    EXPECT_EQ(D3DPlayer.players[1].energy, 40.0f);
  }
}

TEST_F(Mines_Test, AShotMineScoresOnceForItsShooterAndItsBurstChangesSides) {
  D3DPlayer.players[0].score_multiplier = 3.0f;
  ASSERT_EQ(D3DMines.Spawn(0, 9, 0.6f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  // Squared distances of 0.04 for the first two shots and 1.0 for the wide one, against a squared
  // size of 0.36.
  Bullet_Record &first = Add_Bullet(0, 1, {0.2f, 0.0f, 0.0f});
  Bullet_Record &second = Add_Bullet(0, 0, {-0.2f, 0.0f, 0.0f});
  Bullet_Record &wide = Add_Bullet(0, 0, {1.0f, 0.0f, 0.0f});
  Frame();
  EXPECT_FALSE(first.active);
  EXPECT_FALSE(second.active);
  EXPECT_TRUE(wide.active) << "outside the squared size";
  EXPECT_EQ(D3DPlayer.players[0].score, 3000.0) << "1000 points once, times the multiplier";
  Frame();
  EXPECT_EQ(D3DPlayer.players[0].score, 3000.0);
  ASSERT_EQ(Spawned(12), 1);
  // The first shot's owner counts, not the second's 0 or the mine's own 9, though the points above
  // went to players[0].
  EXPECT_EQ(Shots().back()->owner, 1) << "the burst belongs to the shooter";
  EXPECT_EQ(D3DMines.count, 0);
}

TEST_F(Mines_Test, ABombBurstsIntoShrapnelOnTheMine) {
  ASSERT_EQ(D3DMines.Spawn(0, 9, 0.6f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  Bullet_Record &bomb = Add_Bullet(65, 0, {0.0f, 0.3f, 0.0f}, 0);
  Frame();
  EXPECT_FALSE(bomb.active);
  const auto shrapnel = Shots();
  ASSERT_GT(shrapnel.size(), 1u) << "a burst along the shape's points";
  for (const Bullet_Record *b : shrapnel) {
    EXPECT_EQ(b->kind, 20);
    EXPECT_EQ(b->owner, 0);
    // The shrapnel starts at the bomb's height of 0.3, not at the mine's 0.
    EXPECT_FLOAT_EQ(b->position.y, 0.3f);
  }
  EXPECT_EQ(D3DPlayer.players[0].score, 0.0) << "a bomb of strength 0 leaves the mine whole";
}

TEST_F(Mines_Test, AMineSinkingToTheShipsDepthBlowsAtOnce) {
  // At 20 units the ship can be neither touched nor sensed, which leaves the depth as the cause of
  // so early a blast.
  D3DPlayer.players[0].position = {20.0f, 0.0f, 0.0f};
  ASSERT_EQ(D3DMines.Spawn(0, 9, 0.6f, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -2.0f}), 1);
  EXPECT_NEAR(Seconds_To_Blast(1.0f), 0.375f, 0.03f) << "z 1.0 to 0.25 at 2 units a second";
}

TEST_F(Mines_Test, SevenAtMostAndTheTargetWalkSurvivesAMineGoing) {
  // The eighth spawn also returns 1 but adds nothing: the walk below ends at x 6, so the mine at x
  // 7 was turned away and no older one dropped.
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(D3DMines.Spawn(0, 9, 0.6f, {static_cast<float>(i), 50.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  EXPECT_EQ(D3DMines.count, 7);

  Vec3 at;
  // Passing 1 starts the walk at the head; 0 steps on from the mine last returned.
  ASSERT_TRUE(D3DMines.Get_Target_Position(at, 1));
  EXPECT_EQ(at.x, 0.0f);
  ASSERT_TRUE(D3DMines.Get_Target_Position(at, 0));
  EXPECT_EQ(at.x, 1.0f);
  ASSERT_EQ(D3DMines.Dequeue_Mine(D3DMines.head->next), 1);
  ASSERT_TRUE(D3DMines.Get_Target_Position(at, 0));
  EXPECT_EQ(at.x, 0.0f) << "the mine last returned has gone: start again";
  // From x 0, with the mine at x 1 gone, five steps give 2, 3, 4, 5 and 6; the next finds the end
  // of the list and returns false.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(D3DMines.Get_Target_Position(at, 0));
  EXPECT_EQ(at.x, 6.0f);
  EXPECT_FALSE(D3DMines.Get_Target_Position(at, 0));
}

} // namespace
