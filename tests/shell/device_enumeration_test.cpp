// The initial device choice as pure functions of an enumeration tree built by hand.
#include "shell/device_enumeration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The lists hold a single entry except the intervals, so a test that needs more overwrites them
// afterwards. Types and qualities run in parallel: entry i of the qualities is the number of
// quality levels for entry i of the types.
Device_Combo Combo(Gpu_Device_Type type, Gpu_Format adapter, Gpu_Format back_buffer, bool windowed) {
  Device_Combo c;
  c.device_type = type;
  c.adapter_format = adapter;
  c.back_buffer_format = back_buffer;
  c.windowed = windowed;
  c.depth_stencil_formats = {GPU_FMT_D24S8};
  c.multisample_types = {0};
  c.multisample_qualities = {1};
  c.vertex_processing_types = {VP_HARDWARE};
  // The order counts: a windowed choice takes the first entry, IMMEDIATE, while a full-screen
  // choice is expected to be DEFAULT although it stands second.
  c.present_intervals = {GPU_PRESENT_INTERVAL_IMMEDIATE, GPU_PRESENT_INTERVAL_DEFAULT};
  return c;
}

Device_Info Device(Gpu_Device_Type type, std::vector<Device_Combo> combos) {
  Device_Info d;
  d.device_type = type;
  d.combos = std::move(combos);
  return d;
}

// The mode is captured by copy, so the returned query stays valid after the argument is gone. It
// ignores the adapter number and gives the same desktop for each adapter.
Desktop_Mode_Query Desktop(Gpu_Display_Mode mode) {
  return [mode](std::uint32_t) { return mode; };
}

// The cases below are set against this mode: 75 Hz gives the first full-screen case an exact
// match, while the second lists only 60 and 85 Hz at this size and so has none.
const Gpu_Display_Mode kDesktop{1024, 768, 75, GPU_FMT_X8R8G8B8};

