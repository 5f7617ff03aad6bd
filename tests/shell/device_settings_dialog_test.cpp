// The device-settings dialog's cascade on hand-built trees, and its OK rebuilding the device.
#include "shell/device_settings_dialog.h"

#include "shell/d3dapp.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

Device_Combo Combo(Gpu_Format adapter, Gpu_Format back_buffer, bool windowed) {
  Device_Combo c;
  c.device_type = GPU_DEVTYPE_HAL;
  c.adapter_format = adapter;
  c.back_buffer_format = back_buffer;
  c.windowed = windowed;
  c.depth_stencil_formats = {GPU_FMT_D24S8, GPU_FMT_D24X4S4};
  c.multisample_types = {0, 2, 4};
  // Only four samples have more than one level, qualities 0 to 2, so a change of the sampling
  // shows in the quality box.
  c.multisample_qualities = {1, 1, 3};
  // Choosing D24X4S4 has to remove the four-sample entry from the sampling box, while D24S8 keeps
  // all three.
  c.conflicts = {{GPU_FMT_D24X4S4, 4}};
  c.vertex_processing_types = {VP_HARDWARE, VP_SOFTWARE};
  c.present_intervals = {GPU_PRESENT_INTERVAL_IMMEDIATE, GPU_PRESENT_INTERVAL_DEFAULT};
  return c;
}

// One adapter with modes in two formats; its device has the given combinations.
Device_Enumeration Tree(std::vector<Device_Combo> combos) {
  Device_Enumeration e;
  e.uses_depth_buffer = true;
  Adapter_Info a;
  a.identifier.description = "Test Renderer";
  // Sizes repeat across formats and rates, so the dialog must merge them. In X8R8G8B8 the rates
  // differ by size: 60 and 75 Hz at 640 by 480, 60 and 85 Hz at 800 by 600.
  a.modes = {{640, 480, 60, GPU_FMT_R5G6B5},
             {640, 480, 60, GPU_FMT_X8R8G8B8},
             {640, 480, 75, GPU_FMT_X8R8G8B8},
             {800, 600, 60, GPU_FMT_X8R8G8B8},
             {800, 600, 85, GPU_FMT_X8R8G8B8}};
  Device_Info d;
  d.device_type = GPU_DEVTYPE_HAL;
  d.combos = std::move(combos);
  a.devices.push_back(std::move(d));
  e.adapters.push_back(std::move(a));
  return e;
}

// Both blocks point into the given tree, so it must stay alive and unchanged while the settings
// are used. The combination is left unset, which makes the dialog pick one itself.
Device_Settings Current(const Device_Enumeration &e, bool windowed) {
  Device_Settings s;
  s.windowed = windowed;
  const Adapter_Info &a = e.adapters[0];
  for (Device_Choice *c : {&s.windowed_choice, &s.fullscreen_choice}) {
    c->adapter = &a;
    c->device = &a.devices[0];
    c->depth_stencil_format = GPU_FMT_D24S8;
    c->vertex_processing = VP_SOFTWARE;
    c->present_interval = GPU_PRESENT_INTERVAL_DEFAULT;
  }
  // The windowed mode stands for the desktop and is not in the adapter's list; the full-screen
  // mode is one that the list offers.
  s.windowed_choice.mode = {1024, 768, 60, GPU_FMT_X8R8G8B8};
  s.fullscreen_choice.mode = {800, 600, 85, GPU_FMT_X8R8G8B8};
  return s;
}

// A negative index means that nothing is selected and gives an empty text, so an expectation fails
// with a readable message and the list is not read out of bounds.
std::string Selected(const Device_Settings_Dialog &d, Device_Dialog_Box b) {
  return d.box[b].selected >= 0 ? d.box[b].texts[static_cast<std::size_t>(d.box[b].selected)] : "";
}

TEST(Device_Settings_Dialog_Test, FullScreenOnlyDeviceOpensOnTheFullScreenRadio) {
  Device_Enumeration e = Tree({Combo(GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, false)});
  Device_Settings_Dialog d;
  // The settings ask for a window, but the tree has only a full-screen combination, so opening the
  // dialog has to switch the mode.
  d.Start(e, Current(e, true));
  EXPECT_FALSE(d.windowed);
  EXPECT_FALSE(d.windowed_radio_enabled);
  EXPECT_TRUE(d.fullscreen_radio_enabled);
  d.Choose_Windowed(true);
  EXPECT_FALSE(d.windowed) << "a disabled radio cannot be chosen";
  EXPECT_EQ(Selected(d, BOX_RESOLUTION), "800 by 600");
  // The 75 Hz of 640 by 480 must not appear: the rates are those of the selected size.
  EXPECT_EQ(d.box[BOX_REFRESH_RATE].texts, (std::vector<std::string>{"60 Hz", "85 Hz"}));
  EXPECT_EQ(Selected(d, BOX_REFRESH_RATE), "85 Hz");
  Device_Settings out;
  d.Get_Settings(out);
  EXPECT_FALSE(out.windowed);
  // Comparing addresses shows that the settings refer to the caller's own tree and not to a copy
  // of it.
  EXPECT_EQ(out.fullscreen_choice.combo, &e.adapters[0].devices[0].combos[0]);
}

