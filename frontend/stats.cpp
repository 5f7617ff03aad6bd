/*
 * Keeps a level's clocks, counters and records, shows the results when the level ends and then
 * moves the game on to the next one. Start marks the results as pending and sets the shutters
 * closing; the next Frame_Move works out the percentages and calls Display, or shows the training
 * message instead. The screen then stands until the shutters have closed, when End_Screen empties
 * the old level, resets the counters and loads the new zone. The pending and showing flags carry
 * this sequence from frame to frame and also stop both clocks meanwhile. The fireflies lit for the
 * figures belong to this object and are put out by Reset, End_Screen and Cleanup.
 */
#include "frontend/stats.h"

#include "effects/shutters.h"
#include "frontend/alerts.h"
#include "frontend/finale.h"
#include "frontend/hiscore.h"
#include "frontend/loops.h"
#include "frontend/reset.h"
#include "frontend/trainer.h"
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "graphics/sun.h"
#include "graphics/text.h"
#include "player/freeze.h"
#include "player/player.h"
#include "player/rewind.h"
#include "player/secret.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/language.h"
#include "shell/linked_list.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/asteroids.h"
#include "world/bricks/bricks.h"
#include "world/map.h"
#include "world/portal.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

Stats D3DStats;

namespace {

constexpr int kString_Record = 248, kString_New_Record = 251, kStats_String_Points = 252;
constexpr int kLine_Colour_Map = 14, kStats_Line_Colour_Index = 180;
constexpr float kPoints_Y = 10.0f, kTime_Y = 7.0f;
constexpr float kPoints_Scale = 0.6f, kTime_Scale = 0.75f;
// Every level is given this many seconds of the game's clock; the time line shows how far ahead of or
// behind that pace the player is.
constexpr float kPar_Seconds = 80.0f;
constexpr float kResults_Seconds = 5.0f, kTraining_Seconds = 10.0f;
// The level's figures under the points and the time: smaller, one under another.
constexpr float kFigures_Y = 4.2f, kFigure_Step = 1.45f, kFigure_Scale = 0.42f;
constexpr int kString_Laser = 275, kString_Aliens = 276, kString_Turrets = 277, kString_Asteroids = 278,
              kString_Crates = 279, kString_Crate_Bonus = 281, kString_Multi_Kills = 282,
              kString_First_Reactor = 283, kString_Pickups = 284;
constexpr int kMax_Wave = 99;
constexpr const char *kTraining_Done =
    "Well Done!* *You have completed the training level.* *Now it is time to overcome Vorthal!";

// A centred line on the screen overlay that swells into place and stays until the screen ends.
int Stats_Spawn_Line(const char *text, float y, float scale, float r, float g, float b) {
  Text_Spawn_Args a = Text_Spawn_Args::Standing({0.0f, y, 0.0f}, scale, {r, g, b}, TEXT_GROW_RATE, true);
  a.fade_mode = TEXT_FADING_UP;
  a.start_brightness = 0.0f;
  a.fade_up_rate = a.fade_down_rate = 2.0f;
  a.anchor = TEXT_ANCHOR_CENTRE;
  return D3DText.Spawn(text, a);
}

// Pads to two places with a zero; a value of 100 or more prints in full rather than being cut.
void Two_Digits(int value, char *out, int capacity) {
  std::snprintf(out, static_cast<std::size_t>(capacity), value < 10 ? "0%d" : "%d", value);
}

} // namespace

// The other module objects may not be built yet when this one is, so the constructor touches only its own
// fields; the first game's reset fills in the rest.
Stats::Stats() { std::fill(std::begin(slots), std::end(slots), -1.0f); }

