/*
 * Fills D3DSettings.record with its starting values. Default clears the record, keeping only
 * file_version, then sets the defaults one by one, so a field not named there starts at zero. Load
 * goes through Default, so it replaces whatever the record held before.
 */
#include "shell/settings.h"

#include "platform/window.h"
#include "shell/error_log.h"

#include <cstdio>
#include <cstring>

Settings D3DSettings;

int Settings::Default(int reset_tables) {
  TRACE_METHOD("Settings::Default");
  Settings_Record &r = record;
  // Zeroing first gives the pad bytes and the reserved tail a defined value in the file.
  char version[sizeof r.file_version];
  // The version text is held aside because the memset below would wipe it.
  std::memcpy(version, r.file_version, sizeof version);
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.file_version, version, sizeof version);
  // A non-zero default has to be set below the memset, or it is lost.
  r.reserved_0 = 8;
  r.particles = 600;
  r.reserved_20 = 2;
  r.reserved_24 = 135;
  r.explosion_particles = 1500;
  r.mouse_control = 1;
  std::snprintf(r.default_hiscore_name, sizeof r.default_hiscore_name, "ZORUN");
  r.world_hiscores_on_exit = 1;
  r.reserved_296[0] = 30;
  r.reserved_296[1] = 120;
  r.reserved_304[1] = 1;
  r.lighting = 1;
  r.brick_lights = 1;
  r.reserved_308[1] = 1;
  r.sun_colour_transitions = 1;
  r.sun_scale = 1000;
  r.reserved_320 = 1;
  r.start_fullscreen = 1;
  r.render_distance = 150.0f;
  r.music_on = 1;
  r.music_volume = 255;
  r.effects_volume = 100;
  r.reserved_352 = 1;
  std::snprintf(r.music_folder, sizeof r.music_folder, "Music\\");
  static const std::uint32_t keys[12] = {46, 45, 48, 47, 49, 57, 25, 44, 200, 208, 203, 205};
  std::memcpy(r.key_binding, keys, sizeof keys);
  static const std::uint32_t buttons[8] = {0, 1, 6, 7, 5, 3, 4, 2};
  // Only the first 8 of the 32 entries for each stick are filled; the other 24 stay 0.
  for (auto &stick : r.joystick_button) std::memcpy(stick, buttons, sizeof buttons);
  r.mouse_button[0] = 0;
  r.mouse_button[1] = 1;
  r.mouse_button[5] = 4;
  r.mouse_button[7] = 3;
  r.mouse_threshold_x = 2;
  r.mouse_threshold_y = 2;
  r.gamma = 128;
  r.brightness_current = 1.0f;
  r.brightness = 1.0f;
  r.control_devices = 3;
  r.control_devices_game = 3;
  for (auto &pov : r.joystick_pov) pov = -1;
  std::snprintf(r.adapter_description, sizeof r.adapter_description, "ADAPTER UNKNOWN");
  r.reserved_1897[0] = r.reserved_1897[1] = r.reserved_1897[2] = 1;
  r.specular = 1;
  std::snprintf(r.game_folder, sizeof r.game_folder, "Classic\\");
  r.show_score = 1;
  r.first_game = 1;
  r.player_option[0] = r.player_option[1] = 1;
  int width = 800, height = 600, refresh = 0, bits = 0;
  // The window takes the desktop size, but at most 800 by 600: a 1920x1080 desktop gives 800x600
  // and a 640x480 one gives 640x480. If the query fails, both figures are set again, whatever the
  // call left in them.
  if (Win_Get_Desktop_Mode(width, height, refresh, bits)) {
    width = width < 800 ? width : 800;
    height = height < 600 ? height : 600;
  } else {
    width = 800;
    height = 600;
  }
  r.window_width = static_cast<std::uint32_t>(width);
  r.window_height = static_cast<std::uint32_t>(height);
  for (auto &dead : r.joystick_dead_zone) dead = 15;
  if (reset_tables) {
    r.games_started = 0;
    r.game_mode_2_enabled = 0;
    r.game_mode_1_enabled = 0;
  }
  r.display_stored = 0;
  return 1;
}

int Settings::Load() {
  TRACE_METHOD("Settings::Load");
  // The file itself comes with the settings work; until then every start takes the defaults.
  return Default(1);
}

int Settings::Save() {
  TRACE_METHOD("Settings::Save");
  record.reserved_368 = 0;
  return 1;
}
