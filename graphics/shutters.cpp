/*
 * Defines the global Shutters object that the header declares for other modules.
 */
#include "graphics/shutters.h"

Shutters D3DShutters;
