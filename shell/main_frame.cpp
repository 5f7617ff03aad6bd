// The game's frame: the limiter, the input, the out-of-menu keys, and every module's Frame_Move in
// one fixed order, so that later modules see the work of earlier ones in the same frame.
#include "platform/os.h"
#include "shell/font_texture.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/main_modules.h"

namespace {

// One entry of a per-frame call table: a module's Frame_Move behind a plain function pointer, with
// the message to log when it returns 0. The loops in Main::Frame_Move and Main::Frame_Paused walk
// a table from top to bottom and stop at the first failure.
struct Frame_Step {
  const char *failure; // logged when the call fails
  int (*call)(Gpu_Device *, float);
};

// The lambda captures nothing, which is what lets it convert to the plain pointer in Frame_Step.
// The object must therefore be a global: a local or a member could not be named in the body.
#define FRAME_STEP(object, text)                                                                                       \
  {                                                                                                                    \
    text, [](Gpu_Device *d, float t) { return object.Frame_Move(d, t); }                                               \
  }

// Position is call order. D3DBullets moves before D3DAliens, and D3DPlayer after both, so moving
// an entry changes which modules meet this frame's state and which still meet the last frame's. A
// failing entry also keeps those below it from running.
const Frame_Step kFrame_Steps[] = {
    FRAME_STEP(D3DSun, "Main::Frame_Move(): D3DSun.Frame_Move FAILED"),
    FRAME_STEP(D3DIndex, "Main::Frame_Move(): D3DIndex.Frame_Move FAILED"),
    FRAME_STEP(D3DBullets, "Main::Frame_Move(): D3DBullets.Frame_Move FAILED"),
    FRAME_STEP(D3DGlobals, "Main::Frame_Move(): D3DGlobals.Frame_Move FAILED"),
    FRAME_STEP(D3DAliens, "Main::Frame_Move(): D3DAliens.Frame_Move FAILED"),
    FRAME_STEP(D3DBomber, "Main::Frame_Move(): D3DBomber.Frame_Move FAILED"),
    FRAME_STEP(D3DGates, "Main::Frame_Move(): D3DGates.Frame_Move FAILED"),
    FRAME_STEP(D3DBricks, "Main::Frame_Move(): D3DBricks.Frame_Move FAILED"),
    FRAME_STEP(D3DHiscore, "Main::Frame_Move(): D3DHiscore.Frame_Move FAILED"),
    FRAME_STEP(D3DShow_Powerups, "Main::Frame_Move(): D3DShow_Powerups.Frame_Move FAILED"),
    FRAME_STEP(D3DTitle, "Main::Frame_Move(): D3DTitle.Frame_Move FAILED"),
    FRAME_STEP(D3DCredits, "Main::Frame_Move(): D3DCredits.Frame_Move FAILED"),
    FRAME_STEP(D3DAbout, "Main::Frame_Move(): D3DAbout.Frame_Move FAILED"),
    FRAME_STEP(D3DControls, "Main::Frame_Move(): D3DControls.Frame_Move FAILED"),
    FRAME_STEP(D3DOptions, "Main::Frame_Move(): D3DOptions.Frame_Move FAILED"),
    FRAME_STEP(D3DWarp, "Main::Frame_Move(): D3DWarp.Frame_Move FAILED"),
    FRAME_STEP(D3DAsteroids, "Main::Frame_Move(): D3DAsteroids.Frame_Move FAILED"),
    FRAME_STEP(D3DStats, "Main::Frame_Move(): D3DStats.Frame_Move FAILED"),
    FRAME_STEP(D3DFinale, "Main::Frame_Move(): D3DFinale.Frame_Move FAILED"),
    FRAME_STEP(D3DRewind, "Main::Frame_Move(): D3DRewind.Frame_Move FAILED"),
    FRAME_STEP(D3DTrainer, "Main::Frame_Move(): D3DTrainer.Frame_Move FAILED"),
    FRAME_STEP(D3DFreeze, "Main::Frame_Move(): D3DFreeze.Frame_Move FAILED"),
    FRAME_STEP(D3DStars, "Main::Frame_Move(): D3DStars.Frame_Move FAILED"),
    FRAME_STEP(D3DClouds, "Main::Frame_Move(): D3DClouds.Frame_Move FAILED"),
    FRAME_STEP(D3DDebris, "Main::Frame_Move(): D3DDebris.Frame_Move FAILED"),
    FRAME_STEP(D3DMeteor, "Main::Frame_Move(): D3DMeteor.Frame_Move FAILED"),
    FRAME_STEP(D3DPlayer, "Main::Frame_Move(): D3DPlayer.Frame_Move FAILED"),
    FRAME_STEP(D3DMines, "Main::Frame_Move(): D3DMines.Frame_Move FAILED"),
    FRAME_STEP(D3DShields, "Main::Frame_Move(): D3DShields.Frame_Move FAILED"),
    FRAME_STEP(D3DExplosions, "Main::Frame_Move(): D3DExplosions.Frame_Move FAILED"),
    FRAME_STEP(D3DVapours, "Main::Frame_Move(): D3DVapours.Frame_Move FAILED"),
    FRAME_STEP(D3DMissiles, "Main::Frame_Move(): D3DMissiles.Frame_Move FAILED"),
    FRAME_STEP(D3DRings, "Main::Frame_Move(): D3DRings.Frame_Move FAILED"),
    FRAME_STEP(D3DScorches, "Main::Frame_Move(): D3DScorches.Frame_Move FAILED"),
    FRAME_STEP(D3DPowerups, "Main::Frame_Move(): D3DPowerups.Frame_Move FAILED"),
    FRAME_STEP(D3DText, "Main::Frame_Move(): D3DText.Frame_Move FAILED"),
    FRAME_STEP(D3DEnergy_Bars, "Main::Frame_Move(): D3DEnergy Bars.Frame_Move FAILED"),
    FRAME_STEP(D3DProgress_Arrow, "Main::Frame_Move(): D3DProgress_Arrow.Frame_Move FAILED"),
    FRAME_STEP(D3DBonus, "Main::Frame_Move(): D3DBonus.Frame_Move FAILED"),
    FRAME_STEP(D3DScore, "Main::Frame_Move(): D3DScore.Frame_Move FAILED"),
    FRAME_STEP(D3DAlerts, "Main::Frame_Move(): D3DAlerts.Frame_Move FAILED"),
    FRAME_STEP(D3DQuickshot, "Main::Frame_Move(): D3DQuickshot.Frame_Move FAILED"),
    FRAME_STEP(D3DBackdrops, "Main::Frame_Move(): D3DBackdrops.Frame_Move FAILED"),
    FRAME_STEP(D3DAutoplay, "Main::Frame_Move(): D3DAutoplay.Frame_Move FAILED"),
    FRAME_STEP(D3DTurret, "Main::Frame_Move(): D3DTurret.Frame_Move FAILED"),
    FRAME_STEP(D3DReactor, "Main::Frame_Move(): D3DReactor.Frame_Move FAILED"),
    FRAME_STEP(D3DForce_Field, "Main::Frame_Move(): D3DForce_Field.Frame_Move FAILED"),
    FRAME_STEP(D3DPortal, "Main::Frame_Move(): D3DPortal.Frame_Move FAILED"),
    FRAME_STEP(D3DWaypoints, "Main::Frame_Move(): D3DWaypoints.Frame_Move FAILED"),
    FRAME_STEP(D3DZones, "Main::Frame_Move(): D3DZones.Frame_Move FAILED"),
    FRAME_STEP(D3DMap, "Main::Frame_Move(): D3DMap.Frame_Move FAILED"),
    FRAME_STEP(D3DLights, "Main::Frame_Move(): D3DLights.Frame_Move FAILED"),
    FRAME_STEP(D3DZoom, "Main::Frame_Move() - Zoom FrameMove FAILED"),
    FRAME_STEP(D3DCamera, "Main::Frame_Move(): D3DCamera.Frame_Move FAILED"),
    FRAME_STEP(D3DFreakout, "Main::Frame_Move() - Freakout FrameMove FAILED"),
    FRAME_STEP(D3DShutters, "Main::Frame_Move(): D3DShutters.Frame_Move FAILED"),
    FRAME_STEP(D3DRender, "Main::Frame_Move - D3DRender.Frame_Move(m_pd3dDevice,f_frame_time) FAILED"),
    FRAME_STEP(D3DSafe, "Main::Frame_Move() D3DSafe.Frame_Move(m_pd3dDevice,f_frame_time) FAILED"),
};

// The message is joined from adjacent literals, so name must be a string literal, not a variable.
// PAUSED_A(D3DStars, "D3DStars") logs "Main::Frame_Paused(): D3DStars.Frame_Move FAILED".
#define PAUSED_A(object, name) FRAME_STEP(object, "Main::Frame_Paused(): " name ".Frame_Move FAILED")
// Differs from PAUSED_A in the wording of the message alone; the call made is the same.
#define PAUSED_B(object, name)                                                                                         \
  FRAME_STEP(object, "Main::Frame_Paused() " name ".Frame_Move(m_pd3dDevice,f_frame_time) FAILED")

// While paused the menus, the display and the scenery stay alive; the modules hold still themselves.
const Frame_Step kPaused_Steps[] = {
    PAUSED_A(D3DGlobals, "D3DGlobals"),
    PAUSED_A(D3DStars, "D3DStars"),
    PAUSED_A(D3DClouds, "D3DClouds"),
    PAUSED_A(D3DDebris, "D3DDebris"),
    PAUSED_A(D3DBackdrops, "D3DBackdrops"),
    PAUSED_A(D3DOptions, "D3DOptions"),
    PAUSED_A(D3DBricks, "D3DBricks"),
    PAUSED_A(D3DSun, "D3DSun"),
    PAUSED_A(D3DLights, "D3DLights"),
    PAUSED_A(D3DText, "D3DText"),
    FRAME_STEP(D3DRender, "Main::Frame_Paused - D3DRender.Frame_Move(m_pd3dDevice,f_frame_time) FAILED"),
    PAUSED_A(D3DScorches, "D3DScorches"),
    PAUSED_B(D3DSafe, "D3DSafe"),
    PAUSED_B(D3DPause, "D3DPause"),
    PAUSED_B(D3DPlayer, "D3DPlayer"),
    PAUSED_B(D3DExplosions, "D3DExplosions"),
    PAUSED_B(D3DAliens, "D3DAliens"),
    PAUSED_B(D3DBullets, "D3DBullets"),
    PAUSED_B(D3DRings, "D3DRings"),
    PAUSED_B(D3DEnergy_Bars, "D3DEnergy_Bars"),
    PAUSED_B(D3DVapours, "D3DVapours"),
    PAUSED_B(D3DScore, "D3DScore"),
    PAUSED_B(D3DPowerups, "D3DPowerups"),
    PAUSED_B(D3DMissiles, "D3DMissiles"),
    PAUSED_A(D3DTurret, "D3DTurret"),
    PAUSED_A(D3DLauncher, "D3DLauncher"),
    PAUSED_A(D3DPortal, "D3DPortal"),
    PAUSED_A(D3DReactor, "D3DReactor"),
    PAUSED_A(D3DAsteroids, "D3DAsteroids"),
};

// About 11.8 ms: the least accumulated time that lets a frame run when Cap_FPS does not do the
// pacing.
constexpr float kFrame_Period = 1.0f / 85.0f;
// The longest step, in seconds, that a module is given. After a stall of 0.25 s the modules move
// by 0.06 s, so the game slows down for a moment instead of jumping ahead.
constexpr float kMax_Frame_Time = 0.06f;

} // namespace

