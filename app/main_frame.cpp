// The game's frame: the limiter, the input, the out-of-menu keys, and every module's Frame_Move in
// one fixed order, so that later modules see the work of earlier ones in the same frame.
#include "app/main.h"
#include "app/modules.h"
#include "frontend/hiscore.h"
#include "frontend/loops.h"
#include "frontend/music.h"
#include "frontend/options.h"
#include "frontend/pause.h"
#include "frontend/reset.h"
#include "graphics/lights.h"
#include "graphics/line.h"
#include "graphics/mirror.h"
#include "graphics/render.h"
#include "platform/os.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/font_texture.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/zones.h"

namespace {

// About 0.0118 seconds. It matches the 85 given to Cap_FPS, so the two ways of limiting aim at the
// same rate; change them together.
constexpr float kFrame_Period = 1.0f / 85.0f;
constexpr float kMax_Frame_Time = 0.06f;

} // namespace

GPU_RESULT Main::Frame_Move() {
  // A full error log only stops the logging (see Save_Error_Log_To_File), never the game.
  if (D3DGlobals.quit_request) return GPU_E_FAIL;
  if (!device) return GPU_OK;
  Settings_Record &s = D3DSettings.record;
  // The hardware is compared once, on the first frame that has a device. On a mismatch the
  // settings file is deleted and the run ends; Final_Cleanup then makes the same comparison and
  // saves only the scores.
  if (first_frame) {
    first_frame = 0;
    if (s.display_stored && !Is_Same_Display_Hardware()) {
      Os_Delete_File(SETTINGS_FILE_NAME);
      return GPU_E_FAIL;
    }
  }
  R3AVuzi.frames_per_second = frames_per_second;
  // Time is added up before the limiter can return, so skipped calls lose none. With calls 0.005
  // apart, 0.005 and 0.010 return early and the third moves the game by 0.015.
  frame_time_accumulator += elapsed_time;

  if (s.frame_limit_mode == 0 && !R3AVuzi.no_precise_timer) {
    R3AVuzi.Cap_FPS(85);
  } else if (frame_time_accumulator < kFrame_Period) {
    return GPU_OK;
  }
  float frame_time = frame_time_accumulator;
  frame_time_accumulator = 0.0f;
  if (frame_time > kMax_Frame_Time) frame_time = kMax_Frame_Time;

  // This comes after the limiter, so a call that is skipped there leaves the queues as the last
  // full frame filled them.
  D3DRender.Clear_Queues();
  if (!D3DInput.Read_Keyboard()) return GPU_OK;

  if (!windowed && D3DGlobals.gate_toggle_fullscreen &&
      (D3DInput.Key_Down(DIK_LMENU) || D3DInput.Key_Down(DIK_RMENU))) {
    // The command's own handler disarms the gate: disarmed here, the handler would swallow it.
    Win_Post_Command(IDM_TOGGLEFULLSCREEN);
  }
  if (!D3DGlobals.Check_Accelerator_Keys()) {
    D3DError_Log.Error_Printf("Main::Frame_Move - D3DGlobals.Check_Accelerator_Keys FAILED");
    return GPU_E_FAIL;
  }
  // A setting of 1 reads the joystick, 2 the mouse and 3 both. The joystick is not read when none
  // is connected, so that is no failure.
  if (D3DInput.joystick_count > 0 && (s.control_devices == 1 || s.control_devices == 3) && !D3DInput.Read_Joystick()) {
    D3DError_Log.Error_Printf("Main::Frame Move - D3DInput.Read_Joystick FAILED");
    return GPU_E_FAIL;
  }
  if ((s.control_devices == 2 || s.control_devices == 3) && !D3DInput.Read_Mouse()) {
    D3DError_Log.Error_Printf("Main::Frame Move - D3DInput.Read_Mouse FAILED");
    return GPU_E_FAIL;
  }
  if (D3DGlobals.reset_pending) {
    if (!D3DReset.Refresh()) {
      D3DError_Log.Error_Printf("Main::Frame_Move - Reset.Refresh FAILED");
      return GPU_E_FAIL;
    }
    if (!D3DLights.Refresh_Lighting()) {
      D3DError_Log.Error_Printf("Main::Frame_Move - D3DLighting.Refresh_Lighting FAILED");
      return GPU_E_FAIL;
    }
  }
  // Sound, music and loops move ahead of the pause test below, so they are kept going while the
  // game is paused.
  if (!D3DSfx.Frame_Move(device, frame_time)) {
    D3DError_Log.Error_Printf("Main::Frame_Move - D3DSfx.Frame_Move() FAILED");
    return GPU_E_FAIL;
  }
  if (!D3DMusic.Frame_Move(device, frame_time)) {
    D3DError_Log.Error_Printf("Main::Frame_Move - D3DMusic.Frame_Move() FAILED");
    return GPU_E_FAIL;
  }
  if (!D3DLoops.Frame_Move(device, frame_time)) {
    D3DError_Log.Error_Printf("Main::Frame_Move - D3DLoops.Frame_Move() FAILED");
    return GPU_E_FAIL;
  }
  if (!D3DReset.Check_User_Input(device, frame_time)) {
    D3DError_Log.Error_Printf("Main::Frame Move - Check_User_Input FAILED");
    return GPU_E_FAIL;
  }
  // Fire resumes a paused game on a new press only: a player holding fire through the pause press
  // would otherwise be let go again on the next frame.
  const bool fire_down = D3DInput.Control_Slot_Down(0);
  // Holding fire counts once: down, down, up, down over four frames gives a press on the first and
  // the last.
  fire_pressed = fire_down && !fire_was_down;
  fire_was_down = fire_down;
  if (D3DPlayer.Input_Slot6()) {
    if (!D3DPause.Request_Pause()) {
      D3DError_Log.Error_Printf("Main::Frame_Move - D3DPause.Request_Pause FAILED");
      return GPU_E_FAIL;
    }
  } else {
    // The pause gate opens again only once the pause control is up, so holding it down does not
    // re-arm it.
    D3DGlobals.gate_pause = 1;
  }
  // A paused frame runs the shorter paused order in place of the full one and never reaches the
  // loop below.
  if (D3DGlobals.paused) {
    if (!Frame_Paused(frame_time)) {
      D3DError_Log.Error_Printf("Main::Frame_Move - Frame_Paused FAILED");
      return GPU_E_FAIL;
    }
    return GPU_OK;
  }
  for (const Module *m : Frame_Order()) {
    if (!m->frame(device, frame_time)) {
      D3DError_Log.Error_Printf("%s", m->frame_failure);
      return GPU_E_FAIL;
    }
  }
  Os_Yield();
  return GPU_OK;
}

