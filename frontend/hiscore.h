// The hiscore tables (local, world, this month) and the per-level records of the current game
// folder, kept in one fixed-size image that is also the folder's hiscore file "highscore.dat".
// Name entry and the table screens build on this image.
#pragma once
#include "frontend/controls.h"
#include "platform/os.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Gpu_Device;

constexpr const char *HISCORE_FILE_NAME = "highscore.dat";
constexpr int HISCORE_TABLES = 3;
constexpr int HISCORE_PLACES = 10;
constexpr int HISCORE_NAME_SIZE = 24;
// At most this many characters of a name count; the rest of the field stays zero.
constexpr int HISCORE_NAME_MAX = 21;
// Per-level arrays: [3 game modes][100 levels], slot game mode x 100 + level.
constexpr int HISCORE_LEVEL_SLOTS = 300;
constexpr int HISCORE_TEXT_SIZE = 260;
// The most bytes of text the score page's address can carry (two hex digits each).
constexpr std::size_t HISCORE_POSTING_MAX = 259;

enum Hiscore_Table_Id { HISCORE_LOCAL = 0, HISCORE_WORLD = 1, HISCORE_MONTH = 2 };

#pragma pack(push, 1)
struct Hiscore_Entry {
  char name[HISCORE_NAME_SIZE];
  std::uint32_t day;
  std::uint32_t month;
  std::uint32_t year;
  std::int32_t score;
  std::int32_t wave;
};

struct Hiscore_Image {
  Hiscore_Entry table[HISCORE_TABLES][HISCORE_PLACES];
  float best_time[HISCORE_LEVEL_SLOTS];                // array 0, the level's fastest time
  float best_time_no_death[HISCORE_LEVEL_SLOTS];       // array 1
  std::int32_t points_record[HISCORE_LEVEL_SLOTS];     // array 2
  std::int32_t counter_record[4][HISCORE_LEVEL_SLOTS]; // arrays 3..6, the level counters
  char record_holder_1[HISCORE_TEXT_SIZE];
  std::int32_t record_value;
  char record_holder_2[HISCORE_TEXT_SIZE];
  char game_folder[HISCORE_TEXT_SIZE];
  std::uint32_t checksum;
  std::uint8_t tail[40];
};
#pragma pack(pop)

static_assert(sizeof(Hiscore_Entry) == 44);
static_assert(offsetof(Hiscore_Entry, day) == 24);
static_assert(offsetof(Hiscore_Entry, month) == 28);
static_assert(offsetof(Hiscore_Entry, year) == 32);
static_assert(offsetof(Hiscore_Entry, score) == 36);
static_assert(offsetof(Hiscore_Entry, wave) == 40);
static_assert(sizeof(Hiscore_Image) == 10548);
static_assert(offsetof(Hiscore_Image, best_time) == 1320);
static_assert(offsetof(Hiscore_Image, best_time_no_death) == 2520);
static_assert(offsetof(Hiscore_Image, points_record) == 3720);
static_assert(offsetof(Hiscore_Image, counter_record) == 4920);
static_assert(offsetof(Hiscore_Image, record_holder_1) == 9720);
static_assert(offsetof(Hiscore_Image, record_value) == 9980);
static_assert(offsetof(Hiscore_Image, record_holder_2) == 9984);
static_assert(offsetof(Hiscore_Image, game_folder) == 10244);
static_assert(offsetof(Hiscore_Image, checksum) == 10504);
static_assert(offsetof(Hiscore_Image, tail) == 10508);

constexpr std::size_t HISCORE_FILE_SIZE = sizeof(Hiscore_Image);
// Saving enciphers the bytes up to here; the tag that proves the file is one of ours follows, plain.
constexpr std::size_t HISCORE_CIPHER_LENGTH = 10508;
constexpr std::size_t HISCORE_TAG_OFFSET = 10508;
constexpr std::size_t HISCORE_TAG_SIZE = 16;

class Hiscore {
public:
  Hiscore_Image image{};
  // 0 local, 1 world, 2 this month.
  std::int32_t table_mode = 0;
  // -1 idle, else the step of the world-table refresh done last.
  std::int32_t world_table_step = -1;
  // Set when a game ends with a new top score.
  unsigned char new_top_score = 0;
  // A name is being typed for a new entry; the keys belong to the name entry meanwhile.
  unsigned char name_entry_active = 0;
  unsigned char name_done = 1;
  std::int32_t pending_score = 0;
  unsigned char player_1_checked = 0, player_2_checked = 0, new_hiscore_made = 0, display_pending = 0;
  unsigned char check_armed = 0;
  double display_delay = 0.0;
  // The player whose score is being checked or typed, and each player's entry made in this check.
  int current_player = 0;
  Hiscore_Entry new_entry[2]{};

