// The whole program as its entry starts it, for the tests that run the real start-up list and its frames:
// on the recording null device, with a clock the test moves, in a scratch folder holding the program
// folder's data, and with the silent sound system in place of a sound card.
#pragma once
#include "app/main.h"
#include "platform/gpu.h"
#include "shell/error_log.h"
#include "shell/frame_timer.h"
#include "shell/input.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class Program_Test : public ::testing::Test {
protected:
  // What the null device reports and which of its calls fail; set before the program creates its device.
  static inline Gpu_Null_Config null_config;
  // The device's calls in order, while `record_device_calls` is on (long runs leave it off).
  static inline std::vector<std::string> device_calls;
  static inline bool record_device_calls = false;
  static inline long long now_ns = 1000000000LL;

  static Gpu_System *Null_System() {
    return Gpu_Create_Null_System(&null_config, record_device_calls ? &device_calls : nullptr);
  }
  static long long Clock() { return now_ns; }

  void SetUp() override {
    Reset_All();
    null_config = Gpu_Null_Config{};
    device_calls.clear();
    now_ns = 1000000000LL;
    Frame_Timer_Set_Clock(Clock);
    D3DError_Log.Reset_State();
    ASSERT_EQ(Setup_Error_Log(), 1);
    D3DSettings.Default(1);
    D3DSettings.record.start_fullscreen = 0;
    // Frame skipping instead of the sleeping limiter, so frames follow the test's clock.
    D3DSettings.record.frame_limit_mode = 1;
    D3DInput.scripted = true;
    app_.system_factory = Null_System;
    ASSERT_TRUE(Link_Game_Data()) << "the program folder's data is needed";
    // Until the data has sounds, a stand-in pack of empty samples the silent system takes.
    if (!std::filesystem::exists("FMOD_Sfx")) {
      std::string pack;
      for (int id = 0; id < SFX_COUNT; ++id)
        pack += std::string("\x04\0\0\0OggS", 8);
      Scratch_Folder::Write("FMOD_Sfx/FMOD_Sfx.dat", pack);
    }
    D3DSfx.backend = AUDIO_BACKEND_SILENT;
    R3AVuzi.Set_Malloc_Cap(96);
  }
  void TearDown() override {
    Frame_Timer_Set_Clock(nullptr);
    D3DError_Log.Reset_State();
    record_device_calls = false;
  }
  // Moves the clock on and runs one frame of the program.
  GPU_RESULT Frame_After(double seconds) {
    now_ns += static_cast<long long>(seconds * 1e9);
    return app_.Step_Frame();
  }

  Scratch_Folder folder_;
  Main app_;
};
