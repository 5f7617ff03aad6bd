#include "graphics/effect_random.h"
#include "player/secret.h"

#include "graphics/bonus.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "sound/sfx.h"

#include <cstdlib>

Secret D3DSecret;

namespace {

bool Fail(const char *text) {
  D3DError_Log.Error_Printf("%s", text);
  return false;
}

} // namespace

int Secret::Game_Secret() {
  if (D3DPlayer.Attract_Play()) return 1;
  if (!D3DSfx.Play(SFX_SECRET, false, -2.0f, -2.0f)) return Fail("Secret::Game_Secret - D3DSfx.Play FAILED");
  return 1;
}

int Secret::Game_Secret(const char *, int sound) {
  if (D3DPlayer.Attract_Play()) return 1;
  if (sound >= 1 && sound <= 100 && !D3DSfx.Play(sound, false, -2.0f, -2.0f))
    return Fail("Secret::Game_Secret - D3DSfx.Play FAILED");
  return 1;
}

int Secret::Score_Bonus(int player, float x, float y, float z, int points) {
  D3DPlayer.Add_Score(player, static_cast<float>(points));
  if (!D3DBonus.Spawn(points, 16, 249, 0.5f, 0.0f, 0, x, y, z, Effect_Spread(), 0.0f, 0.0f))
    return Fail("Secret::Score_Bonus - Bonus.Spawn FAILED");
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
