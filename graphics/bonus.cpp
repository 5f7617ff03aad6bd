/*
 * Defines the global Bonus object, whose Spawn does nothing but report success.
 */
#include "graphics/bonus.h"

Bonus D3DBonus;
