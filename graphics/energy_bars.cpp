/*
 * Defines the program-wide gauge object, whose own methods simply return 1.
 */
#include "graphics/energy_bars.h"

Energy_Bars D3DEnergy_Bars;
