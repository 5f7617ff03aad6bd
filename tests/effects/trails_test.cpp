// What the fighting leaves behind: scorch marks sized from the wreck's box, their pool and its limits,
// the smoke's phases and its end, holding still while paused; vapour puffs that shrink away at their
// kind's rate, the streaming kind moving off its source, and puffs refused while paused or in excess.
#include "effects/scorches.h"
#include "effects/vapours.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/graphics_support.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/globals.h"
#include "world/warp.h"

#include <cstdlib>

namespace {

// The fixture runs scorches and vapours together against real render queues, a camera 25 units
// back from the origin and one planted colour. The tests call Frame_Move themselves and then read
// the records, the queues or the malloc total, so time passes only in the steps they choose.
class Trails_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    // A fixed seed makes the random sizes, offsets and angles repeat from run to run, though the
    // checks below still allow for their whole spread.
    std::srand(11);
    ASSERT_TRUE(D3DRender.One_Time_Init());
    D3DRender.Clear_Queues();
    D3DCamera.Set_View({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, true);
    D3DCamera.Update_Frustum();
    // These two values are what a lookup of ramp 3, index 200 must return, the pair that Mark and
    // Puff pass, so a red of 0.25 and a green of 0.5 prove the colour came through the map.
    D3DColour_Map.table[3][200][0] = 0.25f;
    D3DColour_Map.table[3][200][1] = 0.5f;
    ASSERT_EQ(D3DScorches.One_Time_Init(), 1);
    // The baseline is taken after the scorches are initialised, so anything that step allocates is
    // not counted as a leak at the end.
    malloc_start_ = R3AVuzi.malloc_total;
  }
  void TearDown() override {
    // Both lists have to be emptied before the totals are compared, or puffs still alive at the
    // end of a test would count as lost memory.
    D3DVapours.Dequeue_All_Vapours();
    D3DScorches.Dequeue_All_Scorches();
    EXPECT_EQ(R3AVuzi.malloc_total, malloc_start_) << "every puff was given back";
    Graphics_Test::TearDown();
  }
  // The box is centred on the point, so width and height are exactly the extents from which the
  // mark takes its scale.
  static int Mark(float x, float y, float width, float height) {
    const Vec3 at{x, y, 0.0f}, lo{x - width / 2, y - height / 2, -1.0f}, hi{x + width / 2, y + height / 2, 1.0f};
    return D3DScorches.Spawn(0, 1.0f, 0.0f, 3, 200, &at, &lo, &hi);
  }
  static int Puff(int kind, float size, float x = 0.0f, float y = 0.0f, float z = 0.0f, float sx = 0.0f,
                  float sy = 0.0f, float sz = 0.0f) {
    return D3DVapours.Spawn(kind, size, 3, 200, {x, y, z}, {sx, sy, sz});
  }
  // Seconds until the only puff is gone.
  float Life(float dt = 0.01f) {
    // The step must be above zero, since with a zero step neither the time nor the puff's size
    // would change and the loop would not end. The result can overshoot the true life by up to one
    // step.
    float t = 0.0f;
    while (D3DVapours.Num_Vapours() > 0 && t < 100.0f) {
      EXPECT_EQ(D3DVapours.Frame_Move(device_.get(), dt), 1);
      t += dt;
    }
    return t;
  }
  std::uint64_t malloc_start_ = 0;
};

