// The game window on SDL2: one window, its events, the keyboard state and the command queue.
#pragma once
#include <cstdint>

struct Win_Window;

enum Win_Event_Type {
  WIN_EVENT_NONE,
  WIN_EVENT_CLOSE,        // close button, SIGINT, SIGTERM: the ordinary close path
  WIN_EVENT_SIZE_CHANGED, // client size changed (window coordinates in x, y)
  WIN_EVENT_FOCUS_GAINED,
  WIN_EVENT_FOCUS_LOST,
  WIN_EVENT_MINIMISED,
  WIN_EVENT_MAXIMISED,
  WIN_EVENT_RESTORED,
  WIN_EVENT_EXPOSED,
  WIN_EVENT_KEY_DOWN, // key: DirectInput-style key code; mods: WIN_MOD_* bits
  WIN_EVENT_KEY_UP,
  WIN_EVENT_COMMAND, // command: a menu or accelerator command number
  WIN_EVENT_MOUSE_MOTION,
  WIN_EVENT_MOUSE_BUTTON_DOWN, // button: 0 left, 1 right, 2 middle, 3 and 4 extra
  WIN_EVENT_MOUSE_BUTTON_UP,
  WIN_EVENT_MOUSE_WHEEL,
  WIN_EVENT_JOYSTICK_ADDED,
  WIN_EVENT_JOYSTICK_REMOVED,
  WIN_EVENT_OTHER
};

enum { WIN_MOD_SHIFT = 1, WIN_MOD_CTRL = 2, WIN_MOD_ALT = 4 };

struct Win_Event {
  Win_Event_Type type = WIN_EVENT_NONE;
  int key = 0;
  int mods = 0;
  bool repeat = false;
  int command = 0;
  int x = 0, y = 0;       // sizes and positions in window coordinates, wheel steps
  int dx = 0, dy = 0;     // relative mouse motion
  int button = 0;
  int device = 0;         // joystick instance id
  const void *native = nullptr; // the library's own event, for an overlay UI
};

// Starts the video subsystem (needed before display sizes can be read).
bool Win_Init();
void Win_Quit();

// Creates the window ready for an OpenGL device; client size in window coordinates.
Win_Window *Win_Create(const char *title, int client_width, int client_height, bool fullscreen);
void Win_Destroy(Win_Window *window);
void Win_Show(Win_Window *window);
void Win_Set_Title(Win_Window *window, const char *title);
void Win_Set_Minimum_Size(Win_Window *window, int width, int height);
// Client area in window coordinates, and the same area in drawable pixels (larger on high-DPI screens).
void Win_Get_Client_Size(Win_Window *window, int &width, int &height);
// Where the window's client area lies on the desktop, shown or not.
void Win_Get_Position(Win_Window *window, int &x, int &y);
void Win_Get_Drawable_Size(Win_Window *window, int &width, int &height);
void Win_Set_Client_Size(Win_Window *window, int width, int height);
// Full screen uses the desktop's own mode.
bool Win_Set_Fullscreen(Win_Window *window, bool fullscreen);
bool Win_Is_Fullscreen(Win_Window *window);
void Win_Show_Cursor(bool show);
void Win_Grab_Cursor(Win_Window *window, bool grab);

// The desktop mode of display 0 and the largest client area a maximised window gets there.
bool Win_Get_Desktop_Mode(int &width, int &height, int &refresh_rate, int &bits);
bool Win_Get_Usable_Size(int &width, int &height);

bool Win_Poll_Event(Win_Event &event);
bool Win_Wait_Event(Win_Event &event, int timeout_ms);
// Queues a command that arrives later as WIN_EVENT_COMMAND, the one road of every menu and key command.
void Win_Post_Command(int command);
void Win_Post_Close();

// 256 bytes by DirectInput-style key code, 0x80 set while the key is down.
void Win_Get_Keyboard_State(std::uint8_t state[256]);
// Key code tables between SDL scancodes and DirectInput-style key codes; 0 when there is none.
int Win_Key_From_Scancode(int scancode);
int Win_Scancode_From_Key(int key);
