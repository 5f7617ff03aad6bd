/*
 * Opens the keyboard, mouse and pads, copies their states into D3DInput when read, and tells
 * whether a control is held on any of them. Setup_Direct_Input must come first, since the device
 * setups fail without it; the Read methods then refresh the states that Control_Slot_Down and the
 * key-change methods look at. Focus loss and pads coming or going alter the same states between
 * reads. joystick_count counts the slots handed out, not the pads plugged in: a pulled pad leaves
 * an empty slot below it, which Joystick_Added can fill again.
 */
#include "shell/input.h"

#include "shell/error_log.h"
#include "shell/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

Input D3DInput;

namespace {

// The Read methods acquire the device before every read, so IN_FALSE has to let them go on just as
// IN_OK does.
bool Done_Or_Nothing_To_Do(IN_RESULT r) { return r == IN_OK || r == IN_FALSE; }

} // namespace

Input::Input() {
  // Absent pads read as neutral (hats centred), so a stale slot never looks like a held direction.
  for (Joystick_State &s : joystick_state)
    In_Neutral_Joystick_State(s);
  for (char *name : joystick_name)
    std::snprintf(name, 260, "%s", INPUT_UNKNOWN_JOYSTICK_NAME);
}

int Input::Setup_Direct_Input() {
  TRACE_METHOD("Input::Setup_Direct_Input");
  // A second call keeps the existing interface, so devices already created from it stay valid.
  if (direct_input) return 1;
  IN_RESULT r = In_Create(direct_input);
  if (!In_Succeeded(r)) {
    D3DError_Log.Error_Printf("Input::Setup_Direct_Input - DirectInput8Create hr = %ld", static_cast<long>(r));
    return 0;
  }
  return 1;
}

// Needs Setup_Direct_Input first. When the cooperative level is refused the device stays in
// `keyboard`, and Shutdown_Keyboard releases it.
int Input::Setup_Keyboard() {
  TRACE_METHOD("Input::Setup_Keyboard");
  if (!direct_input) {
    D3DError_Log.Error_Printf("Input::Setup_Keyboard - m_pDI is NULL");
    return 0;
  }
  IN_RESULT r = In_Create_Keyboard(direct_input, keyboard);
  if (!In_Succeeded(r)) {
    D3DError_Log.Error_Printf("Input::Setup_Keyboard - CreateDevice hr code = %ld", static_cast<long>(r));
    return 0;
  }
  r = In_Set_Cooperative_Level(keyboard, IN_COOP_NONEXCLUSIVE | IN_COOP_FOREGROUND | IN_COOP_NOWINKEY);
  if (!In_Succeeded(r)) {
    D3DError_Log.Error_Printf("Input::Setup_Keyboard - SetCooperativeLevel hr code = %ld", static_cast<long>(r));
    return 0;
  }
  // The result can be ignored because Read_Keyboard acquires again on each read.
  In_Acquire(keyboard);
  return 1;
}

int Input::Setup_Mouse() {
  TRACE_METHOD("Input::Setup_Mouse");
  if (!direct_input) {
    D3DError_Log.Error_Printf("Input::Setup_Mouse - m_pDI is NULL");
    return 0;
  }
  IN_RESULT r = In_Create_Mouse(direct_input, mouse);
  if (!In_Succeeded(r)) {
    D3DError_Log.Error_Printf("Input::Setup_Mouse - CreateDevice FAILED with return code %ld", static_cast<long>(r));
    return 0;
  }
  // Background access, unlike the keyboard's foreground level, so reading the mouse is not tied to
  // the window having the focus.
  r = In_Set_Cooperative_Level(mouse, IN_COOP_NONEXCLUSIVE | IN_COOP_BACKGROUND);
  if (!In_Succeeded(r)) {
    D3DError_Log.Error_Printf("Input::Setup_Mouse - SetCooperativeLevel FAILED with return code %ld",
                              static_cast<long>(r));
    return 0;
  }
  In_Acquire(mouse);
  return 1;
}

// Each match rewrites the name, and the loop goes on comparing with the new one. Three pads called
// "Pad" become "Pad", "Pad 0" and "Pad 1": the third first matches slot 0 and turns into "Pad 0",
// then matches slot 1 and turns into "Pad 1". The earlier slots must therefore be named before
// this one.
void Input::Name_Joystick(int slot, const char *product_name) {
  char *name = joystick_name[slot];
  std::snprintf(name, 260, "%s", product_name);
  // Two pads of one model: the later one is told apart by the slot of the earlier one.
  for (int j = 0; j < slot; ++j)
    if (std::strcmp(name, joystick_name[j]) == 0) std::snprintf(name, 260, "%s %d", product_name, j);
}