// Prepares the counters for a fresh level. level_clock and jump_level are left alone: the clock
// runs on from level to level, and the caller deals with the jump.
int Stats::Reset() {
  // A firefly's light belongs to the screen that lit it; a level that starts over must not leave it burning.
  while (firefly_head) Dequeue_Firefly(firefly_head);
  shots_fired = laser_hits = laser_percent = 0;
  Clear_Level_Counters();
  for (Stats_Pair_Count &p : pairs) p = Stats_Pair_Count{};
  elapsed = 0.0f;
  time_bonus = 0.0f;
  showing = pending = 0;
  died = 0;
  overdue_ = 0.0f;
  const double score = D3DPlayer.players[0].score;
  // Display subtracts this to get the level's own points. A score past the 32-bit limit is held at
  // 2147483647, because converting a larger double would be undefined.
  score_at_start = score > 0.0 ? static_cast<std::int32_t>(std::min(score, 2147483647.0)) : 0;
  // -1 marks a slot that holds no figure, since a real figure can be 0.
  std::fill(std::begin(slots), std::end(slots), -1.0f);
  return 1;
}

// Adds the hits counted by the bricks to the laser's own without changing laser_hits, so calling
// it twice does not count them twice. A negative brick count is taken as none.
void Stats::Work_Out_Percentages() {
  pairs[STATS_PAIR_LASER].hits = laser_hits + std::max(D3DBricks.stats_hits, 0);
  pairs[STATS_PAIR_LASER].total = shots_fired;
  for (Stats_Pair_Count &p : pairs) p.percent = Percentage(p.hits, p.total);
  laser_percent = pairs[STATS_PAIR_LASER].percent;
}

// Rounds down, so 3 of 8 gives 37, and gives 0 when there is no total to divide by. The product is
// formed in 64 bits because hits * 100 would overflow an int from about 21 million hits.
int Stats::Percentage(int hits, int total) {
  if (total <= 0) return 0;
  return static_cast<int>(static_cast<long long>(hits) * 100 / total);
}

// Each game mode has a block of 100 places in the record tables: mode 1 on map 4 gives row 5 and
// slot 104. Map numbers below 0 share the block's first slot and those above 98 share slot 98 of
// the block, so the result stays within 0 to 298.
int Stats::Record_Slot(int game_mode, int map_number) {
  const int mode = std::clamp(game_mode, 0, 2);
  const int row = std::clamp(map_number + 1, 1, 99);
  return mode * 100 + row - 1;
}

// The sign is written separately, so the parts are taken from the absolute value. -75.25 gives 1
// minute, 15 seconds and 2 tenths, printed as "- 01.15.02"; the tenths are padded like the rest.
// Zero gets a plus.
void Stats::Format_Time(float seconds, char *out, int capacity) {
  const float t = std::fabs(seconds);
  const int minutes = static_cast<int>(t / 60.0f);
  const int whole = static_cast<int>(t);
  const int secs = whole - 60 * minutes;
  const int tenths = static_cast<int>((t - static_cast<float>(whole)) * 10.0f);
  char m[16], s[16], d[16];
  Two_Digits(minutes, m, sizeof m);
  Two_Digits(secs, s, sizeof s);
  Two_Digits(tenths, d, sizeof d);
  std::snprintf(out, static_cast<std::size_t>(capacity), seconds >= 0.0f ? "+ %s.%s.%s" : "- %s.%s.%s", m, s, d);
}

// Writes the results line and, when the record is beaten, stores the new record through the
// reference. Equalling the record does not count as beating it. A missing language string is
// printed as empty text.
bool Stats::Points_Line(int points, std::int32_t &record, char *out, int capacity) {
  const char *points_text = D3DString.Get(kStats_String_Points);
  const char *record_text = D3DString.Get(kString_Record);
  const char *new_record_text = D3DString.Get(kString_New_Record);
  if (points <= record) {
    std::snprintf(out, static_cast<std::size_t>(capacity), "%s - %ld   %s - %ld", points_text ? points_text : "",
                  static_cast<long>(points), record_text ? record_text : "", static_cast<long>(record));
    return false;
  }
  record = points;
  std::snprintf(out, static_cast<std::size_t>(capacity), "%s %ld", new_record_text ? new_record_text : "",
                static_cast<long>(points));
  return true;
}

