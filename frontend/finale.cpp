/*
 * Runs the ending on the final level: it pays a completion bonus, rolls the credits and turns the
 * time left on the level clock into points. Frame_Move drives it all, calling Start, which does
 * its work once, and then Time_Bonus in every active frame while the ship is held at the origin.
 * The end comes when both the credits timer and the level clock have reached zero; the players'
 * lives and energy are then cleared amid a sound fade, shutters and an explosion.
 */
#include "frontend/finale.h"

#include "effects/explosions.h"
#include "effects/shutters.h"
#include "frontend/about.h"
#include "frontend/loops.h"
#include "frontend/stats.h"
#include "graphics/sun.h"
#include "player/player.h"
#include "player/secret.h"
#include "shell/error_log.h"
#include "shell/language.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/map.h"
#include "world/warp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

Finale D3DFinale;

namespace {

constexpr int kFirst_Credit = 289, kLast_Credit = 305;
constexpr int kString_Bonus = 196, kString_Points = 318;
constexpr float kCompletion_Bonus = 1000000.0f;
// Seconds between the starts of two neighbouring body lines.
constexpr float kLine_Step = 1.166725f;
constexpr float kCredits_Y = -24.0f;
constexpr float kFinale_Heading_Scale = 0.84f, kFinale_Body_Scale = 0.43312496f;
constexpr int kHeading_Map = 31, kFinale_Heading_Index = 0, kBody_Map = 14, kFinale_Body_Index = 180;
constexpr float kFinale_Tick_Seconds = 0.075f, kTick_Points = 1000.0f;

} // namespace

// Turns the strings into start times; a leading '@' marks a heading and is skipped. For "@A", "B",
// "@C" the starts are about 1.17, 3.50 and 5.83 seconds. A null or empty string still takes up a
// line's time. out must have room for count entries, and it points into the given strings, so they
// must outlive it.
int Finale::Lay_Out_Credits(const char *const *lines, int count, Credit_Line *out) {
  double t = 0.0;
  for (int i = 0; i < count; ++i) {
    const char *text = lines[i] ? lines[i] : "";
    if (text[0] == '@') {
      // A heading stands apart: a line's gap before it and two after.
      t += kLine_Step;
      out[i] = {text + 1, true, t};
      t += 2.0 * kLine_Step;
    } else {
      out[i] = {text, false, t};
      t += kLine_Step;
    }
  }
  return count;
}

int Finale::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Finale::Frame_Move");
  // A slow player can reach the last level with the clock run out; it counts as no time left, so the
  // credits and the end still come.
  float &clock = D3DStats.level_clock;
  // Without the clamp a negative clock would eat into the credits: -5 with 3 seconds on the timer
  // would add up to -2 and stop the finale early.
  const float clock_left = std::max(clock, 0.0f);
  if (D3DAutoplay.on || D3DMap.map_number != FINALE_LEVEL || clock_left + timer <= 0.0f) {
    running = 0;
    return 1;
  }
  running = 1;
  Player &player = D3DPlayer;
  if (player.Attract_Play()) return 1;

  // Must come before the timer is stepped and tested below, because its first call sets the
  // credits' length.
  if (!Start()) return Fail("Finale::Frame_Move - Start FAILED");
  if (!Time_Bonus(frame_time)) return Fail("Finale::Frame_Move - Time Bonus FAILED");
  spin_angle += frame_time * 0.1f;
  // Swings between -1 and 1; at 0.1 radians a second a full swing takes about 63 seconds.
  spin = std::sin(spin_angle);
  player.players[0].position = Vec3{0.0f, 0.0f, 0.0f};
  D3DWarp.distance = 0.0f;
  D3DBomber.fly_in = 0;

  timer = std::max(timer - frame_time, 0.0f);
  // Both must be spent, so a long clock keeps the finale going after the credits. On the next
  // frame their sum is zero and the test at the top returns early, which keeps this block from
  // running again.
  if (timer <= 0.0f && clock <= 0.0f) {
    for (Player_Record &p : player.players) {
      p.energy = 0.0f;
      p.lives = 0;
      p.invulnerable = 0;
    }
    D3DLoops.Fade_To(0, 5.0f, D3DLoops.Choose_Loop_Set());
    D3DShutters.Start(0.0f, 0.16666667f, 0.0f, 0.33333334f);
    if (!D3DExplosions.Geometric_Explosion(0, EXPLOSION_SLOW_SPARKS, 4.0f, 14, {0.0f, 0.0f, 0.0f}, 0.05f))
      return Fail("Bricks::Explode - D3DExplosions.Geometric_Explosion FAILED");
  }
  return 1;
}

