// The device-settings dialog: adapter, device, windowed or full screen, mode, formats, multisampling,
// vertex processing and present interval, offered from the enumeration tree. Its boxes form a
// cascade: a selection in one box refills the boxes after it, each keeping the current choice where
// the new list offers it and falling back to its first entry where not. The cascade is plain code;
// Draw shows it as a dialog of the overlay.
#pragma once
#include "shell/device_enumeration.h"

#include <cstdint>
#include <string>
#include <vector>

enum Device_Dialog_Box {
  BOX_ADAPTER,           // 1002
  BOX_DEVICE,            // 1000
  BOX_ADAPTER_FORMAT,    // 1003
  BOX_RESOLUTION,        // 1004
  BOX_REFRESH_RATE,      // 1006
  BOX_BACK_BUFFER,       // 1007
  BOX_DEPTH_STENCIL,     // 1008
  BOX_MULTISAMPLE,       // 1005
  BOX_QUALITY,           // 1011
  BOX_VERTEX_PROCESSING, // 1009
  BOX_PRESENT_INTERVAL,  // 1010
  BOX_COUNT
};

struct Dialog_List {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> values;
  int selected = -1;
  bool enabled = true;
  std::uint64_t Value() const { return selected >= 0 ? values[static_cast<std::size_t>(selected)] : 0; }
};

// Display texts.
const char *Device_Type_Text(Gpu_Device_Type type);
const char *Display_Format_Text(Gpu_Format format);
const char *Multisample_Text(std::uint32_t type);
const char *Vertex_Processing_Name(int type);
const char *Present_Interval_Text(std::uint32_t interval);

class Device_Settings_Dialog {
public:
  enum Result { OK = 1, CANCEL = 2 };

  // Starts the cascade from the current choices (the dialog's first message).
  void Start(const Device_Enumeration &enumeration, const Device_Settings &current);
  // The user picked entry `index` of a box.
  void Select(Device_Dialog_Box box, int index);
  // The user clicked a radio button.
  void Choose_Windowed(bool windowed_radio);
  // The edited choices after OK.
  void Get_Settings(Device_Settings &out) const { out = settings_; }

  // Opens the overlay dialog.
  void Show(const Device_Enumeration &enumeration, const Device_Settings &current);
  // Draws it while open; returns OK or CANCEL once, when it closes, else 0. The background stays
  // loaded after that: the overlay frame that closed the dialog still draws it, and a texture deleted
  // under a pending draw list leaves an error that the next device reset would take as its own.
  int Draw();
  // Frees the background; only once the frame that last drew it has been drawn.
  void Release_Background();
  bool Is_Open() const { return open_; }
  void Close() { open_ = false; }

  Dialog_List box[BOX_COUNT];
  bool windowed_radio_enabled = false, fullscreen_radio_enabled = false;
  bool windowed = true; // the radio checked

private:
  Device_Choice &Current() { return windowed ? settings_.windowed_choice : settings_.fullscreen_choice; }
  void Fill(Device_Dialog_Box b, std::uint64_t current_value);
  void Adapter_Changed();
  void Device_Changed();
  void Mode_Changed();
  void Adapter_Format_Changed();
  void Resolution_Changed();
  void Back_Buffer_Changed();
  void Depth_Stencil_Changed();
  void Multisample_Changed();
  void Changed(Device_Dialog_Box b);

  const Device_Enumeration *enumeration_ = nullptr;
  Device_Settings settings_;
  bool open_ = false, requested_ = false;
  struct Ui_Image *bitmap_ = nullptr; // the background, loaded on the first drawing of each opening
};
