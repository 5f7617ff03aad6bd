/*
 * Holds the camera's view and projection and decides what is in sight. Setting a view works out
 * its matrices and can raise view_changed; Frame_Move rebuilds the four bounding planes, sends a
 * changed view to the device and makes the picture wobble while the level clock is under 60
 * seconds. The visibility tests read those planes, so their answers hold for the eye and scroll
 * distance of the last rebuild. With overhead set, some of them compare only the height above the
 * scroll line instead.
 */
#include "graphics/camera.h"

#include "graphics/freakout.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/settings.h"

#include <cmath>

Camera D3DCamera;

namespace {

// Height of a point above the scroll line, for the overhead band test.
float Band_Height(float y) { return y - Game_State::Scroll_Distance(); }

} // namespace

Camera::Camera() {
  Set_View(eye, look_at, up, true);
  Set_Projection(CAMERA_FOV, 1.0f, CAMERA_NEAR, CAMERA_FAR);
  Build_Frustum({-31, 26, 0}, {31, 26, 0}, {-31, -26, 0}, {31, -26, 0});
}

void Camera::Set_View(const Vec3 &new_eye, const Vec3 &new_look_at, const Vec3 &new_up, bool mark_changed) {
  eye = new_eye;
  look_at = new_look_at;
  up = new_up;
  direction = Vec3_Normalize(Vec3_Subtract(look_at, eye));
  side = Vec3_Cross(direction, up);
  view = Mat_Look_At_LH(eye, look_at, up);
  // The inverse of the view turns a flat sprite to face the camera. Its translation is cleared
  // below so that only the turn remains, and a view that cannot be inverted gives no turn at all.
  if (!Mat_Inverse(view, billboard)) billboard = Mat_Identity();
  billboard.m[3][0] = billboard.m[3][1] = billboard.m[3][2] = 0.0f;
  view_changed = mark_changed ? 1 : 0;
}

int Camera::Set_View_And_Apply(Gpu_Device *device, const Vec3 &new_eye, const Vec3 &new_look_at, const Vec3 &new_up) {
  Set_View(new_eye, new_look_at, new_up, true);
  // The view goes out right here, so Frame_Move need not send it again.
  view_changed = 0;
  if (device && Gpu_Failed(device->Set_Transform(GPU_TS_VIEW, view))) return 0;
  return 1;
}

void Camera::Set_Projection(float new_fov, float new_aspect, float new_near, float new_far) {
  fov = new_fov;
  aspect = new_aspect;
  near_z = new_near;
  far_z = new_far;
  projection = Mat_Perspective_Fov_LH(fov, aspect, near_z, far_z);
}

int Camera::Instantiate_Projection_Matrix(Gpu_Device *device) {
  if (!device) return 1;
  if (Gpu_Failed(device->Set_Transform(GPU_TS_PROJECTION, projection))) {
    D3DError_Log.Error_Printf("Camera::Instantiate_Projection_Matrix - SetTransform( D3DTS_PROJECTION) FAILED");
    return 0;
  }
  return 1;
}

// Replaces the view matrix alone: eye, direction and billboard keep the values of the last
// Set_View, and the planes are still built from that eye.
int Camera::Set_View_Matrix(const Gpu_Matrix &matrix, Gpu_Device *device) {
  view = matrix;
  if (device && Gpu_Failed(device->Set_Transform(GPU_TS_VIEW, view))) {
    D3DError_Log.Error_Printf("Camera::Set_View_Matrix - SetTransform FAILED");
    return 0;
  }
  return 1;
}

// The corners come as top left, top right, bottom left, bottom right. Opposite planes are wound
// the same way, so the inside has opposite signs: at most 0 for top and right, at least 0 for
// bottom and left.
void Camera::Build_Frustum(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3) {
  planes[CAMERA_TOP] = Plane_From_Points(eye, p0, p1);
  planes[CAMERA_BOTTOM] = Plane_From_Points(eye, p2, p3);
  planes[CAMERA_LEFT] = Plane_From_Points(eye, p0, p2);
  planes[CAMERA_RIGHT] = Plane_From_Points(eye, p1, p3);
}

// The window follows the eye sideways but the scroll line up and down. With a margin of 18 it
// reaches 25 + 18 = 43 units to each side of the eye and 20 + 3 x 18 = 74 above and below the
// scroll line.
void Camera::Update_Frustum() {
  float m = D3DFreakout.active && D3DFreakout.phase == 1 ? 18.0f : Game_State::View_Margin();
  float s = Game_State::Scroll_Distance();
  float left = eye.x - 25.0f - m, right = eye.x + m + 25.0f;
  float top = s + 3.0f * m + 20.0f, bottom = s - 20.0f - 3.0f * m, z = eye.z + 20.0f;
  Build_Frustum({left, top, z}, {right, top, z}, {left, bottom, z}, {right, bottom, z});
}

