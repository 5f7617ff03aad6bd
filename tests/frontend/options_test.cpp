// The option pages driven with scripted keys: moving among the lines, capturing a key binding, holding
// a volume down, and leaving the screen back to the index menu or the paused game.
#include "app/menu.h"
#include "front_end_support.h"
#include "frontend/index_menu.h"
#include "frontend/loops.h"
#include "platform/window.h"
#include "shell/keys.h"

namespace {

constexpr float kOptions_Frame = 1.0f / 85.0f;
constexpr int kScripted_Keys[] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_RETURN, DIK_ESCAPE};

class Options_Test : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DIndex.Reset();
  }
  // One frame of the options and the texts with the given key down and every other scripted key up.
  void Frame(int key_down = -1) {
    for (int k : kScripted_Keys)
      D3DInput.Keyboard_State[k] = 0;
    if (last_key_ >= 0) D3DInput.Keyboard_State[last_key_] = 0;
    last_key_ = key_down;
    if (key_down >= 0) D3DInput.Keyboard_State[key_down] = 0x80;
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DOptions.Frame_Move(nullptr, kOptions_Frame), 1);
    ASSERT_EQ(D3DText.Frame_Move(nullptr, kOptions_Frame), 1);
  }
  // Pages read a key on its release.
  void Press(int key) {
    Frame(key);
    Frame();
  }
  void Hold(int key, int frames) {
    for (int i = 0; i < frames; ++i)
      Frame(key);
    Frame();
  }
  void Open() {
    ASSERT_EQ(D3DOptions.Open(0.0f), 1);
    ASSERT_EQ(D3DOptions.open, 1);
    Frame();
  }
  // The text of a line as it stands on screen, "" when the line has none.
  static std::string Line(int line) {
    for (const Text_Slot *t = D3DText.head; t; t = t->next)
      if (t->text_id == D3DOptions.text_ids[line]) return t->text;
    return "";
  }

  int last_key_ = -1;
};

TEST_F(Options_Test, CursorWrapsWithinEachPageAndBackLinesLeadToTheParent) {
  Open();
  EXPECT_EQ(D3DOptions.page, OPTIONS_MAIN_PAGE);
  EXPECT_EQ(Line(7), "LINE 150") << "the main page opens on its close line";
  EXPECT_EQ(Line(3), "LINE 146");
  Press(DIK_DOWN);
  EXPECT_EQ(D3DOptions.main_cursor, 3) << "down from the last line wraps to the first";
  Press(DIK_UP);
  EXPECT_EQ(D3DOptions.main_cursor, 7);
  Press(DIK_DOWN);
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.page, OPTIONS_INPUT_PAGE);
  EXPECT_EQ(Line(3), "") << "the main page's lines go with it";
  Frame();
  EXPECT_EQ(Line(54), "LINE 165");
  // Escape is the back line of the input page; the main page has none, so it stays there.
  Press(DIK_ESCAPE);
  EXPECT_EQ(D3DOptions.page, OPTIONS_MAIN_PAGE);
  EXPECT_EQ(D3DOptions.input_cursor, 54);
  Press(DIK_ESCAPE);
  EXPECT_EQ(D3DOptions.page, OPTIONS_MAIN_PAGE);
  // The cursors outlive the screen.
  Press(DIK_DOWN); // 3 -> 4
  D3DOptions.Reset();
  Open();
  EXPECT_EQ(D3DOptions.main_cursor, 4);
  EXPECT_EQ(D3DOptions.input_cursor, 54);
}

TEST_F(Options_Test, ClosingInAttractPlayOpensTheIndexMenuAndInAGameResumesIt) {
  Open();
  Press(DIK_RETURN); // line 7
  Frame();           // the screen closes on the frame after the choice
  EXPECT_EQ(D3DOptions.open, 0);
  EXPECT_EQ(D3DIndex.active, 1);
  EXPECT_EQ(D3DText.count, 0) << "the pages leave nothing behind";

  D3DIndex.Reset();
  D3DPlayer.players[0].autoplaying = 0; // a game is being played
  D3DGlobals.gate_pause = 1;
  ASSERT_EQ(D3DOptions.Open(0.0f), 1);
  EXPECT_EQ(D3DGlobals.paused, 1) << "opening during a game pauses it";
  Frame();
  Press(DIK_RETURN);
  D3DGlobals.gate_pause = 1; // the game frame re-arms it while the pause key is up
  Frame();
  EXPECT_EQ(D3DOptions.open, 0);
  EXPECT_EQ(D3DGlobals.paused, 0);
  EXPECT_EQ(D3DIndex.active, 0);
}

