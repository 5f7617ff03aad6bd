#include "shell/settings.h"

#include "frontend/hiscore.h"
#include "platform/cipher.h"
#include "platform/os.h"
#include "platform/window.h"
#include "shell/error_log.h"
#include "shell/file_key.h"
#include "shell/sage.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

Settings D3DSettings;

// The record is copied to and from the file as it lies in memory: every target we build for is
// little-endian, like the file.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::uint32_t kDefault_Keys[12] = {46, 45, 48, 47, 49, 57, 25, 44, 200, 208, 203, 205};
constexpr std::uint32_t kDefault_Joystick_Buttons[8] = {0, 1, 6, 7, 5, 3, 4, 2};

// What became of reading the settings file: Bad files are kept aside; a Failed decipher is no
// fault of the file, which stays where it is.
// Unreadable: something is there under the name that cannot be read (no permission, a folder): it is
// the player's, so it is neither moved nor written over.
enum class File_State { Loaded, Missing, Unreadable, Bad, Failed };

template <std::size_t N> void Set_Text(char (&field)[N], const char *text) { std::snprintf(field, N, "%s", text); }

// Repairs one field and says so in the log; the log line names the field so a player's report shows what was wrong,
// and the function that asked for the repair.
struct Repairs {
  int count = 0;

  void U32(const char *name, std::uint32_t &value, std::uint32_t low, std::uint32_t high, std::uint32_t fallback,
           const std::source_location caller = std::source_location::current()) {
    if (value >= low && value <= high) return;
    D3DError_Log.Log_Printf("%s - %s %lu out of range, now %lu", Function_Name(caller).text, name,
                            static_cast<unsigned long>(value), static_cast<unsigned long>(fallback));
    value = fallback;
    ++count;
  }
  void I32(const char *name, std::int32_t &value, std::int32_t low, std::int32_t high, std::int32_t fallback,
           const std::source_location caller = std::source_location::current()) {
    if (value >= low && value <= high) return;
    D3DError_Log.Log_Printf("%s - %s %ld out of range, now %ld", Function_Name(caller).text, name,
                            static_cast<long>(value), static_cast<long>(fallback));
    value = fallback;
    ++count;
  }
  void F32(const char *name, float &value, float low, float high, float fallback,
           const std::source_location caller = std::source_location::current()) {
    if (std::isfinite(value) && value >= low && value <= high) return;
    D3DError_Log.Log_Printf("%s - %s out of range, now %.2f", Function_Name(caller).text, name,
                            static_cast<double>(fallback));
    value = fallback;
    ++count;
  }
  void Flag(const char *name, std::uint8_t &value,
            const std::source_location caller = std::source_location::current()) {
    if (value <= 1) return;
    D3DError_Log.Log_Printf("%s - %s %d is not a flag, now 1", Function_Name(caller).text, name, value);
    value = 1;
    ++count;
  }
  template <std::size_t N>
  void Text(const char *name, char (&field)[N], const std::source_location caller = std::source_location::current()) {
    if (std::memchr(field, 0, N)) return;
    D3DError_Log.Log_Printf("%s - %s has no end, cut to %zu characters", Function_Name(caller).text, name, N - 1);
    field[N - 1] = 0;
    ++count;
  }
  template <std::size_t N> void Zero(std::uint8_t (&bytes)[N]) { std::memset(bytes, 0, N); }
};

std::string Hiscore_Path(const char *folder) { return std::string(folder) + HISCORE_FILE_NAME; }

