// Input devices on SDL2. The keyboard, the mouse and the window focus are tracked from the event stream by
// an event watch (which also sees synthetic events), so a read gives what the events said, and a focus loss
// releases everything at once. Joysticks are read from SDL's own device state, which its event pump keeps.
#include "platform/input.h"

#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Outside the anonymous namespace: In_Device, which the header names, holds one.
enum Device_Kind { KIND_KEYBOARD, KIND_MOUSE, KIND_JOYSTICK };

namespace {

constexpr int kMax_Axes = 8; // six axes and two sliders

} // namespace

// One opened device. Keyboard and mouse devices hold no input of their own: their state is in the
// globals below, shared by the devices of that kind, and only the acquired flag and cooperative
// flags are per device.
struct In_Device {
  Device_Kind kind = KIND_KEYBOARD;
  unsigned cooperative = IN_COOP_NONEXCLUSIVE | IN_COOP_BACKGROUND;
  bool acquired = false;
  SDL_GameController *controller = nullptr;
  // When controller is set, this handle belongs to it and must not be closed on its own; otherwise
  // the device owns it. In_Release_Device relies on that split.
  SDL_Joystick *joystick = nullptr;
  // In ten-thousandths of half the axis range: 2000 means the inner 20 % on either side of the
  // centre.
  int dead_zone = 0;
  int range_min[kMax_Axes] = {}, range_max[kMax_Axes] = {};
  In_Context *context = nullptr;
};

// Owns its devices: In_Release frees those still listed, and Focus_Lost walks the list to take
// foreground devices away.
struct In_Context {
  std::vector<In_Device *> devices;
};

