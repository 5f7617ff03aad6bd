#include "platform/window.h"

#include "platform/window_sdl.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

Uint32 g_command_event = static_cast<Uint32>(-1);

// The game's own window; the events of any other (the start-up splash) are not the game's to act on: a
// splash resized or closed must not resize the device or end the program.
Uint32 g_game_window_id = 0;

Uint32 Command_Event() {
  if (g_command_event == static_cast<Uint32>(-1)) g_command_event = SDL_RegisterEvents(1);
  return g_command_event;
}

int Mods(Uint16 m) {
  int out = 0;
  if (m & KMOD_SHIFT) out |= WIN_MOD_SHIFT;
  if (m & KMOD_CTRL) out |= WIN_MOD_CTRL;
  if (m & KMOD_ALT) out |= WIN_MOD_ALT;
  return out;
}

void Translate(const SDL_Event &e, Win_Event &out) {
  out = Win_Event{};
  out.native = &e;
  out.type = WIN_EVENT_OTHER;
  switch (e.type) {
  case SDL_QUIT:
    out.type = WIN_EVENT_CLOSE;
    break;
  case SDL_WINDOWEVENT:
    if (g_game_window_id != 0 && e.window.windowID != g_game_window_id) break;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE: out.type = WIN_EVENT_CLOSE; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out.type = WIN_EVENT_SIZE_CHANGED;
      out.x = e.window.data1;
      out.y = e.window.data2;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = WIN_EVENT_FOCUS_GAINED; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.type = WIN_EVENT_FOCUS_LOST; break;
    case SDL_WINDOWEVENT_MINIMIZED: out.type = WIN_EVENT_MINIMISED; break;
    case SDL_WINDOWEVENT_MAXIMIZED: out.type = WIN_EVENT_MAXIMISED; break;
    case SDL_WINDOWEVENT_RESTORED: out.type = WIN_EVENT_RESTORED; break;
    case SDL_WINDOWEVENT_EXPOSED: out.type = WIN_EVENT_EXPOSED; break;
    default: break;
    }
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    out.type = e.type == SDL_KEYDOWN ? WIN_EVENT_KEY_DOWN : WIN_EVENT_KEY_UP;
    out.key = Win_Key_From_Scancode(e.key.keysym.scancode);
    out.mods = Mods(e.key.keysym.mod);
    out.repeat = e.key.repeat != 0;
    break;
  case SDL_MOUSEMOTION:
    out.type = WIN_EVENT_MOUSE_MOTION;
    out.x = e.motion.x;
    out.y = e.motion.y;
    out.dx = e.motion.xrel;
    out.dy = e.motion.yrel;
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    out.type = e.type == SDL_MOUSEBUTTONDOWN ? WIN_EVENT_MOUSE_BUTTON_DOWN : WIN_EVENT_MOUSE_BUTTON_UP;
    int b = e.button.button;
    out.button = b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : b == SDL_BUTTON_X1 ? 3 : 4;
    out.x = e.button.x;
    out.y = e.button.y;
    break;
  }
  case SDL_MOUSEWHEEL:
    out.type = WIN_EVENT_MOUSE_WHEEL;
    out.x = e.wheel.x;
    out.y = e.wheel.y;
    break;
  case SDL_JOYDEVICEADDED:
    out.type = WIN_EVENT_JOYSTICK_ADDED;
    out.device = e.jdevice.which;
    break;
  case SDL_JOYDEVICEREMOVED:
    out.type = WIN_EVENT_JOYSTICK_REMOVED;
    out.device = e.jdevice.which;
    break;
  default:
    if (e.type == g_command_event) {
      out.type = WIN_EVENT_COMMAND;
      out.command = e.user.code;
    }
    break;
  }
}

SDL_Event g_last_event;

} // namespace

bool Win_Init() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  // When no window system answers, SDL goes on to drivers that draw nowhere: the game would run unseen,
  // taking a core, until killed. Only one asked for by name (the tests' dummy driver) is taken.
  const char *driver = ok ? SDL_GetCurrentVideoDriver() : nullptr;
  const char *asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                 std::strcmp(driver, "evdev") == 0) && !(asked && std::strstr(asked, driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_SetError("SDL found only its %s driver, which shows nothing", driver);
    ok = false;
  }
  static bool told = false; // every module that needs the window system asks: the player is told once
  if (!ok && !std::exchange(told, true))
    std::fprintf(stderr, "zorun: no window system to show the game on (DISPLAY is %s): %s\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set", SDL_GetError());
  if (ok) Command_Event();
  return ok;
}

void Win_Quit() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  g_command_event = static_cast<Uint32>(-1);
}

