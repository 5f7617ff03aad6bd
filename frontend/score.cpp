/*
 * Draws the head-up display afresh each frame and pays out extra lives as the score climbs.
 * Frame_Move drives it: the clock first, then icons, radars and zone timer, then the score digits,
 * the indicators and the multiplier, and last the extra-life check. Nearly everything reaches the
 * renderer through Sprite as an overlay sprite placed from the layout table, so One_Time_Init must
 * have filled that table before the first frame. Levels that grow, shrink or drain between frames
 * are kept in the Score object and eased towards the live game values. Time_Flies stands apart
 * from the frame: it is called for a time bonus and hands two animated texts to D3DText.
 */
#include "frontend/score.h"

#include "frontend/finale.h"
#include "frontend/hiscore.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/secret.h"
#include "shell/error_log.h"
#include "shell/language.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/bricks/bricks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

Score D3DScore;

namespace {

constexpr int kPass_Overlay = 1;
// The letter set has no colon: the clock builds one from two full stops.
constexpr float kColon_Dot_Rise = 0.42f;
constexpr int kPowerup_Extra_Life = 9;
constexpr int kString_Extra_Life = 316;
// Clock draws with these values and Time_Flies spawns its flying copy with them too, so the copy
// starts exactly over the digits on display.
constexpr float kClock_X = -18.77f, kClock_Y = -17.55f, kClock_Step = 0.8325f, kClock_Scale = 0.45f;
constexpr float kIcon_Shade = 0.95f;
// Training labels: letters near the clock's size, so they read at 640 x 480, each on a dark halo so the
// red stands out over bright decks as well as over space.
constexpr float kTrainer_Scale = 0.5f, kTrainer_Halo = 1.2f;
// Distance from an icon's centre to its training label, measured towards the middle of the screen.
constexpr float kTrainer_Drop = 2.75f;
// Fuel units per second: the gauge moves two segments a second, so a rise from empty to the full
// 300 takes 7.5 seconds.
constexpr float kFuel_Rate = 40.0f;
// Fifteen segments of 20 units make 300 the highest reading; more fuel than that simply leaves
// every segment lit. Fuel divides by the segment size as a factor of 0.05, so that factor has to
// change along with kFuel_Per_Segment.
constexpr int kFuel_Segments = 15;
constexpr float kFuel_Per_Segment = 20.0f;
// Between the score's last digit (x 4.06) and the bomb icon (x 10.42).
constexpr float kFuel_Centre_X = 7.3f, kFuel_Width = 5.0f;
// Segment i's centre lies 1.85 half-widths after segment i - 1's.
constexpr float kFuel_Half_Width = kFuel_Width / (2.0f + 1.85f * static_cast<float>(kFuel_Segments - 1));
// Training labels: a letter's ink is its kerning width times this many letter scales, and neighbours
// keep this much room between their ink.
constexpr float kTrainer_Ink = 1.36f, kTrainer_Gap = 0.2f;

bool Attract_Play() { return D3DPlayer.Attract_Play(); }

// Moves value by at most step and stops on the target instead of passing it: from 0.3 towards
// 0.325 with a step of 0.1 gives 0.325. The step must not be negative.
float Score_Towards(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// The cached value of -1 differs from a score of zero, so the first score drawn gets its digits
// worked out. z and the digits stay zero.
Hud_Slot Slot(float x, float y, float r, float g, float b, float scale, float spacing) {
  Hud_Slot s{};
  s.x = x;
  s.y = y;
  s.r = r;
  s.g = g;
  s.b = b;
  s.scale = scale;
  s.spacing = spacing;
  s.cached_value = -1;
  return s;
}

// Counts by walking the whole brick list, and runs once a frame for the crate icon.
int Remaining_Crates() {
  int count = 0;
  for (const Brick_Record *b = D3DBricks.head; b; b = b->next)
    count += b->crate != 0;
  return count;
}

} // namespace

// Fills one row of slots per player, the first along the top at y 17.5 and the second along the
// bottom at -17.5. The score, lives, crates and fuel slots are filled in for both, though the
// drawing code uses just the first player's.
int Score::One_Time_Init() {
  TRACE_METHOD("Score::One_Time_Init");
  for (int player = 0; player < 2; ++player) {
    const float y = player == 0 ? 17.5f : -17.5f;
    Hud_Slot *slots = layout[player];
    slots[HUD_SCORE] = Slot(-3.36f, y, 1.0f, 1.0f, 1.0f, 0.7f, 0.84f);
    slots[HUD_SHIELD] = Slot(-11.42f, y, 1.0f, 1.0f, 1.0f, 0.6f, 0.72f);
    slots[HUD_BOMB] = Slot(11.42f, y, 1.0f, 1.0f, 1.0f, 0.6f, 0.72f);
    slots[HUD_LIVES] = Slot(-16.92f, y, 0.75f, 1.0f, 0.75f, 0.6f, 0.72f);
    slots[HUD_CRATES] = Slot(16.92f, y, 0.75f, 0.75f, 0.75f, 0.6f, 0.72f);
    // The gauge stands in the gap between the score and the bombs: on the bombs' own slot its fifteen
    // segments covered the bombs and crates and ran off the screen.
    slots[HUD_FUEL] = Slot(kFuel_Centre_X, y, 0.75f, 0.75f, 0.75f, 0.6f, 0.72f);
    // The two indicators sit midway between neighbouring icons, so the slots they are worked out
    // from must be filled first: lives at -16.92 and shield at -11.42 put the siphon at -14.17.
    slots[HUD_SIPHON] = Slot((slots[HUD_LIVES].x + slots[HUD_SHIELD].x) * 0.5f, y, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    slots[HUD_MISSILES] = Slot((slots[HUD_CRATES].x + slots[HUD_BOMB].x) * 0.5f, y, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
  }
  // With the counter at 1, the first extra life comes once the score passes 2,000,000.
  extra_life_counter = 1;
  return 1;
}

int Score::Cleanup() {
  TRACE_METHOD("Score::Cleanup");
  return 1;
}

void Score::Sprite(Vec3 position, float scale_x, float scale_y, Rgb colour, int texture) {
  D3DRender.Enqueue_Sprite({.pass = kPass_Overlay,
                            .position = position,
                            .scale = {scale_x, scale_y, 0.0f},
                            .colour = colour,
                            .texture = texture});
}

// Shows nothing during attract play. While the finale runs, the clock, the score and the
// extra-life check carry on, but the icons, radars, indicators and multiplier stay away. A part
// that fails ends the frame's display there and passes the failure up.
int Score::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Score::Frame_Move");
  if (Attract_Play()) return 1;
  if (!Clock()) return Fail("Score::Frame_Move - Clock FAILED");
  if (!D3DFinale.running) {
    for (int player = 0; player < 2; ++player) {
      // The second row is drawn only while the second player is in the game; the first row does
      // not depend on its player being active.
      if (player == 1 && !D3DPlayer.players[1].active) continue;
      if (!Render_Icons(player, frame_time)) return Fail("Score::Frame Move - Render_Icons FAILED");
    }
    // The radars hang on the first player's row whoever is playing: crates around the crate icon,
    // aliens around the bomb icon.
    const Hud_Slot *slots = layout[0];
    if (!Render_Radar(crate_blip, slots[HUD_CRATES], D3DBricks.above, D3DBricks.below, frame_time))
      return Fail("Score::Frame Move - Render_Crate_Radar FAILED");
    if (!Render_Radar(alien_blip, slots[HUD_BOMB], D3DAliens.above_scroll, D3DAliens.below_scroll, frame_time))
      return Fail("Score::Frame Move - Render_Alien_Radar FAILED");
    if (D3DCamera.overhead && D3DAsteroids.storm && !Render_Zone_Timer())
      return Fail("Score::Frame Move - Render_Zone_Timer FAILED");
  }
  const long shown = static_cast<long>(D3DPlayer.players[0].score);
  // With the score switched off in the settings it still appears once it is high enough for a
  // place in the high-score table.
  if (D3DSettings.record.show_score || D3DHiscore.Get_Table_Position(static_cast<int>(shown)) < HISCORE_PLACES) {
    Hud_Slot &slot = layout[0][HUD_SCORE];
    // The digits are worked out again only when the whole-number score changes; on other frames
    // the ones stored in the slot are drawn.
    if (shown != slot.cached_value) {
      slot.cached_value = static_cast<std::int32_t>(shown);
      Score_Digits(shown, slot.digits);
    }
    if (!Enqueue_To_Renderer()) return Fail("Score::Frame_Move - Enqueue_To_Renderer FAILED");
  }
  if (!D3DFinale.running) {
    if (!Render_Indicators(frame_time)) return Fail("Score::Frame Move - Render_Siphon FAILED");
    if (!Score_Multiplier(frame_time)) return Fail("Score::Frame Move - Score_Multiplier FAILED");
  }
  return Check_Extra_Life();
}

// Drops the fraction and shows a clock below zero as 00:00. A level clock of 125.7 gives 125
// seconds, so minutes 2 and rest 5, shown as 02:05.
int Score::Clock() {
  const int seconds = std::max(static_cast<int>(D3DStats.level_clock), 0);
  char minutes_text[16], seconds_text[16], text[40];
  const int minutes = seconds / 60, rest = seconds % 60;
  std::snprintf(minutes_text, sizeof minutes_text, minutes < 10 ? "0%d" : "%d", minutes);
  std::snprintf(seconds_text, sizeof seconds_text, rest < 10 ? "0%d" : "%d", rest);
  std::snprintf(text, sizeof text, "%s:%s", minutes_text, seconds_text);
  for (int i = 0; text[i]; ++i) {
    const float x = kClock_X + static_cast<float>(i) * kClock_Step;
    if (text[i] == ':') {
      Sprite({x, kClock_Y, 0.0f}, kClock_Scale, kClock_Scale, {1.0f, 1.0f, 1.0f}, TEXTURE_LETTER_FULLSTOP);
      Sprite({x, kClock_Y + kColon_Dot_Rise, 0.0f}, kClock_Scale, kClock_Scale, {1.0f, 1.0f, 1.0f},
             TEXTURE_LETTER_FULLSTOP);
      continue;
    }
    // Character codes map straight onto the digit textures: '0' is 48 and gives 31, '9' is 57 and
    // gives 40. The colon was dealt with above and must not get here.
    Sprite({x, kClock_Y, 0.0f}, kClock_Scale, kClock_Scale, {1.0f, 1.0f, 1.0f}, text[i] - 17);
  }
  if (D3DTrainer.training) return Render_Trainer(-19.065f, -16.05f, 0.0f, kTrainer_Scale, D3DString.Get(311));
  return 1;
}

// Splits the maximum into eighths and counts downwards, so a fuller shield has a lower texture
// number. With a maximum of 100 a step is 12.5, and energy 60 gives 4.8, cut to 4, hence texture
// 137; empty is 141 and full is 133. The step is held to at least 1, which keeps a zero maximum
// from dividing by zero.
int Score::Shield_Texture(float energy, float max_energy) {
  const int n = std::clamp(static_cast<int>(energy / std::max(max_energy * 0.125f, 1.0f)), 0, 8);
  return 141 - n;
}
// These three count down from the empty icon in the same way, clamping both ends: no bombs gives
// 118, and five or more give 113.
int Score::Bomb_Texture(int bombs) { return 118 - std::clamp(bombs, 0, 5); }
int Score::Lives_Texture(int lives) { return 132 - std::clamp(lives, 0, 4); }
// Eight or more crates share texture 119, so the icon starts to change only when fewer than eight
// are left.
int Score::Crates_Texture(int crates) { return 127 - std::clamp(crates, 0, 8); }

// Draws a player's shield and bombs, and for the first player also lives, remaining crates and
// fuel. The numbers passed with the icons are language string ids, looked up only in training.
int Score::Render_Icons(int player, float frame_time) {
  const Player_Record &p = D3DPlayer.players[player];
  const Hud_Slot *slots = layout[player];
  const float shade[3] = {kIcon_Shade, kIcon_Shade, kIcon_Shade};
  // Draws one icon at its slot and, in training, its centred label; returns 0 as soon as either
  // fails, which ends the row.
  const auto icon = [&](Hud_Slot_Use use, int texture, int label) {
    const Hud_Slot &s = slots[use];
    if (!Render_Icon({s.x, s.y, s.z}, 1.0f, shade, texture)) return Fail("Score::Render_Icons - Render Icon FAILED");
    // The second player's row is at the bottom of the screen: its labels stand above it.
    const float label_y = s.y > 0.0f ? s.y - kTrainer_Drop : s.y + kTrainer_Drop;
    if (D3DTrainer.training && !Render_Trainer(s.x, label_y, s.z, kTrainer_Scale, D3DString.Get(label), true))
      return Fail("Score::Render_Icons - Render_Trainer FAILED");
    return 1;
  };
  if (!icon(HUD_SHIELD, Shield_Texture(p.energy, p.max_energy), 308)) return 0;
  if (!icon(HUD_BOMB, Bomb_Texture(p.bombs), 270)) return 0;
  if (player != 0) return 1;
  if (!icon(HUD_LIVES, Lives_Texture(p.lives), 309)) return 0;
  if (!icon(HUD_CRATES, Crates_Texture(Remaining_Crates()), 310)) return 0;
  if (!Fuel(frame_time)) return Fail("Score::Render_Icons - Render Fuel FAILED");
  return 1;
}

// Eases the displayed fuel towards the first ship's and draws the gauge from it, so a sudden
// refill climbs segment by segment.
int Score::Fuel(float frame_time) {
  const float fuel = D3DPlayer.players[0].fuel;
  const float before = displayed_fuel;
  displayed_fuel = Score_Towards(displayed_fuel, fuel, kFuel_Rate * frame_time);
  // Sounds on frames where the gauge rises, not while it drains or stands still.
  if (displayed_fuel > before) D3DSfx.Play(SFX_FUEL_BAR, false, -2.0f, -2.0f);

  const Hud_Slot &s = layout[0][HUD_FUEL];
  const float w = kFuel_Half_Width, h = s.scale * 1.35f;
  // Centre of the first segment: the gauge's left edge plus one half-width, so the row as a whole
  // is centred on the slot.
  const float x0 = s.x - 0.5f * kFuel_Width + w, y0 = s.y, z0 = s.z;
  const float full = kIcon_Shade, grey = 0.5f;
  // Number of completely full segments. A reading of 50 gives n = 2: segments 0 and 1 are white,
  // segment 2 is half filled because 40 is below 50, and the rest are grey. At exactly 40, segment
  // 2 is plain grey.
  const int n = static_cast<int>(displayed_fuel * 0.05f);
  for (int i = 0; i < kFuel_Segments; ++i) {
    const float x = x0 + static_cast<float>(i) * 1.85f * w;
    if (i < n) {
      Sprite({x, y0, z0}, w, h, {full, full, full}, TEXTURE_FUEL_WHITE);
    } else if (i == n && static_cast<float>(n) * kFuel_Per_Segment < displayed_fuel) {
      // The part-filled segment fills from the bottom.
      const float f = (displayed_fuel - static_cast<float>(n) * kFuel_Per_Segment) * 0.05f;
      // Sprite sizes are half extents, so the two parts must be shifted to meet. The white part
      // runs from y0 - h up to y0 - h + 2fh and the grey part from there to y0 + h; with f = 0.25
      // the white covers the lowest quarter.
      Sprite({x, y0 - (1.0f - f) * h, z0}, w, f * h, {full, full, full}, TEXTURE_FUEL_WHITE);
      Sprite({x, y0 + f * h, z0}, w, (1.0f - f) * h, {grey, grey, grey}, TEXTURE_FUEL_WHITE);
    } else {
      Sprite({x, y0, z0}, w, h, {grey, grey, grey}, TEXTURE_FUEL_WHITE);
    }
  }
  if (D3DTrainer.training && !Render_Trainer(s.x, s.y - kTrainer_Drop, s.z, kTrainer_Scale, D3DString.Get(312), true))
    return Fail("Score::Fuel - Render_Trainer FAILED");
  return 1;
}

// Each blip grows over one second while its flag is set and shrinks over one second once it
// clears, so a flag that flickers does not make the blip jump. Index 0 is drawn 1.5 above the slot
// and index 1 the same distance below.
int Score::Render_Radar(float (&blips)[2], const Hud_Slot &slot, bool above, bool below, float frame_time) {
  blips[0] = above ? std::min(blips[0] + frame_time, 1.0f) : std::max(blips[0] - frame_time, 0.0f);
  blips[1] = below ? std::min(blips[1] + frame_time, 1.0f) : std::max(blips[1] - frame_time, 0.0f);
  for (int i = 0; i < 2; ++i) {
    if (blips[i] <= 0.0f) continue;
    const float size = 0.25f * blips[i];
    Sprite({slot.x, slot.y + (i == 0 ? 1.5f : -1.5f), slot.z}, size, size, {1.0f, 1.0f, 1.0f}, TEXTURE_RADAR_0);
  }
  return 1;
}

// A marker crosses the top of the screen from x -20 at the start to x 20 at 180 seconds of elapsed
// level time, passing the middle at 90. It is drawn until x reaches 25, at 202.5 seconds.
int Score::Render_Zone_Timer() {
  const float x = 40.0f * (D3DStats.elapsed / 180.0f) - 20.0f;
  if (x < 25.0f) Sprite({x, 20.0f, 0.0f}, 0.25f, 0.125f, {1.0f, 1.0f, 1.0f}, TEXTURE_RADAR_0);
  return 1;
}

void Score::Score_Digits(long score, std::int32_t digits[HUD_DIGITS]) {
  char text[HUD_DIGITS + 1] = "000000000";
  char number[32];
  const int length = std::snprintf(number, sizeof number, "%ld", std::max(score, 0L));
  const int kept = std::min(length, HUD_DIGITS);
  // Copies the last nine digits at most to the right-hand end of the zeros: 1234 becomes
  // 000001234, and 2147483647 loses its first digit to become 147483647.
  std::memcpy(text + HUD_DIGITS - kept, number + length - kept, static_cast<std::size_t>(kept));
  for (int i = 0; i < HUD_DIGITS; ++i)
    digits[i] = text[i] - '0';
}

int Score::Enqueue_To_Renderer() {
  const Hud_Slot &s = layout[0][HUD_SCORE];
  bool leading = true;
  for (int i = 0; i < HUD_DIGITS; ++i) {
    // Leading zeros are drawn at three quarters brightness. The last place is left out of this, so
    // a score of zero still shows one bright 0.
    leading = leading && s.digits[i] == 0 && i < HUD_DIGITS - 1;
    const float dim = leading ? 0.75f : 1.0f;
    Sprite({s.x + static_cast<float>(i) * s.spacing, s.y, s.z}, s.scale, s.scale, {s.r * dim, s.g * dim, s.b * dim},
           s.digits[i] + TEXTURE_LETTER_0);
  }
  return 1;
}

// Grows or shrinks the siphon and missile blips between 0 and 0.325 at one unit a second. Both
// players are handled even when inactive, so a blip left by a player who drops out shrinks away.
int Score::Render_Indicators(float frame_time) {
  for (int player = 0; player < 2; ++player) {
    const Player_Record &p = D3DPlayer.players[player];
    siphon_level[player] = Score_Towards(siphon_level[player], p.active && p.siphon ? 0.325f : 0.0f, frame_time);
    missile_level[player] =
        Score_Towards(missile_level[player], p.active && p.heat_seeker_armed ? 0.325f : 0.0f, frame_time);
    const Hud_Slot *slots = layout[player];
    if (siphon_level[player] > 0.0f)
      Sprite({slots[HUD_SIPHON].x, slots[HUD_SIPHON].y, 0.0f}, siphon_level[player], siphon_level[player],
             {1.0f, 1.0f, 1.0f}, TEXTURE_RADAR_0);
    if (missile_level[player] > 0.0f)
      Sprite({slots[HUD_MISSILES].x, slots[HUD_MISSILES].y, 0.0f}, missile_level[player], missile_level[player],
             {1.0f, 1.0f, 1.0f}, TEXTURE_RADAR_0);
  }
  return 1;
}

int Score::Score_Multiplier(float frame_time) {
  const float multiplier = D3DPlayer.players[0].score_multiplier;
  // Takes 0.9 seconds to grow to 0.45 once the multiplier is above 1, and as long to vanish
  // afterwards.
  multiplier_size = Score_Towards(multiplier_size, multiplier > 1.0f ? 0.45f : 0.0f, 0.5f * frame_time);
  if (multiplier_size <= 0.0f) return 1;
  char text[16];
  // Only the whole part is shown, so 2.5 reads x2. The letter spacing below follows the size, so
  // the text opens out from its x as it grows.
  std::snprintf(text, sizeof text, "x%d", static_cast<int>(multiplier));
  for (int i = 0; text[i]; ++i) {
    const int texture = i == 0 ? TEXTURE_LETTER_X : text[i] - 17;
    Sprite({17.624f + static_cast<float>(i) * multiplier_size * 1.85f, -17.55f, 0.0f}, multiplier_size, multiplier_size,
           {1.0f, 1.0f, 1.0f}, texture);
  }
  return 1;
}

// The score must pass the next million, not just reach it: with the counter at 1, 2,000,000 pays
// nothing and 2,000,001 does. One life is paid per call, so a leap over several millions is paid
// out over the following frames.
int Score::Check_Extra_Life() {
  const long score = static_cast<long>(D3DPlayer.players[0].score);
  if (score <= static_cast<long>(extra_life_counter + 1) * 1000000L) return 1;
  // Raised before the award, so a failure below is not tried again for the same million.
  extra_life_counter += 1;
  if (!D3DPowerups.Award_Powerup(kPowerup_Extra_Life, 0))
    return Fail("Score::Frame Move - D3DPowerups.Award_Powerup FAILED");
  if (!D3DSecret.Game_Secret(D3DString.Get(kString_Extra_Life), SFX_REPLAY))
    return Fail("Score::Frame Move - D3DSecret.Game_Secret FAILED");
  return 1;
}

// Checks the texture number before drawing; a number outside the range is logged and returned as a
// failure.
int Score::Render_Icon(const Vec3 &position, float scale, const float colour[3], int texture) {
  if (texture < 0 || texture >= TEXTURE_COUNT) {
    D3DError_Log.Error_Printf("Score::Render_Icon - INVALID Texture ID %d expect [0..%d]", texture, TEXTURE_COUNT - 1);
    return 0;
  }
  Sprite(position, scale, scale, {colour[0], colour[1], colour[2]}, texture);
  return 1;
}

// Outside training, or when there is no text, this succeeds without drawing, so callers need not
// check the string first. Letter centres are worked out first and drawn in a second pass, since
// centring needs the full width.
int Score::Render_Trainer(float x, float y, float z, float scale, const char *text, bool centred) {
  if (!D3DTrainer.training || !text) return 1;
  // Letters set by their own widths, so a wide M does not run into its neighbours ("BOBBS") and a
  // narrow I does not stand apart.
  const auto ink = [scale](char ch) {
    const int code = Text::Grab_Character_Code(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    return code >= 0 && code < TEXT_CODE_COUNT ? 0.5f * kTrainer_Ink * scale * D3DText.kern[code] : scale;
  };
  const std::size_t length = std::strlen(text);
  float centres[TEXT_BUFFER_SIZE];
  float at = 0.0f;
  std::size_t count = 0;
  for (std::size_t i = 0; i < length && count < TEXT_BUFFER_SIZE; ++i, ++count) {
    // Neighbouring centres lie half of each letter's ink plus the gap apart: at scale 0.5 with
    // both kerning widths 1, that is 0.34 + 0.1 + 0.34 = 0.78.
    if (i > 0) at += ink(text[i - 1]) + kTrainer_Gap * scale + ink(text[i]);
    centres[count] = at;
  }
  // Centred between the middles of the first and last letters, not between their outer edges.
  if (centred && count > 0) x -= 0.5f * centres[count - 1];
  for (std::size_t i = 0; i < count; ++i) {
    const int c = std::toupper(static_cast<unsigned char>(text[i]));
    // Spaces, digits and punctuation keep their room in the line but draw nothing.
    if (c < 'A' || c > 'Z') continue;
    Sprite({x + centres[i], y, z - 0.05f}, scale * kTrainer_Halo, scale * kTrainer_Halo, {0.0f, 0.0f, 0.0f},
           c - 'A' + TEXTURE_LETTER_A);
    Sprite({x + centres[i], y, z}, scale, scale, {1.0f, 0.0f, 0.0f}, c - 'A' + TEXTURE_LETTER_A);
  }
  return 1;
}

// The buffer is filled with blanks and ended first, and the digits are then copied over without
// their own terminator, so it always holds nine characters: 42 gives seven blanks and then 42.
void Score::Format_Right_Aligned(char buffer[10], int value) {
  std::memset(buffer, ' ', 9);
  buffer[9] = '\0';
  char number[16];
  const int length = std::snprintf(number, sizeof number, "%d", value);
  // A number too long for the field keeps its first nine characters, unlike Score_Digits, which
  // keeps the last nine.
  if (value < 0 || length > 9) {
    std::memcpy(buffer, number, static_cast<std::size_t>(std::min(length, 9)));
    return;
  }
  std::memcpy(buffer + 9 - length, number, static_cast<std::size_t>(length));
}

// Expects the bonus to be in level_clock already, because it subtracts it again to get the old
// reading: a clock at 95 after a 15 second bonus flies off as 01-20. x, y and z are where the
// bonus text appears.
int Score::Time_Flies(int seconds, float x, float y, float z) {
  // The clock as it read before the bonus: a copy of its digits lifts off the display one after another
  // towards the viewer, uncovering the new time beneath.
  const int before = std::max(static_cast<int>(D3DStats.level_clock) - seconds, 0);
  const int minutes = before / 60, rest = before % 60;
  char minutes_text[16], seconds_text[16], text[40];
  std::snprintf(minutes_text, sizeof minutes_text, minutes < 10 ? "0%d" : "%d", minutes);
  std::snprintf(seconds_text, sizeof seconds_text, rest < 10 ? "0%d" : "%d", rest);
  // The dash fills the colon's place, since the letter set has no colon.
  std::snprintf(text, sizeof text, "%s-%s", minutes_text, seconds_text);
  if (!D3DText.Spawn(text, Text_Spawn_Args{.sprite_pass = kPass_Overlay,
                                           .start = {kClock_X, kClock_Y, 0.0f},
                                           .target = {kClock_X, kClock_Y, 0.0f},
                                           .exit_point = {kClock_X, kClock_Y, -25.0f},
                                           .scale = {kClock_Scale, kClock_Scale, kClock_Scale},
                                           .spacing = kClock_Step,
                                           .speed_in = 10.0f,
                                           .speed_out = 10.0f,
                                           .min_speed = 0.01f,
                                           .char_delay = 0.05f,
                                           .move_wait = 0.0f,
                                           .fade_up_rate = 0.5f,
                                           .fade_down_rate = 0.5f,
                                           .fade_hold_max = 5.0f,
                                           .centred = 0,
                                           .target_motion = 1,
                                           .keep_z = 1}))
    return Fail("Score::Time_Flies - Text.Spawn FAILED");
  // The bonus itself grows out of the pickup and drifts towards the viewer.
  std::snprintf(text, sizeof text, "+ %d seconds", seconds);
  if (!D3DText.Spawn(text, Text_Spawn_Args{.sprite_pass = 2,
                                           .mode = 1,
                                           .fade_mode = TEXT_FADING_UP,
                                           .start = {x, y, z},
                                           .target = {x, y, z},
                                           .exit_point = {x, y, z - 35.0f},
                                           .scale = {0.85f, 0.85f, 0.85f},
                                           .spacing = 0.425f,
                                           .speed_in = 400.0f,
                                           .speed_out = 5.0f,
                                           .min_speed = 0.1f,
                                           .move_wait = 0.0f,
                                           .hold_time = 0.1f,
                                           .fade_up_rate = 0.5f,
                                           .fade_down_rate = 0.5f,
                                           .fade_hold_max = 5.0f,
                                           .colour = {0.0f, 1.0f, 0.0f},
                                           .target_motion = 1,
                                           .keep_z = 1}))
    return Fail("Score::Time_Flies - Text.Spawn FAILED");
  return 1;
}
