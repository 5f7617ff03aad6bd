// Waypoint paths: switches that flip only after aliens have left them alone, and the points that
// aliens and attract play are sent to.
#include "level_fixture.h"

#include "player/rewind.h"

#include <cmath>
#include <string>

namespace {

class Waypoints_Test : public Level_Test {
protected:
  // Path 3 of four points; point 1 is a switch onto point 0 of path 7 (two points).
  void SetUp() override {
    Level_Test::SetUp();
    Level_Contents c = Small_Level(0);
    c.waypoints.clear();
    for (int i = 0; i < 4; ++i)
      c.waypoints.push_back(Make_Waypoint(3, i, 10.0f * static_cast<float>(i)));
    c.waypoints[1].branch_path = 7;
    c.waypoints[1].branch_order = 0;
    for (int i = 0; i < 2; ++i)
      c.waypoints.push_back(Make_Waypoint(7, i, 100.0f + static_cast<float>(i)));
    Write_Level(0, c);
    ASSERT_EQ(D3DWaypoints.Load(0), 1);
  }
};

// A point that is not at a number would send every alien on its path to NaN; the path must stay whole, so
// the point is mended onto the path's point before it, with a log line.
TEST_F(Waypoints_Test, APointThatIsNotAtANumberTakesThePlaceOfThePointBeforeIt) {
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    int spoilt; // index in the file
    Level_Vec3 at;
    float want_y; // where the point ends up
  } cases[] = {
      {2, {nan, 20.0f, 0.0f}, 10.0f},
      {2, {0.0f, inf, 0.0f}, 10.0f},
      {3, {0.0f, 30.0f, -inf}, 20.0f},
      {0, {nan, nan, nan}, 0.0f}, // the first point of a path has nothing before it: the origin
  };
  for (const auto &c : cases) {
    Level_Contents level = Small_Level(0);
    level.waypoints.clear();
    for (int i = 0; i < 4; ++i) level.waypoints.push_back(Make_Waypoint(3, i, 10.0f * static_cast<float>(i)));
    level.waypoints[static_cast<std::size_t>(c.spoilt)].position = c.at;
    Write_Level(0, level);
    ASSERT_EQ(D3DWaypoints.Load(0), 1) << c.spoilt;
    ASSERT_EQ(D3DWaypoints.count[3], 4) << "the path keeps every point";
    const Waypoint &w = D3DWaypoints.path[3][c.spoilt];
    EXPECT_TRUE(std::isfinite(w.position.x) && std::isfinite(w.position.y) && std::isfinite(w.position.z));
    EXPECT_FLOAT_EQ(w.position.y, c.want_y) << c.spoilt;
    EXPECT_NE(Scratch_Folder::Log().find("waypoint " + std::to_string(c.spoilt) + " of Classic\\Levels\\0.dat is not at "
                                         "a number"),
              std::string::npos);
  }
}

TEST_F(Waypoints_Test, PathsAreBuiltInOrderWithTheirSwitches) {
  EXPECT_EQ(D3DWaypoints.node_count, 6);
  EXPECT_EQ(D3DWaypoints.count[3], 4);
  EXPECT_EQ(D3DWaypoints.count[7], 2);
  Waypoint *switch_point = &D3DWaypoints.path[3][1];
  EXPECT_GE(switch_point->switch_clock, 0.0f);
  EXPECT_LT(switch_point->switch_clock, 5.0f);
  int point = 1, path = 3;
  Vec3 at{};
  ASSERT_EQ(D3DWaypoints.Grab_Path_Point(point, path, at), 1);
  EXPECT_EQ(path, 3); // switches start off
  EXPECT_FLOAT_EQ(at.y, 10.0f);
  switch_point->switch_on = 1;
  ASSERT_EQ(D3DWaypoints.Grab_Path_Point(point, path, at), 1);
  EXPECT_EQ(path, 7);
  EXPECT_EQ(point, 0);
  EXPECT_FLOAT_EQ(at.y, 10.0f); // the position is the switch's own; the alien goes on from the branch
  point = 9;
  EXPECT_EQ(D3DWaypoints.Grab_Path_Point(point, path, at), 0);
  path = 20;
  point = 0;
  EXPECT_EQ(D3DWaypoints.Grab_Path_Point(point, path, at), 0);
  EXPECT_TRUE(Logged("Waypoints::Grab_Path_Point - INVALID path 20"));
}

