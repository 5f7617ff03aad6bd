// Pausing a running game as a player does it: the pause control on a pad, fire held through the pause,
// and the pictures themselves, paused and in play, drawn by the real OpenGL device.
#include "game_scenario_fixture.h"

#include "frontend/options.h"
#include "platform/gl_leak_check.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/accelerators.h"
#include "shell/keys.h"
#include "world/warp.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A plain pad's buttons reach the game under their own numbers.
constexpr int kPad_Pause_Button = 5;

class Pause_Scenario_Test : public Game_Scenario_Test {
protected:
  void SetUp() override {
    // SDL hands pad changes on only to a focused window, and no window manager focuses the test's: as
    // if it had the focus. Read when the pads are set up, so before the program starts.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    Game_Scenario_Test::SetUp();
  }
  void TearDown() override {
    if (pad_ >= 0) In_Detach_Virtual_Joystick(pad_);
    Game_Scenario_Test::TearDown();
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  }
  // What the window loop does between frames: the device changes reach the program's window procedure.
  bool Pumped_Frame() {
    In_Pump_Events();
    Win_Event e;
    while (Win_Poll_Event(e))
      app_.Message_Proc(e);
    return Frame();
  }
  bool Pumped_Frames(int n) {
    for (int i = 0; i < n; ++i)
      if (!Pumped_Frame()) return false;
    return true;
  }
  // A pad plugged in during the game, chosen on the input page, its pause button bound on the pad page.
  void Plug_Pad() {
    Settings_Record &s = D3DSettings.record;
    s.control_devices = 1;
    s.joystick_number = 0;
    s.joystick_button[0][6] = kPad_Pause_Button;
    pad_ = In_Attach_Virtual_Joystick(false, 2, 8, 0);
    ASSERT_GE(pad_, 0);
    ASSERT_TRUE(Pumped_Frames(2));
    ASSERT_EQ(D3DInput.joystick_present[0], 1) << "the pad reached the program";
  }
  bool Pad_Button(bool down) { return In_Set_Virtual_Button(pad_, kPad_Pause_Button, down); }
  static void Fire(bool down) { D3DInput.Keyboard_State[D3DSettings.record.key_binding[0]] = down ? 0x80 : 0; }

  int pad_ = -1;
};

TEST_F(Pause_Scenario_Test, ThePadsPauseButtonPausesAndResumes) {
  Start_Game();
  Wait_For_Fly_In();
  Plug_Pad();
  ASSERT_EQ(D3DGlobals.paused, 0);
  // Held for several frames, it pauses once; the next press resumes.
  const bool held[] = {true, true, true, false, false, true, true, false};
  const std::uint8_t paused_after[] = {1, 1, 1, 1, 1, 0, 0, 0};
  for (std::size_t i = 0; i < std::size(held); ++i) {
    ASSERT_TRUE(Pad_Button(held[i]));
    ASSERT_TRUE(Pumped_Frame()) << D3DError_Log.first_error;
    EXPECT_EQ(D3DGlobals.paused, paused_after[i]) << "frame " << i;
  }
}

TEST_F(Pause_Scenario_Test, FireHeldThroughThePauseDoesNotResumeButANewPressDoes) {
  Start_Game();
  Wait_For_Fly_In();
  Plug_Pad();
  Fire(true);
  ASSERT_TRUE(Pumped_Frames(3));
  ASSERT_TRUE(Pad_Button(true));
  ASSERT_TRUE(Pumped_Frames(2));
  ASSERT_TRUE(Pad_Button(false));
  ASSERT_TRUE(Pumped_Frames(40)) << D3DError_Log.first_error;
  EXPECT_EQ(D3DGlobals.paused, 1) << "two seconds of fire held while paused";
  Fire(false);
  ASSERT_TRUE(Pumped_Frames(2));
  EXPECT_EQ(D3DGlobals.paused, 1) << "letting go of fire resumes nothing";
  Fire(true);
  ASSERT_TRUE(Pumped_Frame());
  EXPECT_EQ(D3DGlobals.paused, 0) << "a new press of fire resumes";
  Fire(false);
}

