/*
 * Defines the single progress arrow object that the program shares.
 */
#include "graphics/progress_arrow.h"

Progress_Arrow D3DProgress_Arrow;
