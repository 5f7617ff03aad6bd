#include "effects/energy_bars.h"

#include "graphics/asset_ids.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/linked_list.h"
#include "shell/sage.h"

#include <cstring>

Energy_Bars D3DEnergy_Bars;

namespace {

constexpr float kShown_Speed = 75.0f; // energy units a second the gauge catches up by
constexpr float kGrowth_Speed = 4.0f; // size units a second
constexpr float kSteady_Seconds = 7.5f;
constexpr float kDisc_Grey = 0.3f;

// The black pieces that cut the spent part away: more than `above` x the maximum spent takes this piece,
// laid once at `first_angle` and once turned to the spent share of the circle plus `turn`; together the
// two cover just that share.
struct Cutter {
  float above;
  int texture;
  float first_angle, turn;
};
constexpr Cutter kCutters[] = {
    {1.0f / 2.0f, 147, 0.0f, -180.0f},    // a half disc
    {1.0f / 4.0f, 148, 270.0f, 180.0f},   // a quarter
    {1.0f / 8.0f, 149, 270.0f, 225.0f},   // an eighth
    {1.0f / 16.0f, 150, 270.0f, 247.5f},  // a sixteenth
    {1.0f / 32.0f, 151, 270.0f, 258.75f}, // a thirty-second
};

float Towards(float from, float to, float step) {
  if (from < to) return from + step > to ? to : from + step;
  return from - step < to ? to : from - step;
}

} // namespace

int Energy_Bars::One_Time_Init() {
  TRACE_METHOD("Energy_Bars::One_Time_Init");
  return 1;
}

int Energy_Bars::Cleanup() {
  TRACE_METHOD("Energy_Bars::Cleanup");
  return Dequeue_All_Energy_Bars();
}

// A gauge of another kind would stop every frame that meets it, so it is refused here, at its owner.
int Energy_Bars::Spawn(int kind, int owner_id, float x, float y, float z, float value, float maximum,
                       float gauge_size) {
  if (kind != 0) {
    D3DError_Log.Error_Printf("Energy_Bars::Spawn - INVALID energy bar type %d", kind);
    return 0;
  }
  Energy_Bar_Record b;
  std::memset(static_cast<void *>(&b), 0, sizeof b);
  b.kind = kind;
  b.owner_id = owner_id;
  b.position = {x, y, z};
  b.value = b.shown_value = value;
  b.maximum = maximum < 1.0f ? 1.0f : maximum;
  b.gauge_size = gauge_size;
  const bool long_bar = kind == 1 || kind == 2;
  b.full_length = b.length = long_bar ? 5.925f : 0.75f;
  b.thickness = long_bar ? 0.3f : 0.15f;
  b.texture = 28;
  if (!Enqueue_Energy_Bar(b)) {
    D3DError_Log.Error_Printf("Energy_Bars::Spawn - Enqueue FAILED");
    return 0;
  }
  return 1;
}

int Energy_Bars::Enqueue_Energy_Bar(const Energy_Bar_Record &bar) {
  auto *b = static_cast<Energy_Bar_Record *>(R3AVuzi.Malloc(static_cast<int>(sizeof(Energy_Bar_Record))));
  if (!b) {
    D3DError_Log.Error_Printf("Energy_Bars::Enqueue_Energy_Bar - R3AVuzi.Malloc FAILED");
    return 0;
  }
  *b = bar;
  List_Link_Tail(head, tail, b);
  num_bars += 1;
  return 1;
}

int Energy_Bars::Dequeue_Energy_Bar(Energy_Bar_Record *bar) {
  if (!bar) {
    D3DError_Log.Error_Printf("Energy_Bars::Dequeue_Energy_Bar NULL energy bar");
    return 0;
  }
  List_Unlink(head, tail, bar);
  if (num_bars > 0) num_bars -= 1;
  R3AVuzi.Free(bar, sizeof(Energy_Bar_Record));
  return 1;
}

int Energy_Bars::Dequeue_All_Energy_Bars() {
  while (head)
    Dequeue_Energy_Bar(head);
  return 1;
}

int Energy_Bars::Update_Energy_Bar(int kind, int owner_id, float value, float x, float y, float z) {
  if (owner_id < 0) return 1;
  for (Energy_Bar_Record *b = head; b; b = b->next) {
    if (b->owner_id != owner_id || b->kind != kind) continue;
    b->value = value;
    b->position = {x, y, z};
    return 1;
  }
  return 0;
}

int Energy_Bars::Remove_Energy_Bar(int owner_id) {
  if (!head) return 1;
  for (Energy_Bar_Record *b = head; b; b = b->next)
    if (b->owner_id == owner_id) return Dequeue_Energy_Bar(b);
  return 0;
}

int Energy_Bars::Render(const Energy_Bar_Record &b) {
  const Vec3 &p = b.position;
  D3DRender.Enqueue_Sprite({.pass = 0,
                            .position = p,
                            .scale = {b.size, b.size, b.size},
                            .colour = {kDisc_Grey, kDisc_Grey, kDisc_Grey},
                            .texture = TEXTURE_ENERGY_360,
                            .blend_variant = 1,
                            .billboard = 1});
  // The pieces cover the share they are given, so they are given the share spent: what stays grey is
  // the energy left, a pie that shrinks as the owner is worn down.
  const float m = b.maximum;
  const float v = b.shown_value < 0.0f ? m : b.shown_value > m ? 0.0f : m - b.shown_value;
  for (const Cutter &c : kCutters) {
    if (v <= m * c.above) continue;
    for (float angle : {c.first_angle, v / m * 360.0f + c.turn})
      D3DRender.Enqueue_Sprite({.pass = 2,
                                .position = p,
                                .scale = {b.size, b.size, b.size},
                                .colour = {0.0f, 0.0f, 0.0f},
                                .texture = c.texture,
                                .angle = angle,
                                .rotate_about_axis = 1,
                                .billboard = 1});
    break;
  }
  return 1;
}

int Energy_Bars::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Energy_Bars::Frame_Move");
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  for (Energy_Bar_Record *b = head; b; b = b->next) {
    if (b->kind != 0) {
      D3DError_Log.Error_Printf("Energy_Bars::Frame_Move - INVALID energy bar type %d", b->kind);
      return 0;
    }
    b->shown_value = Towards(b->shown_value, b->value, kShown_Speed * dt);
    b->steady_time = b->shown_value == b->value ? b->steady_time + dt : 0.0f;
    const float aim = b->value > 0.0f && b->steady_time <= kSteady_Seconds ? b->gauge_size : 0.0f;
    b->size = Towards(b->size, aim, kGrowth_Speed * dt);
    if (b->size <= 0.0f) continue;
    if (!Render(*b)) {
      D3DError_Log.Error_Printf("Energy_Bars::Frame_Move - Render FAILED");
      return 0;
    }
  }
  return 1;
}
