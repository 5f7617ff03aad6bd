/*
 * Defines the global Stars object that the header declares for other modules.
 */
#include "graphics/stars.h"

Stars D3DStars;