TEST_F(Options_Test, AKeyCapturedLandsInItsBindingAndReservedKeysAreSwallowed) {
  Settings_Record &s = D3DSettings.record;
  D3DOptions.main_cursor = D3DOptions.main_cursor_drawn = 3;
  Open();
  Press(DIK_RETURN); // input page
  Press(DIK_DOWN);   // 54 wraps to 50
  Press(DIK_RETURN); // keyboard page
  ASSERT_EQ(D3DOptions.page, OPTIONS_KEYBOARD_PAGE);
  for (int i = 0; i < 5; ++i)
    Press(DIK_DOWN); // 18 -> 8 -> 12, the fire line (slot 0)
  ASSERT_EQ(D3DOptions.keyboard_cursor, 12);
  const std::uint32_t bomb = s.key_binding[1];
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.Is_Capturing_Key(), 1);
  EXPECT_EQ(D3DOptions.highlight_index, OPTIONS_CAPTURE_HIGHLIGHT);
  Press(DIK_V);
  EXPECT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_V));
  EXPECT_EQ(Line(12), "LINE 155 - V") << "the line shows the new key at once";
  for (int reserved : {DIK_F1, DIK_ESCAPE, DIK_3, DIK_T, DIK_GRAVE, DIK_RMENU}) {
    if (reserved == DIK_ESCAPE) continue; // Escape ends the capture; tried last
    Press(reserved);
    EXPECT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_V)) << reserved;
  }
  // While capturing the arrows are keys like any other: the last one before Enter wins.
  Press(DIK_UP);
  EXPECT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_UP));
  EXPECT_EQ(D3DOptions.keyboard_cursor, 12);
  Press(DIK_RETURN);
  EXPECT_EQ(D3DOptions.Is_Capturing_Key(), 0);
  EXPECT_EQ(D3DOptions.highlight_index, 0);
  EXPECT_EQ(s.key_binding[1], bomb) << "only the captured slot changes";
  // The hot keys act again once the capture is over, and not while it runs.
  bool pass_on = true;
  const std::uint8_t shadows = s.shadows;
  D3DGlobals.gate_shadows = 1;
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.Is_Capturing_Key(), 1);
  D3DMenu.Command(IDM_SHADOWS, pass_on);
  EXPECT_EQ(s.shadows, shadows) << "F3 pressed to try it as a binding leaves the shadows alone";
  Press(DIK_RETURN);
  D3DMenu.Command(IDM_SHADOWS, pass_on);
  EXPECT_NE(s.shadows, shadows);
  // A capture that Escape ends binds nothing.
  Press(DIK_RETURN);
  Press(DIK_ESCAPE);
  EXPECT_EQ(D3DOptions.Is_Capturing_Key(), 0);
  EXPECT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_UP));
  // Restoring the defaults puts fire back on C; Escape then leaves for the input page.
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  ASSERT_EQ(D3DOptions.keyboard_cursor, 17);
  Press(DIK_RETURN);
  EXPECT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_C));
  EXPECT_EQ(s.key_binding[8], static_cast<std::uint32_t>(DIK_UP));
  Press(DIK_ESCAPE);
  EXPECT_EQ(D3DOptions.page, OPTIONS_INPUT_PAGE);
}