// Cooperative level, axis ranges and dead zone, and the name of the pad just created in the slot.
int Input::Prepare_Joystick(int slot, const char *caller) {
  In_Device *device = joystick[slot];
  if (!In_Succeeded(In_Set_Cooperative_Level(device, IN_COOP_EXCLUSIVE | IN_COOP_FOREGROUND))) {
    D3DError_Log.Error_Printf("%s - SetCooperativeLevel for joystick %d FAILED", caller, slot);
    return 0;
  }
  current_joystick = slot;
  // The setting is capped at 100 and scaled by 100 below: 15 is passed on as 1500, and 250 becomes
  // 100 and is passed on as 10000.
  int dead_zone = static_cast<int>(std::min<std::uint32_t>(D3DSettings.record.joystick_dead_zone[slot], 100));
  int axes = In_Axis_Count(device);
  for (int axis = 0; axis < axes; ++axis) {
    // A refused range ends the axis setup but does not reject the pad, which is still named and
    // used.
    if (!In_Succeeded(In_Set_Axis_Range(device, axis, -1000, 1000))) break;
    In_Set_Dead_Zone(device, dead_zone * 100);
  }
  In_Device_Info info;
  if (!In_Succeeded(In_Get_Device_Info(device, info))) {
    D3DError_Log.Error_Printf("%s %d - GetDeviceInfo FAILED", caller, slot);
    return 0;
  }
  Name_Joystick(slot, info.product_name);
  // The two identifiers serve different searches: the guid outlives an unplugging, so that a
  // returning pad finds its old slot, while the instance id matches a removal notice to an open
  // pad.
  std::snprintf(joystick_guid_[slot], sizeof joystick_guid_[slot], "%s", info.guid);
  joystick_instance_[slot] = info.instance_id;
  // Set last, so a pad that failed any earlier step is not read by Read_Joystick.
  joystick_present[slot] = 1;
  return 1;
}

// Works in two passes: the first creates the devices and counts them, the second prepares each
// one. Finding no pad is a success with joystick_count 0. A slot still holding a device is an
// error, so Shutdown_Joystick must run before this is called again.
int Input::Setup_Joystick() {
  TRACE_METHOD("Input::Setup_Joystick");
  if (!direct_input) {
    D3DError_Log.Error_Printf("Input::Setup_Joystick - m_pDI is NULL");
    return 0;
  }
  joystick_count = 0;
  current_joystick = 0;
  for (int i = 0; i < INPUT_MAX_JOYSTICKS; ++i) {
    if (joystick[i]) {
      D3DError_Log.Error_Printf("Input::Setup_Joystick - m_pJoystick[%d] should be NULL", i);
      return 0;
    }
    joystick_present[i] = 0;
    In_Neutral_Joystick_State(joystick_state[i]);
    std::snprintf(joystick_name[i], 260, "%s", INPUT_UNKNOWN_JOYSTICK_NAME);
    joystick_guid_[i][0] = 0;
    joystick_instance_[i] = -1;
  }

  int attached = In_Joystick_Count(direct_input);
  for (int index = 0; index < attached && joystick_count < INPUT_MAX_JOYSTICKS; ++index) {
    // The slot follows the number of pads created, not the device index: if index 0 cannot be
    // created, index 1 takes slot 0 and the slots stay without gaps.
    int slot = std::clamp(joystick_count, 0, INPUT_MAX_JOYSTICKS - 1);
    if (!In_Succeeded(In_Create_Joystick(direct_input, index, joystick[slot]))) continue;
    In_Device_Info info;
    if (!In_Succeeded(In_Get_Device_Info(joystick[slot], info))) {
      D3DError_Log.Error_Printf("Input::Setup_Joystick %d - GetDeviceInfo FAILED", slot);
      break;
    }
    D3DError_Log.Log_Printf("D3DInput.EnumJoysticksCallback - Created Joystick %d - %s", slot, info.product_name);
    ++joystick_count;
  }
  D3DError_Log.Log_Printf("Input::Setup_Joystick - %d joysticks enumerated", joystick_count);

  for (int i = 0; i < std::min(joystick_count, INPUT_MAX_JOYSTICKS); ++i) {
    if (!joystick[i]) {
      D3DError_Log.Log_Printf("Input::Setup_Joystick - Joystick %d of a total of %d NOT Detected", i, joystick_count);
      joystick_present[i] = 0;
      return 1;
    }
    if (!Prepare_Joystick(i, "Input::Setup_Joystick")) return 0;
  }
  return 1;
}

