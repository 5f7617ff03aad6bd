// The enumeration tree built from a drawing system with chosen adapters, modes and caps.
#include "shell/device_enumeration.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A system of two adapters whose modes and device types the test chooses; devices are never made.
class Chosen_System : public Gpu_System {
public:
  std::vector<std::vector<Gpu_Display_Mode>> modes; // per adapter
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
  std::vector<Gpu_Display_Mode> Get_Adapter_Modes(std::uint32_t adapter, Gpu_Format format) override {
    std::vector<Gpu_Display_Mode> out;
    for (const Gpu_Display_Mode &m : modes[adapter])
      if (m.format == format) out.push_back(m);
    return out;
  }
  bool Get_Device_Caps(std::uint32_t, Gpu_Device_Type type, Gpu_Caps &out) override {
    if (std::find(types.begin(), types.end(), type) == types.end()) return false;
    out = caps;
    out.device_type = type;
    return true;
  }
  bool Check_Format_Multisample(std::uint32_t, Gpu_Format, bool, std::uint32_t samples) override {
    return samples <= caps.max_multisample;
  }
  Gpu_Device *Create_Device(std::uint32_t, Gpu_Device_Type, Win_Window *, std::uint32_t, const Gpu_Present_Params &,
                            GPU_RESULT *result) override {
    if (result) *result = GPU_E_FAIL;
    return nullptr;
  }
};

TEST(Device_Enumeration_Tree, ModesAreFilteredSortedAndDevicesFollowTheSystemsTypes) {
  Chosen_System system;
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
  auto key = [](const Gpu_Display_Mode &m) { return std::make_tuple(m.width, m.height, m.format, m.refresh_rate); };
  for (std::size_t i = 1; i < a.modes.size(); ++i) EXPECT_LT(key(a.modes[i - 1]), key(a.modes[i]));
  EXPECT_EQ(a.modes.front().format, GPU_FMT_X8R8G8B8) << "formats sort by their numbers: X8R8G8B8 before R5G6B5";
  ASSERT_EQ(a.devices.size(), 2u);
  EXPECT_EQ(a.devices[0].device_type, GPU_DEVTYPE_HAL);
  EXPECT_EQ(a.devices[1].device_type, GPU_DEVTYPE_REF);
  EXPECT_EQ(e.adapters[1].identifier.description, "Adapter 1");
}

TEST(Device_Enumeration_Tree, CombinationListsFollowTheCapsAndTheRules) {
  Chosen_System system;
  system.modes = {{{1024, 768, 60, GPU_FMT_X8R8G8B8}}};
  system.caps.max_multisample = 4;
  system.caps.presentation_intervals = GPU_PRESENT_INTERVAL_IMMEDIATE | GPU_PRESENT_INTERVAL_ONE |
                                       GPU_PRESENT_INTERVAL_TWO | GPU_PRESENT_INTERVAL_FOUR;
  system.caps.hardware_transform_and_light = true;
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
    EXPECT_EQ(c.multisample_types, (std::vector<std::uint32_t>{0, 2, 3, 4}));
    EXPECT_EQ(c.multisample_qualities.size(), c.multisample_types.size());
    EXPECT_TRUE(c.conflicts.empty());
    EXPECT_EQ(c.vertex_processing_types, (std::vector<int>{VP_HARDWARE, VP_SOFTWARE}));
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
  ASSERT_EQ(e.Enumerate(&system), GPU_OK);
  for (const Device_Combo &c : e.adapters.at(0).devices.at(0).combos) EXPECT_TRUE(c.windowed);

  // A device that the application accepts for nothing is dropped with its adapter.
  e.confirm = [](const Gpu_Caps &, std::uint32_t, Gpu_Format) { return false; };
  ASSERT_EQ(e.Enumerate(&system), GPU_OK);
  EXPECT_TRUE(e.adapters.empty());
  EXPECT_EQ(e.Enumerate(nullptr), GPU_E_FAIL);
}

} // namespace
