// Energy gauges (growing in, showing the energy as a pie cut by black pieces, fading 7.5 s after the
// energy stops changing) and the progress arrow's slide along the level's time.
#include "effects/energy_bars.h"
#include "effects/progress_arrow.h"
#include "effects_support.h"
#include "frontend/finale.h"
#include "frontend/stats.h"
#include "player/player.h"
#include "world/zones.h"

namespace {

class Gauges_Test : public Effects_Test {
protected:
  int Bars(float dt) {
    D3DRender.Clear_Queues();
    return D3DEnergy_Bars.Frame_Move(device_.get(), dt);
  }
  int Arrow(float dt) {
    D3DRender.Clear_Queues();
    return D3DProgress_Arrow.Frame_Move(device_.get(), dt);
  }
};

TEST_F(Gauges_Test, AGaugeGrowsInStaysWhileTheEnergyChangesAndFadesAfterSevenAndAHalfSeconds) {
  ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 7, 1, 2, 3, 50.0f, 100.0f, 2.0f), 1);
  const Energy_Bar_Record &bar = *D3DEnergy_Bars.head;
  ASSERT_EQ(Bars(0.1f), 1);
  EXPECT_NEAR(bar.size, 0.4f, 1e-5f); // 4 units a second
  ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 1);
  const Render_Record &disc = Sprite(QUEUE_BLEND_ONE, 0);
  EXPECT_EQ(disc.texture_number, 146);
  EXPECT_FLOAT_EQ(disc.red, 0.3f);
  EXPECT_FLOAT_EQ(disc.x, 1.0f);
  EXPECT_EQ(disc.billboard, 1);
  for (int f = 2; f <= 75; ++f)
    ASSERT_EQ(Bars(0.1f), 1);
  EXPECT_NEAR(bar.steady_time, 7.5f, 1e-3f);
  EXPECT_FLOAT_EQ(bar.size, 2.0f);
  ASSERT_EQ(Bars(0.1f), 1);
  EXPECT_NEAR(bar.size, 1.6f, 1e-4f);
  int frames = 1;
  for (; bar.size > 0.0f && frames < 10; ++frames)
    ASSERT_EQ(Bars(0.1f), 1);
  EXPECT_LE(frames, 6); // half a second, give or take the rounding of the steps
  EXPECT_EQ(Queued(QUEUE_BLEND_ONE) + Queued(QUEUE_ALPHA), 0);
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 1); // its owner removes it

  // A hit: the shown energy runs down at 75 a second and the gauge comes back.
  ASSERT_EQ(D3DEnergy_Bars.Update_Energy_Bar(0, 7, 20.0f, 4, 5, 6), 1);
  ASSERT_EQ(Bars(0.2f), 1);
  EXPECT_FLOAT_EQ(bar.shown_value, 35.0f);
  EXPECT_FLOAT_EQ(bar.steady_time, 0.0f);
  EXPECT_NEAR(bar.size, 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(Sprite(QUEUE_BLEND_ONE, 0).x, 4.0f);
  ASSERT_EQ(Bars(0.2f), 1);
  EXPECT_FLOAT_EQ(bar.shown_value, 20.0f);
  // No energy left: the gauge goes at once, however steady.
  ASSERT_EQ(D3DEnergy_Bars.Update_Energy_Bar(0, 7, 0.0f, 4, 5, 6), 1);
  for (int f = 0; f < 5; ++f)
    ASSERT_EQ(Bars(0.2f), 1);
  EXPECT_LE(bar.size, 0.0f);
  // Paused, nothing moves.
  ASSERT_EQ(D3DEnergy_Bars.Update_Energy_Bar(0, 7, 60.0f, 4, 5, 6), 1);
  D3DGlobals.paused = 1;
  ASSERT_EQ(Bars(0.2f), 1);
  EXPECT_FLOAT_EQ(bar.shown_value, 0.0f);
}

