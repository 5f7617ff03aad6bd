/*
 * Defines the single shared instance of the placeholder bricks module.
 */
#include "world/bricks.h"

Bricks D3DBricks;
