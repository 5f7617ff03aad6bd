// Shared set-up of the file-loader fuzz targets: a private working folder and a silent log.
#pragma once
#include "frontend/hiscore.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

inline Os_Local_Time Fuzz_Fixed_Day() { return Os_Local_Time{2026, 3, 14, 6, 12, 0, 0, 0}; }

inline void Fuzz_Set_Up() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorun_fuzz_XXXXXX").string();
  if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
  static std::string folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  std::filesystem::create_directories("Classic");
  std::ofstream(std::string("Classic/") + SETTINGS_GAME_FOLDER_MARKER);
  // The log counts as full, so thousands of expected reports neither reach stderr nor open boxes.
  D3DError_Log.Reset_State();
  D3DError_Log.overflow = 1;
  R3AVuzi.Set_Malloc_Cap(96);
  D3DHiscore.read_clock = &Fuzz_Fixed_Day;
  D3DHiscore.display_message = [](const char *, float) { return 1; };
}

inline void Fuzz_Write(const char *name, const void *data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
}

// Aborts with a message the fuzzer reports along with the input that caused it.
inline void Fuzz_Check(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

template <std::size_t N> bool Fuzz_Ended(const char (&field)[N]) { return strnlen(field, N) < N; }
