// Flags and values many modules read and write: device capabilities, window state, the one-shot
// hot-key gates, the pause and quit requests, the near and far planes, the developer switch.
#pragma once
#include <cstdint>

struct Win_Window;
class Gpu_Device;

class Globals {
public:
  Globals();
  std::uint8_t cheat_on = 0;
  std::uint8_t alpha_greaterequal = 0;
  std::uint8_t multisample_2x = 0;
  std::uint8_t game_mode_two = 0;
  std::uint8_t reset_pending = 0;
  std::uint8_t developer_keys = 0;
  std::uint32_t max_texture_width = 0, max_texture_height = 0;
  std::uint32_t max_texture_blend_stages = 0, max_simultaneous_textures = 0;
  std::uint8_t left_button = 0, right_button = 0;
  std::uint8_t windowed = 1;
  Win_Window *main_window = nullptr;
  std::uint8_t gate_toggle_fullscreen = 1;
  std::uint8_t gate_music = 1;
  std::uint8_t gate_frame_rate = 1;
  std::uint8_t gate_enter = 1;
  std::uint8_t gate_options = 1;
  std::uint8_t gate_f9 = 1;
  std::uint8_t gate_shuffle_key = 1;
  std::uint8_t gate_pause = 1;
  std::uint8_t gate_credits = 1;
  std::uint8_t gate_hiscores = 1;
  std::uint8_t gate_score = 1;
  std::uint8_t gate_shadows = 1;
  std::uint8_t gate_shiny_ship = 1;
  std::uint8_t gate_shuffle = 1;
  std::uint8_t gate_current_track = 1;
  std::uint8_t gate_custom_music = 1;
  std::uint8_t quit_request = 0;
  std::uint32_t backbuffer_width = 0, backbuffer_height = 0;
  float aspect = 0.0f;
  std::uint8_t paused = 0;
  float near_plane = 75.0f, far_plane = 130.0f;
  std::uint8_t fullscreen_gamma = 0;
  std::uint8_t shadows = 0;
  std::uint8_t display_16bit = 0;
  float f_Debug = 0.0f;

  int Frame_Move(Gpu_Device *device, float frame_time);
  int Check_Accelerator_Keys();
  // The developer switch is the marker file's presence at start, read once the program works in
  // its own folder (a static constructor would look in whatever folder it was started from).
  void Read_Developer_Switch();
};

extern Globals D3DGlobals;

// The file whose presence switches the developer keys on.
constexpr const char *DEVELOPER_MARKER_FILE = "Settings.BAK.dat";