// The black pieces cut the spent part from the disc, chosen by the share spent; what stays grey is the
// energy left.
TEST_F(Gauges_Test, ThePieIsCutByThePieceThatFitsTheShareSpent) {
  struct Case {
    float spent;
    int texture; // -1: the disc alone
    float first, second;
  };
  const Case cases[] = {
      {0.75f, 147, 0.0f, 90.0f},     {0.51f, 147, 0.0f, 3.6f},       {0.5f, 148, 270.0f, 360.0f},
      {0.25f, 149, 270.0f, 315.0f},  {0.2f, 149, 270.0f, 297.0f},    {0.1f, 150, 270.0f, 283.5f},
      {0.05f, 151, 270.0f, 276.75f}, {1.0f / 32.0f, -1, 0.0f, 0.0f}, {0.0f, -1, 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spent);
    D3DEnergy_Bars.Dequeue_All_Energy_Bars();
    // Steady at a positive value so the gauge is up; the share shown is then forced.
    ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 3, 0, 0, 0, 1.0f, 200.0f, 1.0f), 1);
    ASSERT_EQ(Bars(0.5f), 1);
    D3DEnergy_Bars.head->value = D3DEnergy_Bars.head->shown_value = (1.0f - c.spent) * 200.0f;
    ASSERT_EQ(Bars(0.0f), 1);
    ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 1);
    if (c.texture < 0) {
      EXPECT_EQ(Queued(QUEUE_ALPHA), 0);
      continue;
    }
    ASSERT_EQ(Queued(QUEUE_ALPHA), 2);
    for (int i = 0; i < 2; ++i) {
      const Render_Record &cut = Sprite(QUEUE_ALPHA, i);
      EXPECT_EQ(cut.texture_number, c.texture);
      EXPECT_FLOAT_EQ(cut.red + cut.green + cut.blue, 0.0f);
      EXPECT_EQ(cut.rotate_about_axis, 1);
      EXPECT_FLOAT_EQ(cut.axis_z, 1.0f);
      EXPECT_EQ(cut.billboard, 1);
      EXPECT_NEAR(cut.angle, i == 0 ? c.first : c.second, 1e-3f);
    }
  }
}

TEST_F(Gauges_Test, OwnersFindTheirGaugeByIdAndOnlyKindZeroIsMade) {
  EXPECT_EQ(D3DEnergy_Bars.Update_Energy_Bar(0, 5, 1.0f, 0, 0, 0), 0);
  EXPECT_EQ(D3DEnergy_Bars.Remove_Energy_Bar(5), 1);
  ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 5, 0, 0, 0, 10.0f, 0.5f, 1.0f), 1);
  ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 6, 0, 0, 0, 20.0f, 40.0f, 1.0f), 1);
  EXPECT_FLOAT_EQ(D3DEnergy_Bars.head->maximum, 1.0f);
  EXPECT_EQ(D3DEnergy_Bars.Update_Energy_Bar(0, 9, 1.0f, 0, 0, 0), 0);
  EXPECT_EQ(D3DEnergy_Bars.Update_Energy_Bar(1, 6, 1.0f, 0, 0, 0), 0);
  EXPECT_EQ(D3DEnergy_Bars.Update_Energy_Bar(0, -1, 1.0f, 0, 0, 0), 1);
  EXPECT_FLOAT_EQ(D3DEnergy_Bars.head->value, 10.0f);
  EXPECT_FLOAT_EQ(D3DEnergy_Bars.tail->value, 20.0f);
  EXPECT_EQ(D3DEnergy_Bars.Remove_Energy_Bar(9), 0);
  EXPECT_EQ(D3DEnergy_Bars.Remove_Energy_Bar(5), 1);
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 1);
  EXPECT_EQ(D3DEnergy_Bars.head->owner_id, 6);

  EXPECT_EQ(D3DEnergy_Bars.Spawn(1, 8, 0, 0, 0, 1.0f, 1.0f, 1.0f), 0);
  EXPECT_TRUE(Logged("Energy_Bars::Spawn - INVALID energy bar type 1"));
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 1);
  // A gauge of another kind on the list stops the frame.
  Energy_Bar_Record odd{};
  odd.kind = 2;
  ASSERT_EQ(D3DEnergy_Bars.Enqueue_Energy_Bar(odd), 1);
  EXPECT_EQ(Bars(0.1f), 0);
  EXPECT_TRUE(Logged("Energy_Bars::Frame_Move - INVALID energy bar type 2"));
  D3DEnergy_Bars.Dequeue_All_Energy_Bars();
  EXPECT_EQ(D3DEnergy_Bars.head, nullptr);
}