TEST_F(Trails_Test, AMarkTakesItsSizeFromTheWreckCappedAndLiesDarkAndTurnedWhereItFell) {
  const struct { float width, height; } cases[] = {{10.0f, 10.0f}, {1.0f, 2.0f}, {0.5f, 40.0f}};
  for (const auto &c : cases) {
    ASSERT_EQ(D3DScorches.Dequeue_All_Scorches(), 1);
    ASSERT_EQ(Mark(4.0f, 6.0f, c.width, c.height), 1);
    const Scorch &s = *D3DScorches.head;
    for (const auto &[scale, extent] : {std::pair{s.scale.x, c.width}, std::pair{s.scale.y, c.height}}) {
      EXPECT_LE(scale, SCORCH_MAX_SCALE) << extent;
      // The scale is a random share of the extent, from 0.5 to 0.8 of it, before the cap. An
      // extent of 2 gives 1.3 with 0.3 allowed either way, so 1.0 to 1.6. The allowance stops at
      // 0.9 for large boxes.
      EXPECT_NEAR(scale, std::min(0.65f * extent, SCORCH_MAX_SCALE), std::min(0.15f * extent, 0.9f) + 1e-5f);
    }
  }
  // The last case's mark, 40 high, is still in the list, and the drawing checks below use it too.
  EXPECT_FLOAT_EQ(D3DScorches.head->scale.y, SCORCH_MAX_SCALE);

  D3DRender.Clear_Queues();
  ASSERT_EQ(D3DScorches.Frame_Move(device_.get(), 0.02f), 1);
  ASSERT_EQ(D3DRender.counts[QUEUE_ALPHA], 1);
  const Render_Record &r = D3DRender.queues[QUEUE_ALPHA][0];
  const Scorch &s = *D3DScorches.head;
  EXPECT_EQ(r.texture_number, 106);
  EXPECT_FLOAT_EQ(r.x, 4.0f);
  EXPECT_FLOAT_EQ(r.red, 0.25f); // the colour of its ramp
  EXPECT_FLOAT_EQ(r.green, 0.5f);
  EXPECT_FLOAT_EQ(r.scale_x, s.scale.x);
  EXPECT_FLOAT_EQ(r.scale_z, 1.0f);
  EXPECT_EQ(r.rotate_about_axis, 1);
  EXPECT_FLOAT_EQ(r.axis_z, -1.0f);
  EXPECT_FLOAT_EQ(r.angle, s.angle);

  // Out of view it is kept but not drawn.
  ASSERT_EQ(Mark(0.0f, -400.0f, 2.0f, 2.0f), 1);
  D3DRender.Clear_Queues();
  ASSERT_EQ(D3DScorches.Frame_Move(device_.get(), 0.02f), 1);
  EXPECT_EQ(D3DRender.counts[QUEUE_ALPHA], 1);
  EXPECT_EQ(D3DScorches.num_scorches, 2);
}

TEST_F(Trails_Test, ThePoolHoldsAtMost1500MarksDropsTheRestQuietlyAndReusesClearedSlots) {
  // The last 20 calls find the pool full and must still return 1, because callers treat 0 as a
  // fault.
  for (int i = 0; i < SCORCHES_MAX + 20; ++i)
    ASSERT_EQ(Mark(0.0f, static_cast<float>(i), 1.0f, 1.0f), 1);
  EXPECT_EQ(D3DScorches.num_scorches, SCORCHES_MAX);
  EXPECT_FALSE(D3DError_Log.first_error_seen);
  // Walking the links checks that the list agrees with the counter, which a broken link or a
  // wrongly counted drop would upset.
  int listed = 0;
  for (const Scorch *s = D3DScorches.head; s; s = s->next)
    listed += s->in_use == 1;
  EXPECT_EQ(listed, D3DScorches.num_scorches);

  ASSERT_EQ(D3DScorches.Dequeue_All_Scorches(), 1);
  EXPECT_EQ(D3DScorches.num_scorches, 0);
  EXPECT_EQ(D3DScorches.head, nullptr);
  ASSERT_EQ(Mark(0.0f, 0.0f, 1.0f, 1.0f), 1);
  EXPECT_EQ(D3DScorches.num_scorches, 1);
  // A bad colour lookup is a real fault.
  const Vec3 v{0, 0, 0};
  EXPECT_EQ(D3DScorches.Spawn(0, 1, 0, 99, 0, &v, &v, &v), 0);
  EXPECT_TRUE(Logged("Scorches::Spawn -Map_RGB FAILED"));
}