// Reads, deciphers and checks the file into record; record is only written when the file is good.
File_State Read_Settings_File(const char *name, Settings_Record &record) {
  if (!Os_File_Exists(name)) return Os_Path_Exists(name) ? File_State::Unreadable : File_State::Missing;
  long long size = Os_File_Size(name);
  std::FILE *file = Os_Open(name, "rb");
  if (!file) {
    D3DError_Log.Error_Printf("Settings::Load() CreateFile OPEN READ FAILED");
    return File_State::Unreadable;
  }
  if (size != static_cast<long long>(SETTINGS_FILE_SIZE)) {
    D3DError_Log.Error_Printf("Settings::Load(): Invalid settings filesize %d should be %d", static_cast<int>(size),
                              static_cast<int>(SETTINGS_FILE_SIZE));
    std::fclose(file);
    return File_State::Bad;
  }
  // One byte more than the record, so a file that grew since its size was taken shows.
  unsigned char raw[SETTINGS_FILE_SIZE + 1];
  std::size_t read = std::fread(raw, 1, sizeof raw, file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    D3DError_Log.Error_Printf("Settings::Load() ReadFile FAILED");
    return File_State::Unreadable;
  }
  if (read != SETTINGS_FILE_SIZE) {
    D3DError_Log.Error_Printf("Load(): Invalid file read of %d bytes", static_cast<int>(read));
    return File_State::Bad;
  }
  // The tag was written plain after the enciphered part; deciphering the whole file turns the
  // tail into noise, so the tag is taken first.
  unsigned char stored_tag[SETTINGS_TAG_SIZE], tag[CIPHER_TAG_SIZE];
  std::memcpy(stored_tag, raw + SETTINGS_TAG_OFFSET, sizeof stored_tag);
  if (Cipher_Decipher(raw, SETTINGS_FILE_SIZE, kFile_Key) != 0 ||
      Cipher_Tag(raw, SETTINGS_CIPHER_LENGTH, kFile_Key, tag) != 0) {
    D3DError_Log.Error_Printf("Settings::Load - quesselDecrypt FAILED");
    return File_State::Failed;
  }
  if (!Cipher_Tags_Equal(stored_tag, tag)) {
    D3DError_Log.Error_Printf("%s - Corrupt settings file found, using defaults", Here().text);
    return File_State::Bad;
  }
  std::memcpy(&record, raw, SETTINGS_FILE_SIZE);
  return File_State::Loaded;
}

} // namespace

int Keep_Aside_Bad_File(const char *game_path) {
  std::string path = Os_Path(game_path);
  std::string bad = path + ".bad";
  std::error_code error;
  std::filesystem::rename(path, bad, error);
  if (error) {
    D3DError_Log.Error_Printf("Keep_Aside_Bad_File - could not move %s to %s: %s", path.c_str(), bad.c_str(),
                              error.message().c_str());
    return 0;
  }
  D3DError_Log.Log_Printf("Keep_Aside_Bad_File - %s kept as %s", path.c_str(), bad.c_str());
  const std::string shown = std::filesystem::path(path).filename().string();
  D3DError_Log.Notice_Printf("%s was damaged - it is kept as %s.bad", shown.c_str(), shown.c_str());
  return 1;
}

bool Settings::Is_Usable_Game_Folder(const char *folder) {
  if (!folder) return false;
  std::size_t length = strnlen(folder, SETTINGS_GAME_FOLDER_MAX + 1);
  if (length == 0 || length > SETTINGS_GAME_FOLDER_MAX) return false;
  if (folder[length - 1] != '\\' && folder[length - 1] != '/') return false;
  if (folder[0] == '\\' || folder[0] == '/') return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(folder[i]);
    // Control characters have no place in a folder name; ':' would be a drive or a URL on other systems.
    if (c < 0x20 || c == ':') return false;
    if (c == '\\' || c == '/') {
      if (i - start == 2 && folder[start] == '.' && folder[start + 1] == '.') return false;
      start = i + 1;
    }
  }
  return true;
}

