#include "graphics/colour_map.h"

Colour_Map D3DColour_Map;
