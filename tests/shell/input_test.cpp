// The input module on SDL with virtual joysticks and synthetic key, mouse and focus events: enumeration
// and names, control slots and bindings, hot plug, focus loss, mouse motion and the one-shot key readers.
#include "platform/input.h"
#include "platform/window.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "app/modules.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Feeds virtual pads and synthetic events to the input module and checks the state it reports. A
// typical test attaches pads, calls Setup_Joystick, pushes input, then uses Read_All, which first
// delivers the waiting events and then reads the devices. Some tests leave out the delivery on
// purpose, to see what a read finds by itself. The static object here sets the environment before
// main runs, so no window or real display is needed; the 0 passed to setenv keeps a value that is
// already set.
struct Test_Environment {
  Test_Environment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("ZORUN_UNATTENDED", "1", 0);
  }
} g_test_environment;

constexpr int kPad_Buttons =
    15; // SDL's virtual game controller: a b x y back guide start ls rs lb rb up down left right
// Positions in the list above, counted from 0. The direction pad of a controller arrives as
// buttons, and the module is expected to report them as hat 0.
constexpr int kPad_Up = 11, kPad_Right = 14;

// Each test gets its own Input object, apart from the global D3DInput that the hot key test has to
// use.
class Input_Test : public ::testing::Test {
protected:
  // Joysticks are not set up here, because enumeration sees only the pads already attached, and
  // each test attaches its own first. The closing Pump empties events left by the setup, so they
  // don't count as a test's input.
  void SetUp() override {
    Reset_All();
    D3DSettings.Default(1);
    ASSERT_EQ(in.Setup_Direct_Input(), 1);
    ASSERT_EQ(in.Setup_Keyboard(), 1);
    ASSERT_EQ(in.Setup_Mouse(), 1);
    Pump();
  }
  // The SDL event queue outlives the fixture. Detaching pads queues removal events, so the queue
  // is drained last, or the next test would receive them.
  void TearDown() override {
    for (int id : pads)
      In_Detach_Virtual_Joystick(id);
    in.Shutdown_Direct_Input();
    Win_Event e;
    while (Win_Poll_Event(e)) {
    }
  }
  // For a controller the axes, buttons and hats arguments are ignored, since its layout is fixed;
  // they shape only the plain joystick. The id is remembered so that TearDown can detach it.
  int Attach(bool controller, int axes = 6, int buttons = kPad_Buttons, int hats = 0) {
    int id = controller ? In_Attach_Virtual_Joystick(true, 6, kPad_Buttons, 0)
                        : In_Attach_Virtual_Joystick(false, axes, buttons, hats);
    EXPECT_GE(id, 0);
    pads.push_back(id);
    return id;
  }
  // Forgets the id as well, so TearDown does not detach the same pad twice.
  void Detach(int id) {
    EXPECT_TRUE(In_Detach_Virtual_Joystick(id));
    std::erase(pads, id);
  }
  // The window procedure's part: hot-plug and focus events reach the module.
  void Pump() {
    In_Pump_Events();
    Win_Event e;
    while (Win_Poll_Event(e)) {
      if (e.type == WIN_EVENT_JOYSTICK_ADDED) in.Joystick_Added(e.device);
      if (e.type == WIN_EVENT_JOYSTICK_REMOVED) in.Joystick_Removed(e.device);
      if (e.type == WIN_EVENT_FOCUS_LOST) in.Focus_Lost();
    }
  }
  // Events are delivered before the devices are read, so a pad that was just pulled or a lost
  // focus is already known to the read. Joysticks are read only when some are counted, as several
  // tests run without Setup_Joystick.
  void Read_All() {
    Pump();
    ASSERT_EQ(in.Read_Keyboard(), 1);
    ASSERT_EQ(in.Read_Mouse(), 1);
    if (in.joystick_count > 0) {
      ASSERT_EQ(in.Read_Joystick(), 1);
    }
  }

  Input in;
  std::vector<int> pads;
};

