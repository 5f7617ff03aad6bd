/*
 * Carries out level jumps behind closed shutters and draws the swirl that goes with them.
 * Request_Jump records the target and starts the shutters; Frame_Move then tries
 * Activate_Player_Portal each frame until the jump is let through, or calls Jump directly after
 * the timeout. Jump clears the old level, brings in the target and then rebuilds the state around
 * it, in that order. The jump's swirl and the meltdown's share one scale and one angle, while the
 * list of portal records stands apart from both.
 */
#include "world/portal.h"

#include "effects/shutters.h"
#include "frontend/loops.h"
#include "frontend/reset.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/linked_list.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>

Portal D3DPortal;

namespace {

constexpr int kPass_Transformed = 1;
constexpr float kSwirl_Grow_Rate = 30.0f;  // scale per second
constexpr float kSwirl_Spin_Rate = 480.0f; // degrees per second
constexpr float kSwirl_Fade_Rate = 0.1f;   // brightness per second
constexpr float kMeltdown_Brightness = 0.11f;
constexpr int kChallenge_Loop_Set = 8;

// Moves by step without passing the target: at 0.1 per second, brightness climbs from 0 to 0.11 in
// 1.1 seconds and stops there.
float Portal_Towards(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

int Portal::One_Time_Init() {
  TRACE_METHOD("Portal::One_Time_Init");
  constexpr int size = PORTAL_RESERVOIR_SIZE * static_cast<int>(sizeof(Portal_Record));
  reservoir = static_cast<Portal_Record *>(R3AVuzi.Malloc(size));
  if (!reservoir) return Fail("Portal::One_Time_Init - Malloc FAILED");
  for (int i = 0; i < PORTAL_RESERVOIR_SIZE; ++i)
    reservoir[i] = Portal_Record{};
  head = tail = nullptr;
  count = 0;
  return 1;
}

int Portal::Cleanup() {
  TRACE_METHOD("Portal::Cleanup");
  Dequeue_All_Portals();
  if (reservoir) R3AVuzi.Free(reservoir, PORTAL_RESERVOIR_SIZE * sizeof(Portal_Record));
  reservoir = nullptr;
  return 1;
}

int Portal::Dequeue_Portal(Portal_Record *portal) {
  if (!portal) return Fail("Portals::Dequeue_Portal NULL Portal");
  List_Unlink(head, tail, portal);
  portal->in_use = 0;
  if (count > 0) --count;
  return 1;
}

int Portal::Dequeue_All_Portals() {
  // Ends because Dequeue_Portal unlinks the head, so head moves on each time round.
  while (head)
    if (!Dequeue_Portal(head)) return 0;
  count = 0;
  return 1;
}

int Portal::Request_Jump(int level, int with_effects) {
  // A second request is dropped but still reports success; the first target and its effects stand.
  if (pending) return 1;
  pending = 1;
  target_level = level;
  effects = with_effects ? 1 : 0;
  // Starts the swirl from nothing; at 30 per second it is full size after one second.
  swirl_scale = 0.0f;
  pending_time = 0.0f;
  D3DShutters.Start(0.0f, 0.25f, 0.0f, 1.0f);
  return 1;
}

int Portal::Activate_Player_Portal(int level) {
  TRACE_METHOD("Portal::Activate_Player_Portal");
  const bool developer_key = D3DInput.Key_Down(DIK_ADD) || D3DInput.Key_Down(DIK_SUBTRACT);
  // Not being ready counts as success: pending stays set, and Frame_Move asks again on the next
  // frame.
  if (!D3DAutoplay.on && !D3DShutters.Closed() && !developer_key) return 1;
  return Jump(level);
}

int Portal::Jump(int level) {
  // Frame_Move passes -1 for the pending target. If that is negative as well, the range test below
  // refuses the jump and drops the request.
  if (level < 0) level = target_level;
  // A level that does not exist is refused before anything is cleared: the game goes on where it is.
  if (level < 0 || level >= PORTAL_LEVEL_LIMIT) {
    D3DError_Log.Log_Printf("Portal::Activate_Player_Portal - invalid jump level %d", level);
    pending = 0;
    return 1;
  }
  if (!D3DReset.Clear_Level()) return Fail("Portal::Activate_Player_Portal - D3DReset.Clear_Level FAILED");
  D3DMap.levels_played = std::max(D3DMap.levels_played - 1, 0);
  if (!D3DZones.New(level)) return Fail("Portal::Activate_Player_Portal - D3DLevels.Load_Next_Level() FAILED");
  D3DWarp.distance = 0.0f;
  if (!D3DReset.Refresh()) return Fail("Portal::Activate_Player_Portal - D3DReset.Refresh() FAILED");
  D3DCamera.Build_Frustum({-31.0f, 26.0f, 0.0f}, {31.0f, 26.0f, 0.0f}, {-31.0f, -26.0f, 0.0f}, {31.0f, -26.0f, 0.0f});
  if (!D3DZones.Teleport_On_Death()) return Fail("Portal::Activate_Player_Portal - D3DZones.Teleport_On_Death FAILED");
  const int set = D3DZones.restart_level != -1 ? kChallenge_Loop_Set : LOOP_SET_GREY;
  if (!D3DLoops.Fade_To(0, 1.0f, set)) return Fail("Portal::Activate_Player_Portal - Set_Volume FAILED");
  if (effects) {
    if (!D3DSfx.Play(SFX_SHIELDS_UP, false, -2.0f, -2.0f))
      return Fail("Portal::Activate_Player_Portal - D3DSfx.Play() FAILED");
    D3DPlayer.scroll_speed = 1.0f;
    D3DPlayer.target_scroll_speed = 6.0f;
  }
  pending = 0;
  if (D3DBomber.fly_in && !D3DBomber.Start_Run())
    return Fail("Portal::Activate_Player_Portal - D3DBomber.Start_Run FAILED");
  return 1;
}

void Portal::Swirl(float frame_time, float brightness, std::uint8_t blend_variant) {
  swirl_scale = std::min(swirl_scale + kSwirl_Grow_Rate * frame_time, PORTAL_SWIRL_MAX_SCALE);
  swirl_angle -= kSwirl_Spin_Rate * frame_time;
  const float s = swirl_scale, b = brightness;
  D3DRender.Enqueue_Sprite({.pass = kPass_Transformed,
                            .position = {0.0f, 0.0f, -0.1f},
                            .scale = {s, s, s},
                            .colour = {b, b, b},
                            .texture = TEXTURE_SPIRAL,
                            .blend_variant = blend_variant,
                            .angle = swirl_angle,
                            .rotate_about_axis = 1,
                            .billboard = 1,
                            .zoom_depth = 1});
}

int Portal::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Portal::Frame_Move");
  // A pause makes the step zero: swirls are still drawn but hold still, and the timeout does not
  // run.
  const float t = D3DGlobals.paused ? 0.0f : frame_time;
  const bool meltdown = D3DBricks.meltdown_effects != 0;
  // A swirl already showing is kept going until its brightness is back at 0, so it fades after the
  // countdown ends rather than vanishing.
  if (swirl_brightness > 0.0f || (meltdown && !D3DPlayer.Attract_Play())) {
    swirl_brightness = Portal_Towards(swirl_brightness, meltdown ? kMeltdown_Brightness : 0.0f, kSwirl_Fade_Rate * t);
    Swirl(t, swirl_brightness, 1);
  }
  if (!pending) return 1;
  pending_time += t;
  int done;
  if (pending_time > PORTAL_JUMP_TIMEOUT) {
    D3DError_Log.Log_Printf("Portal::Frame_Move - the shutters never closed; jumping to level %d", target_level);
    // Goes straight to Jump, as Activate_Player_Portal could go on waiting for the shutters.
    done = Jump(-1);
  } else {
    done = Activate_Player_Portal(-1);
  }
  if (!done) return Fail("Portal::Frame_Move - Activate_Player_Portal() FAILED");
  // Drawn on the frame of the jump as well, since Jump clears pending but leaves effects set.
  if (effects) Swirl(t, 1.0f, 0);
  return 1;
}
