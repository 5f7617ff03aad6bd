// The enumeration tree built from a drawing system with chosen adapters, modes and caps.
#include "shell/device_enumeration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A system of two adapters whose modes and device types the test chooses; devices are never made.
class Chosen_System : public Gpu_System {
public:
  // The outer size is also the adapter count, so an empty inner list still makes an adapter, one
  // without modes.
  std::vector<std::vector<Gpu_Display_Mode>> modes; // per adapter
  // The caps query succeeds only for the types in this list, which is how a test decides what
  // devices an adapter has.
  std::vector<Gpu_Device_Type> types = {GPU_DEVTYPE_HAL};
  Gpu_Caps caps;
  Gpu_Display_Mode desktop{1024, 768, 60, GPU_FMT_X8R8G8B8};

  std::uint32_t Get_Adapter_Count() override { return static_cast<std::uint32_t>(modes.size()); }
  bool Get_Adapter_Identifier(std::uint32_t adapter, Gpu_Adapter_Identifier &out) override {
    out.description = "Adapter " + std::to_string(adapter);
    return true;
  }
  bool Get_Adapter_Display_Mode(std::uint32_t, Gpu_Display_Mode &out) override {
    out = desktop;
    return true;
  }
  // Modes come back in the order the test listed them, so any sorting seen in the tree is the
  // enumeration's own work.
  std::vector<Gpu_Display_Mode> Get_Adapter_Modes(std::uint32_t adapter, Gpu_Format format) override {
    std::vector<Gpu_Display_Mode> out;
    for (const Gpu_Display_Mode &m : modes[adapter])
      if (m.format == format) out.push_back(m);
    return out;
  }
  bool Get_Device_Caps(std::uint32_t, Gpu_Device_Type type, Gpu_Caps &out) override {
    if (std::find(types.begin(), types.end(), type) == types.end()) return false;
    out = caps;
    // The same caps serve each type, so the type asked for is written over the copied one.
    out.device_type = type;
    return true;
  }
  bool Check_Format_Multisample(std::uint32_t, Gpu_Format format, bool, std::uint32_t type,
                                std::uint32_t *quality_levels) override {
    // Only D24S8 is answered from the depth counts; any other format, other depth formats
    // included, gets the colour counts. The windowed flag makes no difference.
    const std::vector<std::uint32_t> &counts = format == GPU_FMT_D24S8 ? depth_counts : colour_counts;
    return Gpu_Multisample_Levels(counts.data(), static_cast<std::uint32_t>(counts.size()), type, quality_levels);
  }
  // Equal by default, so a sampling conflict arises only when a test makes the two lists differ.
  std::vector<std::uint32_t> colour_counts = {2, 4}, depth_counts = {2, 4};
  // Always fails, and writes the result only when the caller passed a place for it. The
  // enumeration has to manage with the queries above.
  Gpu_Device *Create_Device(std::uint32_t, Gpu_Device_Type, Win_Window *, std::uint32_t, const Gpu_Present_Params &,
                            GPU_RESULT *result) override {
    if (result) *result = GPU_E_FAIL;
    return nullptr;
  }
};

