/*
 * Copies the pause flag into the frozen flag on each Frame_Move, then runs a timed phase machine
 * over it; Start enters at phase 3, and the phase returns to 0 when the timer drops below zero.
 */
#include "player/freeze.h"

#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"

Freeze D3DFreeze;

int Freeze::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Freeze::Frame_Move");
  frozen = D3DGlobals.paused;
  switch (phase) {
  case 1:
    timer -= frame_time;
    if (timer < 0.0) {
      timer = phase2_length;
      frozen = 1;
      phase = 2;
    }
    break;
  case 2:
    timer = phase3_length;
    phase = 3;
    break;
  case 3:
    timer -= frame_time;
    if (timer < 0.0) {
      frozen = 0;
      phase = 0;
    }
    break;
  default: break;
  }
  return 1;
}

int Freeze::Start(double seconds) {
  phase = 3;
  timer = phase3_length = seconds;
  D3DInput.Clear_Keys();
  return 1;
}
