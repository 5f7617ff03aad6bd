// The few facts about the game that the folders below the game (shell, sound, graphics) test: the game
// mode, attract play, the scroll, where the ships are, and what the sun, the camera and the shadows take
// from the level. Each reader looks at its owner's own field at the moment it is asked, so there is nothing
// to keep in step; the readers are defined with the program (app/game_state.cpp), above every owner, so
// that the lower folders never include the player, statistics or level modules for these facts alone.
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

// The end-of-level statistics show.
bool Stats_Showing();
// The seconds left on the game clock.
float Level_Clock();
// The freeze weapon holds the field still.
bool Frozen();
// A ship is invulnerable.
bool Any_Ship_Immune();
// Ship `player` flies with a wingman clone.
bool Ship_Cloned(int player);
// The options pages are open.
bool Options_Open();
// The shutters have shut the picture: nothing is drawn until they open.
bool Shutters_Closed();
// Where the camera's eye is: positional sounds are heard from there.
Vec3 Camera_Eye();

// The level's zones: how wide the field is seen beyond the play area, where the sun stands, how many
// zones there are and the sun's colours blended for the scroll distance (0 when the zones are corrupt,
// logged by the zones).
float View_Margin();
Vec3 Zone_Sun_Position();
int Zone_Count();
int Zone_Sun_Colour(float (&diffuse)[4], float (&specular)[4], float &brightness);

// The bricks and structures: how many bricks take shadows this frame, the live power cubes' share of the
// light (1 in the overhead view), and whether the bomber is flying in.
int Shadow_Receivers();
float Power_Cube_Share();
bool Bomber_Flying_In();

} // namespace Game_State
