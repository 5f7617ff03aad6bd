/*
 * Plays the whole program frame by frame on a null graphics device and a clock of its own, and
 * stops at the first thing found wrong. Start fixes the seed and the clocks and creates the app;
 * Run_Live then makes up input, or Run_Replay feeds recorded input, and both pass it to Step,
 * which runs one frame and checks the lists, the memory cap and for a soft-lock. A state is taken
 * after each 1000 frames, so a replay can be held against its recording. Finish closes the app and
 * compares the tracked memory with the amount before Start.
 */
#include "soak_runner.h"

#include "frontend/hiscore.h"
#include "frontend/index_menu.h"
#include "frontend/options.h"
#include "frontend/stats.h"
#include "graphics/backdrops.h"
#include "graphics/bonus.h"
#include "graphics/clouds.h"
#include "graphics/debris.h"
#include "graphics/energy_bars.h"
#include "graphics/explosions.h"
#include "graphics/progress_arrow.h"
#include "graphics/rings.h"
#include "graphics/scorches.h"
#include "graphics/shutters.h"
#include "graphics/skybox.h"
#include "graphics/stars.h"
#include "graphics/text.h"
#include "graphics/vapours.h"
#include "graphics/zoom.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/window.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/powerups.h"
#include "shell/accelerators.h"
#include "shell/error_log.h"
#include "shell/frame_timer.h"
#include "shell/globals.h"
#include "shell/keys.h"
#include "shell/list_check.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/force_field.h"
#include "world/gates.h"
#include "world/map.h"
#include "world/portal.h"
#include "world/reactor.h"
#include "world/turret.h"
#include "world/waypoints.h"
#include "world/zones.h"
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Start sets this to one second and Step adds one frame's length, so the time the game sees
// depends on the number of frames and not on the speed of the machine.
long long g_now_ns = 1000000000LL;
long long Soak_Clock() { return g_now_ns; }
// A second function over the same counter, because std::int64_t and long long may be different
// types and a function pointer must match exactly.
std::int64_t Soak_Audio_Clock() { return g_now_ns; }

// The recording null device. Its call log is kept for one frame at a time: the calls are still made
// and recorded, and a long run's log does not grow without end.
Gpu_Null_Config g_config;
std::vector<std::string> g_calls;
// The device is given the addresses of the two globals, so the clearing of g_calls in Step reaches
// the log it writes to.
Gpu_System *Null_System() { return Gpu_Create_Null_System(&g_config, &g_calls); }

// Lists with no limit of their own are still walked only this far: past it the walk is a cycle.
constexpr int kRunaway = 1 << 20;
// Frames a game may stand with nobody playing and nothing open before the run calls it a soft-lock.
constexpr int kSoft_Lock_Frames = 2000;

// The module name serves twice: in the text of a list fault and as the key of the list's length in
// a Soak_State.
struct Pool {
  const char *module;
  std::function<List_Fault()> check;
};

