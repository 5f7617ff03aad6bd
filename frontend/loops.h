// The game's own background music: short loop pieces (sound ids 83..100) grouped in sets by mood and
// chained one after another at random, with volume fades between sets. The set follows the game: the
// alert level while playing, the intro in attract play, the statistics, death, challenge and boss sets.
// It is silent while the player's own music is chosen instead.
#pragma once
#include <cstdint>

class Gpu_Device;

// -1 none; 0..3 follow the alert level.
enum Loop_Set : int {
  LOOP_SET_NONE = -1,
  LOOP_SET_GREY = 0,
  LOOP_SET_GREEN = 1,
  LOOP_SET_BLUE = 2,
  LOOP_SET_RED = 3,
  LOOP_SET_STATS = 4,
  LOOP_SET_INTRO = 5,
  LOOP_SET_DEATH = 6,
  LOOP_SET_EMPTY = 7,
  LOOP_SET_CHALLENGE = 8,
  LOOP_SET_BOMBER = 9,
};

constexpr int LOOP_SET_COUNT = 10;
constexpr int LOOP_MAX_ENTRIES = 50;

struct Loop_Entry {
  int id = -1;
  int set = LOOP_SET_NONE;
  int play_count = 0;
  int repeat_target = 0;
  int max_repeats = 0;
  int successors[3] = {-1, -1, -1}; // sound ids; -1 none
  std::uint8_t playing = 0;         // the piece is believed to be sounding
};

class Loops {
public:
  int entry_count = 0;
  Loop_Entry entries[LOOP_MAX_ENTRIES];
  int entries_per_set[LOOP_SET_COUNT] = {};
  float current_volume = 0.0f; // 0..255, the scale of the music volume setting
  float target_volume = 0.0f;
  float step = 0.0f; // volume change per tick
  int pending_set = LOOP_SET_NONE;
  float tick_timer = 0.0f;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Fade_To(int volume, float seconds, int set);
  int Stop_All();
  int Update_Volume();
  int Change_Volume(float frame_time);
  int Play_Next_Loop(Loop_Entry *entry, int set);
  Loop_Entry *Get_Loop(int id);
  Loop_Entry *Get_Random_Loop(int set, int index);
  int Choose_Loop_Set();
  int Cleanup();

private:
  int First_Entry(int set) const;
  int Play_Piece(const Loop_Entry &entry);
};

extern Loops D3DLoops;