// Does nothing in attract play, when the results are already under way, or when the first ship has
// no energy left, so it can be called repeatedly at a level's end without restarting the sequence.
int Stats::Start() {
  TRACE_METHOD("Stats::Start");
  if (D3DPlayer.Attract_Play() || showing || pending || D3DPlayer.players[0].energy <= 0.0f) return 1;
  // What is left of the zone's boss_time, or zero once it has run out.
  time_bonus = std::max(D3DZones.boss_time - elapsed, 0.0f);
  pending = 1;
  overdue_ = 0.0f;
  D3DShutters.Start(0.0f, 0.1f, 0.1f, 0.5f);
  D3DLoops.Fade_To(0, 0.5f, D3DLoops.Choose_Loop_Set());
  D3DSfx.Stop_Looping(SFX_SHIELDS_LOW);
  D3DSfx.Stop_Looping(SFX_SHIELDS_LOW2);
  D3DSfx.Stop_Looping(SFX_FUEL_LOW);
  return 1;
}

// Runs the clocks, then turns a pending request into a screen, then counts that screen down. The
// blocks follow on within one call, so a screen put up here loses its first frame_time straight
// away.
int Stats::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Stats::Frame_Move");
  Player_Record &ship = D3DPlayer.players[0];
  const bool attract_proper = D3DPlayer.Attract_Play();
  // Both clocks stop in training, in the finale, while frozen or paused, on the results screen,
  // with a portal pending or while the first ship is inactive. level_clock runs down as elapsed
  // runs up.
  if (!D3DTrainer.training && !D3DFinale.running && !D3DFreeze.frozen && !showing && !pending &&
      !D3DGlobals.paused && !D3DPortal.pending && ship.active) {
    level_clock -= frame_time;
    elapsed += frame_time;
  }

  if (pending && !attract_proper) {
    Work_Out_Percentages();
    if (!D3DTrainer.training) {
      if (!Display(frame_time)) return Fail("Stats::Frame Move - Display FAILED");
    } else {
      // Training shows a closing message in place of figures and records. Display clears pending
      // and sets showing itself; here it has to be done by hand.
      if (!D3DTrainer.Trainer_Text(kTraining_Done)) return Fail("Stats::Frame Move - Trainer_Text FAILED");
      pending = 0;
      showing = 1;
      display_timer = kTraining_Seconds;
    }
  }

  if (showing) {
    display_timer -= frame_time;
    bool end = false;
    if (display_timer > 0.0f) {
      // Closed shutters end the screen even with time left on the timer, so the display time is a
      // limit and not a fixed length.
      end = D3DShutters.Closed();
    } else {
      display_timer = 0.0f;
      // Attract play does not wait for the shutters.
      end = attract_proper || D3DShutters.Closed();
      if (!end) {
        // The next level loads only behind the shut picture. Should the shutters have been turned aside by
        // something else and never shut, the game would wait here for ever with the ships unable to fire.
        overdue_ += frame_time;
        // Gives up waiting at once if the shutters are no longer engaged, or after
        // kShutter_Wait_Limit seconds past the end of the timer if they are engaged but do not
        // close.
        if (!D3DShutters.Engaged() || overdue_ > kShutter_Wait_Limit) {
          D3DError_Log.Log_Printf("Stats::Frame_Move - the shutters did not close; the next level loads anyway");
          end = true;
        }
      }
    }
    if (end && !End_Screen()) return 0;
  }
  return 1;
}

