// Score pop-ups: which values show, the digits and their spacing, the flight towards the viewer until
// the pop-up has passed the camera, and the reservoir's limits.
#include "effects_support.h"

namespace {

class Bonus_Test : public Effects_Test {
protected:
  int Frame(float dt) {
    D3DRender.Clear_Queues();
    return D3DBonus.Frame_Move(device_.get(), dt);
  }
  static int Spawn(int value, float size = 0.5f, float x = 0.0f, float z = 0.0f) {
    return D3DBonus.Spawn(value, 14, 120, size, 7, {x, 3.0f, z});
  }
  static std::vector<int> Digits_Drawn() {
    std::vector<int> d;
    for (int i = 0; i < Queued(QUEUE_ALPHA); ++i)
      d.push_back(Sprite(QUEUE_ALPHA, i).texture_number - 31);
    return d;
  }
};

TEST_F(Bonus_Test, OnlyValuesOfOneToNineDigitsShow) {
  struct Case {
    int value;
    std::vector<int> digits;
  };
  const Case cases[] = {
      {0, {}},
      {-250, {}},
      {1000000000, {}},
      {2147483647, {}},
      {1, {1}},
      {999999999, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {1020304, {1, 0, 2, 0, 3, 0, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    D3DBonus.Dequeue_All_Bonuses();
    EXPECT_EQ(Spawn(c.value), 1);
    EXPECT_EQ(D3DBonus.num_bonuses, c.digits.empty() ? 0 : 1);
    ASSERT_EQ(Frame(0.01f), 1);
    EXPECT_EQ(Digits_Drawn(), c.digits);
  }
  EXPECT_EQ(D3DBonus.Spawn(5, 53, 0, 0.5f, 0, {0, 0, 0}), 0);
  EXPECT_TRUE(Logged("Bonus::Spawn - Map_RGB FAILED"));
}

TEST_F(Bonus_Test, APopUpFliesAtTheViewerInSpacedDigitsAndGoesOnceItHasPassedTheCamera) {
  ASSERT_EQ(Spawn(250, 0.8f, -2.0f, 0.0f), 1);
  EXPECT_EQ(D3DBonus.head->kept_value, 7);
  ASSERT_EQ(Frame(0.1f), 1);
  ASSERT_EQ(Digits_Drawn(), (std::vector<int>{2, 5, 0}));
  for (int i = 0; i < 3; ++i) {
    const Render_Record &s = Sprite(QUEUE_ALPHA, i);
    EXPECT_NEAR(s.x, -2.0f + 0.8f * 1.25f * static_cast<float>(i), 1e-5f);
    EXPECT_FLOAT_EQ(s.y, 3.0f);
    EXPECT_NEAR(s.z, -0.75f, 1e-5f); // 7.5 units a second towards the viewer
    EXPECT_FLOAT_EQ(s.scale_x, 0.8f);
    EXPECT_NEAR(s.red, 0.14f, 1e-5f);
    EXPECT_NEAR(s.green, 120.0f / 360.0f, 1e-5f);
    EXPECT_EQ(s.billboard, 1);
    EXPECT_EQ(s.zoom_depth, 1);
    EXPECT_EQ(s.aspect_height, 1);
  }
  // One on the line of sight stays in view until it passes the eye at z = -25: about 3.3 s of flight.
  D3DBonus.Dequeue_All_Bonuses();
  ASSERT_EQ(D3DBonus.Spawn(250, 14, 120, 0.8f, 0, {0, 0, 0}), 1);
  float t = 0.0f;
  while (D3DBonus.num_bonuses && t < 10.0f) {
    ASSERT_EQ(Frame(0.1f), 1);
    t += 0.1f;
  }
  EXPECT_NEAR(t, 25.0f / 7.5f, 0.15f);
  EXPECT_EQ(Queued(QUEUE_ALPHA), 0);
}

TEST_F(Bonus_Test, TheReservoirHolds250AndDropsTheRestQuietly) {
  for (int i = 0; i < BONUS_RESERVOIR_SIZE + 3; ++i)
    ASSERT_EQ(Spawn(10 + i), 1);
  EXPECT_EQ(D3DBonus.num_bonuses, BONUS_RESERVOIR_SIZE);
  EXPECT_EQ(D3DBonus.tail->value, 10 + BONUS_RESERVOIR_SIZE - 1);
  // A free slot far round from the cursor is still found, with a line in the log for the long search.
  D3DBonus.Dequeue_Bonus(&D3DBonus.reservoir[200]);
  D3DBonus.cursor = 0;
  ASSERT_EQ(Spawn(77), 1);
  EXPECT_EQ(D3DBonus.reservoir[200].value, 77);
  EXPECT_TRUE(Logged("Bonuses::Enqueue_Bonus circuit breaker 200"));
  D3DBonus.cursor = BONUS_RESERVOIR_SIZE;
  EXPECT_EQ(Spawn(5), 0);
  EXPECT_TRUE(Logged("Bonus::Enqueue_Bonus INVALID Reservoir Position 250"));
  D3DBonus.cursor = 0;
  D3DBonus.Dequeue_All_Bonuses();
  EXPECT_EQ(D3DBonus.num_bonuses, 0);
  EXPECT_EQ(D3DBonus.head, nullptr);
  ASSERT_EQ(Spawn(5), 1);
  EXPECT_EQ(D3DBonus.num_bonuses, 1);
}

} // namespace
