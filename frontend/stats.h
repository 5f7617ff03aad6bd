// The end of a level and its statistics: the level clock and the counters of the level being played, and
// the results screen between two levels. Collecting the STATS pickup closes the scene behind the shutters;
// the level's points and time show as 3-D text and are held against the level's records in the hiscore
// image; once the picture is shut the next level loads and the ships are healed. At the end of training
// the same path shows the training-complete text instead and ends training.
#pragma once
#include <cstdint>

class Gpu_Device;

constexpr float STATS_LEVEL_CLOCK = 1200.0f;
constexpr int STATS_SLOT_COUNT = 8;
// The level counters: the second and third are the bombs and the other pickups collected.
enum Stats_Level_Counter { STATS_COUNTER_A = 0, STATS_BOMBS = 1, STATS_POWERUPS = 2, STATS_COUNTER_D = 3 };

// The level's hit-and-total pairs: of what came, how much was shot down. The laser pair is kept in
// shots_fired and laser_hits, which the weapons raise; the others are raised by the modules that make and
// destroy the things counted.
enum Stats_Pair {
  STATS_PAIR_LASER,
  STATS_PAIR_ALIENS,    // aliens killed of aliens made
  STATS_PAIR_MAMBAS,    // Black Mambas killed of Black Mambas sent
  STATS_PAIR_BOSSES,    // bosses killed of bosses that came
  STATS_PAIR_TURRETS,   // turrets shot off of turrets mounted
  STATS_PAIR_ASTEROIDS, // asteroids destroyed of asteroids met
  STATS_PAIRS
};
struct Stats_Pair_Count {
  int hits = 0, total = 0;
  int percent = 0; // worked out when the level ends
};

// A light that the results screen keeps alive; the list is emptied, with its lights, when the screen ends.
struct Stats_Firefly {
  std::int32_t light_slot; // -1 none
  Stats_Firefly *next, *prev;
};

class Stats {
public:
  float display_timer = 0.0f;
  std::uint8_t died = 0; // ship 0 has died on this level
  std::uint8_t showing = 0;
  std::uint8_t pending = 0;
  Stats_Firefly *firefly_head = nullptr, *firefly_tail = nullptr;
  int firefly_count = 0;

  int shots_fired = 0;      // every laser shot of the level
  int laser_hits = 0;       // laser shots that struck something
  int laser_percent = 0;    // laser_hits of shots_fired, worked out when the level ends
  int level_counters[4] = {};
  Stats_Pair_Count pairs[STATS_PAIRS] = {};
  int jump_level = 0;       // a level to go to instead of the next one, 0 none
  std::int32_t score_at_start = 0;
  float elapsed = 0.0f;     // seconds played on this level
  float time_bonus = 0.0f;  // seconds of the zone's allowance left when the level ended
  float level_clock = STATS_LEVEL_CLOCK; // seconds left, counting down over the whole game
  float slots[STATS_SLOT_COUNT];

  Stats();
  int One_Time_Init() { return 1; }
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Reset();
  void Clear_Level_Counters() {
    for (int &c : level_counters) c = 0;
  }
  void Count_Total(Stats_Pair pair) { pairs[pair].total += 1; }
  void Count_Hit(Stats_Pair pair) { pairs[pair].hits += 1; }
  // Every pair's percentage; the laser pair is taken from the shot counters first, its hits on aliens and
  // rocks with those on structures, which the bricks count.
  void Work_Out_Percentages();
  // The level is over: the scene closes and the results follow.
  int Start();
  int Display(float frame_time);
  int Display_Time(float y, float seconds, float size);
  int Dequeue_Firefly(Stats_Firefly *firefly);

  // The time line's text for a number of seconds, "+ mm.ss.t" or "- mm.ss.t".
  static void Format_Time(float seconds, char *out, int capacity);
  // Slot of the per-level hiscore arrays for a map of a game mode.
  static int Record_Slot(int game_mode, int map_number);
  // hits x 100 / total, 0 without a total.
  static int Percentage(int hits, int total);
  // The results line under the records: the text and whether it is a new record.
  static bool Points_Line(int points, std::int32_t &record, char *out, int capacity);

  // Seconds the results wait past their own timer for the shutters to shut before they end regardless.
  static constexpr float kShutter_Wait_Limit = 15.0f;

  // One figure of the results under the points and the time, and the value it keeps in a slot.
  struct Figure_Line {
    char text[100];
    float value;
  };
  // The level's figures as the results screen shows them, at most capacity.
  int Figure_Lines(Figure_Line *out, int capacity) const;

private:
  int Display_Figures(float r, float g, float b);
  float overdue_ = 0.0f; // time waited for the shutters after the timer ran out
  int End_Screen();
  int Record_Level();
};

extern Stats D3DStats;
