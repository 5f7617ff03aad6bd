// The hiscore screens: the check of the players' scores when a game is over, the name entry for a
// new entry, the table shown as 3-D text, and the place in the table shown during a game.
#include "frontend/filter.h"
#include "frontend/hiscore.h"
#include "frontend/index_menu.h"
#include "frontend/options.h"
#include "frontend/trainer.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/language.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kString_New_Hiscore = 190;
// Each table under its own heading, in table-mode order: this machine's, the world's, this month's.
constexpr int kString_Table_Headings[HISCORE_TABLES] = {320, 244, 245};
constexpr int kString_Table_Hint = 246;
// A name typed in gets letters while it is shorter than this.
constexpr int kName_Typed_Max = 20;

// Table layout: ten rows under a heading, the place right-aligned against the name, the score
// right-aligned against the wave.
constexpr float kTable_Scale = 0.5f;
constexpr float kTable_Top = 9.0f, kTable_Row = 2.0f, kHeading_Y = 12.6f;
constexpr float kPlace_Right = -16.5f, kName_Left = -15.5f, kScore_Right = 12.5f, kWave_Left = 13.5f;
constexpr float kTable_Hold = 40.0f;
// The hint stands centred under the last row, clear of the return line and of the message line below it.
constexpr float kHint_X = 0.0f, kHint_Y = -12.0f, kHint_Scale = 0.4f;
constexpr int kTable_Ramp = 14, kTable_Index = 180, kHighlight_Ramp = 31, kHighlight_Index = 0;
// The notice of a new hiscore and the name under it; a second player's stand lower.
constexpr float kNotice_Y = 6.0f, kName_Y = 2.5f, kSecond_Player_Drop = -9.0f;

// A still line in the screen-overlay pass that fades in after delay and stays for hold seconds.
// Unkerned numbers have every character as wide as the next, so their columns line up; names and
// centred lines are kerned.
struct Still_Line {
  const char *text;
  Vec3 at;
  float scale;
  int ramp, index; // its colour in the colour map
  bool centred = true, kerned = true;
};

int Hiscore_Spawn_Still(const Still_Line &line, float delay, float hold, int *text_id) {
  float r, g, b;
  if (!Colour_Map::Map_RGB(line.ramp, line.index, &r, &g, &b)) return 0;
  Text_Spawn_Args a = Text_Spawn_Args::Fading(line.at, line.scale, {r, g, b}, delay, hold, 2.0f, 1.0f);
  a.centred = line.centred ? 1 : 0;
  a.kerned = line.kerned ? 1 : 0;
  return D3DText.Spawn(line.text, a, text_id);
}

// Where a kerned line starts so that it ends at right. Numbers are kerned like names: in fixed cells a
// narrow 1 or comma stands apart from its neighbours ("1 0", "2 , 500").
float Right_Aligned(float right, const char *text, float scale) {
  Text_Slot t{};
  t.spacing = 0.9f * scale;
  t.kerned = 1;
  for (const char *p = text; *p && t.length < TEXT_BUFFER_SIZE; ++p)
    t.codes[t.length++] = Text::Grab_Character_Code(*p);
  return right - D3DText.Text_Width(t);
}

