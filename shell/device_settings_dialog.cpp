/*
 * Runs the display settings dialog on a working copy of the settings, with lists filled from the
 * enumeration tree. Choices cascade: a change to the adapter, device, window mode or a format
 * refills the lists that depend on it, and Fill then runs the handler of the list it filled, just
 * as a selection by the player does. Draw shows the lists from top to bottom in that order and
 * reports OK or Cancel once, when the dialog closes. The working copy holds pointers into the
 * enumeration given to Start, which must outlive the dialog's use and stay unchanged meanwhile.
 */
#include "shell/device_settings_dialog.h"

#include "platform/ui.h"
#include "platform/window.h"
#include "shell/error_log.h"
#include "shell/sage.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char *kDialog_Title = "Display Settings";

// Indexed by Device_Dialog_Box, so the labels must keep the order of that enumeration. One label
// too many fails to compile, but one too few leaves a null pointer at the end.
constexpr const char *kBox_Labels[BOX_COUNT] = {
    "Display Adapter",
    "Render Device",
    "Adapter Format",
    "Fullscreen Resolution",
    "Refresh Rate",
    "Back Buffer Format",
    "Depth/Stencil Buffer Format",
    "Multisample",
    "Multisample Quality",
    "Vertex Processing",
    "Present Interval",
};

// Packs a size into one list value, width in the high half and height in the low, for
// Resolution_Changed to split again. The cast has to come before the shift, as shifting a 32-bit
// value by 32 is undefined.
std::uint64_t Size_Value(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint64_t>(width) << 32 | height;
}

// Keeps texts and values parallel. With distinct set, entries are compared by text, not value, so
// of two values that read the same only the first is kept.
void Add(Dialog_List &list, const std::string &text, std::uint64_t value, bool distinct) {
  if (distinct && std::find(list.texts.begin(), list.texts.end(), text) != list.texts.end()) return;
  list.texts.push_back(text);
  list.values.push_back(value);
}

// Output is cut to 63 characters. A format with a single conversion simply ignores the second
// number.
std::string Number_Text(const char *format, std::uint32_t a, std::uint32_t b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A rate of 0 is shown as the default rate, not as 0 Hz.
std::string Refresh_Text(std::uint32_t rate) { return rate ? Number_Text("%u Hz", rate) : "Default Rate"; }

} // namespace

// The player meets these names, so they say what the choice means on this machine, not what a
// driver calls it.
const char *Device_Type_Text(Gpu_Device_Type type) {
  switch (type) {
  case GPU_DEVTYPE_HAL: return "OpenGL renderer";
  case GPU_DEVTYPE_REF: return "Reference renderer";
  case GPU_DEVTYPE_SW: return "Software renderer";
  default: return "Unknown Device Type";
  }
}

const char *Display_Format_Text(Gpu_Format format) {
  switch (format) {
  case GPU_FMT_X8R8G8B8: return "32-bit colour";
  case GPU_FMT_A8R8G8B8: return "32-bit colour with alpha";
  case GPU_FMT_A2R10G10B10: return "30-bit colour";
  case GPU_FMT_R8G8B8: return "24-bit colour";
  case GPU_FMT_R5G6B5: return "16-bit colour";
  case GPU_FMT_X1R5G5B5: return "15-bit colour";
  case GPU_FMT_A1R5G5B5: return "15-bit colour with 1-bit alpha";
  case GPU_FMT_D32: return "32-bit depth";
  case GPU_FMT_D24X8: return "24-bit depth";
  case GPU_FMT_D24S8: return "24-bit depth, 8-bit stencil";
  case GPU_FMT_D24X4S4: return "24-bit depth, 4-bit stencil";
  case GPU_FMT_D15S1: return "15-bit depth, 1-bit stencil";
  case GPU_FMT_D16:
  case GPU_FMT_D16_LOCKABLE: return "16-bit depth";
  default: return Gpu_Format_Name(format, true);
  }
}

