// The long-run harness: the real program's start-up list and frame order on the recording null device,
// without a window or a sound card, a fixed frame time and a fixed random seed. Input travels the real
// road (platform events, the accelerator table, the window procedure, the keyboard and mouse reads).
// After every frame each module's lists are checked; every 1,000 frames a state line (score, lives,
// level, scroll, live counts per pool) is taken, which a replay must match.
#pragma once
#include "app/main.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// One input happening, applied before the frame it belongs to.
struct Soak_Event {
  int frame;
  char kind; // 'K' key (a = key code, b = down), 'M' mouse motion (a, b), 'B' mouse button (a = button, b = down)
  int a, b;
};

// A state line: named values, compared one by one so a mismatch can say which module differed.
struct Soak_State {
  int frame = 0;
  std::vector<std::pair<std::string, long long>> values;
  std::uint64_t Hash() const;
  std::string Text() const;
};

struct Soak_Replay {
  std::string scenario; // "attract" or "game"
  unsigned seed = 1;
  int frames = 0;
  std::vector<Soak_Event> events;
  std::vector<Soak_State> states;
  bool Save(const std::string &path) const;
  bool Load(const std::string &path, std::string &error);
};

// What a run saw on the way, for the report and the end checks.
struct Soak_Tally {
  int games_started = 0, levels_loaded = 0, deaths = 0, game_overs = 0, name_entries = 0, returns_to_attract = 0;
  int pauses = 0, option_pages = 0, aborts = 0;
  int peak_explosions = 0, peak_bullets = 0, peak_texts = 0;
};

class Soak_Runner {
public:
  // Fixed 80 frames a second: above the limiter's 85 only by its own rounding, so every step runs a frame.
  static constexpr long long kFrame_Ns = 12500000LL;

  Main app;
  Soak_Replay record;   // what this run fed and saw
  Soak_Tally tally;
  std::string failure;  // the first failed check: frame, module, what differed
  std::uint64_t tracked_before_start = 0;

  // Starts the module graph. The caller's fixture owns the working folder and the log.
  bool Start(const std::string &scenario, unsigned seed);
  // Runs frames with the seeded random player (scenario "game") or none (attract), checking as it goes.
  bool Run_Live(int frames);
  // Feeds a recorded input stream and compares the state lines.
  bool Run_Replay(const Soak_Replay &replay);
  // Ends the run through the real close path; checks the tracked allocations and the log.
  bool Finish();

  // The state line the replays compare.
  Soak_State Take_State(int frame) const;
  // Every list of every module: empty when all are sound, else the first fault with its module.
  std::string Check_Lists() const;

private:
  int frame_ = 0;
  std::mt19937 dice_;
  // The random player's held keys and its run lengths.
  struct Held {
    int key;
    int frames_left;
    bool down;
  };
  std::vector<Held> held_;
  int menu_wait_ = 0;
  int name_letters_ = 0;
  bool was_attract_ = true;
  bool was_game_over_ = false;
  bool was_name_entry_ = false;
  bool was_paused_ = false;
  bool was_options_ = false;
  int last_lives_ = -1;
  int last_level_ = -1;
  int adrift_frames_ = 0;
  bool careless_started_ = false;
  bool careless_down_[3] = {};

  void Choose_Input(std::vector<Soak_Event> &out);
  void Apply(const Soak_Event &e);
  bool Step(std::vector<Soak_Event> &events_this_frame);
  void Count_Happenings();
  bool Fail(const std::string &text);
};