TEST_F(Trails_Test, AMarkSmokesInDarkeningPhasesThenStopsAndHoldsStillWhilePaused) {
  ASSERT_EQ(Mark(0.0f, 0.0f, 2.0f, 2.0f), 1);
  Scorch &s = *D3DScorches.head;
  EXPECT_EQ(s.smoking, 1);
  EXPECT_EQ(s.smoke_index, 180);

  // The 100 paused frames add up to 5 seconds, more than the first smoke phase lasts, so any leak
  // of time would show in the age or the drift.
  D3DGlobals.paused = 1;
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(D3DScorches.Frame_Move(device_.get(), 0.05f), 1);
  EXPECT_EQ(s.age, 0.0f);
  EXPECT_EQ(s.drift, -7.0f);
  D3DGlobals.paused = 0;

  float t = 0.0f, first_phase_end = -1.0f;
  while (s.smoking && t < 30.0f) {
    ASSERT_EQ(D3DScorches.Frame_Move(device_.get(), 0.01f), 1);
    t += 0.01f;
    if (first_phase_end < 0.0f && s.smoke_index == 120) first_phase_end = t;
    ASSERT_LE(s.drift, 0.0f); // the smoke always leaves towards the viewer
  }
  // The drift starts at -7 and climbs at 5 a second, reaching zero after 1.4 seconds. With a 0.05
  // second start, the index should drop from 180 to 120 at about 1.45 seconds.
  EXPECT_NEAR(first_phase_end, 0.05f + 7.0f / 5.0f, 0.05f);
  EXPECT_GT(t, 10.0f);
  // The smoke may run past 10 seconds by up to 1.2, the time a drift of 6 takes at 5 a second, so
  // it must stop before 11.25.
  EXPECT_LT(t, 10.0f + 6.0f / 5.0f + 0.05f);
  EXPECT_EQ(s.smoking, 0);
  EXPECT_EQ(D3DScorches.num_scorches, 1); // the mark itself stays for the level
}

TEST_F(Trails_Test, APuffStartsNearItsPointAndShrinksAwayAtItsKindsRate) {
  ASSERT_EQ(Puff(0, 1.0f, 5.0f, 6.0f, 7.0f), 1);
  const Vapour &v = *D3DVapours.list.head;
  EXPECT_LE(std::fabs(v.position.x - 5.0f), 0.25f);
  EXPECT_LE(std::fabs(v.position.y - 6.0f), 0.25f);
  EXPECT_LE(std::fabs(v.position.z - 7.0f), 0.25f);
  EXPECT_GE(v.size, 0.5f);
  EXPECT_LT(v.size, 1.0f);
  EXPECT_FLOAT_EQ(v.colour.x, 0.25f);
  EXPECT_EQ(v.texture, 98);
  // The size is copied because the frames shrink the puff and Life runs until it is removed, after
  // which the reference v must not be used.
  const float start_size = v.size;

  D3DRender.Clear_Queues();
  // A step of zero draws the puff without shrinking it, so the queued scale can be compared with
  // the starting size.
  ASSERT_EQ(D3DVapours.Frame_Move(device_.get(), 0.0f), 1);
  ASSERT_EQ(D3DRender.counts[QUEUE_BLEND_ONE], 1);
  const Render_Record &r = D3DRender.queues[QUEUE_BLEND_ONE][0];
  EXPECT_EQ(r.billboard, 1);
  EXPECT_EQ(r.zoom_depth, 1);
  EXPECT_EQ(r.blend_variant, 1);
  EXPECT_FLOAT_EQ(r.scale_x, start_size);
  const float kind_0_life = Life();
  // The puff loses 0.4 a second and goes at a size of 0.01. One that starts at 0.8 lasts 0.79 /
  // 0.4, or about 1.98 seconds.
  EXPECT_NEAR(kind_0_life, (start_size - 0.01f) / 0.4f, 0.02f);
  EXPECT_LT(kind_0_life, 2.5f);

  // A kind-2 puff of the same start size lingers twice as long.
  ASSERT_EQ(Puff(2, 1.0f), 1);
  // Spawn picks a random size, so it is overwritten to leave the shrink rate as the only
  // difference between the two lives.
  D3DVapours.list.head->size = start_size;
  EXPECT_NEAR(Life(), 2.0f * kind_0_life, 0.03f);
}