namespace {

// The single live context, null outside In_Create and In_Release. Focus_Lost reaches the devices
// through it, since the event watch is registered without user data.
In_Context *g_context = nullptr;
// Indexed by the game's key code, not by SDL scancode; 0x80 is down and 0 is up, the form
// In_Get_Keyboard_State copies out. Entry 0 is never set.
std::uint8_t g_keys[256];
std::uint8_t g_mouse_buttons[8];
// Motion and wheel steps summed since the last mouse read. There is one set of sums, so a read
// through one mouse device consumes the motion for the others too.
int g_mouse_dx = 0, g_mouse_dy = 0, g_mouse_wheel = 0;
bool g_focused = true;

// Pairs SDL's hat bits with an angle clockwise from up. The table is searched in both directions,
// by Hat_Hundredths for reads and by Hat_Bits for virtual hats, so each value must stay unique in
// its column.
struct Hat_Direction {
  Uint8 sdl;
  int hundredths;
};
constexpr Hat_Direction kHats[] = {
    {SDL_HAT_UP, 0},       {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
    {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
};

int Hat_Hundredths(Uint8 hat) {
  for (const Hat_Direction &h : kHats)
    if (h.sdl == hat) return h.hundredths;
  // Centred has no row in the table, and neither do impossible mixes such as up with down, so both
  // report -1.
  return -1;
}

// Only the eight exact angles match: 4500 gives right-up, while 4600 or -1 gives centred.
Uint8 Hat_Bits(int hundredths) {
  for (const Hat_Direction &h : kHats)
    if (h.hundredths == hundredths) return h.sdl;
  return SDL_HAT_CENTERED;
}

// Game-controller axes in the order of the state's axes; triggers rest at 0 and only reach up.
struct Controller_Axis {
  SDL_GameControllerAxis axis;
  // Marks an axis whose negative half Scale_Axis cuts off.
  bool trigger;
};
// Entry i fills the i-th pointer of the axes array in In_Get_Joystick_State, so the left trigger
// lands in lZ and the right one in lRz. Reordering one list means reordering the other.
constexpr Controller_Axis kController_Axes[6] = {
    {SDL_CONTROLLER_AXIS_LEFTX, false},  {SDL_CONTROLLER_AXIS_LEFTY, false},  {SDL_CONTROLLER_AXIS_TRIGGERLEFT, true},
    {SDL_CONTROLLER_AXIS_RIGHTX, false}, {SDL_CONTROLLER_AXIS_RIGHTY, false}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true},
};

// Game-controller buttons by state button number.
constexpr SDL_GameControllerButton kController_Buttons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};

// SDL numbers the middle button before the right one, while the state puts right at 1 and middle
// at 2, hence a mapping rather than a subtraction. In_Push_Mouse_Button holds the reverse table,
// and the two must agree.
int Mouse_Button(Uint8 sdl_button) {
  switch (sdl_button) {
  case SDL_BUTTON_LEFT: return 0;
  case SDL_BUTTON_RIGHT: return 1;
  case SDL_BUTTON_MIDDLE: return 2;
  case SDL_BUTTON_X1: return 3;
  case SDL_BUTTON_X2: return 4;
  default: return -1;
  }
}

// Keys and buttons are cleared here because their release events may go to another window, which
// would leave them stuck down. Foreground devices also lose their acquisition, so their next read
// returns IN_ERR_NOT_ACQUIRED; regaining the focus does not restore it, and the caller has to call
// In_Acquire again.
void Focus_Lost() {
  g_focused = false;
  std::memset(g_keys, 0, sizeof g_keys);
  std::memset(g_mouse_buttons, 0, sizeof g_mouse_buttons);
  if (g_context)
    for (In_Device *d : g_context->devices)
      if (d->cooperative & IN_COOP_FOREGROUND) d->acquired = false;
}

// Turns SDL events into the global state that the read functions copy. It only observes: SDL
// ignores the return value of an event watch, and the event still goes to the queue for other
// readers.
int SDLCALL Watch(void *, SDL_Event *e) {
  switch (e->type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP: {
    int key = Win_Key_From_Scancode(e->key.keysym.scancode);
    // The bounds check keeps unmapped scancodes out of the table. Auto-repeat sends further
    // key-down events, which merely write 0x80 again.
    if (key > 0 && key < 256) g_keys[key] = e->type == SDL_KEYDOWN ? 0x80 : 0;
    break;
  }
  case SDL_MOUSEMOTION:
    g_mouse_dx += e->motion.xrel;
    g_mouse_dy += e->motion.yrel;
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    int b = Mouse_Button(e->button.button);
    if (b >= 0) g_mouse_buttons[b] = e->type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
    break;
  }
  // With a flipped ("natural") wheel SDL reports the opposite sign, so it is turned back: y = -1
  // flipped counts as +1.
  case SDL_MOUSEWHEEL: g_mouse_wheel += e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e->wheel.y : e->wheel.y; break;
  case SDL_WINDOWEVENT:
    if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
      Focus_Lost();
    else if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
      g_focused = true;
    break;
  default: break;
  }
  return 0;
}

// Builds a device with the default axis range of -1000 to 1000 and enters it in the context's
// list, so that In_Release can free it if the caller has not. It starts unacquired.
In_Device *New_Device(In_Context *context, Device_Kind kind) {
  In_Device *d = new In_Device;
  d->kind = kind;
  d->context = context;
  for (int i = 0; i < kMax_Axes; ++i) {
    d->range_min[i] = -1000;
    d->range_max[i] = 1000;
  }
  context->devices.push_back(d);
  return d;
}

// Keyboard and mouse count as always present; only a joystick can be unplugged, and its handle
// stays open in that case until the device is released.
bool Attached(const In_Device *d) {
  if (d->kind != KIND_JOYSTICK) return true;
  return d->controller ? SDL_GameControllerGetAttached(d->controller) == SDL_TRUE
                       : SDL_JoystickGetAttached(d->joystick) == SDL_TRUE;
}

