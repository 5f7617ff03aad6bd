/*
 * Keeps a list of cloud sprites and queues the visible ones for drawing each frame. Spawn checks
 * the kind, fills a record and appends it; Frame_Move then works out brightness, height and
 * visibility from the camera mode and the scroll distance. It leaves stored positions alone and
 * removes nothing, so a hidden cloud stays listed until it is dequeued.
 */
#include "effects/clouds.h"

#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "world/warp.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

Clouds D3DClouds;

namespace {

// In the overhead view a cloud is at full strength within 50 units up the scroll and gone by 650.
constexpr float kFull_Within = 50.0f;
constexpr float kFade_Length = 600.0f;
// The overhead band in which a cloud is drawn without asking the camera.
constexpr float kBand_Ahead = 600.0f;
constexpr float kBand_Behind = 100.0f;
constexpr float kDepth_Scale = 0.1f;

// The comparison is exact: an axis whose x is merely close to 1 does not count.
bool Rides_Scroll(const Cloud &c) { return c.axis.x == 1.0f; }

} // namespace

int Clouds::One_Time_Init() {
  TRACE_METHOD("Clouds::One_Time_Init");
  return 1;
}

int Clouds::Cleanup() {
  TRACE_METHOD("Clouds::Cleanup");
  return Dequeue_All_Clouds();
}

int Clouds::Spawn(const Cloud_Spawn &spawn) {
  const int kind = spawn.kind;
  if (kind < 0 || kind >= CLOUD_KINDS) {
    D3DError_Log.Error_Printf("%s - INVALID kind %d expected 0 .. %d", Here().text, kind, CLOUD_KINDS - 1);
    return 0;
  }
  Cloud c{};
  c.position = spawn.position;
  c.axis = spawn.axis;
  // The spawn's own z scale is ignored; every cloud gets the same thin depth.
  c.scale = {spawn.scale.x, spawn.scale.y, kDepth_Scale};
  c.scale_copy = c.scale;
  c.base_colour = c.colour = last_base_colour = {spawn.colour.red, spawn.colour.green, spawn.colour.blue};
  c.random_angle = static_cast<float>(std::rand() % 360);
  c.carried_1 = spawn.carried_1;
  c.angle = c.angle_copy = spawn.angle;
  c.carried_2 = spawn.carried_2;
  c.kind = kind;
  // The cloud textures must be consecutive and in the order of the kinds.
  c.texture = CLOUD_FIRST_TEXTURE + kind;
  std::copy(std::begin(spawn.further), std::end(spawn.further), std::begin(c.further));
  if (!Enqueue_Cloud(c)) return Fail("Cloud::Spawn - Enqueue_Cloud FAILED");
  return 1;
}

int Clouds::Enqueue_Cloud(const Cloud &cloud) {
  if (!list.Append(cloud)) return Fail("Clouds::Enqueue_Cloud():R3AVuzi.Malloc FAILED");
  return 1;
}

int Clouds::Dequeue_Cloud(Cloud *cloud) {
  if (!cloud) return Fail("Clouds::Dequeue_Cloud NULL cloud");
  list.Remove(cloud);
  return 1;
}

int Clouds::Dequeue_All_Clouds() {
  list.Clear();
  return 1;
}

// Outside the overhead view the colour is not recomputed, so a cloud keeps its last one.
int Clouds::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Clouds::Frame_Move");
  drawn = 0;
  const float scroll = D3DWarp.distance;
  const bool overhead = D3DCamera.overhead != 0;
  for (Cloud *c = list.head; c; c = c->next) {
    if (overhead) {
      float brightness = 1.0f;
      if (!Rides_Scroll(*c)) {
        // A cloud 350 units up the scroll gets (600 - (350 - 50)) / 600 = 0.5.
        const float d = std::clamp(c->position.y - scroll, kFull_Within, kFade_Length);
        brightness = std::clamp((kFade_Length - (d - kFull_Within)) / kFade_Length, 0.0f, 1.0f);
      }
      // Works from base_colour, as dimming the previous frame's colour would compound.
      if (!Colour_Map::Adjust_Brightness(c->base_colour.x, c->base_colour.y, c->base_colour.z, brightness, &c->colour.x,
                                         &c->colour.y, &c->colour.z))
        return Fail("Clouds::Frame_Move - Adjust_Brightness FAILED");
    }
    float y = c->position.y;
    bool show;
    // A lambda, so that the camera is asked only when the cheaper tests have not settled it.
    const auto segment_seen = [&] {
      return D3DCamera.Segment_Visible(c->position.x - c->scale.x, c->position.y - c->scale.y,
                                       c->position.z - c->scale.z, c->position.x + c->scale.x,
                                       c->position.y + c->scale.y, c->position.z + c->scale.z);
    };
    // For these clouds the stored y is an offset from the scroll, added at drawing time so that
    // they keep pace with it.
    if (overhead && Rides_Scroll(*c)) {
      show = true;
      y += scroll;
    } else if (overhead) {
      // Both edges count: at scroll 1000, a cloud at y 850 with a y scale of 60 has its top at
      // 910, and 910 + 100 reaches 1000, so it is drawn.
      show =
          (c->position.y - c->scale.y - scroll < kBand_Ahead && c->position.y + c->scale.y + kBand_Behind >= scroll) ||
          segment_seen();
    } else {
      show = segment_seen();
    }
    if (!show) continue;
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = {c->position.x, y, c->position.z},
                              .scale = {c->scale.x, c->scale.y, kDepth_Scale},
                              .colour = {c->colour.x, c->colour.y, c->colour.z},
                              .texture = c->texture,
                              .blend_variant = 1,
                              .axis = c->axis,
                              .angle = c->angle,
                              .rotate_about_axis = 1});
    // Counts the sprites queued this frame, not the clouds in the list.
    drawn += 1;
  }
  return 1;
}
