// Asteroids of the overhead view: still outside it, the spawn limit, shattering by size, ageing out
// without a score, map-placed energy, the ships' bump and the nearest-asteroid queries.
#include "world/asteroids.h"

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/player.h"
#include "player/powerups.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/warp.h"

#include <gtest/gtest.h>

namespace {

// Drives the global asteroid list without a level or a ship in play. Set-up resets the modules and
// loads the meshes the rocks need; each test then spawns records, overwrites fields such as
// energy, lifespan or the count to force a state, steps Frame_Move in slices of 0.05 s and reads
// the linked list back. New records join at the tail, so tests look there for the latest spawn.
// The modules are globals, so a test relies on the reset in set-up rather than on what ran before
// it.
class Asteroids_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Reset_All();
    ASSERT_TRUE(Link_Game_Data());
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    for (int n : {104, 105, 106, 107, 108, 109, 190, 191, 192, 193}) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    D3DCamera.overhead = 1;
  }
  // Walks the list instead of reading the count field, because a test below overwrites that field
  // while the list stays empty.
  int Live() const {
    int n = 0;
    for (const Asteroid_Record *a = D3DAsteroids.head; a; a = a->next)
      ++n;
    return n;
  }
  void Frames(float seconds) {
    // A duration of 0.05 gives exactly one frame, which the shattering tests depend on to see the
    // pieces before they move on or age.
    for (float t = 0.0f; t < seconds; t += 0.05f) {
      D3DRender.Clear_Queues();
      ASSERT_EQ(D3DAsteroids.Frame_Move(nullptr, 0.05f), 1);
    }
  }
  Scratch_Folder folder_;
};

TEST_F(Asteroids_Test, OutsideTheOverheadViewNothingMoves) {
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f), 1);
  D3DCamera.overhead = 0;
  Frames(1.0f);
  EXPECT_EQ(D3DAsteroids.head->position.x, 0.0f);
  D3DCamera.overhead = 1;
  Frames(0.5f);
  // Ten frames of 0.05 s at velocity 1 and factor 2 make 1.0. One frame covers 0.1, so the
  // tolerance of 0.06 still catches a frame too many or too few.
  EXPECT_NEAR(D3DAsteroids.head->position.x, 1.0f, 0.06f) << "velocity times the speed factor of 2";
}

TEST_F(Asteroids_Test, SpawnsStopAboveFiftyAndBadModelsFail) {
  // The limit is checked against this field, so setting it stands in for a crowded field. At 51
  // the call still returns 1 but adds nothing; at 50 the rock is added. An unknown kind, by
  // contrast, returns 0.
  D3DAsteroids.count = 51;
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  EXPECT_EQ(Live(), 0);
  D3DAsteroids.count = 50;
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  EXPECT_EQ(Live(), 1);
  EXPECT_EQ(D3DAsteroids.Spawn(6, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 0);
}

TEST_F(Asteroids_Test, OnlyLargeRocksShatterAndOnlyIntoSizablePieces) {
  struct Case {
    float size;
    bool pieces;
  };
  for (const Case &c : {Case{0.3f, false}, Case{1.8f, true}}) {
    SCOPED_TRACE(c.size);
    D3DAsteroids.Dequeue_All_Asteroids();
    ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_B, 0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, c.size), 1);
    // No energy left means the rock breaks up in the next frame. Size 0.3 leaves nothing behind,
    // while 1.8 leaves pieces, each at least 0.1 in size and with its touching flag already set.
    D3DAsteroids.head->energy = 0.0f;
    Frames(0.05f);
    EXPECT_EQ(Live() > 0, c.pieces);
    for (const Asteroid_Record *a = D3DAsteroids.head; a; a = a->next) {
      EXPECT_GE(a->size, 0.1f);
      EXPECT_EQ(a->touching, 1);
    }
  }
}

TEST_F(Asteroids_Test, ARockThatLivesOutItsLifespanBreaksUpWithoutScoring) {
  D3DSettings.record.render_distance = 500.0f;
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  // Energy is left as spawned, so age is what removes the rock: 1.2 s of frames runs past the
  // lifespan of 1 s.
  D3DAsteroids.head->lifespan = 1.0f;
  Frames(1.2f);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(D3DPlayer.players[0].score, 0.0);
}

