/*
 * Keeps up to SCORCHES_MAX marks in one block taken at start-up. Spawn builds a mark on the stack,
 * Enqueue_Scorch has the pool put it in a free slot and link it between head and tail, and
 * Frame_Move walks that list to age, smoke and draw the marks. One_Time_Init has to run before the
 * first Spawn, which fails without the block. Frame_Move removes nothing: a mark leaves through
 * the dequeue methods.
 */
#include "effects/scorches.h"

#include "effects/effect_random.h"
#include "effects/rings.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/reservoir.h"
#include "shell/sage.h"

#include <algorithm>
#include <cstdlib>

Scorches D3DScorches;

namespace {

using Scorch_Pool = Reservoir<Scorch, SCORCHES_MAX>;

constexpr std::uint32_t kScorch_Bytes = SCORCHES_MAX * sizeof(Scorch);
constexpr int kQuiet_Probes = 10;

// The smoke: thick and pale at first, then thinner and darker puffs until it dies down.
constexpr int kSmoke_Kind = 35;
constexpr int kFirst_Smoke_Index = 180, kLater_Smoke_Index = 120;
constexpr int kSmoke_Map = 14;
constexpr float kFirst_Drift = -7.0f, kLater_Drift = -6.0f;
constexpr float kDrift_Rate = 5.0f;
constexpr float kSmoke_Delay = 0.05f;
constexpr float kSmoke_Seconds = 10.0f;
constexpr float kSmoke_Spin = 25.0f;

// An extent of 2 with a spread of 0.5 gives 1.3 + 0.15 = 1.45; an extent of 3 with no spread would
// give 1.95 and is held at 1.55.
float Mark_Scale(float extent) { return std::min(0.65f * extent + Effect_Spread() * 0.15f * extent, SCORCH_MAX_SCALE); }

} // namespace

int Scorches::One_Time_Init() {
  TRACE_METHOD("Scorches::One_Time_Init");
  // A second call keeps the block it has and wipes it, so the links and counters below must be
  // reset too or they would still refer to cleared slots.
  if (!reservoir) {
    reservoir = static_cast<Scorch *>(R3AVuzi.Malloc(static_cast<int>(kScorch_Bytes)));
    if (!reservoir) return Fail("Scorches::One_Time_Init - R3AVuzi.Malloc FAILED");
  }
  for (int i = 0; i < SCORCHES_MAX; ++i)
    reservoir[i] = Scorch{};
  head = tail = nullptr;
  num_scorches = cursor = 0;
  return 1;
}

int Scorches::Cleanup() {
  TRACE_METHOD("Scorches::Cleanup");
  // The list's nodes live inside the block, so they are unlinked while it still exists; the null
  // pointer then lets a later One_Time_Init allocate again.
  Dequeue_All_Scorches();
  if (reservoir) R3AVuzi.Free(reservoir, kScorch_Bytes);
  reservoir = nullptr;
  return 1;
}

int Scorches::Spawn(int kind, float size, float, int colour_map, int colour_index, const Vec3 *position,
                    const Vec3 *box_min, const Vec3 *box_max) {
  if (!position || !box_min || !box_max) return Fail("Scorches::Spawn - NULL vector");
  Scorch s{};
  s.kind = kind;
  s.size = size;
  s.position = *position;
  s.scale = {Mark_Scale(box_max->x - box_min->x), Mark_Scale(box_max->y - box_min->y), 1.0f};
  s.brightness = 1.0f;
  s.angle = static_cast<float>(std::rand() % 360);
  s.axis = {0.0f, 0.0f, -1.0f};
  s.drift = kFirst_Drift;
  s.colour_map = colour_map;
  s.colour_index = colour_index;
  s.rate_1 = s.rate_2 = 0.025f;
  s.texture = TEXTURE_SCORCH_0;
  s.smoke_kind = kSmoke_Kind;
  s.smoke_index = kFirst_Smoke_Index;
  s.smoking = 1;
  if (!Colour_Map::Map_RGB(colour_map, colour_index, &s.colour.x, &s.colour.y, &s.colour.z))
    return Fail("Scorches::Spawn -Map_RGB FAILED");
  if (!Enqueue_Scorch(s)) return Fail("Scorches::Spawn - Enqueue_Scorch FAILED");
  return 1;
}