// A raw axis value to the device's range, through its dead zone.
std::int32_t Scale_Axis(const In_Device *d, int axis, int raw, bool trigger) {
  // SDL's axes run from -32768 to 32767, so the lowest value divides to just under -1 and is
  // clamped.
  double n = std::clamp(static_cast<double>(raw) / 32767.0, -1.0, 1.0);
  if (trigger) n = std::max(n, 0.0);
  double dead = std::clamp(d->dead_zone, 0, 10000) / 10000.0;
  double magnitude = std::fabs(n);
  // What lies outside the dead zone is stretched from 0 to 1 so the output does not jump at its
  // edge. With a dead zone of 2000, raw 16384 is about 0.5, becomes (0.5 - 0.2) / 0.8 = 0.375, and
  // reports 375 in the default range. A dead zone of 10000 always gives the centre, and testing
  // for it also avoids dividing by zero.
  n = magnitude <= dead || dead >= 1.0 ? 0.0 : std::copysign((magnitude - dead) / (1.0 - dead), n);
  // Each half is scaled from the midpoint. A trigger at rest therefore reports the middle of the
  // range, not its minimum, and uses only the upper half.
  double lo = d->range_min[axis], hi = d->range_max[axis], mid = (lo + hi) / 2.0;
  return static_cast<std::int32_t>(std::lround(n >= 0 ? mid + n * (hi - mid) : mid + n * (mid - lo)));
}

// SDL finds only joysticks that are already open by instance id, which is why
// In_Attach_Virtual_Joystick keeps a handle. An unknown id gives null, and the setters below then
// return false.
SDL_Joystick *Virtual(int instance_id) { return SDL_JoystickFromInstanceID(instance_id); }

std::vector<SDL_Joystick *> g_virtual_handles;

} // namespace

// The fill with zeros centres the axes for the default symmetric range, but 0 in a hat would mean
// up, so hats need -1.
void In_Neutral_Joystick_State(Joystick_State &state) {
  std::memset(&state, 0, sizeof state);
  for (std::int32_t &pov : state.rgdwPOV)
    pov = -1;
}

// Refuses a second context while one lives, because the tracked state is global. That state is
// reset before the watch is added, so nothing from an earlier context shows through.
IN_RESULT In_Create(In_Context *&context) {
  context = nullptr;
  if (g_context) return IN_ERR_FAIL;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return IN_ERR_FAIL;
  std::memset(g_keys, 0, sizeof g_keys);
  std::memset(g_mouse_buttons, 0, sizeof g_mouse_buttons);
  g_mouse_dx = g_mouse_dy = g_mouse_wheel = 0;
  g_focused = true;
  g_context = new In_Context;
  SDL_AddEventWatch(Watch, nullptr);
  context = g_context;
  return IN_OK;
}

// Takes things down in dependency order: devices first, then the watch, before the context it can
// reach is deleted, and SDL's subsystems last, once the joystick handles are closed. The loop ends
// because In_Release_Device removes each device from the list.
void In_Release(In_Context *context) {
  if (!context || context != g_context) return;
  while (!context->devices.empty())
    In_Release_Device(context->devices.back());
  SDL_DelEventWatch(Watch, nullptr);
  for (SDL_Joystick *j : g_virtual_handles)
    SDL_JoystickClose(j);
  g_virtual_handles.clear();
  delete context;
  g_context = nullptr;
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

IN_RESULT In_Create_Keyboard(In_Context *context, In_Device *&device) {
  device = context ? New_Device(context, KIND_KEYBOARD) : nullptr;
  return device ? IN_OK : IN_ERR_INVALID_PARAM;
}

IN_RESULT In_Create_Mouse(In_Context *context, In_Device *&device) {
  device = context ? New_Device(context, KIND_MOUSE) : nullptr;
  if (!device) return IN_ERR_INVALID_PARAM;
  // Drops motion gathered before the mouse existed, so the first read does not start with a jump.
  g_mouse_dx = g_mouse_dy = g_mouse_wheel = 0;
  return IN_OK;
}

// SDL_NumJoysticks returns a negative number on error, which is reported here as no joysticks.
int In_Joystick_Count(In_Context *context) { return context ? std::max(SDL_NumJoysticks(), 0) : 0; }

// Describes a joystick without opening it, so axes, buttons and hats stay 0; In_Get_Device_Info
// fills them for an opened device. Device indices shift as joysticks come and go, whereas
// instance_id keeps naming the same one while it is connected.
IN_RESULT In_Joystick_Index_Info(In_Context *context, int device_index, In_Device_Info &info) {
  info = In_Device_Info{};
  if (!context || device_index < 0 || device_index >= SDL_NumJoysticks()) return IN_ERR_INVALID_PARAM;
  bool controller = SDL_IsGameController(device_index) == SDL_TRUE;
  const char *name = controller ? SDL_GameControllerNameForIndex(device_index) : SDL_JoystickNameForIndex(device_index);
  std::snprintf(info.product_name, sizeof info.product_name, "%s", name ? name : "Joystick");
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device_index), info.guid, sizeof info.guid);
  info.instance_id = SDL_JoystickGetDeviceInstanceID(device_index);
  info.game_controller = controller;
  return IN_OK;
}

