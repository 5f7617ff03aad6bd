/*
 * Builds the menu bar from a flat table, shows the dialogs behind it and carries out the commands
 * that menu items and hot keys send. A clicked item posts its id; Command switches on that id and
 * changes a setting, calls another module, or sets dialog and dialog_requested_, which
 * Draw_Dialogs picks up when it next runs. The file chooser and the notice hand their result on
 * through a stored callback, run after the dialog has been closed. Several commands are held back
 * by a gate in D3DGlobals: a command that runs sets its gate to 0 and does nothing while it stays
 * 0. Handlers return 1 to carry on and 0 after a failure.
 */
#include "app/menu.h"

#include "effects/stars.h"
#include "frontend/credits.h"
#include "frontend/hiscore.h"
#include "frontend/loops.h"
#include "frontend/music.h"
#include "frontend/options.h"
#include "frontend/pause.h"
#include "frontend/reset.h"
#include "graphics/mesh.h"
#include "graphics/text.h"
#include "platform/os.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "player/player.h"
#include "shell/d3dapp.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/language.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/autoplay.h"
#include "world/map.h"
#include "world/zones.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

Menu D3DMenu;

// The table is flat, and nesting comes from the pairing of MENU_POPUP with MENU_POPUP_END, as
// Advanced sits inside Settings. Draw_Menu_Bar counts depth by these marks, so a popup added
// without its end would upset every entry after it. The member pointer names the settings flag
// that puts a check mark on the item; null means no mark.
const Menu_Entry kMain_Menu[] = {
    {MENU_POPUP, 0, "F&ile", nullptr, nullptr, true},
    {MENU_ITEM, IDM_ABOUT, "&About...", nullptr, nullptr, true},
    {MENU_ITEM, IDM_SELECT_GAME_FOLDER, "Select &Game Folder", nullptr, nullptr, true},
    {MENU_ITEM, IDM_CHANGEDEVICE, "Configure &Display", nullptr, nullptr, true},
    {MENU_ITEM, IDM_POST_SCORE, "&Post #1 Score To Net", nullptr, nullptr, true},
    {MENU_SEPARATOR, 0, nullptr, nullptr, nullptr, true},
    {MENU_ITEM, IDM_EXIT, "E&xit", "Shift + ESC", nullptr, true},
    {MENU_ITEM, IDM_EXPORT_HISCORES, "&Export Hiscore Table", nullptr, nullptr, false},
    {MENU_ITEM, IDM_IMPORT_HISCORES, "&Import Hiscore Table", nullptr, nullptr, false},
    {MENU_POPUP_END, 0, nullptr, nullptr, nullptr, true},
    {MENU_POPUP, 0, "&Settings", nullptr, nullptr, true},
    {MENU_ITEM, IDM_MUSIC, "Music &On/Off", "F1", &Settings_Record::music_on, true},
    {MENU_ITEM, IDM_FRAME_RATE, "&Frame Rate", "F2", nullptr, true},
    // The item sends what its key sends: a shadows item that did nothing would be a dead end.
    {MENU_ITEM, IDM_SHADOWS, "Shadows", "F3", &Settings_Record::shadows, true},
    {MENU_ITEM, IDM_OPTIONS, "Configuration Options", "F4", nullptr, true},
    {MENU_SEPARATOR, 0, nullptr, nullptr, nullptr, true},
    {MENU_ITEM, IDM_HISCORE_NAME, "Default Hiscore Name", nullptr, nullptr, true},
    {MENU_ITEM, IDM_WORLD_HISCORES_ON_EXIT, "World Hiscores on Exit", nullptr, &Settings_Record::world_hiscores_on_exit,
     true},
    {MENU_SEPARATOR, 0, nullptr, nullptr, nullptr, true},
    {MENU_ITEM, IDM_START_FULLSCREEN, "&Start In Fullscreen Mode", nullptr, &Settings_Record::start_fullscreen, true},
    {MENU_ITEM, IDM_MOUSE_CONTROL, "Mouse Control", nullptr, &Settings_Record::mouse_control, true},
    {MENU_ITEM, IDM_SHINY_SHIP, "Shiny Ship", "F5", &Settings_Record::shiny_ship, true},
    {MENU_POPUP, 0, "Advanced", nullptr, nullptr, true},
    {MENU_ITEM, IDM_UNPACK_MESH, "Unpack Mesh ", nullptr, nullptr, true},
    {MENU_ITEM, IDM_PACK_MESH, "Pack Mesh ", nullptr, nullptr, true},
    {MENU_SEPARATOR, 0, nullptr, nullptr, nullptr, true},
    {MENU_NOTE, 40137, "These settings are only for designers", nullptr, nullptr, false},
    {MENU_NOTE, 40138, "of custom zones who also want to ", nullptr, nullptr, false},
    {MENU_NOTE, 40139, "include their own .X mesh files", nullptr, nullptr, false},
    {MENU_POPUP_END, 0, nullptr, nullptr, nullptr, true},
    {MENU_POPUP, 0, "Custom Music", nullptr, nullptr, true},
    {MENU_ITEM, IDM_SELECT_MUSIC, "Select music folder", nullptr, nullptr, true},
    {MENU_ITEM, IDM_SHUFFLE_MUSIC, "Shuffle Music ", "NUMPAD 0", nullptr, true},
    {MENU_ITEM, IDM_CURRENT_TRACK, "Current Track", "NUMPAD .", nullptr, true},
    {MENU_ITEM, IDM_CUSTOM_MUSIC, "Play Custom Music", "F6", &Settings_Record::custom_music, true},
    {MENU_POPUP_END, 0, nullptr, nullptr, nullptr, true},
    {MENU_POPUP_END, 0, nullptr, nullptr, nullptr, true},
};
const int kMain_Menu_Count = static_cast<int>(std::size(kMain_Menu));