int Input::Read_Keyboard() {
  // In scripted mode the device is not touched, so whatever was put into Keyboard_State stands.
  if (scripted) return 1;
  if (!direct_input) {
    D3DError_Log.Error_Printf("Input::Read_Keyboard - m_pDI is NULL");
    return 0;
  }
  if (!keyboard) return 1;
  // Without the focus the keyboard cannot be acquired and keeps its state, which the focus loss cleared.
  if (!Done_Or_Nothing_To_Do(In_Acquire(keyboard))) return 1;
  if (!Done_Or_Nothing_To_Do(In_Poll(keyboard))) return 1;
  IN_RESULT r = In_Get_Keyboard_State(keyboard, Keyboard_State);
  if (r == IN_OK) return 1;
  // The device can be lost between the acquire above and this read, so it is acquired once more
  // and read a second time before the call reports failure.
  if (r == IN_ERR_INPUT_LOST || r == IN_ERR_NOT_ACQUIRED) {
    In_Acquire(keyboard);
    return In_Get_Keyboard_State(keyboard, Keyboard_State) == IN_OK ? 1 : 0;
  }
  return 0;
}

int Input::Read_Mouse() {
  if (!direct_input) {
    D3DError_Log.Error_Printf("Input::Read_Mouse - m_pDI is NULL");
    return 0;
  }
  if (!mouse) return 1;
  // Saved before the new read, so the two states always belong to successive calls, even when this
  // read fails.
  previous_mouse_state = mouse_state;
  // A read that fails reports no motion: the last frame's motion repeated would drift the ship.
  IN_RESULT r = In_Acquire(mouse);
  if (Done_Or_Nothing_To_Do(r)) r = In_Poll(mouse);
  if (Done_Or_Nothing_To_Do(r)) r = In_Get_Mouse_State(mouse, mouse_state);
  // Only the motion is zeroed; the buttons are left alone, so a single failed read does not by
  // itself release a held button.
  if (r != IN_OK) {
    In_Acquire(mouse);
    mouse_state.lX = mouse_state.lY = mouse_state.lZ = 0;
  }
  return 1;
}

// Empties the slot but leaves joystick_count, the name and the guid alone, so that other pads keep
// their slot numbers and Joystick_Added can recognise this pad when it returns. The neutral state
// keeps a direction held at the moment of unplugging from staying held.
void Input::Mark_Absent(int slot) {
  if (joystick[slot]) {
    D3DError_Log.Log_Printf("%s - Joystick %d - %s unplugged", Here().text, slot, joystick_name[slot]);
    In_Release_Device(joystick[slot]);
    joystick[slot] = nullptr;
  }
  joystick_present[slot] = 0;
  joystick_instance_[slot] = -1;
  In_Neutral_Joystick_State(joystick_state[slot]);
}

int Input::Read_Joystick() {
  if (!direct_input) {
    D3DError_Log.Error_Printf("Input::Read_Joystick - m_pDI is NULL");
    return 0;
  }
  if (joystick_count < 1) return 0;
  int read = 0, failed = 0;
  for (int i = 0; i < std::min(joystick_count, INPUT_MAX_JOYSTICKS); ++i) {
    if (!joystick[i] || !joystick_present[i]) continue;
    IN_RESULT r = In_Acquire(joystick[i]);
    if (Done_Or_Nothing_To_Do(r)) r = In_Poll(joystick[i]);
    if (r == IN_ERR_UNPLUGGED) {
      // A pulled pad is not a reason to end the game: its slot waits for it.
      Mark_Absent(i);
      continue;
    }
    // Any other refusal to acquire or poll ends the pass and is not counted as a failure.
    if (!Done_Or_Nothing_To_Do(r)) return 1;
    r = In_Get_Joystick_State(joystick[i], joystick_state[i]);
    if (r == IN_ERR_UNPLUGGED) {
      Mark_Absent(i);
    } else if (r != IN_OK) {
      D3DError_Log.Error_Printf("Input::Read_Joystick - GetDeviceState for joystick %d hr = %ld", i,
                                static_cast<long>(r));
      ++failed;
    } else {
      ++read;
    }
  }
  // Fails only when some pad gave an error and none was read: one good and one failing pad give 1,
  // a single failing pad gives 0, and a single pad just unplugged gives 1, as it counts as
  // neither.
  return read > 0 || failed == 0 ? 1 : 0;
}

