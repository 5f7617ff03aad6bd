#include "world/level_links.h"

#include "world/warp.h"
#include "world/zones.h"

Level_Links D3DLevel_Links;

namespace {
// The play-field that the camera frames at z = 0 reaches this far either side of the scroll line.
constexpr float kView_Half_Height = 26.0f;
} // namespace

int Level_Links::Mesh_Bounding_Box(int mesh, Vec3 &box_min, Vec3 &box_max) const {
  if (mesh_bounding_box) return mesh_bounding_box(mesh, box_min, box_max);
  if (mesh < 0 || mesh >= LEVEL_TYPE_COUNT) return 0;
  box_min = Vec3{-1.0f, -1.0f, -1.0f};
  box_max = Vec3{1.0f, 1.0f, 1.0f};
  return 1;
}

int Level_Links::Default_Box_Visible(const Vec3 &box_min, const Vec3 &box_max) {
  const float reach = kView_Half_Height + D3DZones.view_margin;
  const float d = D3DWarp.scroll_distance;
  return box_max.y >= d - reach && box_min.y <= d + reach && box_max.z > D3DLevel_Links.camera_z ? 1 : 0;
}

int Level_Links::Box_Visible(const Vec3 &box_min, const Vec3 &box_max) const {
  return box_visible ? box_visible(box_min, box_max) : Default_Box_Visible(box_min, box_max);
}

bool Level_Links::Box_Behind(const Vec3 &, const Vec3 &box_max) const {
  return box_max.y < D3DWarp.scroll_distance - kView_Half_Height - D3DZones.view_margin;
}