int Settings::Default(int reset_tables) {
  TRACE_METHOD("Settings::Default");
  Settings_Record &r = record;
  // Zeroing first gives the pad bytes and the reserved tail a defined value in the file. The file
  // version is not a setting, and the game counters and unlocked modes go only with the tables.
  char version[sizeof r.file_version];
  std::memcpy(version, r.file_version, sizeof version);
  const std::uint32_t games_started = r.games_started;
  const std::uint8_t mode_2 = r.game_mode_2_enabled, mode_1 = r.game_mode_1_enabled;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.file_version, version, sizeof version);
  r.file_version[sizeof r.file_version - 1] = 0;
  if (!reset_tables) {
    r.games_started = games_started;
    r.game_mode_2_enabled = mode_2;
    r.game_mode_1_enabled = mode_1;
  }
  r.reserved_0 = 8;
  r.particles = 600;
  r.reserved_20 = 2;
  r.reserved_24 = 135;
  r.explosion_particles = 1500;
  r.mouse_control = 1;
  Set_Text(r.default_hiscore_name, "ZORUN");
  // Opening the web browser on the way out is the player's choice to make, never a surprise.
  r.world_hiscores_on_exit = 0;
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
  Set_Text(r.music_folder, "Music\\");
  std::memcpy(r.key_binding, kDefault_Keys, sizeof kDefault_Keys);
  for (auto &stick : r.joystick_button)
    std::memcpy(stick, kDefault_Joystick_Buttons, sizeof kDefault_Joystick_Buttons);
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
  for (auto &pov : r.joystick_pov)
    pov = -1;
  Set_Text(r.adapter_description, "ADAPTER UNKNOWN");
  r.reserved_1897[0] = r.reserved_1897[1] = r.reserved_1897[2] = 1;
  r.specular = 1;
  Set_Text(r.game_folder, SETTINGS_DEFAULT_GAME_FOLDER);
  r.show_score = 1;
  r.first_game = 1;
  r.player_option[0] = r.player_option[1] = 1;
  int width = 800, height = 600, refresh = 0, bits = 0;
  if (Win_Get_Desktop_Mode(width, height, refresh, bits)) {
    width = width < 800 ? width : 800;
    height = height < 600 ? height : 600;
  } else {
    width = 800;
    height = 600;
  }
  r.window_width = static_cast<std::uint32_t>(width);
  r.window_height = static_cast<std::uint32_t>(height);
  for (auto &dead : r.joystick_dead_zone)
    dead = 15;
  if (reset_tables && !D3DHiscore.Reset_Table()) {
    D3DError_Log.Error_Printf("Settings::Default - Reset Table FAILED");
    return 0;
  }
  r.display_stored = 0;
  return 1;
}

