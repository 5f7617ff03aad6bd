/*
 * Answers questions about the game's mode, ships and scroll by reading the owning modules' global
 * objects on each call, with no copy kept here.
 */
#include "shell/game_state.h"

#include "frontend/finale.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "player/player.h"
#include "world/warp.h"

namespace Game_State {

bool Attract_Play() { return D3DPlayer.Attract_Play(); }
bool Game_Over() { return D3DPlayer.game_over != 0; }
bool Stats_Showing_Or_Pending() { return D3DStats.showing || D3DStats.pending; }
bool Finale_Running() { return D3DFinale.running != 0; }
bool Training() { return D3DTrainer.training != 0; }
float Scroll_Distance() { return D3DWarp.distance; }

// The range test comes first, so an index outside 0 to PLAYER_COUNT - 1 reads as inactive and
// never reaches the array.
bool Ship_Active(int player) { return player >= 0 && player < PLAYER_COUNT && D3DPlayer.players[player].active != 0; }

bool Any_Ship_Active() { return Ship_Active(0) || Ship_Active(1); }

Vec3 Ship_Position(int player) {
  if (player < 0 || player >= PLAYER_COUNT) return Vec3{0.0f, 0.0f, 0.0f};
  return D3DPlayer.players[player].position;
}

} // namespace Game_State