// The table is built once, but its lambdas read the heads, tails and counts when called, so each
// check sees the current lists. The order of the entries is part of the recorded state: moving,
// adding or renaming one changes the hash, and older replays then report a difference.
const std::vector<Pool> &Pools() {
  static const std::vector<Pool> pools = {
      {"D3DBullets",
       [] {
         return List_Check<Bullet_Record, &Bullet_Record::next, &Bullet_Record::previous>(
             D3DBullets.head, D3DBullets.tail, D3DBullets.count, kRunaway);
       }},
      {"D3DMissiles", [] { return List_Check(D3DMissiles.head, D3DMissiles.tail, D3DMissiles.count, kRunaway); }},
      {"D3DMines", [] { return List_Check(D3DMines.head, D3DMines.tail, D3DMines.count, kRunaway); }},
      {"D3DPowerups", [] { return List_Check(D3DPowerups.head, D3DPowerups.tail, D3DPowerups.count, kRunaway); }},
      {"D3DAliens", [] { return List_Check(D3DAliens.head, D3DAliens.tail, D3DAliens.count, kRunaway); }},
      {"D3DAsteroids", [] { return List_Check(D3DAsteroids.head, D3DAsteroids.tail, D3DAsteroids.listed, kRunaway); }},
      {"D3DBricks",
       [] {
         // No count is compared here, hence the -1; Check_Lists holds num_bricks against the
         // capacity instead. The capacity is read at each call, as it is a field and not a
         // constant.
         return List_Check(D3DBricks.head, D3DBricks.tail, -1, D3DBricks.capacity, D3DBricks.reservoir,
                           D3DBricks.capacity);
       }},
      {"D3DReactor", [] { return List_Check(D3DReactor.head, D3DReactor.tail, D3DReactor.count, kRunaway); }},
      {"D3DTurret", [] { return List_Check(D3DTurret.head, D3DTurret.tail, D3DTurret.count, TURRET_MAX_LIVE); }},
      {"D3DForce_Field",
       [] { return List_Check(D3DForce_Field.head, D3DForce_Field.tail, D3DForce_Field.count, FORCE_FIELD_MAX_LIVE); }},
      {"D3DPortal", [] { return List_Check(D3DPortal.head, D3DPortal.tail, D3DPortal.count, kRunaway); }},
      {"D3DGates", [] { return List_Check(D3DGates.head, D3DGates.tail, D3DGates.count, kRunaway); }},
      {"D3DExplosions",
       [] {
         return List_Check(D3DExplosions.head, D3DExplosions.tail, D3DExplosions.num_explosions,
                           EXPLOSION_RESERVOIR_SIZE, D3DExplosions.reservoir, EXPLOSION_RESERVOIR_SIZE);
       }},
      {"D3DRings",
       [] {
         return List_Check(D3DRings.head, D3DRings.tail, D3DRings.num_rings, RINGS_RESERVOIR_SIZE, D3DRings.reservoir,
                           RINGS_RESERVOIR_SIZE);
       }},
      {"D3DText",
       [] {
         return List_Check(D3DText.head, D3DText.tail, D3DText.count, TEXT_RESERVOIR_SIZE, D3DText.reservoir,
                           TEXT_RESERVOIR_SIZE);
       }},
      {"D3DBonus",
       [] {
         return List_Check(D3DBonus.head, D3DBonus.tail, D3DBonus.num_bonuses, BONUS_RESERVOIR_SIZE, D3DBonus.reservoir,
                           BONUS_RESERVOIR_SIZE);
       }},
      {"D3DScorches",
       [] {
         return List_Check(D3DScorches.head, D3DScorches.tail, D3DScorches.num_scorches, SCORCHES_MAX,
                           D3DScorches.reservoir, SCORCHES_MAX);
       }},
      {"D3DEnergy_Bars",
       [] { return List_Check(D3DEnergy_Bars.head, D3DEnergy_Bars.tail, D3DEnergy_Bars.num_bars, kRunaway); }},
      {"D3DProgress_Arrow",
       [] { return List_Check(D3DProgress_Arrow.head, D3DProgress_Arrow.tail, D3DProgress_Arrow.num_arrows, kRunaway); }},
      {"D3DStars", [] { return List_Check(D3DStars.list.head, D3DStars.list.tail, D3DStars.list.count, ZONES_MAX_STARS); }},
      {"D3DDebris", [] { return List_Check(D3DDebris.list.head, D3DDebris.list.tail, D3DDebris.list.count, ZONES_MAX_DUST); }},
      {"D3DClouds", [] { return List_Check(D3DClouds.list.head, D3DClouds.list.tail, D3DClouds.list.count, kRunaway); }},
      {"D3DVapours", [] { return List_Check(D3DVapours.list.head, D3DVapours.list.tail, D3DVapours.list.count, kRunaway); }},
      {"D3DWaypoints",
       [] {
         // These nodes are followed by their next link alone, so nullptr stands in place of a
         // previous link.
         return List_Check<Waypoint, &Waypoint::next, nullptr>(D3DWaypoints.head, D3DWaypoints.tail,
                                                              D3DWaypoints.node_count, kRunaway);
       }},
      {"D3DZones",
       [] { return List_Check<Zone_Node, &Zone_Node::next, nullptr>(D3DZones.head, D3DZones.tail, -1, kRunaway); }},
      {"D3DBackdrops",
       [] {
         return List_Check<Backdrop_Record, &Backdrop_Record::next, nullptr>(D3DBackdrops.head, D3DBackdrops.tail, -1,
                                                                            kRunaway);
       }},
      {"D3DSkybox",
       [] {
         return List_Check<Skybox_Record, &Skybox_Record::next, nullptr>(D3DSkybox.head, D3DSkybox.tail, -1, kRunaway);
       }},
  };
  return pools;
}