int Settings::Validate() {
  Settings_Record &r = record;
  Repairs fix;
  fix.U32("particles", r.particles, 0, 5000, 600);
  fix.U32("extra_stars", r.extra_stars, 0, 400, 0);
  fix.U32("extra_debris", r.extra_debris, 0, 2000, 0);
  fix.U32("extra_asteroids", r.extra_asteroids, 0, 200, 0);
  fix.U32("explosion_particles", r.explosion_particles, 10, 5000, 1500);
  fix.U32("sun_scale", r.sun_scale, 0, 10000, 1000);
  fix.U32("music_volume", r.music_volume, 0, 255, 255);
  fix.U32("effects_volume", r.effects_volume, 0, 255, 100);
  fix.U32("mouse_threshold_x", r.mouse_threshold_x, 0, 5, 2);
  fix.U32("mouse_threshold_y", r.mouse_threshold_y, 0, 5, 2);
  fix.U32("game_mode", r.game_mode, 0, 2, 0);
  fix.U32("gamma", r.gamma, 0, 255, 128);
  fix.U32("control_devices", r.control_devices, 0, 3, 3);
  fix.U32("control_devices_game", r.control_devices_game, 0, 3, 3);
  fix.U32("joystick_number", r.joystick_number, 0, 3, 0);
  fix.U32("joystick_number_game", r.joystick_number_game, 0, 3, 0);
  fix.U32("language", r.language, 0, 4, 0);
  for (auto &dead : r.joystick_dead_zone)
    fix.U32("joystick_dead_zone", dead, 0, 100, 15);
  // Key codes index the 256-byte keyboard state, button numbers the device's button arrays.
  for (int slot = 0; slot < 12; ++slot)
    fix.U32("key_binding", r.key_binding[slot], 0, 255, kDefault_Keys[slot]);
  for (auto &stick : r.joystick_button)
    for (int slot = 0; slot < 32; ++slot)
      fix.U32("joystick_button", stick[slot], 0, 31, slot < 8 ? kDefault_Joystick_Buttons[slot] : 0);
  for (auto &button : r.mouse_button)
    fix.U32("mouse_button", button, 0, 7, 0);
  for (auto &pov : r.joystick_pov)
    fix.I32("joystick_pov", pov, -1, 3, -1);
  fix.F32("render_distance", r.render_distance, 50.0f, 750.0f, 150.0f);
  fix.F32("brightness", r.brightness, 0.5f, 1.0f, 1.0f);
  fix.F32("brightness_current", r.brightness_current, 0.0f, 1.0f, 1.0f);
  fix.Flag("mouse_control", r.mouse_control);
  fix.Flag("world_hiscores_on_exit", r.world_hiscores_on_exit);
  fix.Flag("lighting", r.lighting);
  fix.Flag("brick_lights", r.brick_lights);
  fix.Flag("sun_colour_transitions", r.sun_colour_transitions);
  fix.Flag("shadows", r.shadows);
  fix.Flag("shiny_ship", r.shiny_ship);
  fix.Flag("two_players", r.two_players);
  fix.Flag("start_fullscreen", r.start_fullscreen);
  fix.Flag("music_on", r.music_on);
  fix.Flag("antialias", r.antialias);
  fix.Flag("game_mode_2_enabled", r.game_mode_2_enabled);
  fix.Flag("game_mode_1_enabled", r.game_mode_1_enabled);
  fix.Flag("display_stored", r.display_stored);
  fix.Flag("specular", r.specular);
  fix.Flag("show_score", r.show_score);
  fix.Flag("frame_limit_mode", r.frame_limit_mode);
  fix.Flag("first_game", r.first_game);
  fix.Flag("custom_music", r.custom_music);
  fix.Text("default_hiscore_name", r.default_hiscore_name);
  fix.Text("music_folder", r.music_folder);
  fix.Text("file_version", r.file_version);
  fix.Text("adapter_description", r.adapter_description);
  fix.Text("game_folder", r.game_folder);
  // The name is offered as a hiscore name, which holds at most 21 characters.
  if (std::strlen(r.default_hiscore_name) > 21) {
    D3DError_Log.Log_Printf("Settings::Validate - default_hiscore_name too long, cut to 21 characters");
    r.default_hiscore_name[21] = 0;
    ++fix.count;
  }
  if (!Is_Usable_Game_Folder(r.game_folder)) {
    D3DError_Log.Log_Printf("Settings::Validate - game_folder %s not usable, reverting to classic", r.game_folder);
    Set_Text(r.game_folder, SETTINGS_DEFAULT_GAME_FOLDER);
    ++fix.count;
  }
  fix.Zero(r.gap_3598);
  fix.Zero(r.tail_3656);
  r.pad_295 = 0;
  fix.Zero(r.pad_314);
  fix.Zero(r.pad_333);
  fix.Zero(r.pad_345);
  return fix.count;
}

