// The zoom places the camera over the scroll line: it follows ship 0 across the field at a fifth of its
// offset, keeps its distance from the ships' depth, and builds the overhead view.
#include "graphics/camera.h"
#include "graphics/zoom.h"
#include "graphics_support.h"
#include "player/player.h"
#include "world/warp.h"

namespace {

constexpr float kZoom_Frame = 1.0f / 60.0f;

class Zoom_Test : public Graphics_Test {
protected:
  // Runs frames of the given length from a camera at (x, depth), returning the last view.
  Zoom::View Run(Zoom &zoom, int frames, float &x, float &depth, float ship_x, float ship_depth,
                 float dt = kZoom_Frame) {
    Zoom::View v{};
    for (int i = 0; i < frames; ++i) {
      v = zoom.Step(x, depth, 100.0f, ship_x, ship_depth, false, dt);
      x = v.look_at.x;
      depth = v.eye.z;
    }
    return v;
  }
};

TEST_F(Zoom_Test, AStartPlacesTheCameraForOneFrameThenItRidesTheScrollLine) {
  Zoom zoom;
  ASSERT_EQ(zoom.Start(4.0f, 0.0f, -25.0f), 1);
  Zoom::View v = zoom.Step(0.0f, -60.0f, 100.0f, 0.0f, 0.0f, false, kZoom_Frame);
  EXPECT_EQ(zoom.requested, 0);
  EXPECT_FLOAT_EQ(zoom.rest_depth, -25.0f);
  EXPECT_FLOAT_EQ(v.eye.y, 0.0f); // the start's y, this frame only
  EXPECT_FLOAT_EQ(v.eye.x, 4.0f - 3.0f * kZoom_Frame);
  // From the start's depth, not the -60 it was at, towards 27.5 in front of the ship.
  EXPECT_FLOAT_EQ(v.eye.z, -25.0f - 0.25f * 20.0f * kZoom_Frame);
  EXPECT_FLOAT_EQ(v.look_at.z, v.eye.z + 20.0f);
  EXPECT_FLOAT_EQ(v.look_at.y, v.eye.y);
  v = zoom.Step(v.look_at.x, v.eye.z, 100.0f, 0.0f, 0.0f, false, kZoom_Frame);
  EXPECT_FLOAT_EQ(v.eye.y, 100.0f);
  EXPECT_FLOAT_EQ(v.look_at.y, 100.0f);
  ASSERT_EQ(zoom.Reset(), 1);
  EXPECT_EQ(zoom.state, 2);
  EXPECT_FLOAT_EQ(zoom.timer, 0.0f);
}

TEST_F(Zoom_Test, TheViewFollowsTheShipAcrossToAFifthOfItsOffsetAndStops) {
  Zoom zoom;
  float x = 0.0f, depth = -27.5f;
  Run(zoom, 20, x, depth, 10.0f, 0.0f);
  EXPECT_NEAR(x, 1.0f, 1e-4f); // 3 units a second
  Run(zoom, 200, x, depth, 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(x, 2.0f);
  // A slow frame moves it no further than a thirtieth of a second would.
  Run(zoom, 1, x, depth, -10.0f, 0.0f, 0.5f);
  EXPECT_NEAR(x, 1.9f, 1e-5f);
}

TEST_F(Zoom_Test, TheDepthKeepsItsDistanceFromTheShips) {
  struct Case {
    float depth, ship_depth, after_one_frame, settled;
  };
  const Case cases[] = {
      // Far enough behind: eases towards 27.5 in front of the ship.
      {-25.0f, 0.0f, -25.0f - 0.25f * 20.0f * kZoom_Frame, -27.5f},
      {-40.0f, 0.0f, -40.0f + 1.25f * 20.0f * kZoom_Frame, -27.5f},
      // Closer than 24: first jumps back to 24, then eases on.
      {-25.0f, -5.0f, -29.0f - 0.35f * 20.0f * kZoom_Frame, -32.5f},
      // Never further out than -77.5, even for the jump.
      {-25.0f, -60.0f, -77.5f, -77.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " ship " + std::to_string(c.ship_depth));
    Zoom zoom;
    float x = 0.0f, depth = c.depth;
    Run(zoom, 1, x, depth, 0.0f, c.ship_depth);
    EXPECT_NEAR(depth, c.after_one_frame, 1e-4f);
    Run(zoom, 600, x, depth, 0.0f, c.ship_depth);
    EXPECT_NEAR(depth, c.settled, 1e-3f);
    EXPECT_FLOAT_EQ(zoom.eye_depth, depth);
  }
}

TEST_F(Zoom_Test, TheOverheadViewLooksUpTheScrollFromBehindTheShip) {
  Zoom zoom;
  Zoom::View v = zoom.Step(0.0f, -27.5f, 100.0f, 6.0f, 0.0f, true, kZoom_Frame);
  EXPECT_FLOAT_EQ(v.eye.x, 6.0f);
  EXPECT_FLOAT_EQ(v.eye.y, 75.0f);
  EXPECT_FLOAT_EQ(v.eye.z, -9.0f);
  EXPECT_FLOAT_EQ(v.look_at.x, 6.0f);
  EXPECT_FLOAT_EQ(v.look_at.y, 120.0f);
  EXPECT_FLOAT_EQ(v.look_at.z, -7.0f);
}

TEST_F(Zoom_Test, EachFrameMovesTheCameraWithTheScrollAndIgnoresAShipOutOfPlay) {
  // A ship out of play is left wherever it drifted: it must not pull the camera out of the field.
  D3DPlayer.players[0].active = 0;
  D3DPlayer.players[0].position = {0.0f, 310.0f, -75.0f};
  D3DCamera.Set_View({0, 0, -27.5f}, {0, 0, -7.5f}, {0, 1, 0}, false);
  D3DWarp.distance = 250.0f;
  ASSERT_EQ(D3DZoom.Frame_Move(nullptr, kZoom_Frame), 1);
  EXPECT_EQ(D3DCamera.view_changed, 1);
  EXPECT_FLOAT_EQ(D3DCamera.eye.y, 250.0f);
  EXPECT_FLOAT_EQ(D3DCamera.look_at.y, 250.0f);
  EXPECT_FLOAT_EQ(D3DCamera.eye.z, -27.5f);
  EXPECT_FLOAT_EQ(D3DCamera.look_at.z, -7.5f);
  // The structures under the scroll line are in view; the ones the scroll left behind are not.
  D3DCamera.Update_Frustum();
  EXPECT_TRUE(D3DCamera.Point_In_View(0.0f, 250.0f, 9.0f));
  EXPECT_TRUE(D3DCamera.Behind_Plane(0.0f, 50.0f, 9.0f));

  // A ship in play sets the depth.
  D3DPlayer.players[0].active = 1;
  D3DPlayer.players[0].position = {0.0f, 250.0f, -20.0f};
  ASSERT_EQ(D3DZoom.Frame_Move(nullptr, kZoom_Frame), 1);
  EXPECT_FLOAT_EQ(D3DCamera.eye.z, -44.0f - 3.5f * 0.1f * 20.0f * kZoom_Frame);
}

} // namespace