IN_RESULT In_Create_Joystick(In_Context *context, int device_index, In_Device *&device) {
  device = nullptr;
  if (!context || device_index < 0 || device_index >= SDL_NumJoysticks()) return IN_ERR_INVALID_PARAM;
  SDL_GameController *controller = nullptr;
  SDL_Joystick *joystick = nullptr;
  if (SDL_IsGameController(device_index)) {
    controller = SDL_GameControllerOpen(device_index);
    if (controller) joystick = SDL_GameControllerGetJoystick(controller);
  }
  // Also the fallback when SDL has a mapping but the controller fails to open: the device is then
  // read as a plain joystick, with its raw axis and button order.
  if (!controller) joystick = SDL_JoystickOpen(device_index);
  if (!joystick) return IN_ERR_FAIL;
  device = New_Device(context, KIND_JOYSTICK);
  device->controller = controller;
  device->joystick = joystick;
  return IN_OK;
}

// Closes only the handle the device owns, since closing a controller closes its joystick as well.
// The device leaves the context's list before it is deleted, so Focus_Lost cannot meet a dangling
// pointer.
void In_Release_Device(In_Device *device) {
  if (!device) return;
  if (device->controller)
    SDL_GameControllerClose(device->controller);
  else if (device->joystick)
    SDL_JoystickClose(device->joystick);
  if (device->context) {
    auto &list = device->context->devices;
    list.erase(std::remove(list.begin(), list.end(), device), list.end());
  }
  delete device;
}

IN_RESULT In_Get_Device_Info(In_Device *device, In_Device_Info &info) {
  info = In_Device_Info{};
  if (!device) return IN_ERR_INVALID_PARAM;
  if (device->kind != KIND_JOYSTICK) {
    std::snprintf(info.product_name, sizeof info.product_name, "%s",
                  device->kind == KIND_KEYBOARD ? "Keyboard" : "Mouse");
    return IN_OK;
  }
  if (!Attached(device)) return IN_ERR_UNPLUGGED;
  const char *name =
      device->controller ? SDL_GameControllerName(device->controller) : SDL_JoystickName(device->joystick);
  std::snprintf(info.product_name, sizeof info.product_name, "%s", name ? name : "Joystick");
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(device->joystick), info.guid, sizeof info.guid);
  info.instance_id = SDL_JoystickInstanceID(device->joystick);
  info.game_controller = device->controller != nullptr;
  info.axes = In_Axis_Count(device);
  // The d-pad buttons are absent from the button table because they are reported as the one hat.
  // For a plain joystick the counts are capped at what Joystick_State can hold.
  info.buttons = device->controller ? static_cast<int>(std::size(kController_Buttons))
                                    : std::min(SDL_JoystickNumButtons(device->joystick), 128);
  info.hats = device->controller ? 1 : std::min(SDL_JoystickNumHats(device->joystick), 4);
  return IN_OK;
}

// One flag of each pair is required. An existing acquisition is left alone: the foreground rule is
// applied at the next In_Acquire or focus loss.
IN_RESULT In_Set_Cooperative_Level(In_Device *device, unsigned flags) {
  if (!device || !(flags & (IN_COOP_FOREGROUND | IN_COOP_BACKGROUND)) ||
      !(flags & (IN_COOP_EXCLUSIVE | IN_COOP_NONEXCLUSIVE)))
    return IN_ERR_INVALID_PARAM;
  device->cooperative = flags;
  return IN_OK;
}