TEST_F(Input_Test, NoPadsLeavesTheDefaultNames) {
  ASSERT_EQ(in.Setup_Joystick(), 1);
  EXPECT_EQ(in.joystick_count, 0);
  for (int i = 0; i < INPUT_MAX_JOYSTICKS; ++i) {
    EXPECT_STREQ(in.joystick_name[i], "UNKNOWN MANUFACTURER");
    EXPECT_EQ(in.joystick_present[i], 0);
  }
}

// Five pads are attached and the fifth is dropped. The first controller keeps the plain name, and
// later ones of the same name get a number counted from 0; the wheel between them does not use up
// a number.
TEST_F(Input_Test, EnumerationStopsAtFourAndNamesTwinsApart) {
  Attach(true);
  Attach(true);
  Attach(false, 2, 4, 1);
  Attach(true);
  Attach(true);
  ASSERT_EQ(in.Setup_Joystick(), 1);
  EXPECT_EQ(in.joystick_count, 4);
  EXPECT_STREQ(in.joystick_name[0], "Virtual Controller");
  EXPECT_STREQ(in.joystick_name[1], "Virtual Controller 0");
  EXPECT_STREQ(in.joystick_name[2], "Virtual Wheel");
  EXPECT_STREQ(in.joystick_name[3], "Virtual Controller 1");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(in.joystick_present[i], 1);
  EXPECT_EQ(in.Setup_Joystick(), 0) << "set up again without a shutdown";
  ASSERT_EQ(in.Shutdown_Joystick(), 1);
  EXPECT_EQ(in.joystick_count, 0);
  EXPECT_EQ(in.Setup_Joystick(), 1);
}

TEST_F(Input_Test, ControlSlotsFollowTheirBindings) {
  int pad = Attach(true);
  // The wheel has 32 buttons so that button 31, the one the clamped binding lands on, really
  // exists.
  int wheel = Attach(false, 2, 32, 1);
  ASSERT_EQ(in.Setup_Joystick(), 1);
  Settings_Record &s = D3DSettings.record;
  // The first index is the pad and the second the slot. Only the wheel's slot 5 changes here,
  // which is why button Y of the first pad still works slot 5 by its default binding.
  s.joystick_button[1][5] = 40; // clamped to button 31
  s.mouse_button[2] = 1;
  struct Case {
    const char *what;
    std::function<void(bool)> press;
    int slot;
    bool down;
  };
  const Case cases[] = {
      {"key C is slot 0", [](bool d) { In_Push_Key(DIK_C, d); }, 0, true},
      {"key C is not slot 1", [](bool d) { In_Push_Key(DIK_C, d); }, 1, false},
      {"key Left is slot 10", [](bool d) { In_Push_Key(DIK_LEFT, d); }, 10, true},
      {"mouse left is slot 0", [](bool d) { In_Push_Mouse_Button(0, d); }, 0, true},
      {"mouse right is slot 2 by its binding", [](bool d) { In_Push_Mouse_Button(1, d); }, 2, true},
      {"mouse right is not slot 5", [](bool d) { In_Push_Mouse_Button(1, d); }, 5, false},
      {"slots past 7 have no mouse button", [](bool d) { In_Push_Mouse_Button(0, d); }, 8, false},
      {"pad A is slot 0", [pad](bool d) { In_Set_Virtual_Button(pad, 0, d); }, 0, true},
      {"pad B is slot 1", [pad](bool d) { In_Set_Virtual_Button(pad, 1, d); }, 1, true},
      {"pad Y is slot 5", [pad](bool d) { In_Set_Virtual_Button(pad, 3, d); }, 5, true},
      {"pad Back is slot 2", [pad](bool d) { In_Set_Virtual_Button(pad, 4, d); }, 2, true},
      {"wheel button 31 is slot 5 (binding 40 clamped)", [wheel](bool d) { In_Set_Virtual_Button(wheel, 31, d); }, 5,
       true},
  };
  // Each control is pressed, read, then released and read again. The release is checked too, and
  // it keeps a held control from making a later case pass by accident.
  for (const Case &c : cases) {
    c.press(true);
    Read_All();
    EXPECT_EQ(in.Control_Slot_Down(c.slot), c.down) << c.what;
    c.press(false);
    Read_All();
    EXPECT_FALSE(in.Control_Slot_Down(c.slot)) << c.what << " (released)";
  }
  s.mouse_control = 0;
  In_Push_Mouse_Button(0, true);
  Read_All();
  EXPECT_FALSE(in.Control_Slot_Down(0)) << "mouse buttons count only with mouse control on";
  In_Push_Mouse_Button(0, false);
  // Slot numbers outside the range, below 0 or at 12, must read as not down instead of indexing
  // past the bindings.
  EXPECT_FALSE(in.Control_Slot_Down(-1));
  EXPECT_FALSE(in.Control_Slot_Down(12));
}

