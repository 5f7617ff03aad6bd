/*
 * Defines the global trail object that the header only declares extern.
 */
#include "graphics/vapours.h"

Vapours D3DVapours;
