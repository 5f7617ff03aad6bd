/*
 * Builds a tree of adapters, devices and format combinations from the drawing system, picks
 * starting settings from it and repairs stored ones. Enumerate creates one combination per set of
 * formats and window mode, Build_Combo_Lists fills its lists, and a combination with a needed list
 * empty is dropped, so the searches may take the front of each list. List order therefore decides
 * the defaults. The chosen settings point into the adapters vector; another Enumerate clears it
 * and leaves those pointers dangling.
 */
#include "shell/device_enumeration.h"

#include <algorithm>

namespace {

// Modes in all four formats can reach an adapter's mode list, but Device_Accepts lets only
// X8R8G8B8 become the adapter format of a combination.
constexpr Gpu_Format kAdapter_Formats[] = {GPU_FMT_X8R8G8B8, GPU_FMT_X1R5G5B5, GPU_FMT_R5G6B5, GPU_FMT_A2R10G10B10};
// The order here is the order of combinations within a device. A non-hardware device keeps the
// first match of a search, A8R8G8B8 before X8R8G8B8, because only a hardware device can win
// through an exact match.
constexpr Gpu_Format kBack_Buffer_Formats[] = {GPU_FMT_A8R8G8B8, GPU_FMT_X8R8G8B8, GPU_FMT_A2R10G10B10,
                                               GPU_FMT_R5G6B5,   GPU_FMT_A1R5G5B5, GPU_FMT_X1R5G5B5};
// Only D24X8 and D24S8 get past Depth_Accepted, and in this order. D24X8 is thus the default depth
// format, until a min_stencil_bits of 1 or more leaves D24S8 alone in the list.
constexpr Gpu_Format kDepth_Stencil_Formats[] = {GPU_FMT_D16,   GPU_FMT_D15S1,   GPU_FMT_D24X8,
                                                 GPU_FMT_D24S8, GPU_FMT_D24X4S4, GPU_FMT_D32};
// Immediate stands first, so it becomes the windowed default wherever the capabilities include it;
// otherwise the default interval does.
constexpr std::uint32_t kPresent_Intervals[] = {GPU_PRESENT_INTERVAL_IMMEDIATE, GPU_PRESENT_INTERVAL_DEFAULT,
                                                GPU_PRESENT_INTERVAL_ONE,       GPU_PRESENT_INTERVAL_TWO,
                                                GPU_PRESENT_INTERVAL_THREE,     GPU_PRESENT_INTERVAL_FOUR};
// Devices enter an adapter in this order, so when no hardware device qualifies, the searches
// prefer software to reference.
constexpr Gpu_Device_Type kDevice_Types[] = {GPU_DEVTYPE_HAL, GPU_DEVTYPE_SW, GPU_DEVTYPE_REF};

// What the OpenGL device can give: its framebuffer holds 8-bit colour and a 24/8 depth-stencil.
bool Device_Accepts(Gpu_Format adapter_format, Gpu_Format back_buffer_format) {
  // Since the searches compare a combination's adapter format with the desktop's, a desktop in any
  // other format matches no windowed combination.
  return adapter_format == GPU_FMT_X8R8G8B8 &&
         (back_buffer_format == GPU_FMT_A8R8G8B8 || back_buffer_format == GPU_FMT_X8R8G8B8);
}

bool Depth_Accepted(Gpu_Format format) { return format == GPU_FMT_D24S8 || format == GPU_FMT_D24X8; }

// Needs the combination's back-buffer format and windowed flag already set, and the device's
// capabilities already read. The depth and multisample lists must be filled before the conflicts,
// which are found by pairing the two.
void Build_Combo_Lists(Device_Enumeration &e, Gpu_System *system, const Device_Info &device, Device_Combo &combo) {
  if (e.uses_depth_buffer)
    for (Gpu_Format f : kDepth_Stencil_Formats)
      if (Format_Depth_Bits(f) >= e.min_depth_bits && Format_Stencil_Bits(f) >= e.min_stencil_bits && Depth_Accepted(f))
        combo.depth_stencil_formats.push_back(f);
  // Type and level count are pushed together, which keeps the two lists parallel; readers pair
  // them by index. The range 0 to 16 matches the seventeen names in Multisample_Text.
  for (std::uint32_t type = 0; type <= 16; ++type) {
    std::uint32_t levels = 0;
    if (system->Check_Format_Multisample(device.adapter_ordinal, combo.back_buffer_format, combo.windowed, type,
                                         &levels)) {
      combo.multisample_types.push_back(type);
      combo.multisample_qualities.push_back(levels);
    }
  }
  // A depth-stencil surface that cannot take a multisample type the back buffer can makes a pair the
  // settings dialog keeps apart.
  for (Gpu_Format depth : combo.depth_stencil_formats)
    for (std::uint32_t type : combo.multisample_types)
      if (!system->Check_Format_Multisample(device.adapter_ordinal, depth, combo.windowed, type, nullptr))
        combo.conflicts.push_back({depth, type});
  const Gpu_Caps &caps = device.caps;
  // Without a confirm callback every behaviour is accepted; with one, the application can veto
  // each kind of vertex processing for this back-buffer format.
  auto accepts = [&](std::uint32_t flags) { return !e.confirm || e.confirm(caps, flags, combo.back_buffer_format); };
  // The kinds are tried from pure hardware down to software, so the front of the list, which
  // becomes the default, is the fastest the device and the application both allow.
  if (caps.hardware_transform_and_light && caps.pure_device &&
      accepts(GPU_CREATE_HARDWARE_VERTEXPROCESSING | GPU_CREATE_PUREDEVICE))
    combo.vertex_processing_types.push_back(VP_PURE_HARDWARE);
  if (caps.hardware_transform_and_light && accepts(GPU_CREATE_HARDWARE_VERTEXPROCESSING))
    combo.vertex_processing_types.push_back(VP_HARDWARE);
  if (e.uses_mixed_vp && accepts(GPU_CREATE_MIXED_VERTEXPROCESSING))
    combo.vertex_processing_types.push_back(VP_MIXED);
  // Software needs no capability, so this list can end up empty only when the callback refuses it
  // too.
  if (accepts(GPU_CREATE_SOFTWARE_VERTEXPROCESSING)) combo.vertex_processing_types.push_back(VP_SOFTWARE);
  for (std::uint32_t interval : kPresent_Intervals) {
    // Intervals of two or more refreshes are offered in full screen only.
    if (combo.windowed && (interval == GPU_PRESENT_INTERVAL_TWO || interval == GPU_PRESENT_INTERVAL_THREE ||
                           interval == GPU_PRESENT_INTERVAL_FOUR))
      continue;
    // The default interval is let in without a capability bit, so the list has at least this one
    // entry.
    if (interval == GPU_PRESENT_INTERVAL_DEFAULT || (caps.presentation_intervals & interval))
      combo.present_intervals.push_back(interval);
  }
}

// The choices both searches make alike: the combination's first of each list.
void Fill_Choice(const Device_Enumeration &e, const Adapter_Info *adapter, const Device_Info *device,
                 const Device_Combo *combo, const Gpu_Display_Mode &mode, Device_Choice &c) {
  c.adapter = adapter;
  c.device = device;
  c.combo = combo;
  c.mode = mode;
  // front() on an empty list is undefined. Enumerate dropped combinations without a depth format
  // only if uses_depth_buffer was set at that time, so the flag must not be switched on between
  // Enumerate and a search.
  if (e.uses_depth_buffer) c.depth_stencil_format = combo->depth_stencil_formats.front();
  c.multisample_type = combo->multisample_types.front();
  c.multisample_quality = 0;
  c.vertex_processing = combo->vertex_processing_types.front();
}

} // namespace

