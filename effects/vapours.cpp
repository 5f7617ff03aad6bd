/*
 * Runs the trail puffs as a list of heap nodes. Spawn fills in a puff with its colour, size and
 * direction and appends it; Frame_Move shrinks it, streams kind 1 away from its source, and then
 * either removes it or queues its sprite. A pause, a full list or a failed allocation loses the
 * new puff but still counts as success, so callers need not check for them.
 */
#include "effects/vapours.h"

#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"

#include <cstdlib>

Vapours D3DVapours;

namespace {

// The kind is the index into the table, so the order of the rows matters. A puff of size 1 reaches
// 0.01 in about 2.5 seconds at a rate of 0.4, and in about 5 at 0.2.
struct Vapour_Kind {
  int texture;
  double shrink_rate;
};
constexpr Vapour_Kind kVapour_Kinds[VAPOUR_KINDS] = {
    {98, 0.4},  // "Textures\vapour_0.dds"
    {101, 0.4}, // "Textures\vapour_1.bmp", the streaming kind
    {98, 0.2},  // lingers twice as long
};
constexpr float kVapour_Speed = 40.0f;
constexpr float kGone_Size = 0.01f;

// Up to a quarter of a unit either way.
float Jitter() { return (1.0f - static_cast<float>(std::rand() % 200) * 0.01f) * 0.25f; }

} // namespace

int Vapours::One_Time_Init() {
  TRACE_METHOD("Vapours::One_Time_Init");
  return Dequeue_All_Vapours();
}

int Vapours::Cleanup() {
  TRACE_METHOD("Vapours::Cleanup");
  return Dequeue_All_Vapours();
}

int Vapours::Spawn(int kind, float size, int colour_map, int colour_index, const Vec3 &position, const Vec3 &source) {
  if (D3DGlobals.paused) return 1;
  // Must come before the table is read below, which has no check of its own.
  if (kind < 0 || kind >= VAPOUR_KINDS) {
    D3DError_Log.Error_Printf("%s - INVALID type %d", Here().text, kind);
    return 0;
  }
  if (list.count >= VAPOURS_MAX) return 1;
  Vapour v{};
  v.kind = kind;
  v.texture = kVapour_Kinds[kind].texture;
  v.position.x = position.x + Jitter();
  v.position.y = position.y + Jitter();
  v.position.z = position.z + Jitter();
  v.source = source;
  // Taken from the jittered position, so puffs from one engine fan out a little.
  v.direction = Vec3_Subtract(v.position, v.source);
  // Half the asked size plus up to 0.499: a size of 1 gives 0.5 to 0.999.
  v.size = static_cast<float>(std::rand() % 500) / 1000.0f + size * 0.5f;
  v.speed = kVapour_Speed;
  v.in_use = 1;
  v.colour_map = colour_map;
  v.colour_index = colour_index;
  v.shrink_rate = kVapour_Kinds[kind].shrink_rate;
  if (!Colour_Map::Map_RGB(colour_map, colour_index, &v.colour.x, &v.colour.y, &v.colour.z))
    return Fail("Vapour::Spawn - Map_RGB FAILED");
  if (!Enqueue_Vapour(v)) return Fail("Vapour::Spawn - Enqueue Vapour FAILED");
  return 1;
}

int Vapours::Enqueue_Vapour(const Vapour &vapour) {
  // A full allocator drops the puff: trails never end the game.
  if (!list.Append(vapour) && !malloc_said_) {
    malloc_said_ = true;
    D3DError_Log.Log_Printf("Vapours::Enqueue_Vapour():R3AVuzi.Malloc FAILED - puffs dropped");
  }
  return 1;
}

int Vapours::Dequeue_Vapour(Vapour *vapour) {
  if (!vapour) return Fail("Vapours::Dequeue_Vapour NULL vapour");
  list.Remove(vapour);
  return 1;
}

int Vapours::Dequeue_All_Vapours() {
  list.Clear();
  return 1;
}

int Vapours::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Vapours::Frame_Move");
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  const bool attract = D3DPlayer.Attract_Play();
  for (Vapour *v = list.head; v;) {
    Vapour *next = v->next;
    v->size -= static_cast<float>(dt * v->shrink_rate);
    if (v->kind == 1) {
      // The direction keeps its length, so a puff born half a unit from its source moves at 20
      // units a second, and one born nearer moves slower.
      const float step = dt * v->speed;
      v->position.x += step * v->direction.x;
      v->position.y += step * v->direction.y;
      v->position.z += step * v->direction.z;
    }
    // Attract play keeps puffs that are out of view; there they go by shrinking alone.
    if (v->size <= kGone_Size || (!attract && !D3DCamera.Point_Visible_V(v->position))) {
      if (!Dequeue_Vapour(v)) return Fail("Vapours::Frame_Move - Dequeue_Vapour FAILED");
    } else {
      D3DRender.Enqueue_Sprite({.pass = 0,
                                .position = v->position,
                                .scale = {v->size, v->size, v->size},
                                .colour = {v->colour.x, v->colour.y, v->colour.z},
                                .texture = v->texture,
                                .blend_variant = 1,
                                .billboard = 1,
                                .zoom_depth = 1});
    }
    v = next;
  }
  return 1;
}
