// Missiles: steering toward ships and aliens, the lifespan and its burst, and what a missile hits on the
// way: aliens, ships, asteroids, mines and the player's shots.
#include "weapons_fixture.h"

#include <cmath>
#include <set>

namespace {

class Missiles_Test : public Weapons_Test {
protected:
  // Call this only with a missile in flight: a wrong count is reported but does not stop the test,
  // and the head is dereferenced either way.
  Missile_Record &Only() {
    EXPECT_EQ(D3DMissiles.count, 1);
    return *D3DMissiles.head;
  }
};

TEST_F(Missiles_Test, AHostileMissileFliesStraightForASecondThenHuntsTheShip) {
  struct Case {
    std::uint8_t seeking;
    bool hits;
  };
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(static_cast<int>(c.seeking));
    D3DMissiles.Dequeue_All();
    Clear_Bullets();
    Player_Record &ship = D3DPlayer.players[0];
    ship.energy = 40.0f;
    // The missile flies up the y axis and would pass 4 units beside the ship, so only steering can
    // bring a hit.
    ship.position = {4.0f, 30.0f, 0.0f};
    ASSERT_EQ(D3DMissiles.Spawn(MISSILE_ALIEN, 7, 0.01f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.15f, 0.0f}), 1);
    Only().seeking = c.seeking;
    // The target is already chosen by Spawn, before any frame has run.
    EXPECT_EQ(Only().target, 0) << "ship 1 is out of play";
    Frames(1.0f);
    ASSERT_EQ(D3DMissiles.count, 1);
    // An unchanged direction after the first second shows that steering has not begun, even with
    // seeking set.
    EXPECT_EQ(Only().direction.x, 0.0f);
    EXPECT_EQ(Only().direction.y, 0.15f);
    Frames(4.0f);
    // A hit costs the ship 4 energy. The missile that does not seek is still in flight after 5 s.
    EXPECT_EQ(ship.energy, c.hits ? 36.0f : 40.0f);
    EXPECT_EQ(D3DMissiles.count, c.hits ? 0 : 1);
    EXPECT_EQ(Spawned(66), c.hits ? 1 : 0) << "a hit bursts in the same frame";
  }
}

TEST_F(Missiles_Test, APlayerMissileSeeksTheNearestAlienAndFliesStraightWithoutOne) {
  ASSERT_EQ(D3DMissiles.Spawn(MISSILE_PLAYER, 0, 0.01f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.0f}), 1);
  Frames(2.0f);
  ASSERT_EQ(D3DMissiles.count, 1);
  EXPECT_EQ(Only().direction.x, 0.0f) << "no alien alive";
  EXPECT_EQ(Only().target, -1);
  D3DMissiles.Dequeue_All();

  // This alien is added first but is about 67 units away, the other about 40, so target 21 shows
  // that distance decides and not the order of adding.
  Alien_Record &far = Add_Alien(20, {-30.0f, 60.0f, 0.0f}, 30.0f);
  Alien_Record &near = Add_Alien(21, {3.0f, 40.0f, 0.0f}, 30.0f);
  ASSERT_EQ(D3DMissiles.Spawn(MISSILE_PLAYER, 1, 0.01f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.0f}), 1);
  Frame();
  EXPECT_EQ(Only().target, 21);
  Frames(3.0f);
  EXPECT_EQ(D3DMissiles.count, 0);
  // 30 - 10 = 20: the alien outlives the hit, so no owner is credited and killer reads 4 below.
  EXPECT_EQ(near.energy, 20.0f) << "the strength of a player missile";
  EXPECT_GT(near.direction.y, 0.0f) << "a surviving alien is pushed along the missile's path";
  EXPECT_EQ(near.killer, 4);
  EXPECT_EQ(far.energy, 30.0f);
  // Missile hits are counted in laser_hits too.
  EXPECT_EQ(D3DStats.laser_hits, 1);
}

