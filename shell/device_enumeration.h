// What the drawing system offers the game: adapters, their display modes and devices, and per
// device the combinations of formats, multisampling, vertex processing and present intervals.
// The framework chooses its initial settings from this tree.
#pragma once
#include "platform/gpu.h"

#include <cstdint>
#include <functional>
#include <vector>

enum Vertex_Processing { VP_SOFTWARE = 0, VP_MIXED = 1, VP_HARDWARE = 2, VP_PURE_HARDWARE = 3 };

// A depth-stencil format and a multisample type the device cannot use together.
struct Depth_Multisample_Conflict {
  Gpu_Format depth_stencil_format = GPU_FMT_UNKNOWN;
  std::uint32_t multisample_type = 0;
};

struct Device_Combo {
  std::uint32_t adapter_ordinal = 0;
  Gpu_Device_Type device_type = GPU_DEVTYPE_HAL;
  Gpu_Format adapter_format = GPU_FMT_UNKNOWN;
  Gpu_Format back_buffer_format = GPU_FMT_UNKNOWN;
  bool windowed = false;
  std::vector<Gpu_Format> depth_stencil_formats;
  std::vector<std::uint32_t> multisample_types;
  std::vector<std::uint32_t> multisample_qualities; // quality counts, parallel to the types
  std::vector<Depth_Multisample_Conflict> conflicts;
  std::vector<int> vertex_processing_types;
  std::vector<std::uint32_t> present_intervals;
};

struct Device_Info {
  std::uint32_t adapter_ordinal = 0;
  Gpu_Device_Type device_type = GPU_DEVTYPE_HAL;
  Gpu_Caps caps;
  std::vector<Device_Combo> combos;
};

struct Adapter_Info {
  std::uint32_t ordinal = 0;
  Gpu_Adapter_Identifier identifier;
  std::vector<Gpu_Display_Mode> modes;
  std::vector<Device_Info> devices;
};

// The device-acceptance test of the application: caps, behaviour flags, back-buffer format.
using Confirm_Device_Callback = std::function<bool(const Gpu_Caps &, std::uint32_t, Gpu_Format)>;

class Device_Enumeration {
public:
  std::vector<Adapter_Info> adapters;
  std::uint32_t min_fullscreen_width = 640, min_fullscreen_height = 480;
  std::uint32_t min_colour_channel_bits = 5, min_alpha_channel_bits = 0;
  std::uint32_t min_depth_bits = 15, min_stencil_bits = 0;
  bool uses_depth_buffer = false, uses_mixed_vp = false;
  bool requires_windowed = false, requires_fullscreen = false;
  Confirm_Device_Callback confirm;

  // Walks the system once; GPU_OK, or GPU_E_FAIL without a system.
  GPU_RESULT Enumerate(Gpu_System *system);
};

// One block of device choices: windowed or full screen.
struct Device_Choice {
  const Adapter_Info *adapter = nullptr;
  const Device_Info *device = nullptr;
  const Device_Combo *combo = nullptr;
  Gpu_Display_Mode mode;
  Gpu_Format depth_stencil_format = GPU_FMT_UNKNOWN;
  std::uint32_t multisample_type = 0;
  std::uint32_t multisample_quality = 0;
  int vertex_processing = VP_SOFTWARE;
  std::uint32_t present_interval = 0;
  int window_width = 0, window_height = 0; // windowed block only
};

struct Device_Settings {
  bool windowed = true;
  Device_Choice windowed_choice;
  Device_Choice fullscreen_choice;
};

// The framework's choice of initial settings, as pure functions of the tree and the desktop modes.
// desktop_mode(adapter ordinal) gives that adapter's current mode.
using Desktop_Mode_Query = std::function<Gpu_Display_Mode(std::uint32_t)>;
bool Find_Best_Windowed_Settings(const Device_Enumeration &e, const Desktop_Mode_Query &desktop_mode,
                                 bool require_hal, bool require_ref, int client_width, int client_height,
                                 Device_Settings &settings);
bool Find_Best_Fullscreen_Settings(const Device_Enumeration &e, const Desktop_Mode_Query &desktop_mode,
                                   bool require_hal, bool require_ref, Device_Settings &settings);
// A block of choices read back from the settings file, checked against what its combination (and, in
// full screen, its adapter's modes) offers: each choice not offered is replaced by the list's first entry,
// so stored choices that no longer fit cannot fail every later start. Returns the names of the fields
// replaced; a block without a combination is left alone.
std::vector<const char *> Check_Stored_Choice(Device_Choice &choice, bool windowed, bool uses_depth_buffer);
// Colour and alpha channel bits and depth and stencil bits of a format.
std::uint32_t Format_Colour_Bits(Gpu_Format format);
std::uint32_t Format_Alpha_Bits(Gpu_Format format);
std::uint32_t Format_Depth_Bits(Gpu_Format format);
std::uint32_t Format_Stencil_Bits(Gpu_Format format);
