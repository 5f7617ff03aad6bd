// A review sheet: every texture in table order on a checkerboard (so alpha shows), numbered, and the
// colour ramps beneath.
#pragma once
#include "tools/art_common.h"

#include <string>
#include <vector>

bool Art_Write_Contact_Sheet(const std::string &path, const std::vector<Art_Image> &textures);

// Writes a line of small white text with its top-left corner at (x0, y0).
void Art_Draw_Label(Art_Image &sheet, int x0, int y0, const std::string &text);