int Camera::Frame_Move(Gpu_Device *device, float frame_time) {
  // This one's way-out line has always carried a stray question mark; log readers look for it.
  TRACE_METHOD_EXIT("Camera::Frame_Move", "?Exit  ");
  Update_Frustum();
  if (view_changed) {
    if (device) device->Set_Transform(GPU_TS_VIEW, view);
    view_changed = 0;
  }
  if (!Game_State::Attract_Play() && !Game_State::Finale_Running() && !Game_State::Training() &&
      Game_State::Level_Clock() < 60.0f) {
    // At 45 degrees a second one full swing lasts 8 seconds, and the factor runs between 0.65 and
    // 1.35.
    wobble_angle += 45.0f * frame_time;
    wobble_factor = 1.0f + 0.35f * std::sin(wobble_angle * kDegrees);
  } else if (wobble_factor == 1.0f) {
    // At rest there is no new projection to send; zeroing the angle lets the next wobble start
    // from a factor of 1 without a jump.
    wobble_angle = 0.0f;
    return 1;
  } else if (wobble_factor > 1.0f) {
    // Eases back at 0.5 a second, so 1.35 takes 0.7 seconds. The clamp lands on exactly 1.0, which
    // the equality test above relies on to end the easing.
    wobble_factor = std::fmax(1.0f, wobble_factor - 0.5f * frame_time);
  } else {
    wobble_factor = std::fmin(1.0f, wobble_factor + 0.5f * frame_time);
  }
  Set_Projection(CAMERA_FOV, wobble_factor, CAMERA_NEAR, CAMERA_FAR);
  if (device) device->Set_Transform(GPU_TS_PROJECTION, projection);
  return 1;
}

// Sends both matrices afresh, with the projection free of wobble; if a wobble is running, the next
// Frame_Move puts it back.
int Camera::On_Window_Resize(Gpu_Device *device) {
  TRACE_METHOD("Camera::On_Window_Resize");
  if (device) device->Set_Transform(GPU_TS_VIEW, view);
  Set_Projection(CAMERA_FOV, 1.0f, CAMERA_NEAR, CAMERA_FAR);
  if (device) device->Set_Transform(GPU_TS_PROJECTION, projection);
  view_changed = 0;
  return 1;
}

bool Camera::Inside(float x, float y, float z) const {
  return Plane_Value(CAMERA_TOP, x, y, z) <= 0.0f && Plane_Value(CAMERA_BOTTOM, x, y, z) >= 0.0f &&
         Plane_Value(CAMERA_LEFT, x, y, z) >= 0.0f && Plane_Value(CAMERA_RIGHT, x, y, z) <= 0.0f;
}

bool Camera::In_Band(float y) const {
  float h = Band_Height(y);
  return h > -50.0f && h < D3DSettings.record.render_distance;
}

bool Camera::Point_Visible(float x, float y, float z) const { return overhead ? In_Band(y) : Inside(x, y, z); }

// Also accepts points still above the picture: the top plane and, overhead, the render distance
// are left out.
bool Camera::Point_Visible_No_Top(float x, float y, float z) const {
  if (overhead) return Band_Height(y) > -50.0f;
  return Plane_Value(CAMERA_BOTTOM, x, y, z) >= 0.0f && Plane_Value(CAMERA_RIGHT, x, y, z) <= 0.0f &&
         Plane_Value(CAMERA_LEFT, x, y, z) >= 0.0f;
}

// Tests the planes even when overhead is set, unlike Point_Visible.
bool Camera::Point_In_View(float x, float y, float z) const { return Inside(x, y, z); }

bool Camera::Behind_Plane(float x, float y, float z) const { return Plane_Value(CAMERA_BOTTOM, x, y, z) < 0.0f; }

bool Camera::Box_Visible(const Vec3 &lo, const Vec3 &hi) const {
  if (overhead) return Band_Height(hi.y) > -50.0f && Band_Height(lo.y) < D3DSettings.record.render_distance;
  // A box is out only when both extreme corners lie outside the same plane.
  if (Plane_Value(CAMERA_TOP, lo.x, lo.y, lo.z) > 0.0f && Plane_Value(CAMERA_TOP, hi.x, hi.y, hi.z) > 0.0f)
    return false;
  if (Plane_Value(CAMERA_BOTTOM, lo.x, lo.y, lo.z) < 0.0f && Plane_Value(CAMERA_BOTTOM, hi.x, hi.y, hi.z) < 0.0f)
    return false;
  if (Plane_Value(CAMERA_LEFT, lo.x, lo.y, lo.z) < 0.0f && Plane_Value(CAMERA_LEFT, hi.x, hi.y, hi.z) < 0.0f)
    return false;
  if (Plane_Value(CAMERA_RIGHT, lo.x, lo.y, lo.z) > 0.0f && Plane_Value(CAMERA_RIGHT, hi.x, hi.y, hi.z) > 0.0f)
    return false;
  return true;
}

bool Camera::Box_Behind(const Vec3 &lo, const Vec3 &hi) const {
  // The overhead view sees a band along the scroll; it starts 50 units below the scroll line.
  if (overhead) return Band_Height(hi.y) <= -50.0f;
  // Both corners must be outside the bottom plane, so a box that straddles it is not behind yet.
  return Behind_Plane(lo.x, lo.y, lo.z) && Behind_Plane(hi.x, hi.y, hi.z);
}

bool Camera::Segment_Visible(float x1, float y1, float z1, float x2, float y2, float z2) const {
  // The overhead test takes the first point as the lower end and the second as the upper one.
  // Heights of -60 then -40 pass the lower limit, but -40 then -60 do not.
  if (overhead) return Band_Height(y2) > -50.0f && Band_Height(y1) < D3DSettings.record.render_distance;
  return Box_Visible({x1, y1, z1}, {x2, y2, z2});
}
