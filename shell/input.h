// Keyboard, mouse and up to four joysticks, read once per frame into public state that other modules read
// directly. The keyboard state is 256 bytes by key code, down when bit 0x80 is set. The bindings of the
// twelve control slots live in the settings record.
#pragma once
#include "platform/input.h"

#include <cstdint>

constexpr int INPUT_MAX_JOYSTICKS = 4;
constexpr int INPUT_CONTROL_SLOTS = 12;
constexpr const char *INPUT_UNKNOWN_JOYSTICK_NAME = "UNKNOWN MANUFACTURER";

class Input {
public:
  In_Context *direct_input = nullptr;
  In_Device *keyboard = nullptr;
  In_Device *joystick[INPUT_MAX_JOYSTICKS] = {};
  In_Device *mouse = nullptr;
  int current_joystick = 0; // the joystick whose axes are being set up
  std::uint8_t joystick_present[INPUT_MAX_JOYSTICKS] = {};
  Joystick_State joystick_state[INPUT_MAX_JOYSTICKS];
  Mouse_State mouse_state = {};
  Mouse_State previous_mouse_state = {};
  std::uint8_t Keyboard_State[256] = {};
  std::uint8_t Previous_Keyboard_State[256] = {};
  int joystick_count = 0;
  char joystick_name[INPUT_MAX_JOYSTICKS][260];
  // Tests set this and write Keyboard_State themselves; Read_Keyboard then leaves it alone.
  bool scripted = false;

  Input();
  int Setup_Direct_Input();
  int Setup_Keyboard();
  int Setup_Joystick();
  int Setup_Mouse();
  int Read_Keyboard();
  int Read_Joystick();
  int Read_Mouse();
  int Clear_Keys();
  int Find_Changed_Key();
  int Get_Key_Change();
  int Shutdown_Mouse();
  int Shutdown_Joystick();
  int Shutdown_Keyboard();
  int Shutdown_Direct_Input();

  bool Key_Down(int key) const { return key >= 0 && key < 256 && (Keyboard_State[key] & 0x80) != 0; }
  // A control slot (0..11) is down when its key is, or its mouse button (with mouse control on), or its
  // button on any present joystick.
  bool Control_Slot_Down(int slot) const;

  // Window events. Focus went away: nothing stays held, no pad keeps its last reading.
  void Focus_Lost();
  void Release_All_Keys();
  // A pad plugged in while running (SDL's device index) takes the slot it had before if it was pulled,
  // else the next free one; a pulled pad (its instance id) is marked absent and its slot kept for it.
  void Joystick_Added(int device_index);
  void Joystick_Removed(int instance_id);

private:
  int remembered_key_ = -1;
  char joystick_guid_[INPUT_MAX_JOYSTICKS][33] = {};
  int joystick_instance_[INPUT_MAX_JOYSTICKS] = {-1, -1, -1, -1};

  int Prepare_Joystick(int slot, const char *caller);
  void Name_Joystick(int slot, const char *product_name);
  void Mark_Absent(int slot);
};

extern Input D3DInput;
