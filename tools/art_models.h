// The game's models, built by name (the names of the model table).
//
// Size conventions, in model units (the levels and game code scale them):
//  - structures, crates, planets, turrets, launchers, power cubes, reactor parts: about 50 across,
//    centred on the origin, their deck side on +z and their top facing the camera (-z);
//  - aliens: about 4 across, nose towards -y (they fly down the screen); the big bomber (ALIEN_MESH_5)
//    about 30 across, with its guns at (+-13.6, -4, 3) and its engines at (+-13.6, 12.2, 4.7);
//  - player ships: nose at y +1.0, wing tips at x +-1.1; missiles and the bomb about 4 and 1 long;
//  - asteroids and power spheres: radius 1; letters: capitals 1 high on a baseline at y -0.5;
//  - the laser capsule: 40 long along y.
#pragma once
#include "tools/art_mesh.h"

#include <string>

// Builds the model of a table name. False (with `error`) for an unknown name or a failed glyph.
bool Art_Build_Model(const std::string &name, Art_Mesh &mesh, std::string &error);

// Last touches every built model gets (Art_Build_Model calls it): the station models' hull plating.
void Art_Finish_Model(const std::string &name, Art_Mesh &mesh);

// The group of builders each source file provides; false when the name is not theirs.
bool Art_Build_Craft(const std::string &name, Art_Mesh &mesh, std::string &error, bool &known);
bool Art_Build_Structure(const std::string &name, Art_Mesh &mesh, std::string &error, bool &known);

// A glyph of the bold face as an extruded solid: capitals 1 high, baseline at y = -0.5 * scale,
// centred across x, from z0 to z1. With `tolerance` > 0 the outline drops the corners that lie within
// that distance (model units) of the line its kept corners draw: for glyphs only a few pixels tall in play.
bool Art_Glyph_Solid(Art_Mesh &mesh, std::uint32_t codepoint, float scale, float z0, float z1, std::string &error,
                     float *width_out = nullptr, float tolerance = 0.0f);
// A short string of glyphs, centred, `height` tall in capitals.
bool Art_Text_Solid(Art_Mesh &mesh, const std::u32string &text, float height, float z0, float z1, std::string &error,
                    float tolerance = 0.0f);