const char *Multisample_Text(std::uint32_t type) {
  // The index is the type itself: 0 for none, 1 for nonmaskable, and from 2 on the number of
  // samples. Enumeration tries types 0 to 16; anything above gets the fallback text.
  static const char *const kTexts[17] = {
      "No Multisampling", "Nonmaskable Multisample", "2x Multisample",  "3x Multisample",  "4x Multisample",
      "5x Multisample",   "6x Multisample",          "7x Multisample",  "8x Multisample",  "9x Multisample",
      "10x Multisample",  "11x Multisample",         "12x Multisample", "13x Multisample", "14x Multisample",
      "15x Multisample",  "16x Multisample"};
  return type < 17 ? kTexts[type] : "Unknown Multisample Type";
}

const char *Vertex_Processing_Name(int type) {
  switch (type) {
  case VP_SOFTWARE: return "By the processor";
  case VP_MIXED: return "Shared by processor and renderer";
  case VP_HARDWARE: return "By the renderer";
  case VP_PURE_HARDWARE: return "By the renderer, fastest";
  default: return "Unknown Vertex Processing Type";
  }
}

const char *Present_Interval_Text(std::uint32_t interval) {
  switch (interval) {
  case GPU_PRESENT_INTERVAL_IMMEDIATE: return "Immediate: Don't sync at all";
  case GPU_PRESENT_INTERVAL_DEFAULT: return "Default: Sync every refresh";
  case GPU_PRESENT_INTERVAL_ONE: return "One: Sync every refresh";
  case GPU_PRESENT_INTERVAL_TWO: return "Two: Sync every 2nd refresh";
  case GPU_PRESENT_INTERVAL_THREE: return "Three: Sync every 3rd refresh";
  case GPU_PRESENT_INTERVAL_FOUR: return "Four: Sync every 4th refresh";
  default: return "Unknown Interval";
  }
}

// Copies the settings, empties the boxes and starts the cascade at the adapter, which fills the
// rest. With no adapters nothing cascades and the boxes stay empty.
void Device_Settings_Dialog::Start(const Device_Enumeration &enumeration, const Device_Settings &current) {
  enumeration_ = &enumeration;
  settings_ = current;
  windowed = settings_.windowed;
  for (Dialog_List &l : box)
    l = Dialog_List{};
  Dialog_List &adapters = box[BOX_ADAPTER];
  for (std::size_t i = 0; i < enumeration.adapters.size(); ++i)
    Add(adapters, enumeration.adapters[i].identifier.description, i, false);
  std::uint64_t current_adapter = 0;
  // The adapter is looked up by ordinal, because the list holds positions in the tree and these
  // can differ when enumeration left an adapter out.
  for (std::size_t i = 0; i < enumeration.adapters.size(); ++i)
    if (Current().adapter && enumeration.adapters[i].ordinal == Current().adapter->ordinal) current_adapter = i;
  // All bits set is a value no adapter position has, so without a current adapter Fill falls back
  // on the first entry.
  Fill(BOX_ADAPTER, Current().adapter ? current_adapter : ~0ull);
}

// Selects the entry holding the current value (or the first), then runs the box's handler, as a
// selection made by the player would.
void Device_Settings_Dialog::Fill(Device_Dialog_Box b, std::uint64_t current_value) {
  // Calls nest from here: the handler run by Changed fills the boxes that depend on this one, and
  // the chain ends at boxes whose handler only stores a value. An empty list keeps a selection of
  // -1 and runs no handler, so nothing that depends on it is refilled and no handler reads a value
  // that is not there.
  Dialog_List &l = box[b];
  l.selected = -1;
  for (std::size_t i = 0; i < l.values.size(); ++i)
    if (l.values[i] == current_value) {
      l.selected = static_cast<int>(i);
      break;
    }
  if (l.selected < 0 && !l.values.empty()) l.selected = 0;
  if (l.selected >= 0) Changed(b);
}

// Out-of-range indexes and disabled boxes are ignored, which keeps the desktop values of a
// windowed choice fixed. Choosing the entry already selected still runs its handler.
void Device_Settings_Dialog::Select(Device_Dialog_Box b, int index) {
  if (b < 0 || b >= BOX_COUNT || index < 0 || index >= static_cast<int>(box[b].values.size()) || !box[b].enabled)
    return;
  box[b].selected = index;
  Changed(b);
}