TEST(Device_Settings_Dialog_Test, WindowedShowsTheDesktopAloneInDisabledBoxes) {
  Device_Enumeration e =
      Tree({Combo(GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, false), Combo(GPU_FMT_X8R8G8B8, GPU_FMT_A8R8G8B8, true),
            Combo(GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, true)});
  Device_Settings_Dialog d;
  d.Start(e, Current(e, true));
  ASSERT_TRUE(d.windowed);
  struct Case {
    Device_Dialog_Box box;
    const char *text;
  };
  // The texts come from the current windowed mode, 1024 by 768, which the adapter's list does not
  // hold. The boxes are disabled because a window cannot change the desktop.
  for (const Case &c : {Case{BOX_ADAPTER_FORMAT, "32-bit colour"}, Case{BOX_RESOLUTION, "1024 by 768"},
                        Case{BOX_REFRESH_RATE, "60 Hz"}}) {
    EXPECT_EQ(d.box[c.box].texts, std::vector<std::string>{c.text});
    EXPECT_FALSE(d.box[c.box].enabled);
  }
  // Only the windowed combinations' back buffers; the current block had none, so the first is taken.
  EXPECT_EQ(d.box[BOX_BACK_BUFFER].texts, (std::vector<std::string>{"32-bit colour with alpha", "32-bit colour"}));
  EXPECT_EQ(Selected(d, BOX_BACK_BUFFER), "32-bit colour with alpha");
  // Software processing is the second entry of its list, so this shows that the current choice is
  // kept and not reset to the first.
  EXPECT_EQ(Selected(d, BOX_VERTEX_PROCESSING), "By the processor");
  EXPECT_EQ(Selected(d, BOX_PRESENT_INTERVAL), "Default: Sync every refresh");

  // Switching to full screen offers the distinct formats and sizes of the modes.
  d.Choose_Windowed(false);
  EXPECT_TRUE(d.box[BOX_RESOLUTION].enabled);
  // The mode list holds 640 by 480 three times and 800 by 600 twice, yet each size is offered
  // once.
  EXPECT_EQ(d.box[BOX_RESOLUTION].texts, (std::vector<std::string>{"640 by 480", "800 by 600"}));
  // Selecting a size rebuilds the refresh rates below it. The 85 Hz chosen before exists only at
  // 800 by 600, so the selection falls back to the first rate.
  d.Select(BOX_RESOLUTION, 0);
  EXPECT_EQ(d.box[BOX_REFRESH_RATE].texts, (std::vector<std::string>{"60 Hz", "75 Hz"}));
  EXPECT_EQ(Selected(d, BOX_REFRESH_RATE), "60 Hz") << "85 Hz is not offered at 640 by 480";
  Device_Settings out;
  d.Get_Settings(out);
  EXPECT_EQ(out.fullscreen_choice.mode.width, 640u);
  EXPECT_EQ(out.fullscreen_choice.mode.refresh_rate, 60u);
  EXPECT_EQ(out.windowed_choice.mode.width, 1024u) << "the windowed block keeps the desktop";
}

TEST(Device_Settings_Dialog_Test, DepthStencilConflictsAndQualitiesFollowTheSelections) {
  Device_Enumeration e = Tree({Combo(GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, true)});
  Device_Settings current = Current(e, true);
  // Starts from the last sampling entry and its highest quality, so that both are lost when the
  // depth format changes.
  current.windowed_choice.multisample_type = 4;
  current.windowed_choice.multisample_quality = 2;
  Device_Settings_Dialog d;
  d.Start(e, current);
  EXPECT_EQ(d.box[BOX_MULTISAMPLE].texts,
            (std::vector<std::string>{"No Multisampling", "2x Multisample", "4x Multisample"}));
  EXPECT_EQ(Selected(d, BOX_MULTISAMPLE), "4x Multisample");
  EXPECT_EQ(d.box[BOX_QUALITY].texts, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Selected(d, BOX_QUALITY), "2");
  // The other depth format cannot take 4 samples: the list loses them and falls back to the first.
  d.Select(BOX_DEPTH_STENCIL, 1);
  EXPECT_EQ(d.box[BOX_MULTISAMPLE].texts, (std::vector<std::string>{"No Multisampling", "2x Multisample"}));
  EXPECT_EQ(Selected(d, BOX_MULTISAMPLE), "No Multisampling");
  // No multisampling has one level, so the earlier quality of 2 has no entry left and becomes 0.
  EXPECT_EQ(d.box[BOX_QUALITY].texts, std::vector<std::string>{"0"});
  Device_Settings out;
  d.Get_Settings(out);
  EXPECT_EQ(out.windowed_choice.depth_stencil_format, GPU_FMT_D24X4S4);
  EXPECT_EQ(out.windowed_choice.multisample_type, 0u);
  EXPECT_EQ(out.windowed_choice.multisample_quality, 0u);
}

