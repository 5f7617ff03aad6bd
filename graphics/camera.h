// The camera: view and projection of the play-field, the four-plane view volume every module asks
// before doing work for an object, and the overhead view in which visibility is a band along the scroll.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

enum { CAMERA_TOP = 0, CAMERA_BOTTOM = 1, CAMERA_LEFT = 2, CAMERA_RIGHT = 3 };

constexpr float CAMERA_FOV = 1.5707964f;
constexpr float CAMERA_NEAR = 1.0f;
constexpr float CAMERA_FAR = 100000000.0f;

class Camera {
public:
  Camera();

  std::uint8_t view_changed = 1;
  Vec3 direction{0, 0, 1}, side{1, 0, 0};
  float fov = CAMERA_FOV, aspect = 1.0f, near_z = CAMERA_NEAR, far_z = CAMERA_FAR;
  Gpu_Matrix view{}, billboard{}, projection{};
  Plane planes[4] = {};
  std::uint8_t overhead = 0;
  Vec3 eye{0, 0, -25}, look_at{0, 0, 1}, up{0, 1, 0};
  // The projection wobble of the last minute of a level.
  float wobble_factor = 1.0f, wobble_angle = 0.0f;

  int One_Time_Init() { return 1; }
  int Cleanup() { return 1; }
  int InitDeviceObjects(Gpu_Device *) { return 1; }
  int RestoreDeviceObjects(Gpu_Device *) { return 1; }
  int InvalidateDeviceObjects() { return 1; }
  int DeleteDeviceObjects() { return 1; }

  void Set_View(const Vec3 &eye, const Vec3 &look_at, const Vec3 &up, bool mark_changed);
  int Set_View_And_Apply(Gpu_Device *device, const Vec3 &eye, const Vec3 &look_at, const Vec3 &up);
  void Set_Projection(float fov, float aspect, float near_z, float far_z);
  int Instantiate_Projection_Matrix(Gpu_Device *device);
  int Set_View_Matrix(const Gpu_Matrix &matrix, Gpu_Device *device);
  void Build_Frustum(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3);
  void Update_Frustum();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int On_Window_Resize(Gpu_Device *device);

  bool Point_Visible(float x, float y, float z) const;
  bool Point_Visible_V(const Vec3 &point) const { return Point_Visible(point.x, point.y, point.z); }
  bool Point_Visible_No_Top(float x, float y, float z) const;
  bool Point_In_View(float x, float y, float z) const;
  bool Behind_Plane(float x, float y, float z) const;
  bool Box_Visible(const Vec3 &box_min, const Vec3 &box_max) const;
  // The box has passed out of the view behind it, down the scroll: the structures count it as gone by.
  bool Box_Behind(const Vec3 &box_min, const Vec3 &box_max) const;
  bool Segment_Visible(float x1, float y1, float z1, float x2, float y2, float z2) const;

private:
  float Plane_Value(int plane, float x, float y, float z) const { return Plane_Dot_Coord(planes[plane], {x, y, z}); }
  bool Inside(float x, float y, float z) const;
  bool In_Band(float y) const;
};

extern Camera D3DCamera;
