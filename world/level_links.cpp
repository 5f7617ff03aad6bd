/*
 * Answers box questions about mesh bounds and camera view, each from its hook in the shared object
 * when one is set, which bypasses the real modules entirely, and otherwise from the mesh library,
 * the camera and the scroll distance.
 */
#include "world/level_links.h"

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "world/warp.h"

Level_Links D3DLevel_Links;

int Level_Links::Mesh_Bounding_Box(int mesh, Vec3 &box_min, Vec3 &box_max) const {
  if (mesh_bounding_box) return mesh_bounding_box(mesh, box_min, box_max);
  return D3DMesh.Get_Bounding_Box(mesh, &box_min, &box_max);
}

int Level_Links::Box_Visible(const Vec3 &box_min, const Vec3 &box_max) const {
  if (box_visible) return box_visible(box_min, box_max);
  return D3DCamera.Box_Visible(box_min, box_max) ? 1 : 0;
}

// With the overhead view at scroll distance 200, a box whose top y is 150 counts as behind and one
// reaching 151 does not.
bool Level_Links::Box_Behind(const Vec3 &box_min, const Vec3 &box_max) const {
  if (box_behind) return box_behind(box_min, box_max) != 0;
  // The overhead view sees a band along the scroll; it starts 50 units below the scroll line.
  if (D3DCamera.overhead) return box_max.y - D3DWarp.distance <= -50.0f;
  // Both extreme corners must be behind the plane, so a box with either one still in front is
  // kept.
  return D3DCamera.Behind_Plane(box_min.x, box_min.y, box_min.z) &&
         D3DCamera.Behind_Plane(box_max.x, box_max.y, box_max.z);
}