namespace {

// Each row ties a command to its dialog title and to the range that Value_Dialog::Set clamps to.
// Value_Dialog::Open searches this table, so a new value command needs a row here as well as a
// case in Value_Dialog_Setting and in Value_Dialog::Ok.
constexpr Value_Dialog_Kind kValue_Dialogs[] = {
    {IDM_PARTICLES, "NUM_PARTICLES_BOX", 0, 5000, 600},
    {IDM_STARS, "NUM_STARS_BOX", 0, 400, 200},
    {IDM_RENDER_DISTANCE, "RENDER_DISTANCE_BOX", 50, 750, 150},
    {IDM_ASTEROIDS, "NUM_ASTEROIDS_BOX", 1, 200, 5},
    {IDM_EXPLOSION_PARTICLES, "NUM_EXPLOSION_PARTICLES_BOX", 10, 5000, 1500},
    {IDM_EXPLOSION_PARTICLES_2, "NUM_EXPLOSION_PARTICLES_BOX", 10, 5000, 1500},
    {IDM_DEBRIS, "NUM_DEBRIS_BOX", 0, 2000, 100},
};

struct File_Kind {
  const char *filter;    // the list's caption
  const char *extension; // lower case, without the dot; null: every file
};
// Callers pick a row by its index: hiscore import and export use 1 (DAT), the music folder uses 4
// (MP3) and the game folder uses 6 (all files). Reordering the rows would silently change what
// those choosers list.
constexpr File_Kind kFile_Kinds[] = {
    {"All Files (*.*)", nullptr},    {"Data Files (*.DAT)", "dat"}, {"ASCII Files (*.ASC)", "asc"},
    {"Bitmap Files (*.BMP)", "bmp"}, {"MP3 Files (*.MP3)", "mp3"},  {"WMA Files (*.WMA)", "wma"},
    {"All Files (*.*)", nullptr},
};

constexpr const char *kName_Dialog_Title = "Default Hiscore Name";
constexpr const char *kValue_Dialog_Title = "Setting";
constexpr const char *kAbout_Title = "About Zorun";
constexpr const char *kNotice_Title = "Notice";

// A new count of stars takes effect at once: the sky is emptied and filled again.
void Refill_Stars() {
  // The emptying must come first, or the new stars would be added to those already queued. A
  // failed refill is logged and the game goes on.
  D3DStars.Dequeue_All_Stars();
  if (!D3DStars.Enqueue_All_Stars()) D3DError_Log.Error_Printf("Menu - D3DStars.Enqueue_All_Stars FAILED");
}

// The caption without its mnemonic marks.
std::string Caption(const char *text) {
  // "F&ile" comes out as "File". Every ampersand is dropped, doubled ones too, so a caption cannot
  // show a literal one.
  std::string out;
  for (const char *p = text; *p; ++p)
    if (*p != '&') out += *p;
  return out;
}

// Compares from the tail's first character, so "SCORES.DAT" ends with ".dat". The length test must
// come first, because text.size() - tail.size() would wrap round for a text shorter than the tail.
bool Ends_With_No_Case(const std::string &text, const std::string &tail) {
  if (tail.size() > text.size()) return false;
  // std::tolower is undefined for negative values other than EOF, so each char goes through
  // unsigned char first; a name with accented bytes would otherwise be a problem where char is
  // signed.
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) !=
        std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

} // namespace

// Writes name_out and returns 1 only for a name that passes both tests. A refusal returns 0, sets
// the hint that Draw_Name_Dialog prints, empties the field and leaves name_out as it was.
int Hiscore_Name_Dialog::Submit(char name_out[], std::size_t name_size) {
  std::size_t length = std::strlen(typed);
  // Upper case comes before the letter test, which accepts only A to Z: "zorun" becomes "ZORUN"
  // and passes, while "ACE 1" is refused at the space.
  for (std::size_t i = 0; i < length; ++i)
    typed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[i])));
  if (length < 1 || length > 17) {
    hint = "A name must be 1 to 17 letters long";
    typed[0] = 0;
    return 0;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (typed[i] < 'A' || typed[i] > 'Z') {
      hint = "Please use only the letters A to Z";
      typed[0] = 0;
      return 0;
    }
  }
  std::snprintf(name_out, name_size, "%s", typed);
  return 1;
}

// Gives the stored setting as the whole number the dialog works with. The render distance is a
// float in the record and loses its fraction here, so 150.5 would open as 150. An unknown command
// gives 0.
int Value_Dialog_Setting(int command) {
  const Settings_Record &s = D3DSettings.record;
  switch (command) {
  case IDM_PARTICLES: return static_cast<int>(s.particles);
  case IDM_STARS: return static_cast<int>(s.extra_stars);
  case IDM_RENDER_DISTANCE: return static_cast<int>(s.render_distance);
  case IDM_ASTEROIDS: return static_cast<int>(s.extra_asteroids);
  case IDM_EXPLOSION_PARTICLES:
  case IDM_EXPLOSION_PARTICLES_2: return static_cast<int>(s.explosion_particles);
  case IDM_DEBRIS: return static_cast<int>(s.extra_debris);
  default: return 0;
  }
}

// Returns false with kind left null when the command has no row. Menu::Command relies on this in
// its default case to tell value commands from ids it does not handle itself.
bool Value_Dialog::Open(int command) {
  kind = nullptr;
  for (const Value_Dialog_Kind &k : kValue_Dialogs)
    if (k.command == command) kind = &k;
  if (!kind) return false;
  value = Value_Dialog_Setting(command);
  Set(value); // a stored value outside the range shows at its nearest end
  return true;
}

// The sum goes through Set, so a step past an end has no effect: the stars dialog at 400 stays at
// 400 when stepped by 1.
void Value_Dialog::Step(int delta) { Set(value + delta); }

// Keeps value between the row's minimum and maximum, which Ok counts on. For debris, -5 becomes 0
// and 2500 becomes 2000.
void Value_Dialog::Set(int v) {
  if (!kind) return;
  value = std::clamp(v, kind->minimum, kind->maximum);
}

// The settings record changes here and not before, so leaving the dialog with Cancel needs no
// undo.
void Value_Dialog::Ok() {
  if (!kind) return;
  Settings_Record &s = D3DSettings.record;
  // The conversion to unsigned keeps the number as it is, because no range in kValue_Dialogs goes
  // below 0.
  auto v = static_cast<std::uint32_t>(value);
  switch (kind->command) {
  case IDM_PARTICLES: s.particles = v; break;
  // The count is stored before the sky is refilled, so that the refill happens with the new
  // setting in place.
  case IDM_STARS:
    s.extra_stars = v;
    Refill_Stars();
    break;
  case IDM_RENDER_DISTANCE:
    s.render_distance = static_cast<float>(value);
    D3DGlobals.far_plane = s.render_distance;
    D3DGlobals.near_plane = s.render_distance * 0.5f;
    break;
  case IDM_ASTEROIDS: s.extra_asteroids = v; break;
  case IDM_EXPLOSION_PARTICLES:
  case IDM_EXPLOSION_PARTICLES_2: s.explosion_particles = v; break;
  case IDM_DEBRIS: s.extra_debris = v; break;
  default: break;
  }
}