// Counts bits per channel, not per pixel, and takes the smallest channel where they differ: R5G6B5
// gives 5 and R3G3B2 gives 2. An unlisted format gives 0 and so fails any minimum above zero.
std::uint32_t Format_Colour_Bits(Gpu_Format f) {
  switch (f) {
  case GPU_FMT_R8G8B8: case GPU_FMT_A8R8G8B8: case GPU_FMT_X8R8G8B8: return 8;
  case GPU_FMT_R5G6B5: case GPU_FMT_X1R5G5B5: case GPU_FMT_A1R5G5B5: return 5;
  case GPU_FMT_A4R4G4B4: case GPU_FMT_X4R4G4B4: return 4;
  case GPU_FMT_R3G3B2: case GPU_FMT_A8R3G3B2: return 2;
  case GPU_FMT_A2B10G10R10: case GPU_FMT_A2R10G10B10: return 10;
  default: return 0;
  }
}

// The X formats carry padding instead of alpha and fall to 0, so a min_alpha_channel_bits of 1
// rules out X8R8G8B8 but keeps A8R8G8B8.
std::uint32_t Format_Alpha_Bits(Gpu_Format f) {
  switch (f) {
  case GPU_FMT_A8R8G8B8: case GPU_FMT_A8R3G3B2: return 8;
  case GPU_FMT_A1R5G5B5: return 1;
  case GPU_FMT_A4R4G4B4: return 4;
  case GPU_FMT_A2B10G10R10: case GPU_FMT_A2R10G10B10: return 2;
  default: return 0;
  }
}