// Escape takes back every key pressed during a capture; the line under the page says which keys do what,
// for choosing a line and for capturing.
TEST_F(Options_Test, EscapeCancelsACaptureAndThePageSaysWhatToDo) {
  Settings_Record &s = D3DSettings.record;
  D3DOptions.main_cursor = D3DOptions.main_cursor_drawn = 3;
  D3DOptions.input_cursor = D3DOptions.input_cursor_drawn = 50;
  D3DOptions.keyboard_cursor = D3DOptions.keyboard_cursor_drawn = 12; // fire
  Open();
  Press(DIK_RETURN);
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.page, OPTIONS_KEYBOARD_PAGE);
  Frame(); // the page draws from the frame after the one that opened it
  constexpr int kHint = 19;
  EXPECT_EQ(Line(kHint), "LINE 271") << "choosing a line";
  const std::uint32_t fire = s.key_binding[0];
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.Is_Capturing_Key(), 1);
  EXPECT_EQ(Line(kHint), "LINE 272") << "capturing a key";
  Press(DIK_V);
  Press(DIK_B);
  ASSERT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_B)) << "shown live while capturing";
  Press(DIK_ESCAPE);
  EXPECT_EQ(D3DOptions.Is_Capturing_Key(), 0);
  EXPECT_EQ(s.key_binding[0], fire) << "cancelled: the binding from before the capture";
  EXPECT_EQ(D3DOptions.page, OPTIONS_KEYBOARD_PAGE) << "Escape ends the capture, not the page";
  EXPECT_EQ(Line(kHint), "LINE 271");

  // Enter keeps what was pressed; a later capture cancelled goes back to that, not to the default.
  Press(DIK_RETURN);
  Press(DIK_V);
  Press(DIK_RETURN);
  ASSERT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_V));
  Press(DIK_RETURN);
  Press(DIK_N);
  Press(DIK_ESCAPE);
  EXPECT_EQ(s.key_binding[0], static_cast<std::uint32_t>(DIK_V));

  // The mouse page's threshold lines take back a changed value the same way, with their own hint.
  Press(DIK_ESCAPE); // to the input page
  ASSERT_EQ(D3DOptions.page, OPTIONS_INPUT_PAGE);
  D3DOptions.input_cursor = 52;
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.page, OPTIONS_MOUSE_PAGE);
  D3DOptions.mouse_cursor = 36;
  Frame();
  const std::uint32_t threshold = s.mouse_threshold_x = 2;
  Press(DIK_RETURN);
  EXPECT_EQ(Line(40), "LINE 274");
  Press(DIK_RIGHT);
  ASSERT_EQ(s.mouse_threshold_x, threshold + 1);
  Press(DIK_ESCAPE);
  EXPECT_EQ(s.mouse_threshold_x, threshold);
  EXPECT_EQ(D3DOptions.Is_Capturing_Key(), 0);
}

TEST_F(Options_Test, HeldArrowsChangeValuesInTheRunningGameWithinTheirLimits) {
  Settings_Record &s = D3DSettings.record;
  s.music_volume = 10;
  s.effects_volume = 250;
  D3DOptions.main_cursor = D3DOptions.main_cursor_drawn = 5;
  D3DOptions.sound_cursor = D3DOptions.sound_cursor_drawn = 55;
  Open();
  Press(DIK_RETURN); // sound page
  ASSERT_EQ(D3DOptions.page, OPTIONS_SOUND_PAGE);
  Hold(DIK_LEFT, 4);
  EXPECT_EQ(s.music_volume, 6u);
  EXPECT_EQ(D3DLoops.current_volume, 6.0f) << "the ambience follows at once";
  EXPECT_EQ(Line(55), "LINE 173 6");
  Hold(DIK_LEFT, 20);
  EXPECT_EQ(s.music_volume, 0u);
  Press(DIK_DOWN);
  Hold(DIK_RIGHT, 20);
  EXPECT_EQ(s.effects_volume, 255u);
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  Press(DIK_RETURN); // restore defaults
  EXPECT_EQ(s.music_volume, 255u);
  EXPECT_EQ(s.effects_volume, 100u);
  Press(DIK_ESCAPE);
  EXPECT_EQ(D3DOptions.page, OPTIONS_MAIN_PAGE);

  // The video page: gamma and brightness stop at their limits; the edited brightness is kept on leaving.
  s.gamma = 190;
  s.brightness_current = s.brightness = 0.52f;
  s.shadows = 0;
  D3DGlobals.shadows = 0;
  D3DOptions.video_cursor = D3DOptions.video_cursor_drawn = 43;
  Press(DIK_UP); // 5 -> 4
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.page, OPTIONS_VIDEO_PAGE);
  Hold(DIK_RIGHT, 5);
  EXPECT_EQ(s.gamma, 192u);
  Press(DIK_DOWN);
  Hold(DIK_LEFT, 5);
  EXPECT_FLOAT_EQ(s.brightness_current, 0.5f);
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  Press(DIK_RETURN); // shadows
  EXPECT_EQ(s.shadows, 1);
  EXPECT_EQ(D3DGlobals.shadows, 1) << "the stencil clear follows the setting at once";
  Press(DIK_ESCAPE);
  EXPECT_FLOAT_EQ(s.brightness, 0.5f);

  // Leaving the page while attract play fades between levels keeps the chosen brightness, not the fade's.
  s.brightness = 0.8f;
  s.brightness_current = 0.07f;
  D3DOptions.video_cursor = D3DOptions.video_cursor_drawn = 49;
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.page, OPTIONS_VIDEO_PAGE);
  Press(DIK_ESCAPE);
  EXPECT_FLOAT_EQ(s.brightness, 0.8f);
  // Nudging it mid-fade starts from the chosen value and lights the picture at once.
  s.brightness_current = 0.15f;
  D3DOptions.video_cursor = D3DOptions.video_cursor_drawn = 44;
  Press(DIK_RETURN);
  Hold(DIK_RIGHT, 3);
  EXPECT_NEAR(s.brightness, 0.83f, 0.001f);
  EXPECT_FLOAT_EQ(s.brightness_current, s.brightness);
}