// US layout by key code: plain and shifted.
struct Key_Char {
  int key;
  char plain, shifted;
};
constexpr Key_Char kKey_Chars[] = {
    {DIK_1, '1', '!'},          {DIK_2, '2', '@'},         {DIK_3, '3', '#'},           {DIK_4, '4', '$'},
    {DIK_5, '5', '%'},          {DIK_6, '6', '^'},         {DIK_7, '7', '&'},           {DIK_8, '8', '*'},
    {DIK_9, '9', '('},          {DIK_0, '0', ')'},         {DIK_MINUS, '-', '_'},       {DIK_EQUALS, '=', '+'},
    {DIK_Q, 'Q', 'Q'},          {DIK_W, 'W', 'W'},         {DIK_E, 'E', 'E'},           {DIK_R, 'R', 'R'},
    {DIK_T, 'T', 'T'},          {DIK_Y, 'Y', 'Y'},         {DIK_U, 'U', 'U'},           {DIK_I, 'I', 'I'},
    {DIK_O, 'O', 'O'},          {DIK_P, 'P', 'P'},         {DIK_LBRACKET, '[', '{'},    {DIK_RBRACKET, ']', '}'},
    {DIK_A, 'A', 'A'},          {DIK_S, 'S', 'S'},         {DIK_D, 'D', 'D'},           {DIK_F, 'F', 'F'},
    {DIK_G, 'G', 'G'},          {DIK_H, 'H', 'H'},         {DIK_J, 'J', 'J'},           {DIK_K, 'K', 'K'},
    {DIK_L, 'L', 'L'},          {DIK_SEMICOLON, ';', ':'}, {DIK_APOSTROPHE, '\'', '"'}, {DIK_GRAVE, '`', '~'},
    {DIK_BACKSLASH, '\\', '|'}, {DIK_Z, 'Z', 'Z'},         {DIK_X, 'X', 'X'},           {DIK_C, 'C', 'C'},
    {DIK_V, 'V', 'V'},          {DIK_B, 'B', 'B'},         {DIK_N, 'N', 'N'},           {DIK_M, 'M', 'M'},
    {DIK_COMMA, ',', '<'},      {DIK_PERIOD, '.', '>'},    {DIK_SLASH, '/', '?'},       {DIK_SPACE, ' ', ' '},
    {DIK_MULTIPLY, '*', '*'},   {DIK_SUBTRACT, '-', '-'},  {DIK_ADD, '+', '+'},         {DIK_DIVIDE, '/', '/'},
};

bool Text_Exists(int text_id) {
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    if (t->text_id == text_id) return true;
  return false;
}

bool Same_Entry(const Hiscore_Entry &a, const Hiscore_Entry &b) {
  return a.score == b.score && std::strncmp(a.name, b.name, HISCORE_NAME_SIZE) == 0;
}

} // namespace

char Hiscore::Key_To_Char(int key, bool shift) {
  for (const Key_Char &k : kKey_Chars)
    if (k.key == key) return shift ? k.shifted : k.plain;
  return 0;
}

std::string Hiscore::Wave_To_Text(int wave) {
  if (wave > 15) return " **";
  char text[16];
  std::snprintf(text, sizeof text, "%3d", wave);
  return text;
}

std::string Hiscore::Shown_Name(const char *name, std::size_t size) {
  std::string shown;
  // A name from an imported file may hold anything; the table shows what its letters can draw.
  for (std::size_t i = 0; name && i < size && name[i]; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != 0 && std::strchr(" ?*/-!.,'_+", c))) shown += c;
  }
  if (shown.empty()) {
    const char *fallback = D3DSettings.record.default_hiscore_name;
    shown.assign(fallback, strnlen(fallback, sizeof D3DSettings.record.default_hiscore_name));
  }
  if (!D3DFilter.Clean(shown)) return std::string();
  if (shown.size() > static_cast<std::size_t>(HISCORE_NAME_MAX)) shown.resize(HISCORE_NAME_MAX);
  return shown;
}

int Hiscore::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Hiscore::Frame_Move");
  if (world_table_step != -1) {
    world_step_clock_ -= frame_time;
    if (world_step_clock_ <= 0.0f) {
      world_step_clock_ = kWorld_Step_Seconds;
      if (!Update_World_Table()) return Fail("Hiscore::Frame_Move - Update_World_Table FAILED");
    } else if (const char *row = World_Table_Row(world_table_step)) {
      // The screen shows the deferred rows of one frame: the step's line is kept for the whole step.
      D3DError_Log.Defer_Printf("%s", row);
    }
  }
  if (!Switch_Tables()) return Fail("Hiscore::Frame_Move - Display FAILED");
  if (!D3DPlayer.Attract_Play() && !D3DTrainer.training && !Display_Position_In_Table(frame_time))
    return Fail("Hiscore::Frame_Move - Display_Position_In_Table FAILED");

  if (check_armed && !name_entry_active) {
    int made = 0;
    if (!player_1_checked) {
      if (!Check(0, static_cast<int>(D3DPlayer.players[0].score), &made))
        return Fail("Hiscore::Frame Move - Check ONE FAILED");
      player_1_checked = 1;
      if (made) new_hiscore_made = 1;
    }
    if (!name_entry_active && !player_2_checked) {
      made = 0;
      if (D3DSettings.record.two_players && !Check(1, static_cast<int>(D3DPlayer.players[1].score), &made))
        return Fail("Hiscore::Frame Move - Check ONE FAILED");
      if (made) new_hiscore_made = 1;
      player_2_checked = 1;
      check_armed = 0;
      display_pending = 1;
    }
  }

  if (!name_entry_active && player_1_checked && player_2_checked && display_pending) {
    display_pending = 0;
    if (!Display(new_hiscore_made ? 0.0f : static_cast<float>(display_delay)))
      return Fail("Hiscore::Frame Move - Display FAILED");
  }

  if (name_entry_active && !Read_Name()) return Fail("Hiscore::Frame_Move - Read Name FAILED");
  return 1;
}

