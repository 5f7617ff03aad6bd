/*
 * Defines the one scorch marks object that users of the header share.
 */
#include "graphics/scorches.h"

Scorches D3DScorches;