// The dead zone is a percentage of the throw, and what remains is stretched to reach 1000. With
// 15, a raw 16384 is about 500 of 1000; (500 - 150) / 850 gives 412. Raw -4915 is just under 15
// percent and reads 0.
TEST_F(Input_Test, PadAxesHatsAndDeadZone) {
  D3DSettings.record.joystick_dead_zone[0] = 15;
  D3DSettings.record.joystick_dead_zone[1] = 250; // out of range: the whole throw is dead
  int pad = Attach(true);
  int wheel = Attach(false, 2, 4, 1);
  ASSERT_EQ(in.Setup_Joystick(), 1);
  struct Axis_Case {
    int raw;
    int expected;
  };
  const Axis_Case axes[] = {{0, 0}, {3276, 0}, {-4915, 0}, {16384, 412}, {-32768, -1000}, {32767, 1000}};
  for (const Axis_Case &c : axes) {
    In_Set_Virtual_Axis(pad, 0, c.raw);
    // The second axis gets the mirrored value to check that both signs are treated alike. For
    // -32768 this passes 32768, one more than a 16-bit axis can hold, and full throw is still
    // expected.
    In_Set_Virtual_Axis(pad, 1, -c.raw);
    In_Set_Virtual_Axis(wheel, 0, c.raw);
    Read_All();
    EXPECT_EQ(in.joystick_state[0].lX, c.expected) << c.raw;
    EXPECT_EQ(in.joystick_state[0].lY, -c.expected) << c.raw;
    EXPECT_EQ(in.joystick_state[1].lX, 0) << c.raw;
  }
  struct Hat_Case {
    bool up, right;
    int expected;
  };
  // Hat angles are in hundredths of a degree clockwise from up, with -1 for centred. Up and right
  // held together must combine to 4500.
  const Hat_Case hats[] = {{false, false, -1}, {true, false, 0}, {true, true, 4500}, {false, true, 9000}};
  for (const Hat_Case &c : hats) {
    In_Set_Virtual_Button(pad, kPad_Up, c.up);
    In_Set_Virtual_Button(pad, kPad_Right, c.right);
    Read_All();
    EXPECT_EQ(in.joystick_state[0].rgdwPOV[0], c.expected);
  }
  // The wheel has a real hat, so its eight directions and the centre should come through
  // unchanged.
  for (int hundredths : {-1, 0, 4500, 9000, 13500, 18000, 22500, 27000, 31500}) {
    In_Set_Virtual_Hat(wheel, 0, hundredths);
    Read_All();
    EXPECT_EQ(in.joystick_state[1].rgdwPOV[0], hundredths);
  }
  EXPECT_EQ(in.joystick_state[1].rgdwPOV[1], -1) << "a hat the pad lacks reads centred";
}