void Device_Settings_Dialog::Changed(Device_Dialog_Box b) {
  Device_Choice &c = Current();
  switch (b) {
  case BOX_ADAPTER: Adapter_Changed(); break;
  case BOX_DEVICE: Device_Changed(); break;
  case BOX_ADAPTER_FORMAT: Adapter_Format_Changed(); break;
  case BOX_RESOLUTION: Resolution_Changed(); break;
  case BOX_REFRESH_RATE:
    // In a window this box shows the desktop's rate, which must not overwrite the rate chosen for
    // full screen.
    if (!windowed) settings_.fullscreen_choice.mode.refresh_rate = static_cast<std::uint32_t>(box[b].Value());
    break;
  case BOX_BACK_BUFFER: Back_Buffer_Changed(); break;
  case BOX_DEPTH_STENCIL: Depth_Stencil_Changed(); break;
  case BOX_MULTISAMPLE: Multisample_Changed(); break;
  case BOX_QUALITY: c.multisample_quality = static_cast<std::uint32_t>(box[b].Value()); break;
  case BOX_VERTEX_PROCESSING: c.vertex_processing = static_cast<int>(box[b].Value()); break;
  case BOX_PRESENT_INTERVAL: c.present_interval = static_cast<std::uint32_t>(box[b].Value()); break;
  default: break;
  }
}

void Device_Settings_Dialog::Adapter_Changed() {
  const Adapter_Info &adapter = enumeration_->adapters[box[BOX_ADAPTER].Value()];
  Current().adapter = &adapter;
  // Assigning an empty list resets the box, selection and enabled state included, and the
  // reference then names the box itself, so the entries added below go straight into it.
  Dialog_List &devices = box[BOX_DEVICE] = Dialog_List{};
  std::uint64_t current = ~0ull;
  for (std::size_t i = 0; i < adapter.devices.size(); ++i) {
    Add(devices, Device_Type_Text(adapter.devices[i].device_type), i, false);
    // Matched by type, not by pointer, so a change of adapter keeps the same kind of renderer if
    // the new adapter has one and otherwise takes its first device.
    if (Current().device && adapter.devices[i].device_type == Current().device->device_type) current = i;
  }
  Fill(BOX_DEVICE, current);
}

void Device_Settings_Dialog::Device_Changed() {
  const Adapter_Info &adapter = enumeration_->adapters[box[BOX_ADAPTER].Value()];
  const Device_Info &device = adapter.devices[box[BOX_DEVICE].Value()];
  Current().device = &device;
  // Both flags are worked out afresh from the device's combinations; Choose_Windowed and the radio
  // buttons depend on them.
  windowed_radio_enabled = fullscreen_radio_enabled = false;
  for (const Device_Combo &combo : device.combos) {
    if (combo.windowed)
      windowed_radio_enabled = true;
    else
      fullscreen_radio_enabled = true;
  }
  // A device without windowed combinations moves the dialog to full screen.
  windowed = windowed && windowed_radio_enabled;
  Mode_Changed();
}

// A mode the device has no combinations for is refused. Otherwise the adapter and device boxes
// keep their selection and everything below them is rebuilt.
void Device_Settings_Dialog::Choose_Windowed(bool windowed_radio) {
  if (windowed_radio ? !windowed_radio_enabled : !fullscreen_radio_enabled) return;
  windowed = windowed_radio;
  Mode_Changed();
}

void Device_Settings_Dialog::Mode_Changed() {
  const Adapter_Info &adapter = enumeration_->adapters[box[BOX_ADAPTER].Value()];
  const Device_Info &device = adapter.devices[box[BOX_DEVICE].Value()];
  settings_.windowed = windowed;
  Device_Choice &c = Current();
  // The block for the mode just entered may still name another adapter or device, or none, so both
  // are set again from the boxes.
  c.adapter = &adapter;
  c.device = &device;
  Dialog_List &formats = box[BOX_ADAPTER_FORMAT] = Dialog_List{};
  if (windowed) {
    // A window takes the desktop as it is: its format, size and rate show, but cannot be chosen.
    const Gpu_Display_Mode &m = c.mode;
    Add(formats, Display_Format_Text(m.format), m.format, false);
    box[BOX_RESOLUTION] = Dialog_List{};
    Add(box[BOX_RESOLUTION], Number_Text("%u by %u", m.width, m.height), Size_Value(m.width, m.height), false);
    box[BOX_REFRESH_RATE] = Dialog_List{};
    Add(box[BOX_REFRESH_RATE], Refresh_Text(m.refresh_rate), m.refresh_rate, false);
    // Each of the three lists holds one entry, selected by hand. Disabling them makes Select
    // refuse a change, and since Fill is bypassed, the next handler has to be called directly.
    for (Device_Dialog_Box b : {BOX_ADAPTER_FORMAT, BOX_RESOLUTION, BOX_REFRESH_RATE}) {
      box[b].enabled = false;
      box[b].selected = 0;
    }
    Adapter_Format_Changed();
    return;
  }
  // Several combinations share one adapter format, so repeats are dropped by text.
  for (const Device_Combo &combo : device.combos)
    Add(formats, Display_Format_Text(combo.adapter_format), combo.adapter_format, true);
  Fill(BOX_ADAPTER_FORMAT, c.mode.format);
}

