// The 154 textures of the texture table, painted procedurally.
#pragma once
#include "tools/art_common.h"

#include <string>
#include <vector>

// Paints the texture of a table entry. False (with `error`) for an unknown number or a failed glyph.
bool Art_Paint_Texture(int texture_number, Art_Image &image, std::string &error);

// Whether the table's file is a DDS (with alpha) or a BMP (24-bit, opaque).
bool Art_Texture_Is_DDS(int texture_number);

// Pictures only models name, outside the table: the game finds them by file name beside the program.
inline constexpr const char *kArt_Hull_Plating = "Textures\\hull_plating.bmp";
const std::vector<std::string> &Art_Model_Texture_Names();
// Paints one of them (a 24-bit BMP, opaque). False (with `error`) for a name not in the list.
bool Art_Paint_Model_Texture(const std::string &name, Art_Image &image, std::string &error);
