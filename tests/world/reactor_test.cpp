// Reactors: atoms that orbit and fall to the cubes left one burst at a time, the ring's limit, the
// overhead spray, and a reactor that follows its brick and goes with it.
#include "world/reactor.h"

#include "fixture_support.h"
#include "graphics/asset_ids.h"

#include <cmath>

namespace {

// Steps the global reactor ring in frames of 0.02 s and checks what it leaves behind: atom
// positions, queued meshes and recorded shots. Tests spawn reactors through the fixture, run
// frames, then read the live record that Find gave them. Shots add up over the frames of a test,
// while the mesh queue is emptied before each frame.
constexpr float kReactor_Dt = 0.02f;

class Reactor_Test : public Fixture_Test {
protected:
  void SetUp() override {
    Fixture_Test::SetUp();
    ASSERT_EQ(D3DReactor.One_Time_Init(), 1);
  }
  Reactor_Record *Spawn(int owner, const Vec3 &at, int *id = nullptr) {
    int local = 0;
    // A spawn into a full ring also has to return 1, so this check holds for the refused reactor
    // too; the refusal shows in the id.
    EXPECT_EQ(
        D3DReactor.Spawn(MESH_BRICK_REACTOR_0, owner, Gpu_Material{}, {0.5f, 0.5f, 0.5f}, at, id ? id : &local, 0), 1);
    return D3DReactor.Find(owner);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      D3DRender.Clear_Queues();
      ASSERT_EQ(D3DReactor.Frame_Move(nullptr, kReactor_Dt), 1);
    }
  }
};

TEST_F(Reactor_Test, AtomsOrbitAndFallToTheCubesLeftOneBurstAFrame) {
  D3DBricks.num_power_cubes = 3;
  Reactor_Record *r = Spawn(200001, {5.0f, 20.0f, 0.0f});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->atom_count, 8);
  Frames(1);
  EXPECT_EQ(r->atom_count, 3) << "the count falls at once";
  EXPECT_EQ(Shots_Of(34), 1) << "but only one atom bursts";
  EXPECT_EQ(Shots_Of(40), 6);
  Frames(10);
  EXPECT_EQ(Shots_Of(34), 1);
  EXPECT_EQ(Queued_Meshes(MESH_BRICK_REACTOR_0), 3);
  for (int k = 0; k < 3; ++k) {
    const Vec3 &a = r->atoms[k].position;
    EXPECT_NEAR(std::hypot(a.x - 5.0f, a.y - 20.0f), 3.0f, 1e-4f);
    // Atom k starts at k times 45 degrees, and 1 + 10 frames at 2.5 radians a second add 11 * 2.5
    // * 0.02 = 0.55 radians.
    EXPECT_NEAR(r->atoms[k].angle, k * 3.14159265f / 4.0f + 11 * 2.5f * kReactor_Dt, 1e-4f);
    EXPECT_FLOAT_EQ(r->atoms[k].scale, 0.1f);
  }
  D3DBricks.num_power_cubes = 0;
  Frames(1);
  EXPECT_EQ(r->atom_count, 0);
  // The drop from three atoms to none again gives one burst, so the total goes from 1 to 2.
  EXPECT_EQ(Shots_Of(34), 2);
  D3DRender.Clear_Queues();
  Frames(1);
  EXPECT_EQ(Queued_Meshes(MESH_BRICK_REACTOR_0), 0);
}

TEST_F(Reactor_Test, TheRingHoldsFiftyAndTheNextIsRefusedWithoutAFailure) {
  int id = 0;
  for (int i = 0; i < REACTOR_SLOTS; ++i) {
    Spawn(200001 + i, {0.0f, 0.0f, 0.0f}, &id);
    EXPECT_GT(id, 0);
  }
  Spawn(300000, {0.0f, 0.0f, 0.0f}, &id);
  EXPECT_EQ(id, -2);
  EXPECT_EQ(D3DReactor.count, REACTOR_SLOTS);
  EXPECT_EQ(D3DReactor.Remove_By_Owner(200010), 1);
  EXPECT_EQ(D3DReactor.Remove_By_Owner(200010), 0);
}

TEST_F(Reactor_Test, OnlyTheOverheadViewMakesReactorsSpray) {
  Spawn(200001, {0.0f, 0.0f, 0.0f});
  Frames(50);
  EXPECT_EQ(Shots_Of(10), 0);
  D3DCamera.overhead = 1;
  D3DSettings.record.render_distance = 500.0f;
  Frames(200);
  // About 100 shots are expected in 200 frames, with a standard deviation near 7, so 50 and 150
  // leave wide room for chance.
  EXPECT_GT(Shots_Of(10), 50) << "one chance in two a frame";
  EXPECT_LT(Shots_Of(10), 150);
  for (const Recorded_Shot &s : g_shots)
    if (s.kind == 10) {
      EXPECT_EQ(s.owner, 200001);
    }
}

TEST_F(Reactor_Test, AReactorFollowsItsBrickAndGoesWhenTheBricksEnergyDoes) {
  Brick_Record b = Make_Brick(MESH_BRICK_REACTOR_0, 200007, {1.0f, 2.0f, 3.0f});
  b.reactor_id = 0;
  ASSERT_EQ(D3DReactor.Brick_Reactor(b), 1);
  ASSERT_GT(b.reactor_id, 0);
  b.position = Vec3{4.0f, 5.0f, 6.0f};
  ASSERT_EQ(D3DReactor.Brick_Reactor(b), 1);
  EXPECT_FLOAT_EQ(D3DReactor.Find(200007)->position.y, 5.0f);
  b.energy = 0.0f;
  ASSERT_EQ(D3DReactor.Brick_Reactor(b), 1);
  // With the energy at zero the record has to be gone after one frame; the brick's next call then
  // finds no reactor and its id turns to -1.
  Frames(1);
  EXPECT_EQ(D3DReactor.count, 0);
  ASSERT_EQ(D3DReactor.Brick_Reactor(b), 1);
  EXPECT_EQ(b.reactor_id, -1);
  EXPECT_EQ(D3DReactor.Degrade(200007), 0);
}

} // namespace