TEST_F(Missiles_Test, AlienHitsKillOrDentByArmour) {
  struct Case {
    float energy;
    std::uint8_t shrapnel_proof, invulnerable;
    float energy_after;
    int killer;
    double score;
  };
  // A full hit takes 10 and a dent takes 1. Energy stops at zero: 5 - 10 and 0.5 - 1 both end at
  // 0.0, while armour turns 5 into 4.
  const Case cases[] = {
      {5.0f, 0, 0, 0.0f, 1, 250.0}, // killed: credited to the missile's owner
      {5.0f, 1, 0, 4.0f, 4, 0.0},   // armour: a seeking missile only dents it
      {5.0f, 0, 1, 5.0f, 4, 0.0},   // invulnerable: untouched
      {0.5f, 1, 0, 0.0f, 1, 250.0}, // the dent can still finish it
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.energy_after);
    ASSERT_EQ(D3DAliens.Dequeue_All_Aliens(), 1);
    D3DPlayer.players[0].score = 0.0;
    Alien_Record &a = Add_Alien(30, {0.0f, 0.0f, 0.0f}, c.energy);
    a.shrapnel_proof = c.shrapnel_proof;
    a.invulnerable = c.invulnerable;
    // Missile and alien share a position and the missile stands still, so the hit comes in the
    // first frame without any steering.
    ASSERT_EQ(D3DMissiles.Spawn(MISSILE_PLAYER, 1, 0.01f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
    Frame();
    EXPECT_EQ(D3DMissiles.count, 0);
    EXPECT_FLOAT_EQ(a.energy, c.energy_after);
    EXPECT_EQ(a.killer, c.killer);
    // The missile belongs to owner 1, yet the 250 points are read from players[0], where the score
    // of both owners is kept.
    EXPECT_EQ(D3DPlayer.players[0].score, c.score);
    if (c.killer == 1) {
      EXPECT_EQ(a.explosion_ramp, 5) << "the alien blows up in the missile's colours";
    }
  }
}

TEST_F(Missiles_Test, TheBurstAtTheEndOfLifeDependsOnTheGameMode) {
  for (std::uint32_t mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    Clear_Bullets();
    D3DSettings.record.game_mode = mode;
    ASSERT_EQ(D3DMissiles.Spawn(MISSILE_ALIEN, 9, 0.01f, {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
    // The shortened life ends between the two waits: 0.04 s is short of 0.05 s, and 0.04 + 0.03 =
    // 0.07 s is past it.
    Only().lifespan = 0.05f;
    Frames(0.04f);
    EXPECT_EQ(D3DMissiles.count, 1);
    Frames(0.03f);
    EXPECT_EQ(D3DMissiles.count, 0);
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    // Modes 1 and 2 share the kind 12 burst; owner, colour and size are the same in all three
    // modes.
    EXPECT_EQ(shots[0]->kind, mode == 0 ? 66 : 12);
    EXPECT_EQ(shots[0]->owner, 9);
    EXPECT_EQ(shots[0]->colour_index, 180);
    EXPECT_FLOAT_EQ(shots[0]->size, 0.85f);
  }
}

TEST_F(Missiles_Test, LauncherMissilesLiveSixToUnderTenSeconds) {
  std::set<float> seen;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(D3DMissiles.Spawn(MISSILE_LAUNCHER, 9, 0.01f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
    const float life = D3DMissiles.tail->lifespan;
    EXPECT_GE(life, 6.0f);
    EXPECT_LE(life, 9.91f);
    seen.insert(life);
    D3DMissiles.Dequeue_All();
  }
  // The lifespan is drawn at random, so the bounds are tried 200 times, and more than 20 different
  // values rule out a constant or a few fixed steps.
  EXPECT_GT(seen.size(), 20u);
  // An unknown missile kind is refused: Spawn returns 0 and the list stays empty.
  EXPECT_EQ(D3DMissiles.Spawn(3, 9, 0.01f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 0);
  EXPECT_EQ(D3DMissiles.count, 0);
}

TEST_F(Missiles_Test, AsteroidKillsScoreFromTheRocksSize) {
  struct Case {
    int owner;
    float size;
    double score;
  };
  for (const Case &c : {Case{0, 0.0001f, 10.0}, Case{1, 0.0123f, 30.0}, Case{0, 0.2f, 500.0}, Case{6, 0.2f, 0.0}}) {
    SCOPED_TRACE(c.size);
    D3DAsteroids.Dequeue_All_Asteroids();
    D3DPlayer.players[0].score = 0.0;
    Clear_Bullets();
    ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, c.size), 1);
    D3DAsteroids.head->energy = 3.0f;
    // Owners below 4 fire player missiles. Owner 6 fires an alien one, which destroys the rock
    // just the same but scores nothing. The missile stands about 0.42 from the rock's centre,
    // close enough to hit even the rock of size 0.0001.
    ASSERT_EQ(D3DMissiles.Spawn(c.owner < 4 ? MISSILE_PLAYER : MISSILE_ALIEN, c.owner, 0.01f, {0.3f, 10.3f, 0.0f},
                                {0.0f, 0.0f, 0.0f}),
              1);
    Frame();
    // The destroyed rock is still at the head of the list after this frame, and its energy may
    // have gone below zero.
    EXPECT_LE(D3DAsteroids.head->energy, 0.0f);
    EXPECT_EQ(D3DPlayer.players[0].score, c.score);
    EXPECT_EQ(D3DMissiles.count, 0);
    EXPECT_EQ(Shots().size(), 1u) << "the hit ends in the missile's burst";
  }
}

TEST_F(Missiles_Test, PlayerShotsDownHostileMissilesForFiveHundredTimesTheMultiplier) {
  D3DPlayer.players[0].score_multiplier = 2.0f;
  // This shot and the laser below have the same kind and position, so the owner alone decides
  // which of them brings the missile down.
  Bullet_Record &hostile_shot = Add_Bullet(0, 8, {0.0f, 0.5f, 0.0f});
  ASSERT_EQ(D3DMissiles.Spawn(MISSILE_LAUNCHER, 9, 0.01f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  Frame();
  EXPECT_EQ(D3DMissiles.count, 1) << "a hostile bullet does not shoot it";
  EXPECT_TRUE(hostile_shot.active);

  Bullet_Record &laser = Add_Bullet(0, 1, {0.0f, 0.5f, 0.0f});
  Frame();
  EXPECT_FALSE(laser.active) << "used up";
  EXPECT_EQ(D3DMissiles.count, 0);
  // 500 times the multiplier of 2, credited to players[0] although owner 1 fired.
  EXPECT_EQ(D3DPlayer.players[0].score, 1000.0);
  EXPECT_EQ(Spawned(66), 1);
}

TEST_F(Missiles_Test, AMineSpendsTheMissileWithoutItsBurst) {
  ASSERT_EQ(D3DMines.Spawn(0, 9, 0.6f, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  ASSERT_EQ(D3DMissiles.Spawn(MISSILE_PLAYER, 0, 0.01f, {1.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  // Only the missiles are moved here, not a whole frame, so the mine has no turn of its own and
  // can still be examined after the hit.
  ASSERT_EQ(D3DMissiles.Frame_Move(nullptr, kFrame), 1);
  EXPECT_EQ(D3DMissiles.count, 0);
  const auto shots = Shots();
  ASSERT_EQ(shots.size(), 1u);
  // A single shot of kind 32 shows that the burst of kind 66 or 12, seen when a missile ends
  // otherwise, was left out.
  EXPECT_EQ(shots[0]->kind, 32);
  EXPECT_FLOAT_EQ(shots[0]->size, 1.5f);
  // This kind's own strength is its burst count; the missile's blast is ten times that.
  EXPECT_EQ(shots[0]->strength, shots[0]->burst_count * 10);
  EXPECT_TRUE(D3DMines.head->triggered);
  // A countdown already below zero means the mine does not wait the usual 2.5 s.
  EXPECT_LT(D3DMines.head->countdown, 0.0f);
}

TEST_F(Missiles_Test, TheExhaustJetOnlyFollowsPointsTheMissileHasLeft) {
  ASSERT_EQ(D3DMissiles.Spawn(MISSILE_ALIEN, 9, 0.01f, {5.0f, 5.0f, 0.0f}, {0.0f, 0.15f, 0.0f}), 1);
  // Without seeking the missile keeps to x 5, which the narrow x bound below relies on.
  Only().seeking = 0;
  Frame();
  EXPECT_EQ(D3DRender.counts[QUEUE_BLEND_ONE], 0) << "one exhaust point: no jet yet";
  Frames(0.25f);
  const Missile_Record &m = Only();
  EXPECT_EQ(D3DRender.counts[QUEUE_BLEND_ONE], 16) << "eight sprite pairs";
  for (int i = 0; i < D3DRender.counts[QUEUE_BLEND_ONE]; ++i) {
    const Render_Record &r = D3DRender.queues[QUEUE_BLEND_ONE][i];
    EXPECT_NEAR(r.x, m.position.x, 0.3f);
    // The missile starts at (5, 5), so a sprite drawn toward an exhaust point still at zero would
    // stray up to 5 units and break both bounds.
    EXPECT_LT(std::fabs(r.y - m.position.y), 3.0f) << "no sprite toward the origin";
  }
}

} // namespace