// Clears away the finished level and loads the next. The order matters: the old level's objects go
// before the new zone is built, and the players are healed and their waves raised once it has
// loaded.
int Stats::End_Screen() {
  // Cleared first, so a failure further down does not bring the screen's end round again on the
  // next frame.
  showing = 0;
  overdue_ = 0.0f;
  Player &player = D3DPlayer;
  // Leaving training starts the real game from scratch: both players are reset, the second is
  // taken out, and the clock and level count go back to their starting values.
  if (D3DTrainer.training) {
    if (!player.Reset(0) || !player.Reset(1)) return Fail("Stats::Frame Move - D3DPlayer.Reset FAILED");
    player.players[1].active = 0;
    // The loop further down adds one for an active player, so the first real level is wave 1.
    player.players[0].wave = 0;
    D3DText.Dequeue_All_Texts();
    D3DTrainer.training = 0;
    level_clock = STATS_LEVEL_CLOCK;
    elapsed = 0.0f;
    D3DMap.levels_played = 0;
  } else {
    D3DText.Dequeue_Ungrouped_Texts();
  }

  while (firefly_head) Dequeue_Firefly(firefly_head);
  D3DSun.Disco_Stop();
  D3DFreeze.Start(0.0);
  D3DBricks.Dequeue_All_Bricks();
  D3DAsteroids.Dequeue_All_Asteroids();
  D3DWarp.Reset();
  D3DSun.Reset(true);
  D3DWarp.distance = 0.0f;
  // The level to go to is taken before the counters clear, and used up: a jump asked for once must not send
  // every later level back to the same place.
  const int jump = jump_level;
  jump_level = 0;
  // This is the class's own Reset method. It must come after the training players have been reset,
  // as it takes their score as the new level's starting point.
  Reset();
  if (!D3DReset.Refresh()) return Fail("Stats.Frame_Move - D3DReset.Refresh FAILED");
  D3DRewind.Reset();

  // Zero means no jump was asked for, in which case the level after the present one follows.
  const int next = jump != 0 ? jump : D3DMap.map_number + 1;
  if (!D3DZones.New(next)) return Fail("Stats.Frame_Move - D3DZones.New FAILED");

  if (!player.Heal_All_Players()) return Fail("Stats::Frame Move - Heal_All_Players FAILED");
  for (Player_Record &p : player.players)
    if (p.active) p.wave = std::min(p.wave + 1, kMax_Wave);
  player.target_scroll_speed = 6.0f;
  D3DAlerts.Clear();
  D3DLoops.Fade_To(0, 1.0f, D3DLoops.Choose_Loop_Set());
  if (!D3DSfx.Play(SFX_SHIELDS_UP, false, -2.0f, -2.0f)) return Fail("Stats::Frame Move - D3DSfx.Play() FAILED");
  // The clock starts the new level from zero.
  elapsed = 0.0f;
  return 1;
}

// Updates the records for the level just finished and returns their slot, so it has to run while
// map_number still names that level.
int Stats::Record_Level() {
  Hiscore_Image &image = D3DHiscore.image;
  const int slot = Record_Slot(D3DSettings.record.game_mode, D3DMap.map_number);
  elapsed = std::clamp(elapsed, 0.0f, 9999.0f);
  // The two time records run in opposite directions: this one keeps the shortest time, while the
  // next keeps the longest, and only for a level played without a death.
  if (elapsed <= image.best_time[slot]) image.best_time[slot] = elapsed;
  if (!died && elapsed > image.best_time_no_death[slot]) image.best_time_no_death[slot] = elapsed;
  // The order here fixes which row of counter_record each counter goes into, so changing it would
  // mix up records already kept.
  const int counters[4] = {level_counters[STATS_COUNTER_A], level_counters[STATS_COUNTER_D],
                           level_counters[STATS_BOMBS], level_counters[STATS_POWERUPS]};
  for (int i = 0; i < 4; ++i) image.counter_record[i][slot] = std::max(image.counter_record[i][slot], counters[i]);
  return slot;
}