int Hiscore::Reset() {
  Sort();
  name_done = 1;
  name_entry_active = 0;
  player_1_checked = player_2_checked = new_hiscore_made = display_pending = 0;
  pending_score = 0;
  check_armed = 0;
  keys_taken_ = false;
  enter_pressed_ = 0;
  shown_place_ = -1;
  return 1;
}

int Hiscore::Start_Check(float delay) {
  display_delay = delay;
  check_armed = 1;
  table_mode = HISCORE_LOCAL;
  player_1_checked = player_2_checked = new_hiscore_made = display_pending = 0;
  new_entry[0] = new_entry[1] = Hiscore_Entry{};
  new_entry[0].score = new_entry[1].score = -1;
  // Training ends only by completing it (the game then goes on as a real one) or by aborting it: a
  // game over on the training level is an abort, and a lesson's score is no hiscore. The table still shows.
  if (D3DMap.map_number == MAP_TRAINING_LEVEL) {
    D3DError_Log.Log_Printf("Hiscore - a training game is not entered in the table");
    player_1_checked = player_2_checked = 1;
    check_armed = 0;
    display_pending = 1;
  }
  return 1;
}

int Hiscore::Qualifies(int score) {
  Hiscore_Entry *table = Get_Current_Table();
  if (score <= table[HISCORE_PLACES - 1].score) return 0;
  name_entry_active = 1;
  name_done = 0;
  pending_score = score;
  if (score > table[0].score) new_top_score = 1;
  // The entry is whole from the start, its name empty (shown as the default name) until typed: a quit
  // or a crash during the typing keeps the score.
  Hiscore_Entry &entry = table[HISCORE_PLACES - 1];
  entry = Hiscore_Entry{};
  int day = 0, month = 0, year = 0;
  Grab_Date(&day, &month, &year, nullptr);
  entry.day = static_cast<std::uint32_t>(day);
  entry.month = static_cast<std::uint32_t>(month);
  entry.year = static_cast<std::uint32_t>(year);
  entry.score = score;
  entry.wave = D3DPlayer.players[std::clamp(current_player, 0, 1)].wave;
  D3DError_Log.Log_Printf("Hiscore - score %d enters the table", score);
  return 1;
}

int Hiscore::Check(int player, int score, int *new_hiscore) {
  Sort();
  current_player = std::clamp(player, 0, 1);
  // The player's entry is known once the name is in; until then nothing of the table is the player's.
  new_entry[current_player] = Hiscore_Entry{};
  new_entry[current_player].score = -1;
  if (!Qualifies(score)) return 1;

  // The second player's notice stands below the first one's when both made a hiscore.
  const float drop = current_player == 1 && new_hiscore_made ? kSecond_Player_Drop : 0.0f;
  Remove_Texts(entry_texts_[current_player]);
  int id = -1;
  const char *notice = D3DString.Get(kString_New_Hiscore);
  if (!Hiscore_Spawn_Still({.text = notice ? notice : "",
                            .at = {0.0f, kNotice_Y + drop, 0.0f},
                            .scale = 0.9f,
                            .ramp = kHighlight_Ramp,
                            .index = kHighlight_Index},
                           0.0f, 1.0e9f, &id))
    return Fail("Hiscore::Check - Text.Spawn FAILED");
  entry_texts_[current_player].push_back(id);
  keys_taken_ = false;
  enter_pressed_ = 0;
  name_text_id_ = -1;
  if (!Show_Typed_Name()) return Fail("Hiscore::Check - Text.Spawn FAILED");
  if (new_hiscore) *new_hiscore = 1;
  Save_Now();
  return 1;
}

