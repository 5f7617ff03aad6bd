// The input layer's own mapping: trigger and slider axes, axis ranges, and the cooperative levels that
// decide which devices read while the window has no focus.
#include "platform/input.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Its constructor runs during static initialisation, before any test creates a context. The final
// 0 tells setenv not to overwrite, so a video driver already set in the environment wins over the
// dummy one.
struct Test_Environment {
  Test_Environment() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
} g_test_environment;

class Input_Layer : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(In_Create(context), IN_OK); }
  // Runs even when a test stops at a failed ASSERT. Devices go first, then the virtual joysticks,
  // then the context they were created from; the last loop empties the event queue so that pushed
  // focus or motion events do not reach the next test.
  void TearDown() override {
    for (In_Device *d : {pad, stick, keyboard, mouse})
      if (d) In_Release_Device(d);
    for (int id : virtuals)
      In_Detach_Virtual_Joystick(id);
    In_Release(context);
    Win_Event e;
    while (Win_Poll_Event(e)) {
    }
  }
  // Searches by instance id because a device's index in the list need not equal the id that
  // attaching returned. The caller must store the result in a fixture field, or TearDown will not
  // release it.
  In_Device *Open(int instance_id) {
    for (int i = 0; i < In_Joystick_Count(context); ++i) {
      In_Device_Info info;
      if (In_Joystick_Index_Info(context, i, info) == IN_OK && info.instance_id == instance_id) {
        In_Device *d = nullptr;
        EXPECT_EQ(In_Create_Joystick(context, i, d), IN_OK);
        EXPECT_EQ(In_Set_Cooperative_Level(d, IN_COOP_EXCLUSIVE | IN_COOP_FOREGROUND), IN_OK);
        EXPECT_EQ(In_Acquire(d), IN_OK);
        return d;
      }
    }
    ADD_FAILURE() << "no device " << instance_id;
    return nullptr;
  }
  Joystick_State Read(In_Device *d) {
    // Values set on a virtual axis are pumped through before the state is read.
    In_Pump_Events();
    Joystick_State s;
    EXPECT_EQ(In_Get_Joystick_State(d, s), IN_OK);
    return s;
  }

  In_Context *context = nullptr;
  In_Device *pad = nullptr, *stick = nullptr, *keyboard = nullptr, *mouse = nullptr;
  std::vector<int> virtuals;
};

TEST_F(Input_Layer, TriggersRestAtZeroAndSlidersFollowTheSixAxes) {
  int pad_id = In_Attach_Virtual_Joystick(true, 6, 15, 0);
  int stick_id = In_Attach_Virtual_Joystick(false, 8, 4, 0);
  // Recorded before anything can fail, so that TearDown detaches both.
  virtuals = {pad_id, stick_id};
  pad = Open(pad_id);
  stick = Open(stick_id);
  ASSERT_TRUE(pad && stick);
  In_Device_Info info;
  ASSERT_EQ(In_Get_Device_Info(pad, info), IN_OK);
  EXPECT_TRUE(info.game_controller);
  EXPECT_EQ(info.axes, 6);

  // The same raw -32768 gives 0 on a pad's trigger but -1000 on the stick's slider below: a
  // trigger spans 0 to 1000, a slider -1000 to 1000.
  In_Set_Virtual_Axis(pad_id, 4, -32768); // left trigger released
  In_Set_Virtual_Axis(pad_id, 5, 32767);  // right trigger pulled
  Joystick_State s = Read(pad);
  EXPECT_EQ(s.lZ, 0);
  EXPECT_EQ(s.lRz, 1000);

  In_Set_Virtual_Axis(stick_id, 6, 32767);
  In_Set_Virtual_Axis(stick_id, 7, -32768);
  ASSERT_EQ(In_Set_Axis_Range(stick, 1, 0, 200), IN_OK);
  In_Set_Virtual_Axis(stick_id, 1, 0);
  s = Read(stick);
  EXPECT_EQ(s.rglSlider[0], 1000);
  EXPECT_EQ(s.rglSlider[1], -1000);
  EXPECT_EQ(s.lY, 100) << "the centre of a 0..200 range";
  EXPECT_EQ(s.rgdwPOV[0], -1);
  // The stick has eight axes, 0 to 7, so 8 is the first index out of range.
  EXPECT_EQ(In_Set_Axis_Range(stick, 8, -1, 1), IN_ERR_INVALID_PARAM);
  EXPECT_EQ(In_Set_Dead_Zone(stick, 10001), IN_ERR_INVALID_PARAM);
}

TEST_F(Input_Layer, ForegroundDevicesReadOnlyWithTheFocus) {
  ASSERT_EQ(In_Create_Keyboard(context, keyboard), IN_OK);
  ASSERT_EQ(In_Create_Mouse(context, mouse), IN_OK);
  ASSERT_EQ(In_Set_Cooperative_Level(keyboard, IN_COOP_NONEXCLUSIVE | IN_COOP_FOREGROUND), IN_OK);
  ASSERT_EQ(In_Set_Cooperative_Level(mouse, IN_COOP_NONEXCLUSIVE | IN_COOP_BACKGROUND), IN_OK);
  EXPECT_EQ(In_Acquire(keyboard), IN_OK);
  // Acquiring a device already held is reported apart from a fresh acquire.
  EXPECT_EQ(In_Acquire(keyboard), IN_FALSE);
  EXPECT_EQ(In_Acquire(mouse), IN_OK);

  In_Push_Focus(false);
  std::uint8_t keys[256];
  // Losing the focus drops the keyboard's acquisition, and it cannot be taken again until the
  // focus returns.
  EXPECT_EQ(In_Get_Keyboard_State(keyboard, keys), IN_ERR_NOT_ACQUIRED);
  EXPECT_EQ(In_Acquire(keyboard), IN_ERR_OTHER_HAS_PRIORITY);
  In_Push_Mouse_Motion(7, 0);
  Mouse_State m;
  EXPECT_EQ(In_Get_Mouse_State(mouse, m), IN_OK) << "the mouse reads in the background";
  EXPECT_EQ(m.lX, 7);

  In_Push_Focus(true);
  // IN_OK rather than IN_FALSE: regaining the focus does not reacquire the keyboard by itself.
  EXPECT_EQ(In_Acquire(keyboard), IN_OK);
  EXPECT_EQ(In_Get_Keyboard_State(keyboard, keys), IN_OK);
  // Foreground alone is refused; it must be paired with exclusive or nonexclusive.
  EXPECT_EQ(In_Set_Cooperative_Level(keyboard, IN_COOP_FOREGROUND), IN_ERR_INVALID_PARAM);
}

} // namespace
