/*
 * Defines the one rings object the program shares; its spawn calls simply return 1.
 */
#include "graphics/rings.h"

Rings D3DRings;