Win_Window *Win_Create(const char *title, int client_width, int client_height, bool fullscreen) {
  if (!Win_Init()) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The device draws straight into the window when it can, so the window gets the depth and stencil
  // buffers of a Direct3D back buffer; no alpha, as X8R8G8B8 has none (a compositor would show it).
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  const SDL_Rect asked = {x, y, client_width, client_height};
  if (fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Full screen is a request to the window manager; with none running (a bare X server) the window keeps
    // the size it was made with, so make it the desktop's size in the first place.
    SDL_Rect desktop;
    if (SDL_GetDisplayBounds(0, &desktop) == 0) {
      x = desktop.x;
      y = desktop.y;
      client_width = desktop.w;
      client_height = desktop.h;
    }
  }
  SDL_Window *w = SDL_CreateWindow(title, x, y, client_width, client_height, flags);
  if (!w) {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    w = SDL_CreateWindow(title, x, y, client_width, client_height, flags);
  }
  // A video driver without OpenGL (the test drivers) still gives a window for the null device.
  if (!w) w = SDL_CreateWindow(title, x, y, client_width, client_height, flags & ~static_cast<Uint32>(SDL_WINDOW_OPENGL));
  if (!w) return nullptr;
  Win_Window *out = new Win_Window;
  out->sdl = w;
  g_game_window_id = SDL_GetWindowID(w);
  out->windowed = asked;
  return out;
}

void Win_Destroy(Win_Window *window) {
  if (!window) return;
  if (SDL_GetWindowID(window->sdl) == g_game_window_id) g_game_window_id = 0;
  SDL_DestroyWindow(window->sdl);
  delete window;
}

void Win_Show(Win_Window *window) {
  SDL_ShowWindow(window->sdl);
  SDL_RaiseWindow(window->sdl);
}

void Win_Set_Title(Win_Window *window, const char *title) { SDL_SetWindowTitle(window->sdl, title); }

void Win_Set_Minimum_Size(Win_Window *window, int width, int height) {
  SDL_SetWindowMinimumSize(window->sdl, width, height);
}

void Win_Get_Client_Size(Win_Window *window, int &width, int &height) {
  SDL_GetWindowSize(window->sdl, &width, &height);
}

void Win_Get_Position(Win_Window *window, int &x, int &y) { SDL_GetWindowPosition(window->sdl, &x, &y); }

void Win_Get_Drawable_Size(Win_Window *window, int &width, int &height) {
  SDL_GL_GetDrawableSize(window->sdl, &width, &height);
}

void Win_Sdl_Drawable_Size_Now(SDL_Window *window, int &width, int &height) {
  SDL_GL_GetDrawableSize(window, &width, &height);
#if defined(ZORUN_HAVE_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Window root;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  // A round trip: the answer includes every resize the server has made, seen by SDL or not.
  if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) {
    width = std::max(width, static_cast<int>(std::min(w, 1u << 30)));
    height = std::max(height, static_cast<int>(std::min(h, 1u << 30)));
  }
#endif
}

void Win_Sdl_Hold_Display(SDL_Window *window, bool hold) {
#if defined(ZORUN_HAVE_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  if (hold) {
    XGrabServer(info.info.x11.display);
  } else {
    XUngrabServer(info.info.x11.display);
    XFlush(info.info.x11.display);
  }
#else
  (void)window;
  (void)hold;
#endif
}

void Win_Set_Client_Size(Win_Window *window, int width, int height) {
  SDL_SetWindowSize(window->sdl, width, height);
}

bool Win_Set_Fullscreen(Win_Window *window, bool fullscreen) {
  SDL_Rect desktop;
  const bool was_fullscreen = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullscreen && !was_fullscreen) {
    SDL_GetWindowPosition(window->sdl, &window->windowed.x, &window->windowed.y);
    SDL_GetWindowSize(window->sdl, &window->windowed.w, &window->windowed.h);
  }
  if (fullscreen && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->sdl), &desktop) == 0) {
    // Covers the screen even where no window manager answers the full-screen request.
    SDL_SetWindowPosition(window->sdl, desktop.x, desktop.y);
    SDL_SetWindowSize(window->sdl, desktop.w, desktop.h);
  }
  if (SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  if (!fullscreen && was_fullscreen && window->windowed.w > 0 && window->windowed.h > 0) {
    // Without a window manager the window would keep the desktop's size at the screen's corner.
    SDL_SetWindowSize(window->sdl, window->windowed.w, window->windowed.h);
    SDL_SetWindowPosition(window->sdl, window->windowed.x, window->windowed.y);
  }
  return true;
}

bool Win_Is_Fullscreen(Win_Window *window) {
  return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Win_Show_Cursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void Win_Grab_Cursor(Win_Window *window, bool grab) {
  SDL_SetWindowGrab(window->sdl, grab ? SDL_TRUE : SDL_FALSE);
}

bool Win_Get_Desktop_Mode(int &width, int &height, int &refresh_rate, int &bits) {
  if (!Win_Init()) return false;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  width = mode.w;
  height = mode.h;
  refresh_rate = mode.refresh_rate;
  bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  if (bits == 24) bits = 32; // 8-bit channels in a 32-bit pixel
  return true;
}

bool Win_Get_Usable_Size(int &width, int &height) {
  if (!Win_Init()) return false;
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return false;
  width = r.w;
  height = r.h;
  return true;
}

bool Win_Poll_Event(Win_Event &event) {
  if (!SDL_PollEvent(&g_last_event)) return false;
  Translate(g_last_event, event);
  return true;
}

bool Win_Wait_Event(Win_Event &event, int timeout_ms) {
  if (!SDL_WaitEventTimeout(&g_last_event, timeout_ms)) return false;
  Translate(g_last_event, event);
  return true;
}

void Win_Post_Command(int command) {
  SDL_Event e{};
  e.type = Command_Event();
  e.user.code = command;
  SDL_PushEvent(&e);
}

void Win_Post_Close() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}