// Puts up the results once and passes from pending to showing. The level count goes up first
// because the pace below must include the level just finished.
int Stats::Display(float) {
  TRACE_METHOD("Stats::Display");
  D3DMap.levels_played += 1;
  const int slot = Record_Level();
  pending = 0;
  showing = 1;
  display_timer = kResults_Seconds;

  const double score = D3DPlayer.players[0].score;
  // Worked out in double and cut to the int range before conversion, so a very large score cannot
  // overflow. A loss of points counts as none gained.
  const double gained = std::floor(score) - static_cast<double>(score_at_start);
  const int points = gained > 0.0 ? static_cast<int>(std::min(gained, 2147483647.0)) : 0;
  char line[TEXT_BUFFER_SIZE];
  const bool beaten = Points_Line(points, D3DHiscore.image.points_record[slot], line, sizeof line);

  float r, g, b;
  if (!Colour_Map::Map_RGB(kLine_Colour_Map, kStats_Line_Colour_Index, &r, &g, &b))
    return Fail("Controls::Display_Line - D3DColour_Map.Map_RGB FAILED");
  if (!Stats_Spawn_Line(line, kPoints_Y, kPoints_Scale, r, g, b)) return Fail("Stats::Display - Text.Spawn FAILED");

  // Clock time used so far less 80 seconds for each level played: 170 seconds used over two levels
  // gives +10, which is behind the pace. Time added to the clock lowers the result.
  const float pace = (STATS_LEVEL_CLOCK - level_clock) - kPar_Seconds * static_cast<float>(D3DMap.levels_played);
  if (!Display_Time(kTime_Y, pace, kTime_Scale)) return Fail("Stats::Display - Display Time FAILED");
  if (!Display_Figures(r, g, b)) return Fail("Stats::Display - Display_Figures FAILED");
  // The new record's secret flies in after the figures are up, so it finds their lines taken.
  if (beaten && !D3DSecret.Game_Secret(D3DString.Get(kString_New_Record), SFX_REPLAY))
    return Fail("Stats::Display - D3DSecret.Game_Secret FAILED");
  return 1;
}

// Fills in up to nine lines, stops adding at the capacity and returns how many were written. Each
// line carries its text and one number for the slots.
int Stats::Figure_Lines(Figure_Line *out, int capacity) const {
  const Bricks &bricks = D3DBricks;
  auto label = [](int id) {
    const char *s = D3DString.Get(id);
    return s ? s : "";
  };
  int n = 0;
  // The text shows the raw pair while the stored value is its percentage: 30 / 40 is kept as 75.
  // The laser line appears even when no shot was fired; the others are left out when their total
  // is zero.
  auto pair_line = [&](int id, int hits, int total, bool always) {
    if (n >= capacity || (!always && total <= 0)) return;
    std::snprintf(out[n].text, sizeof out[n].text, "%s %d / %d", label(id), hits, total);
    out[n].value = static_cast<float>(Percentage(hits, total));
    ++n;
  };
  auto value_line = [&](int id, int value) {
    if (n >= capacity) return;
    std::snprintf(out[n].text, sizeof out[n].text, "%s %d", label(id), value);
    out[n].value = static_cast<float>(value);
    ++n;
  };
  pair_line(kString_Laser, pairs[STATS_PAIR_LASER].hits, pairs[STATS_PAIR_LASER].total, true);
  pair_line(kString_Aliens, pairs[STATS_PAIR_ALIENS].hits, pairs[STATS_PAIR_ALIENS].total, false);
  pair_line(kString_Turrets, pairs[STATS_PAIR_TURRETS].hits, pairs[STATS_PAIR_TURRETS].total, false);
  pair_line(kString_Asteroids, pairs[STATS_PAIR_ASTEROIDS].hits, pairs[STATS_PAIR_ASTEROIDS].total, false);
  pair_line(kString_Crates, bricks.stats_crates_collected, bricks.stats_crates, false);
  if (bricks.stats_crate_value > 0) value_line(kString_Crate_Bonus, bricks.stats_crate_value);
  if (bricks.stats_multi_kills > 0) value_line(kString_Multi_Kills, bricks.stats_multi_kills);
  // Unlike the two lines above, zero is a real value here and is shown; a negative value leaves
  // the line out.
  if (bricks.stats_first_reactor_value >= 0) value_line(kString_First_Reactor, bricks.stats_first_reactor_value);
  if (n < capacity) {
    std::snprintf(out[n].text, sizeof out[n].text, "%s %d + %d", label(kString_Pickups),
                  level_counters[STATS_BOMBS], level_counters[STATS_POWERUPS]);
    out[n].value = static_cast<float>(level_counters[STATS_BOMBS] + level_counters[STATS_POWERUPS]);
    ++n;
  }
  return n;
}

