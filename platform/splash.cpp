/*
 * Keeps the start-up picture as a 32-bit surface apart from the window, so it can be painted on
 * and read back before it is seen. A caller opens the window, loads a picture, may fill rectangles
 * in it, then shows it; later changes reach the screen at the next show. Drawing goes through
 * SDL's software window surface, and the calls that create, draw or destroy the window put the
 * game's OpenGL context back as they return.
 */
#include "platform/splash.h"

#include "platform/image.h"
#include "platform/os.h"
#include "platform/window.h"

#include <SDL.h>

#include <cstring>
#include <string>

struct Win_Splash {
  SDL_Window *window = nullptr;
  SDL_Surface *picture = nullptr;
};

namespace {

constexpr std::uint32_t kSplash_Max_Side = 4096;
// Room for a 32-bit picture of the largest side, 4096 * 4096 * 4 = 67108864 bytes, plus 4096 bytes
// for what precedes the pixels.
constexpr long long kSplash_Max_File_Bytes = 4096ll * 4096 * 4 + 4096;

// The splash's window surface must not bring an OpenGL context of its own (SDL may draw window surfaces
// through one), and whatever context the game has made current stays current around the splash.
struct Keep_Game_Context {
  // Read when the guard is constructed, so it must be declared before the SDL window calls it
  // covers; the destructor then acts on every return path.
  SDL_Window *window = SDL_GL_GetCurrentWindow();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  ~Keep_Game_Context() {
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
  }
};

} // namespace

Win_Splash *Win_Splash_Open(const char *title, int x, int y, int width, int height) {
  if (!Win_Init()) return nullptr;
  // Set before the window exists, so it is in force when SDL first makes the window's surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Keep_Game_Context keep;
  if (x == WIN_SPLASH_CENTRED) x = SDL_WINDOWPOS_CENTERED;
  if (y == WIN_SPLASH_CENTRED) y = SDL_WINDOWPOS_CENTERED;
  SDL_Window *w = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
  if (!w) return nullptr;
  Win_Splash *s = new Win_Splash;
  s->window = w;
  return s;
}

void Win_Splash_Close(Win_Splash *splash) {
  if (!splash) return;
  Keep_Game_Context keep;
  // Needs the struct, so it comes before the delete; the window itself plays no part in it.
  Win_Splash_Unload(splash);
  SDL_DestroyWindow(splash->window);
  delete splash;
}

bool Win_Splash_Load(Win_Splash *splash, const char *path, std::string *why) {
  if (!splash) return false;
  // The old picture goes first, so a failed load leaves none and the test at the end can judge
  // success by the pointer alone.
  Win_Splash_Unload(splash);
  std::string error, bytes;
  Img_Picture picture;
  // The picture is stretched over a window no larger than a screen: the game's own reader checks its header
  // against that before a pixel is decoded, where a general loader would first allocate what it claims.
  const long long size = Os_File_Size(path);
  // A size of -1 for an unreadable file passes this test and is caught by the next one.
  if (size > kSplash_Max_File_Bytes)
    error = "its " + std::to_string(size) + " bytes are more than a start-up picture needs";
  else if (size < 0 || !Os_Read_File(path, bytes))
    error = "it cannot be read";
  else if (Img_Decode(bytes.data(), bytes.size(), picture, error, IMG_BMP, kSplash_Max_Side)) {
    SDL_Surface *surface =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(picture.width), static_cast<int>(picture.height), 32,
                                       SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
      error = SDL_GetError();
    } else {
      // Rows of B, G, R, A bytes: ARGB words in memory on a little-endian machine, as SDL names them.
      const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
      // Copied row by row because SDL may pad its rows: the source advances by width * 4 bytes,
      // the surface by its pitch.
      for (std::uint32_t y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<std::uint8_t *>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    picture.levels[0].data() + y * row, row);
      splash->picture = surface;
    }
  }
  if (!splash->picture && why) *why = error;
  return splash->picture != nullptr;
}

void Win_Splash_Fill(Win_Splash *splash, int left, int top, int right, int bottom, std::uint32_t rgb) {
  // Right and bottom are exclusive: left 10 and right 14 fill columns 10 to 13. SDL clips what
  // lies outside the picture.
  if (!splash || !splash->picture || right <= left || bottom <= top) return;
  SDL_Rect r{left, top, right - left, bottom - top};
  SDL_FillRect(splash->picture, &r, SDL_MapRGB(splash->picture->format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF));
}

std::uint32_t Win_Splash_Pixel(Win_Splash *splash, int x, int y) {
  if (!splash || !splash->picture) return 0;
  SDL_Surface *p = splash->picture;
  // Outside the picture the answer is 0, the same as for a black pixel.
  if (x < 0 || y < 0 || x >= p->w || y >= p->h) return 0;
  Uint32 value = 0;
  const Uint8 *at = static_cast<const Uint8 *>(p->pixels) + y * p->pitch + x * p->format->BytesPerPixel;
  if (SDL_MUSTLOCK(p)) SDL_LockSurface(p);
  // Pictures from Win_Splash_Load have 4 bytes per pixel and take the default case.
  switch (p->format->BytesPerPixel) {
  case 1: value = *at; break;
  case 2: value = *reinterpret_cast<const Uint16 *>(at); break;
  case 3: value = static_cast<Uint32>(at[0]) | static_cast<Uint32>(at[1]) << 8 | static_cast<Uint32>(at[2]) << 16; break;
  default: value = *reinterpret_cast<const Uint32 *>(at); break;
  }
  if (SDL_MUSTLOCK(p)) SDL_UnlockSurface(p);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(value, p->format, &r, &g, &b);
  // Red 0x12, green 0x34 and blue 0x56 give 0x123456, the order Win_Splash_Fill takes.
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

bool Win_Splash_Show(Win_Splash *splash) {
  if (!splash) return false;
  Keep_Game_Context keep;
  // SDL owns this surface and may replace it when the window changes, so it is fetched for each
  // show and not freed here.
  SDL_Surface *target = SDL_GetWindowSurface(splash->window);
  if (!target) return false;
  if (splash->picture)
    SDL_BlitScaled(splash->picture, nullptr, target, nullptr);
  else
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 255, 255, 255));
  SDL_UpdateWindowSurface(splash->window);
  return true;
}

bool Win_Splash_Get_Rect(Win_Splash *splash, int &x, int &y, int &width, int &height) {
  if (!splash) return false;
  SDL_GetWindowPosition(splash->window, &x, &y);
  SDL_GetWindowSize(splash->window, &width, &height);
  return true;
}

void Win_Splash_Unload(Win_Splash *splash) {
  if (!splash || !splash->picture) return;
  SDL_FreeSurface(splash->picture);
  splash->picture = nullptr;
}

void Win_Splash_Wait(int milliseconds) {
  // Events are pumped at least once, even for a wait of 0. Sleeps last at most 10 ms so the window
  // keeps answering: 25 ms becomes about 10, 10 and 5. Pumped events stay queued for whoever polls
  // them later.
  std::int64_t end = Os_Monotonic_Ns() + static_cast<std::int64_t>(milliseconds) * 1000000;
  do {
    SDL_PumpEvents();
    std::int64_t left = (end - Os_Monotonic_Ns()) / 1000000;
    if (left > 0) SDL_Delay(static_cast<Uint32>(left < 10 ? left : 10));
  } while (Os_Monotonic_Ns() < end);
}