void Hiscore::Remove_Texts(std::vector<int> &ids) {
  for (int id : ids)
    D3DText.Dequeue_Text_Id(id);
  ids.clear();
}

// The name being typed, with a cursor after it.
int Hiscore::Show_Typed_Name() {
  auto &ids = entry_texts_[current_player];
  if (name_text_id_ != -1) {
    D3DText.Dequeue_Text_Id(name_text_id_);
    ids.erase(std::remove(ids.begin(), ids.end(), name_text_id_), ids.end());
  }
  name_text_id_ = -1;
  const Hiscore_Entry &entry = Get_Current_Table()[HISCORE_PLACES - 1];
  std::string line(entry.name, strnlen(entry.name, HISCORE_NAME_SIZE));
  line += '_';
  const float drop = current_player == 1 && new_hiscore_made ? kSecond_Player_Drop : 0.0f;
  if (!Hiscore_Spawn_Still({.text = line.c_str(),
                            .at = {0.0f, kName_Y + drop, 0.0f},
                            .scale = 0.8f,
                            .ramp = kTable_Ramp,
                            .index = kTable_Index},
                           0.0f, 1.0e9f, &name_text_id_))
    return 0;
  ids.push_back(name_text_id_);
  return 1;
}

int Hiscore::Read_Name() {
  TRACE_METHOD("Hiscore::Read_Name");
  // The keys already down when the entry starts (the fire button, the Enter of the last menu) are not typed.
  if (!keys_taken_) {
    std::memcpy(previous_keys_, D3DInput.Keyboard_State, sizeof previous_keys_);
    keys_taken_ = true;
  }
  int key = -1;
  for (int k = 255; k >= 0 && key < 0; --k)
    if ((D3DInput.Keyboard_State[k] & 0x80) && !(previous_keys_[k] & 0x80)) key = k;
  std::memcpy(previous_keys_, D3DInput.Keyboard_State, sizeof previous_keys_);
  if (key == DIK_RETURN) enter_pressed_ = 1;

  Hiscore_Entry &entry = Get_Current_Table()[HISCORE_PLACES - 1];
  std::size_t length = strnlen(entry.name, HISCORE_NAME_SIZE);
  if (length >= static_cast<std::size_t>(HISCORE_NAME_MAX)) {
    length = HISCORE_NAME_MAX;
    std::memset(entry.name + length, 0, HISCORE_NAME_SIZE - length);
  }
  bool changed = false;
  if (key == DIK_BACK && length > 0) {
    entry.name[--length] = 0;
    changed = true;
  } else if (key >= 0) {
    const bool shift = D3DInput.Key_Down(DIK_LSHIFT) || D3DInput.Key_Down(DIK_RSHIFT);
    const char c = Key_To_Char(key, shift);
    if (((c >= 'A' && c <= 'Z') || c == ' ') && length < static_cast<std::size_t>(kName_Typed_Max)) {
      entry.name[length++] = c;
      entry.name[length] = 0;
      changed = true;
    }
  }
  if (changed) D3DError_Log.Log_Printf("HISCORE name typed %s", entry.name);
  if (changed && !Show_Typed_Name()) return Fail("Hiscore::Read Name - Update Text FAILED");

  if (!enter_pressed_) return 1;
  int day = 0, month = 0, year = 0;
  if (!Grab_Date(&day, &month, &year, nullptr)) return Fail("Hiscore::Read Name - Grab_Date FAILED");
  entry.day = static_cast<std::uint32_t>(day);
  entry.month = static_cast<std::uint32_t>(month);
  entry.year = static_cast<std::uint32_t>(year);
  entry.score = pending_score;
  entry.wave = D3DPlayer.players[current_player].wave;
  new_entry[current_player] = entry;
  name_done = 1;
  name_entry_active = 0;
  enter_pressed_ = 0;
  keys_taken_ = false;
  name_text_id_ = -1;
  Remove_Texts(entry_texts_[0]);
  Remove_Texts(entry_texts_[1]);
  // The Enter that ends the entry must not also open the index menu over the table.
  D3DGlobals.gate_enter = 0;
  D3DError_Log.Log_Printf("Hiscore - new entry %s %d wave %d", entry.name, static_cast<int>(entry.score),
                          static_cast<int>(entry.wave));
  Save_Now();
  return Display(0.0f);
}