// Both arrays are cleared together, so Find_Changed_Key does not take the clearing itself for a
// round of key releases.
int Input::Clear_Keys() {
  std::memset(Keyboard_State, 0, sizeof Keyboard_State);
  std::memset(Previous_Keyboard_State, 0, sizeof Previous_Keyboard_State);
  return 1;
}

// Takes in every change since the last call but returns only the highest key number: if keys 30
// and 44 both changed, it returns 44, and the change of 30 will not be reported later. Returns -1
// when nothing changed.
int Input::Find_Changed_Key() {
  int changed = -1;
  for (int key = 0; key < 256; ++key) {
    if (Keyboard_State[key] != Previous_Keyboard_State[key]) {
      changed = key;
      Previous_Keyboard_State[key] = Keyboard_State[key];
    }
  }
  return changed;
}

// Reports a key at its second change in a row, so normally on release: pressing key 30 stores it
// and returns -1, and letting it go returns 30. Another key changing in between replaces the
// stored one.
int Input::Get_Key_Change() {
  int key = Find_Changed_Key();
  if (key == -1) return -1;
  if (key == remembered_key_) {
    remembered_key_ = -1;
    return key;
  }
  remembered_key_ = key;
  return -1;
}

int Input::Shutdown_Joystick() {
  TRACE_METHOD("Input::Shutdown_Joystick");
  // A missing interface is logged but does not stop the release of the pads.
  if (!direct_input) D3DError_Log.Error_Printf("Input::Shutdown_Joystick - m_pDI is NULL");
  for (int i = INPUT_MAX_JOYSTICKS - 1; i >= 0; --i) {
    if (joystick[i]) {
      D3DError_Log.Log_Printf("Input::Shutdown_Joystick - Releasing %d - %s", i, joystick_name[i]);
      if (!In_Succeeded(In_Unacquire(joystick[i])))
        D3DError_Log.Error_Printf("Input::Shutdown_Joystick - Joystick %d FAILED to UnAcquire()", i);
      In_Release_Device(joystick[i]);
      // Setup_Joystick insists on null slots, so this is what allows the pads to be set up again.
      joystick[i] = nullptr;
    }
    joystick_present[i] = 0;
    joystick_instance_[i] = -1;
    In_Neutral_Joystick_State(joystick_state[i]);
  }
  joystick_count = 0;
  return 1;
}

int Input::Shutdown_Mouse() {
  TRACE_METHOD("Input::Shutdown_Mouse");
  if (!direct_input) D3DError_Log.Error_Printf("Input::Shutdown_Mouse - m_pDI is NULL");
  if (mouse) {
    In_Unacquire(mouse);
    In_Release_Device(mouse);
    // Nulled so that a repeated call cannot release the device twice and Setup_Mouse starts from
    // an empty pointer.
    mouse = nullptr;
  }
  return 1;
}

int Input::Shutdown_Keyboard() {
  TRACE_METHOD("Input::Shutdown_Keyboard");
  if (!direct_input) D3DError_Log.Error_Printf("Input::Shutdown_Keyboard - m_pDI is NULL");
  if (keyboard) {
    In_Unacquire(keyboard);
    In_Release_Device(keyboard);
    keyboard = nullptr;
  }
  return 1;
}

int Input::Shutdown_Direct_Input() {
  TRACE_METHOD("Input::Shutdown_Direct_Input");
  // Returning here keeps a second shutdown from logging the missing interface once for each device
  // type.
  if (!direct_input) return 1;
  // The devices were created from the interface, so they are released before it.
  Shutdown_Joystick();
  Shutdown_Mouse();
  Shutdown_Keyboard();
  In_Release(direct_input);
  direct_input = nullptr;
  return 1;
}

