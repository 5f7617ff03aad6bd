/*
 * Defines the single D3DLoops object that the header declares extern.
 */
#include "sound/loops.h"

Loops D3DLoops;
