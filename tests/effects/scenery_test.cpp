// The scenery behind the play-field: the star field's fill and ration, its size from the zones, stars
// made anew ahead once they fall below the view; the dust placed ahead of the scroll and recycled or
// removed; the clouds' overhead fading, the scroll-riding clouds and the camera's say on the rest.
#include "effects/clouds.h"
#include "effects/debris.h"
#include "effects/stars.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/graphics_support.h"
#include "graphics/render.h"
#include "shell/globals.h"
#include "world/warp.h"
#include "world/zones.h"

#include <cstdlib>

namespace {

Level_Zone Counts_Zone(float distance, int stars, int dust) {
  Level_Zone z{};
  z.distance = distance;
  z.half_width = 31.25f;
  z.view_margin = 15.35f;
  z.stars = stars;
  z.dust = dust;
  return z;
}

class Scenery_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    std::srand(7);
    ASSERT_TRUE(D3DRender.One_Time_Init());
    D3DRender.Clear_Queues();
    Place_View(500.0f);
    malloc_start_ = R3AVuzi.malloc_total;
  }
  void TearDown() override {
    D3DStars.Dequeue_All_Stars();
    D3DDebris.Dequeue_All_Dust();
    D3DClouds.Dequeue_All_Clouds();
    D3DZones.Dequeue_All_Zones();
    EXPECT_EQ(R3AVuzi.malloc_total, malloc_start_) << "every star, speck and cloud was given back";
    Graphics_Test::TearDown();
  }
  // The game's camera looking at the scroll line from the usual height.
  static void Place_View(float scroll) {
    D3DWarp.distance = scroll;
    D3DCamera.Set_View({0.0f, scroll, -25.0f}, {0.0f, scroll, 0.0f}, {0.0f, 1.0f, 0.0f}, true);
    D3DCamera.Update_Frustum();
  }
  static int Queued(Render_Queue q) { return D3DRender.counts[q]; }
  static const Render_Record &Record(Render_Queue q, int i) { return D3DRender.queues[q][i]; }
  std::uint64_t malloc_start_ = 0;
};

int Kind_1_Stars() {
  int n = 0;
  for (const Star *s = D3DStars.list.head; s; s = s->next)
    n += s->kind == 1;
  return n;
}

TEST_F(Scenery_Test, AFillMakesTheSettingsCountWithTheBrightStarsRationed) {
  const struct {
    std::uint32_t extra;
    int made;
  } cases[] = {{0, 0}, {300, 300}, {4000000000u, STARS_MAX}}; // a damaged settings file cannot flood memory
  for (const auto &c : cases) {
    D3DSettings.record.extra_stars = c.extra;
    for (int fill = 0; fill < 2; ++fill) { // the ration starts again with each fill
      ASSERT_EQ(D3DStars.Dequeue_All_Stars(), 1);
      ASSERT_EQ(D3DStars.Enqueue_All_Stars(), 1);
      EXPECT_EQ(D3DStars.Num_Stars(), c.made) << c.extra;
      EXPECT_LE(Kind_1_Stars(), static_cast<int>(std::min<std::uint32_t>(c.extra, STARS_MAX) / 30)) << c.extra;
    }
  }
  // Every star lies far behind the play-field around the scroll line, dark at first, with a texture of its kind.
  for (const Star *s = D3DStars.list.head; s; s = s->next) {
    ASSERT_FLOAT_EQ(s->position.z, STARS_DEPTH);
    ASSERT_LE(std::fabs(s->position.x), STARS_SPREAD_X);
    ASSERT_LE(std::fabs(s->position.y - 500.0f), STARS_SPREAD_Y);
    ASSERT_EQ(s->colour.x, 0.0f);
    ASSERT_EQ(s->texture, s->kind >= 7 ? s->kind - 7 : 91 + s->kind) << s->kind;
    ASSERT_GE(s->size, 1.5f * 22.0f);
  }
}

