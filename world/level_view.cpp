#include "world/level_view.h"

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "world/warp.h"

Level_View D3DLevel_View;

int Level_View_Mesh_Box(int mesh, Vec3 &box_min, Vec3 &box_max) {
  return D3DMesh.Get_Bounding_Box(mesh, &box_min, &box_max);
}

int Level_View_Box_Visible(const Vec3 &box_min, const Vec3 &box_max) {
  return D3DCamera.Box_Visible(box_min, box_max) ? 1 : 0;
}

int Level_View_Box_Behind(const Vec3 &box_min, const Vec3 &box_max) {
  // The overhead view sees a band along the scroll; it starts 50 units below the scroll line.
  if (D3DCamera.overhead) return box_max.y - D3DWarp.distance <= -50.0f ? 1 : 0;
  return D3DCamera.Behind_Plane(box_min.x, box_min.y, box_min.z) &&
                 D3DCamera.Behind_Plane(box_max.x, box_max.y, box_max.z)
             ? 1
             : 0;
}