// True while the first player's ship is in a real game, flown by input and not by the autoplayer.
// The random player holds the playing keys just in this case.
bool Playing() {
  const Player_Record &p = D3DPlayer.players[0];
  return !D3DPlayer.Attract_Play() && !D3DPlayer.game_over && p.active && !p.autoplaying;
}

} // namespace

std::uint64_t Soak_State::Hash() const {
  // FNV-1a over the names and values: stable across builds and runs.
  std::uint64_t h = 1469598103934665603ULL;
  // Works on h by reference, so each call carries on from the last and the order of the values
  // counts. The frame number is not mixed in.
  auto mix = [&h](const void *data, std::size_t n) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ULL;
    }
  };
  for (const auto &[name, value] : values) {
    mix(name.data(), name.size());
    const long long v = value;
    mix(&v, sizeof v);
  }
  return h;
}

// Gives one line such as "S 1000 <hash> D3DPlayer.lives=3". Load splits it at spaces and at the
// first '=', so a name may contain neither.
std::string Soak_State::Text() const {
  std::ostringstream out;
  // Hex is for the hash; without the switch back to decimal the values would be written in hex and
  // read wrongly by Load.
  out << "S " << frame << ' ' << std::hex << Hash() << std::dec;
  for (const auto &[name, value] : values) out << ' ' << name << '=' << value;
  return out.str();
}

bool Soak_Replay::Save(const std::string &path) const {
  std::ofstream out(path);
  if (!out) return false;
  // Load wants exactly this as the first line, so the two must change together.
  out << "zorun-replay 1\n";
  out << "scenario " << scenario << "\nseed " << seed << "\nframes " << frames << '\n';
  for (const Soak_Event &e : events) out << "E " << e.frame << ' ' << e.kind << ' ' << e.a << ' ' << e.b << '\n';
  for (const Soak_State &s : states) out << s.Text() << '\n';
  // The stream remembers an earlier failed write, so one test here covers the lines above.
  return static_cast<bool>(out);
}

// Events and states are added to what the object holds, so load into a fresh Soak_Replay. On
// failure the error names the file, with the line number for a bad line, and the fields read so
// far stay filled.
bool Soak_Replay::Load(const std::string &path, std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line != "zorun-replay 1") {
    error = path + ": not a replay file";
    return false;
  }
  int number = 1;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "scenario") {
      words >> scenario;
    } else if (tag == "seed") {
      words >> seed;
    } else if (tag == "frames") {
      words >> frames;
    } else if (tag == "E") {
      Soak_Event e{};
      words >> e.frame >> e.kind >> e.a >> e.b;
      events.push_back(e);
    } else if (tag == "S") {
      Soak_State s;
      std::string hash, pair;
      // The hash is read just to step over it: Run_Replay works it out again from the values.
      words >> s.frame >> hash;
      while (words >> pair) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos) break;
        s.values.emplace_back(pair.substr(0, eq), std::stoll(pair.substr(eq + 1)));
      }
      states.push_back(s);
    } else if (!tag.empty()) {
      error = path + ":" + std::to_string(number) + ": unknown line";
      return false;
    }
    // The loop over an S line ends with a failed read at the end of the line, which is normal. A
    // failure before the end, as with "seed x", is a value that could not be read.
    if (!words.eof() && words.fail()) {
      error = path + ":" + std::to_string(number) + ": bad line";
      return false;
    }
  }
  // Any other name would run without made-up input and pass unnoticed, so it is refused here.
  if (scenario != "attract" && scenario != "game") {
    error = path + ": no scenario";
    return false;
  }
  return true;
}

bool Soak_Runner::Start(const std::string &scenario, unsigned seed) {
  record = Soak_Replay{};
  record.scenario = scenario;
  record.seed = seed;
  // The same seed drives both the random player and, further down, the app, so one number repeats
  // the whole run.
  dice_.seed(seed);
  g_now_ns = 1000000000LL;
  // The clocks go in before app.Create, so start-up is already timed by them.
  Frame_Timer_Set_Clock(Soak_Clock);
  // The silent sound system times its plays on the same clock: a loop piece that ends draws the next at
  // random, and on the wall clock that draw would fall on a different frame in every run.
  Audio_Set_Silent_Clock(Soak_Audio_Clock);
  // Taken before the app allocates anything; Finish expects the total to come back to this figure,
  // which need not be 0.
  tracked_before_start = R3AVuzi.malloc_total;
  g_config = Gpu_Null_Config{};
  g_config.identifier.description = "Soak Adapter";
  g_calls.clear();
  app.system_factory = Null_System;
  // The random game uses the developer's level jump now and then (a random player seldom clears a
  // level): the program's own switch, its marker file in the working folder.
  if (scenario == "game") std::ofstream(DEVELOPER_MARKER_FILE) << "soak\n";
  // Read after the marker is written: the temporary stream closes at the end of its statement, so
  // the file is complete by now.
  D3DGlobals.Read_Developer_Switch();
  app.fixed_seed = true;
  app.seed = seed;
  if (Gpu_Failed(app.Create())) return Fail("start-up failed: " + std::string(D3DError_Log.first_error));
  return true;
}