TEST_F(Scenery_Test, TheZonesStarCountFillsTheFieldOneStarAFrameAndTheSurplusFadesAway) {
  // No zones: nothing is wanted, and nothing grows from an unset count.
  ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
  EXPECT_EQ(D3DStars.Num_Stars(), 0);

  ASSERT_EQ(D3DZones.Spawn(Counts_Zone(0.0f, 4, 0)), 1);
  for (int frame = 1; frame <= 6; ++frame) {
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
    EXPECT_EQ(D3DStars.Num_Stars(), std::min(frame, 4));
  }
  // Each star is one additive sprite, a flashing one two.
  int expected = 0;
  for (const Star *s = D3DStars.list.head; s; s = s->next)
    expected += s->flash ? 2 : 1;
  EXPECT_EQ(Queued(QUEUE_BLEND_ONE), expected);
  const Render_Record &r = Record(QUEUE_BLEND_ONE, 0);
  EXPECT_EQ(r.texture_number, D3DStars.list.head->texture);
  EXPECT_FLOAT_EQ(r.scale_x, D3DStars.list.head->size);
  EXPECT_EQ(r.red, r.blue);
  EXPECT_EQ(r.blend_variant, 1);
  EXPECT_EQ(r.billboard, 0);

  // The zone now wants two: the head fades at 2 a second and goes; the others stay lit meanwhile.
  D3DZones.head->zone.stars = 2;
  Star *first = D3DStars.list.head;
  for (Star *s = first; s; s = s->next)
    s->colour.x = 0.5f;
  for (int frame = 0; frame < 12 && D3DStars.list.head == first; ++frame)
    ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.05f), 1);
  EXPECT_NE(D3DStars.list.head, first);
  EXPECT_EQ(D3DStars.Num_Stars(), 3);
  for (int frame = 0; frame < 200 && D3DStars.Num_Stars() > 2; ++frame)
    ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.05f), 1);
  EXPECT_EQ(D3DStars.Num_Stars(), 2);
}

TEST_F(Scenery_Test, AStarBelowTheViewIsMadeAnewAheadAndNotDrawnThatFrame) {
  ASSERT_EQ(D3DZones.Spawn(Counts_Zone(0.0f, 1, 0)), 1);
  ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
  ASSERT_EQ(D3DStars.Num_Stars(), 1);
  Star &s = *D3DStars.list.head;
  s.position.y = 500.0f - 50000.0f;
  ASSERT_TRUE(D3DCamera.Behind_Plane(s.position.x, s.position.y, s.position.z));
  D3DRender.Clear_Queues();
  ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
  EXPECT_EQ(Queued(QUEUE_BLEND_ONE), 0);
  EXPECT_EQ(D3DStars.Num_Stars(), 1);
  EXPECT_GE(s.position.y, 500.0f + 6002.0f - 3001.0f);
  EXPECT_LE(s.position.y, 500.0f + 6002.0f + 3001.0f);
  EXPECT_EQ(s.colour.x, 0.0f); // it fades in again
  ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
  EXPECT_GE(Queued(QUEUE_BLEND_ONE), 1);

  // The overhead view lays the field flat: nothing is regrown, everything drawn high up the scroll, facing the camera.
  D3DCamera.overhead = 1;
  s.position.y = -50000.0f;
  D3DRender.Clear_Queues();
  ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
  ASSERT_GE(Queued(QUEUE_BLEND_ONE), 1);
  EXPECT_FLOAT_EQ(s.position.y, -50000.0f);
  EXPECT_FLOAT_EQ(Record(QUEUE_BLEND_ONE, 0).y, 500.0f + 3713.0f);
  EXPECT_EQ(Record(QUEUE_BLEND_ONE, 0).billboard, 1);
}

TEST_F(Scenery_Test, StarsTwinkleBetweenTheirGreyAndALowerShadeAndHoldStillWhilePaused) {
  ASSERT_EQ(D3DZones.Spawn(Counts_Zone(0.0f, 1, 0)), 1);
  ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
  Star &s = *D3DStars.list.head;
  const float grey = s.base_colour.x;
  float lowest = 1.0f, highest = 0.0f;
  for (int frame = 0; frame < 2000; ++frame) {
    ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
    if (frame > 300) lowest = std::min(lowest, s.colour.x), highest = std::max(highest, s.colour.x);
    ASSERT_EQ(s.colour.y, s.colour.x);
  }
  EXPECT_GE(lowest, 0.3f * grey - 0.03f - 0.1f * grey);
  EXPECT_LE(highest, grey + 0.03f + 0.1f * grey);
  EXPECT_LT(lowest, highest);

  D3DGlobals.paused = 1;
  const Star before = s;
  for (int frame = 0; frame < 50; ++frame)
    ASSERT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
  EXPECT_EQ(s.colour.x, before.colour.x);
  EXPECT_EQ(s.size, before.size);
}