int Finale::Start() {
  if (started) return 1;
  TRACE_METHOD("Finale::Start");
  if (!D3DSfx.Stop_Looping(SFX_REACTOR_SIREN)) return Fail("Finale::Start - D3DSfx.Stop_Looping FAILED");
  if (!D3DSun.Disco_Stop()) return Fail("Finale::Start - Sun.Disco_Stop FAILED");
  if (!D3DSfx.Stop_Looping(SFX_SHIELDS_LOW) || !D3DSfx.Stop_Looping(SFX_FUEL_LOW))
    return Fail("Finale::Start - D3DSfx.Stop_Looping FAILED");
  Player_Record &ship = D3DPlayer.players[0];
  ship.low_fuel_alarm = 0;
  ship.power = 1.0f;
  ship.energy = ship.max_energy;
  ship.claxon_on = 0;
  // Set before the lines are spawned, so a failure further down does not spawn the credits again
  // on the next frame.
  started = 1;

  constexpr int kCount = kLast_Credit - kFirst_Credit + 1;
  const char *texts[kCount];
  // An id without a string may give null here; Lay_Out_Credits turns it into an empty line.
  for (int i = 0; i < kCount; ++i) texts[i] = D3DString.Get(kFirst_Credit + i);
  Credit_Line lines[kCount];
  Lay_Out_Credits(texts, kCount, lines);
  for (const Credit_Line &line : lines) {
    const int ok = line.heading ? D3DAbout.Display_Line(kCredits_Y, line.text, kHeading_Map, kFinale_Heading_Index,
                                                        kFinale_Heading_Scale, line.start_time)
                                : D3DAbout.Display_Line(kCredits_Y, line.text, kBody_Map, kFinale_Body_Index,
                                                        kFinale_Body_Scale, line.start_time);
    if (!ok) return Fail("Finale::Start - Display_Line FAILED");
  }

  timer = FINALE_CREDITS_SECONDS;
  D3DPlayer.Add_Score(0, kCompletion_Bonus);
  char number[64];
  // The announced figure includes the ship's multiplier, rounded down: 1.5 gives 1500000. The
  // buffer is larger than the digits need because the next call rewrites the number in place.
  std::snprintf(number, sizeof number, "%.0f", std::floor(kCompletion_Bonus * ship.score_multiplier));
  if (!R3AVuzi.Commas_To_Numeric_String(number, sizeof number))
    return Fail("Finale::Start - Commas_To_Numeric_String FAILED");
  const char *bonus = D3DString.Get(kString_Bonus);
  const char *points = D3DString.Get(kString_Points);
  char text[128];
  std::snprintf(text, sizeof text, "%s %s %s!", bonus ? bonus : "", number, points ? points : "");
  if (!D3DSecret.Game_Secret(text, SFX_REPLAY)) return Fail("Finale::Start -  D3DSecret.Game Secret FAILED");
  return 1;
}

int Finale::Time_Bonus(float frame_time) {
  float &clock = D3DStats.level_clock;
  if (clock <= 0.0f) return 1;
  bonus_clock += frame_time;
  if (bonus_clock < kFinale_Tick_Seconds) return 1;
  // The excess is dropped, not carried over, so a long frame still pays a single tick.
  bonus_clock = 0.0f;
  // A last fraction of a second, say 0.4, goes to zero and still earns a full tick's points.
  clock = std::max(clock - 1.0f, 0.0f);
  D3DPlayer.Add_Score(0, kTick_Points);
  if (!D3DSfx.Play(SFX_TIME_TICK, false, -2.0f, -2.0f)) return Fail("Finale::Time_Bonus- D3DSfx.Play() FAILED");
  return 1;
}

int Finale::Cleanup() {
  TRACE_METHOD("Finale::Cleanup");
  return 1;
}
