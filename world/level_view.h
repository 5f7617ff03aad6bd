// How the level modules see a model's box and the camera's view: the mesh library's boxes and the camera's
// view volume, asked through one place so that a test can stand in its own boxes and view. Every answer
// starts as the real module's; Reset puts them back.
#pragma once
#include "platform/maths.h"

int Level_View_Mesh_Box(int mesh, Vec3 &box_min, Vec3 &box_max);
int Level_View_Box_Visible(const Vec3 &box_min, const Vec3 &box_max);
// The box has passed out of the camera's view behind it, down the scroll.
int Level_View_Box_Behind(const Vec3 &box_min, const Vec3 &box_max);

struct Level_View {
  int (*mesh_bounding_box)(int mesh, Vec3 &box_min, Vec3 &box_max) = &Level_View_Mesh_Box;
  int (*box_visible)(const Vec3 &box_min, const Vec3 &box_max) = &Level_View_Box_Visible;
  int (*box_behind)(const Vec3 &box_min, const Vec3 &box_max) = &Level_View_Box_Behind;

  int Mesh_Bounding_Box(int mesh, Vec3 &box_min, Vec3 &box_max) const {
    return mesh_bounding_box(mesh, box_min, box_max);
  }
  int Box_Visible(const Vec3 &box_min, const Vec3 &box_max) const { return box_visible(box_min, box_max); }
  bool Box_Behind(const Vec3 &box_min, const Vec3 &box_max) const { return box_behind(box_min, box_max) != 0; }
  void Reset() { *this = Level_View(); }
};

extern Level_View D3DLevel_View;
