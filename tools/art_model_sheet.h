// A review sheet of the models, drawn by a small software rasteriser: each model from the game's own
// view (looking along +z) and from a three-quarter angle, lit by a key light, numbered.
#pragma once
#include "tools/art_mesh.h"

#include <string>
#include <vector>

bool Art_Write_Model_Sheet(const std::string &path, const std::vector<Art_Mesh> &models);