TEST_F(Input_Test, PulledPadIsMarkedAbsentAndTakesItsSlotBackWhenReplugged) {
  // A slot belongs to a pad model, not to a connection. Pulling the pad clears its state and marks
  // it absent, but the count stays at 2 so the wheel keeps index 1 and its bindings.
  int first = Attach(true);
  Attach(false, 2, 4, 1);
  ASSERT_EQ(in.Setup_Joystick(), 1);
  ASSERT_EQ(in.joystick_count, 2);
  In_Set_Virtual_Button(first, 0, true);
  Read_All();
  ASSERT_EQ(in.joystick_state[0].rgbButtons[0], 0x80);

  Detach(first);
  Read_All(); // the removal event arrives through the window procedure
  EXPECT_EQ(in.joystick_present[0], 0);
  EXPECT_EQ(in.joystick_state[0].rgbButtons[0], 0) << "a pulled pad's held button is let go";
  EXPECT_FALSE(in.Control_Slot_Down(0));
  EXPECT_EQ(in.Read_Joystick(), 1) << "a pulled pad must not fail the frame";
  EXPECT_EQ(in.joystick_count, 2);

  int again = Attach(true);
  Pump();
  EXPECT_EQ(in.joystick_present[0], 1) << "the same model returns to its slot";
  EXPECT_STREQ(in.joystick_name[0], "Virtual Controller");
  In_Set_Virtual_Button(again, 0, true);
  Read_All();
  EXPECT_TRUE(in.Control_Slot_Down(0));

  // Both known slots are occupied now, so this controller cannot reuse one and is appended as the
  // third. The plain name is taken by slot 0, hence the number.
  Attach(true);
  Pump();
  EXPECT_EQ(in.joystick_count, 3) << "a new pad takes the next slot";
  EXPECT_STREQ(in.joystick_name[2], "Virtual Controller 0");
}

TEST_F(Input_Test, PadPulledBeforeItsEventIsNoticedByTheRead) {
  int pad = Attach(true);
  ASSERT_EQ(in.Setup_Joystick(), 1);
  Detach(pad);
  In_Pump_Events(); // the removal is known to SDL, but its event has not been handled yet
  EXPECT_EQ(in.Read_Joystick(), 1);
  EXPECT_EQ(in.joystick_present[0], 0);
  // The removal event arrives only now, for a pad the read has already marked absent. Handling it
  // late must do no harm.
  Pump();
}

TEST_F(Input_Test, FocusLossReleasesKeysAndPads) {
  int pad = Attach(true);
  ASSERT_EQ(in.Setup_Joystick(), 1);
  In_Push_Key(DIK_SPACE, true);
  In_Set_Virtual_Button(pad, 0, true);
  In_Set_Virtual_Axis(pad, 0, 32767);
  Read_All();
  ASSERT_TRUE(in.Key_Down(DIK_SPACE));
  ASSERT_EQ(in.joystick_state[0].lX, 1000);

  In_Push_Focus(false);
  Read_All();
  EXPECT_FALSE(in.Key_Down(DIK_SPACE));
  EXPECT_EQ(in.joystick_state[0].lX, 0);
  EXPECT_EQ(in.joystick_state[0].rgbButtons[0], 0);
  EXPECT_FALSE(in.Control_Slot_Down(0));

  // The key came up while another window had the focus; back in focus nothing is held.
  In_Push_Focus(true);
  Read_All();
  EXPECT_FALSE(in.Key_Down(DIK_SPACE));
  // Nothing was pushed to the pad since the focus went, so its axis is still held over and must be
  // read afresh. The key differs: it stays up until a new press arrives.
  EXPECT_EQ(in.joystick_state[0].lX, 1000) << "the pad reads again once the focus is back";
}

// Motion adds up between two reads: 3 + 2 = 5 across and 4 - 1 = 3 down, and one wheel notch
// counts 120. The second read finds no new events, so it must report zeros while the earlier
// values move to previous_mouse_state.
TEST_F(Input_Test, MouseMotionIsSummedPerReadAndNeverRepeated) {
  In_Push_Mouse_Motion(3, 4);
  In_Push_Mouse_Motion(2, -1);
  In_Push_Mouse_Wheel(1);
  Read_All();
  EXPECT_EQ(in.mouse_state.lX, 5);
  EXPECT_EQ(in.mouse_state.lY, 3);
  EXPECT_EQ(in.mouse_state.lZ, 120);
  Read_All();
  EXPECT_EQ(in.mouse_state.lX, 0);
  EXPECT_EQ(in.mouse_state.lY, 0);
  EXPECT_EQ(in.mouse_state.lZ, 0);
  EXPECT_EQ(in.previous_mouse_state.lX, 5);
  In_Push_Mouse_Button(4, true);
  Read_All();
  EXPECT_EQ(in.mouse_state.rgbButtons[4], 0x80);
  In_Push_Mouse_Button(4, false);

  // A read that fails (here: a foreground mouse without the focus) reports no motion, not the last motion.
  ASSERT_EQ(In_Set_Cooperative_Level(in.mouse, IN_COOP_NONEXCLUSIVE | IN_COOP_FOREGROUND), IN_OK);
  In_Push_Mouse_Motion(9, 9);
  Read_All();
  ASSERT_EQ(in.mouse_state.lX, 9);
  In_Push_Focus(false); // seen by the device layer at once; the module is not told
  In_Push_Mouse_Motion(4, 4);
  // Read_Mouse is called directly because Read_All would first pump the focus event to the module.
  // That would hide the case under test, a device read failing before the module has heard of the
  // focus loss.
  ASSERT_EQ(in.Read_Mouse(), 1);
  EXPECT_EQ(in.mouse_state.lX, 0);
  EXPECT_EQ(in.mouse_state.lY, 0);
  In_Push_Focus(true);
}

