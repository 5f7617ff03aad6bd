// The 154 textures of the texture table, painted procedurally.
#pragma once
#include "tools/art_common.h"

#include <string>

// Paints the texture of a table entry. False (with `error`) for an unknown number or a failed glyph.
bool Art_Paint_Texture(int texture_number, Art_Image &image, std::string &error);

// Whether the table's file is a DDS (with alpha) or a BMP (24-bit, opaque).
bool Art_Texture_Is_DDS(int texture_number);
