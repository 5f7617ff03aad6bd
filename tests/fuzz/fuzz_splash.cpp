// Fuzzes the start-up picture as the game loads it into its splash window: read through the game's own
// checked reader and drawn, the bars' cover filled and a pixel read back.
#include "fuzz_support.h"

#include "platform/splash.h"
#include "shell/loader.h"

#include <cstdlib>
#include <string>

namespace {
Win_Splash *g_splash = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  g_splash = Win_Splash_Open("fuzz", 0, 0, 64, 48);
  Fuzz_Check(g_splash != nullptr, "a splash window");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  Fuzz_Write(LOADER_BITMAP_FILE, data, size);
  std::string why;
  if (Win_Splash_Load(g_splash, LOADER_BITMAP_FILE, &why)) {
    Win_Splash_Fill(g_splash, 0, 133, 353, 200, 0x533EECu);
    Win_Splash_Pixel(g_splash, 352, 132);
    Win_Splash_Show(g_splash);
  } else {
    Fuzz_Check(!why.empty(), "a refused picture says why");
  }
  Win_Splash_Unload(g_splash);
  return 0;
}
