// Glyphs of the game's bold face: filled outlines for the letter models and coverage bitmaps for the
// letter sprites, and the polygon triangulator the model generators share.
#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Art_Contour = std::vector<glm::vec2>;

// The outline of a character as closed contours (first point not repeated), in units of the face's em,
// y up. Outer contours run one way and holes the other, as in the font. False when the face or the
// character is missing.
bool Art_Glyph_Outline(std::uint32_t codepoint, std::vector<Art_Contour> &contours, std::string &error);

// A coverage bitmap (0..255, top row first) of a character rendered `pixel_size` pixels to the em,
// with the pen origin at (origin_x, origin_y) inside the bitmap.
struct Art_Glyph_Bitmap {
  int width = 0, height = 0;
  int left = 0, top = 0; // offset of the bitmap from the pen origin, y up
  std::vector<std::uint8_t> coverage;
};
bool Art_Render_Glyph(std::uint32_t codepoint, int pixel_size, Art_Glyph_Bitmap &bitmap, std::string &error);

// Triangulates a set of contours filled by the non-zero rule (outer contours and their holes) by
// bridging each hole into its outer contour and clipping ears. Triangles index into `points`, which
// receives every contour point; each triangle runs counter-clockwise (y up). False when a contour
// could not be triangulated.
bool Art_Triangulate(const std::vector<Art_Contour> &contours, std::vector<glm::vec2> &points,
                     std::vector<std::array<std::uint32_t, 3>> &triangles);

float Art_Signed_Area(const Art_Contour &contour); // positive for counter-clockwise, y up