// Spawns the lines downwards from y 4.2, 1.45 apart, so a ninth line would stand at -7.4. Slots
// past the last line keep the -1 given by Reset.
int Stats::Display_Figures(float r, float g, float b) {
  Figure_Line lines[STATS_SLOT_COUNT];
  const int n = Figure_Lines(lines, STATS_SLOT_COUNT);
  const Vec3 lamp = D3DPlayer.players[0].position;
  for (int i = 0; i < n; ++i) {
    // The figures stay in the slots for the screens after this one.
    slots[i] = lines[i].value;
    const float y = kFigures_Y - kFigure_Step * static_cast<float>(i);
    if (!Stats_Spawn_Line(lines[i].text, y, kFigure_Scale, r, g, b))
      return Fail("Stats::Display_Figures - Text.Spawn FAILED");
    // Each figure lights a firefly over the ship while the picture closes; the screen's end puts them out.
    auto *fly = static_cast<Stats_Firefly *>(R3AVuzi.Malloc(static_cast<int>(sizeof(Stats_Firefly))));
    if (!fly) return Fail("Stats::Display_Figures - R3AVuzi.Malloc FAILED");
    // i % 3 - 1 runs through -1, 0 and 1, which spreads the lights to the left, over and to the
    // right of the ship; a fourth light falls on the first one's place.
    fly->light_slot = D3DLights.Request_Light(
        {lamp.x + 3.0f * static_cast<float>(i % 3 - 1), lamp.y + 2.0f, lamp.z - 3.0f}, {r, g, b}, 12.0f, 0);
    // The memory comes straight from the allocator with no constructor run, so the links are set
    // here before the list takes the node.
    fly->next = fly->prev = nullptr;
    List_Link_Tail(firefly_head, firefly_tail, fly);
    firefly_count += 1;
  }
  return 1;
}

int Stats::Display_Time(float y, float seconds, float size) {
  char line[TEXT_BUFFER_SIZE];
  Format_Time(seconds, line, sizeof line);
  // Behind the pace reads red, ahead of it green; dead on it white.
  float r = 1.0f, g = 1.0f, b = 1.0f;
  if (seconds > 0.0f) g = b = 0.0f;
  if (seconds < 0.0f) r = b = 0.0f;
  if (!Stats_Spawn_Line(line, y, size, r, g, b)) return Fail("Stats::Display_Time - Text.Spawn FAILED");
  return 1;
}

// Gives the light back, unlinks the node and then frees it, in that order because both earlier
// steps read the node. A negative slot means no light is held. The callers loop until the list
// head is null and rely on the unlinking to move it on.
int Stats::Dequeue_Firefly(Stats_Firefly *firefly) {
  if (!firefly) return Fail("Stats::Dequeue_Firefly NULL firefly");
  if (firefly->light_slot >= 0) D3DLights.Release_Light(firefly->light_slot);
  List_Unlink(firefly_head, firefly_tail, firefly);
  R3AVuzi.Free(firefly, static_cast<std::uint32_t>(sizeof(Stats_Firefly)));
  firefly_count -= 1;
  return 1;
}

int Stats::Cleanup() {
  TRACE_METHOD("Stats::Cleanup");
  while (firefly_head) Dequeue_Firefly(firefly_head);
  return 1;
}
