// The application framework: the drawing system and the window, the choice and creation of the
// device, the event loop that runs one frame whenever no event waits, the lost device, the switch
// between windowed and full screen, pausing, and the fatal error messages. The game class derives
// from it and overrides its hooks.
#pragma once
#include "platform/gpu.h"
#include "platform/window.h"
#include "shell/device_enumeration.h"
#include "shell/device_settings_dialog.h"

#include <cstdint>

// Framework result codes beyond the drawing system's own.
constexpr GPU_RESULT D3DAPPERR_NODIRECT3D = static_cast<GPU_RESULT>(0x82000001u);
constexpr GPU_RESULT D3DAPPERR_NOCOMPATIBLEDEVICES = static_cast<GPU_RESULT>(0x82000003u);
constexpr GPU_RESULT D3DAPPERR_NOWINDOWABLEDEVICES = static_cast<GPU_RESULT>(0x82000004u);
constexpr GPU_RESULT D3DAPPERR_NOHARDWAREDEVICE = static_cast<GPU_RESULT>(0x82000005u);
constexpr GPU_RESULT D3DAPPERR_HALNOTCOMPATIBLE = static_cast<GPU_RESULT>(0x82000006u);
constexpr GPU_RESULT D3DAPPERR_NOWINDOWEDHAL = static_cast<GPU_RESULT>(0x82000007u);
constexpr GPU_RESULT D3DAPPERR_NODESKTOPHAL = static_cast<GPU_RESULT>(0x82000008u);
constexpr GPU_RESULT D3DAPPERR_NOHALTHISMODE = static_cast<GPU_RESULT>(0x82000009u);
constexpr GPU_RESULT D3DAPPERR_NONZEROREFCOUNT = static_cast<GPU_RESULT>(0x8200000au);
constexpr GPU_RESULT D3DAPPERR_MEDIANOTFOUND = static_cast<GPU_RESULT>(0x8200000bu);
constexpr GPU_RESULT D3DAPPERR_RESETFAILED = static_cast<GPU_RESULT>(0x8200000cu);
constexpr GPU_RESULT D3DAPPERR_NULLREFDEVICE = static_cast<GPU_RESULT>(0x8200000du);

enum Error_Kind { MSG_NONE = 0, MSG_EXITAPP = 1, MSG_WARNAPP = 2 };

// Menu and key commands of the framework.
enum {
  IDM_CHANGEDEVICE = 40002,
  IDM_TOGGLEFULLSCREEN = 40003,
  IDM_EXIT = 40006,
};

class D3DApp {
public:
  D3DApp();
  virtual ~D3DApp();

  virtual GPU_RESULT Adjust_Window_For_Change();
  virtual void Update_Stats();
  virtual GPU_RESULT ConfirmDevice(const Gpu_Caps &, std::uint32_t, Gpu_Format) { return GPU_OK; }
  virtual GPU_RESULT OneTimeSceneInit() { return GPU_OK; }
  virtual GPU_RESULT InitDeviceObjects() { return GPU_OK; }
  virtual GPU_RESULT RestoreDeviceObjects() { return GPU_OK; }
  virtual GPU_RESULT FrameMove() { return GPU_OK; }
  virtual GPU_RESULT Render() { return GPU_OK; }
  virtual GPU_RESULT InvalidateDeviceObjects() { return GPU_OK; }
  virtual GPU_RESULT DeleteDeviceObjects() { return GPU_OK; }
  virtual GPU_RESULT Final_Cleanup() { return GPU_OK; }
  // Draws the menus and dialogs over the finished picture, before it is presented.
  virtual void Render_Overlay() {}
  // A menu or dialog is open: the picture keeps being drawn while the game holds still.
  virtual bool Overlay_Open() const { return device_dialog.Is_Open(); }
  virtual GPU_RESULT Create();
  virtual int Run();
  // Handles one event; the game class handles its own first and then calls this.
  virtual void Message_Proc(const Win_Event &event);
  virtual void Pause(bool pause);

  GPU_RESULT Display_Error_Message(GPU_RESULT code, Error_Kind kind);
  GPU_RESULT Choose_Initial_Settings();
  GPU_RESULT Initialise_Device();
  GPU_RESULT Reset_Device();
  void Release_Device();
  GPU_RESULT Run_Frame();
  GPU_RESULT Toggle_Fullscreen();
  // The configure-display command: the dialog opens, and its OK rebuilds the device when it closes.
  void Open_Device_Dialog();
  void Finish_Device_Dialog(int result);
  // The last picture and the overlay again, while the game holds still.
  void Redraw_Paused();
  void Announce_Picture();
  void Handle_Size_Change();
  // Runs the close path: device objects released, final clean-up, window destroyed, loop ended.
  void Close();
  // Runs one frame as the loop would, for tests.
  GPU_RESULT Step_Frame() { return Run_Frame(); }

  Device_Enumeration enumeration;
  Device_Settings settings;
  Gpu_Present_Params present_params;
  Gpu_Caps caps;
  Gpu_Surface_Desc back_buffer_desc;
  Device_Settings_Dialog device_dialog;

  Win_Window *window = nullptr;
  bool windowed = true;
  bool active = false;
  bool device_lost = false;
  bool minimised = false;
  bool maximised = false;
  bool ignore_size_change = false;
  bool device_objects_inited = false;
  bool device_objects_restored = false;
  bool frame_moving = true;
  bool single_step = false;
  bool announce_picture = false; // the next frame shown after a reset or the display dialog is logged
  bool quit = false;
  int exit_code = 0;

  float time = 0.0f;
  float elapsed_time = 0.0f;
  float frames_per_second = 0.0f;
  std::uint32_t behaviour_flags = 0;
  char device_stats[260] = {};
  char frame_stats[260] = {};

  Gpu_System *system = nullptr;
  Gpu_Device *device = nullptr;

  char window_title[260] = "D3D9 Application";
  int create_width = 400, create_height = 300;
  bool start_fullscreen = false;
  bool show_cursor_when_fullscreen = false;
  bool clip_cursor_when_fullscreen = true;
  bool use_depth_buffer = false;
  std::uint32_t min_depth_bits = 0, min_stencil_bits = 0;

  // Makes the drawing system: the OpenGL one; tests give the null one.
  Gpu_System *(*system_factory)() = Gpu_Create_GL_System;

protected:
  double stats_last_time = 0.0;
  std::uint32_t stats_frames = 0;

private:
  GPU_RESULT Build_Present_Params();
  int client_width_ = 0, client_height_ = 0;
  // This object's share of the process-wide count (its start-up hold, an open dialog's), given back
  // when it goes so that a later object does not start paused.
  int pauses_held_ = 0;
};

// The process-wide pause counter and the fatal-message byte live outside the object.
extern int g_pause_count;
extern bool g_fatal_message_shown;
// The one application object, for code that must reach it from outside (window events, commands).
extern D3DApp *g_app;
