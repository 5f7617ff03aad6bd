#include "player/secret.h"

#include "effects/bonus.h"
#include "effects/effect_random.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "sound/sfx.h"

#include <cstdlib>

Secret D3DSecret;

namespace {

// A secret's line: in the secret colour with a grey second colour, coming in from the given start to a
// place above the middle of the view, held for a few seconds and faded out.
bool Secret_Text(const char *text, float start_x, float start_z) {
  constexpr float kY = 7.0f, kScale = 0.9f, kSecret_Hold = 3.0f;
  float r = 1.0f, g = 1.0f, b = 1.0f;
  if (!Colour_Map::Map_RGB(16, 249, &r, &g, &b)) return false;
  Text_Spawn_Args a;
  a.start = {start_x, kY, start_z};
  a.target = {0.0f, kY, 0.0f};
  a.exit_point = {50.0f, kY, 0.0f};
  a.Sized(kScale);
  a.speed_in = a.speed_out = 60.0f;
  a.min_speed = 1.0f;
  a.arrive_distance = 0.05f;
  a.move_wait = 0.0f;
  a.hold_time = a.fade_hold_max = kSecret_Hold;
  a.fade_down_rate = 1.0f;
  a.colour = {r, g, b};
  a.colour_2 = {0.8f, 0.8f, 0.8f};
  a.target_motion = a.braking = 1;
  a.anchor = TEXT_ANCHOR_CENTRE;
  return D3DText.Spawn(text, a) != 0;
}

} // namespace

int Secret::Game_Secret() {
  if (D3DPlayer.Attract_Play()) return 1;
  if (!D3DSfx.Play(SFX_SECRET, false, -2.0f, -2.0f)) return Fail("Secret::Game_Secret - D3DSfx.Play FAILED");
  if (!Secret_Text("GAME SECRET", 0.0f, -25.0f)) return Fail("Secret::Game_Secret - Text.Spawn FAILED");
  return 1;
}

int Secret::Game_Secret(const char *text, int sound) {
  if (D3DPlayer.Attract_Play()) return 1;
  if (sound >= 1 && sound <= 100 && !D3DSfx.Play(sound, false, -2.0f, -2.0f))
    return Fail("Secret::Game_Secret - D3DSfx.Play FAILED");
  if (text && text[0] && !Secret_Text(text, -50.0f, 0.0f)) return Fail("Secret::Game_Secret - Text.Spawn FAILED");
  return 1;
}

int Secret::Special_Bonus(int points, const char *text) {
  D3DPlayer.Add_Score(0, static_cast<float>(points));
  if (!Game_Secret(text, SFX_SECRET)) return Fail("Secret::Special_Bonus - D3DSecret.Game_Secret FAILED");
  return 1;
}

int Secret::Score_Bonus(int player, float x, float y, float z, int points) {
  D3DPlayer.Add_Score(player, static_cast<float>(points));
  // The pop-up once took a sideways drift it never used; its draw stays, as the recorded games' random
  // sequence counts it.
  static_cast<void>(Effect_Spread());
  if (!D3DBonus.Spawn(points, 16, 249, 0.5f, 0, {x, y, z})) return Fail("Secret::Score_Bonus - Bonus.Spawn FAILED");
  return 1;
}

int Secret::Reactor_Time_Bonus(int points, const char *text) {
  if (!Game_Secret(text, SFX_REPLAY)) return Fail("Secret::Reactor_Time_Bonus - D3DSecret.Game_Secret FAILED");
  for (const Player_Record &p : D3DPlayer.players) {
    if (p.active && !Score_Bonus(p.id, p.position.x, p.position.y, p.position.z, points))
      return Fail("Secret::Reactor_Time_Bonus - D3DSecret.Score_Bonus FAILED");
  }
  return 1;
}