// Moves the chooser to a folder and rebuilds its lists. An empty path means the current folder,
// and a path that cannot be resolved or is no folder falls back to it too. The name field is left
// alone, so a typed name survives a change of folder.
void File_Chooser::Open_Folder(const std::string &path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path.empty() ? "." : path, ec);
  // The list asks for the parent by adding ".." to the folder, and this resolves it:
  // "/games/zorun/.." becomes "/games". Without it the shown path would grow with each step up.
  p = std::filesystem::weakly_canonical(p, ec);
  if (ec || !std::filesystem::is_directory(p, ec)) p = std::filesystem::current_path(ec);
  folder = p.string();
  // Accept joins folder and name directly, so the folder must end in a slash. The root is already
  // "/" and gets no second one.
  if (folder.empty() || folder.back() != '/') folder += '/';
  folders.clear();
  files.clear();
  error.clear();
  // A confirmation given for a file in the last folder must not carry over to one of the same name
  // in this folder.
  confirm_overwrite = false;
  // The calls that take an error code report trouble through ec instead of throwing. A folder that
  // cannot be read ends the loop and leaves the lists with what was found up to then.
  for (std::filesystem::directory_iterator it(p, std::filesystem::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string leaf = it->path().filename().string();
    if (leaf.empty() || leaf[0] == '.') continue;
    // Each entry has its own error code: with the shared ec, one entry whose type cannot be read
    // would end the whole listing.
    std::error_code kind_ec;
    if (it->is_directory(kind_ec))
      folders.push_back(leaf);
    else if (Matches(leaf))
      files.push_back(leaf);
  }
  // A directory iterator gives its entries in no set order. The sort compares bytes, so capitals
  // come before small letters.
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
}

// The dot is part of the tail compared, so with the DAT filter "HISCORE.DAT" matches and "mydat"
// does not. A kind outside the table matches every file, as a null extension does.
bool File_Chooser::Matches(const std::string &file_name) const {
  const char *extension =
      kind >= 0 && kind < static_cast<int>(std::size(kFile_Kinds)) ? kFile_Kinds[kind].extension : nullptr;
  return !extension || Ends_With_No_Case(file_name, std::string(".") + extension);
}

// Checks the name in the field when OK is pressed. It writes path only when it returns true;
// otherwise error holds the line that the dialog shows under the field.
bool File_Chooser::Accept(std::string &path) {
  error.clear();
  // A slash in the name is refused, so the result lies directly in the folder on show and cannot
  // lead to another one.
  if (name.empty() || name.find('/') != std::string::npos) {
    error = "Choose a file.";
    return false;
  }
  std::string full = folder + name;
  std::error_code ec;
  bool exists = std::filesystem::is_regular_file(full, ec);
  if (!save && !exists) {
    // A new empty file is of no use to any of the commands that open one.
    error = "That file does not exist.";
    return false;
  }
  // Saving over a file takes two presses of OK: the first sets confirm_overwrite and fails, the
  // second finds it set and goes through. Editing the name, picking an entry or changing folder
  // clears the flag, so the second press counts for the same file only.
  if (save && exists && !confirm_overwrite) {
    confirm_overwrite = true;
    error = "The file exists. Choose OK again to replace it.";
    return false;
  }
  path = full;
  return true;
}

// The game over stretch counts as a game in progress; only attract play outside it gives false.
bool Menu::Game_Running() const { return Game_State::Game_Over() || !Game_State::Attract_Play(); }

// True when the front end is idle: attract play is on, and no option page, hiscore name entry or
// key capture is in the way. Commands that replace what is on the screen ask this first.
bool Menu::Menu_Allowed() const {
  return !Game_State::Game_Over() && Game_State::Attract_Play() && !D3DOptions.open && !D3DHiscore.name_entry_active &&
         !D3DOptions.capturing_key;
}

// Shows a line on the screen. If that fails, it logs the caller's text, asks the window to close
// and returns 0, so callers can pass the result straight back.
int Menu::Message_Text(const char *text, const char *failure) {
  if (!display_message(text, 3.0f)) {
    D3DError_Log.Error_Printf("%s", failure);
    Win_Post_Close();
    return 0;
  }
  return 1;
}

int Menu::Message(int string_id, const char *failure) {
  // A string id without text gives null, which is turned into an empty message.
  const char *text = D3DString.Get(string_id);
  return Message_Text(text ? text : "", failure);
}

// The other flags need no copy for the menu's sake, because Draw_Menu_Bar reads its check marks
// straight from the settings record on each draw. Code that changes the shadows setting must call
// this to bring the global flag into line.
void Menu::Update_Menu_Items() { D3DGlobals.shadows = D3DSettings.record.shadows; }

// Does nothing, and still returns 1, when the front end is busy or the gate is closed.
// Game_Folder_Chosen also ends with this call, so a closed gate there means that no table appears
// after the change of folder.
int Menu::Show_Hiscore_Tail() {
  if (!Menu_Allowed() || !D3DGlobals.gate_hiscores) return 1;
  D3DGlobals.gate_hiscores = 0;
  // Pressed again over a table, the next table shows: local, world, this month.
  const int mode = D3DHiscore.Table_Showing() ? Hiscore::Next_Table_Mode(D3DHiscore.table_mode, 1) : HISCORE_LOCAL;
  if (!D3DReset.Refresh_Hiscore_Display(mode)) {
    D3DError_Log.Error_Printf("MENU_SHOW_HISCORES - D3DHiscore.Display FAILED");
    Win_Post_Close();
    return 0;
  }
  return 1;
}

// Only sets the chooser up and returns; chosen runs in a later Draw_Dialogs, once the player has
// accepted a file. Callbacks must therefore not hold references to a caller's locals.
void Menu::Open_File_Chooser(const char *title, int kind, bool save, const char *start_folder,
                             std::function<void(const std::string &)> chosen) {
  // Starting from a fresh chooser drops the name, error and confirmation of the last use. The kind
  // must be set before Open_Folder, which filters the files by it.
  file_chooser = File_Chooser{};
  file_chooser.title = title;
  file_chooser.kind = kind;
  file_chooser.save = save;
  file_chooser.chosen = std::move(chosen);
  file_chooser.Open_Folder(start_folder ? Os_Path(start_folder) : std::string("."));
  dialog = FILE;
  dialog_requested_ = true;
}

