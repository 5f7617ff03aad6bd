// The colour ramps the generator paints ("Colour Maps\\0.bmp" .. "52.bmp"), also used to tint textures.
#pragma once
#include "tools/art_common.h"

inline constexpr int kArt_Ramp_Count = 53;
inline constexpr int kArt_Ramp_Length = 360;

// Fills the 360 entries of a ramp; false for an unknown ramp or a design with misordered stops.
bool Art_Ramp_Colours(int ramp, Art_Colour out[kArt_Ramp_Length]);
const char *Art_Ramp_Name(int ramp);