int Scorches::Enqueue_Scorch(const Scorch &scorch) {
  if (!reservoir) return Fail("Scorches::Enqueue_Scorch(): NULL scorch");
  // A full pool is not an error: the mark is dropped and Spawn still reports success.
  if (num_scorches > SCORCHES_MAX - 1) return 1;
  int probes = 0;
  Scorch *slot = Scorch_Pool::Find_Free_After(reservoir, cursor, probes);
  if (probes > kQuiet_Probes) {
    D3DError_Log.Log_Printf("circuit breaker %d", probes);
    D3DError_Log.Log_Printf("Scorches::Enqueue_Scorch circuit breaker %d", probes);
  }
  if (!slot) return 1;
  Scorch_Pool::Take(*slot, scorch, head, tail);
  num_scorches += 1;
  return 1;
}

// The scorch must be on the list when this is called: the count drops by one without a check, and
// a second release would put it out of step.
int Scorches::Dequeue_Scorch(Scorch *scorch) {
  if (!scorch) return Fail("Scorches::Dequeue_Scorch(): NULL scorch");
  Scorch_Pool::Give_Back(scorch, head, tail);
  num_scorches -= 1;
  return 1;
}

int Scorches::Dequeue_All_Scorches() {
  while (head)
    Dequeue_Scorch(head);
  return 1;
}

int Scorches::Smoke(const Scorch &s) {
  const float size = 0.5f + Effect_Spread() * 0.25f;
  const float x = s.position.x + Effect_Spread() * 0.35f, y = s.position.y + Effect_Spread() * 0.35f;
  const float dx = Effect_Spread(), dy = Effect_Spread() * 0.5f;
  const float start_angle = static_cast<float>(std::rand() % 360);
  return D3DRings.Spawn({.kind = s.smoke_kind,
                         .size = size,
                         .colour_map = kSmoke_Map,
                         .colour_index = s.smoke_index,
                         .position = {x, y, s.position.z},
                         .drift = {dx, dy, s.drift}},
                        {.rate = kSmoke_Spin, .start_angle = start_angle, .axis = {0.0f, 0.0f, Effect_Spread()}});
}

int Scorches::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Scorches::Frame_Move");
  const bool paused = D3DGlobals.paused != 0;
  const float dt = paused ? 0.0f : frame_time;
  for (Scorch *s = head; s; s = s->next) {
    s->age += dt;
    // The drift is the smoke's clock: each time it climbs past 0 a new, darker phase begins, and the
    // first phase to begin after ten seconds ends the smoke.
    if (s->smoking && s->age > kSmoke_Delay) {
      // From -7 at 5 a second the first phase lasts 1.4 seconds; later ones, from -6, last 1.2.
      // With very short frames they begin near 1.45, 2.65 and so on to 9.85, which is still too
      // early, so the smoke ends near 11.05.
      s->drift += kDrift_Rate * dt;
      if (s->drift > 0.0f) {
        s->drift = kLater_Drift;
        s->smoke_kind = kSmoke_Kind;
        s->smoke_index = kLater_Smoke_Index;
        if (s->age > kSmoke_Seconds) s->smoking = 0;
      }
    }
    s->visible = D3DCamera.Point_Visible_V(s->position) ? 1 : 0;
    // Marks out of view have already aged above, so their smoke runs out unseen.
    if (!s->visible) continue;
    // One puff a frame for a mark in view; during a pause the mark is still drawn but adds no
    // smoke.
    if (s->smoking && !paused && !Smoke(*s)) return Fail("Scorch::Frame Move Rings.Spawn_Ex FAILED");
    D3DRender.Enqueue_Sprite({.pass = 2,
                              .position = s->position,
                              .scale = {s->scale.x, s->scale.y, 1.0f},
                              .colour = {s->colour.x, s->colour.y, s->colour.z},
                              .texture = s->texture,
                              .axis = s->axis,
                              .angle = s->angle,
                              .rotate_about_axis = 1});
  }
  return 1;
}