// GPU_OK covers a full frame, a paused one and one that was skipped early; GPU_E_FAIL stands for a
// quit request, a failed module or a rejected display set-up. Input is read before anything that
// acts on it, and the pause is settled before either step table runs.
GPU_RESULT Main::Frame_Move() {
  // A full error log only stops the logging (see Save_Error_Log_To_File), never the game.
  if (D3DGlobals.quit_request) return GPU_E_FAIL;
  // Without a device no time is accumulated and first_frame stays set, so the hardware check below
  // waits for the first call that has one.
  if (!device) return GPU_OK;
  Settings_Record &s = D3DSettings.record;
  // The flag is cleared before the check, so the check is made once. It matters only when display
  // settings were stored: if the hardware is not the same, the settings file is deleted and the
  // frame fails.
  if (first_frame) {
    first_frame = 0;
    if (s.display_stored && !Is_Same_Display_Hardware()) {
      Os_Delete_File(SETTINGS_FILE_NAME);
      return GPU_E_FAIL;
    }
  }
  R3AVuzi.frames_per_second = frames_per_second;
  // Skipped calls add their time too, so none is lost. With calls 5 ms apart the sum reaches 5 and
  // 10 ms, both held back, then 15 ms, and the modules get a step of 0.015 s.
  frame_time_accumulator += elapsed_time;

  // Two ways of pacing. Mode 0 with a precise timer leaves it to Cap_FPS, and every such call goes
  // on to move the game; otherwise calls return early until a full period has built up.
  if (s.frame_limit_mode == 0 && !R3AVuzi.no_precise_timer) {
    R3AVuzi.Cap_FPS(85);
  } else if (frame_time_accumulator < kFrame_Period) {
    return GPU_OK;
  }
  // The whole sum is taken and the accumulator emptied before the clamp, so time beyond
  // kMax_Frame_Time is dropped and not carried into later frames.
  float frame_time = frame_time_accumulator;
  frame_time_accumulator = 0.0f;
  if (frame_time > kMax_Frame_Time) frame_time = kMax_Frame_Time;

  // This comes after the limiter's return, so a call that is held back leaves the queues as they
  // were.
  D3DRender.Clear_Queues();
  // An unread keyboard skips the frame without an error, unlike the joystick and the mouse below,
  // whose failure ends in GPU_E_FAIL.
  if (!D3DInput.Read_Keyboard()) return GPU_OK;

  // Either Alt key asks for the switch, but only out of full screen and while the gate is armed.
  if (!windowed && D3DGlobals.gate_toggle_fullscreen &&
      (D3DInput.Key_Down(DIK_LMENU) || D3DInput.Key_Down(DIK_RMENU))) {
    // The command's own handler disarms the gate: disarmed here, the handler would swallow it.
    Win_Post_Command(IDM_TOGGLEFULLSCREEN);
  }
  if (!D3DGlobals.Check_Accelerator_Keys()) {
    D3DError_Log.Error_Printf("Main::Frame_Move - D3DGlobals.Check_Accelerator_Keys FAILED");
    return GPU_E_FAIL;
  }
  // Of the control_devices values, 1 and 3 read the joystick, 2 and 3 the mouse; with another
  // value neither is read. Having no joystick is not a failure, since the count is tested first.
  if (D3DInput.joystick_count > 0 && (s.control_devices == 1 || s.control_devices == 3) && !D3DInput.Read_Joystick()) {
    D3DError_Log.Error_Printf("Main::Frame Move - D3DInput.Read_Joystick FAILED");
    return GPU_E_FAIL;
  }
  if ((s.control_devices == 2 || s.control_devices == 3) && !D3DInput.Read_Mouse()) {
    D3DError_Log.Error_Printf("Main::Frame Move - D3DInput.Read_Mouse FAILED");
    return GPU_E_FAIL;
  }
  // The refresh comes before any module of the step tables moves, and the lighting follows the
  // reset. The flag is not cleared here, so the work repeats in each frame that finds it set.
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
  // Sound effects, music and loops are moved ahead of the pause branch and so run in paused frames
  // as well. That is why neither step table lists them.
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
  // True only in the frame where the slot goes from up to down: held for three frames, it gives
  // true, false, false. Frame_Paused reads the result.
  fire_pressed = fire_down && !fire_was_down;
  // Must follow the comparison above, and must run in unpaused frames too, so that a button
  // already held when the pause begins counts as an old press.
  fire_was_down = fire_down;
  if (D3DPlayer.Input_Slot6()) {
    if (!D3DPause.Request_Pause()) {
      D3DError_Log.Error_Printf("Main::Frame_Move - D3DPause.Request_Pause FAILED");
      return GPU_E_FAIL;
    }
  } else {
    // The gate is armed again only in a frame where the pause control is up.
    D3DGlobals.gate_pause = 1;
  }
  // Tested after the request above, so a pause that has just begun or ended already decides which
  // of the two tables runs in this frame.
  if (D3DGlobals.paused) {
    if (!Frame_Paused(frame_time)) {
      D3DError_Log.Error_Printf("Main::Frame_Move - Frame_Paused FAILED");
      return GPU_E_FAIL;
    }
    return GPU_OK;
  }
  // A failure does not undo the modules that have already moved.
  for (const Frame_Step &step : kFrame_Steps) {
    if (!step.call(device, frame_time)) {
      D3DError_Log.Error_Printf("%s", step.failure);
      return GPU_E_FAIL;
    }
  }
  Os_Yield();
  return GPU_OK;
}

