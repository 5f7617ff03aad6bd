// Keyboard, mouse and joysticks on SDL2, shaped like the device calls the input module makes, under our own
// names: a context, devices created from it, cooperative levels, acquire / poll / read, and the platform's
// fixed state layouts. Pads SDL knows a mapping for are read through its game-controller API (buttons
// numbered as the classic driver numbers a common pad: A 0, B 1, X 2, Y 3, LB 4, RB 5, Back 6, Start 7,
// left stick 8, right stick 9; the d-pad as hat 0); other joysticks through its joystick API, as they are.
#pragma once
#include <cstddef>
#include <cstdint>

// The platform's joystick state: six axes, two sliders, four hats, 128 buttons, then velocity,
// acceleration and force blocks that are never reported. 272 bytes.
struct Joystick_State {
  std::int32_t lX, lY, lZ, lRx, lRy, lRz;
  std::int32_t rglSlider[2];
  std::int32_t rgdwPOV[4];      // hundredths of degrees clockwise from up; -1 centred
  std::uint8_t rgbButtons[128]; // 0x80 down
  std::int32_t unreported[24];
};
static_assert(sizeof(Joystick_State) == 272);
static_assert(offsetof(Joystick_State, rgdwPOV) == 32);
static_assert(offsetof(Joystick_State, rgbButtons) == 48);

// The platform's mouse state: motion since the last read (wheel in steps of 120) and 8 buttons.
struct Mouse_State {
  std::int32_t lX, lY, lZ;
  std::uint8_t rgbButtons[8]; // 0 left, 1 right, 2 middle, 3 and 4 the side buttons; 0x80 down
};
static_assert(sizeof(Mouse_State) == 20);

// The neutral joystick state: axes centred, hats centred, buttons up.
void In_Neutral_Joystick_State(Joystick_State &state);

typedef int IN_RESULT;
constexpr IN_RESULT IN_OK = 0;
constexpr IN_RESULT IN_FALSE = 1; // nothing to do: already acquired, or nothing to poll
constexpr IN_RESULT IN_ERR_FAIL = -1;
constexpr IN_RESULT IN_ERR_NOT_ACQUIRED = -2;
constexpr IN_RESULT IN_ERR_INPUT_LOST = -3;
constexpr IN_RESULT IN_ERR_UNPLUGGED = -4;
constexpr IN_RESULT IN_ERR_OTHER_HAS_PRIORITY = -5; // a foreground device while the window has no focus
constexpr IN_RESULT IN_ERR_INVALID_PARAM = -6;
inline bool In_Succeeded(IN_RESULT r) { return r >= 0; }

enum : unsigned {
  IN_COOP_EXCLUSIVE = 0x1,
  IN_COOP_NONEXCLUSIVE = 0x2,
  IN_COOP_FOREGROUND = 0x4, // reads only while the game's window has the focus
  IN_COOP_BACKGROUND = 0x8,
  IN_COOP_NOWINKEY = 0x10,
};

struct In_Context;
struct In_Device;

struct In_Device_Info {
  char product_name[260];
  char guid[33]; // the same pad model gives the same text
  int instance_id;
  bool game_controller;
  int axes, buttons, hats;
};

// The context tracks the keyboard, mouse and focus from the event stream from its creation on. One per run.
IN_RESULT In_Create(In_Context *&context);
void In_Release(In_Context *context);

IN_RESULT In_Create_Keyboard(In_Context *context, In_Device *&device);
IN_RESULT In_Create_Mouse(In_Context *context, In_Device *&device);
// Attached joysticks, by device index 0..count-1.
int In_Joystick_Count(In_Context *context);
IN_RESULT In_Joystick_Index_Info(In_Context *context, int device_index, In_Device_Info &info);
IN_RESULT In_Create_Joystick(In_Context *context, int device_index, In_Device *&device);
void In_Release_Device(In_Device *device);

IN_RESULT In_Get_Device_Info(In_Device *device, In_Device_Info &info);
IN_RESULT In_Set_Cooperative_Level(In_Device *device, unsigned flags);
int In_Axis_Count(In_Device *device);
// Axes report min..max; values within the dead zone (0..10000 of each half range) report the centre,
// and the rest is stretched so that the full range is still reached.
IN_RESULT In_Set_Axis_Range(In_Device *device, int axis, int min, int max);
IN_RESULT In_Set_Dead_Zone(In_Device *device, int units);

IN_RESULT In_Acquire(In_Device *device);
IN_RESULT In_Unacquire(In_Device *device);
IN_RESULT In_Poll(In_Device *device);
IN_RESULT In_Get_Keyboard_State(In_Device *device, std::uint8_t state[256]);
// Motion since the previous read; the motion is consumed.
IN_RESULT In_Get_Mouse_State(In_Device *device, Mouse_State &state);
IN_RESULT In_Get_Joystick_State(In_Device *device, Joystick_State &state);

// Relative mouse mode: the pointer is hidden and motion is reported without the screen edge stopping it.
void In_Set_Mouse_Relative(bool relative);

// Synthetic devices and events for tests and scripted runs. They travel the same road as real ones.
// A virtual joystick is named by its instance id; as a game controller it has 6 axes and 15 buttons
// (SDL's default mapping: a b x y back guide start lstick rstick lshoulder rshoulder up down left right).
int In_Attach_Virtual_Joystick(bool game_controller, int axes, int buttons, int hats);
bool In_Detach_Virtual_Joystick(int instance_id);
bool In_Set_Virtual_Axis(int instance_id, int axis, int value); // -32768..32767
bool In_Set_Virtual_Button(int instance_id, int button, bool down);
bool In_Set_Virtual_Hat(int instance_id, int hat, int hundredths); // -1 centred
void In_Push_Key(int key, bool down);                              // key: the game's key code
void In_Push_Mouse_Motion(int dx, int dy);
void In_Push_Mouse_Button(int button, bool down); // 0 left, 1 right, 2 middle, 3 and 4 the side buttons
void In_Push_Mouse_Wheel(int steps);
void In_Push_Focus(bool gained);
// Lets SDL take in pending device changes (virtual joystick values, hot-plug) and queue their events.
void In_Pump_Events();