// For 'K' and 'B', a is the key or button and b is 1 for down, 0 for up; for 'M' they are the two
// parts of the motion. Other kinds do nothing.
void Soak_Runner::Apply(const Soak_Event &e) {
  switch (e.kind) {
  case 'K': In_Push_Key(e.a, e.b != 0); break;
  case 'M': In_Push_Mouse_Motion(e.a, e.b); break;
  case 'B': In_Push_Mouse_Button(e.a, e.b != 0); break;
  default: break;
  }
}

bool Soak_Runner::Fail(const std::string &text) {
  // The first failure is kept, as later ones may just follow from it. The false result lets
  // callers return the call directly.
  if (failure.empty()) failure = text;
  return false;
}

// Runs one frame: input goes in, is pumped and handed out, the clock moves on, the frame is drawn,
// and then the checks are made. Events are recorded in a replay too, so record describes the run
// in either case.
bool Soak_Runner::Step(std::vector<Soak_Event> &events) {
  for (const Soak_Event &e : events) {
    Apply(e);
    record.events.push_back(e);
  }
  In_Pump_Events();
  // The event loop's own handling: accelerator keys become commands, the rest reach the window procedure.
  Win_Event event;
  while (Win_Poll_Event(event)) {
    if (event.type == WIN_EVENT_KEY_DOWN) {
      const int command = Accelerator_Command(event.key, event.mods);
      if (command) {
        // The key is swallowed even when no command is posted, so under an open overlay, or as a
        // repeat, it does not reach Message_Proc.
        if (!app.Overlay_Open() && !event.repeat) Win_Post_Command(command);
        continue;
      }
    }
    app.Message_Proc(event);
  }
  // Moved before the frame runs, so the frame measures a full step since the one before.
  g_now_ns += kFrame_Ns;
  // Emptied here so that the search for "Present" can find only a call made by this frame.
  g_calls.clear();
  if (Gpu_Failed(app.Step_Frame())) {
    char text[600];
    std::snprintf(text, sizeof text, "frame %d: the frame failed: %s", frame_, D3DError_Log.first_error);
    return Fail(text);
  }
  if (std::find(g_calls.begin(), g_calls.end(), "Present") == g_calls.end())
    return Fail("frame " + std::to_string(frame_) + ": nothing was presented");
  const std::string fault = Check_Lists();
  if (!fault.empty()) return Fail("frame " + std::to_string(frame_) + ": " + fault);
  Count_Happenings();
  // A game nobody plays, that is not over, with no screen open, goes nowhere: a soft-lock.
  const bool adrift = !D3DPlayer.Attract_Play() && !D3DPlayer.game_over && !D3DPlayer.players[0].active &&
                      !D3DOptions.open && !D3DIndex.active && !D3DGlobals.paused && !D3DStats.showing &&
                      !D3DStats.pending && !D3DShutters.running && !D3DHiscore.Is_Reading_Name();
  // A single frame that is not adrift starts the count again. With a limit of 2000 the failure
  // comes on the 2001st such frame in a row.
  adrift_frames_ = adrift ? adrift_frames_ + 1 : 0;
  if (adrift_frames_ > kSoft_Lock_Frames)
    return Fail("frame " + std::to_string(frame_) + ": soft-lock: for " + std::to_string(kSoft_Lock_Frames) +
                " frames no player is active, the game is not over, attract play has not resumed and no screen is open");
  // The variable's value is the interval: 100 prints frames 0, 100, 200 and so on.
  if (const char *t = std::getenv("ZORUN_SOAK_TRACE"); t && frame_ % std::atoi(t) == 0) {
    const Player_Record &p = D3DPlayer.players[0];
    std::printf("T %d fps=%.1f e=%.2f sh=%.2f inv=%d frz=%d zoom=%d stats=%d/%d fly=%d hostile=%d aliens=%d tss=%.2f fuel=%.2f act=%d y=%.1f\n",
                frame_, R3AVuzi.frames_per_second, p.energy, p.shield_time, p.invulnerable, D3DFreeze.frozen, D3DZoom.Blocking(), D3DStats.showing,
                D3DStats.pending, D3DBomber.fly_in, D3DBullets.hostile_count, D3DAliens.count, D3DPlayer.target_scroll_speed,
                p.fuel, p.active, p.position.y);
  }
  // Raised last, so a failure above names the frame it happened in, while callers see the number
  // of frames finished.
  ++frame_;
  return true;
}