void Device_Settings_Dialog::Adapter_Format_Changed() {
  const Adapter_Info &adapter = enumeration_->adapters[box[BOX_ADAPTER].Value()];
  const Device_Info &device = adapter.devices[box[BOX_DEVICE].Value()];
  auto format = static_cast<Gpu_Format>(box[BOX_ADAPTER_FORMAT].Value());
  if (!windowed) {
    Device_Choice &f = settings_.fullscreen_choice;
    // The format must be stored before the sizes are filled, because that runs Resolution_Changed,
    // which filters the refresh rates by it.
    f.mode.format = format;
    Dialog_List &sizes = box[BOX_RESOLUTION] = Dialog_List{};
    // The mode list repeats a size for each refresh rate, so 800 by 600 at 60 and 75 Hz must give
    // a single entry here.
    for (const Gpu_Display_Mode &m : adapter.modes)
      if (m.format == format)
        Add(sizes, Number_Text("%u by %u", m.width, m.height), Size_Value(m.width, m.height), true);
    Fill(BOX_RESOLUTION, Size_Value(f.mode.width, f.mode.height));
  }
  Device_Choice &c = Current();
  Dialog_List &buffers = box[BOX_BACK_BUFFER] = Dialog_List{};
  for (const Device_Combo &combo : device.combos)
    if (combo.windowed == windowed && combo.adapter_format == c.mode.format)
      Add(buffers, Display_Format_Text(combo.back_buffer_format), combo.back_buffer_format, true);
  // The previous combination may belong to another device or mode; only its back-buffer format is
  // used, to keep the player's choice where the new list has it. Back_Buffer_Changed then replaces
  // the pointer.
  Fill(BOX_BACK_BUFFER, c.combo ? c.combo->back_buffer_format : GPU_FMT_UNKNOWN);
}

void Device_Settings_Dialog::Resolution_Changed() {
  // A windowed size is the desktop's and has no rates to list.
  if (windowed) return;
  const Adapter_Info &adapter = enumeration_->adapters[box[BOX_ADAPTER].Value()];
  Device_Choice &f = settings_.fullscreen_choice;
  std::uint64_t size = box[BOX_RESOLUTION].Value();
  // Undoes Size_Value: the shift brings back the width, and narrowing to 32 bits keeps only the
  // height. Both are stored before the rates are filtered by them.
  f.mode.width = static_cast<std::uint32_t>(size >> 32);
  f.mode.height = static_cast<std::uint32_t>(size);
  Dialog_List &rates = box[BOX_REFRESH_RATE] = Dialog_List{};
  for (const Gpu_Display_Mode &m : adapter.modes)
    if (m.format == f.mode.format && m.width == f.mode.width && m.height == f.mode.height)
      Add(rates, Refresh_Text(m.refresh_rate), m.refresh_rate, true);
  Fill(BOX_REFRESH_RATE, f.mode.refresh_rate);
}

