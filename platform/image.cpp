#include "platform/image.h"

#include "platform/os.h"

#include <SDL.h>

bool Img_Save_BMP(const char *game_path, const std::uint8_t *bgra, std::uint32_t width, std::uint32_t height) {
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t *>(bgra), static_cast<int>(width),
                                                      static_cast<int>(height), 32, static_cast<int>(width * 4),
                                                      SDL_PIXELFORMAT_BGRA32);
  if (!s) return false;
  SDL_Surface *rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_BGR24, 0);
  SDL_FreeSurface(s);
  if (!rgb) return false;
  bool ok = SDL_SaveBMP(rgb, Os_Path(game_path).c_str()) == 0;
  SDL_FreeSurface(rgb);
  return ok;
}