// Puts up a box with one OK button and keeps done for when it is pressed. Callers should return
// straight after this call, because done may run later or may already have run by the time it
// returns.
void Menu::Show_Notice(const char *title, const char *text, std::function<void()> done) {
  notice_title = title;
  notice_text = text;
  notice_done = std::move(done);
  dialog = NOTICE;
  dialog_requested_ = true;
  if (Os_Unattended()) {
    // Nobody will press OK: the notice goes to the log and the work after it runs at once.
    D3DError_Log.Log_Printf("%s: %s", title, text);
    dialog = NONE;
    dialog_requested_ = false;
    if (notice_done) notice_done();
    notice_done = nullptr;
  }
}

// Nothing changes until a file is picked. The chooser cannot return a folder, so it lists all
// files and Game_Folder_Chosen takes the folder from the chosen one.
int Menu::Select_Game_Folder() {
  if (Game_Running())
    return Message_Text("YOU CAN'T CHANGE FOLDERS DURING A GAME",
                        "MENU_FILE_SELECT_GAME_FOLDER - Display_Generic_Message FAILED");
  Open_File_Chooser("Select Game Folder: Choose Any File In It", 6, false, D3DSettings.record.game_folder,
                    [this](const std::string &path) { Game_Folder_Chosen(path); });
  return 1;
}

// The order matters: check the folder, save the scores to the old one, switch the name, then load
// from the new one. Each return before the switch leaves the game folder unchanged.
void Menu::Game_Folder_Chosen(const std::string &path) {
  Settings_Record &s = D3DSettings.record;
  // Only the chosen file's folder name is kept, and game folders live in the program folder: a
  // folder elsewhere, or one without the marker file, would leave the game without its levels.
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::string leaf = parent.filename().string();
  // For "/games/zorun/classic/readme.txt" the leaf is "classic" and the candidate is "classic\".
  // The marker file is looked for by that relative name.
  std::string candidate = leaf + "\\";
  std::string marker = candidate + SETTINGS_GAME_FOLDER_MARKER;
  // A candidate as long as the buffer is refused too, since the ending zero needs a place; the
  // copy further down would otherwise cut off the separator.
  if (leaf.empty() || candidate.size() >= sizeof s.game_folder || !Os_File_Exists(marker.c_str())) {
    D3DError_Log.Log_Printf("MENU_FILE_SELECT_GAME_FOLDER - INVALID folder %s", parent.string().c_str());
    Message_Text("NOT A GAME FOLDER", "MENU_FILE_SELECT_GAME_FOLDER - Display_Generic_Message FAILED");
    return;
  }
  // Asked before the folder name changes and again after it. A yes to either question leads to the
  // mesh reload, so that models from the old folder do not stay in use.
  bool old_meshes = D3DMesh.Dat_File_Exists();
  // "highscore.dat" takes 13 characters and the ending zero one more, so the 16 extra bytes hold
  // it behind the longest folder name.
  char file[sizeof D3DSettings.record.game_folder + 16];
  std::snprintf(file, sizeof file, "%shighscore.dat", s.game_folder);
  if (!D3DHiscore.Export(file)) {
    D3DError_Log.Error_Printf("MENU_FILE_SELECT_GAME_FOLDER - D3DHiscore.Save FAILED");
    Win_Post_Close();
    return;
  }
  std::snprintf(s.game_folder, sizeof s.game_folder, "%s", candidate.c_str());
  D3DError_Log.Log_Printf("GAME FOLDER changed to %s", s.game_folder);
  // Runs at once, or from the notice's OK many frames later. For that reason it captures just this
  // and reads the folder from the settings record again.
  auto finish = [this]() {
    // The level in play comes again from the new folder's own level files, and the player module's two
    // countdowns (game over, fuel warning) start from nothing.
    D3DMap.count_maps = 1;
    D3DPlayer.game_over_timer = D3DPlayer.fuel_warning_timer = 0.0f;
    if (!D3DZones.New(D3DMap.map_number)) {
      D3DError_Log.Error_Printf("MENU_FILE_SELECT_GAME_FOLDER - D3DZones.New FAILED");
      Win_Post_Close();
      return;
    }
    char name[sizeof D3DSettings.record.game_folder + 16];
    std::snprintf(name, sizeof name, "%shighscore.dat", D3DSettings.record.game_folder);
    if (!D3DHiscore.Load(name)) {
      D3DError_Log.Error_Printf("MENU_FILE_SELECT_GAME_FOLDER - D3DHiscore.Load FAILED");
      Win_Post_Close();
      return;
    }
    Show_Hiscore_Tail();
  };
  if (old_meshes || D3DMesh.Dat_File_Exists()) {
    const char *text = D3DString.Get(128);
    Show_Notice("New Mesh Detected", text ? text : "", [finish]() {
      D3DError_Log.Log_Printf("MENU_FILE_SELECT_GAME_FOLDER - Reloading all mesh");
      // Without a device there is nothing to reload the models on, so the step is skipped. A
      // failed reload is only logged and the rest still runs, while the failures after it close
      // the window.
      if (g_app && g_app->device && !D3DMesh.Reset(g_app->device))
        D3DError_Log.Error_Printf("MENU_FILE_SELECT_GAME_FOLDER - D3DMesh.Reset FAILED");
      if (!D3DReset.Clear_Level()) {
        D3DError_Log.Error_Printf("MENU_FILE_SELECT_GAME_FOLDER - D3DReset.Clear_Level FAILED");
        Win_Post_Close();
        return;
      }
      D3DText.Dequeue_All_Texts();
      // Both ships start afresh on the new models, and attract play takes the first one.
      if (!D3DPlayer.Reset(1) || !D3DAutoplay.Start_Play()) {
        D3DError_Log.Error_Printf("MENU_FILE_SELECT_GAME_FOLDER - D3DPlayer.Reset FAILED");
        Win_Post_Close();
        return;
      }
      // Attract play needs one ship, so the second is taken out of play after the reset.
      D3DPlayer.players[1].active = 0;
      finish();
    });
    return;
  }
  // No mesh file before or after the switch: the models stay and the level is loaded without a
  // notice.
  finish();
}