TEST_F(Waypoints_Test, TheHighestPointBelowAHeightAndTheNearestNode) {
  struct Case {
    int path;
    float height, y; // y 0 with the zero vector: none
  };
  for (const Case &c : {Case{3, 25.0f, 20.0f}, Case{3, 30.5f, 30.0f}, Case{7, 1000.0f, 101.0f}, Case{3, 0.0f, 0.0f},
                        Case{3, -5.0f, 0.0f}, Case{12, 50.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "path " << c.path << " below " << c.height);
    const Vec3 at = D3DWaypoints.Grab_Waypoint_Below(c.path, c.height);
    EXPECT_FLOAT_EQ(at.y, c.y);
  }
  const Waypoint *any = D3DWaypoints.Nearest_Node({0.0f, 99.0f, 0.0f}, -1);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->path, 7);
  EXPECT_EQ(any->order, 0);
  const Waypoint *own = D3DWaypoints.Nearest_Node({0.0f, 99.0f, 0.0f}, 3);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->order, 3);
  EXPECT_EQ(D3DWaypoints.Nearest_Node({0.0f, 0.0f, 0.0f}, 12), nullptr);
}

TEST_F(Waypoints_Test, ADeathRestartsAtTheLastRestartPointPassedOrWhereTheShipFellWithoutAPath) {
  ASSERT_EQ(D3DRewind.Set_Restart_Point({4.0f, 57.0f, 0.0f}), 1);
  EXPECT_FLOAT_EQ(D3DRewind.Get_Restart_Point().y, 57.0f) << "this level lays no restart path";

  Level_Contents c = Small_Level(1);
  c.waypoints.clear();
  for (int i = 0; i < 3; ++i)
    c.waypoints.push_back(Make_Waypoint(50, i, 40.0f + 100.0f * static_cast<float>(i)));
  Write_Level(1, c);
  ASSERT_EQ(D3DWaypoints.Load(1), 1);
  struct Case {
    float fell_at, restart_y;
  };
  for (const Case &r : {Case{57.0f, 40.0f}, Case{300.0f, 240.0f}, Case{20.0f, 0.0f}}) {
    ASSERT_EQ(D3DRewind.Set_Restart_Point({4.0f, r.fell_at, 0.0f}), 1);
    EXPECT_FLOAT_EQ(D3DRewind.Get_Restart_Point().y, r.restart_y) << "fell at " << r.fell_at;
  }
  ASSERT_EQ(D3DRewind.Reset(), 1);
}

TEST_F(Waypoints_Test, SwitchFlipsOnlyFourSecondsAfterTheLastArrival) {
  Waypoint &w = D3DWaypoints.path[3][1];
  w.switch_clock = 0.5f;
  // An alien arrives every second: the switch never flips.
  for (int second = 0; second < 12; ++second) {
    ASSERT_EQ(D3DWaypoints.Alien_Has_Arrived(3, 1), 1);
    for (int i = 0; i < 10; ++i)
      ASSERT_EQ(D3DWaypoints.Frame_Move(nullptr, 0.1f), 1);
  }
  EXPECT_EQ(w.switch_on, 0);
  // Left alone it flips once the age passes 4 s, and the clock starts again at 5.0..9.9 s.
  int frames = 0;
  while (!w.switch_on && frames < 100) {
    ASSERT_EQ(D3DWaypoints.Frame_Move(nullptr, 0.1f), 1);
    frames += 1;
  }
  // The last arrival was one second before the loop: three more seconds and a frame.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);
  EXPECT_GE(w.switch_clock, 5.0f);
  EXPECT_LE(w.switch_clock, 9.9f);
  EXPECT_EQ(D3DWaypoints.Alien_Has_Arrived(3, 4), 0);
  EXPECT_TRUE(Logged("Waypoints::Alien_Has_Arrived - INVALID order 4 on path 3"));
}

TEST_F(Waypoints_Test, AttractPlayFollowsTheListAndItsSwitches) {
  int order = 2, path = 3;
  Vec3 at{};
  ASSERT_EQ(D3DWaypoints.Next_Waypoint(order, path, at), 1);
  EXPECT_FLOAT_EQ(at.y, 20.0f);
  order = 4;
  EXPECT_EQ(D3DWaypoints.Next_Waypoint(order, path, at), 0);
  // The list nodes hold their own switch state.
  D3DWaypoints.head->next->switch_on = 1;
  order = 1;
  ASSERT_EQ(D3DWaypoints.Next_Waypoint(order, path, at), 1);
  EXPECT_EQ(path, 7);
  EXPECT_EQ(order, 0);
}

} // namespace