// Moves only the modules that stay alive during a pause. Returns 1, or 0 after logging the module
// that failed, which makes Frame_Move fail too.
int Main::Frame_Paused(float frame_time) {
  for (const Module *m : Paused_Order()) {
    if (!m->frame(device, frame_time)) {
      D3DError_Log.Error_Printf("%s", m->paused_failure);
      return 0;
    }
  }
  // Control slot 0 (fire: its key, mouse button or pad button) un-pauses.
  if (!D3DOptions.open && fire_pressed) D3DPause.Request_Pause();
  Os_Yield();
  return 1;
}

// A failure of the space colour, the mirror or Begin_Scene only gives up this frame and returns
// GPU_OK; a failed clear, or any failure once the scene has begun, returns GPU_E_FAIL.
GPU_RESULT Main::Render() {
  float r, g, b, a;
  if (!D3DZones.Space_Colour(r, g, b, a)) {
    D3DError_Log.Error_Printf("Main::Render - D3DZones.Space_Colour FAILED");
    return GPU_OK;
  }
  // The mirror is drawn before the main clear and outside the main scene.
  if (D3DMirror.enabled && !D3DMirror.Render(device, r, g, b, a)) {
    D3DError_Log.Error_Printf("Main::Render - D3DMirror.Render FAILED");
    return GPU_OK;
  }
  float brightness = D3DSettings.record.brightness_current;
  // Scales by the brightness and limits the result to a byte: 0.5 at brightness 1 gives 127, and
  // 0.8 at brightness 2 gives 255. Without the limit a bright channel would spill into its
  // neighbour's bits.
  auto channel = [brightness](float v) {
    float c = v * brightness * 255.0f;
    return static_cast<std::uint32_t>(c < 0.0f ? 0.0f : c > 255.0f ? 255.0f : c);
  };
  std::uint32_t colour = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
  std::uint32_t flags = GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | (D3DGlobals.shadows ? static_cast<std::uint32_t>(GPU_CLEAR_STENCIL) : 0u);
  if (Gpu_Failed(device->Clear(flags, colour, 1.0f, 0))) {
    D3DError_Log.Error_Printf("Main::Render - Clear FAILED");
    return GPU_E_FAIL;
  }
  // Fog takes the cleared background's colour, so distant objects fade into it.
  device->Set_Render_State(GPU_RS_FOGCOLOR, colour);
  if (Gpu_Failed(device->Begin_Scene())) return GPU_OK;
  if (!D3DRender.Render_Passes(device, device->Get_Caps())) {
    D3DError_Log.Error_Printf("Main::Frame Move - D3DRender.Render FAILED");
    return GPU_E_FAIL;
  }
  if (!D3DLine.Render()) {
    D3DError_Log.Error_Printf("Main::Render  - D3DLine.Render() FAILED");
    return GPU_E_FAIL;
  }
  if (!RenderText()) {
    D3DError_Log.Error_Printf("Main::Render  - RenderText() FAILED");
    return GPU_E_FAIL;
  }
  if (Gpu_Failed(device->End_Scene())) {
    D3DError_Log.Error_Printf("Main::Render - EndScene FAILED");
    return GPU_E_FAIL;
  }
  return GPU_OK;
}

int Main::RenderText() {
  bool have_font = font && font->texture;
  if (show_frame_stats && have_font && Gpu_Failed(font->DrawText(2.0f, 0.0f, 0xFFFFFF00u, frame_stats))) {
    D3DError_Log.Error_Printf("Main::RenderText - DrawText FAILED");
    return 0;
  }
  if ((D3DGlobals.developer_keys || D3DHiscore.world_table_step != -1) && D3DError_Log.deferred_count > 0) {
    for (int i = 0; have_font && i < D3DError_Log.deferred_count && i < ERROR_LOG_DEFERRED_ROWS; ++i)
      font->DrawText(0.0f, 80.0f + 20.0f * static_cast<float>(i), 0xFF80FF00u, D3DError_Log.deferred[i]);
    // The rows are dropped once shown, and also when there is no font, so they do not pile up from
    // frame to frame.
    D3DError_Log.deferred_count = 0;
  }
  return 1;
}
