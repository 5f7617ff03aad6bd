/*
 * Defines the program-wide debris object, constructed during static initialisation.
 */
#include "graphics/debris.h"

Debris D3DDebris;