  // Today's date; tests set a fixed one.
  Os_Local_Time (*read_clock)() = &Os_Get_Local_Time;
  // Shows a short message on screen for some seconds; 0 when it cannot.
  int (*display_message)(const char *text, float seconds) = &Controls_Generic_Message;
  // Seconds each step of the world-table refresh stays on screen, so its lines can be read.
  static constexpr float kWorld_Step_Seconds = 0.5f;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Reset_Table();
  // Ends any name entry and check and sorts the current table; a new game calls it.
  int Reset();
  // The game is over: the players' scores are checked against the local table once the countdown
  // has run, and the table shows after delay seconds.
  int Start_Check(float delay);
  // The place 0..9 a score would take in the current table (ties go below), 10 when it would not enter.
  int Get_Table_Position(int score);
  // "place - name score" of the entry at place 0..9.
  int Grab_Table_Entry(int place, char *text, std::size_t size);
  // Shows the current table as 3-D text after delay seconds; only over attract play.
  int Display(float delay);
  // 1 while a table stands on screen.
  int Table_Showing() const;
  // The table after (step 1) or before (step -1) the current one: local, world, this month.
  static int Next_Table_Mode(int mode, int step);
  int Is_Reading_Name() const { return name_entry_active && !name_done; }
  // 1 when score enters the current table; the tenth entry then becomes the one being typed.
  int Qualifies(int score);
  int Check(int player, int score, int *new_hiscore);
  int Read_Name();
  int Display_Position_In_Table(float frame_time);
  // The character a key types on a US layout, 0 for none; letters are upper case.
  static char Key_To_Char(int key, bool shift);
  // A name as the table shows it: only characters the 3-D text draws, the filter applied, the default name for none.
  static std::string Shown_Name(const char *name, std::size_t size);
  // The wave column: three characters, right-aligned, " **" past wave 15.
  static std::string Wave_To_Text(int wave);
  Hiscore_Entry *Get_Current_Table();
  int Sort();
  std::uint32_t Checksum() const;
  int Load(const char *file);
  int Export(const char *file);
  int Import(const char *file, int from_world_update);
  // Messages wait from here until Show_Held_Message, so that a table drawn in between (which sweeps the
  // screen) does not take them away; the world-table refresh holds them while it runs.
  void Hold_Messages() { holding_messages_ = true; }
  int Show_Held_Message();
  // 1 when no entry of table has entry's score and name.
  int Is_Unique(const Hiscore_Entry *table, const Hiscore_Entry &entry) const;

  // Any out argument may be null; months above 12 take December's name. Returns 1.
  int Grab_Date(int *day, int *month, int *year, const char **month_name);
  int Check_Month();
  int Local_To_World();
  // One step of the world-table refresh through the per-month file; Frame_Move runs it while the step
  // is not -1, and it shows the world table when done.
  int Update_World_Table();
  // The per-month file: the game folder's "<folder>_<month>.dat".
  std::string World_File_Name(int month) const;
  // Cleans the name in place, then opens the score page with the posting in its address. A posting the
  // page cannot take, or no browser, is said on screen; 0 only on an internal fault.
  int Add_To_World_Table(int score, char *name, std::size_t name_size, int wave);
  // "score,wave,name,folder,1,version" with every field printable ASCII and without commas.
  static std::string Posting_Argument(long score, int wave, const char *name, std::size_t name_size, const char *folder,
                                      int version);
  // The bytes the score page receives for an argument: its checksum prefix and the argument.
  static std::size_t Posting_Length(const std::string &argument);
  // Posts the best local entry (the table may be unsorted while a name is typed).
  int Post_Top_Score();
  // Opens an address in the web browser; tests catch the address instead.
  bool (*open_url)(const char *url) = &Os_Open_Url;

  // What a file load came to; Import needs to tell a real load from the fallback tables.
  enum class Load_Result { Loaded, Reset, Failed };
  Load_Result Load_File(const char *file, bool own_file);

private:
  void Sanitise();
  // The table so far, as it stands, written to the game folder's hiscore file: a crash or a kill loses
  // no entry once it is made. A file that cannot be written is logged; the game goes on.
  void Save_Now();
  // Left and Right on a table show the next one.
  int Switch_Tables();
  // The world-table refresh's line for the step under way, null for none.
  static const char *World_Table_Row(int step);
  int Import_Result(const char *message);
  bool arrow_held_ = false;
  float world_step_clock_ = 0.0f;
  // A message raised while the world-table refresh runs shows once the table is drawn, or the table
  // would sweep it away.
  std::string held_message_;
  bool holding_messages_ = false;
  int Display_Name_Score_Wave(int place, const Hiscore_Entry &entry, float y, float delay, bool highlight);
  int Show_Typed_Name();
  void Remove_Texts(std::vector<int> &ids);
  std::uint8_t previous_keys_[256] = {};
  bool keys_taken_ = false;
  unsigned char enter_pressed_ = 0;
  // The texts of the table, of the new-hiscore notice and of the name being typed.
  std::vector<int> table_texts_, entry_texts_[2];
  int name_text_id_ = -1;
  // The place shown during a game; -1 until the first reading of a game.
  int shown_place_ = -1;
  int Show_Message(const char *text, float seconds);
};

extern Hiscore D3DHiscore;

// Month names by month number; entry 0 stands for no month.
extern const char *const kMonth_Names[13];
