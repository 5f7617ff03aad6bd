// Attract play's steering towards the waypoints of the attract path and what reaching them does.
#include "level_fixture.h"

#include "player/player.h"
#include "world/autoplay.h"
#include "world/bomber.h"

#include <cfloat>

namespace {

// Checks how Seek_Waypoint turns the position of player 0 and its current target into the left,
// right, up and down flags of D3DAutoplay, and how it moves the ship on along its path. Progress
// is kept in the ship record: the path, the order within it, the target and the last distance.
// Each test places ship and target by hand, makes a single call and reads both objects back.
class Autoplay_Test : public Level_Test {
protected:
  void SetUp() override {
    Level_Test::SetUp();
    Write_Level(0, Small_Level(0)); // attract path 40 at y = 0, 5, 10
    ASSERT_EQ(D3DWaypoints.Load(0), 1);
    Player_Record &ship = D3DPlayer.players[0];
    ship.position = {0.0f, 0.0f, 0.0f};
    ship.energy = 40.0f;
    ship.clone = 0;
    ship.autoplaying = 1;
    ship.autoplay_path = 40;
    ship.autoplay_order = 0;
    // The largest float means no distance has been measured to this target yet, so the first
    // measurement can't look like the ship moving away.
    ship.autoplay_distance = FLT_MAX;
    D3DPlayer.target_scroll_speed = 4.0f;
    D3DBomber.fly_in = 0;
    D3DAutoplay.on = 1;
  }
  Player_Record &Ship() { return D3DPlayer.players[0]; }
};

TEST_F(Autoplay_Test, SteersOnlyOutsideTheDeadBand) {
  struct Case {
    float dx, dy, target_speed;
    int left, right, up, down;
  };
  // Sideways, 1.5 is inside the dead band and 2.0 is outside. A target 3 ahead is left to the
  // scrolling at speed 4 but needs up at speed 2; at 7 ahead, up is pressed even at speed 4.
  const Case cases[] = {
      {-1.5f, 0, 4, 0, 0, 0, 0}, {-2.0f, 0, 4, 1, 0, 0, 0}, {2.0f, 0, 4, 0, 1, 0, 0},
      {0, -2.0f, 4, 0, 0, 0, 1}, {0, 3.0f, 4, 0, 0, 0, 0},  // up only when far ahead or slow
      {0, 3.0f, 2, 0, 0, 1, 0},  {0, 7.0f, 4, 0, 0, 1, 0},
  };
  for (const Case &c : cases) {
    Ship().autoplay_target = {c.dx, c.dy, 0.0f};
    // Starts each case afresh; a shorter distance kept from the case before could make this target
    // count as passed.
    Ship().autoplay_distance = FLT_MAX;
    D3DPlayer.target_scroll_speed = c.target_speed;
    // Targets near the ship across are kept unreached by a difference in depth only.
    Ship().position.z = c.dx * c.dx + c.dy * c.dy < 5.0f ? 10.0f : 0.0f;
    ASSERT_EQ(D3DAutoplay.Seek_Waypoint(), 1);
    EXPECT_EQ(D3DAutoplay.left, c.left) << c.dx << "," << c.dy;
    EXPECT_EQ(D3DAutoplay.right, c.right) << c.dx << "," << c.dy;
    EXPECT_EQ(D3DAutoplay.up, c.up) << c.dx << "," << c.dy << " at " << c.target_speed;
    EXPECT_EQ(D3DAutoplay.down, c.down) << c.dx << "," << c.dy;
  }
}

TEST_F(Autoplay_Test, ReachedOrPassedWaypointsLeadToTheNext) {
  Ship().autoplay_target = {0.0f, 1.0f, 0.0f}; // within the arrival distance
  ASSERT_EQ(D3DAutoplay.Seek_Waypoint(), 1);
  EXPECT_EQ(Ship().autoplay_order, 1);
  EXPECT_FLOAT_EQ(Ship().autoplay_target.y, 5.0f);
  EXPECT_EQ(Ship().autoplay_distance, FLT_MAX);
  // Four units short and still closing: not yet; moving away again inside five: reached.
  Ship().position = {0.0f, 1.0f, 0.0f};
  ASSERT_EQ(D3DAutoplay.Seek_Waypoint(), 1);
  EXPECT_EQ(Ship().autoplay_order, 1);
  // The distance is stored squared: from y = 1 to y = 5 is 4 units, hence 16.
  EXPECT_FLOAT_EQ(Ship().autoplay_distance, 16.0f);
  // Now 4.2 short in y and 0.5 off in depth: 17.64 + 0.25 = 17.89, more than the stored 16 yet
  // below 25, so the waypoint counts as passed.
  Ship().position = {0.0f, 0.8f, 0.5f};
  ASSERT_EQ(D3DAutoplay.Seek_Waypoint(), 1);
  EXPECT_EQ(Ship().autoplay_order, 2);
  EXPECT_FLOAT_EQ(Ship().autoplay_target.y, 10.0f);
}

TEST_F(Autoplay_Test, TheEndOfThePathEndsTheShipUnlessAFlyInRuns) {
  // Order 2 is the last waypoint of the path, and the target lies on the ship, so this call runs
  // off the end. During a fly-in the path starts over at order 0 and the ship keeps its energy.
  Ship().autoplay_order = 2;
  Ship().autoplay_target = {0.0f, 0.0f, 0.0f};
  Ship().clone = 1;
  D3DPlayer.players[1].active = 1;
  D3DPlayer.players[1].energy = 10.0f;
  D3DBomber.fly_in = 1;
  ASSERT_EQ(D3DAutoplay.Seek_Waypoint(), 1);
  EXPECT_EQ(Ship().autoplay_path, 40);
  EXPECT_EQ(Ship().autoplay_order, 0);
  EXPECT_FLOAT_EQ(Ship().energy, 40.0f);

  D3DBomber.fly_in = 0;
  // The call above moved the order and the target, so both are put back. Without a fly-in the same
  // arrival takes the ship's energy, its clone flag and the second player with it.
  Ship().autoplay_order = 2;
  Ship().autoplay_target = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(D3DAutoplay.Seek_Waypoint(), 1);
  EXPECT_EQ(Ship().energy, 0.0f);
  EXPECT_EQ(Ship().clone, 0);
  EXPECT_EQ(D3DPlayer.players[1].active, 0);
  EXPECT_EQ(D3DPlayer.players[1].energy, 0.0f);
}

TEST_F(Autoplay_Test, AGameOrAShipNotUnderAttractPlayTurnsItOff) {
  Ship().autoplaying = 0;
  ASSERT_EQ(D3DAutoplay.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DAutoplay.on, 0);
  Ship().autoplaying = 1;
  // The call before cleared the switch, so it has to be set again by hand. With the ship under
  // attract play it stays on, and the ship's target lock is copied over.
  D3DAutoplay.on = 1;
  Ship().red_target_lock = 1;
  ASSERT_EQ(D3DAutoplay.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DAutoplay.on, 1);
  EXPECT_EQ(D3DAutoplay.red_target_lock, 1);
}

} // namespace