TEST_F(Gauges_Test, TheArrowSlidesAcrossAsTheLevelsTimeRuns) {
  struct Case {
    float allowance, elapsed, x;
  };
  const Case cases[] = {{100, 0, -21}, {100, 50, 0}, {100, 100, 21}, {100, 150, 42}, {0, 0, 21}, {0, 2, 105}};
  for (const Case &c : cases) {
    D3DZones.boss_time = c.allowance;
    D3DStats.elapsed = c.elapsed;
    EXPECT_FLOAT_EQ(Progress_Arrow::Target_X(), c.x) << c.allowance << " " << c.elapsed;
  }

  D3DZones.boss_time = 100.0f;
  D3DStats.elapsed = 0.0f;
  ASSERT_EQ(Arrow(0.1f), 1);
  EXPECT_EQ(D3DProgress_Arrow.num_arrows, 0); // nobody playing
  D3DPlayer.lives_left_counter = 1;
  ASSERT_EQ(Arrow(0.1f), 1);
  ASSERT_EQ(D3DProgress_Arrow.num_arrows, 1);
  ASSERT_EQ(Queued(QUEUE_TRANSFORMED), 1);
  const Render_Record &s = Sprite(QUEUE_TRANSFORMED, 0);
  EXPECT_FLOAT_EQ(s.x, -21.0f);
  EXPECT_FLOAT_EQ(s.y, 19.8f);
  EXPECT_FLOAT_EQ(s.scale_x, 0.4f);
  EXPECT_FLOAT_EQ(s.scale_y, 0.15f);
  EXPECT_EQ(s.texture_number, 99);
  EXPECT_FLOAT_EQ(s.red + s.green + s.blue, 3.0f);

  // The target jumps ahead: the arrow follows at 12 units a second.
  D3DStats.elapsed = 50.0f;
  ASSERT_EQ(Arrow(0.5f), 1);
  EXPECT_FLOAT_EQ(D3DProgress_Arrow.head->position.x, -15.0f);
  ASSERT_EQ(Arrow(1.0f), 1);
  EXPECT_FLOAT_EQ(D3DProgress_Arrow.head->position.x, -3.0f);
  ASSERT_EQ(Arrow(1.0f), 1);
  EXPECT_FLOAT_EQ(D3DProgress_Arrow.head->position.x, 0.0f);
  // The finale holds it; attract play hides it.
  D3DFinale.running = 1;
  D3DStats.elapsed = 100.0f;
  ASSERT_EQ(Arrow(1.0f), 1);
  EXPECT_EQ(Queued(QUEUE_TRANSFORMED), 0);
  EXPECT_FLOAT_EQ(D3DProgress_Arrow.head->position.x, 0.0f);
  D3DFinale.running = 0;
  D3DPlayer.players[0].autoplaying = 1;
  ASSERT_EQ(Arrow(1.0f), 1);
  EXPECT_EQ(Queued(QUEUE_TRANSFORMED), 0);
  EXPECT_FLOAT_EQ(D3DProgress_Arrow.head->position.x, 12.0f);
  D3DPlayer.game_over = 1; // at game over it shows again
  ASSERT_EQ(Arrow(1.0f), 1);
  EXPECT_EQ(Queued(QUEUE_TRANSFORMED), 1);
  EXPECT_EQ(D3DProgress_Arrow.num_arrows, 1);
  D3DProgress_Arrow.Dequeue_All();
  EXPECT_EQ(D3DProgress_Arrow.num_arrows, 0);
}

} // namespace