// Runs in place of kFrame_Steps and passes on the real, clamped frame time, not zero. A module
// listed in kPaused_Steps that should stand still has to test the pause itself.
int Main::Frame_Paused(float frame_time) {
  for (const Frame_Step &step : kPaused_Steps) {
    if (!step.call(device, frame_time)) {
      D3DError_Log.Error_Printf("%s", step.failure);
      return 0;
    }
  }
  // Control slot 0 (fire: its key, mouse button or pad button) un-pauses.
  if (!D3DOptions.open && fire_pressed) D3DPause.Request_Pause();
  Os_Yield();
  return 1;
}

// Failures before the clear, and a scene that will not begin, give up this picture but return
// GPU_OK, so the game goes on. From the clear onwards, other failures return GPU_E_FAIL.
GPU_RESULT Main::Render() {
  float r, g, b, a;
  if (!D3DZones.Space_Colour(r, g, b, a)) {
    D3DError_Log.Error_Printf("Main::Render - D3DZones.Space_Colour FAILED");
    return GPU_OK;
  }
  // The mirror is rendered before the main clear and outside the main scene, and gets the space
  // colour without the brightness applied.
  if (D3DMirror.enabled && !D3DMirror.Render(device, r, g, b, a)) {
    D3DError_Log.Error_Printf("Main::Render - D3DMirror.Render FAILED");
    return GPU_OK;
  }
  float brightness = D3DSettings.record.brightness_current;
  // Scales 0..1 to 0..255 and cuts off the fraction. The clamp comes before the cast because a
  // larger value would spill into the neighbouring channel: 0.9 at brightness 1.2 gives 275.4,
  // held to 255.
  auto channel = [brightness](float v) {
    float c = v * brightness * 255.0f;
    return static_cast<std::uint32_t>(c < 0.0f ? 0.0f : c > 255.0f ? 255.0f : c);
  };
  // Packed as alpha, red, green, blue, with alpha fixed at opaque. At brightness 1, the colour 1,
  // 0.5, 0 becomes 0xFFFF7F00.
  std::uint32_t colour = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
  // The stencil is cleared only when shadows are on.
  std::uint32_t flags =
      GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | (D3DGlobals.shadows ? static_cast<std::uint32_t>(GPU_CLEAR_STENCIL) : 0u);
  if (Gpu_Failed(device->Clear(flags, colour, 1.0f, 0))) {
    D3DError_Log.Error_Printf("Main::Render - Clear FAILED");
    return GPU_E_FAIL;
  }
  // Fog takes the same colour as the cleared background, so fogged objects fade into it. It is set
  // again for each picture because zone colour and brightness can change.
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
  // Text is drawn last, over the passes and the lines, and still inside the scene.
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
  // A missing font or texture only leaves the text out; it does not fail the frame.
  bool have_font = font && font->texture;
  if (show_frame_stats && have_font && Gpu_Failed(font->DrawText(2.0f, 0.0f, 0xFFFFFF00u, frame_stats))) {
    D3DError_Log.Error_Printf("Main::RenderText - DrawText FAILED");
    return 0;
  }
  // When neither condition holds, the deferred messages stay queued until one does.
  if ((D3DGlobals.developer_keys || D3DHiscore.world_table_step != -1) && D3DError_Log.deferred_count > 0) {
    // Rows start at y 80 and are 20 apart, so the fourth is at 140. The second limit keeps the
    // index within the rows however high the count is.
    for (int i = 0; have_font && i < D3DError_Log.deferred_count && i < ERROR_LOG_DEFERRED_ROWS; ++i)
      font->DrawText(0.0f, 80.0f + 20.0f * static_cast<float>(i), 0xFF80FF00u, D3DError_Log.deferred[i]);
    // Emptied even when there was no font to draw with, so a message shows for one picture unless
    // it is logged again.
    D3DError_Log.deferred_count = 0;
  }
  return 1;
}
