#include "shell/input.h"

#include "platform/window.h"
#include "shell/error_log.h"

#include <cstring>

Input D3DInput;

int Input::Setup_Direct_Input() {
  TRACE_METHOD("Input::Setup_Direct_Input");
  return 1;
}

int Input::Setup_Keyboard() {
  TRACE_METHOD("Input::Setup_Keyboard");
  std::memset(Keyboard_State, 0, sizeof Keyboard_State);
  return 1;
}

int Input::Setup_Joystick() {
  TRACE_METHOD("Input::Setup_Joystick");
  joystick_count = 0;
  return 1;
}

int Input::Setup_Mouse() {
  TRACE_METHOD("Input::Setup_Mouse");
  return 1;
}

int Input::Read_Keyboard() {
  if (!scripted) Win_Get_Keyboard_State(Keyboard_State);
  return 1;
}

int Input::Read_Joystick() { return 1; }

int Input::Read_Mouse() { return 1; }

int Input::Shutdown_Mouse() {
  TRACE_METHOD("Input::Shutdown_Mouse");
  return 1;
}

int Input::Shutdown_Joystick() {
  TRACE_METHOD("Input::Shutdown_Joystick");
  return 1;
}

int Input::Shutdown_Keyboard() {
  TRACE_METHOD("Input::Shutdown_Keyboard");
  return 1;
}

int Input::Shutdown_Direct_Input() {
  TRACE_METHOD("Input::Shutdown_Direct_Input");
  return 1;
}

void Input::Release_All_Keys() { std::memset(Keyboard_State, 0, sizeof Keyboard_State); }
