// Zone blending along the scroll distance, the ends of the level, the counts kept inside the
// scenery pools, the sun with lighting off, and each zone's text shown once.
#include "level_fixture.h"

#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "player/player.h"

#include <cmath>

namespace {

// Places zones along the scroll distance and checks the values read at chosen distances: blended
// between two neighbours, held past either end, clamped, or refused. One shade sets the colours,
// brightness and view margin of a test zone and one count its stars, dust and asteroids, so a
// single fraction predicts them all. Tests add zones, set the global scroll distance, then query.
// Colours and counts come straight from the call, while the view margin is a stored field that
// Grab_State refreshes.
Level_Zone Coloured_Zone(float distance, float shade, int stars) {
  Level_Zone z = Make_Zone(distance);
  for (int i = 0; i < 3; ++i)
    z.space_colour[i] = shade;
  z.space_colour[3] = 0.5f;
  for (int i = 0; i < 3; ++i)
    z.sun_colour_1[i] = z.sun_colour_2[i] = shade;
  z.sun_brightness = 2.0f * shade;
  z.stars = z.dust = z.asteroids = stars;
  z.view_margin = 10.0f + 10.0f * shade;
  return z;
}

class Zones_Test : public Level_Test {
protected:
  void Add(const Level_Zone &z) { ASSERT_EQ(D3DZones.Spawn(z), 1); }
};

struct Blend_Case {
  float distance;
  float shade;  // expected blended space colour
  int stars;    // expected blended count
  float margin; // expected view margin
};

TEST_F(Zones_Test, TwoZonesBlendLinearlyAndHoldTheirValuesAtTheEnds) {
  Add(Coloured_Zone(0.0f, 0.0f, 0));
  Add(Coloured_Zone(100.0f, 1.0f, 1000));
  // Expected values follow the fraction of the way from 0 to 100: at 25 the shade is 0.25, the
  // count 0.25 * 1000 = 250 and the margin 10 + 10 * 0.25 = 12.5. At -40 and 250 the nearer zone's
  // values hold.
  const Blend_Case cases[] = {
      {25.0f, 0.25f, 250, 12.5f}, {50.0f, 0.5f, 500, 15.0f},   {99.9f, 0.999f, 999, 19.99f},
      {-40.0f, 0.0f, 0, 10.0f},   {250.0f, 1.0f, 1000, 20.0f}, {1.0f, 0.01f, 10, 10.1f},
  };
  for (const Blend_Case &k : cases) {
    SCOPED_TRACE(k.distance);
    D3DWarp.distance = k.distance;
    float r = -1, g = -1, b = -1, a = -1;
    ASSERT_EQ(D3DZones.Space_Colour(r, g, b, a), 1);
    EXPECT_NEAR(r, k.shade, 1e-4);
    EXPECT_NEAR(b, k.shade, 1e-4);
    int stars = -1, dust = -1, asteroids = -1;
    ASSERT_EQ(D3DZones.Num_Stars(stars), 1);
    ASSERT_EQ(D3DZones.Num_Debris(dust), 1);
    ASSERT_EQ(D3DZones.Num_Asteroids(asteroids), 1);
    // Counts are truncated toward zero, so allow the float blend one below.
    EXPECT_NEAR(stars, k.stars, 1);
    EXPECT_EQ(dust, stars);
    EXPECT_EQ(asteroids, stars);
    ASSERT_EQ(D3DZones.Grab_State(), 1);
    EXPECT_NEAR(D3DZones.view_margin, k.margin, 1e-3);
  }
  // Only in the blend is the alpha left alone; at the ends the whole colour is taken.
  D3DWarp.distance = 500.0f;
  float r, g, b, a = -1.0f;
  D3DZones.Space_Colour(r, g, b, a);
  EXPECT_FLOAT_EQ(a, 0.5f);
  D3DWarp.distance = 50.0f;
  a = -1.0f;
  D3DZones.Space_Colour(r, g, b, a);
  EXPECT_FLOAT_EQ(a, -1.0f);
}

TEST_F(Zones_Test, SunBlendsWithTheSunScaleAndTurnsWhiteWithoutLighting) {
  Add(Coloured_Zone(0.0f, 0.0f, 0));
  Add(Coloured_Zone(100.0f, 1.0f, 0));
  D3DSettings.record.sun_scale = 500;
  D3DWarp.distance = 75.0f;
  float c1[4] = {}, c2[4] = {}, brightness = 0;
  ASSERT_EQ(D3DZones.Sun_Colour(c1, c2, brightness), 1);
  EXPECT_NEAR(c1[0], 0.75f, 1e-5);
  // At 75 the blended brightness is 0.75 * 2 = 1.5, and a sun scale of 500 halves it to 0.75.
  EXPECT_NEAR(brightness, 1.5f * 0.5f, 1e-5);
  // At the end the zone's brightness is taken without the scale.
  D3DWarp.distance = 150.0f;
  ASSERT_EQ(D3DZones.Sun_Colour(c1, c2, brightness), 1);
  EXPECT_FLOAT_EQ(brightness, 2.0f);
  // The scroll is still past the last zone, where the brightness was 2 a moment ago, so white at 1
  // shows that lighting off overrides the zones.
  D3DSettings.record.lighting = 0;
  ASSERT_EQ(D3DZones.Sun_Colour(c1, c2, brightness), 1);
  EXPECT_FLOAT_EQ(c1[1], 1.0f);
  EXPECT_FLOAT_EQ(c2[2], 1.0f);
  EXPECT_FLOAT_EQ(brightness, 1.0f);
}

TEST_F(Zones_Test, OneZoneGivesItsOwnValuesAndNoZonesLeaveTheCountsAlone) {
  int stars = 77;
  ASSERT_EQ(D3DZones.Num_Stars(stars), 1);
  // Without zones the count call succeeds and leaves the caller's number as it was, while the
  // colour call writes black; a caller has to preset the count.
  EXPECT_EQ(stars, 77);
  float r = 1, g = 1, b = 1, a = 1;
  ASSERT_EQ(D3DZones.Space_Colour(r, g, b, a), 1);
  EXPECT_EQ(r + g + b, 0.0f);

  Add(Coloured_Zone(50.0f, 0.3f, 40));
  const float margin = D3DZones.view_margin;
  // Before, on and past the only zone the answer is the same; a lone zone at exactly the scroll
  // distance is no failure, as two of them there would be.
  for (float d : {0.0f, 50.0f, 300.0f}) {
    D3DWarp.distance = d;
    ASSERT_EQ(D3DZones.Space_Colour(r, g, b, a), 1);
    EXPECT_FLOAT_EQ(r, 0.3f);
    ASSERT_EQ(D3DZones.Num_Stars(stars), 1);
    ASSERT_EQ(D3DZones.Grab_State(), 1);
    EXPECT_FLOAT_EQ(D3DZones.view_margin, margin); // one zone: the state does not change
  }
}

TEST_F(Zones_Test, CountsFromTheFileStayInsideThePools) {
  Level_Zone wild = Coloured_Zone(0.0f, 0.0f, 0);
  // Two thousand million still fits a 32-bit int, and the -50 below is under the lowest count, so
  // both ends of the clamp are tried.
  wild.stars = 2000000000;
  wild.dust = -50;
  wild.asteroids = 123456;
  Add(wild);
  Add(wild);
  // Moves the second copy to 10 so that 5 lies between two zones and the counts go through the
  // blend, not the hold at an end.
  D3DZones.head->next->zone.distance = 10.0f;
  D3DWarp.distance = 5.0f;
  int stars = 0, dust = 1, asteroids = 0;
  ASSERT_EQ(D3DZones.Num_Stars(stars), 1);
  ASSERT_EQ(D3DZones.Num_Debris(dust), 1);
  ASSERT_EQ(D3DZones.Num_Asteroids(asteroids), 1);
  EXPECT_EQ(stars, ZONES_MAX_STARS);
  EXPECT_EQ(dust, 0);
  EXPECT_EQ(asteroids, ZONES_MAX_ASTEROIDS);
}

TEST_F(Zones_Test, ZonesAtOneDistanceHaveNoPairThere) {
  Add(Coloured_Zone(40.0f, 0.0f, 0));
  Add(Coloured_Zone(40.0f, 1.0f, 0));
  // A zone whose distance equals the scroll distance is neither before nor after it.
  D3DWarp.distance = 40.0f;
  float r, g, b, a;
  EXPECT_EQ(D3DZones.Space_Colour(r, g, b, a), 0);
  EXPECT_TRUE(Logged("Zones::Space_Colour - NULL previous and post Num_Zones 2"));
  int stars = 5;
  EXPECT_EQ(D3DZones.Num_Stars(stars), 0);
  EXPECT_TRUE(Logged("Zones::Num_Stars NULL previous and post Num_Zones 2"));
  EXPECT_EQ(D3DZones.Grab_State(), 0);
  // Either side the zones hold whole.
  D3DWarp.distance = 39.0f;
  // The zone added first counts as the earlier one and the one added second as the later, so 39
  // gives shade 0 and 41 gives shade 1.
  ASSERT_EQ(D3DZones.Space_Colour(r, g, b, a), 1);
  EXPECT_FLOAT_EQ(r, 0.0f);
  D3DWarp.distance = 41.0f;
  ASSERT_EQ(D3DZones.Space_Colour(r, g, b, a), 1);
  EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST_F(Zones_Test, EachDescriptionShowsOnceAndTheFirstCanBeRearmed) {
  ASSERT_TRUE(D3DText.One_Time_Init());
  D3DPlayer.players[0].autoplaying = 0;
  Level_Zone a = Make_Zone(0.0f), b = Make_Zone(100.0f);
  std::snprintf(a.description, sizeof a.description, "ENTERING THE BELT");
  std::snprintf(b.description, sizeof b.description, "DEEP SPACE");
  Add(a);
  Add(b);
  D3DWarp.distance = -20.0f;
  // Three frames with one text on screen show that the description is not repeated while the
  // scroll stays put.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(D3DZones.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(Texts_On_Screen(), (std::vector<std::string>{"ENTERING THE BELT"}));
  D3DWarp.distance = 150.0f;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(D3DZones.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(Texts_On_Screen().size(), 2u);
  D3DZones.Rearm_First_Description();
  // The first text comes back even though the scroll is at 150, past the second zone, which makes
  // three texts on screen.
  ASSERT_EQ(D3DZones.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(Texts_On_Screen().back(), "ENTERING THE BELT");
  // No texts during the fly-in.
  D3DZones.Rearm_First_Description();
  // The first description is armed at this point, so the count staying at 3 is down to the fly-in.
  D3DBomber.fly_in = 1;
  ASSERT_EQ(D3DZones.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(Texts_On_Screen().size(), 3u);
  D3DText.Cleanup();
}

TEST_F(Zones_Test, FirstZoneSetsOverheadViewRestartLevelAndBossTime) {
  D3DMap.num_maps = 10;
  Level_Zone a = Make_Zone(0.0f), b = Make_Zone(100.0f);
  a.overhead_view = 1;
  a.restart_level = 25;
  a.boss_time = 90.0f;
  a.sun_position = Level_Vec3{0.0f, 0.0f, 0.0f};
  b.sun_position = Level_Vec3{0.0f, 5.0f, 0.0f};
  Add(a);
  Add(b);
  D3DWarp.distance = -1.0f;
  ASSERT_EQ(D3DZones.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DCamera.overhead, 1);
  // With 10 maps the last index is 9, so 25 is cut to 9.
  EXPECT_EQ(D3DZones.restart_level, 9);
  EXPECT_FLOAT_EQ(D3DZones.boss_time, 90.0f);
  // The two suns sit at y 0 and y 5; positions that differ between zones set the flag.
  EXPECT_EQ(D3DZones.sun_moves, 1);
}

// A NaN or an infinity anywhere in a zone would spread through every blend: the zone is left out with a
// log line, and the level goes on with the zones that hold numbers.
TEST_F(Zones_Test, AZoneHoldingAValueThatIsNotANumberIsLeftOutOfTheLevel) {
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    const char *field;
    void (*spoil)(Level_Zone &, float);
  } fields[] = {
      {"distance", [](Level_Zone &z, float v) { z.distance = v; }},
      {"sun colour", [](Level_Zone &z, float v) { z.sun_colour_1[2] = v; }},
      {"second sun colour", [](Level_Zone &z, float v) { z.sun_colour_2[3] = v; }},
      {"space colour", [](Level_Zone &z, float v) { z.space_colour[0] = v; }},
      {"sun brightness", [](Level_Zone &z, float v) { z.sun_brightness = v; }},
      {"scroll hold", [](Level_Zone &z, float v) { z.scroll_hold = v; }},
      {"half width", [](Level_Zone &z, float v) { z.half_width = v; }},
      {"view margin", [](Level_Zone &z, float v) { z.view_margin = v; }},
      {"boss time", [](Level_Zone &z, float v) { z.boss_time = v; }},
      {"gravity", [](Level_Zone &z, float v) { z.gravity = v; }},
      {"sun position", [](Level_Zone &z, float v) { z.sun_position.y = v; }},
  };
  // 11 fields by 3 bad values make 33 levels, each written and loaded anew so that one spoilt
  // value is tested at a time.
  for (const auto &f : fields)
    for (float bad : {nan, inf, -inf}) {
      Level_Contents c = Small_Level(0);
      c.zones = {Coloured_Zone(0.0f, 0.2f, 10), Coloured_Zone(100.0f, 0.4f, 20), Coloured_Zone(200.0f, 0.6f, 30)};
      // Spoils the middle zone, so that good zones stay on both sides and 100 is halfway between
      // them.
      f.spoil(c.zones[1], bad);
      Write_Level(0, c);
      ASSERT_EQ(D3DZones.Load(0), 1) << f.field;
      EXPECT_EQ(D3DZones.num_zones, 2) << f.field << " " << bad;
      for (Zone_Node *z = D3DZones.head; z; z = z->next) EXPECT_NE(z->zone.distance, 100.0f) << f.field;
      EXPECT_NE(Scratch_Folder::Log().find("zone 1 of Classic\\Levels\\0.dat holds a value that is not a number"),
                std::string::npos)
          << f.field;
      // Halfway between the two zones left, every blended value is a number.
      D3DWarp.distance = 100.0f;
      ASSERT_EQ(D3DZones.Frame_Move(nullptr, 0.01f), 1);
      float r = 0, g = 0, b = 0, a = 0;
      ASSERT_EQ(D3DZones.Space_Colour(r, g, b, a), 1);
      // (0.2 + 0.6) / 2 = 0.4, the same shade the dropped zone had, so the count and the walk
      // above are what show that it is gone.
      EXPECT_NEAR(r, 0.4f, 1e-4f) << f.field;
      EXPECT_TRUE(std::isfinite(D3DZones.half_width) && std::isfinite(D3DZones.view_margin)) << f.field;
    }
}

} // namespace
