// Turrets: turning onto the ship and leading it, the beat of recoil and reload, cubes slowing that beat,
// radar dishes stretching the reach, ids that never come back as 0, and the smart bomb.
#include "world/turret.h"

#include "fixture_support.h"
#include "graphics/collision.h"
#include "support/game_data.h"

#include <cmath>

namespace {

// Runs turrets in frames of 0.01 s against ships placed by hand and judges them by their yaw,
// their barrel and the shots recorded. Spawn puts a turret at the origin, and Run steps the frames
// and returns the times at which shots came, from which the tests work out the beat. Turrets,
// ships, bricks and the collision table are global, so tests that go through several cases clear
// the turrets in between.
constexpr float kTurret_Dt = 0.01f;

class Turret_Test : public Fixture_Test {
protected:
  void SetUp() override {
    Fixture_Test::SetUp();
    ASSERT_EQ(D3DTurret.One_Time_Init(), 1);
  }
  // A turret of the given type on a brick at the origin, facing away from the ships (down the screen).
  Turret_Record *Spawn(int type, float range = 500.0f, float yaw = 0.0f) {
    int id = 0;
    EXPECT_EQ(D3DTurret.Spawn({.type = type,
                               .owner = 200001,
                               .energy = 10.0f,
                               .max_energy = 10.0f,
                               .scale = {0.05f, 0.05f, 0.05f},
                               .yaw = yaw,
                               .score_value = 500.0f,
                               .turn_rate = 180.0f,
                               .squared_range = range},
                              &id),
              1);
    return D3DTurret.Find(id);
  }
  // Runs the frames and gives the times of the shots.
  std::vector<float> Run(float seconds) {
    std::vector<float> times;
    float t = 0.0f;
    // The clock starts at 0 on each call, so times compare only within one run. Run(kTurret_Dt) is
    // exactly one frame: 0 is below 0.01, and after one step 0.01 is not.
    for (; t < seconds; t += kTurret_Dt) {
      D3DRender.Clear_Queues();
      const std::size_t before = g_shots.size();
      EXPECT_EQ(D3DTurret.Frame_Move(nullptr, kTurret_Dt), 1);
      if (g_shots.size() > before) times.push_back(t);
    }
    return times;
  }
};

Vec3 Unit_XY(const Vec3 &v) {
  // Drops z, so directions compare as seen on the screen; the vector needs some length in x or y
  // because that length is the divisor.
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  return Vec3{v.x / l, v.y / l, 0.0f};
}

TEST_F(Turret_Test, TurnsOntoTheShipWhereverItIsAndShootsAlongItsBarrel) {
  for (const Vec3 ship : {Vec3{10, 0, 0}, Vec3{-10, 0, 0}, Vec3{0, 10, 0}, Vec3{0, -10, 0}, Vec3{-8, 9, 0}}) {
    SCOPED_TRACE(testing::Message() << ship.x << "," << ship.y);
    D3DTurret.Dequeue_All_Turrets();
    g_shots.clear();
    Ship_At(0, ship);
    // Yaw 0 points down and 180 up, so 45 lines up with none of the five ships and the turret has
    // to turn each time.
    Turret_Record *t = Spawn(1, 500.0f, 45.0f);
    ASSERT_NE(t, nullptr);
    Run(2.0f);
    const Vec3 toward = Unit_XY(ship), barrel = Unit_XY(t->barrel_direction);
    EXPECT_GT(toward.x * barrel.x + toward.y * barrel.y, 0.99f) << "barrel (" << barrel.x << "," << barrel.y << ")";
    EXPECT_EQ(t->on_target, 1);
    ASSERT_FALSE(g_shots.empty());
    const Recorded_Shot &s = g_shots.back();
    EXPECT_EQ(s.kind, 68);
    EXPECT_EQ(s.owner, 200001);
    const Vec3 flight = Unit_XY(s.direction);
    EXPECT_GT(toward.x * flight.x + toward.y * flight.y, 0.99f);
    EXPECT_NEAR(std::sqrt(s.direction.x * s.direction.x + s.direction.y * s.direction.y), 2.0f, 0.01f);
    EXPECT_GT(s.at.x * toward.x + s.at.y * toward.y, 0.0f) << "the shot leaves from the muzzle, on the ship's side";
  }
}

TEST_F(Turret_Test, ShotsComeOnTheBeatOfRecoilAndReloadAndSlowAsCubesGo) {
  Ship_At(0, {0.0f, 10.0f, 0.0f});
  Turret_Record *t = Spawn(1, 500.0f, 180.0f);
  ASSERT_NE(t, nullptr);
  // Recoil of 180 degrees at 6400 a second, then a quarter second of reload.
  std::vector<float> times = Run(3.0f);
  ASSERT_GE(times.size(), 5u);
  // 180 / 6400 + 0.25 is about 0.278 s between shots; the tolerance of 0.025 s covers shots
  // falling on whole frames of 0.01 s.
  for (std::size_t i = 1; i < times.size(); ++i)
    EXPECT_NEAR(times[i] - times[i - 1], 180.0f / 6400.0f + 0.25f, 2.5f * kTurret_Dt);

  // With one cube left the recoil runs at its floor of 0.15 of its speed.
  D3DBricks.speed_factor = 0.125f;
  // Clears the beat left by the first run, so the second starts without a recoil or reload under
  // way.
  t->recoiling = 0;
  t->reload_clock = 0.0f;
  times = Run(3.0f);
  ASSERT_GE(times.size(), 3u);
  // 0.125 is under the floor, so the recoil runs at 6400 * 0.15 = 960 degrees a second: 180 / 960
  // + 0.25 = 0.4375 s.
  EXPECT_NEAR(times[2] - times[1], 180.0f / (6400.0f * 0.15f) + 0.25f, 2.5f * kTurret_Dt);
}

TEST_F(Turret_Test, ATypesIntervalOutlastsItsRecoilAndTheBarrelKicksBackAwayFromTheShip) {
  Ship_At(0, {0.0f, 10.0f, 0.0f});
  Turret_Record *t = Spawn(6, 500.0f, 180.0f);
  ASSERT_NE(t, nullptr);
  std::vector<float> times = Run(0.05f);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(g_shots.back().kind, 1);
  Run(0.1f);
  EXPECT_EQ(t->recoiling, 1);
  EXPECT_GT(t->recoil_offset, 0.2f);
  // The barrel's pivot (the matrix's translation) has slid back, down the screen.
  EXPECT_LT(t->barrel_matrix.m[3][1], t->base_matrix.m[3][1]);
  // About 0.15 s have gone by since the first shot, so the next ones are due near 1.85 s and 3.85
  // s of this run, and five seconds hold both.
  times = Run(5.0f);
  ASSERT_GE(times.size(), 2u);
  EXPECT_NEAR(times[1] - times[0], 2.0f, 2.5f * kTurret_Dt) << "a double-shot turret fires every two seconds";
}

TEST_F(Turret_Test, RadarDishesStretchTheReachAndMountsNeverFire) {
  struct Case {
    float radar;
    bool turns;
  };
  Ship_At(0, {20.0f, 0.0f, 0.0f}); // squared distance 400, four times the range
  for (const Case c : {Case{1.0f, false}, Case{6.0f, true}, Case{16.0f, true}}) {
    SCOPED_TRACE(c.radar);
    D3DTurret.Dequeue_All_Turrets();
    D3DBricks.radar = c.radar;
    Turret_Record *t = Spawn(1, 100.0f, 180.0f);
    Run(1.0f);
    // The ship to the side is a quarter turn from yaw 180, so 45 degrees tells a turret that
    // turned from one that stayed.
    EXPECT_EQ(std::fabs(t->yaw - 180.0f) > 45.0f, c.turns);
  }
  D3DTurret.Dequeue_All_Turrets();
  g_shots.clear();
  // The ship is still at squared distance 400, inside the range of 500, so the silence comes from
  // the types and not from the reach.
  for (int type : {0, 4})
    Spawn(type, 500.0f);
  Run(2.0f);
  EXPECT_TRUE(g_shots.empty());
}

TEST_F(Turret_Test, ItFollowsWhicheverShipFliesAndHoldsFireWithNone) {
  D3DPlayer.players[0].active = 0;
  Ship_At(1, {-10.0f, 0.0f, 0.0f});
  Turret_Record *t = Spawn(5, 500.0f, 0.0f);
  ASSERT_EQ(t->target_player, 4) << "a brick's turret has no ship until it first aims";
  Run(1.5f);
  EXPECT_EQ(t->target_player, 1);
  ASSERT_FALSE(g_shots.empty());
  EXPECT_LT(g_shots.back().direction.x, -1.9f);
  D3DPlayer.players[1].active = 0;
  g_shots.clear();
  Run(1.0f);
  EXPECT_TRUE(g_shots.empty());
}

TEST_F(Turret_Test, IdsWrapPastTheLimitToOneAndSkipLiveOnes) {
  D3DTurret.id_counter = TURRET_MAX_ID;
  EXPECT_EQ(Spawn(1)->id, TURRET_MAX_ID);
  EXPECT_EQ(Spawn(1)->id, 1);
  // Sets the counter back onto a live id to force the skip; a plain count would hand out 1 twice.
  D3DTurret.id_counter = 1;
  EXPECT_EQ(Spawn(1)->id, 2) << "id 1 is still live";
  // The start value is read once, at 3 live turrets, and the bound is inclusive, so the loop tries
  // for a count of TURRET_MAX_LIVE + 1 before the checked spawn.
  for (int i = D3DTurret.count; i <= TURRET_MAX_LIVE; ++i)
    Spawn(1);
  int id = 0;
  EXPECT_EQ(D3DTurret.Spawn({.type = 1, .owner = 200001, .squared_range = 1}, &id), 1);
  EXPECT_EQ(id, 0) << "a full reservoir refuses without a failure";
  // Makes room first, so that the 0 below comes from the bad type; a lack of room returns 1 with
  // id 0.
  D3DTurret.Dequeue_All_Turrets();
  EXPECT_EQ(D3DTurret.Spawn({.type = 9, .owner = 200001, .squared_range = 1}, &id), 0);
  EXPECT_TRUE(Logged("Turret::Spawn - INVALID type 9"));
}

TEST_F(Turret_Test, TheBrickHandsItsPoseOnAndTheSmartBombLeavesTheBrickBare) {
  D3DPlayer.players[0].autoplaying = 0;
  Brick_Record near = Make_Brick(1, 200001, {3.0f, 10.0f, 0.0f});
  Brick_Record far = Make_Brick(1, 200002, {3.0f, 60.0f, 0.0f});
  near.turret_id = far.turret_id = 0;
  near.type_parameter = 7;
  far.type_parameter = 42; // a level asking for a turret that does not exist gets a plain mount
  near.points = far.points = 300.0f;
  ASSERT_EQ(D3DTurret.Brick_Turret(near), 1);
  ASSERT_EQ(D3DTurret.Brick_Turret(far), 1);
  ASSERT_GT(near.turret_id, 0);
  EXPECT_EQ(D3DTurret.Find(far.turret_id)->type, 0);
  near.position.x = 5.0f;
  near.energy = 7.0f;
  ASSERT_EQ(D3DTurret.Brick_Turret(near), 1);
  EXPECT_EQ(D3DTurret.Find(near.turret_id)->position.x, 5.0f);
  EXPECT_EQ(D3DTurret.Find(near.turret_id)->energy, 7.0f);

  D3DWarp.distance = 5.0f;
  // The scroll line is at 5: the near brick at y 10 is 5 away and loses its turret, the far one at
  // 60 is 55 away and keeps it, so the score is the near one's 300.
  ASSERT_EQ(D3DTurret.Explode_All_Turrets(0), 1);
  EXPECT_EQ(D3DTurret.count, 1) << "only the turret within 25 of the scroll line";
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 300.0);
  ASSERT_EQ(D3DTurret.Brick_Turret(near), 1);
  EXPECT_EQ(near.turret_id, -1);
  Gpu_Matrix m;
  EXPECT_EQ(D3DTurret.Grab_Matrix(far.turret_id, &m, 1), 1);
  EXPECT_EQ(D3DTurret.Grab_Matrix(12345, &m, 0), 0);
}