// Returns 1 without a change when there is no sound or the gate is closed. Custom music is paused
// and not stopped when music goes off, so that switching it on again can resume it.
int Menu::Toggle_Music(bool sound) {
  Settings_Record &s = D3DSettings.record;
  Globals &g = D3DGlobals;
  if (!sound || !g.gate_music) return 1;
  g.gate_music = 0;
  s.music_on = !s.music_on;
  if (s.music_on) {
    if (!Message(134, "MENU_SETTINGS_MUSIC - D3DControls.Display_Generic_Message FAILED")) return 0;
    if (s.custom_music) D3DMusic.Pause(false);
  } else {
    D3DLoops.Stop_All();
    if (s.custom_music) D3DMusic.Pause(true);
    if (!Message(135, "MENU_SETTINGS_MUSIC - D3DControls.Display_Generic_Message FAILED")) return 0;
  }
  Update_Menu_Items();
  return 1;
}

// The callback holds the order together: messages are held, the import runs, the table is drawn,
// and then the held message is released on top. If the front end is busy or the gate is closed,
// the table is left out and the message still shows.
int Menu::Import_Hiscores() {
  Open_File_Chooser("Import Hiscore Table", 1, false, nullptr, [this](const std::string &path) {
    // The import's word shows over the table that follows it, not under it where the table would sweep it away.
    D3DHiscore.Hold_Messages();
    if (!D3DHiscore.Import(path.c_str(), 0)) {
      D3DError_Log.Error_Printf("MENU_FILE_IMPORT - D3DHiscore.Import FAILED");
      Win_Post_Close();
      return;
    }
    // The imported tables show at once when the front end is idle.
    if (Menu_Allowed() && D3DGlobals.gate_hiscores) {
      D3DGlobals.gate_hiscores = 0;
      if (!D3DReset.Refresh_Hiscore_Display(0)) {
        D3DError_Log.Error_Printf("MENU_FILE_IMPORT - D3DReset.Refresh_Hiscore_Display FAILED");
        Win_Post_Close();
        return;
      }
    }
    if (!D3DHiscore.Show_Held_Message()) {
      D3DError_Log.Error_Printf("MENU_FILE_IMPORT - D3DHiscore.Import FAILED");
      Win_Post_Close();
    }
  });
  return 1;
}

// Opens the chooser for saving, so an existing file needs a second OK before it is replaced.
// Unlike an import, a failed export leaves the game running.
int Menu::Export_Hiscores() {
  Open_File_Chooser("Export Hiscore Table", 1, true, nullptr, [this](const std::string &path) {
    // A folder the player cannot write to is no reason to end the game.
    if (!D3DHiscore.Export(path.c_str())) Message_Text("EXPORT FAILED", "MENU_FILE_EXPORT - D3DHiscore.Export FAILED");
  });
  return 1;
}

int Menu::Open_Options() {
  Globals &g = D3DGlobals;
  const bool over = Game_State::Game_Over();
  const bool attract = Game_State::Attract_Play();
  // There are two ways in: from attract play the intro is cleared first, and during a game the
  // pages open over it with nothing cleared. The game over stretch allows neither.
  if (g.gate_options && !over) {
    if (attract && Menu_Allowed()) {
      D3DReset.Clear_Intro();
      if (!D3DOptions.Open(0.0f)) D3DError_Log.Error_Printf("MENU_SETTINGS_OPTIONS - D3DOptions.Open FAILED");
    } else if (!attract && !D3DOptions.open && !D3DHiscore.name_entry_active && !D3DOptions.Is_Capturing_Key()) {
      if (!D3DOptions.Open(0.0f)) D3DError_Log.Error_Printf("MENU_SETTINGS_OPTIONS - D3DOptions.Open FAILED");
    }
  }
  // The gate closes even if nothing was opened, so a press at the wrong moment is used up and does
  // not open the pages later.
  g.gate_options = 0;
  return 1;
}

int Menu::Post_Score() {
  if (!Menu_Allowed()) return 1;
  // The world table takes the posted score in through the month file and then shows, with what the
  // posting had to say under it.
  if (D3DHiscore.world_table_step == -1) D3DHiscore.world_table_step = 0;
  if (!D3DHiscore.Post_Top_Score()) {
    D3DError_Log.Error_Printf("MENU_FILE_WORLD - D3DHiscore.Post_Top_Score FAILED");
    Win_Post_Close();
    return 0;
  }
  return 1;
}

int Menu::Select_Music() {
  Settings_Record &s = D3DSettings.record;
  Open_File_Chooser("Select Music Folder: Choose Any Track In It", 4, false, s.music_folder,
                    [this](const std::string &path) {
                      Settings_Record &r = D3DSettings.record;
                      // The trailing slash is part of the stored folder: choosing
                      // "/music/rock/one.mp3" stores "/music/rock/".
                      std::string folder = std::filesystem::path(path).parent_path().string() + "/";
                      // The check comes before anything is changed, so a folder name that does not
                      // fit leaves the settings and the playing music as they were.
                      if (folder.size() >= sizeof r.music_folder) {
                        Message_Text("FOLDER NAME TOO LONG", "MENU_FILE_SELECT_MP3 - Display_Generic_Message FAILED");
                        return;
                      }
                      std::snprintf(r.music_folder, sizeof r.music_folder, "%s", folder.c_str());
                      r.music_on = 1;
                      r.custom_music = 1;
                      Update_Menu_Items();
                      // A new folder means a new playlist; the ambience gives way to it.
                      D3DLoops.Stop_All();
                      D3DMusic.Cleanup();
                      // A folder whose music will not play is no reason to end the game.
                      if (!D3DMusic.Shuffle_And_Play()) {
                        D3DError_Log.Error_Printf("MENU_FILE_SELECT_MP3 - D3DMusic.Shuffle_And_Play FAILED");
                        // Music is switched off again after a failed start, but the new folder and
                        // the custom music flag stay, so switching music on later still refers to
                        // them.
                        r.music_on = 0;
                        Message_Text("MUSIC LOADING ERROR", "MENU_FILE_SELECT_MP3 - Display_Generic_Message FAILED");
                      }
                    });
  return 1;
}

// Needs sound, custom music and an open gate; otherwise the press is ignored and 1 is returned.
// The gate is closed before the work, so a failure uses up the press as well.
int Menu::Shuffle_Music(bool sound) {
  Settings_Record &s = D3DSettings.record;
  Globals &g = D3DGlobals;
  if (!sound || !s.custom_music || !g.gate_shuffle) return 1;
  g.gate_shuffle = 0;
  if (!D3DMusic.Stop()) {
    D3DError_Log.Error_Printf("MENU_SETTINGS_SHUFFLE - D3DMusic.Stop FAILED");
    return 0;
  }
  if (!D3DMusic.Display_Current_Track(false)) {
    D3DError_Log.Error_Printf("MENU_SETTINGS_SHUFFLE - Display_Current_Track FAILED");
    return 0;
  }
  return 1;
}

