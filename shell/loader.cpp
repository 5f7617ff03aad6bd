#include "shell/loader.h"

#include "platform/os.h"
#include "platform/splash.h"
#include "shell/error_log.h"

#include <string>

Loader D3DLoader;

namespace {

// The picture's area that a step keeps covered, in the picture's pixels, and its colour.
constexpr int kCover_Right = 353, kCover_Bottom = 200;
constexpr unsigned kCover_Colour = 0x533EEC; // red 83, green 62, blue 236

struct Step {
  const char *name;
  int cover_top; // -1: nothing covered
  int wait_ms;
  const char *failure;
};
constexpr Step kSteps[] = {
    {"Loader::Display_Bitmap", 133, 500, "Loader::Create - Display_Bitmap FAILED"},
    {"Loader::Display_Load_Brimwold", 166, 250, "Loader::Create - Load_Brimwold FAILED"},
    {"Loader::Display_Searching_Brimwold", 181, 750, "Loader::Create - Searching_Brimwold FAILED"},
    {"Loader::Display_Loading", -1, 500, "Loader::Create - Display_Loading FAILED"},
};

} // namespace

int Loader::Display_Step(const char *step, int cover_top) {
  // A missing picture is reported, and the splash still runs its course.
  std::string why;
  if (!Win_Splash_Load(splash_, LOADER_BITMAP_FILE, &why))
    D3DError_Log.Error_Printf("%s - LoadImage FAILED (%s)", step, why.c_str());
  else if (cover_top >= 0)
    Win_Splash_Fill(splash_, 0, cover_top, kCover_Right, kCover_Bottom, kCover_Colour);
  bool shown = Win_Splash_Show(splash_);
  Win_Splash_Unload(splash_);
  if (!shown) {
    D3DError_Log.Error_Printf("%s - GetDC( h_wnd ) FAILED", step);
    return 0;
  }
  ++steps_drawn;
  return 1;
}

int Loader::Open_Start_Picture(int width, int height) {
  Cleanup();
  // The picture is checked before the window opens: a window with nothing to show would flash empty.
  if (!Os_File_Exists(LOADER_BITMAP_FILE)) {
    D3DError_Log.Log_Printf("Loader::Open_Start_Picture - %s not found, no start-up picture", LOADER_BITMAP_FILE);
    return 0;
  }
  // A title of its own: whatever looks for the game's window by its title must not take this one.
  splash_ = Win_Splash_Open("Zorun loading", WIN_SPLASH_CENTRED, WIN_SPLASH_CENTRED, width, height);
  if (!splash_) return 0;
  start_picture_ = true;
  Show_Start_Progress(0);
  if (!splash_) return 0;
  return 1;
}

void Loader::Show_Start_Progress(int step) {
  if (!Showing_Start_Picture()) return;
  constexpr int kLast = static_cast<int>(sizeof kSteps / sizeof kSteps[0]) - 1;
  const Step &s = kSteps[step < 0 ? 0 : step > kLast ? kLast : step];
  std::string why;
  if (!Win_Splash_Load(splash_, LOADER_BITMAP_FILE, &why)) {
    // Unreadable, or gone since the window opened: leave the window as it is rather than show it blank.
    if (step == 0) {
      D3DError_Log.Log_Printf("%s - %s is set aside (%s): no start-up picture", Here().text, LOADER_BITMAP_FILE,
                              why.c_str());
      Cleanup();
    }
    return;
  }
  // The bars still to come are hidden under the picture's own backdrop (taken just above the hidden part,
  // clear of the planet), not the timed splash's bright cover: a loading picture, not a block of colour.
  if (s.cover_top >= 0)
    Win_Splash_Fill(splash_, 0, s.cover_top, kCover_Right, kCover_Bottom,
                    Win_Splash_Pixel(splash_, kCover_Right - 1, s.cover_top - 1));
  Win_Splash_Show(splash_);
  Win_Splash_Unload(splash_);
}

int Loader::Create(int width, int height) { return Create(WIN_SPLASH_CENTRED, WIN_SPLASH_CENTRED, width, height); }

int Loader::Create(int x, int y, int width, int height) {
  TRACE_METHOD("Loader::Create");
  Cleanup();
  start_picture_ = false;
  splash_ = Win_Splash_Open("Zorun", x, y, width, height);
  if (!splash_) {
    D3DError_Log.Error_Printf("Loader::Create_Window - CreateWindow FAILED Error Code %ld", 0L);
    D3DError_Log.Error_Printf("Loader::Create - Create_Window FAILED");
    return 0;
  }
  for (const Step &s : kSteps) {
    if (!Display_Step(s.name, s.cover_top)) {
      D3DError_Log.Error_Printf("%s", s.failure);
      return 0;
    }
    Win_Splash_Wait(static_cast<int>(static_cast<float>(s.wait_ms) * wait_scale));
  }
  return 1;
}

bool Loader::Get_Rect(int &x, int &y, int &width, int &height) const {
  return Win_Splash_Get_Rect(splash_, x, y, width, height);
}

int Loader::Cleanup() {
  if (splash_) Win_Splash_Close(splash_);
  splash_ = nullptr;
  start_picture_ = false;
  return 1;
}