// Finds the combination for the window mode, adapter format and back buffer now chosen, then
// refills every list it governs.
void Device_Settings_Dialog::Back_Buffer_Changed() {
  const Adapter_Info &adapter = enumeration_->adapters[box[BOX_ADAPTER].Value()];
  const Device_Info &device = adapter.devices[box[BOX_DEVICE].Value()];
  auto adapter_format = static_cast<Gpu_Format>(box[BOX_ADAPTER_FORMAT].Value());
  auto back_buffer = static_cast<Gpu_Format>(box[BOX_BACK_BUFFER].Value());
  const Device_Combo *found = nullptr;
  for (const Device_Combo &combo : device.combos)
    if (combo.windowed == windowed && combo.adapter_format == adapter_format &&
        combo.back_buffer_format == back_buffer) {
      found = &combo;
      break;
    }
  // With no match the former combination and the lists below stay as they were.
  if (!found) return;
  Device_Choice &c = Current();
  // Must come before the depth list is filled, since the handlers that follow take their
  // multisample types, conflicts and quality counts from this pointer.
  c.combo = found;
  Dialog_List &depth = box[BOX_DEPTH_STENCIL] = Dialog_List{};
  if (enumeration_->uses_depth_buffer) {
    for (Gpu_Format f : found->depth_stencil_formats)
      Add(depth, Display_Format_Text(f), f, false);
    Fill(BOX_DEPTH_STENCIL, c.depth_stencil_format);
  } else {
    // The one entry is fixed and only tells the player that depth is unused. Its handler is called
    // by hand because the multisample list still has to be filled.
    Add(depth, "(not used)", GPU_FMT_UNKNOWN, false);
    depth.selected = 0;
    depth.enabled = false;
    Depth_Stencil_Changed();
  }
  // Vertex processing and present interval lead to no further boxes; their handlers only store the
  // value.
  Dialog_List &vp = box[BOX_VERTEX_PROCESSING] = Dialog_List{};
  for (int type : found->vertex_processing_types)
    Add(vp, Vertex_Processing_Name(type), static_cast<std::uint64_t>(type), false);
  Fill(BOX_VERTEX_PROCESSING, static_cast<std::uint64_t>(c.vertex_processing));
  Dialog_List &intervals = box[BOX_PRESENT_INTERVAL] = Dialog_List{};
  for (std::uint32_t i : found->present_intervals)
    Add(intervals, Present_Interval_Text(i), i, false);
  Fill(BOX_PRESENT_INTERVAL, c.present_interval);
}

void Device_Settings_Dialog::Depth_Stencil_Changed() {
  Device_Choice &c = Current();
  if (!c.combo) return;
  auto depth = static_cast<Gpu_Format>(box[BOX_DEPTH_STENCIL].Value());
  // Without a depth buffer the box holds a placeholder, so the stored format is left alone.
  if (enumeration_->uses_depth_buffer) c.depth_stencil_format = depth;
  Dialog_List &types = box[BOX_MULTISAMPLE] = Dialog_List{};
  for (std::uint32_t type : c.combo->multisample_types) {
    bool conflict = false;
    // Types that clash with the chosen depth format are left out, not greyed. If type 4 conflicts
    // with D24X8 only, changing to D24S8 brings it back; if the stored type is left out, Fill
    // moves to the first remaining one.
    for (const Depth_Multisample_Conflict &k : c.combo->conflicts)
      if (k.depth_stencil_format == depth && k.multisample_type == type) conflict = true;
    if (!conflict) Add(types, Multisample_Text(type), type, false);
  }
  Fill(BOX_MULTISAMPLE, c.multisample_type);
}

void Device_Settings_Dialog::Multisample_Changed() {
  Device_Choice &c = Current();
  if (!c.combo) return;
  c.multisample_type = static_cast<std::uint32_t>(box[BOX_MULTISAMPLE].Value());
  // The count comes from the list parallel to the types. A count of 3 offers qualities 0, 1 and 2,
  // and a stored quality of 5 falls back to 0. A count of 0 leaves the box empty and the stored
  // quality unchanged.
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < c.combo->multisample_types.size(); ++i)
    if (c.combo->multisample_types[i] == c.multisample_type) count = c.combo->multisample_qualities[i];
  Dialog_List &qualities = box[BOX_QUALITY] = Dialog_List{};
  for (std::uint32_t q = 0; q < count; ++q)
    Add(qualities, Number_Text("%u", q), q, false);
  Fill(BOX_QUALITY, c.multisample_quality);
}