// Returns 0 for a keyboard or mouse, which is how In_Set_Axis_Range comes to refuse them.
int In_Axis_Count(In_Device *device) {
  if (!device || device->kind != KIND_JOYSTICK) return 0;
  if (device->controller) return 6;
  return std::clamp(SDL_JoystickNumAxes(device->joystick), 0, kMax_Axes);
}

IN_RESULT In_Set_Axis_Range(In_Device *device, int axis, int min, int max) {
  if (!device || axis < 0 || axis >= In_Axis_Count(device) || min >= max) return IN_ERR_INVALID_PARAM;
  device->range_min[axis] = min;
  device->range_max[axis] = max;
  return IN_OK;
}

IN_RESULT In_Set_Dead_Zone(In_Device *device, int units) {
  if (!device || units < 0 || units > 10000) return IN_ERR_INVALID_PARAM;
  device->dead_zone = units;
  return IN_OK;
}

// A foreground device can be acquired only while the window has the focus. Acquiring twice returns
// IN_FALSE, which In_Succeeded counts as success.
IN_RESULT In_Acquire(In_Device *device) {
  if (!device) return IN_ERR_INVALID_PARAM;
  if (!Attached(device)) return IN_ERR_UNPLUGGED;
  if ((device->cooperative & IN_COOP_FOREGROUND) && !g_focused) return IN_ERR_OTHER_HAS_PRIORITY;
  if (device->acquired) return IN_FALSE;
  device->acquired = true;
  return IN_OK;
}

IN_RESULT In_Unacquire(In_Device *device) {
  if (!device) return IN_ERR_INVALID_PARAM;
  if (!device->acquired) return IN_FALSE;
  device->acquired = false;
  return IN_OK;
}

// Fetches nothing, since SDL's event pump keeps the joystick state current; it only reports
// whether a read would work.
IN_RESULT In_Poll(In_Device *device) {
  if (!device) return IN_ERR_INVALID_PARAM;
  if (!Attached(device)) return IN_ERR_UNPLUGGED;
  if (!device->acquired) return IN_ERR_NOT_ACQUIRED;
  return device->kind == KIND_JOYSTICK ? IN_OK : IN_FALSE;
}

IN_RESULT In_Get_Keyboard_State(In_Device *device, std::uint8_t state[256]) {
  if (!device || device->kind != KIND_KEYBOARD) return IN_ERR_INVALID_PARAM;
  if (!device->acquired) return IN_ERR_NOT_ACQUIRED;
  std::memcpy(state, g_keys, sizeof g_keys);
  return IN_OK;
}

IN_RESULT In_Get_Mouse_State(In_Device *device, Mouse_State &state) {
  if (!device || device->kind != KIND_MOUSE) return IN_ERR_INVALID_PARAM;
  if (!device->acquired) return IN_ERR_NOT_ACQUIRED;
  state.lX = g_mouse_dx;
  state.lY = g_mouse_dy;
  // One wheel step counts 120 in the platform's units, so two steps up read as 240.
  state.lZ = g_mouse_wheel * 120;
  std::memcpy(state.rgbButtons, g_mouse_buttons, sizeof state.rgbButtons);
  g_mouse_dx = g_mouse_dy = g_mouse_wheel = 0;
  return IN_OK;
}