TEST(Device_Choice_Test, WindowedPrefersHardwareWithMatchingFormats) {
  Device_Enumeration e;
  e.uses_depth_buffer = true;
  Adapter_Info a;
  // A hardware combination with unequal formats beats every software one, but the walk goes on
  // and a later hardware combination with equal formats replaces it.
  a.devices.push_back(Device(GPU_DEVTYPE_SW, {Combo(GPU_DEVTYPE_SW, GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, true)}));
  a.devices.push_back(Device(GPU_DEVTYPE_HAL, {Combo(GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8, GPU_FMT_A8R8G8B8, true),
                                               Combo(GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, true)}));
  // The adapter is copied into the tree only once its devices are complete. The settings reach
  // their device and combination through pointers, so the tree has to live as long as they are
  // read.
  e.adapters.push_back(a);
  Device_Settings s;
  // An assertion rather than an expectation, because the lines below follow the combination and
  // device pointers, which need a successful search.
  ASSERT_TRUE(Find_Best_Windowed_Settings(e, Desktop(kDesktop), false, false, 640, 480, s));
  EXPECT_TRUE(s.windowed);
  // The format alone would also fit the software combination, so the device type is checked as
  // well. Together they leave only the second hardware combination.
  EXPECT_EQ(s.windowed_choice.combo->back_buffer_format, GPU_FMT_X8R8G8B8);
  EXPECT_EQ(s.windowed_choice.device->device_type, GPU_DEVTYPE_HAL);
  EXPECT_EQ(s.windowed_choice.window_width, 640);
  // The windowed interval is the combination's first; the full-screen one is always the default.
  EXPECT_EQ(s.windowed_choice.present_interval, GPU_PRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(s.windowed_choice.depth_stencil_format, GPU_FMT_D24S8);
}

TEST(Device_Choice_Test, WindowedNeedsTheDesktopFormat) {
  Device_Enumeration e;
  Adapter_Info a;
  // The two formats equal each other, so only the mismatch with the X8R8G8B8 desktop can rule this
  // combination out.
  a.devices.push_back(Device(GPU_DEVTYPE_HAL, {Combo(GPU_DEVTYPE_HAL, GPU_FMT_R5G6B5, GPU_FMT_R5G6B5, true)}));
  e.adapters.push_back(a);
  Device_Settings s;
  EXPECT_FALSE(Find_Best_Windowed_Settings(e, Desktop(kDesktop), false, false, 640, 480, s));
}

// Each case puts its mode list in front of the same full-screen combination in X8R8G8B8. An exact
// desktop match wins, then the last mode of the desktop's width, then the first mode in the
// adapter format. In the third case 640 by 480 is passed over as R5G6B5, and 800 by 600 stands
// before 1280 by 1024.
TEST(Device_Choice_Test, FullscreenModeChoice) {
  struct Case {
    const char *what;
    std::vector<Gpu_Display_Mode> modes;
    Gpu_Display_Mode want;
  };
  const Case cases[] = {
      {"the desktop mode itself",
       {{800, 600, 60, GPU_FMT_X8R8G8B8}, {1024, 768, 60, GPU_FMT_X8R8G8B8}, {1024, 768, 75, GPU_FMT_X8R8G8B8}},
       {1024, 768, 75, GPU_FMT_X8R8G8B8}},
      {"the last of the desktop's width, even past one of its width and height",
       {{1024, 768, 60, GPU_FMT_X8R8G8B8}, {1024, 768, 85, GPU_FMT_X8R8G8B8}, {1024, 800, 60, GPU_FMT_X8R8G8B8}},
       {1024, 800, 60, GPU_FMT_X8R8G8B8}},
      {"else the first listed mode in the format",
       {{640, 480, 60, GPU_FMT_R5G6B5}, {800, 600, 60, GPU_FMT_X8R8G8B8}, {1280, 1024, 60, GPU_FMT_X8R8G8B8}},
       {800, 600, 60, GPU_FMT_X8R8G8B8}},
  };
  for (const Case &c : cases) {
    // Tree and settings are made anew for each case, so no mode or earlier choice carries over
    // into the next one.
    Device_Enumeration e;
    Adapter_Info a;
    a.modes = c.modes;
    a.devices.push_back(Device(GPU_DEVTYPE_HAL, {Combo(GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, false)}));
    e.adapters.push_back(a);
    Device_Settings s;
    ASSERT_TRUE(Find_Best_Fullscreen_Settings(e, Desktop(kDesktop), false, false, s)) << c.what;
    EXPECT_FALSE(s.windowed);
    EXPECT_EQ(s.fullscreen_choice.mode.width, c.want.width) << c.what;
    EXPECT_EQ(s.fullscreen_choice.mode.height, c.want.height) << c.what;
    EXPECT_EQ(s.fullscreen_choice.mode.refresh_rate, c.want.refresh_rate) << c.what;
    EXPECT_EQ(s.fullscreen_choice.present_interval, GPU_PRESENT_INTERVAL_DEFAULT);
  }
}

TEST(Device_Choice_Test, EnumerationOfTheNullSystemKeepsOnlyAcceptedCombinations) {
  Gpu_Null_Config config;
  Gpu_System *system = Gpu_Create_Null_System(&config, nullptr);
  Device_Enumeration e;
  e.uses_depth_buffer = true;
  e.min_depth_bits = 16;
  e.min_stencil_bits = 4;
  int asked = 0;
  // The counter is captured by reference and shows that the callback was asked at all. Accepting
  // only the software flag means each combination must end up with exactly one vertex processing
  // type, VP_SOFTWARE.
  e.confirm = [&asked](const Gpu_Caps &, std::uint32_t flags, Gpu_Format) {
    ++asked;
    return (flags & GPU_CREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  };
  ASSERT_EQ(e.Enumerate(system), GPU_OK);
  ASSERT_EQ(e.adapters.size(), 1u);
  ASSERT_EQ(e.adapters[0].devices.size(), 1u);
  const auto &combos = e.adapters[0].devices[0].combos;
  // Without this check an empty list would let the loop below pass without testing anything.
  ASSERT_FALSE(combos.empty());
  EXPECT_GT(asked, 0);
  for (const Device_Combo &c : combos) {
    EXPECT_EQ(c.vertex_processing_types, std::vector<int>{VP_SOFTWARE});
    EXPECT_EQ(c.depth_stencil_formats.front(), GPU_FMT_D24S8); // the only one with 4+ stencil bits here
    // Only the pair of a window and interval TWO is ruled out; a full-screen combination may still
    // list it.
    for (std::uint32_t interval : c.present_intervals)
      EXPECT_FALSE(c.windowed && interval == GPU_PRESENT_INTERVAL_TWO);
  }
  // The factory leaves ownership with its caller, so the system is deleted here.
  delete system;
}

// Choices read back from a settings file written on other hardware, by another version or by hand: each
// one the combination does not offer falls back to the list's first entry, the rest are kept.
TEST(Device_Choice_Test, StoredChoicesTheDeviceDoesNotOfferFallBackToTheFirstEntry) {
  Adapter_Info adapter;
  // The first mode is in R5G6B5, which the combination does not use. The fallback is therefore 800
  // by 600, the first mode in the combination's adapter format and not the first of the list.
  adapter.modes = {{640, 480, 60, GPU_FMT_R5G6B5}, {800, 600, 60, GPU_FMT_X8R8G8B8}, {1024, 768, 75, GPU_FMT_X8R8G8B8}};
  Device_Combo combo = Combo(GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8, false);
  combo.depth_stencil_formats = {GPU_FMT_D24S8, GPU_FMT_D16};
  combo.multisample_types = {0, 2, 4};
  // Two samples have one level, so only quality 0 is valid for them; four samples have two, so 0
  // and 1 are.
  combo.multisample_qualities = {1, 1, 2};
  // Four samples are in the type list, yet D16 refuses them. Since the good choice uses D16,
  // picking 4 has to be caught through this conflict and not through the list.
  combo.conflicts = {{GPU_FMT_D16, 4}};
  combo.vertex_processing_types = {VP_PURE_HARDWARE, VP_SOFTWARE};
  // A choice the combination offers in full. Mode, depth format, sampling, vertex processing and
  // interval are not the first entries of their lists, so a fallback made without need would show.
  // It points at the local adapter and combination, which must outlive its copies.
  Device_Choice good;
  good.adapter = &adapter;
  good.combo = &combo;
  good.mode = {1024, 768, 75, GPU_FMT_X8R8G8B8};
  good.depth_stencil_format = GPU_FMT_D16;
  good.multisample_type = 2;
  good.multisample_quality = 0;
  good.vertex_processing = VP_SOFTWARE;
  good.present_interval = GPU_PRESENT_INTERVAL_DEFAULT;

  struct Case {
    const char *name;
    // Changes the good choice before the check. The names of the replaced settings must then match
    // the list below in content and order, and the last member tests the values that result.
    std::function<void(Device_Choice &)> spoil;
    bool windowed;
    std::vector<std::string> replaced;
    std::function<bool(const Device_Choice &)> holds;
  };
  const Case cases[] = {
      {"offered choices stay", [](Device_Choice &) {}, false, {}, [](const Device_Choice &c) {
         return c.mode.width == 1024 && c.depth_stencil_format == GPU_FMT_D16 && c.multisample_type == 2 &&
                c.vertex_processing == VP_SOFTWARE && c.present_interval == GPU_PRESENT_INTERVAL_DEFAULT;
       }},
      {"unknown mode", [](Device_Choice &c) { c.mode = {1920, 1080, 144, GPU_FMT_X8R8G8B8}; }, false, {"display mode"},
       [](const Device_Choice &c) { return c.mode.width == 800 && c.mode.refresh_rate == 60; }},
      {"mode in another format", [](Device_Choice &c) { c.mode = {640, 480, 60, GPU_FMT_R5G6B5}; }, false,
       {"display mode"}, [](const Device_Choice &c) { return c.mode.format == GPU_FMT_X8R8G8B8; }},
      {"a window keeps the desktop's mode", [](Device_Choice &c) { c.mode = {333, 222, 1, GPU_FMT_X8R8G8B8}; }, true,
       {}, [](const Device_Choice &c) { return c.mode.width == 333; }},
      {"depth format", [](Device_Choice &c) { c.depth_stencil_format = static_cast<Gpu_Format>(12345); }, false,
       {"depth/stencil format"}, [](const Device_Choice &c) { return c.depth_stencil_format == GPU_FMT_D24S8; }},
      {"sampling not offered", [](Device_Choice &c) { c.multisample_type = 16; }, false, {"multisample type"},
       [](const Device_Choice &c) { return c.multisample_type == 0 && c.multisample_quality == 0; }},
      {"sampling the depth format refuses", [](Device_Choice &c) { c.multisample_type = 4; }, false,
       {"multisample type"}, [](const Device_Choice &c) { return c.multisample_type == 0; }},
      {"quality out of range", [](Device_Choice &c) { c.multisample_quality = 7; }, false, {"multisample quality"},
       [](const Device_Choice &c) { return c.multisample_type == 2 && c.multisample_quality == 0; }},
      {"vertex processing and interval", [](Device_Choice &c) {
         // Two settings are spoiled at once, which shows that the check goes on after its first
         // replacement and reports both.
         c.vertex_processing = 99;
         c.present_interval = 0xDEAD;
       },
       false, {"vertex processing", "present interval"}, [](const Device_Choice &c) {
         return c.vertex_processing == VP_PURE_HARDWARE && c.present_interval == GPU_PRESENT_INTERVAL_IMMEDIATE;
       }},
  };
  for (const Case &k : cases) {
    // A fresh copy per case keeps one case's damage out of the next.
    Device_Choice c = good;
    k.spoil(c);
    std::vector<const char *> replaced = Check_Stored_Choice(c, k.windowed, true);
    // The names come back as C strings; they are turned into std::string so that the comparison
    // looks at the text and not at the pointers.
    EXPECT_EQ(std::vector<std::string>(replaced.begin(), replaced.end()), k.replaced) << k.name;
    EXPECT_TRUE(k.holds(c)) << k.name;
  }
  // No combination is set, so there is no list to check against. The sampling of 77 would be
  // replaced if the check went ahead.
  Device_Choice none;
  none.multisample_type = 77;
  EXPECT_TRUE(Check_Stored_Choice(none, false, true).empty()) << "a block without a combination is left alone";
}

} // namespace