// Only prepares the dialog and marks it as requested; the next Draw that finds the interface
// started opens it.
void Device_Settings_Dialog::Show(const Device_Enumeration &enumeration, const Device_Settings &current) {
  Start(enumeration, current);
  open_ = true;
  requested_ = true;
  D3DError_Log.Log_Printf("SCREEN display settings");
}

void Device_Settings_Dialog::Release_Background() {
  Ui_Free_Image(bitmap_);
  // Cleared so that a later Draw loads the image again instead of painting a freed one.
  bitmap_ = nullptr;
}

// Returns 0 while nothing is decided or the dialog is closed, and OK or CANCEL on the call that
// closes it.
int Device_Settings_Dialog::Draw() {
  if (!open_ || !Ui_Started()) return 0;
  // The request is used up here, so the dialog is opened once while the begin call below runs on
  // each Draw.
  if (requested_) {
    Ui_Open_Dialog(kDialog_Title);
    requested_ = false;
  }
  // A dialog that does not begin counts as cancelled.
  if (!Ui_Begin_Dialog(kDialog_Title)) {
    open_ = false;
    return CANCEL;
  }
  // A background that cannot be had ends the program, as a broken installation would.
  if (!bitmap_ && !R3AVuzi.Load_Dialog_Bitmap(&bitmap_, DIALOG_BITMAP_FILE)) {
    D3DError_Log.Error_Printf("Menu::Booking::WM_PAINT - R3AVuzi.Load_Dialog_Bitmap FAILED");
    // Drawing goes on after either failure, so the calls below still run and the dialog is
    // properly ended.
    Win_Post_Close();
  } else if (bitmap_ && !R3AVuzi.Paint_Dialog_Background(bitmap_, kDialog_Title)) {
    D3DError_Log.Error_Printf("Menu::Booking::WM_PAINT - R3AVuzi.Paint_Dialog_Background FAILED");
    Win_Post_Close();
  }
  // Fields of one width let the dialog size itself around the longest label, with its margin kept.
  Ui_Push_Field_Width(17.0f);
  auto list = [this](Device_Dialog_Box b) {
    // The box gets a copy, so the stored selection changes only through Select, which checks it
    // and runs the cascade. The log line reads the selection again, as Select may have refused the
    // new one.
    int chosen = box[b].selected;
    if (!Ui_Combo(kBox_Labels[b], box[b].texts, &chosen, box[b].enabled)) return;
    Select(b, chosen);
    const int now = box[b].selected;
    D3DError_Log.Log_Printf("DISPLAY dialog %s %s", kBox_Labels[b],
                            now >= 0 && now < static_cast<int>(box[b].texts.size()) ? box[b].texts[now].c_str() : "-");
  };
  list(BOX_ADAPTER);
  list(BOX_DEVICE);
  // The radio buttons come before the lists they rebuild, so a change of mode already shows in the
  // boxes drawn below in the same call.
  if (Ui_Radio("Adjust Windowed Settings", windowed, windowed_radio_enabled)) Choose_Windowed(true);
  Ui_Same_Line();
  if (Ui_Radio("Adjust Fullscreen Settings", !windowed, fullscreen_radio_enabled)) Choose_Windowed(false);
  for (Device_Dialog_Box b : {BOX_ADAPTER_FORMAT, BOX_RESOLUTION, BOX_REFRESH_RATE, BOX_BACK_BUFFER, BOX_DEPTH_STENCIL,
                              BOX_MULTISAMPLE, BOX_QUALITY, BOX_VERTEX_PROCESSING, BOX_PRESENT_INTERVAL})
    list(b);
  Ui_Pop_Field_Width();
  Ui_Text("There may be a short delay after selecting 'OK'");
  int result = 0;
  if (Ui_Button("OK") || Ui_Confirm_Pressed()) result = OK;
  Ui_Same_Line();
  // Tested after OK, so Cancel wins if both arrive in one call. In both tests the button stands
  // before the key, so it is drawn whether or not the key is pressed.
  if (Ui_Button("Cancel") || Ui_Cancel_Pressed()) result = CANCEL;
  // Relies on OK and CANCEL both being nonzero.
  if (result) {
    Ui_Close_Dialog();
    open_ = false;
    D3DError_Log.Log_Printf("SCREEN display settings closed with %s", result == OK ? "OK" : "Cancel");
  }
  Ui_End_Dialog();
  return result;
}
