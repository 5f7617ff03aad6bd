/*
 * Defines the single D3DAliens object that the header declares extern.
 */
#include "world/aliens.h"

Aliens D3DAliens;