TEST(Device_Enumeration_Tree, ModesAreFilteredSortedAndDevicesFollowTheSystemsTypes) {
  Chosen_System system;
  // Listed out of order, with 85 Hz ahead of 60 Hz at 1024 by 768. Of the six modes two are
  // dropped, 320 by 240 for its size and A8R8G8B8 for its format, which leaves the four counted
  // below.
  system.modes = {{{1024, 768, 85, GPU_FMT_X8R8G8B8},
                   {640, 480, 60, GPU_FMT_X8R8G8B8},
                   {320, 240, 60, GPU_FMT_X8R8G8B8}, // below the full-screen minimum
                   {1024, 768, 60, GPU_FMT_X8R8G8B8},
                   {640, 480, 60, GPU_FMT_R5G6B5},
                   {800, 600, 60, GPU_FMT_A8R8G8B8}}, // not an adapter format
                  {}};
  system.types = {GPU_DEVTYPE_HAL, GPU_DEVTYPE_REF};
  Device_Enumeration e;
  ASSERT_EQ(e.Enumerate(&system), GPU_OK);
  // The second adapter has no modes but its desktop's format still serves a window.
  ASSERT_EQ(e.adapters.size(), 2u);
  const Adapter_Info &a = e.adapters[0];
  ASSERT_EQ(a.modes.size(), 4u);
  // The sort order in full: width, height, format, then refresh rate. The strict comparison in the
  // loop also rules out duplicates. Expected are 640 by 480 in X8R8G8B8 and then in R5G6B5,
  // followed by 1024 by 768 at 60 and at 85 Hz.
  auto key = [](const Gpu_Display_Mode &m) { return std::make_tuple(m.width, m.height, m.format, m.refresh_rate); };
  for (std::size_t i = 1; i < a.modes.size(); ++i)
    EXPECT_LT(key(a.modes[i - 1]), key(a.modes[i]));
  EXPECT_EQ(a.modes.front().format, GPU_FMT_X8R8G8B8) << "formats sort by their numbers: X8R8G8B8 before R5G6B5";
  ASSERT_EQ(a.devices.size(), 2u);
  EXPECT_EQ(a.devices[0].device_type, GPU_DEVTYPE_HAL);
  EXPECT_EQ(a.devices[1].device_type, GPU_DEVTYPE_REF);
  EXPECT_EQ(e.adapters[1].identifier.description, "Adapter 1");
}

TEST(Device_Enumeration_Tree, CombinationListsFollowTheCapsAndTheRules) {
  Chosen_System system;
  system.modes = {{{1024, 768, 60, GPU_FMT_X8R8G8B8}}};
  // The back buffer takes 8 samples and the depth surface does not, which gives the one conflict
  // checked below.
  system.colour_counts = {2, 4, 8};
  system.depth_counts = {2, 4};
  system.caps.presentation_intervals =
      GPU_PRESENT_INTERVAL_IMMEDIATE | GPU_PRESENT_INTERVAL_ONE | GPU_PRESENT_INTERVAL_TWO | GPU_PRESENT_INTERVAL_FOUR;
  system.caps.hardware_transform_and_light = true;
  // Hardware transform without a pure device rules out VP_PURE_HARDWARE. Mixed processing is asked
  // for above but turned down by the callback, so hardware and software remain.
  system.caps.pure_device = false;
  Device_Enumeration e;
  e.uses_depth_buffer = true;
  e.uses_mixed_vp = true;
  e.min_depth_bits = 16;
  e.min_stencil_bits = 4;
  // The application turns mixed processing down.
  e.confirm = [](const Gpu_Caps &, std::uint32_t flags, Gpu_Format) {
    return (flags & GPU_CREATE_MIXED_VERTEXPROCESSING) == 0;
  };
  ASSERT_EQ(e.Enumerate(&system), GPU_OK);
  const auto &combos = e.adapters.at(0).devices.at(0).combos;
  ASSERT_EQ(combos.size(), 4u); // two back-buffer formats, full screen then windowed
  EXPECT_FALSE(combos[0].windowed);
  EXPECT_TRUE(combos[1].windowed);
  for (const Device_Combo &c : combos) {
    EXPECT_EQ(c.depth_stencil_formats, std::vector<Gpu_Format>{GPU_FMT_D24S8});
    // The non-maskable type has a quality level per sample count the back buffer takes.
    EXPECT_EQ(c.multisample_types, (std::vector<std::uint32_t>{0, 1, 2, 4, 8}));
    // Parallel to the types: the 3 belongs to type 1, one level each for 2, 4 and 8 samples. The
    // others have a single level.
    EXPECT_EQ(c.multisample_qualities, (std::vector<std::uint32_t>{1, 3, 1, 1, 1}));
    // Eight samples the depth-stencil surface cannot take.
    ASSERT_EQ(c.conflicts.size(), 1u);
    EXPECT_EQ(c.conflicts[0].depth_stencil_format, GPU_FMT_D24S8);
    EXPECT_EQ(c.conflicts[0].multisample_type, 8u);
    EXPECT_EQ(c.vertex_processing_types, (std::vector<int>{VP_HARDWARE, VP_SOFTWARE}));
    // DEFAULT is expected although the caps mask above does not name it. TWO and FOUR are in the
    // mask but count only for full screen, so they are appended in that case alone.
    std::vector<std::uint32_t> intervals = {GPU_PRESENT_INTERVAL_IMMEDIATE, GPU_PRESENT_INTERVAL_DEFAULT,
                                            GPU_PRESENT_INTERVAL_ONE};
    if (!c.windowed) {
      intervals.push_back(GPU_PRESENT_INTERVAL_TWO);
      intervals.push_back(GPU_PRESENT_INTERVAL_FOUR);
    }
    EXPECT_EQ(c.present_intervals, intervals) << (c.windowed ? "windowed" : "full screen");
  }

  // Windowed only: the full-screen combinations are left out.
  e.requires_windowed = true;
  // A new run replaces the tree, so the earlier reference to the combinations must not be used
  // after this; the loop fetches the list again.
  ASSERT_EQ(e.Enumerate(&system), GPU_OK);
  for (const Device_Combo &c : e.adapters.at(0).devices.at(0).combos)
    EXPECT_TRUE(c.windowed);

  // A device that the application accepts for nothing is dropped with its adapter.
  e.confirm = [](const Gpu_Caps &, std::uint32_t, Gpu_Format) { return false; };
  // Finding nothing usable is not an error: the call still returns GPU_OK and the caller has to
  // look at the empty adapter list. Only a null system gives GPU_E_FAIL.
  ASSERT_EQ(e.Enumerate(&system), GPU_OK);
  EXPECT_TRUE(e.adapters.empty());
  EXPECT_EQ(e.Enumerate(nullptr), GPU_E_FAIL);
}