std::uint32_t Format_Depth_Bits(Gpu_Format f) {
  switch (f) {
  case GPU_FMT_D32: return 32;
  case GPU_FMT_D15S1: return 15;
  case GPU_FMT_D24S8: case GPU_FMT_D24X8: case GPU_FMT_D24X4S4: return 24;
  case GPU_FMT_D16: return 16;
  default: return 0;
  }
}

std::uint32_t Format_Stencil_Bits(Gpu_Format f) {
  switch (f) {
  case GPU_FMT_D15S1: return 1;
  case GPU_FMT_D24S8: return 8;
  case GPU_FMT_D24X4S4: return 4;
  default: return 0;
  }
}

// The old tree is cleared before the system is tested, so a failed call leaves it empty. GPU_OK
// does not promise a device: the tree can be empty then as well.
GPU_RESULT Device_Enumeration::Enumerate(Gpu_System *system) {
  adapters.clear();
  if (!system) return GPU_E_FAIL;
  for (std::uint32_t ordinal = 0; ordinal < system->Get_Adapter_Count(); ++ordinal) {
    Adapter_Info adapter;
    adapter.ordinal = ordinal;
    system->Get_Adapter_Identifier(ordinal, adapter.identifier);
    std::vector<Gpu_Format> adapter_formats;
    for (Gpu_Format f : kAdapter_Formats) {
      for (const Gpu_Display_Mode &m : system->Get_Adapter_Modes(ordinal, f)) {
        // With the default limits a 640 by 400 mode fails on height, while an 800 by 600 mode in
        // R5G6B5 passes with exactly 5 bits.
        if (m.width < min_fullscreen_width || m.height < min_fullscreen_height ||
            Format_Colour_Bits(m.format) < min_colour_channel_bits)
          continue;
        adapter.modes.push_back(m);
        if (std::find(adapter_formats.begin(), adapter_formats.end(), m.format) == adapter_formats.end())
          adapter_formats.push_back(m.format);
      }
    }
    // A desktop smaller than the full-screen minimum still offers its own format for windowed play.
    Gpu_Display_Mode desktop;
    if (system->Get_Adapter_Display_Mode(ordinal, desktop) &&
        std::find(adapter_formats.begin(), adapter_formats.end(), desktop.format) == adapter_formats.end())
      adapter_formats.push_back(desktop.format);
    // Ascending order matters to later readers: the full-screen search lets the last mode of the
    // desktop's width win, the tallest and fastest, and Check_Stored_Choice falls back on the
    // first, the smallest.
    std::sort(adapter.modes.begin(), adapter.modes.end(), [](const Gpu_Display_Mode &a, const Gpu_Display_Mode &b) {
      if (a.width != b.width) return a.width < b.width;
      if (a.height != b.height) return a.height < b.height;
      if (a.format != b.format) return a.format < b.format;
      return a.refresh_rate < b.refresh_rate;
    });
    for (Gpu_Device_Type type : kDevice_Types) {
      Device_Info device;
      device.adapter_ordinal = ordinal;
      device.device_type = type;
      if (!system->Get_Device_Caps(ordinal, type, device.caps)) continue;
      for (Gpu_Format adapter_format : adapter_formats) {
        for (Gpu_Format back_buffer : kBack_Buffer_Formats) {
          if (Format_Alpha_Bits(back_buffer) < min_alpha_channel_bits) continue;
          for (bool windowed : {false, true}) {
            // Setting both requires flags skips both passes, which leaves no combinations and an
            // empty tree.
            if ((windowed && requires_fullscreen) || (!windowed && requires_windowed)) continue;
            if (!Device_Accepts(adapter_format, back_buffer)) continue;
            Device_Combo combo;
            combo.adapter_ordinal = ordinal;
            combo.device_type = type;
            combo.adapter_format = adapter_format;
            combo.back_buffer_format = back_buffer;
            combo.windowed = windowed;
            Build_Combo_Lists(*this, system, device, combo);
            // This check lets Fill_Choice call front() without testing. The depth list counts only
            // when a depth buffer is used, as it is left empty otherwise.
            if ((uses_depth_buffer && combo.depth_stencil_formats.empty()) || combo.multisample_types.empty() ||
                combo.vertex_processing_types.empty() || combo.present_intervals.empty())
              continue;
            device.combos.push_back(std::move(combo));
          }
        }
      }
      // A device is kept only with at least one combination, and an adapter only with at least one
      // device. An adapter's index can therefore differ from its ordinal: if ordinal 0 is dropped,
      // ordinal 1 sits at index 0.
      if (!device.combos.empty()) adapter.devices.push_back(std::move(device));
    }
    if (!adapter.devices.empty()) adapters.push_back(std::move(adapter));
  }
  return GPU_OK;
}

