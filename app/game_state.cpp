/*
 * Answers questions about the running game by reading the global module objects at the moment of
 * the call, turning their integer flags into bools. Nothing is kept here, so two calls in one
 * frame can differ if a module has moved in between.
 */
#include "shell/game_state.h"

#include "effects/shutters.h"
#include "frontend/finale.h"
#include "frontend/options.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "player/freeze.h"
#include "player/player.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/warp.h"
#include "world/zones.h"

namespace Game_State {

bool Attract_Play() { return D3DPlayer.Attract_Play(); }
bool Game_Over() { return D3DPlayer.game_over != 0; }
bool Stats_Showing_Or_Pending() { return D3DStats.showing || D3DStats.pending; }
bool Finale_Running() { return D3DFinale.running != 0; }
bool Training() { return D3DTrainer.training != 0; }
float Scroll_Distance() { return D3DWarp.distance; }

// The range test comes first and short-circuits, so an index such as -1 or PLAYER_COUNT gives
// false instead of a read outside the array.
bool Ship_Active(int player) { return player >= 0 && player < PLAYER_COUNT && D3DPlayer.players[player].active != 0; }

bool Any_Ship_Active() { return Ship_Active(0) || Ship_Active(1); }

// An index out of range gives the origin, which a ship may also occupy: a caller that must tell
// the two apart has to test the index itself.
Vec3 Ship_Position(int player) {
  if (player < 0 || player >= PLAYER_COUNT) return Vec3{0.0f, 0.0f, 0.0f};
  return D3DPlayer.players[player].position;
}

bool Stats_Showing() { return D3DStats.showing != 0; }
float Level_Clock() { return D3DStats.level_clock; }
bool Frozen() { return D3DFreeze.frozen != 0; }
bool Any_Ship_Immune() { return D3DPlayer.Any_Player_Immune(); }
bool Ship_Cloned(int player) { return player >= 0 && player < PLAYER_COUNT && D3DPlayer.players[player].clone != 0; }
bool Options_Open() { return D3DOptions.open != 0; }
bool Shutters_Closed() { return D3DShutters.Closed(); }
Vec3 Camera_Eye() { return D3DCamera.eye; }

float View_Margin() { return D3DZones.view_margin; }
Vec3 Zone_Sun_Position() { return D3DZones.sun_position; }
int Zone_Count() { return D3DZones.num_zones; }
int Zone_Sun_Colour(float (&diffuse)[4], float (&specular)[4], float &brightness) {
  return D3DZones.Sun_Colour(diffuse, specular, brightness);
}

int Shadow_Receivers() { return D3DBricks.shadow_receivers; }
float Power_Cube_Share() { return D3DBricks.speed_factor; }
bool Bomber_Flying_In() { return D3DBomber.fly_in != 0; }

} // namespace Game_State
