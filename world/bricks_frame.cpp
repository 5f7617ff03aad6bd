// The per-frame walk of the bricks: the level change once the play-field is empty, then for every
// brick its world matrix and box, the check against the camera's view, the collision table entry
// and its drawing. The remaining behaviours (motion, lights, release of aliens, collisions,
// accessories) join the walk in the same order as their modules land.
#include "world/bricks.h"

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/level_links.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/zones.h"

#include <cmath>

namespace {

// Multiplies degrees into radians: 180 becomes about 3.14159.
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr int kFirst_Globe = 45, kLast_Globe = 50;
constexpr int kRadar_Dish = 164;
constexpr int kGravitron = 134;

// Both ends are included, so types 45 to 50 count as globes. Frame_Move moves these with the
// scroll and exempts them from the view test.
bool Is_Globe(int type) { return type >= kFirst_Globe && type <= kLast_Globe; }

} // namespace

void Bricks::World_Transform(Brick_Record &b) {
  // A spinning or deflector brick asks for rotation even at angle 0; any other brick does so only
  // when its angle is not zero.
  const int rotate = b.spin || b.deflector || b.rotation_angle != 0.0f;
  R3AVuzi.Build_World_Matrix(&b.world_matrix, b.scale.x, b.scale.y, b.scale.z, rotate, b.rotation_axis.x,
                             b.rotation_axis.y, b.rotation_axis.z, b.rotation_angle * kDegrees, b.position.x,
                             b.position.y, b.position.z);
  // Starts inside out, so the first transformed corner replaces both limits on every axis.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i pick min or max per axis, which covers all eight corners: i = 5
    // (binary 101) gives max x, min y, max z. All eight are needed because rotation can make any
    // of them the extreme one.
    const Vec3 corner{(i & 1) ? b.mesh_max.x : b.mesh_min.x, (i & 2) ? b.mesh_max.y : b.mesh_min.y,
                      (i & 4) ? b.mesh_max.z : b.mesh_min.z};
    const Vec3 w = Vec3_Transform_Coord(corner, b.world_matrix);
    lo = Vec3{std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z)};
    hi = Vec3{std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z)};
  }
  b.world_min = lo;
  b.world_max = hi;
}

int Bricks::Check_For_New_Zone() {
  Level_Links &links = D3DLevel_Links;
  // Returns success without changing anything while bricks remain or the statistics are showing or
  // pending, so the level change waits for both.
  if (num_bricks > 0 || links.Stats_Showing_Or_Pending()) return 1;
  meltdown_effects = 0;
  if (links.Attract_Play()) {
    if (!D3DMap.Select_Random_Map()) {
      D3DError_Log.Error_Printf("Bricks::Check_For_New_Zone - D3DMap.Select_Random_Map FAILED");
      return 0;
    }
    if (links.collision_reset) links.collision_reset();
    if (!D3DAutoplay.Start_Play()) {
      D3DError_Log.Error_Printf("Bricks::Check_For_New_Zone - D3DAutoplay.Start_Play FAILED");
      return 0;
    }
  } else {
    // Normal play steps to the next map. Attract play has had its map selected above, and both
    // paths then build the zone from map_number.
    D3DMap.map_number += 1;
  }
  if (!D3DZones.New(D3DMap.map_number)) {
    D3DError_Log.Error_Printf("Bricks::Check_For_New_Zone - D3DZones.New FAILED");
    return 0;
  }
  return 1;
}

int Bricks::Render(Brick_Record &b) {
  // The queue keeps pointers into the record: the reservoir stays put until the frame is drawn.
  const std::uint8_t shadow = b.shadow && D3DSettings.record.shadows ? 1 : 0;
  D3DRender.Enqueue_Mesh_Material(b.type, D3DMesh.GetMesh(b.type), &b.world_matrix, b.position.x, b.position.y,
                                  b.position.z, &b.world_min, &b.world_max, 0, &b.material_1, shadow, 1, 1, nullptr,
                                  D3DGlobals.near_plane, D3DGlobals.far_plane);
  return 1;
}

// Returns 0 at the first failure, leaving the rest of the list unwalked and the totals after the
// loop not updated.
int Bricks::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Bricks::Frame_Move");
  Level_Links &links = D3DLevel_Links;
  if (!Check_For_New_Zone()) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Check For New Zone FAILED");
    return 0;
  }
  // The loop only ever sets or increases these, so each frame must start them from zero.
  antiwarp = 0;
  antiwarp_count = 0;
  gravitron = 0;
  above = below = 0;
  view_count = 0;
  // Empties the collision table before the walk refills it with this frame's visible bricks; the
  // hook is optional.
  if (links.collision_reset) links.collision_reset();
  const float scroll = D3DWarp.distance;
  int radar_dishes = 0;

  Brick_Record *next = nullptr;
  for (Brick_Record *b = head; b; b = next) {
    // Taken before the body runs, because Dequeue_Brick may take b out of the list.
    next = b->next;
    // Keeps a globe at a fixed offset from the scroll: spawned at y 30 with the scroll at 100, it
    // sits at 130. This must precede World_Transform, which builds the matrix and box from
    // position.
    if (Is_Globe(b->type)) b->position = Vec3{b->spawn_position.x, scroll + b->spawn_position.y, b->spawn_position.z};
    World_Transform(*b);
    if (b->type == kRadar_Dish) radar_dishes += 1;
    // Counted before the in_use and view tests, so hidden and departing bricks matter too. A brick
    // exactly at the scroll distance counts as below.
    if (b->position.y > scroll)
      above = 1;
    else
      below = 1;
    if (!b->in_use) {
      if (!Dequeue_Brick(b)) return 0;
      continue;
    }
    if (!Is_Globe(b->type) && !links.Box_Visible(b->world_min, b->world_max)) {
      b->on_screen = 0;
      if (!Remove_Accessories(b)) {
        D3DError_Log.Error_Printf("Bricks::Frame Move - Remove_Accessories FAILED");
        return 0;
      }
      // Counts bricks that are out of view and behind, not the ones being drawn.
      if (links.Box_Behind(b->world_min, b->world_max)) view_count += 1;
      continue;
    }
    b->on_screen = 1;
    if (b->type == kGravitron) gravitron = 1;
    // Only a brick in view takes part, up to 20 units ahead of the scroll: at scroll 100, y 120
    // counts and y 121 does not.
    if (b->antiwarp && !D3DBomber.fly_in && scroll + 20.0f >= b->position.y) {
      antiwarp = 1;
      antiwarp_count += 1;
    }
    if (links.collision_spawn_brick && !links.collision_spawn_brick(b->unique_id, b->world_matrix, b->type, b->position,
                                                                    b->world_min, b->world_max, b->collision_byte)) {
      D3DError_Log.Error_Printf("Bricks::Frame Move - D3DCollision.Spawn Brick FAILED");
      return 0;
    }
    if (!Render(*b)) {
      D3DError_Log.Error_Printf("Bricks::Frame_Move - Render FAILED");
      return 0;
    }
  }
  if (antiwarp_count == 0) antiwarp = 0;
  // Never below 1: no dishes give 1, two give 11. Dishes out of view are included.
  radar = 5.0f * static_cast<float>(radar_dishes) + 1.0f;
  // An eighth per power cube, clamped to 0 to 1 below: 4 cubes give 0.5, and 8 or more give 1. The
  // overhead camera ignores the cubes and uses 1.
  float factor = static_cast<float>(num_power_cubes) * 0.125f;
  speed_factor = D3DCamera.overhead ? 1.0f : factor < 0.0f ? 0.0f : factor > 1.0f ? 1.0f : factor;
  return 1;
}