TEST(Device_Settings_Dialog_Test, TextsOfTheChoices) {
  EXPECT_STREQ(Device_Type_Text(GPU_DEVTYPE_HAL), "OpenGL renderer");
  // Values outside the known ones must give a fixed text, as the callers show the result directly.
  // The same goes for 17 samples and interval 3 below.
  EXPECT_STREQ(Device_Type_Text(static_cast<Gpu_Device_Type>(9)), "Unknown Device Type");
  EXPECT_STREQ(Multisample_Text(1), "Nonmaskable Multisample");
  EXPECT_STREQ(Multisample_Text(16), "16x Multisample");
  EXPECT_STREQ(Multisample_Text(17), "Unknown Multisample Type");
  EXPECT_STREQ(Vertex_Processing_Name(VP_PURE_HARDWARE), "By the renderer, fastest");
  // Formats in words a player reads; one with no plain name still shows something, without a driver prefix.
  EXPECT_STREQ(Display_Format_Text(GPU_FMT_X8R8G8B8), "32-bit colour");
  EXPECT_STREQ(Display_Format_Text(GPU_FMT_D24S8), "24-bit depth, 8-bit stencil");
  EXPECT_STREQ(Display_Format_Text(GPU_FMT_DXT1), "DXT1");
  EXPECT_STREQ(Present_Interval_Text(GPU_PRESENT_INTERVAL_FOUR), "Four: Sync every 4th refresh");
  EXPECT_STREQ(Present_Interval_Text(3), "Unknown Interval");
}

// The framework on the recording device: the dialog's OK gives new presentation parameters and a reset.
Gpu_Null_Config g_config;
// The factory function takes no arguments, so the configuration and the list of recorded calls it
// passes on have to live at file scope.
std::vector<std::string> g_calls;
Gpu_System *Null_System() { return Gpu_Create_Null_System(&g_config, &g_calls); }

TEST(Device_Settings_Dialog_Apply, OkResetsTheDeviceWithTheChosenSampling) {
  Scratch_Folder folder;
  // These globals outlast a single test, so both are put back to a known state before the app
  // reads them.
  g_config = Gpu_Null_Config{};
  g_config.caps.max_multisample = 4;
  g_calls.clear();
  D3DApp app;
  // The factory and the depth limits have to be set before Create, which uses them to find and
  // make the device.
  app.system_factory = Null_System;
  app.use_depth_buffer = true;
  app.min_depth_bits = 16;
  app.min_stencil_bits = 4;
  ASSERT_EQ(app.Create(), GPU_OK);
  ASSERT_TRUE(app.active) << g_pause_count;
  ASSERT_EQ(app.present_params.multisample_type, 0u);

  Win_Event command;
  command.type = WIN_EVENT_COMMAND;
  command.command = IDM_CHANGEDEVICE;
  app.Message_Proc(command);
  ASSERT_TRUE(app.device_dialog.Is_Open());
  EXPECT_FALSE(app.active) << "the game holds still while the dialog is open";
  // The entry is looked up by its text, so the test does not depend on which sample counts come
  // before it. The index is worked out before Select can rebuild the list.
  Dialog_List &samples = app.device_dialog.box[BOX_MULTISAMPLE];
  auto four = std::find(samples.texts.begin(), samples.texts.end(), "4x Multisample");
  ASSERT_NE(four, samples.texts.end());
  app.device_dialog.Select(BOX_MULTISAMPLE, static_cast<int>(four - samples.texts.begin()));
  app.device_dialog.Select(BOX_PRESENT_INTERVAL, 0);

  // Clears what creating the device recorded, so a Reset found below can only come from the OK.
  g_calls.clear();
  Gpu_Device *before = app.device;
  app.Finish_Device_Dialog(Device_Settings_Dialog::OK);
  EXPECT_EQ(app.device, before) << "the same adapter and device: reset, not rebuilt";
  // rfind from position 0 matches only at the start of the string, so this looks for a call whose
  // record begins with Reset.
  EXPECT_NE(std::find_if(g_calls.begin(), g_calls.end(), [](const std::string &c) { return c.rfind("Reset", 0) == 0; }),
            g_calls.end());
  EXPECT_EQ(app.present_params.multisample_type, 4u);
  EXPECT_EQ(app.present_params.presentation_interval, app.settings.windowed_choice.present_interval);
  EXPECT_EQ(app.settings.windowed_choice.multisample_type, 4u);
  EXPECT_TRUE(app.active) << g_pause_count;

  // Cancel changes nothing and lets the game go on.
  app.Message_Proc(command);
  // A different sampling is selected before Cancel; otherwise the unchanged value of 4 below would
  // prove nothing.
  app.device_dialog.Select(BOX_MULTISAMPLE, 0);
  app.Finish_Device_Dialog(Device_Settings_Dialog::CANCEL);
  EXPECT_EQ(app.present_params.multisample_type, 4u);
  EXPECT_TRUE(app.active);
  app.Close();
}

} // namespace