// Gives the first fault found, or an empty text when there is none. It changes nothing in the
// lists.
std::string Soak_Runner::Check_Lists() const {
  for (const Pool &p : Pools()) {
    const List_Fault f = p.check();
    if (!f.ok) return std::string(p.module) + " list: " + f.what;
  }
  // Without a reservoir the capacity sets no limit, so the count is then left alone.
  if (D3DBricks.num_bricks > D3DBricks.capacity && D3DBricks.reservoir)
    return "D3DBricks: " + std::to_string(D3DBricks.num_bricks) + " bricks in a reservoir of " +
           std::to_string(D3DBricks.capacity);
  if (R3AVuzi.malloc_total > R3AVuzi.malloc_cap) return "R3AVuzi: tracked allocations past the cap";
  return "";
}

// Fractions are stored as rounded hundredths, an energy of 0.5 as 50, so the state is whole
// numbers that survive being written as text and read back exactly.
Soak_State Soak_Runner::Take_State(int frame) const {
  Soak_State s;
  s.frame = frame;
  const Player_Record &p = D3DPlayer.players[0];
  auto add = [&s](const char *name, long long v) { s.values.emplace_back(name, v); };
  add("D3DPlayer.score", std::llround(p.score));
  add("D3DPlayer.lives", p.lives);
  add("D3DPlayer.energy", std::llround(p.energy * 100.0f));
  add("D3DPlayer.game_over", D3DPlayer.game_over);
  add("D3DPlayer.autoplaying", p.autoplaying);
  add("D3DPlayer.x", std::llround(p.local_position.x * 100.0f));
  add("D3DPlayer.scroll", std::llround((p.position.y - p.local_position.y) * 100.0f));
  add("D3DMap.level", D3DMap.map_number);
  add("D3DMap.levels_played", D3DMap.levels_played);
  add("D3DGlobals.paused", D3DGlobals.paused);
  add("D3DOptions.open", D3DOptions.open);
  add("D3DOptions.page", D3DOptions.page);
  add("D3DIndex.active", D3DIndex.active);
  add("D3DShutters.running", D3DShutters.running);
  // The number of nodes walked is stored for each list, which shows a game drifting apart even
  // while score and position agree.
  for (const Pool &pool : Pools()) add(pool.module, pool.check().walked);
  return s;
}

// Counts changes, not frames: each flag is compared with its value from the frame before, so a
// pause of 500 frames adds one. It must run once per frame.
void Soak_Runner::Count_Happenings() {
  const Player_Record &p = D3DPlayer.players[0];
  const bool attract = D3DPlayer.Attract_Play();
  if (attract && !was_attract_) ++tally.returns_to_attract;
  if (!attract && was_attract_ && !D3DPlayer.game_over) ++tally.games_started;
  if (D3DPlayer.game_over && !was_game_over_) ++tally.game_overs;
  const bool naming = D3DHiscore.Is_Reading_Name();
  if (naming && !was_name_entry_) ++tally.name_entries;
  if (D3DGlobals.paused && !was_paused_) ++tally.pauses;
  if (D3DOptions.open && !was_options_) ++tally.option_pages;
  // A negative last value means there is nothing to compare with yet, so the first lives and the
  // first level do not count as a death or a load.
  if (!attract && last_lives_ >= 0 && p.lives < last_lives_) ++tally.deaths;
  if (last_level_ >= 0 && D3DMap.map_number != last_level_) ++tally.levels_loaded;
  // Stored after the comparisons; done sooner, no change would ever be seen.
  was_attract_ = attract;
  was_game_over_ = D3DPlayer.game_over;
  was_name_entry_ = naming;
  was_paused_ = D3DGlobals.paused;
  was_options_ = D3DOptions.open;
  last_lives_ = p.lives;
  last_level_ = D3DMap.map_number;
  tally.peak_explosions = std::max(tally.peak_explosions, static_cast<int>(D3DExplosions.num_explosions));
  tally.peak_bullets = std::max(tally.peak_bullets, static_cast<int>(D3DBullets.count));
  tally.peak_texts = std::max(tally.peak_texts, D3DText.count);
}

