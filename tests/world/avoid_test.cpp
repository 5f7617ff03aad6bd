// The avoidance rules on their own: which quarter an object lies in, which way an alien steps, and how
// hard.
#include "world/aliens/aliens.h"
#include "world/avoid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Calls the avoidance functions directly, with plain values and no modules set up. Quarters run
// clockwise from up and right: 0, then 1 down and right, 2 down and left, 3 up and left. An x of
// zero counts as right, and depth plays no part.
TEST(Avoid_Test, QuartersAroundTheAlien) {
  struct Case {
    Vec3 offset;
    int quarter;
  } cases[] = {
      {{1.0f, 0.5f, 0.0f}, 0},  {{0.0f, 3.0f, 0.0f}, 0},   {{2.0f, -1.0f, 0.0f}, 1}, {{0.5f, -4.0f, 9.0f}, 1},
      {{-1.0f, -1.0f, 0.0f}, 2}, {{-3.0f, 0.5f, 0.0f}, 3}, {{-0.1f, 8.0f, 0.0f}, 3},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Avoid::Quadrant(c.offset), c.quarter) << c.offset.x << ", " << c.offset.y;
}

TEST(Avoid_Test, PickedDirectionIsAnAllowedOneOrZero) {
  std::srand(5);
  EXPECT_EQ(Avoid::Pick_Direction(0), 0);
  bool low = false, high = false;
  for (int i = 0; i < 50; ++i) {
    // The argument is a bit mask of allowed directions, here 2 and 3; an empty mask gives 0.
    const int d = Avoid::Pick_Direction((1u << 2) | (1u << 3));
    ASSERT_TRUE(d == 2 || d == 3);
    low = low || d == 2;
    high = high || d == 3;
  }
  EXPECT_TRUE(low && high) << "the lowest or the highest by a coin";
}

TEST(Avoid_Test, TheStepDampsThenPushesAlongTheDiagonalHarderWhenClose) {
  Alien_Record a;
  std::memset(static_cast<void *>(&a), 0, sizeof a);
  a.behaviour = ALIEN_ATTACK;
  // Direction 2 pushes down and left by 0.35 after damping by 5/6: y goes from -1.2 to -1.0 and
  // then -1.35, z from 0.6 to 0.5.
  a.direction = Vec3{0.0f, -1.2f, 0.6f};
  Avoid::Apply_Dodge(a, 2);
  EXPECT_NEAR(a.direction.x, -0.35f, 1e-5);
  EXPECT_NEAR(a.direction.y, -1.2f * 0.8333333f - 0.35f, 1e-5);
  EXPECT_NEAR(a.direction.z, 0.6f * 0.8333333f, 1e-5) << "depth is never pushed, only damped";
  a.direction = Vec3{0.0f, 0.0f, 0.0f};
  // Starting from rest leaves the push alone visible: 0.5 when close instead of 0.35.
  a.close = 1;
  Avoid::Apply_Dodge(a, 5); // as 3: up and left
  EXPECT_NEAR(a.direction.x, -0.5f, 1e-5);
  EXPECT_NEAR(a.direction.y, 0.5f, 1e-5);
}
