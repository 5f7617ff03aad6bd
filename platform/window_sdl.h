// Shared between the platform files only: the SDL window behind a Win_Window.
#pragma once
#include <SDL.h>

struct Win_Window {
  SDL_Window *sdl = nullptr;
  // Where the window stood before it went full screen, so leaving full screen puts it back; a window
  // made full screen keeps the size it was asked for, centred.
  SDL_Rect windowed = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};
};

// The size of the window's drawable as the window system has it at this moment. SDL learns of a resize
// only when it next reads its events, while the OpenGL driver asks the X server itself whenever it sizes
// the window's buffers: what is drawn into the window must go by the server's answer.
void Win_Sdl_Drawable_Size_Now(SDL_Window *window, int &width, int &height);

// Holds back every other client of the window system (a window manager's or a script's resize) while
// held, so the size asked and the size the OpenGL driver then gives the window's buffers are one. Hold it
// for a request or two only: nothing else on the display moves meanwhile.
void Win_Sdl_Hold_Display(SDL_Window *window, bool hold);