int Menu::Toggle_Custom_Music(bool sound) {
  Settings_Record &s = D3DSettings.record;
  Globals &g = D3DGlobals;
  if (!sound || !g.gate_custom_music) return 1;
  g.gate_custom_music = 0;
  s.custom_music = !s.custom_music;
  // Turning custom music on also sets music_on, so choosing it while music is off switches both
  // on. Turning it off stops the player and leaves music_on alone.
  if (s.custom_music) {
    D3DLoops.Stop_All();
    s.music_on = 1;
  } else {
    D3DMusic.Stop();
  }
  Update_Menu_Items();
  return 1;
}

int Menu::Pause_Game() {
  if (!D3DPause.Request_Pause()) {
    D3DError_Log.Error_Printf("Main::MENU_SETTINGS_PAUSE - D3DPause.Request_Pause FAILED");
    Win_Post_Close();
    return 0;
  }
  return 1;
}

// Refused while a hiscore name is being typed. The copied shadows flag and the stars are renewed
// by hand, because they live outside the settings record; the rest is left to whoever acts on
// reset_pending.
int Menu::Restore_Default_Settings() {
  Globals &g = D3DGlobals;
  if (D3DHiscore.name_entry_active) return 1;
  if (!D3DSettings.Default(0)) {
    D3DError_Log.Error_Printf("MENU_SETTINGS_DEFAULT:D3DSettings.Default FAILED");
    Win_Post_Close();
    return 0;
  }
  Update_Menu_Items();
  Refill_Stars();
  g.reset_pending = 1;
  return 1;
}

int Menu::Start_Credits() {
  Globals &g = D3DGlobals;
  if (Menu_Allowed() && g.gate_credits) {
    g.gate_credits = 0;
    // The intro is cleared before the credits start, and if the clearing fails the credits are not
    // started at all.
    if (!D3DReset.Clear_Intro() || !D3DCredits.Start(0.0)) {
      D3DError_Log.Error_Printf("MENU_CREDITS - D3DCredits.Start FAILED");
      Win_Post_Close();
      return 0;
    }
  }
  return 1;
}

// The single entry for command ids. pass_on tells the caller whether the message should go on to
// further handling; it starts as true and is cleared only for a command that must be swallowed.
// The return value is 0 only when a handler failed.
int Menu::Command(int id, bool &pass_on) {
  pass_on = true;
  Settings_Record &s = D3DSettings.record;
  Globals &g = D3DGlobals;
  bool sound = D3DSfx.setup != 0;
  // While the option pages capture a key for a binding, the hot keys are keys like any other.
  if (D3DOptions.Is_Capturing_Key() && id != IDM_EXIT) {
    pass_on = false;
    return 1;
  }
  switch (id) {
  case IDM_TOGGLEFULLSCREEN:
    // The switch itself is not done here. With the gate open the command is passed on once and the
    // gate closes; with it closed the command is swallowed, so a held key cannot flip the screen
    // back and forth.
    if (g.gate_toggle_fullscreen)
      g.gate_toggle_fullscreen = 0;
    else
      pass_on = false;
    return 1;
  case IDM_MUSIC: return Toggle_Music(sound);
  case IDM_ABOUT:
    dialog = ABOUT;
    dialog_requested_ = true;
    return 1;
  case IDM_START_FULLSCREEN:
    s.start_fullscreen = !s.start_fullscreen;
    if (s.start_fullscreen) s.reserved_327 = 0;
    Update_Menu_Items();
    return 1;
  case IDM_HISCORE_NAME:
    // A fresh dialog drops the text and the hint left from the last time it was open.
    name_dialog = Hiscore_Name_Dialog{};
    dialog = NAME;
    dialog_requested_ = true;
    return 1;
  case IDM_IMPORT_HISCORES: return Import_Hiscores();
  case IDM_EXPORT_HISCORES: return Export_Hiscores();
  case IDM_OPTIONS: return Open_Options();
  case IDM_SHADOWS_ITEM:
  case IDM_SHADOWS:
    if (!g.gate_shadows) return 1;
    g.gate_shadows = 0;
    s.shadows = !s.shadows;
    // The stencil clear follows the flag, so it must follow at once, not at the next menu opening.
    Update_Menu_Items();
    return Message(s.shadows ? 125 : 126, "MENU_SETTINGS_SHADOWS - D3DControls.Display_Generic_Message FAILED");
  case IDM_SELECT_GAME_FOLDER: return Select_Game_Folder();
  case IDM_UNPACK_MESH:
    // The outcome only selects the message: a failed unpack tells the player so and the game goes
    // on. Packing works the same way.
    return Message(D3DMesh.Unpack() ? 140 : 141, "MENU_ADVANCED_UNPACK - D3DControls.Display_Generic_Message FAILED");
  case IDM_PACK_MESH:
    return Message(D3DMesh.Save(true) ? 138 : 139, "MENU_ADVANCED_PACK - D3DControls.Display_Generic_Message FAILED");
  case IDM_POST_SCORE: return Post_Score();
  case IDM_MOUSE_CONTROL:
    s.mouse_control = !s.mouse_control;
    Update_Menu_Items();
    return 1;
  case IDM_WORLD_HISCORES_ON_EXIT:
    s.world_hiscores_on_exit = !s.world_hiscores_on_exit;
    Update_Menu_Items();
    return 1;
  case IDM_SHINY_SHIP:
    if (!g.gate_shiny_ship) return 1;
    g.gate_shiny_ship = 0;
    s.shiny_ship = !s.shiny_ship;
    Update_Menu_Items();
    return 1;
  case IDM_SELECT_MUSIC: return Select_Music();
  case IDM_SHUFFLE_MUSIC: return Shuffle_Music(sound);
  case IDM_CURRENT_TRACK:
    if (!sound || !s.custom_music || !g.gate_current_track) return 1;
    g.gate_current_track = 0;
    return D3DMusic.Display_Current_Track(false);
  case IDM_CUSTOM_MUSIC: return Toggle_Custom_Music(sound);
  case IDM_PAUSE: return Pause_Game();
  case IDM_DEFAULT_SETTINGS: return Restore_Default_Settings();
  case IDM_SHOW_HISCORES: return Show_Hiscore_Tail();
  case IDM_SHOW_SCORE:
    if (!g.gate_score) return 1;
    g.gate_score = 0;
    s.show_score = !s.show_score;
    if (!Message(s.show_score ? 136 : 137, "MENU_SETTINGS_SCORE - D3DControls.Display_Generic_Message FAILED"))
      return 0;
    Update_Menu_Items();
    return 1;
  case IDM_CREDITS: return Start_Credits();
  // Ids without a case, such as IDM_EXIT, IDM_FRAME_RATE and IDM_CHANGEDEVICE, also come here.
  // They have no row in the value table, so Open returns false and they leave with pass_on still
  // true for the caller to handle.
  default:
    if (value_dialog.Open(id)) {
      dialog = VALUE;
      dialog_requested_ = true;
    }
    return 1;
  }
}

