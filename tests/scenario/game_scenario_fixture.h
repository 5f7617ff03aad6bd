// The whole program on the null device: started as the player starts it, a game begun from the title with
// the Return key, levels reached with the developer keys, and frames stepped on a fake clock. Nothing of
// the game's state is set by hand; what happens is what the program does.
#pragma once
#include "app/main.h"
#include "app/modules.h"
#include "frontend/reset.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/lights.h"
#include "graphics/sun.h"
#include "platform/audio.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/frame_timer.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/aliens/aliens.h"
#include "world/bomber.h"
#include "world/map.h"
#include "world/zones.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace scenario {
inline Gpu_Null_Config g_config;
inline long long g_now_ns = 1000000000LL;
// No scenario reads the device's calls back, and a list of every call of minutes of play costs the sanitized
// runs time and memory: the device keeps none.
inline Gpu_System *Null_System() { return Gpu_Create_Null_System(&g_config, nullptr); }
inline long long Fake_Clock() { return g_now_ns; }
inline std::int64_t Fake_Audio_Clock() { return g_now_ns; }
} // namespace scenario

class Game_Scenario_Test : public ::testing::Test {
protected:
  static constexpr double kStep = 0.05; // seconds a frame: the game clamps frames to 0.06 s

  void SetUp() override {
    using namespace scenario;
    // As a fresh program has them, whatever tests ran before in this process.
    Reset_All();
    g_config = Gpu_Null_Config{};
    g_config.identifier.description = "Test Adapter";
    g_now_ns = 1000000000LL;
    Frame_Timer_Set_Clock(Fake_Clock);
    // The silent sound system draws the next piece of a loop at random when one ends: on the wall clock
    // that draw, and every draw after it, would move with the machine's load.
    Audio_Set_Silent_Clock(Fake_Audio_Clock);
    D3DError_Log.Reset_State();
    ASSERT_EQ(Setup_Error_Log(), 1);
    ASSERT_TRUE(Link_Game_Data()) << "the program folder's data is needed";
    // The developer keys are switched on by their marker file, as on a developer's machine.
    Scratch_Folder::Write(DEVELOPER_MARKER_FILE, "");
    D3DGlobals.Read_Developer_Switch();
    D3DSettings.Default(1);
    D3DSettings.record.start_fullscreen = 0;
    D3DSettings.record.frame_limit_mode = 1;
    D3DInput.scripted = true;
    if (!std::filesystem::exists("FMOD_Sfx")) {
      std::string pack;
      for (int id = 0; id < 101; ++id) pack += std::string("\x04\0\0\0OggS", 8);
      Scratch_Folder::Write("FMOD_Sfx/FMOD_Sfx.dat", pack);
    }
    D3DSfx.backend = AUDIO_BACKEND_SILENT;
    R3AVuzi.Set_Malloc_Cap(96);
    if (window_width_ > 0) {
      // As the program's entry sizes the window from the player's setting.
      D3DSettings.record.window_width = window_width_;
      D3DSettings.record.window_height = window_height_;
      app_.create_width = static_cast<int>(window_width_);
      app_.create_height = static_cast<int>(window_height_);
    }
    app_.system_factory = system_factory_;
    ASSERT_EQ(app_.Create(), GPU_OK);
    // A player who has flown before: no training level first.
    D3DSettings.record.first_game = 0;
    std::srand(1234);
  }
  void TearDown() override {
    app_.Close();
    Frame_Timer_Set_Clock(nullptr);
    Audio_Set_Silent_Clock(nullptr);
    D3DError_Log.Reset_State();
  }

  bool Frame() {
    scenario::g_now_ns += static_cast<long long>(step_ * 1e9);
    return app_.Step_Frame() == GPU_OK;
  }
  // Frames until the condition holds or the seconds run out; false when a frame failed or time ran out.
  bool Run_Until(const std::function<bool()> &done, double seconds) {
    for (double t = 0.0; t < seconds; t += step_) {
      if (!Frame()) return false;
      if (done()) return true;
    }
    return false;
  }
  bool Frames(double seconds) {
    for (double t = 0.0; t < seconds; t += step_)
      if (!Frame()) return false;
    return true;
  }
  // A key held for two frames, then let go for two.
  bool Press(std::initializer_list<int> keys) {
    for (int k : keys) D3DInput.Keyboard_State[k] = 0x80;
    bool ok = Frame() && Frame();
    for (int k : keys) D3DInput.Keyboard_State[k] = 0;
    return ok && Frame() && Frame();
  }
  static bool Logged(const std::string &text) {
    if (D3DError_Log.file) std::fflush(D3DError_Log.file);
    std::ifstream in(D3DError_Log.file_name);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return log.find(text) != std::string::npos;
  }

  // From the title: Return opens the menu, Return again starts the game on its first level.
  void Start_Game() {
    ASSERT_TRUE(Run_Until([] { return D3DPlayer.Attract_Play(); }, 10.0)) << D3DError_Log.first_error;
    ASSERT_TRUE(Frames(1.0));
    ASSERT_TRUE(Run_Until(
        [this] {
          if (!D3DPlayer.Attract_Play()) return true;
          Press({DIK_RETURN});
          return !D3DPlayer.Attract_Play();
        },
        20.0));
    ASSERT_TRUE(Run_Until([] { return D3DPlayer.players[0].active && !D3DPlayer.Attract_Play(); }, 10.0));
  }
  // The developer's next-level key, pressed until the map is reached; then the cheat keeps the ship whole.
  void Jump_To(int map_number) {
    for (int i = 0; i < 100 && D3DMap.map_number < map_number; ++i) ASSERT_TRUE(Press({DIK_ADD}));
    ASSERT_EQ(D3DMap.map_number, map_number);
    Cheat();
  }
  // The developer's cheat: the ship's energy is topped up every frame, so a long scenario is not cut short.
  void Cheat() { ASSERT_TRUE(Press({DIK_LCONTROL, DIK_C})); }
  // The developer's time key passes half-minutes of level time, up to the last half-minute or so before the
  // level's bosses may come; that stretch is played frame by frame, so a boss asked for early still shows.
  void Skip_To_Before_Boss_Time() {
    for (int i = 0; i < 20 && D3DStats.elapsed + 30.0f < D3DZones.boss_time - 25.0f; ++i)
      ASSERT_TRUE(Press({DIK_LCONTROL, DIK_T}));
    ASSERT_LT(D3DStats.elapsed, D3DZones.boss_time - 20.0f);
    ASSERT_GT(D3DStats.elapsed, D3DZones.boss_time - 60.0f) << "the time key passed no time";
  }
  // The level's scripted fly-in brings the ship to its place first.
  void Wait_For_Fly_In() { ASSERT_TRUE(Run_Until([] { return !D3DBomber.fly_in; }, 60.0)); }

  Scratch_Folder folder_;
  Main app_;
  // Seconds a frame; a machine too slow for more steps the game by the longest frame it takes.
  double step_ = kStep;
  // The recording null device, unless a fixture wants the picture itself.
  Gpu_System *(*system_factory_)() = scenario::Null_System;
  // The window's size as a player may choose it; 0 keeps the settings' default.
  std::uint32_t window_width_ = 0, window_height_ = 0;
};
