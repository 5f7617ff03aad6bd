// The device cursor through SDL: a colour cursor replaces the system's arrow over the window.
#include "platform/gpu.h"

#include <SDL.h>

bool Gpu_Set_Cursor(const std::uint32_t *argb, std::uint32_t width, std::uint32_t height, std::uint32_t hot_x,
                    std::uint32_t hot_y) {
  if (!argb || width == 0 || height == 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t *>(argb), static_cast<int>(width),
                                                      static_cast<int>(height), 32, static_cast<int>(width * 4),
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  SDL_Cursor *cursor = SDL_CreateColorCursor(s, static_cast<int>(hot_x), static_cast<int>(hot_y));
  SDL_FreeSurface(s);
  if (!cursor) return false;
  // The previous cursor of ours is freed once the new one shows.
  static SDL_Cursor *current = nullptr;
  SDL_SetCursor(cursor);
  if (current) SDL_FreeCursor(current);
  current = cursor;
  return true;
}