TEST(Device_Enumeration_Tree, TheRecordingSystemsCapsShapeItsOneDevice) {
  struct Case {
    Gpu_Device_Type type;
    // The first limit holds for colour surfaces, the second for depth surfaces. Conflicts arise
    // where the first is higher than the second.
    std::uint32_t max_multisample, max_depth_multisample;
    bool hardware_tnl;
    std::vector<std::uint32_t> samples;
    std::vector<int> processing;
    // Counted per combination: with colour up to 4 and depth up to 2, the sample counts 3 and 4
    // each clash with two depth formats, giving 4.
    std::size_t conflicts;
  };
  const Case cases[] = {
      {GPU_DEVTYPE_HAL, 0, 16, true, {0}, {VP_PURE_HARDWARE, VP_HARDWARE, VP_SOFTWARE}, 0},
      {GPU_DEVTYPE_REF, 2, 16, false, {0, 1, 2}, {VP_SOFTWARE}, 0},
      {GPU_DEVTYPE_HAL, 4, 2, true, {0, 1, 2, 3, 4}, {VP_PURE_HARDWARE, VP_HARDWARE, VP_SOFTWARE}, 4},
  };
  for (const Case &c : cases) {
    // Declared before the system that gets its address, so it is destroyed after it.
    Gpu_Null_Config config;
    config.caps.device_type = c.type;
    config.caps.max_multisample = c.max_multisample;
    config.max_depth_multisample = c.max_depth_multisample;
    config.caps.hardware_transform_and_light = c.hardware_tnl;
    // The smart pointer frees the system even when an assertion leaves the test early.
    std::unique_ptr<Gpu_System> system(Gpu_Create_Null_System(&config, nullptr));
    Device_Enumeration e;
    e.uses_depth_buffer = true;
    ASSERT_EQ(e.Enumerate(system.get()), GPU_OK);
    ASSERT_EQ(e.adapters.size(), 1u);
    ASSERT_EQ(e.adapters[0].devices.size(), 1u);
    EXPECT_EQ(e.adapters[0].devices[0].device_type, c.type);
    EXPECT_EQ(e.adapters[0].modes.size(), 1u) << "the desktop is the one mode";
    for (const Device_Combo &combo : e.adapters[0].devices[0].combos) {
      EXPECT_EQ(combo.multisample_types, c.samples);
      EXPECT_EQ(combo.vertex_processing_types, c.processing);
      EXPECT_EQ(combo.conflicts.size(), c.conflicts) << "3 and 4 samples, which both depth formats refuse";
    }
  }
}

} // namespace
