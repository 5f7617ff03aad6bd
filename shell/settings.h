// The persistent settings record, "Settings.DAT" in the working folder. Modules read and write
// its fields directly by name. The record is the file's layout, byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct Settings_Record {
  std::uint32_t reserved_0;
  std::uint32_t particles;
  std::uint32_t extra_stars;
  std::uint32_t extra_debris;
  std::uint32_t extra_asteroids;
  std::uint32_t reserved_20;
  std::uint32_t reserved_24;
  std::uint32_t explosion_particles;
  std::uint8_t mouse_control;
  std::uint8_t reserved_33;
  char default_hiscore_name[260];
  std::uint8_t world_hiscores_on_exit;
  std::uint8_t pad_295;
  std::uint32_t reserved_296[2];
  std::uint8_t reserved_304[2];
  std::uint8_t lighting;
  std::uint8_t brick_lights;
  std::uint8_t reserved_308[3];
  std::uint8_t sun_colour_transitions;
  std::uint8_t shadows;
  std::uint8_t reserved_313;
  std::uint8_t pad_314[2];
  std::uint32_t sun_scale;
  std::uint8_t reserved_320;
  std::uint8_t reserved_321[2];
  std::uint8_t shiny_ship;
  std::uint8_t reserved_324;
  std::uint8_t two_players;
  std::uint8_t start_fullscreen;
  std::uint8_t reserved_327;
  float render_distance;
  std::uint8_t music_on;
  std::uint8_t pad_333[3];
  std::uint32_t music_volume;
  std::uint32_t effects_volume;
  std::uint8_t antialias;
  std::uint8_t pad_345[3];
  std::uint32_t reserved_348;
  std::uint32_t reserved_352;
  std::uint32_t backdrop_setting;
  std::uint32_t reserved_360;
  std::uint32_t reserved_364;
  std::uint32_t reserved_368;
  std::uint8_t game_mode_2_enabled;
  std::uint8_t game_mode_1_enabled;
  char music_folder[262];
  std::uint32_t games_started;
  std::uint32_t key_binding[12];
  std::uint32_t joystick_button[4][32];
  std::uint32_t mouse_button[8];
  std::uint32_t mouse_threshold_x;
  std::uint32_t mouse_threshold_y;
  std::uint32_t game_mode;
  char file_version[260];
  std::uint32_t gamma;
  float brightness_current;
  float brightness;
  std::uint32_t control_devices;
  std::uint32_t control_devices_game;
  std::uint32_t joystick_number;
  std::uint32_t joystick_number_game;
  std::int32_t joystick_pov[4];
  char adapter_description[260];
  std::uint8_t device_identifier[16];
  std::uint32_t fullscreen_mode[4];
  std::uint32_t fullscreen_choice[5];
  std::uint32_t windowed_mode[4];
  std::uint32_t windowed_choice[5];
  std::uint8_t display_stored;
  std::uint8_t reserved_1897[4];
  std::uint8_t specular;
  char game_folder[1690];
  std::uint8_t reserved_3592[2];
  std::uint8_t show_score;
  std::uint8_t frame_limit_mode;
  std::uint8_t first_game;
  std::uint8_t custom_music;
  std::uint8_t gap_3598[14];
  std::uint32_t player_option[2];
  std::uint32_t reserved_3620[2];
  std::uint32_t window_width;
  std::uint32_t window_height;
  std::uint32_t language;
  std::uint32_t joystick_dead_zone[4];
  std::uint8_t tail_3656[80];
};
#pragma pack(pop)