int Hiscore::Grab_Table_Entry(int place, char *text, std::size_t size) {
  if (place < 0 || place >= HISCORE_PLACES || !text || size == 0) {
    D3DError_Log.Error_Printf("Hiscore::Grab_Table_Entry INVALID position %d", place);
    return 0;
  }
  const Hiscore_Entry &e = Get_Current_Table()[place];
  std::snprintf(text, size, "%d - %s %ld", place + 1, Shown_Name(e.name, sizeof e.name).c_str(),
                static_cast<long>(e.score));
  return 1;
}

int Hiscore::Display_Position_In_Table(float) {
  if (D3DPlayer.game_over || !D3DPlayer.players[0].active) return 1;
  const int place = Get_Table_Position(static_cast<int>(D3DPlayer.players[0].score));
  // The first reading of a game only takes note of where the score stands; a place shows when it is won.
  const bool won = shown_place_ >= 0 && place < shown_place_;
  shown_place_ = place;
  if (!won) return 1;
  char text[TEXT_BUFFER_SIZE];
  if (!Grab_Table_Entry(place, text, sizeof text))
    return Fail("Hiscore::Display_Position_In_Table - Grab_Table_Entry FAILED");
  if (!D3DText.Falling_Text(text, kHighlight_Ramp, kHighlight_Index, 0.6f, 6.0f, 0.0f))
    return Fail("Hiscore::Display_Position_In_Table - Text.Spawn FAILED");
  if (!D3DSfx.Play(SFX_PLAYER_ONE_HISCORE, false, -2.0f, -2.0f))
    return Fail("Hiscore::Display_Position_In_Table - D3DSfx.Play FAILED");
  return 1;
}

int Hiscore::Display_Name_Score_Wave(int place, const Hiscore_Entry &entry, float y, float delay, bool highlight) {
  const int ramp = highlight ? kHighlight_Ramp : kTable_Ramp;
  const int index = highlight ? kHighlight_Index : kTable_Index;
  const std::string name = Shown_Name(entry.name, sizeof entry.name);
  if (name.empty()) return Fail("Hiscore::Display_Name_Score_Wave - Clean FAILED");

  char number[16];
  std::snprintf(number, sizeof number, "%d", place + 1);
  char score[32];
  std::snprintf(score, sizeof score, "%ld", static_cast<long>(entry.score));
  if (!R3AVuzi.Commas_To_Numeric_String(score, sizeof score)) return Fail("Hiscore::Display - Convert_To_TExt FAILED");
  std::string wave = Wave_To_Text(entry.wave);
  // The wave stands right-aligned in the three cells it had when every character took a whole cell.
  wave.erase(0, wave.find_first_not_of(' ') == std::string::npos ? wave.size() : wave.find_first_not_of(' '));
  const float wave_right = kWave_Left + 3.0f * 1.845f * 0.9f * kTable_Scale;

  const struct {
    const char *text;
    float x;
    bool kerned;
  } columns[] = {
      {number, Right_Aligned(kPlace_Right, number, kTable_Scale), true},
      {name.c_str(), kName_Left, true},
      {score, Right_Aligned(kScore_Right, score, kTable_Scale), true},
      {wave.c_str(), Right_Aligned(wave_right, wave.c_str(), kTable_Scale), true},
  };
  for (const auto &column : columns) {
    int id = -1;
    if (!Hiscore_Spawn_Still({.text = column.text,
                              .at = {column.x, y, 0.0f},
                              .scale = kTable_Scale,
                              .ramp = ramp,
                              .index = index,
                              .centred = false,
                              .kerned = column.kerned},
                             delay, kTable_Hold, &id))
      return Fail("Hiscore::Display_Name_Score_Wave - Text.Spawn FAILED");
    table_texts_.push_back(id);
  }
  return 1;
}

