// Shared between the platform files only: the SDL window behind a Win_Window.
#pragma once
#include <SDL.h>

struct Win_Window {
  SDL_Window *sdl = nullptr;
  // Where the window stood before it went full screen, so leaving full screen puts it back; a window
  // made full screen keeps the size it was asked for, centred.
  SDL_Rect windowed = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};
};