TEST_F(Trails_Test, TheStreamingKindMovesAwayFromItsSourceTheOthersStay) {
  // The source lies one unit below the puff, so the way out is up, close to +1 in y with some
  // random spread. The streaming puff is made first and is therefore the head, the still one the
  // tail.
  ASSERT_EQ(Puff(1, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f), 1);
  ASSERT_EQ(Puff(0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f), 1);
  Vapour &streaming = *D3DVapours.list.head, &still = *D3DVapours.list.tail;
  EXPECT_EQ(streaming.texture, 101);
  const Vec3 start = streaming.position, still_start = still.position;
  const Vec3 away = streaming.direction;
  EXPECT_NEAR(away.y, 1.0f, 0.25f);
  ASSERT_EQ(D3DVapours.Frame_Move(device_.get(), 0.01f), 1);
  // The puff moves 40 units a second along its own direction, which is 0.4 in a step of 0.01.
  EXPECT_NEAR(streaming.position.x - start.x, 0.4f * away.x, 1e-4f);
  EXPECT_NEAR(streaming.position.y - start.y, 0.4f * away.y, 1e-4f);
  EXPECT_EQ(still.position.y, still_start.y);
}

TEST_F(Trails_Test, PuffsAreRefusedWhilePausedOrInExcessAndLeaveTheViewForGoodOutsideAttractPlay) {
  D3DGlobals.paused = 1;
  // A refusal for pause or excess returns 1 without a puff, while a bad kind or colour below
  // returns 0 and logs.
  EXPECT_EQ(Puff(0, 1.0f), 1);
  EXPECT_EQ(D3DVapours.Num_Vapours(), 0);
  D3DGlobals.paused = 0;
  EXPECT_EQ(Puff(3, 1.0f), 0);
  EXPECT_EQ(Puff(-1, 1.0f), 0);
  EXPECT_TRUE(Logged("Vapours::Spawn - INVALID type 3"));
  EXPECT_EQ(Puff(0, 1.0f, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(D3DVapours.Spawn(0, 1.0f, 99, 0, {0, 0, 0}, {0, 0, 0}), 0);
  EXPECT_TRUE(Logged("Vapour::Spawn - Map_RGB FAILED"));

  for (int i = 0; i < VAPOURS_MAX + 10; ++i)
    ASSERT_EQ(Puff(0, 1.0f), 1);
  EXPECT_EQ(D3DVapours.Num_Vapours(), VAPOURS_MAX);
  ASSERT_EQ(D3DVapours.Dequeue_All_Vapours(), 1);

  // Far below the view: gone at once in a game, kept while the attract play runs.
  ASSERT_EQ(Puff(0, 1.0f, 0.0f, -500.0f, 0.0f), 1);
  // The same puff is tested under both settings, with attract play first, because the frame after
  // it removes the puff.
  D3DPlayer.players[0].autoplaying = 1;
  ASSERT_EQ(D3DVapours.Frame_Move(device_.get(), 0.01f), 1);
  EXPECT_EQ(D3DVapours.Num_Vapours(), 1);
  D3DPlayer.players[0].autoplaying = 0;
  ASSERT_EQ(D3DVapours.Frame_Move(device_.get(), 0.01f), 1);
  EXPECT_EQ(D3DVapours.Num_Vapours(), 0);
}

} // namespace