IN_RESULT In_Get_Joystick_State(In_Device *device, Joystick_State &state) {
  if (!device || device->kind != KIND_JOYSTICK) return IN_ERR_INVALID_PARAM;
  if (!Attached(device)) return IN_ERR_UNPLUGGED;
  if (!device->acquired) return IN_ERR_NOT_ACQUIRED;
  In_Neutral_Joystick_State(state);
  std::int32_t *axes[kMax_Axes] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                                   &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
  if (device->controller) {
    SDL_GameController *c = device->controller;
    for (int i = 0; i < 6; ++i)
      *axes[i] =
          Scale_Axis(device, i, SDL_GameControllerGetAxis(c, kController_Axes[i].axis), kController_Axes[i].trigger);
    for (std::size_t i = 0; i < std::size(kController_Buttons); ++i)
      state.rgbButtons[i] = SDL_GameControllerGetButton(c, kController_Buttons[i]) ? 0x80 : 0;
    // The d-pad's four buttons are joined into SDL hat bits so the same table serves both paths:
    // up and right together give 4500.
    Uint8 hat = SDL_HAT_CENTERED;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    state.rgdwPOV[0] = Hat_Hundredths(hat);
    return IN_OK;
  }
  SDL_Joystick *j = device->joystick;
  int axis_count = In_Axis_Count(device);
  for (int i = 0; i < axis_count; ++i)
    *axes[i] = Scale_Axis(device, i, SDL_JoystickGetAxis(j, i), false);
  // Further hats and buttons of a large device are dropped, because the state has room for 4 and
  // 128.
  int hats = std::min(SDL_JoystickNumHats(j), 4);
  for (int i = 0; i < hats; ++i)
    state.rgdwPOV[i] = Hat_Hundredths(SDL_JoystickGetHat(j, i));
  int buttons = std::min(SDL_JoystickNumButtons(j), 128);
  for (int i = 0; i < buttons; ++i)
    state.rgbButtons[i] = SDL_JoystickGetButton(j, i) ? 0x80 : 0;
  return IN_OK;
}

void In_Set_Mouse_Relative(bool relative) { SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE); }

int In_Attach_Virtual_Joystick(bool game_controller, int axes, int buttons, int hats) {
  int index = SDL_JoystickAttachVirtual(game_controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_WHEEL,
                                        axes, buttons, hats);
  if (index < 0) return -1;
  // Its values can only be set through an open handle; this one is kept until it is detached.
  SDL_Joystick *j = SDL_JoystickOpen(index);
  if (!j) return -1;
  g_virtual_handles.push_back(j);
  // The instance id is returned rather than the index, because the index can change when another
  // joystick is attached or removed.
  return SDL_JoystickInstanceID(j);
}

bool In_Detach_Virtual_Joystick(int instance_id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) != instance_id) continue;
    // Detaching needs the current device index, hence the search by id. The kept handle remains
    // open through the detach, so it can still be looked up by id and closed afterwards.
    bool ok = SDL_JoystickDetachVirtual(i) == 0;
    SDL_Joystick *j = Virtual(instance_id);
    auto it = std::find(g_virtual_handles.begin(), g_virtual_handles.end(), j);
    if (it != g_virtual_handles.end()) {
      SDL_JoystickClose(j);
      g_virtual_handles.erase(it);
    }
    return ok;
  }
  return false;
}

bool In_Set_Virtual_Axis(int instance_id, int axis, int value) {
  SDL_Joystick *j = Virtual(instance_id);
  // Clamped before the cast, since 40000 would otherwise wrap to a negative 16-bit value.
  return j && SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767))) == 0;
}

bool In_Set_Virtual_Button(int instance_id, int button, bool down) {
  SDL_Joystick *j = Virtual(instance_id);
  return j && SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool In_Set_Virtual_Hat(int instance_id, int hat, int hundredths) {
  SDL_Joystick *j = Virtual(instance_id);
  return j && SDL_JoystickSetVirtualHat(j, hat, Hat_Bits(hundredths)) == 0;
}

// SDL calls event watches from inside SDL_PushEvent, so the key table is normally updated when
// this returns, without a pump. Only the fields that Watch reads and the pressed state are filled
// in.
void In_Push_Key(int key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(Win_Scancode_From_Key(key));
  SDL_PushEvent(&e);
}

void In_Push_Mouse_Motion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void In_Push_Mouse_Button(int button, bool down) {
  static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                       SDL_BUTTON_X2};
  if (button < 0 || button > 4) return;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = kButtons[button];
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void In_Push_Mouse_Wheel(int steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = steps;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

// Watch does not look at the window id, so leaving it 0 is enough to trigger the same focus
// handling as a real change.
void In_Push_Focus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

void In_Pump_Events() { SDL_PumpEvents(); }