TEST_F(Input_Test, KeyChangeReportsEachPressOnceOnItsRelease) {
  // One step is one frame: a key event, a full read, then one question to Get_Key_Change. A press
  // answers -1 and the matching release answers the key's code, so a held key is not reported
  // repeatedly.
  auto step = [this](int key, bool down) {
    In_Push_Key(key, down);
    Read_All();
    return in.Get_Key_Change();
  };
  EXPECT_EQ(step(DIK_UP, true), -1);
  EXPECT_EQ(step(DIK_UP, false), DIK_UP);
  EXPECT_EQ(in.Get_Key_Change(), -1) << "holding nothing reports nothing";
  // A second key pressed before the first is let go: the first key's release pairs with nothing.
  EXPECT_EQ(step(DIK_UP, true), -1);
  EXPECT_EQ(step(DIK_DOWN, true), -1);
  EXPECT_EQ(step(DIK_UP, false), -1);
  EXPECT_EQ(step(DIK_DOWN, false), -1);

  In_Push_Key(DIK_A, true);
  In_Push_Key(DIK_RETURN, true);
  Read_All();
  // Both keys changed in the same read. DIK_A is 30 and DIK_RETURN 28, so A is returned, and that
  // one call uses up the other change too.
  EXPECT_EQ(in.Find_Changed_Key(), DIK_A) << "the highest changed code";
  EXPECT_EQ(in.Find_Changed_Key(), -1) << "every change is consumed";
  In_Push_Key(DIK_A, false);
  In_Push_Key(DIK_RETURN, false);
  Read_All();
  in.Clear_Keys();
  EXPECT_EQ(in.Find_Changed_Key(), -1);
}

TEST_F(Input_Test, HotKeyGateActsOncePerPress) {
  // The module reads the global keyboard state; this test drives the global object.
  Input &global = D3DInput;
  // The fixture's own object gives up the devices before the global one takes them. TearDown shuts
  // it down once more, so Shutdown_Direct_Input has to bear being repeated.
  in.Shutdown_Direct_Input();
  ASSERT_EQ(global.Setup_Direct_Input(), 1);
  ASSERT_EQ(global.Setup_Keyboard(), 1);
  D3DGlobals.gate_shadows = 1;
  int acted = 0;
  for (int frame = 0; frame < 6; ++frame) {
    // F3 is down in frames 0 to 2, up in 3, down in 4 and up in 5. Frame 0 acts and closes the
    // gate, frames 1 and 2 find it closed, frame 3 opens it again and frame 4 acts a second time.
    In_Push_Key(DIK_F3, frame < 3 || frame == 4);
    // The fixture's Pump is not used here, since it would pass events to `in` and not to the
    // global object.
    In_Pump_Events();
    ASSERT_EQ(global.Read_Keyboard(), 1);
    // The gate is checked after the keyboard read and before the action. Check_Accelerator_Keys
    // must reopen it on a release but leave it closed while the key is held, or each held frame
    // would act.
    ASSERT_EQ(D3DGlobals.Check_Accelerator_Keys(), 1);
    if (global.Key_Down(DIK_F3) && D3DGlobals.gate_shadows) {
      D3DGlobals.gate_shadows = 0;
      ++acted;
    }
  }
  EXPECT_EQ(acted, 2) << "held for three frames acts once; a second press acts again";
  global.Shutdown_Direct_Input();
}

} // namespace
