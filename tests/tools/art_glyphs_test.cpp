// The triangulator behind the letter models: the triangles must fill exactly the glyph's area.
#include "tools/art_glyphs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Half the cross product of two edges: positive when the corners run counter-clockwise, so (0,0),
// (1,0), (0,1) gives 0.5.
double Triangle_Area(const std::vector<glm::vec2> &p, const std::array<std::uint32_t, 3> &t) {
  const glm::vec2 a = p[t[0]], b = p[t[1]], c = p[t[2]];
  return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Filled area by the non-zero rule for non-overlapping contours: outers minus holes.
double Filled_Area(const std::vector<Art_Contour> &contours) {
  // The contour with the largest area is taken as an outer one, and its sign decides which
  // direction counts as filled. The result is therefore positive whichever way the font winds its
  // outlines: the frame below gives 40 - 6 - 6 = 28.
  double largest = 0, sum = 0;
  for (const Art_Contour &c : contours)
    if (std::fabs(Art_Signed_Area(c)) > std::fabs(largest)) largest = Art_Signed_Area(c);
  for (const Art_Contour &c : contours) sum += Art_Signed_Area(c) * (largest > 0 ? 1 : -1);
  return sum;
}

void Expect_Exact_Fill(const std::vector<Art_Contour> &contours, const std::string &what) {
  std::vector<glm::vec2> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  EXPECT_TRUE(Art_Triangulate(contours, points, triangles)) << what;
  double area = 0;
  for (const auto &t : triangles) {
    // Each triangle is checked by itself as well as in the sum, since a reversed one would
    // subtract its area and could hide an overlap elsewhere.
    const double a = Triangle_Area(points, t);
    EXPECT_GT(a, 0) << what << ": a triangle runs clockwise";
    area += a;
  }
  const double expected = Filled_Area(contours);
  // The slack is a thousandth of the area, 0.028 for the frame's 28, plus a tiny constant for
  // areas near zero.
  EXPECT_NEAR(area, expected, std::fabs(expected) * 1e-3 + 1e-9) << what;
}

TEST(ArtGlyphs, ASquareWithTwoHolesFillsOnlyTheFrame) {
  // Holes run the other way round; the triangles must go round both of them.
  Art_Contour outer = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
  Art_Contour left = {{1, 1}, {1, 3}, {4, 3}, {4, 1}};
  Art_Contour right = {{6, 1}, {6, 3}, {9, 3}, {9, 1}};
  Expect_Exact_Fill({outer, left, right}, "frame");
  // A concave outline alone (an L).
  Expect_Exact_Fill({{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}}, "L");
}

TEST(ArtGlyphs, EveryDrawnCharacterAndCrateSymbolTriangulatesExactly) {
  const std::u32string characters =
      U"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?*/-!.,'_+BRIMWOLD"
      U"\u2B06\u271A\u26A1\u2622\u221E\u2665\u00BB\u00D7\u25CE\u21BA\u25D0\u2744\u2016\u21E9\u2207\u2605\u25BC";
  for (char32_t ch : characters) {
    std::vector<Art_Contour> contours;
    std::string error;
    // A missing glyph ends the whole test here, while a bad fill is only recorded and the next
    // character still runs.
    ASSERT_TRUE(Art_Glyph_Outline(ch, contours, error)) << error;
    EXPECT_FALSE(contours.empty());
    Expect_Exact_Fill(contours, "U+" + std::to_string(static_cast<unsigned>(ch)));
  }
}

TEST(ArtGlyphs, AMissingCharacterIsReported) {
  std::vector<Art_Contour> contours;
  std::string error;
  // This is the last private-use code point of Unicode, which has no standard character.
  EXPECT_FALSE(Art_Glyph_Outline(0x10FFFD, contours, error));
  EXPECT_NE(error.find("no glyph"), std::string::npos) << error;
}

} // namespace
