// Waypoint paths: switches that flip only after aliens have left them alone, and the points that
// aliens and attract play are sent to.
#include "level_fixture.h"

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

// The nearest node of a path or of any, and the highest node of a path below a height (path 3 lies at
// y 0, 10, 20, 30; path 7 at 100 and 101).
TEST_F(Waypoints_Test, NearestNodeAndTheHighestNodeBelowAHeight) {
  struct Below {
    int path;
    float height;
    bool found;
    float y;
  } below[] = {{3, 25.0f, true, 20.0f}, {3, 20.0f, true, 10.0f},   {3, 1000.0f, true, 30.0f}, {3, 0.0f, false, 0.0f},
               {3, -5.0f, false, 0.0f}, {7, 100.5f, true, 100.0f}, {50, 500.0f, false, 0.0f}};
  for (const Below &c : below) {
    bool found = !c.found;
    const Vec3 at = D3DWaypoints.Grab_Waypoint_Below(c.path, c.height, &found);
    EXPECT_EQ(found, c.found) << c.path << " below " << c.height;
    EXPECT_FLOAT_EQ(at.y, c.y) << c.path << " below " << c.height;
  }
  const Waypoint *any = D3DWaypoints.Nearest_Node(Vec3{0.0f, 90.0f, 0.0f}, -1);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->path, 7);
  const Waypoint *on_3 = D3DWaypoints.Nearest_Node(Vec3{0.0f, 90.0f, 0.0f}, 3);
  ASSERT_NE(on_3, nullptr);
  EXPECT_EQ(on_3->order, 3);
  EXPECT_EQ(D3DWaypoints.Nearest_Node(Vec3{}, 12), nullptr);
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
