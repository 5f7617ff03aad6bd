/*
 * Holds the shared D3DGlobals object and its keyboard work: tuning f_Debug from the number pad and
 * re-arming the hot-key gates. Both methods read the key state in D3DInput, so the keyboard must
 * be read before them.
 */
#include "shell/globals.h"

#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/input.h"
#include "shell/keys.h"

Globals D3DGlobals;

Globals::Globals() = default;

void Globals::Read_Developer_Switch() { developer_keys = Os_File_Exists(DEVELOPER_MARKER_FILE) ? 1 : 0; }

int Globals::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Globals::Frame_Move");
  const Input &in = D3DInput;
  float step = 1.0f;
  if (in.Key_Down(DIK_LCONTROL)) step = 0.1f;
  else if (in.Key_Down(DIK_LSHIFT)) step = 10.0f;
  // Tested last, so left Alt wins over both other modifiers; Control wins over Shift.
  if (in.Key_Down(DIK_LMENU)) step = 0.01f;
  if (in.Key_Down(DIK_NUMPAD8)) f_Debug += step;
  if (in.Key_Down(DIK_NUMPAD2)) f_Debug -= step;
  // 8 and 2 add a whole step on every call while held; 6 and 4 scale it by frame_time, so their
  // speed does not depend on the frame rate.
  if (in.Key_Down(DIK_NUMPAD6)) f_Debug += step * frame_time;
  if (in.Key_Down(DIK_NUMPAD4)) f_Debug -= step * frame_time;
  if (in.Key_Down(DIK_NUMPAD5)) f_Debug = 0.0f;
  if (f_Debug != 0.0f) D3DError_Log.Defer_Printf("f_Debug %.5f", f_Debug);
  return 1;
}

int Globals::Check_Accelerator_Keys() {
  TRACE_METHOD("Globals::Check_Accelerator_Keys");
  const Input &in = D3DInput;
  // A gate is only set here, and only when every key of its group is up: with Space released but
  // Return still held, gate_enter stays as it is.
  auto up = [&in](int key) { return !in.Key_Down(key); };
  if (up(DIK_GRAVE) && up(DIK_LMENU) && up(DIK_RMENU)) gate_toggle_fullscreen = 1;
  if (up(DIK_F1)) gate_music = 1;
  if (up(DIK_F2)) gate_frame_rate = 1;
  if (up(DIK_SPACE) && up(DIK_RETURN) && up(DIK_LCONTROL)) gate_enter = 1;
  if (up(DIK_F4) && up(DIK_ESCAPE)) gate_options = 1;
  if (up(DIK_F9)) gate_f9 = 1;
  if (up(DIK_NUMPAD0)) gate_shuffle_key = 1;
  if (up(DIK_F8)) gate_credits = 1;
  if (up(DIK_F7)) gate_hiscores = 1;
  if (up(DIK_F3)) gate_shadows = 1;
  if (up(DIK_F5)) gate_shiny_ship = 1;
  if (up(DIK_NUMPAD0)) gate_shuffle = 1;
  if (up(DIK_DECIMAL)) gate_current_track = 1;
  if (up(DIK_F6)) gate_custom_music = 1;
  return 1;
}