// The random player sometimes aborts its game from the abort page: the game must end through its game
// over and come back to attract play like a lost last life.
constexpr bool kAbort_Games = true;

// The random player. Menus are walked with taps (a key down for a few frames, then up); the game is
// played with keys held and released in runs, the mouse, pause and the option pages.
void Soak_Runner::Choose_Input(std::vector<Soak_Event> &out) {
  auto key = [&](int k, bool down) { out.push_back({frame_, 'K', k, down ? 1 : 0}); };
  // Sends an up event for all that is held. In held_, keys of 0 and more are keyboard keys, -3 and
  // below are mouse buttons (-3 is button 0, -4 is button 1), and -2 marks an entry about to be
  // removed.
  auto release_all = [&] {
    for (const Held &h : held_) {
      if (!h.down) continue;
      if (h.key >= 0) key(h.key, false);
      if (h.key <= -3) out.push_back({frame_, 'B', -3 - h.key, 0});
    }
    held_.clear();
    // These keys are tracked in careless_down_ and not in held_. The slots must match those of the
    // careless play further down, or the wrong keys come up.
    static constexpr int kCareless_Slots[3] = {8, 10, 11};
    for (int i = 0; i < 3; ++i) {
      if (careless_down_[i]) key(static_cast<int>(D3DSettings.record.key_binding[kCareless_Slots[i]]), false);
      careless_down_[i] = false;
    }
  };
  // True once in one_in calls on average. Each call draws from dice_, so adding or reordering
  // draws changes the rest of a seeded run; recorded replays do not use the dice.
  auto chance = [this](int one_in) { return std::uniform_int_distribution<int>(0, one_in - 1)(dice_) == 0; };
  auto between = [this](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(dice_); };

  // A tap in progress: the key goes up after three frames, then the menus get time to answer.
  static constexpr int kTap_Down_Frames = 3;
  if (menu_wait_ > 0) {
    --menu_wait_;
    for (Held &h : held_) {
      // A tap made in frame 10 starts at 3 and is counted down in frames 11, 12 and 13, so its key
      // goes up in frame 13.
      if (h.key >= 0 && h.down && --h.frames_left <= 0) {
        key(h.key, false);
        h.down = false;
      }
    }
    std::erase_if(held_, [](const Held &h) { return !h.down; });
    return;
  }
  auto tap = [&](int k, int wait) {
    // Nothing else stays held during a tap. Its wait must be at least kTap_Down_Frames, or the key
    // would not come up within it.
    release_all();
    key(k, true);
    held_.push_back({k, kTap_Down_Frames, true});
    menu_wait_ = wait;
  };

  if (D3DHiscore.Is_Reading_Name()) {
    static constexpr int kLetters[] = {DIK_A, DIK_S, DIK_D, DIK_F, DIK_Q, DIK_W, DIK_E, DIK_R, DIK_1, DIK_2};
    // Six letters, then Enter, after which the count is ready for the next name. A wait of 10 puts
    // the letters 11 frames apart.
    if (name_letters_ < 6) {
      ++name_letters_;
      tap(kLetters[between(0, 9)], 10);
    } else {
      name_letters_ = 0;
      tap(DIK_RETURN, 30);
    }
    return;
  }
  if (D3DOptions.open) {
    if (D3DOptions.page == OPTIONS_MAIN_PAGE) {
      const int roll = between(0, 5);
      // Of the six rolls two go down, two up and two press Enter, a third each.
      tap(roll < 2 ? DIK_DOWN : roll < 4 ? DIK_UP : DIK_RETURN, 20);
    } else if (D3DOptions.page == OPTIONS_ABORT_PAGE && kAbort_Games) {
      // One time in three Enter, otherwise the cursor moves, so both answers come up in a long
      // run.
      tap(between(0, 2) == 0 ? DIK_RETURN : DIK_UP, 20);
    } else {
      // Escape leaves a page by its last line (the abort page's "no").
      tap(DIK_ESCAPE, 20);
    }
    return;
  }
  if (D3DIndex.active) {
    // Moves to "no" before pressing Enter, so the random player does not end the program. On the
    // main page it climbs to the first item and takes it.
    if (D3DIndex.page == INDEX_QUIT_PAGE)
      tap(D3DIndex.quit_cursor == INDEX_QUIT_NO ? DIK_RETURN : DIK_DOWN, 20);
    else if (D3DIndex.page == INDEX_MAIN_PAGE)
      tap(D3DIndex.main_cursor == INDEX_FIRST_ITEM ? DIK_RETURN : DIK_UP, 20);
    else
      menu_wait_ = 10;
    return;
  }
  if (D3DPlayer.Attract_Play()) {
    release_all();
    // Some attract play between games, then Enter opens the index menu.
    if (!D3DShutters.running && chance(400)) tap(DIK_RETURN, 60);
    return;
  }
  if (D3DGlobals.paused) {
    // The same key that started the pause ends it, after 80 frames on average.
    if (chance(80)) tap(D3DSettings.record.key_binding[6], 30);
    return;
  }
  if (!Playing()) {
    // Keys held when play stops are let go, so none is still down when it starts again.
    release_all();
    return;
  }
  if (chance(3000)) {
    tap(D3DSettings.record.key_binding[6], 20);
    return;
  }
  if (chance(4000)) {
    tap(DIK_ESCAPE, 30);
    return;
  }
  // The jump gives the ship its lives back: the second half of the run plays on, carelessly, to the end.
  const bool careless = frame_ >= record.frames / 2;
  if (!careless && chance(2500)) {
    tap(DIK_ADD, 60);
    return;
  }
  if (careless) {
    // Careless play: full ahead, no fire, and always across towards the nearest alien ahead or the
    // nearest hostile shot, to find out what a collision does.
    if (!careless_started_) {
      // Done once at the change-over: runs begun by the ordinary play would otherwise stay down,
      // since the code that counts them is no longer reached.
      release_all();
      careless_started_ = true;
    }
    const Vec3 &ship = D3DPlayer.players[0].position;
    // With no target the goal stays at the ship's own x, so neither sideways key is wanted.
    float target_x = ship.x, best = 1e30f;
    for (const Alien_Record *a = D3DAliens.head; a; a = a->next) {
      const float d = std::fabs(a->position.y - ship.y);
      if (a->active && a->position.y > ship.y - 2.0f && d < best) best = d, target_x = a->position.x;
    }
    // Goes on with the best distance from the aliens, so a shot wins only when it is nearer.
    // Distance here is along y alone.
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next) {
      const float d = std::fabs(b->position.y - ship.y);
      if (b->active && Bullets::Hostile(b->owner) && b->position.y > ship.y - 2.0f && d < best) best = d, target_x = b->position.x;
    }
    const Settings_Record &keys = D3DSettings.record;
    // Half a unit either side counts as lined up: with the ship at 3, a target at 3.3 presses
    // nothing and one at 4 wants slot 11. Without the gap the two keys would flicker.
    const bool want[3] = {true, target_x < ship.x - 0.5f, target_x > ship.x + 0.5f};
    const int slots[3] = {8, 10, 11};
    for (int i = 0; i < 3; ++i) {
      const int k = static_cast<int>(keys.key_binding[slots[i]]);
      // An event is sent just when a key changes. A tap clears careless_down_, so the wanted keys
      // are pressed again once its wait is over.
      if (want[i] != careless_down_[i]) key(k, want[i]);
      careless_down_[i] = want[i];
    }
    return;
  }
  // Held keys run out; free keys start runs. Fire is held most of the time, and up more than down: the
  // ship flies the level backwards while down is held, and a player who never goes forward never ends one.
  struct Key_Habit {
    int slot;
    // A free key starts a run once in this many frames on average. Slot 8, with 12 and runs of 30
    // to 240, is down for about nine tenths of the time.
    int one_in;
    int shortest, longest;
  };
  static constexpr Key_Habit kHabits[] = {{8, 12, 30, 240}, {9, 150, 5, 30},  {10, 25, 5, 60},  {11, 25, 5, 60},
                                          {0, 40, 10, 60}, {1, 400, 2, 6},  {5, 200, 10, 120}, {7, 300, 5, 60}};
  for (const Key_Habit &habit : kHabits) {
    const int k = static_cast<int>(D3DSettings.record.key_binding[habit.slot]);
    Held *found = nullptr;
    for (Held &h : held_)
      if (h.key == k) found = &h;
    if (found) {
      if (--found->frames_left <= 0) {
        key(k, false);
        found->down = false;
        // Marked here and removed after the loop, so held_ does not shift while the habits are
        // being gone through.
        found->key = -2;
      }
    } else if (chance(habit.one_in)) {
      key(k, true);
      held_.push_back({k, between(habit.shortest, habit.longest), true});
    }
  }
  std::erase_if(held_, [](const Held &h) { return h.key == -2; });
  if (chance(45)) out.push_back({frame_, 'M', between(-25, 25), between(-25, 25)});
  if (chance(900)) {
    const int button = between(0, 1);
    out.push_back({frame_, 'B', button, 1});
    held_.push_back({-3 - button, between(5, 40), true});
  }
  for (Held &h : held_) {
    // A button pressed just above is counted down in this same frame, so a draw of 5 comes up four
    // frames later.
    if (h.key <= -3 && --h.frames_left <= 0) {
      out.push_back({frame_, 'B', -3 - h.key, 0});
      h.key = -2;
    }
  }
  std::erase_if(held_, [](const Held &h) { return h.key == -2; });
}