// Takes the first windowed combination in the desktop's format, lets a hardware one displace a
// non-hardware one, and stops at a hardware one whose back buffer equals the adapter format.
// Setting both require flags matches nothing. On false the settings are untouched.
bool Find_Best_Windowed_Settings(const Device_Enumeration &e, const Desktop_Mode_Query &desktop_mode,
                                 bool require_hal, bool require_ref, int client_width, int client_height,
                                 Device_Settings &settings) {
  // Adapter 0's desktop mode is the measure for the combinations of all adapters.
  Gpu_Display_Mode desktop = desktop_mode(0);
  const Adapter_Info *best_adapter = nullptr;
  const Device_Info *best_device = nullptr;
  const Device_Combo *best_combo = nullptr;
  for (const Adapter_Info &adapter : e.adapters) {
    for (const Device_Info &device : adapter.devices) {
      if (require_hal && device.device_type != GPU_DEVTYPE_HAL) continue;
      if (require_ref && device.device_type != GPU_DEVTYPE_REF) continue;
      for (const Device_Combo &combo : device.combos) {
        if (!combo.windowed || combo.adapter_format != desktop.format) continue;
        bool hal = combo.device_type == GPU_DEVTYPE_HAL;
        bool matching = combo.back_buffer_format == combo.adapter_format;
        // With an X8R8G8B8 desktop on hardware, the A8R8G8B8 combination is taken first as the
        // only candidate, then X8R8G8B8 replaces it as an exact match and ends the search.
        if (!best_combo || (best_combo->device_type != GPU_DEVTYPE_HAL && hal) || (hal && matching)) {
          best_adapter = &adapter;
          best_device = &device;
          best_combo = &combo;
          if (hal && matching) goto done;
        }
      }
    }
  }
done:
  if (!best_combo) return false;
  Device_Choice &c = settings.windowed_choice;
  Fill_Choice(e, best_adapter, best_device, best_combo, desktop, c);
  settings.windowed = true;
  c.window_width = client_width;
  c.window_height = client_height;
  c.present_interval = best_combo->present_intervals.front();
  return true;
}

bool Find_Best_Fullscreen_Settings(const Device_Enumeration &e, const Desktop_Mode_Query &desktop_mode,
                                   bool require_hal, bool require_ref, Device_Settings &settings) {
  const Adapter_Info *best_adapter = nullptr;
  const Device_Info *best_device = nullptr;
  const Device_Combo *best_combo = nullptr;
  // Kept beside the winner because the loop may go on to other adapters, and the mode must be
  // chosen by the winning adapter's desktop.
  Gpu_Display_Mode best_desktop;
  for (const Adapter_Info &adapter : e.adapters) {
    Gpu_Display_Mode desktop = desktop_mode(adapter.ordinal);
    for (const Device_Info &device : adapter.devices) {
      if (require_hal && device.device_type != GPU_DEVTYPE_HAL) continue;
      if (require_ref && device.device_type != GPU_DEVTYPE_REF) continue;
      for (const Device_Combo &combo : device.combos) {
        if (combo.windowed) continue;
        bool hal = combo.device_type == GPU_DEVTYPE_HAL;
        bool desktop_matching = combo.adapter_format == desktop.format;
        bool buffer_matching = combo.back_buffer_format == combo.adapter_format;
        // Replacement goes by rank: hardware over non-hardware, then the desktop's format over
        // another, then a back buffer that matches as well, which ends the search.
        if (!best_combo || (best_combo->device_type != GPU_DEVTYPE_HAL && hal) ||
            (hal && best_combo->adapter_format != desktop.format && desktop_matching) ||
            (hal && desktop_matching && buffer_matching)) {
          best_adapter = &adapter;
          best_device = &device;
          best_combo = &combo;
          best_desktop = desktop;
          if (hal && desktop_matching && buffer_matching) goto done;
        }
      }
    }
  }
done:
  if (!best_combo) return false;
  Gpu_Display_Mode chosen;
  for (const Gpu_Display_Mode &m : best_adapter->modes) {
    if (m.format != best_combo->adapter_format) continue;
    if (m.width == best_desktop.width && m.height == best_desktop.height &&
        m.refresh_rate == best_desktop.refresh_rate) {
      chosen = m;
      break;
    }
    // With a 1920x1080 desktop at 60 Hz and modes 1280x720, 1920x1080 at 50 and 1920x1200 at 50,
    // the first is taken for want of another, the second for its width, and the third replaces it.
    // An exact match would have ended the loop. A width of 0 stands for nothing chosen yet.
    if (m.width == best_desktop.width) chosen = m;
    else if (chosen.width == 0) chosen = m;
  }
  Device_Choice &c = settings.fullscreen_choice;
  Fill_Choice(e, best_adapter, best_device, best_combo, chosen, c);
  settings.windowed = false;
  // Full screen starts on the default interval, whatever the combination lists first.
  c.present_interval = GPU_PRESENT_INTERVAL_DEFAULT;
  return true;
}

