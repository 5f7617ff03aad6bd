// Keyboard, mouse and joysticks. The keyboard state is 256 bytes by key code, down when bit 0x80 is set.
#pragma once
#include <cstdint>

class Input {
public:
  std::uint8_t Keyboard_State[256] = {};
  int joystick_count = 0;
  // Tests set this and write Keyboard_State themselves; Read_Keyboard then leaves it alone.
  bool scripted = false;

  int Setup_Direct_Input();
  int Setup_Keyboard();
  int Setup_Joystick();
  int Setup_Mouse();
  int Read_Keyboard();
  int Read_Joystick();
  int Read_Mouse();
  int Shutdown_Mouse();
  int Shutdown_Joystick();
  int Shutdown_Keyboard();
  int Shutdown_Direct_Input();

  bool Key_Down(int key) const { return key >= 0 && key < 256 && (Keyboard_State[key] & 0x80) != 0; }
  // Focus went away: nothing stays held.
  void Release_All_Keys();
};

extern Input D3DInput;