// True while a popup is down or a dialog is up. The bar alone, with no popup open, does not count.
bool Menu::Is_Open() const { return menu_open || dialog != NONE; }

void Menu::Draw(bool windowed) {
  if (!Ui_Started()) return;
  bool was_open = menu_open;
  // Draw_Menu_Bar sets this again if it finds an open popup, so a menu that was shut, or a bar
  // that is no longer drawn, reads as closed without further work.
  menu_open = false;
  // Like a window's own menu, the bar is there in a window only; it shows when the pointer comes up
  // to it, so it never hides the top of the picture while the game is played.
  if (windowed && (was_open || (pointer_y_ >= 0 && pointer_y_ < static_cast<int>(Ui_Menu_Bar_Height()) + 4)))
    Draw_Menu_Bar();
  if (menu_open != was_open) D3DError_Log.Log_Printf("MENU bar %s", menu_open ? "open" : "closed");
  if (menu_open && !was_open) Update_Menu_Items();
  const Dialog shown = dialog;
  Draw_Dialogs();
  // Compares the dialog before and after drawing, so one log line covers every way out: OK,
  // Cancel, Esc or the overlay.
  if (shown != NONE && dialog != shown) D3DError_Log.Log_Printf("MENU dialog closed");
}

void Menu::Draw_Menu_Bar() {
  if (!Ui_Begin_Menu_Bar()) return;
  const Settings_Record &s = D3DSettings.record;
  // Popups nest; a closed popup skips its entries up to its own end.
  int skip_depth = 0, depth = 0;
  for (const Menu_Entry &e : kMain_Menu) {
    if (e.kind == MENU_POPUP) {
      ++depth;
      if (skip_depth) continue;
      if (Ui_Begin_Menu(Caption(e.caption).c_str(), e.enabled))
        menu_open = true;
      else
        skip_depth = depth;
      continue;
    }
    if (e.kind == MENU_POPUP_END) {
      if (skip_depth == depth)
        skip_depth = 0;
      else if (!skip_depth)
        Ui_End_Menu();
      --depth;
      continue;
    }
    if (skip_depth) continue;
    if (e.kind == MENU_SEPARATOR) {
      Ui_Separator();
    } else {
      // The member pointer is applied to the settings record to read the flag. Note lines are
      // passed as disabled, so their text shows but cannot be clicked.
      bool checked = e.check && s.*e.check;
      if (Ui_Menu_Item(Caption(e.caption).c_str(), e.shortcut, checked, e.enabled && e.kind == MENU_ITEM))
        Win_Post_Command(e.id);
    }
  }
  Ui_End_Menu_Bar();
}

// Loads the picture on the first draw and keeps it for later frames; Draw_Dialogs frees it when
// the box is gone. The failed flag stops a missing picture from being loaded, and logged, again on
// every frame.
int Menu::Paint_About_Background() {
  if (about_bitmap_failed_) return 0;
  if (!about_bitmap_ && !R3AVuzi.Load_Dialog_Bitmap(&about_bitmap_, DIALOG_BITMAP_FILE)) {
    D3DError_Log.Error_Printf("Menu::Booking::WM_PAINT - R3AVuzi.Load_Dialog_Bitmap FAILED");
    about_bitmap_failed_ = true; // the box shows plain until it is opened again
    return 0;
  }
  if (!R3AVuzi.Paint_Dialog_Background(about_bitmap_, kAbout_Title)) {
    D3DError_Log.Error_Printf("Menu::Booking::WM_PAINT - R3AVuzi.Paint_Dialog_Background FAILED");
    about_bitmap_failed_ = true;
    return 0;
  }
  return 1;
}

namespace {

// The folder, the filter, the entries and the name field; returns the folder asked for, if any.
std::string Draw_File_List(File_Chooser &f) {
  std::string go_to;
  Ui_Text("%s", f.folder.c_str());
  // 7 is the number of rows in kFile_Kinds and 6 the index of its last, the one for all files.
  // Both must follow the table if it grows.
  Ui_Text("%s", kFile_Kinds[f.kind >= 0 && f.kind < 7 ? f.kind : 6].filter);
  if (Ui_Begin_List("##files", 500.0f, 260.0f)) {
    // The wanted folder is only noted here. Opening it at once would clear the very lists that the
    // loops below are walking through.
    if (Ui_List_Entry("..", false, nullptr)) go_to = f.folder + "..";
    for (const std::string &d : f.folders)
      if (Ui_List_Entry((d + "/").c_str(), false, nullptr)) go_to = f.folder + d;
    for (const std::string &file : f.files) {
      bool activated = false;
      if (Ui_List_Entry(file.c_str(), file == f.name, &activated)) {
        f.name = file;
        f.confirm_overwrite = false;
      }
      if (activated) f.name = file;
    }
  }
  Ui_End_List();
  char typed[260];
  std::snprintf(typed, sizeof typed, "%s", f.name.c_str());
  if (Ui_Input_Text("File name", typed, sizeof typed, false)) {
  }
  // Comparing the field with the name catches any edit, and an edited name has to be confirmed
  // afresh before it replaces a file.
  if (f.name != typed) {
    f.name = typed;
    f.confirm_overwrite = false;
  }
  if (!f.error.empty()) Ui_Text_Coloured(0xFF8080FFu, "%s", f.error.c_str());
  return go_to;
}

} // namespace

