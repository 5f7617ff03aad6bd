// A review sheet of the models, drawn by a small software rasteriser: each model from the game's own
// view (looking along +z) and from a three-quarter angle, lit by a key light, numbered.
#pragma once
#include "tools/art_mesh.h"

#include "tools/art_common.h"

#include <map>
#include <string>
#include <vector>

// `textures`: the images of the texture names the models carry, so textured parts show their pattern.
bool Art_Write_Model_Sheet(const std::string &path, const std::vector<Art_Mesh> &models,
                           const std::map<std::string, Art_Image> &textures);