int Settings::Load() {
  TRACE_METHOD("Settings::Load");
  // A save cut off by a crash leaves its temporary file; the real file beside it is whole.
  if (Os_Remove_Stale_Temp(file_name)) D3DError_Log.Log_Printf("Settings::Load - removed a stale %s.tmp", file_name);
  File_State state = Read_Settings_File(file_name, record);
  int result = 1;
  if (state != File_State::Loaded) {
    // Whatever went wrong, the game starts from the defaults and still loads the folder's real
    // hiscore file below, so that the save at exit cannot put empty tables over it.
    if (state == File_State::Bad) Keep_Aside_Bad_File(file_name);
    if (!Default(1)) {
      D3DError_Log.Error_Printf("Settings::Load - Default FAILED");
      return 0;
    }
    if (state == File_State::Missing)
      D3DError_Log.Log_Printf("Settings::Load R3AVuzi.File_Exists %s FAILED", file_name);
    else if (state == File_State::Unreadable)
      D3DError_Log.Log_Printf("Settings::Load - %s is there but cannot be read: it is kept as it is and this run "
                              "uses the default settings",
                              file_name);
    else
      result = 0;
  }
  Validate();

  std::string marker = std::string(record.game_folder) + SETTINGS_GAME_FOLDER_MARKER;
  if (!Os_File_Exists(marker.c_str())) {
    D3DError_Log.Log_Printf("Settings::Load = R3AVuzi.File_Exists(%s) FAILED, reverting to classic", marker.c_str());
    Set_Text(record.game_folder, SETTINGS_DEFAULT_GAME_FOLDER);
  }

  if (Os_Remove_Stale_Temp(Hiscore_Path(record.game_folder).c_str()))
    D3DError_Log.Log_Printf("Settings::Load - removed a stale %s.tmp", Hiscore_Path(record.game_folder).c_str());
  if (!D3DHiscore.Load(Hiscore_Path(record.game_folder).c_str())) {
    D3DError_Log.Error_Printf("Settings::Load - D3DHiscore.Load FAILED");
    result = 0;
  }

  if (!R3AVuzi.Get_File_Version("Zorun.exe", 2, "040904B0", record.file_version,
                                static_cast<int>(sizeof record.file_version))) {
    D3DError_Log.Error_Printf("Settings::Load - R3AVuzi.Get_File_Version FAILED");
    Set_Text(record.file_version, "Zorun");
  }
  return result;
}

int Settings::Save() {
  TRACE_METHOD("Settings::Save");
  record.reserved_368 = 0;
  std::memset(record.tail_3656, 0, sizeof record.tail_3656);
  int result = 1;

  // The live record stays plain whatever happens below; only the copy is enciphered.
  unsigned char image[SETTINGS_FILE_SIZE];
  std::memcpy(image, &record, sizeof image);
  if (Cipher_Tag(image, SETTINGS_CIPHER_LENGTH, kFile_Key, image + SETTINGS_TAG_OFFSET) != 0 ||
      Cipher_Encipher(image, SETTINGS_CIPHER_LENGTH, kFile_Key) != 0) {
    D3DError_Log.Error_Printf("Settings::Save - quesselEncrypt FAILED");
    result = 0;
  } else if (Os_Path_Exists(file_name) && !Os_File_Exists(file_name)) {
    // The player's file could not be read: writing over it would lose it for good.
    D3DError_Log.Error_Printf("Settings::Save - %s cannot be read, so it was kept as it is: this run's settings "
                              "are not saved",
                              file_name);
  } else if (!Os_Write_File_Atomic(file_name, image, sizeof image)) {
    D3DError_Log.Error_Printf("Save CreateFile FILE FAILED");
    result = 0;
  }

  // The session's scores are saved even when the settings could not be.
  if (!Save_Hiscores()) result = 0;
  return result;
}

int Settings::Save_Hiscores() {
  std::error_code error;
  if (!std::filesystem::is_directory(Os_Path(record.game_folder), error)) {
    // Without its folder there were no levels to play, so there are no scores to keep.
    D3DError_Log.Log_Printf("%s - game folder %s not found, hiscore file not written", Here().text, record.game_folder);
    return 1;
  }
  const std::string path = Hiscore_Path(record.game_folder);
  if (Os_Path_Exists(path.c_str()) && !Os_File_Exists(path.c_str())) {
    D3DError_Log.Error_Printf("%s - %s cannot be read, so it was kept as it is: this run's scores are not saved",
                              Here().text, path.c_str());
    return 1;
  }
  if (!D3DHiscore.Export(path.c_str())) {
    D3DError_Log.Error_Printf("Settings::Export - D3DHiscore.Save FAILED");
    return 0;
  }
  return 1;
}
