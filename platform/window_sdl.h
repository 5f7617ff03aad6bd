// Shared between the platform files only: the SDL window behind a Win_Window.
#pragma once
#include <SDL.h>

struct Win_Window {
  SDL_Window *sdl = nullptr;
};
