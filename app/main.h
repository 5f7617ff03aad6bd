// The game application: drives every module's start-up, device hooks, frame and clean-up in their
// fixed orders.
#pragma once
#include "app/modules.h"
#include "shell/d3dapp.h"

#include <cstdint>

class Font_Texture;

class Main : public D3DApp {
public:
  Main();
  ~Main() override;

  // The program entry; returns the process exit status.
  int WinMain();

  GPU_RESULT ConfirmDevice(const Gpu_Caps &caps, std::uint32_t behaviour, Gpu_Format format) override;
  GPU_RESULT OneTimeSceneInit() override;
  GPU_RESULT InitDeviceObjects() override;
  GPU_RESULT RestoreDeviceObjects() override;
  GPU_RESULT FrameMove() override { return Frame_Move(); }
  GPU_RESULT Render() override;
  GPU_RESULT InvalidateDeviceObjects() override;
  GPU_RESULT DeleteDeviceObjects() override;
  GPU_RESULT Final_Cleanup() override;
  void Message_Proc(const Win_Event &event) override;
  void Render_Overlay() override;
  bool Overlay_Open() const override;

  GPU_RESULT Frame_Move();
  int Frame_Paused(float frame_time);
  int RenderText();
  bool Is_Same_Display_Hardware();

  Font_Texture *font = nullptr;
  std::uint8_t show_frame_stats = 0;
  // The game holds still while a menu or dialog is open.
  bool overlay_paused = false;
  std::int64_t overlay_clock_ns = 0;
  // Where the open dialog's OK button was last frame and where it was last logged (-1: nowhere).
  float dialog_ok_x = -1.0f, dialog_ok_y = -1.0f, logged_ok_x = -1.0f, logged_ok_y = -1.0f;
  void Log_Dialog_Buttons();
  float frame_time_accumulator = 0.0f;
  std::uint8_t first_frame = 1;
  int restore_count = 0;
  bool period_set = false;
  bool final_cleanup_done = false;
  // Fire (control slot 0) as it was on the last frame, and whether this frame's is a new press.
  bool fire_was_down = false;
  bool fire_pressed = false;
  // The test harness's replays: a fixed seed for the random generator instead of the clock, so a
  // recorded input stream plays the same game again. Never set by the program itself.
  bool fixed_seed = false;
  unsigned seed = 0;

private:
  // The device hooks run the registry's device orders; the game's own steps among them are here.
  GPU_RESULT Run_Device_Order(Device_Hook hook, const char *failure_prefix);
  GPU_RESULT Own_Step(Device_Hook hook, Own_Device_Step step);
  void Note_Display_Format();
  GPU_RESULT Set_Default_Render_States();
  void Set_Fog_Range();
};

extern Main *g_main;