// Returns true when the dialog should close. OK and the field's own signal both submit, and an
// accepted name goes straight into the settings record; Cancel leaves the record alone.
bool Menu::Draw_Name_Dialog(bool take_focus) {
  Settings_Record &s = D3DSettings.record;
  bool close = false;
  Ui_Text("Current name: %s", s.default_hiscore_name);
  bool entered = Ui_Input_Text("##name", name_dialog.typed, sizeof name_dialog.typed, take_focus);
  Ui_Text("%s", name_dialog.hint);
  if (Ui_Button("OK") || entered) {
    close = name_dialog.Submit(s.default_hiscore_name, sizeof s.default_hiscore_name) != 0;
    if (close) D3DError_Log.Log_Printf("MENU default hiscore name %s", s.default_hiscore_name);
    // A refusal only changes the hint under the field; the log line is what a script driving the window sees.
    if (!close) D3DError_Log.Log_Printf("MENU hiscore name refused: %s", name_dialog.typed);
    // Asks Draw_Dialogs to offer the keyboard to the field again, so the player can retype at once
    // after a refusal.
    if (!close) dialog_refocus_ = true;
  }
  Ui_Same_Line();
  if (Ui_Button("Cancel")) close = true;
  return close;
}

bool Menu::Draw_Value_Dialog() {
  bool close = false;
  Ui_Text("%s", value_dialog.kind ? value_dialog.kind->title : "");
  if (Ui_Button("<")) value_dialog.Step(-1);
  Ui_Same_Line();
  // The slider works on a copy and its result goes through Set, so the clamping stays in one
  // place.
  int v = value_dialog.value;
  if (Ui_Slider_Int("##value", &v, value_dialog.kind->minimum, value_dialog.kind->maximum)) value_dialog.Set(v);
  Ui_Same_Line();
  if (Ui_Button(">")) value_dialog.Step(1);
  if (Ui_Button("OK")) {
    value_dialog.Ok();
    close = true;
  }
  Ui_Same_Line();
  if (Ui_Button("Cancel")) close = true;
  Ui_Same_Line();
  if (Ui_Button("Default")) value_dialog.Default();
  return close;
}

bool Menu::Draw_About_Dialog() {
  bool close = false;
  Paint_About_Background();
  char version[260] = "", copyright[260] = "", description[260] = "", comments[260] = "";
  if (!R3AVuzi.Get_File_Version("Zorun.exe", 2, "040904B0", version, sizeof version) ||
      !R3AVuzi.Get_File_Version("Zorun.exe", 4, "040904B0", copyright, sizeof copyright) ||
      !R3AVuzi.Get_File_Version("Zorun.exe", 1, "040904B0", description, sizeof description) ||
      !R3AVuzi.Get_File_Version("Zorun.exe", 8, "040904B0", comments, sizeof comments))
    D3DError_Log.Error_Printf("About_Dialog_Box(): R3AVuzi.Get_File_Version FAILED");
  Ui_Text("%s", description);
  Ui_Text("Version %s", version);
  if (copyright[0]) Ui_Text("%s", copyright);
  if (comments[0]) Ui_Text("%s", comments);
  if (Ui_Button("OK")) close = true;
  return close;
}

void Menu::Draw_Dialogs() {
  // The title is also the name under which the overlay opens and begins the dialog, so both calls
  // below must get the same text. A null title means that no dialog is up.
  const char *title = dialog == NAME     ? kName_Dialog_Title
                      : dialog == VALUE  ? kValue_Dialog_Title
                      : dialog == FILE   ? file_chooser.title.c_str()
                      : dialog == ABOUT  ? kAbout_Title
                      : dialog == NOTICE ? kNotice_Title
                                         : nullptr;
  // The About box's picture goes with the box.
  if (dialog != ABOUT && about_bitmap_) {
    Ui_Free_Image(about_bitmap_);
    about_bitmap_ = nullptr;
  }
  if (dialog != ABOUT) about_bitmap_failed_ = false;
  if (!title) return;
  // A dialog shows from its second frame on, so the keyboard is offered to its field for a few.
  if (dialog_requested_ || dialog_refocus_) focus_frames_ = 4;
  dialog_refocus_ = false;
  bool take_focus = focus_frames_ > 0;
  if (focus_frames_ > 0) --focus_frames_;
  // The open call is made once for each request. The begin call below it is repeated on every
  // frame while the dialog is up.
  if (dialog_requested_) {
    D3DError_Log.Log_Printf("MENU dialog %s", title);
    Ui_Open_Dialog(title);
    dialog_requested_ = false;
  }
  if (!Ui_Begin_Dialog(title, dialog == FILE ? 520.0f : 0.0f)) {
    dialog = NONE; // closed by the overlay itself
    return;
  }
  bool close = false;
  switch (dialog) {
  case NAME: close = Draw_Name_Dialog(take_focus); break;
  case VALUE: close = Draw_Value_Dialog(); break;
  case FILE: {
    File_Chooser &f = file_chooser;
    std::string go_to = Draw_File_List(f);
    std::string path;
    if (Ui_Button("OK") && f.Accept(path)) {
      close = true;
      // The callback is copied and the dialog fully ended before it runs, because the callback may
      // open another one: a new game folder can bring up the mesh notice. Setting dialog to NONE
      // after the call would wipe that out.
      auto chosen = f.chosen;
      Ui_Close_Dialog();
      dialog = NONE;
      Ui_End_Dialog();
      if (chosen) chosen(path);
      return;
    }
    Ui_Same_Line();
    if (Ui_Button("Cancel")) close = true;
    // The lists are finished with by now, so they can be rebuilt. An accepted file has already
    // returned above.
    if (!go_to.empty()) f.Open_Folder(go_to);
    break;
  }
  case ABOUT: close = Draw_About_Dialog(); break;
  case NOTICE:
    Ui_Text("%s", notice_title.c_str());
    Ui_Text("%s", notice_text.c_str());
    if (Ui_Button("OK")) {
      Ui_Close_Dialog();
      dialog = NONE;
      Ui_End_Dialog();
      // The callback is taken out of the member before it runs, so the work can put up a new
      // notice with its own callback without having it cleared afterwards.
      auto done = std::move(notice_done);
      notice_done = nullptr;
      if (done) done();
      return;
    }
    break;
  default: break;
  }
  // Esc cancels every dialog but the notice, whose OK carries the work that follows it.
  if (dialog != NOTICE && Ui_Cancel_Pressed()) close = true;
  // The shared way out for dialogs that have no work to follow. An accepted file and the notice's
  // OK close themselves above and return before this.
  if (close) {
    Ui_Close_Dialog();
    dialog = NONE;
  }
  Ui_End_Dialog();
}