// The same game on the real OpenGL device (software, off screen), so the picture can be read back.
class Paused_Picture_Test : public Game_Scenario_Test {
protected:
  void SetUp() override {
    GL_LEAK_CHECK_OFF();
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    saved_driver_ = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Win_Quit();
    system_factory_ = Gpu_Create_GL_System;
    // The software rasteriser's pixels are most of these tests' time, and the lit share is a share of the
    // picture, the same in a window of a quarter of the default one's pixels.
    window_width_ = 400;
    window_height_ = 300;
    Game_Scenario_Test::SetUp();
    if (!app_.device) GTEST_SKIP() << "no OpenGL device on the offscreen driver";
  }
  void TearDown() override {
    Game_Scenario_Test::TearDown();
    Win_Quit();
    if (saved_driver_.empty())
      unsetenv("SDL_VIDEODRIVER");
    else
      setenv("SDL_VIDEODRIVER", saved_driver_.c_str(), 1);
    GL_LEAK_CHECK_ON();
  }
  // The share of the picture brighter than 16 % grey, in per cent.
  double Lit_Share() {
    std::vector<std::uint8_t> bgra;
    std::uint32_t w = 0, h = 0;
    if (!app_.device->Read_Front_Buffer(bgra, w, h) || w == 0 || h == 0) return -1.0;
    long lit = 0;
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
      const double grey = 0.0722 * bgra[i] + 0.7152 * bgra[i + 1] + 0.2126 * bgra[i + 2];
      if (grey > 0.16 * 255.0) ++lit;
    }
    return 100.0 * static_cast<double>(lit) / (static_cast<double>(w) * h);
  }

  std::string saved_driver_;
};

// Level 20 opens among lit structures. Held still, by the pause key or under an option page, the picture
// is the running one: the structures stay drawn and lit, whatever was drawn last in the frame before.
struct Held_Case {
  const char *how;
  bool option_page;
  friend void PrintTo(const Held_Case &c, std::ostream *out) { *out << c.how; }
};

class Held_Picture_Test : public Paused_Picture_Test, public ::testing::WithParamInterface<Held_Case> {};

TEST_P(Held_Picture_Test, KeepsTheStructuresLit) {
  const Held_Case &c = GetParam();
  Start_Game();
  Jump_To(20);
  ASSERT_TRUE(Frames(12.0));
  const double running = Lit_Share();
  ASSERT_GT(running, 10.0) << "structures on screen";
  if (c.option_page) {
    // The window turns Escape into the options command, as it does for F4.
    Win_Event command;
    command.type = WIN_EVENT_COMMAND;
    command.command = Accelerator_Command(DIK_ESCAPE, 0);
    app_.Message_Proc(command);
    ASSERT_TRUE(Frame());
    ASSERT_EQ(D3DOptions.open, 1);
  } else {
    D3DInput.Keyboard_State[D3DSettings.record.key_binding[6]] = 0x80;
    ASSERT_TRUE(Frame());
    D3DInput.Keyboard_State[D3DSettings.record.key_binding[6]] = 0;
  }
  ASSERT_EQ(D3DGlobals.paused, 1);
  // The option page's own lines add a little light of their own.
  for (int frame = 1; frame <= 5; ++frame) {
    ASSERT_TRUE(Frame()) << D3DError_Log.first_error;
    EXPECT_NEAR(Lit_Share(), running, c.option_page ? 6.0 : 3.0) << "held frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(PauseKeyAndOptionPage, Held_Picture_Test,
                         ::testing::Values(Held_Case{"pause key", false}, Held_Case{"option page", true}),
                         [](const auto &test_info) { return test_info.param.option_page ? "OptionPage" : "PauseKey"; });

// Level 36's guardian wakes past the mirror, at about scroll 570, and fights until it dies: its tail bursts
// once washed the whole screen white. The lit share counts every pixel over 16 % grey, so a frame full of
// structures stays well under 80 % while a white-out reaches 85-99 %.
TEST_F(Paused_Picture_Test, LevelThirtySixPastTheMirrorNeverWhitesOut) {
  // Minutes of the level drawn by the software rasteriser: flown as a slow machine flies it, in the longest
  // frames the game takes, a sixth fewer pictures for the same flight.
  step_ = 0.06;
  Start_Game();
  Jump_To(36);
  double worst = 0.0, worst_scroll = 0.0;
  while (D3DWarp.distance < 300.0f)
    ASSERT_TRUE(Frames(2.0)) << D3DError_Log.first_error;
  while (D3DWarp.distance < 660.0f) {
    ASSERT_TRUE(Frames(1.0)) << D3DError_Log.first_error;
    const double lit = Lit_Share();
    if (lit > worst) worst = lit, worst_scroll = D3DWarp.distance;
  }
  EXPECT_LT(worst, 80.0) << "at scroll " << worst_scroll;
}

} // namespace