TEST_F(Scenery_Test, DustIsPlacedAheadOfTheScrollWhicheverWayItRuns) {
  ASSERT_EQ(D3DZones.Spawn(Counts_Zone(0.0f, 0, 400)), 1);
  for (float speed : {10.0f, -10.0f}) {
    D3DWarp.speed = speed;
    ASSERT_EQ(D3DDebris.Dequeue_All_Dust(), 1);
    ASSERT_EQ(D3DDebris.Enqueue_All_Debris(), 1);
    ASSERT_EQ(D3DDebris.Num_Dust(), 400);
    for (const Dust *d = D3DDebris.list.head; d; d = d->next) {
      const float ahead = speed > 0 ? d->position.y - 500.0f : 500.0f - d->position.y;
      ASSERT_GE(ahead, 20.0f);
      ASSERT_LT(ahead, 80.0f);
      ASSERT_LE(std::fabs(d->position.x), 42.5f);
      ASSERT_GE(d->size, 0.3f);
      ASSERT_LE(d->size, 1.0f);
      ASSERT_GE(d->brightness, 0.1f);
      ASSERT_LT(d->brightness, 0.2f);
      ASSERT_EQ(d->texture, TEXTURE_DEBRIS_0);
    }
  }
}

TEST_F(Scenery_Test, DustLeavingTheViewReturnsAheadWhileWantedAndGoesOnceTheZoneWantsLess) {
  D3DWarp.speed = 10.0f;
  ASSERT_EQ(D3DZones.Spawn(Counts_Zone(0.0f, 0, 3)), 1);
  ASSERT_EQ(D3DDebris.One_Time_Init(), 1);
  for (int frame = 0; frame < 5; ++frame)
    ASSERT_EQ(D3DDebris.Frame_Move(device_.get(), 0.02f), 1);
  ASSERT_EQ(D3DDebris.Num_Dust(), 3);
  // In view (dust waiting above the top edge counts too): one grey alpha sprite each.
  D3DRender.Clear_Queues();
  ASSERT_EQ(D3DDebris.Frame_Move(device_.get(), 0.02f), 1);
  ASSERT_EQ(Queued(QUEUE_ALPHA), 3);
  const Dust &head = *D3DDebris.list.head;
  EXPECT_FLOAT_EQ(Record(QUEUE_ALPHA, 0).red, head.brightness);
  EXPECT_EQ(Record(QUEUE_ALPHA, 0).texture_number, TEXTURE_DEBRIS_0);

  // The view scrolls far past: each speck is placed ahead of the new scroll line, none is lost.
  Place_View(5000.0f);
  ASSERT_EQ(D3DDebris.Frame_Move(device_.get(), 0.02f), 1);
  EXPECT_EQ(D3DDebris.Num_Dust(), 3);
  for (const Dust *d = D3DDebris.list.head; d; d = d->next)
    EXPECT_GT(d->position.y, 5000.0f);

  // A zone that wants one: the specks that leave the view now go for good.
  D3DZones.head->zone.dust = 1;
  Place_View(9000.0f);
  ASSERT_EQ(D3DDebris.Frame_Move(device_.get(), 0.02f), 1);
  EXPECT_EQ(D3DDebris.Num_Dust(), 1);
}

TEST_F(Scenery_Test, OverheadCloudsFadeWithDistanceExceptThoseRidingTheScroll) {
  D3DCamera.overhead = 1;
  const Vec3 scale{20.0f, 10.0f, 1.0f}, flat{0.0f, 0.0f, 1.0f}, riding{1.0f, 0.0f, 0.0f};
  const struct {
    float ahead; // y - scroll
    const Vec3 *axis;
    float brightness;
    float drawn_y; // y - scroll as queued
  } cases[] = {
      {0.0f, &flat, 1.0f, 0.0f},
      {50.0f, &flat, 1.0f, 50.0f},
      {350.0f, &flat, 0.5f, 350.0f},
      {600.0f, &flat, 50.0f / 600.0f, 600.0f},
      {600.0f, &riding, 1.0f, 600.0f + 500.0f}, // its y counts from the scroll line
  };
  for (const auto &c : cases) {
    ASSERT_EQ(D3DClouds.Dequeue_All_Clouds(), 1);
    D3DRender.Clear_Queues();
    const Vec3 at{3.0f, 500.0f + c.ahead, 80.0f};
    ASSERT_EQ(
        D3DClouds.Spawn(
            {.kind = 1, .position = at, .scale = scale, .axis = *c.axis, .colour = {0.4f, 0.6f, 0.8f}, .angle = 30.0f}),
        1);
    ASSERT_EQ(D3DClouds.Frame_Move(device_.get(), 0.02f), 1);
    ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 1) << c.ahead;
    const Render_Record &r = Record(QUEUE_BLEND_ONE, 0);
    EXPECT_NEAR(r.red, 0.4f * c.brightness, 1e-5f) << c.ahead;
    EXPECT_NEAR(r.blue, 0.8f * c.brightness, 1e-5f) << c.ahead;
    EXPECT_FLOAT_EQ(r.y - 500.0f, c.drawn_y) << c.ahead;
    EXPECT_EQ(D3DClouds.drawn, 1);
  }
  // Far behind the scroll or far beyond the band, the overhead camera does not see it.
  for (float ahead : {-400.0f, 2000.0f}) {
    ASSERT_EQ(D3DClouds.Dequeue_All_Clouds(), 1);
    D3DRender.Clear_Queues();
    const Vec3 at{0.0f, 500.0f + ahead, 80.0f};
    ASSERT_EQ(D3DClouds.Spawn({.kind = 0, .position = at, .scale = scale, .axis = flat, .colour = {1, 1, 1}}), 1);
    ASSERT_EQ(D3DClouds.Frame_Move(device_.get(), 0.02f), 1);
    EXPECT_EQ(Queued(QUEUE_BLEND_ONE), 0) << ahead;
    EXPECT_EQ(D3DClouds.drawn, 0) << ahead;
  }
}