bool Soak_Runner::Run_Live(int frames) {
  // Set before the first frame, because Choose_Input compares frame_ with half of it to begin the
  // careless play.
  record.frames = frames;
  std::vector<Soak_Event> events;
  for (int i = 0; i < frames; ++i) {
    events.clear();
    if (record.scenario == "game") Choose_Input(events);
    if (!Step(events)) return false;
    // Step has already raised frame_, so the first state comes after 1000 frames. A shorter run
    // records none.
    if (frame_ % 1000 == 0) record.states.push_back(Take_State(frame_));
  }
  return true;
}

// Expects Start to have been called with the replay's own scenario and seed; it does not do so
// itself.
bool Soak_Runner::Run_Replay(const Soak_Replay &replay) {
  record.frames = replay.frames;
  std::size_t next_event = 0, next_state = 0;
  std::vector<Soak_Event> events;
  for (int i = 0; i < replay.frames; ++i) {
    events.clear();
    // Takes the events in file order, so they must be sorted by frame: one out of place would hold
    // back all those behind it.
    while (next_event < replay.events.size() && replay.events[next_event].frame == frame_)
      events.push_back(replay.events[next_event++]);
    if (!Step(events)) return false;
    if (frame_ % 1000 != 0) continue;
    const Soak_State now = Take_State(frame_);
    record.states.push_back(now);
    // A frame with no recorded state is passed over without moving next_state, so the next
    // recorded one can still match.
    if (next_state >= replay.states.size() || replay.states[next_state].frame != frame_) continue;
    const Soak_State &was = replay.states[next_state++];
    if (was.Hash() == now.Hash()) continue;
    std::string what = "frame " + std::to_string(frame_) + ": the state differs from the recording:";
    // Walks the longer of the two lists, so a value present on one side alone is reported against
    // "(none)". The text reads like " D3DPlayer.lives was 3 now 2;".
    for (std::size_t v = 0; v < std::max(was.values.size(), now.values.size()); ++v) {
      const std::string name = v < was.values.size() ? was.values[v].first : now.values[v].first;
      const std::string then = v < was.values.size() ? std::to_string(was.values[v].second) : "(none)";
      const std::string here = v < now.values.size() ? std::to_string(now.values[v].second) : "(none)";
      if (then != here || (v < now.values.size() && now.values[v].first != name))
        what += " " + name + " was " + then + " now " + here + ";";
    }
    return Fail(what);
  }
  return true;
}

bool Soak_Runner::Finish() {
  // The app closes while the soak clocks are still in place; they are taken out afterwards, so
  // later code in the process gets its usual time back.
  app.Close();
  Frame_Timer_Set_Clock(nullptr);
  Audio_Set_Silent_Clock(nullptr);
  if (R3AVuzi.malloc_total != tracked_before_start)
    return Fail("after the clean-up " + std::to_string(R3AVuzi.malloc_total) + " tracked bytes are held, " +
                std::to_string(tracked_before_start) + " before the start");
  // A failure from earlier in the run still makes this false, even when the memory balances.
  return failure.empty();
}
