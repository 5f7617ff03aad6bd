/*
 * Defines the program-wide explosions object, whose own methods simply return 1.
 */
#include "graphics/explosions.h"

Explosions D3DExplosions;