// The order of the checks matters: the depth format is settled before the multisample type, which
// may conflict with it, and the type before the quality, whose limit depends on it.
std::vector<const char *> Check_Stored_Choice(Device_Choice &c, bool windowed, bool uses_depth_buffer) {
  std::vector<const char *> replaced;
  const Device_Combo *combo = c.combo;
  if (!combo) return replaced;
  auto offers = [](const auto &list, auto value) { return std::find(list.begin(), list.end(), value) != list.end(); };
  if (!windowed && c.adapter) {
    bool found = false;
    const Gpu_Display_Mode *first = nullptr;
    for (const Gpu_Display_Mode &m : c.adapter->modes) {
      if (m.format != combo->adapter_format) continue;
      if (!first) first = &m;
      found = found || (m.width == c.mode.width && m.height == c.mode.height && m.refresh_rate == c.mode.refresh_rate &&
                        m.format == c.mode.format);
    }
    // When the adapter has no mode in the combination's format there is nothing to fall back on,
    // and the stored mode stays.
    if (!found && first) {
      c.mode = *first;
      replaced.push_back("display mode");
    }
  }
  if (uses_depth_buffer && !combo->depth_stencil_formats.empty() &&
      !offers(combo->depth_stencil_formats, c.depth_stencil_format)) {
    c.depth_stencil_format = combo->depth_stencil_formats.front();
    replaced.push_back("depth/stencil format");
  }
  // Reads the depth format as it is now, after any replacement above, so a type is tested against
  // the format that will be used.
  auto sampling_fits = [&](std::uint32_t type) {
    if (!offers(combo->multisample_types, type)) return false;
    for (const Depth_Multisample_Conflict &k : combo->conflicts)
      if (k.depth_stencil_format == c.depth_stencil_format && k.multisample_type == type) return false;
    return true;
  };
  if (!combo->multisample_types.empty() && !sampling_fits(c.multisample_type)) {
    // Takes the first type that fits, not simply the first listed: with types 0, 2 and 4 and a
    // conflict on 0, the result is 2.
    for (std::uint32_t type : combo->multisample_types)
      if (sampling_fits(type)) {
        c.multisample_type = type;
        break;
      }
    c.multisample_quality = 0;
    replaced.push_back("multisample type");
  }
  // A count of 4 allows qualities 0 to 3, so a stored 4 drops to 0; a count of 0 sets no limit. A
  // quality already reset with its type passes here and is not reported again.
  for (std::size_t i = 0; i < combo->multisample_types.size() && i < combo->multisample_qualities.size(); ++i)
    if (combo->multisample_types[i] == c.multisample_type && combo->multisample_qualities[i] > 0 &&
        c.multisample_quality >= combo->multisample_qualities[i]) {
      c.multisample_quality = 0;
      replaced.push_back("multisample quality");
    }
  if (!combo->vertex_processing_types.empty() && !offers(combo->vertex_processing_types, c.vertex_processing)) {
    c.vertex_processing = combo->vertex_processing_types.front();
    replaced.push_back("vertex processing");
  }
  if (!combo->present_intervals.empty() && !offers(combo->present_intervals, c.present_interval)) {
    c.present_interval = combo->present_intervals.front();
    replaced.push_back("present interval");
  }
  return replaced;
}
