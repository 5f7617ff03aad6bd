// The freakout counts down, turns the view a half turn about its own axis, holds it upside down, and
// turns on round to upright; the zoom phase draws the eye back as it turns.
#include "graphics/camera.h"
#include "graphics/freakout.h"
#include "graphics_support.h"

namespace {

constexpr float kFreakout_Frame = 1.0f / 64.0f;

class Freakout_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    D3DCamera.Set_View({0, 0, -25}, {0, 0, 1}, {0, 1, 0}, true);
  }
  // Where a world point lands in view space.
  static Vec3 Seen(const Vec3 &p) { return Vec3_Transform_Coord(p, D3DCamera.view); }
  // One frame as the game runs it: the zoom has placed the camera afresh before the freakout turns it.
  int Frame(float dt = kFreakout_Frame) {
    D3DCamera.Set_View({0, 0, -25}, {0, 0, 1}, {0, 1, 0}, true);
    return D3DFreakout.Frame_Move(device_.get(), dt);
  }
};

TEST_F(Freakout_Test, OffItLeavesTheViewAlone) {
  const Gpu_Matrix before = D3DCamera.view;
  ASSERT_EQ(D3DFreakout.Frame_Move(device_.get(), 5.0f), 1);
  EXPECT_EQ(std::memcmp(&before, &D3DCamera.view, sizeof before), 0);
  EXPECT_DOUBLE_EQ(D3DFreakout.start_counter, 2.0);
}

TEST_F(Freakout_Test, TheViewTurnsOverHoldsAndComesRoundUpright) {
  D3DFreakout.active = 1;
  // Two seconds of count, logged as it runs, with the view untouched.
  for (int i = 0; i < 127; ++i)
    ASSERT_EQ(Frame(), 1);
  EXPECT_TRUE(Logged("Freakout::Frame_Move -  f_Freakout_Start_Counter 0.02"));
  EXPECT_NEAR(Seen({1, 0, 0}).x, 1.0f, 1e-5f);
  // 180 degrees at 200 a second: 0.9 s, then the picture is upside down and stays so.
  int frames = 0;
  while (D3DFreakout.phase == FREAKOUT_TURNING && frames < 1000) {
    ASSERT_EQ(Frame(), 1);
    ++frames;
  }
  EXPECT_EQ(frames, 58); // ceil(0.9 x 64), the first in the frame the count ran out
  EXPECT_EQ(D3DFreakout.phase, FREAKOUT_HOLDING);
  EXPECT_FLOAT_EQ(D3DFreakout.angle, 180.0f);
  const Vec3 right = Seen({1, 0, 0}), up = Seen({0, 1, 0});
  EXPECT_NEAR(right.x, -1.0f, 1e-5f);
  EXPECT_NEAR(up.y, -1.0f, 1e-5f);
  EXPECT_NEAR(Seen({0, 0, 0}).z, 25.0f, 1e-4f); // a roll: depths stay as they were

  for (int i = 0; i < 639; ++i)
    ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(D3DFreakout.phase, FREAKOUT_HOLDING);
  D3DCamera.Update_Frustum();
  EXPECT_FALSE(D3DCamera.Point_In_View(42.0f, 0.0f, -5.0f));
  ASSERT_EQ(Frame(), 1); // ten seconds held
  EXPECT_EQ(D3DFreakout.phase, FREAKOUT_FINISHING);
  // The camera widens its view volume while the picture comes round.
  D3DCamera.Update_Frustum();
  EXPECT_TRUE(D3DCamera.Point_In_View(42.0f, 0.0f, -5.0f));

  frames = 0;
  while (D3DFreakout.active && frames < 1000) {
    ASSERT_EQ(Frame(), 1);
    ++frames;
  }
  EXPECT_EQ(frames, 58);
  EXPECT_EQ(D3DFreakout.angle, 0.0f);
  EXPECT_NEAR(Seen({1, 0, 0}).x, 1.0f, 1e-5f);
}

TEST_F(Freakout_Test, TheZoomPhaseDrawsTheEyeBackAsItTurns) {
  D3DFreakout.active = 1;
  D3DFreakout.zoom = 1;
  D3DFreakout.start_counter = 0.0;
  ASSERT_EQ(Frame(0.45f), 1); // 90 degrees: sin 45 of the way back
  EXPECT_NEAR(D3DFreakout.angle, 90.0f, 1e-4f);
  EXPECT_NEAR(Seen({0, 0, 0}).z, 25.0f + 30.0f * std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(std::fabs(Seen({1, 0, 0}).y), 1.0f, 1e-5f); // a quarter turn: right now points along the picture's height
  ASSERT_EQ(Frame(0.45f), 1);
  EXPECT_NEAR(Seen({0, 0, 0}).z, 55.0f, 1e-3f);
}

TEST_F(Freakout_Test, StopEndsTheEffect) {
  D3DFreakout.active = 1;
  D3DFreakout.start_counter = 0.0;
  ASSERT_EQ(Frame(0.5f), 1);
  ASSERT_GT(D3DFreakout.angle, 0.0f);
  ASSERT_EQ(D3DFreakout.Stop(), 1);
  EXPECT_EQ(D3DFreakout.active, 0);
  EXPECT_EQ(D3DFreakout.angle, 0.0f);
  EXPECT_EQ(D3DFreakout.phase, FREAKOUT_TURNING);
  ASSERT_EQ(Frame(0.5f), 1);
  EXPECT_NEAR(Seen({1, 0, 0}).x, 1.0f, 1e-5f);
}

} // namespace
