// Camera visibility against points and boxes, in the normal and the overhead view, and the projection
// wobble of a level's last minute.
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics_support.h"
#include "world/warp.h"

namespace {

class Camera_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    camera_.Set_View({0, 0, -25}, {0, 0, 1}, {0, 1, 0}, true);
    D3DWarp.distance = 100.0f;
    camera_.Update_Frustum();
  }
  Camera camera_;
};

TEST_F(Camera_Test, StartValuesGiveAViewAlongZWithTheVolumeAroundTheOrigin) {
  Camera fresh;
  EXPECT_EQ(fresh.view_changed, 1);
  EXPECT_FLOAT_EQ(fresh.eye.z, -25.0f);
  EXPECT_TRUE(fresh.Point_In_View(0, 0, 0));
  EXPECT_TRUE(fresh.Point_In_View(30, 25, 0));
  EXPECT_FALSE(fresh.Point_In_View(32, 0, 0));
  EXPECT_FALSE(fresh.Point_In_View(0, -27, 0));
  // The billboard matrix undoes the view's turn but not its position.
  EXPECT_FLOAT_EQ(fresh.billboard.m[3][2], 0.0f);
  EXPECT_FLOAT_EQ(fresh.billboard.m[0][0], 1.0f);
}

TEST_F(Camera_Test, OverheadViewIsABandAlongTheScroll) {
  camera_.overhead = 1;
  const struct {
    float y;
    bool visible;
  } cases[] = {{100.0f - 49.9f, true}, {100.0f - 50.0f, false}, {100.0f + 129.9f, true}, {100.0f + 130.0f, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(camera_.Point_Visible(500, c.y, 0), c.visible) << c.y; // x does not matter overhead
    EXPECT_EQ(camera_.Point_Visible_No_Top(0, c.y, 0), c.y > 50.0f) << c.y;
  }
  // Gone by behind: the box's top has fallen 50 units below the scroll line, wherever the planes are.
  EXPECT_FALSE(camera_.Box_Behind({500, 0, 0}, {501, 100.0f - 49.9f, 0}));
  EXPECT_TRUE(camera_.Box_Behind({500, 0, 0}, {501, 100.0f - 50.0f, 0}));
  // The planes still answer the questions that ignore the mode.
  EXPECT_TRUE(camera_.Behind_Plane(0, 100.0f - 20.0f - 3 * 15.35f - 60.0f, -5));
  EXPECT_FALSE(camera_.Point_In_View(500, 100, 0));
}

TEST_F(Camera_Test, BoxesAreOutOnlyWhenBothCornersLeaveOnePlane) {
  // The left plane runs through the eye and x = -25 - 15.35 at z = -5.
  EXPECT_TRUE(camera_.Box_Visible({-300, 95, 10}, {0, 96, 11}));     // straddles the left plane
  EXPECT_FALSE(camera_.Box_Visible({-300, 95, 10}, {-200, 96, 11})); // wholly left
  EXPECT_FALSE(camera_.Box_Visible({0, 900, 10}, {1, 901, 11}));     // wholly above
  EXPECT_TRUE(camera_.Segment_Visible(-300, 100, 10, 300, 100, 10));
  EXPECT_FALSE(camera_.Segment_Visible(-300, 100, 10, -250, 100, 10));
  EXPECT_TRUE(camera_.Point_Visible(0, 100, 0));
  EXPECT_FALSE(camera_.Point_Visible_No_Top(-300, 100, 0));
  EXPECT_TRUE(camera_.Point_Visible_No_Top(0, 10000, 0)); // nothing is cut for being beyond the top
  // Behind the view only when both corners lie below the bottom plane.
  EXPECT_TRUE(camera_.Box_Behind({0, -200, 0}, {1, -199, 1}));
  EXPECT_FALSE(camera_.Box_Behind({0, -200, 0}, {1, 100, 1}));
  EXPECT_FALSE(camera_.Box_Behind({0, 95, 0}, {1, 96, 1}));
}

TEST_F(Camera_Test, TheLastMinuteWobblesTheProjectionThenItEasesBack) {
  D3DStats.level_clock = 59.0f;
  float lo = 10.0f, hi = -10.0f;
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(camera_.Frame_Move(device_.get(), 0.05f), 1);
    lo = std::min(lo, camera_.aspect);
    hi = std::max(hi, camera_.aspect);
  }
  EXPECT_NEAR(lo, 0.65f, 0.01f);
  EXPECT_NEAR(hi, 1.35f, 0.01f);
  EXPECT_FLOAT_EQ(device_->Get_Transform(GPU_TS_PROJECTION).m[0][0], camera_.projection.m[0][0]);

  D3DStats.level_clock = 1200.0f;
  float start = camera_.wobble_factor;
  camera_.Frame_Move(device_.get(), 0.1f);
  EXPECT_NEAR(std::fabs(camera_.wobble_factor - 1.0f), std::max(0.0f, std::fabs(start - 1.0f) - 0.05f), 1e-5f);
  for (int i = 0; i < 100; ++i) camera_.Frame_Move(device_.get(), 0.1f);
  EXPECT_FLOAT_EQ(camera_.wobble_factor, 1.0f);
  EXPECT_FLOAT_EQ(camera_.wobble_angle, 0.0f);
}

TEST_F(Camera_Test, ViewChangesReachTheDeviceOnTheNextFrame) {
  camera_.Set_View({1, 2, -30}, {1, 2, 0}, {0, 1, 0}, true);
  EXPECT_EQ(camera_.view_changed, 1);
  camera_.Frame_Move(device_.get(), 0.01f);
  EXPECT_EQ(camera_.view_changed, 0);
  EXPECT_FLOAT_EQ(device_->Get_Transform(GPU_TS_VIEW).m[3][2], 30.0f);
  config_.fail_set_transform = true;
  EXPECT_EQ(camera_.Instantiate_Projection_Matrix(device_.get()), 0);
  EXPECT_TRUE(Logged("Camera::Instantiate_Projection_Matrix - SetTransform( D3DTS_PROJECTION) FAILED"));
}

} // namespace
