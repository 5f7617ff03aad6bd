// Force fields: beams fired between two emitters and ending at the far one, the pull that bends a beam to
// its emitter, the pool's limit and the wrap of the ids.
#include "world/force_field.h"

#include "fixture_support.h"

#include <cmath>

namespace {

constexpr float kForce_Field_Dt = 0.01f;

// Just what the field needs of a bullet.
struct Beam {
  // The field's functions are handed this local type directly, so the member names must match
  // those they read on a bullet.
  int owner;
  int homing_target_id;
  Vec3 position, direction;
  std::uint8_t active;
  Beam *next;
};

class Force_Field_Test : public Fixture_Test {
protected:
  void SetUp() override {
    Fixture_Test::SetUp();
    ASSERT_EQ(D3DForce_Field.One_Time_Init(), 1);
  }
  // A full pool still returns 1 from the module but leaves id at 0, so a result of 0 here means
  // the emitter was refused.
  int Spawn(const Vec3 &at) {
    int id = 0;
    EXPECT_EQ(D3DForce_Field.Spawn(200001, 0, at, &id), 1);
    return id;
  }
  // The owners move their emitters every frame.
  void Frames(float seconds, std::initializer_list<int> ids) {
    // Moving an emitter to where it already stands changes no position but marks it as moved for
    // this frame. Each id must belong to a living emitter, since the result of Find is used
    // without a null test.
    for (float t = 0.0f; t < seconds; t += kForce_Field_Dt) {
      for (int id : ids)
        D3DForce_Field.Move(id, D3DForce_Field.Find(id)->position);
      ASSERT_EQ(D3DForce_Field.Frame_Move(nullptr, kForce_Field_Dt), 1);
    }
  }
};

TEST_F(Force_Field_Test, TwoEmittersFireBeamsAtEachOtherAndOneAloneNever) {
  const int a = Spawn({0.0f, 0.0f, 0.0f});
  Frames(0.5f, {a});
  EXPECT_TRUE(g_shots.empty());
  const int b = Spawn({10.0f, 0.0f, 0.0f});
  // Frames last 0.01 s, so a beam due every 0.025 s leaves on a frame at or after its time. Firing
  // on every third frame gives about 17 in half a second, carrying the remainder over gives 20,
  // and the range 14 to 20 below takes in both.
  Frames(0.5f, {a, b});
  int from_a = 0, from_b = 0;
  for (const Recorded_Shot &s : g_shots) {
    EXPECT_EQ(s.kind, 22);
    if (s.owner == a) {
      ++from_a;
      EXPECT_EQ(s.target_id, b);
      EXPECT_NEAR(s.direction.x, 5.0f, 1e-5f);
    } else {
      ++from_b;
      EXPECT_EQ(s.owner, b);
      EXPECT_EQ(s.target_id, a);
      EXPECT_NEAR(s.direction.x, -5.0f, 1e-5f);
    }
  }
  // One every 0.025 s: 20 in half a second, give or take the frames' rounding.
  EXPECT_NEAR(from_a, 17, 3);
  EXPECT_EQ(from_a, from_b);
  // An emitter its owner did not move this frame holds fire; with no cubes left none fire.
  g_shots.clear();
  Frames(0.2f, {a});
  EXPECT_EQ(Shots_Of(22), static_cast<int>(g_shots.size()));
  for (const Recorded_Shot &s : g_shots)
    EXPECT_EQ(s.owner, a);
  g_shots.clear();
  // Both emitters are moved in this run, so the silence can come only from the speed factor.
  D3DBricks.speed_factor = 0.0f;
  Frames(0.2f, {a, b});
  EXPECT_TRUE(g_shots.empty());
}

TEST_F(Force_Field_Test, BeamsBendTowardTheirEmitterAndEndThereOrWhenItGoes) {
  const int a = Spawn({0.0f, 0.0f, 0.0f});
  const int b = Spawn({10.0f, 0.0f, 0.0f});
  Beam far{a, b, {2.0f, 3.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1, nullptr};
  // The list runs own, arrived, far. Seen from the emitter at x = 10, arrived is 0.5 away and own
  // 0.2, so own is spared for its owner and not for its distance.
  Beam arrived{a, b, {10.5f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1, &far};
  Beam own{b, a, {10.2f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, 1, &arrived};
  Beam on_top{a, b, {10.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1, nullptr};

  // From (2, 3) to the emitter at (10, 0) is (8, -3), of length sqrt(73), about 8.54. The pull
  // adds that direction at length one, turning (5, 0) into about (5.94, -0.35).
  ASSERT_EQ(D3DForce_Field.Attract_Bullet(&far), 1);
  EXPECT_NEAR(far.direction.x, 5.0f + 8.0f / std::sqrt(73.0f), 1e-5f);
  EXPECT_NEAR(far.direction.y, -3.0f / std::sqrt(73.0f), 1e-5f);
  ASSERT_EQ(D3DForce_Field.Attract_Bullet(&on_top), 1);
  EXPECT_EQ(on_top.direction.x, 5.0f) << "no pull, and no division by nothing";

  ASSERT_EQ(Force_Field::End_Beams_At(&own, *D3DForce_Field.Find(b)), 1);
  EXPECT_EQ(arrived.active, 0);
  EXPECT_EQ(own.active, 1) << "an emitter's own beams leave it";
  EXPECT_EQ(far.active, 1);

  // With its target gone the beam has nothing to steer to, so the next Attract_Bullet clears
  // active and still reports success.
  ASSERT_EQ(D3DForce_Field.Remove_By_Id(b), 1);
  ASSERT_EQ(D3DForce_Field.Attract_Bullet(&far), 1);
  EXPECT_EQ(far.active, 0);
}

TEST_F(Force_Field_Test, ThePoolRefusesTheNinetyNinthAndIdsWrapToTheFirst) {
  D3DForce_Field.id_counter = FORCE_FIELD_LAST_ID;
  EXPECT_EQ(Spawn({0, 0, 0}), FORCE_FIELD_LAST_ID);
  EXPECT_EQ(Spawn({0, 0, 0}), FORCE_FIELD_FIRST_ID);
  // The two emitters spawned above count toward the 99, so the loop adds 97 and the spawn after it
  // meets a full pool.
  while (D3DForce_Field.count < 99)
    Spawn({0, 0, 0});
  EXPECT_EQ(Spawn({0, 0, 0}), 0) << "refused, without a failure";
  EXPECT_EQ(D3DForce_Field.count, 99);
  EXPECT_EQ(D3DForce_Field.Remove_All(), 1);
  EXPECT_EQ(D3DForce_Field.count, 0);
}

TEST_F(Force_Field_Test, AnEmitterBrickSpawnsOnceFollowsAndLosesAVanishedField) {
  Brick_Record brick = Make_Brick(53, 200003, {1.0f, 2.0f, 0.0f});
  // Zero asks for an emitter that is not yet spawned; Make_Brick leaves -1. The first call
  // replaces the zero with the new id, and later calls move that emitter instead of spawning
  // another.
  brick.force_field_id = 0;
  ASSERT_EQ(D3DForce_Field.Brick_Force_Field(brick), 1);
  const int id = brick.force_field_id;
  ASSERT_GE(id, FORCE_FIELD_FIRST_ID);
  brick.position.y = 7.0f;
  ASSERT_EQ(D3DForce_Field.Brick_Force_Field(brick), 1);
  EXPECT_EQ(brick.force_field_id, id);
  EXPECT_EQ(D3DForce_Field.Find(id)->position.y, 7.0f);
  EXPECT_EQ(D3DForce_Field.Find(id)->moved, 1);
  // The brick still holds the old id here. When the lookup fails the id becomes -1, not 0, so the
  // brick does not ask for a new emitter.
  D3DForce_Field.Remove_All();
  ASSERT_EQ(D3DForce_Field.Brick_Force_Field(brick), 1);
  EXPECT_EQ(brick.force_field_id, -1);
}

} // namespace
