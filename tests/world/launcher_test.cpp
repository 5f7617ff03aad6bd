// Missile launchers: pairing a stand with the barrel beside it, volleys of two from either side of the
// barrel, the hold while three hostile missiles fly, and the barrel drooping after the meltdown.
#include "world/launcher.h"

#include "fixture_support.h"
#include "player/missiles.h"

#include <cmath>

namespace {

constexpr float kLauncher_Dt = 0.01f;

class Launcher_Test : public Fixture_Test {
protected:
  void SetUp() override {
    Fixture_Test::SetUp();
    ASSERT_EQ(D3DBricks.Create_Reservoir(8), 1);
  }
  Brick_Record *Add(int type, const Vec3 &at) {
    Brick_Record b = Make_Brick(type, D3DBricks.unique_id_counter++, at, 0.08f);
    if (type == LAUNCHER_BARREL) {
      b.direction = Vec3{1.0f, 0.0f, 0.0f};
      b.barrel_values[0] = 10.0f;
      b.barrel_values[1] = 9.5f;
      b.spin_frequency = 120.0f;
      b.trigger_value = 900.0f;
    }
    EXPECT_EQ(D3DBricks.Enqueue_Brick(b), 1);
    return D3DBricks.tail;
  }
  // Frames of the barrel's work; gives the times of the volleys.
  std::vector<float> Run(Brick_Record &barrel, float seconds) {
    std::vector<float> times;
    for (float t = 0.0f; t < seconds; t += kLauncher_Dt) {
      const std::size_t before = g_shots.size();
      EXPECT_EQ(D3DLauncher.Target_Tilt_And_Fire(barrel, kLauncher_Dt), 1);
      if (g_shots.size() > before) times.push_back(t);
    }
    return times;
  }
};

TEST_F(Launcher_Test, AStandPairsOnlyWithAFreeBarrelWithinReach) {
  Brick_Record *lonely = Add(LAUNCHER_STAND, {30.0f, 0.0f, 0.0f});
  Brick_Record *stand = Add(LAUNCHER_STAND, {0.0f, 0.0f, 2.5f});
  Brick_Record *barrel = Add(LAUNCHER_BARREL, {0.0f, 0.0f, 1.0f});
  Brick_Record *second = Add(LAUNCHER_STAND, {1.0f, 0.0f, 2.5f});
  EXPECT_EQ(D3DLauncher.Find_Barrel(*lonely), 1) << "a stand without a barrel is no failure";
  EXPECT_EQ(D3DLauncher.Paired_Barrel(lonely->unique_id), 0);
  ASSERT_EQ(D3DLauncher.Find_Barrel(*stand), 1);
  EXPECT_EQ(D3DLauncher.Paired_Barrel(stand->unique_id), barrel->unique_id);
  ASSERT_EQ(D3DLauncher.Find_Barrel(*second), 1);
  EXPECT_EQ(D3DLauncher.Paired_Barrel(second->unique_id), 0) << "the barrel is taken";
  barrel->rotation_angle = 30.0f;
  ASSERT_EQ(D3DLauncher.Find_Barrel(*stand), 1);
  EXPECT_FLOAT_EQ(stand->rotation_angle, 150.0f) << "the yoke turns with its barrel";
  // The barrel goes: the stand is alone again and nothing points at the freed record.
  ASSERT_EQ(D3DBricks.Dequeue_Brick(barrel), 1);
  EXPECT_EQ(D3DLauncher.Paired_Barrel(stand->unique_id), 0);
  EXPECT_EQ(D3DLauncher.Find_Barrel(*stand), 1);
}

TEST_F(Launcher_Test, VolleysAreTwoMissilesFromEitherSideOfTheBarrelAtTheShip) {
  Ship_At(0, {12.0f, 5.0f, 0.0f});
  Brick_Record *barrel = Add(LAUNCHER_BARREL, {0.0f, 0.0f, 0.0f});
  std::vector<float> volleys = Run(*barrel, 12.0f);
  ASSERT_EQ(volleys.size(), 2u);
  EXPECT_NEAR(volleys[1] - volleys[0], 9.5f, 2.5f * kLauncher_Dt);
  ASSERT_EQ(g_shots.size(), 4u);
  const Recorded_Shot &a = g_shots[0], &b = g_shots[1];
  for (const Recorded_Shot *s : {&a, &b}) {
    EXPECT_TRUE(s->missile);
    EXPECT_EQ(s->kind, 2);
    EXPECT_EQ(s->owner, barrel->unique_id);
  }
  // 36 model units apart across the barrel, which points at the ship.
  const float apart = std::sqrt((a.at.x - b.at.x) * (a.at.x - b.at.x) + (a.at.y - b.at.y) * (a.at.y - b.at.y));
  EXPECT_NEAR(apart, 36.0f * 0.08f, 0.01f);
  const float l = std::sqrt(12.0f * 12.0f + 5.0f * 5.0f);
  // It fires once within its 10 degrees of aim, still turning.
  EXPECT_GT((a.direction.x * 12.0f + a.direction.y * 5.0f) / (2.0f * l), std::cos(10.5f * 3.14159f / 180.0f));
  EXPECT_NEAR(a.direction.x * a.direction.x + a.direction.y * a.direction.y, 4.0f, 1e-3f);
  EXPECT_NEAR(((a.at.x - b.at.x) * a.direction.x + (a.at.y - b.at.y) * a.direction.y) / (2.0f * apart), 0.0f, 0.03f);
}

TEST_F(Launcher_Test, ThreeHostileMissilesInTheAirHoldTheFire) {
  Ship_At(0, {0.0f, 10.0f, 0.0f});
  Brick_Record *barrel = Add(LAUNCHER_BARREL, {0.0f, 0.0f, 0.0f});
  D3DMissiles.hostile = 3;
  EXPECT_TRUE(Run(*barrel, 3.0f).empty());
  D3DMissiles.hostile = 2;
  EXPECT_EQ(Run(*barrel, 0.5f).size(), 1u);
}

TEST_F(Launcher_Test, AfterTheMeltdownTheBarrelDroopsToItsRestAndStays) {
  Ship_At(0, {0.0f, 10.0f, -20.0f}); // up toward the camera
  Brick_Record *barrel = Add(LAUNCHER_BARREL, {0.0f, 0.0f, 0.0f});
  Run(*barrel, 4.0f);
  Launcher_State *s = D3DLauncher.State_Of(barrel->unique_id, false);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->barrel_direction.z, -1.0f, 1e-4f);
  barrel->active = 0;
  Run(*barrel, 1.0f);
  EXPECT_NEAR(s->barrel_direction.z, -0.5f, 0.01f) << "half a unit a second";
  Run(*barrel, 5.0f);
  EXPECT_FLOAT_EQ(s->barrel_direction.z, 0.32f);
  EXPECT_NEAR(s->pitch, 0.32f * 57.2958f, 1e-3f);
}

} // namespace