// In a window, the display line opens the display dialog; when it has closed with the game still in a
// window, the player reads so.
TEST_F(Options_Test, TheDisplayLineSaysWhenTheGameIsStillInAWindow) {
  D3DOptions.main_cursor = D3DOptions.main_cursor_drawn = 4;
  D3DOptions.video_cursor = D3DOptions.video_cursor_drawn = 45;
  Open();
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.page, OPTIONS_VIDEO_PAGE);
  Press(DIK_RETURN);
  int notices = 0;
  for (int i = 0; i < 5; ++i) {
    Frame();
    for (const Text_Slot *t = D3DText.head; t; t = t->next)
      notices += std::string(t->text) == "LINE 262";
  }
  EXPECT_GT(notices, 0) << "no \"still in a window\" notice";
  Win_Event e;
  while (Win_Poll_Event(e)) {
  }
}

TEST_F(Options_Test, ControlDevicesSkipTheJoystickOnlyChoiceWithoutAJoystick) {
  Settings_Record &s = D3DSettings.record;
  D3DInput.joystick_present[0] = D3DInput.joystick_present[1] = 0;
  s.control_devices = 0;
  D3DOptions.main_cursor = D3DOptions.main_cursor_drawn = 3;
  D3DOptions.input_cursor = D3DOptions.input_cursor_drawn = 53;
  Open();
  Press(DIK_RETURN);
  Press(DIK_RIGHT);
  EXPECT_EQ(s.control_devices, 2u);
  EXPECT_EQ(s.control_devices_game, 2u);
  Press(DIK_RIGHT);
  Press(DIK_RIGHT);
  EXPECT_EQ(s.control_devices, 0u) << "above 3 wraps to 0";
  Press(DIK_LEFT);
  EXPECT_EQ(s.control_devices, 3u);
  // The joystick page stays shut and says why.
  Press(DIK_UP);
  Press(DIK_UP);
  Press(DIK_RETURN);
  EXPECT_EQ(D3DOptions.page, OPTIONS_INPUT_PAGE);
  EXPECT_NE(Text_With("LINE 169"), nullptr);
}

TEST_F(Options_Test, AbortEndsAGameOrInAttractPlayTheProgram) {
  D3DOptions.main_cursor = D3DOptions.main_cursor_drawn = 6;
  Open();
  Press(DIK_RETURN);
  ASSERT_EQ(D3DOptions.page, OPTIONS_ABORT_PAGE);
  EXPECT_EQ(D3DOptions.abort_cursor, 67) << "the page opens on no";
  Press(DIK_UP);
  Press(DIK_RETURN);
  EXPECT_EQ(D3DGlobals.quit_request, 1);
  D3DGlobals.quit_request = 0;
  D3DOptions.Reset();

  D3DPlayer.players[0].autoplaying = 0;
  D3DPlayer.players[0].active = D3DPlayer.players[1].active = 1;
  D3DGlobals.gate_pause = 1;
  D3DOptions.abort_cursor = D3DOptions.abort_cursor_drawn = 67;
  Open();
  Press(DIK_RETURN);
  Press(DIK_DOWN); // 67 wraps to 66
  D3DGlobals.gate_pause = 1;
  Press(DIK_RETURN);
  EXPECT_EQ(D3DGlobals.quit_request, 0);
  EXPECT_EQ(D3DPlayer.players[0].active, 0);
  EXPECT_EQ(D3DPlayer.players[1].active, 0);
  // Ships that only vanish soft-lock the level: the game has to reach its game-over countdown.
  EXPECT_EQ(D3DPlayer.game_over, 1) << "the abort goes through the game-over path";
  EXPECT_GT(D3DPlayer.game_over_timer, 0.0f);
  EXPECT_EQ(D3DPlayer.players[0].lives, 0);
  EXPECT_LT(D3DPlayer.players[0].respawn_time, 0.0f) << "no ship comes back";
  EXPECT_EQ(D3DOptions.open, 0);
  EXPECT_EQ(D3DGlobals.paused, 0) << "the game runs on to its end";
  EXPECT_EQ(D3DOptions.abort_cursor, 67);
}

} // namespace