TEST_F(Asteroids_Test, MapPlacedAsteroidsTakeEnergyFromTheirSizeOrTheLevel) {
  // An energy argument of zero asks for one derived from the size: 2 * 3 * 5 + 1 = 31. The sphere
  // further down passes 12 and keeps it.
  ASSERT_EQ(D3DAsteroids.Spawn_From_Map(ASTEROID_ROCK_A, {0, 0, 0}, {2.0f, 3.0f, 1.0f}, 0.0f, 0.0f, 0.0f), 1);
  EXPECT_FLOAT_EQ(D3DAsteroids.tail->energy, 2.0f * 3.0f * 5.0f + 1.0f);
  EXPECT_FLOAT_EQ(D3DAsteroids.tail->speed_factor, 3.0f);
  EXPECT_FLOAT_EQ(D3DAsteroids.tail->value, 5000.0f);
  ASSERT_EQ(D3DAsteroids.Spawn_From_Map(ASTEROID_GOLD_SPHERE, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, 0.0f, 12.0f, 1.5f), 1);
  EXPECT_FLOAT_EQ(D3DAsteroids.tail->energy, 12.0f);
  EXPECT_FLOAT_EQ(D3DAsteroids.tail->shield_toughness, 40.0f);
  EXPECT_EQ(D3DAsteroids.tail->mesh_number, 190) << "a placed sphere looks like a generated one";
  EXPECT_EQ(D3DAsteroids.Dequeue_Map_Asteroids(), 1);
  EXPECT_EQ(Live(), 0);
}

TEST_F(Asteroids_Test, ShipsBumpAlongTheLineBetweenTheirVelocitiesAndNearestQueries) {
  D3DPlayer.players[0].velocity = {1.0f, 0.0f, 0.0f};
  D3DPlayer.players[1].velocity = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(D3DAsteroids.Bump_Players(), 1);
  // d = (1, 0, 0): A - d |d|^2 and B + d |d|^2.
  EXPECT_FLOAT_EQ(D3DPlayer.players[0].velocity.x, 0.0f);
  // The difference has length 1, so its cube is 1 too and the two ships simply trade velocities.
  EXPECT_FLOAT_EQ(D3DPlayer.players[1].velocity.x, 1.0f);

  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  // Nearest looks both ways along y, so the rock at -5 beats the one at 8. Ahead means a larger y:
  // from 0 that leaves the rock at 8, and from 9 nothing, which comes back as null.
  EXPECT_EQ(D3DAsteroids.Nearest_Asteroid({0, 0, 0})->position.y, -5.0f);
  EXPECT_EQ(D3DAsteroids.Nearest_Asteroid_Ahead({0, 0, 0})->position.y, 8.0f);
  EXPECT_EQ(D3DAsteroids.Nearest_Asteroid_Ahead({0, 9, 0}), nullptr);
}

TEST_F(Asteroids_Test, APowerupSphereDropsAnyPickupButTheStatisticsCrate) {
  // The burst sphere spawns pickups, so their meshes have to be loaded as well.
  for (int n = 3; n < 3 + POWERUP_KINDS; ++n) {
    ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
    ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
  }
  bool seen[POWERUP_KINDS] = {};
  // Fixed seeds keep the draw repeatable, and the kinds seen are gathered over all six bursts
  // before each clean-up.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::srand(seed);
    ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_POWERUP_SPHERE, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), 1);
    Asteroid_Record &sphere = *D3DAsteroids.tail;
    sphere.radius = 30.0f; // a budget of about a hundred pickups
    sphere.energy = 0.0f;  // shot down: it bursts this frame
    Frames(0.05f);
    for (const Powerup_Record *p = D3DPowerups.head; p; p = p->next)
      seen[p->kind] = true;
    D3DPowerups.Dequeue_All();
    D3DAsteroids.Dequeue_All_Asteroids();
  }
  EXPECT_FALSE(seen[POWERUP_STATS]) << "a sphere must not end the level";
  int kinds = 0;
  for (bool s : seen)
    kinds += s ? 1 : 0;
  EXPECT_EQ(kinds, POWERUP_KINDS - 1) << "every other kind comes out of spheres";
}

} // namespace