TEST_F(Turret_Test, ATurretGoesWithItsEnergyAndDrawsItsBaseAndBarrel) {
  Ship_At(0, {0.0f, 10.0f, 0.0f});
  Turret_Record *t = Spawn(1);
  Spawn(4);
  // One frame, so the queue holds a single drawing of both turrets: base and barrel for type 1,
  // the base alone for type 4.
  Run(kTurret_Dt);
  EXPECT_EQ(Queued_Meshes(1), 2);
  EXPECT_EQ(Queued_Meshes(157), 1) << "a type-4 base has no barrel";
  t->energy = 0.0f;
  Run(kTurret_Dt);
  EXPECT_EQ(D3DTurret.count, 1);
}

TEST_F(Turret_Test, AWallBetweenHoldsTheFireButTheTurretsOwnBrickDoesNot) {
  ASSERT_TRUE(Link_Game_Data());
  constexpr int kWall = 2;
  for (int mesh : {1, kWall}) {
    ASSERT_EQ(D3DMesh.models[mesh]->Create(nullptr, MESH_FILE_NAMES[mesh]), GPU_OK) << mesh;
    ASSERT_EQ(D3DMesh.Compute_Bounding_Box(mesh), 1);
  }
  // The mount as the bricks put it in the collision table, under the turret's owner id.
  const Gpu_Matrix mount = Mat_Multiply(Mat_Scaling(0.05f, 0.05f, 0.05f), Mat_Identity());
  const Gpu_Matrix wall = Mat_Multiply(Mat_Scaling(0.1f, 0.02f, 0.1f), Mat_Translation(0.0f, 5.0f, 0.0f));
  auto table = [&](bool with_wall) {
    D3DCollision.Reset();
    // The mount matrix has scale and no offset, so scaling the mesh's box is enough; the wall's
    // box needs its whole matrix because it is moved as well.
    const Vec3 origin{0, 0, 0}, lo = Vec3_Scale(D3DMesh.box_min[1], 0.05f), hi = Vec3_Scale(D3DMesh.box_max[1], 0.05f);
    ASSERT_EQ(D3DCollision.Spawn_Brick(200001, &mount, D3DMesh.GetMesh(1), &origin, &lo, &hi, 1), 1);
    if (with_wall) {
      const Vec3 at{0, 5, 0};
      const Vec3 wlo = Vec3_Transform_Coord(D3DMesh.box_min[kWall], wall);
      const Vec3 whi = Vec3_Transform_Coord(D3DMesh.box_max[kWall], wall);
      ASSERT_EQ(D3DCollision.Spawn_Brick(200002, &wall, D3DMesh.GetMesh(kWall), &at, &wlo, &whi, 1), 1);
    }
  };
  Ship_At(0, {0.0f, 10.0f, 0.0f});
  Spawn(1, 500.0f, 180.0f);
  table(false);
  EXPECT_FALSE(Run(1.0f).empty());
  // The same turret fired with the mount alone in the table, so its silence now is down to the
  // wall at y 5, halfway to the ship.
  table(true);
  EXPECT_TRUE(Run(1.0f).empty());
  D3DCollision.Reset();
}

} // namespace
