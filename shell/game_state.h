// The few facts about the game that modules in every folder test: the game mode, attract play, the scroll
// and where the ships are. Each reader looks at its owner's own field at the moment it is asked, so there is
// nothing to keep in step; the lower folders include this instead of the player, statistics and level
// modules for these facts alone.
#pragma once
#include "platform/maths.h"

namespace Game_State {

// Attract play proper: no game over and ship 0 flown by the program (the player module's definition; the
// only one).
bool Attract_Play();
bool Game_Over();
// The end-of-level statistics show or are about to.
bool Stats_Showing_Or_Pending();
bool Finale_Running();
bool Training();
// The scroll distance: the y of the scroll line.
float Scroll_Distance();
bool Ship_Active(int player);
bool Any_Ship_Active();
Vec3 Ship_Position(int player);

} // namespace Game_State