TEST_F(Scenery_Test, InTheNormalViewACloudShowsWhenTheCameraSeesItAndKeepsItsColour) {
  const Vec3 scale{20.0f, 10.0f, 1.0f}, axis{0.0f, 0.0f, 1.0f};
  const Vec3 near_view{0.0f, 520.0f, 60.0f}, far_behind{0.0f, -3000.0f, 60.0f};
  ASSERT_EQ(D3DClouds.Spawn({.kind = 2,
                             .position = near_view,
                             .scale = scale,
                             .axis = axis,
                             .colour = {0.2f, 0.3f, 0.4f},
                             .angle = 45.0f}),
            1);
  ASSERT_EQ(D3DClouds.Spawn({.kind = 0, .position = far_behind, .scale = scale, .axis = axis, .colour = {1, 1, 1}}), 1);
  ASSERT_EQ(D3DClouds.Frame_Move(device_.get(), 0.02f), 1);
  ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 1);
  EXPECT_EQ(D3DClouds.drawn, 1);
  const Render_Record &r = Record(QUEUE_BLEND_ONE, 0);
  EXPECT_FLOAT_EQ(r.y, 520.0f);
  EXPECT_EQ(r.texture_number, 26);
  EXPECT_FLOAT_EQ(r.red, 0.2f);
  EXPECT_FLOAT_EQ(r.scale_x, 20.0f);
  EXPECT_FLOAT_EQ(r.scale_y, 10.0f);
  EXPECT_FLOAT_EQ(r.scale_z, 0.1f);
  EXPECT_EQ(r.rotate_about_axis, 1);
  EXPECT_FLOAT_EQ(r.angle, 45.0f);
  EXPECT_EQ(r.billboard, 0);

  // A kind the level format has no texture for is refused, and nothing is added.
  EXPECT_EQ(D3DClouds.Spawn({.kind = 3, .position = near_view, .scale = scale, .axis = axis, .colour = {1, 1, 1}}), 0);
  EXPECT_TRUE(Logged("Clouds::Spawn - INVALID kind 3"));
  EXPECT_EQ(D3DClouds.Num_Clouds(), 2);
}

TEST_F(Scenery_Test, AFullAllocatorStopsTheFieldGrowingWithoutEndingTheGame) {
  ASSERT_EQ(D3DZones.Spawn(Counts_Zone(0.0f, 50, 50)), 1);
  ASSERT_EQ(D3DDebris.One_Time_Init(), 1);
  R3AVuzi.malloc_cap = R3AVuzi.malloc_total; // nothing more to give
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(D3DStars.Frame_Move(device_.get(), 0.02f), 1);
    EXPECT_EQ(D3DDebris.Frame_Move(device_.get(), 0.02f), 1);
  }
  EXPECT_EQ(D3DStars.Num_Stars(), 0);
  EXPECT_EQ(D3DDebris.Num_Dust(), 0);
  EXPECT_FALSE(D3DError_Log.first_error_seen); // left to the memory watchdog to report
  const Vec3 v{0, 0, 0};
  EXPECT_EQ(D3DClouds.Spawn({.kind = 0, .position = v, .scale = v, .axis = v, .colour = {1, 1, 1}}),
            0); // a level's cloud is not optional
  EXPECT_TRUE(Logged("Cloud::Spawn - Enqueue_Cloud FAILED"));
  R3AVuzi.Set_Malloc_Cap(256);
}

} // namespace