// A control is down if its key, its mouse button or its button on any present pad is down, tested
// in that order. A slot out of range is simply not down.
bool Input::Control_Slot_Down(int slot) const {
  if (slot < 0 || slot >= INPUT_CONTROL_SLOTS) return false;
  const Settings_Record &s = D3DSettings.record;
  // A binding of 256 or more lies outside the key table and counts as no key.
  if (s.key_binding[slot] < 256 && Key_Down(static_cast<int>(s.key_binding[slot]))) return true;
  // The mouse table may have fewer entries than there are control slots, so its own length limits
  // the lookup.
  constexpr int kMouse_Slots = static_cast<int>(sizeof s.mouse_button / sizeof s.mouse_button[0]);
  if (s.mouse_control && slot < kMouse_Slots) {
    std::uint32_t button = std::min<std::uint32_t>(s.mouse_button[slot], 7);
    if (mouse_state.rgbButtons[button] & 0x80) return true;
  }
  for (int j = 0; j < std::min(joystick_count, INPUT_MAX_JOYSTICKS); ++j) {
    if (!joystick_present[j]) continue;
    // Capping keeps a stray setting inside the button array: a stored 200 tests button 31. The top
    // bit of a button's byte means pressed.
    std::uint32_t button = std::min<std::uint32_t>(s.joystick_button[j][slot], 31);
    if (joystick_state[j].rgbButtons[button] & 0x80) return true;
  }
  return false;
}

void Input::Release_All_Keys() {
  Clear_Keys();
  // Without this a key pressed before the clearing would still be stored, and its next press would
  // be reported at once instead of its release.
  remembered_key_ = -1;
}

// Input let go while another window has the focus may never be seen here, so everything is put to
// rest now. The previous mouse state is cleared too, so that comparing the two shows no change.
void Input::Focus_Lost() {
  Release_All_Keys();
  for (Joystick_State &s : joystick_state)
    In_Neutral_Joystick_State(s);
  mouse_state = Mouse_State{};
  previous_mouse_state = Mouse_State{};
}

void Input::Joystick_Added(int device_index) {
  if (!direct_input) return;
  In_Device_Info info;
  if (!In_Succeeded(In_Joystick_Index_Info(direct_input, device_index, info))) return;
  for (int i = 0; i < INPUT_MAX_JOYSTICKS; ++i)
    if (joystick[i] && joystick_instance_[i] == info.instance_id) return; // already ours
  // The slot is chosen in three steps: an empty slot whose guid matches, so a returning pad gets
  // its old place; then a fresh slot; then any empty one. With slot 0 empty and joystick_count 2,
  // an unknown pad takes slot 2 if the limit allows it, which leaves slot 0 for its former pad.
  int slot = -1;
  for (int i = 0; i < joystick_count && slot < 0; ++i)
    if (!joystick[i] && std::strcmp(joystick_guid_[i], info.guid) == 0) slot = i;
  if (slot < 0 && joystick_count < INPUT_MAX_JOYSTICKS) {
    slot = joystick_count++;
    std::snprintf(joystick_name[slot], 260, "%s", INPUT_UNKNOWN_JOYSTICK_NAME);
  }
  for (int i = 0; i < joystick_count && slot < 0; ++i)
    if (!joystick[i]) slot = i;
  if (slot < 0) {
    D3DError_Log.Log_Printf("Input::Joystick_Added - no free slot for %s", info.product_name);
    return;
  }
  if (!In_Succeeded(In_Create_Joystick(direct_input, device_index, joystick[slot]))) {
    D3DError_Log.Error_Printf("Input::Joystick_Added - CreateDevice for joystick %d FAILED", slot);
    joystick[slot] = nullptr;
    return;
  }
  if (!Prepare_Joystick(slot, "Input::Joystick_Added")) {
    // Releases the half-prepared device and empties the slot, so a later arrival can use it.
    Mark_Absent(slot);
    return;
  }
  // The slot reads as centred until the next Read_Joystick fills it.
  In_Neutral_Joystick_State(joystick_state[slot]);
  D3DError_Log.Log_Printf("Input::Joystick_Added - Joystick %d - %s", slot, joystick_name[slot]);
}

// Pads are matched by instance id, and only in slots that hold a device, so the -1 left in empty
// slots cannot match. An unknown id changes nothing.
void Input::Joystick_Removed(int instance_id) {
  for (int i = 0; i < INPUT_MAX_JOYSTICKS; ++i)
    if (joystick[i] && joystick_instance_[i] == instance_id) Mark_Absent(i);
}