static_assert(sizeof(Settings_Record) == 3736);
static_assert(offsetof(Settings_Record, particles) == 4);
static_assert(offsetof(Settings_Record, explosion_particles) == 28);
static_assert(offsetof(Settings_Record, mouse_control) == 32);
static_assert(offsetof(Settings_Record, default_hiscore_name) == 34);
static_assert(offsetof(Settings_Record, world_hiscores_on_exit) == 294);
static_assert(offsetof(Settings_Record, reserved_296) == 296);
static_assert(offsetof(Settings_Record, lighting) == 306);
static_assert(offsetof(Settings_Record, sun_colour_transitions) == 311);
static_assert(offsetof(Settings_Record, shadows) == 312);
static_assert(offsetof(Settings_Record, sun_scale) == 316);
static_assert(offsetof(Settings_Record, shiny_ship) == 323);
static_assert(offsetof(Settings_Record, two_players) == 325);
static_assert(offsetof(Settings_Record, start_fullscreen) == 326);
static_assert(offsetof(Settings_Record, render_distance) == 328);
static_assert(offsetof(Settings_Record, music_on) == 332);
static_assert(offsetof(Settings_Record, music_volume) == 336);
static_assert(offsetof(Settings_Record, effects_volume) == 340);
static_assert(offsetof(Settings_Record, antialias) == 344);
static_assert(offsetof(Settings_Record, backdrop_setting) == 356);
static_assert(offsetof(Settings_Record, reserved_368) == 368);
static_assert(offsetof(Settings_Record, game_mode_2_enabled) == 372);
static_assert(offsetof(Settings_Record, music_folder) == 374);
static_assert(offsetof(Settings_Record, games_started) == 636);
static_assert(offsetof(Settings_Record, key_binding) == 640);
static_assert(offsetof(Settings_Record, joystick_button) == 688);
static_assert(offsetof(Settings_Record, mouse_button) == 1200);
static_assert(offsetof(Settings_Record, mouse_threshold_x) == 1232);
static_assert(offsetof(Settings_Record, game_mode) == 1240);
static_assert(offsetof(Settings_Record, file_version) == 1244);
static_assert(offsetof(Settings_Record, gamma) == 1504);
static_assert(offsetof(Settings_Record, brightness_current) == 1508);
static_assert(offsetof(Settings_Record, brightness) == 1512);
static_assert(offsetof(Settings_Record, control_devices) == 1516);
static_assert(offsetof(Settings_Record, joystick_number) == 1524);
static_assert(offsetof(Settings_Record, joystick_pov) == 1532);
static_assert(offsetof(Settings_Record, adapter_description) == 1548);
static_assert(offsetof(Settings_Record, device_identifier) == 1808);
static_assert(offsetof(Settings_Record, fullscreen_mode) == 1824);
static_assert(offsetof(Settings_Record, fullscreen_choice) == 1840);
static_assert(offsetof(Settings_Record, windowed_mode) == 1860);
static_assert(offsetof(Settings_Record, windowed_choice) == 1876);
static_assert(offsetof(Settings_Record, display_stored) == 1896);
static_assert(offsetof(Settings_Record, specular) == 1901);
static_assert(offsetof(Settings_Record, game_folder) == 1902);
static_assert(offsetof(Settings_Record, show_score) == 3594);
static_assert(offsetof(Settings_Record, frame_limit_mode) == 3595);
static_assert(offsetof(Settings_Record, first_game) == 3596);
static_assert(offsetof(Settings_Record, custom_music) == 3597);
static_assert(offsetof(Settings_Record, player_option) == 3612);
static_assert(offsetof(Settings_Record, window_width) == 3628);
static_assert(offsetof(Settings_Record, language) == 3636);
static_assert(offsetof(Settings_Record, joystick_dead_zone) == 3640);

// One spelling of the file name for every place that opens, writes or deletes it.
constexpr const char *SETTINGS_FILE_NAME = "Settings.DAT";
constexpr std::size_t SETTINGS_FILE_SIZE = sizeof(Settings_Record);
// Saving enciphers only the bytes up to here; the rest of the tail is written plain and carries
// no field. The tag that proves a file is one of ours sits at the start of that plain tail.
constexpr std::size_t SETTINGS_CIPHER_LENGTH = 3696;
constexpr std::size_t SETTINGS_TAG_OFFSET = 3696;
constexpr std::size_t SETTINGS_TAG_SIZE = 16;
static_assert(SETTINGS_TAG_OFFSET >= offsetof(Settings_Record, tail_3656));
static_assert(SETTINGS_TAG_OFFSET + SETTINGS_TAG_SIZE <= SETTINGS_FILE_SIZE);
// Paths are built as "%s<name>" with the game folder into 260-character buffers; the longest
// name added is the folder's marker file, so the folder itself stays well below that.
constexpr std::size_t SETTINGS_GAME_FOLDER_MAX = 200;
constexpr const char *SETTINGS_DEFAULT_GAME_FOLDER = "Classic\\";
constexpr const char *SETTINGS_GAME_FOLDER_MARKER = "Select Me To Change Game Folder.txt";

class Settings {
public:
  char file_name[260] = "Settings.DAT";
  Settings_Record record{};

  int Load();
  int Save();
  // Saves the game folder's hiscore file alone; Save calls it after the settings file.
  int Save_Hiscores();
  int Default(int reset_tables);
  // Brings every field into the range its readers index or divide with and NUL-terminates every
  // text; returns the number of fields it had to repair.
  int Validate();
  // A game folder that paths can safely be built from: relative, short enough, without "..",
  // ending in a backslash.
  static bool Is_Usable_Game_Folder(const char *folder);
};

extern Settings D3DSettings;

// Moves a file that could not be used to "<name>.bad", replacing an older one, so the next save
// does not overwrite what the player might still want to rescue. Returns 1 when it was moved.
int Keep_Aside_Bad_File(const char *game_path);
