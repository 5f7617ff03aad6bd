// Test programs run many cases in one process, in shuffled order: a case must find the game's modules
// as a freshly started program has them, whatever the cases before it left behind.
#pragma once

// Returns the game-state modules (the player, the camera, the shutters, the pause and level flags of the
// world modules, the keys held, the hiscore's screen hooks, ...) to their start state. Modules whose
// records live on lists give them back first, so nothing is leaked or left linked. The modules that
// own device or file resources (meshes, textures, the render queues, sounds, the text) are left to the
// fixtures that start them, which also end them.
void Reset_Modules();
