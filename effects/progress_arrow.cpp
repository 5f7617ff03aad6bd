/*
 * Slides a sprite towards the point that stands for the level's elapsed time. Each Frame_Move asks
 * Target_X for that point, spawns an arrow there if the list is empty and a life is left, then
 * steps what is listed and queues it for drawing. Records live on the heap from frame to frame
 * until Dequeue_All frees them, which Cleanup relies on.
 */
#include "effects/progress_arrow.h"

#include "frontend/finale.h"
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/linked_list.h"
#include "shell/sage.h"
#include "world/zones.h"

Progress_Arrow D3DProgress_Arrow;

namespace {

constexpr float kHalf_Track = 21.0f;
constexpr float kTrack_Y = 19.8f;
constexpr float kArrow_Speed = 12.0f; // units a second

} // namespace

int Progress_Arrow::One_Time_Init() {
  TRACE_METHOD("Progress_Arrow::One_Time_Init");
  return 1;
}

int Progress_Arrow::Cleanup() {
  TRACE_METHOD("Progress_Arrow::Cleanup");
  return Dequeue_All();
}

float Progress_Arrow::Target_X() {
  // The level's time allowance is the zones' boss time; the time played comes from the level clock.
  const float allowance = D3DZones.boss_time;
  const float elapsed = D3DStats.elapsed;
  // With an allowance of 120 and 30 elapsed this gives 21 - 42 * 90 / 120 = -10.5. The divisor is
  // held at 1 or more, so a zero allowance cannot divide by zero.
  return kHalf_Track - 2.0f * kHalf_Track * (allowance - elapsed) / (allowance > 1.0f ? allowance : 1.0f);
}

int Progress_Arrow::Spawn(float x, float y, float z) {
  auto *a = static_cast<Progress_Arrow_Record *>(R3AVuzi.Malloc(static_cast<int>(sizeof(Progress_Arrow_Record))));
  if (!a) {
    D3DError_Log.Error_Printf("Progress_Arrow::Spawn - R3AVuzi.Malloc FAILED");
    return 0;
  }
  *a = Progress_Arrow_Record{{x, y, z}, {1.0f, 1.0f, 1.0f}, {0.4f, 0.15f}, TEXTURE_RADAR_0, nullptr, nullptr};
  List_Link_Tail(head, tail, a);
  num_arrows += 1;
  return 1;
}

int Progress_Arrow::Dequeue_All() {
  while (head) {
    Progress_Arrow_Record *next = head->next;
    R3AVuzi.Free(head, sizeof(Progress_Arrow_Record));
    head = next;
  }
  tail = nullptr;
  num_arrows = 0;
  return 1;
}

int Progress_Arrow::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Progress_Arrow::Frame_Move");
  if (D3DFinale.running) return 1;
  const float target = Target_X();
  if (!head && D3DPlayer.lives_left_counter > 0 && !Spawn(target, kTrack_Y, 0.0f)) {
    D3DError_Log.Error_Printf("Progress_Arrow::Frame_Move - Spawn FAILED");
    return 0;
  }
  const float step = kArrow_Speed * frame_time;
  for (Progress_Arrow_Record *a = head; a; a = a->next) {
    float &x = a->position.x;
    // Either branch stops at the target, so a long frame cannot overshoot it. If the target falls
    // back, the arrow returns leftwards at the same speed.
    x = x < target ? (x + step > target ? target : x + step) : (x - step < target ? target : x - step);
    if (D3DPlayer.Attract_Play()) continue;
    D3DRender.Enqueue_Sprite({.pass = 1,
                              .position = {x, a->position.y, a->position.z},
                              .scale = {a->scale[0], a->scale[1], 1.0f},
                              .colour = {a->colour[0], a->colour[1], a->colour[2]},
                              .texture = a->texture});
  }
  return 1;
}