int Hiscore::Display(float delay) {
  TRACE_METHOD("Hiscore::Display");
  if (D3DPlayer.game_over || !D3DPlayer.Attract_Play()) return 1;
  if (!Check_Month()) return Fail("Hiscore::Display - Check_Month_Table FAILED");
  if (!Local_To_World()) return Fail("Hiscore::Display - Local to world FAILED");
  if (!Sort()) return Fail("Hiscore::Display - Sort FAILED");

  Remove_Texts(table_texts_);
  int id = -1;
  const char *heading = D3DString.Get(kString_Table_Headings[std::clamp(table_mode, 0, HISCORE_TABLES - 1)]);
  if (!Hiscore_Spawn_Still({.text = heading ? heading : "",
                            .at = {0.0f, kHeading_Y, 0.0f},
                            .scale = 0.8f,
                            .ramp = kHighlight_Ramp,
                            .index = kHighlight_Index},
                           delay, kTable_Hold, &id))
    return Fail("Hiscore::Display_Name_Score_Wave - Text.Spawn FAILED");
  table_texts_.push_back(id);
  const char *hint = D3DString.Get(kString_Table_Hint);
  if (!Hiscore_Spawn_Still({.text = hint ? hint : "",
                            .at = {kHint_X, kHint_Y, 0.0f},
                            .scale = kHint_Scale,
                            .ramp = kTable_Ramp,
                            .index = kTable_Index},
                           delay, kTable_Hold, &id))
    return Fail("Hiscore::Display_Name_Score_Wave - Text.Spawn FAILED");
  table_texts_.push_back(id);

  const Hiscore_Entry *table = Get_Current_Table();
  for (int place = 0; place < HISCORE_PLACES; ++place) {
    const Hiscore_Entry &e = table[place];
    const bool highlight = Same_Entry(e, new_entry[0]) || Same_Entry(e, new_entry[1]);
    if (!Display_Name_Score_Wave(place, e, kTable_Top - kTable_Row * static_cast<float>(place), delay, highlight))
      return Fail("Hiscore::Display - Display_Name_Score_Wave FAILED");
  }
  if (!D3DIndex.Return_To_Index()) return Fail("Hiscore::Display - D3DIndex.Return_To_Index FAILED");
  // The rows in the log too: what a player saw is known from the log alone.
  std::string rows;
  for (int place = 0; place < HISCORE_PLACES; ++place)
    rows += (place ? ", " : "") + Shown_Name(table[place].name, sizeof table[place].name) + " " +
            std::to_string(table[place].score);
  D3DError_Log.Log_Printf("SCREEN hiscore table %d - %s", static_cast<int>(table_mode), rows.c_str());
  return 1;
}

int Hiscore::Table_Showing() const { return !table_texts_.empty() && Text_Exists(table_texts_.front()) ? 1 : 0; }

int Hiscore::Next_Table_Mode(int mode, int step) {
  return ((std::clamp(mode, 0, HISCORE_TABLES - 1) + step) % HISCORE_TABLES + HISCORE_TABLES) % HISCORE_TABLES;
}

int Hiscore::Switch_Tables() {
  const bool left = D3DInput.Key_Down(DIK_LEFT), right = D3DInput.Key_Down(DIK_RIGHT);
  const bool pressed = (left || right) && !arrow_held_;
  arrow_held_ = left || right;
  // Only a table standing over attract play with nothing else taking the keys.
  if (!pressed || left == right || !Table_Showing() || !D3DPlayer.Attract_Play() || D3DPlayer.game_over ||
      D3DIndex.active || D3DOptions.open || name_entry_active || world_table_step != -1)
    return 1;
  table_mode = Next_Table_Mode(table_mode, right ? 1 : -1);
  return Display(0.0f);
}
