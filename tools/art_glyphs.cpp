/*
 * Reads glyphs from one shared FreeType face, either as antialiased bitmaps or as outlines
 * measured in ems, and fills outlines with triangles. For an outline, FreeType walks the glyph and
 * calls back with lines and curves, which are flattened into point lists and stripped of repeated
 * points. Triangulation then sorts the contours into outers and holes, joins each hole to its
 * outer by a bridge so that one ring remains, and clips ears off that ring. The face and its glyph
 * slot are reused by every call, so results are copied out before returning.
 */
#include "tools/art_glyphs.h"

#include "tools/art_common.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <list>

namespace {

// One face for the whole run: the generator is single-threaded and FreeType keeps it open until exit.
FT_Face Face(std::string &error) {
  static FT_Library library = nullptr;
  static FT_Face face = nullptr;
  static bool tried = false;
  if (!tried) {
    // Set before the attempt, so a failed open is not repeated; later calls find the null face and
    // report the same error.
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    if (library && FT_New_Face(library, kArt_Font_Path, 0, &face) != 0) face = nullptr;
  }
  if (!face) error = std::string("cannot open the font ") + kArt_Font_Path;
  return face;
}

// The state handed through FreeType's user pointer. FreeType passes only control and end points,
// so pen remembers where the next curve starts. Line needs a contour to exist already, which
// Move_To provides.
struct Outline_Builder {
  std::vector<Art_Contour> *contours;
  float scale;
  glm::vec2 pen{0, 0};

  glm::vec2 Point(const FT_Vector *v) const {
    return {static_cast<float>(v->x) * scale, static_cast<float>(v->y) * scale};
  }
  void Line(glm::vec2 p) {
    contours->back().push_back(p);
    pen = p;
  }
};

// Curves are flattened finely enough that the letter models keep round bowls at their largest size.
constexpr int kConic_Steps = 6;
constexpr int kCubic_Steps = 8;

// Starts a new contour with its first point. Returning 0, here and in the other callbacks, tells
// FreeType to carry on.
int Move_To(const FT_Vector *to, void *user) {
  auto *b = static_cast<Outline_Builder *>(user);
  b->contours->emplace_back();
  b->Line(b->Point(to));
  return 0;
}

int Line_To(const FT_Vector *to, void *user) {
  auto *b = static_cast<Outline_Builder *>(user);
  b->Line(b->Point(to));
  return 0;
}

int Conic_To(const FT_Vector *control, const FT_Vector *to, void *user) {
  auto *b = static_cast<Outline_Builder *>(user);
  // The start is copied before the loop because Line moves the pen at each step.
  glm::vec2 p0 = b->pen, p1 = b->Point(control), p2 = b->Point(to);
  // Starts at 1 because the curve's first point is already in the contour; the last step has t = 1
  // and lands on the end point.
  for (int i = 1; i <= kConic_Steps; ++i) {
    float t = static_cast<float>(i) / kConic_Steps, s = 1 - t;
    b->Line(s * s * p0 + 2 * s * t * p1 + t * t * p2);
  }
  return 0;
}

int Cubic_To(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
  auto *b = static_cast<Outline_Builder *>(user);
  glm::vec2 p0 = b->pen, p1 = b->Point(c1), p2 = b->Point(c2), p3 = b->Point(to);
  for (int i = 1; i <= kCubic_Steps; ++i) {
    float t = static_cast<float>(i) / kCubic_Steps, s = 1 - t;
    // Bernstein weights: at t = 0.5 the four points count 1/8, 3/8, 3/8 and 1/8.
    b->Line(s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3);
  }
  return 0;
}

// Twice the signed area of the triangle o, a, b: positive for a left turn with y up, zero when the
// points are in line.
float Cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Counts the edges crossed by a ray going right from p; an odd count means inside, whichever way
// the contour winds. The one-sided comparison counts a shared vertex once and passes over level
// edges, which would divide by zero.
bool Point_In_Contour(glm::vec2 p, const Art_Contour &c) {
  bool inside = false;
  for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
    if ((c[i].y > p.y) != (c[j].y > p.y) && p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
      inside = !inside;
  }
  return inside;
}

// The corners must be counter-clockwise; for a clockwise triangle, inside points fail the tests.
bool In_Triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  // Inclusive of the edges: a bridge vertex lying on an ear's edge must block that ear.
  const float eps = -1e-9f;
  return Cross(a, b, p) >= eps && Cross(b, c, p) >= eps && Cross(c, a, p) >= eps;
}

// Splices a hole (clockwise) into a counter-clockwise polygon through a vertex visible from the hole's
// rightmost point.
bool Bridge_Hole(std::vector<std::uint32_t> &polygon, const std::vector<std::uint32_t> &hole,
                 const std::vector<glm::vec2> &pts) {
  std::size_t m = 0;
  for (std::size_t i = 1; i < hole.size(); ++i)
    if (pts[hole[i]].x > pts[hole[m]].x) m = i;
  const glm::vec2 M = pts[hole[m]];
  float best_x = 1e30f;
  long best_edge = -1;
  glm::vec2 I{0, 0};
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    glm::vec2 a = pts[polygon[i]], b = pts[polygon[(i + 1) % polygon.size()]];
    if ((a.y > M.y) == (b.y > M.y) && a.y != M.y && b.y != M.y) continue;
    // A level edge has no single crossing and would divide by zero; its ends are still met through
    // the neighbouring edges.
    if (a.y == b.y) continue;
    float t = (M.y - a.y) / (b.y - a.y);
    if (t < 0 || t > 1) continue;
    // For an edge from (4, 0) to (6, 4) and M.y = 1, t is 0.25 and x is 4.5.
    float x = a.x + t * (b.x - a.x);
    if (x >= M.x && x < best_x) {
      best_x = x;
      best_edge = static_cast<long>(i);
      I = {x, M.y};
    }
  }
  // Nothing lies to the right, so the hole is not inside this polygon, which is left unchanged.
  if (best_edge < 0) return false;
  std::size_t ia = static_cast<std::size_t>(best_edge), ib = (ia + 1) % polygon.size();
  // The end of the edge further right is the first candidate for the bridge. If the ray met that
  // vertex exactly, no search for a hidden view is needed.
  std::size_t p = pts[polygon[ia]].x > pts[polygon[ib]].x ? ia : ib;
  glm::vec2 P = pts[polygon[p]];
  if (I != P) {
    // A reflex vertex inside triangle (M, I, P) would hide P: take the one closest in angle to the ray.
    float best_cos = -2;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      if (i == p) continue;
      glm::vec2 r = pts[polygon[i]];
      glm::vec2 prev = pts[polygon[(i + polygon.size() - 1) % polygon.size()]];
      glm::vec2 next = pts[polygon[(i + 1) % polygon.size()]];
      if (Cross(prev, r, next) >= 0) continue; // convex
      glm::vec2 t0 = M, t1 = I, t2 = P;
      // The triangle winds one way when P is above the ray and the other way when it is below;
      // In_Triangle needs it counter-clockwise.
      if (Cross(t0, t1, t2) < 0) std::swap(t1, t2);
      if (!In_Triangle(r, t0, t1, t2)) continue;
      glm::vec2 d = r - M;
      float len = std::sqrt(d.x * d.x + d.y * d.y);
      if (len <= 0) continue;
      // The cosine of the angle to the ray, so the largest value is the smallest angle.
      float c = d.x / len;
      if (c > best_cos) {
        best_cos = c;
        p = i;
      }
    }
  }
  std::vector<std::uint32_t> spliced;
  spliced.reserve(polygon.size() + hole.size() + 2);
  spliced.insert(spliced.end(), polygon.begin(), polygon.begin() + static_cast<long>(p) + 1);
  // Goes once round the hole and repeats its starting vertex, then the polygon vertex is repeated
  // too. Polygon A B C D bridged at B to hole x y z at y becomes A B y z x y B C D, hence the two
  // extra entries.
  for (std::size_t k = 0; k <= hole.size(); ++k) spliced.push_back(hole[(m + k) % hole.size()]);
  spliced.push_back(polygon[p]);
  spliced.insert(spliced.end(), polygon.begin() + static_cast<long>(p) + 1, polygon.end());
  polygon.swap(spliced);
  return true;
}

// Takes the polygon by value because it is eaten away vertex by vertex. It must be
// counter-clockwise. Triangles are appended, so several outers can share one list; false means
// some corner had to be cut without being an ear.
bool Clip_Ears(std::vector<std::uint32_t> polygon, const std::vector<glm::vec2> &pts,
               std::vector<std::array<std::uint32_t, 3>> &triangles) {
  bool clean = true;
  // Every pass removes one vertex, so the loop ends well before this ceiling.
  std::size_t guard = polygon.size() * polygon.size() + 16;
  while (polygon.size() > 3 && guard-- > 0) {
    const std::size_t n = polygon.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n && !clipped; ++i) {
      std::uint32_t ia = polygon[(i + n - 1) % n], ib = polygon[i], ic = polygon[(i + 1) % n];
      glm::vec2 a = pts[ia], b = pts[ib], c = pts[ic];
      float cross = Cross(a, b, c);
      // Tested before the convexity check so that these corners are removed rather than passed
      // over. For (0,0), (1,0), (2,0) the cross is 0 and the dot product 1, so the middle point
      // goes. A path that doubles back goes here only if it returns to the same point.
      if (std::fabs(cross) < 1e-12f && (a == c || glm::vec2(b - a).x * (c - b).x + (b - a).y * (c - b).y >= 0)) {
        polygon.erase(polygon.begin() + static_cast<long>(i)); // straight run or doubled point: no area
        clipped = true;
        break;
      }
      // A reflex or flat corner cannot be an ear.
      if (cross <= 0) continue;
      bool blocked = false;
      for (std::size_t k = 0; k < n && !blocked; ++k) {
        glm::vec2 q = pts[polygon[k]];
        // Compared by position, not index: bridging puts the same vertex in the ring twice, and
        // its twin would otherwise block the ear.
        if (q == a || q == b || q == c) continue;
        blocked = In_Triangle(q, a, b, c);
      }
      if (blocked) continue;
      triangles.push_back({ia, ib, ic});
      polygon.erase(polygon.begin() + static_cast<long>(i));
      clipped = true;
    }
    if (!clipped) {
      // No ear: the contour crosses itself. Cut the flattest corner so the rest still fills.
      clean = false;
      std::size_t worst = 0;
      float smallest = 1e30f;
      for (std::size_t i = 0; i < n; ++i) {
        float c = std::fabs(Cross(pts[polygon[(i + n - 1) % n]], pts[polygon[i]], pts[polygon[(i + 1) % n]]));
        if (c < smallest) smallest = c, worst = i;
      }
      polygon.erase(polygon.begin() + static_cast<long>(worst));
    }
  }
  // The last three corners are kept only if they still enclose area the right way round.
  if (polygon.size() == 3 && Cross(pts[polygon[0]], pts[polygon[1]], pts[polygon[2]]) > 0)
    triangles.push_back({polygon[0], polygon[1], polygon[2]});
  return clean;
}

} // namespace

// Shoelace sum, positive for counter-clockwise with y up: the square (0,0), (1,0), (1,1), (0,1)
// gives 1.
float Art_Signed_Area(const Art_Contour &c) {
  float area = 0;
  for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) area += c[j].x * c[i].y - c[i].x * c[j].y;
  return area * 0.5f;
}

bool Art_Glyph_Outline(std::uint32_t codepoint, std::vector<Art_Contour> &contours, std::string &error) {
  contours.clear();
  FT_Face face = Face(error);
  if (!face) return false;
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (index == 0) {
    error = "the font has no glyph for U+" + std::to_string(codepoint);
    return false;
  }
  // Unscaled loading gives coordinates in font units, so the outline does not depend on the pixel
  // size last set by Art_Render_Glyph.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    error = "cannot load the outline of U+" + std::to_string(codepoint);
    return false;
  }
  // Dividing by the units per em makes the outline one em in scale: 1024 in a 2048-unit face
  // becomes 0.5.
  Outline_Builder builder{&contours, 1.0f / static_cast<float>(face->units_per_EM)};
  FT_Outline_Funcs funcs{Move_To, Line_To, Conic_To, Cubic_To, 0, 0};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder) != 0) {
    error = "cannot walk the outline of U+" + std::to_string(codepoint);
    return false;
  }
  // Repeated points, including a closing point equal to the first, would make zero-length edges
  // for the triangulation.
  for (Art_Contour &c : contours) {
    Art_Contour cleaned;
    for (glm::vec2 p : c)
      if (cleaned.empty() || cleaned.back() != p) cleaned.push_back(p);
    while (cleaned.size() > 1 && cleaned.front() == cleaned.back()) cleaned.pop_back();
    c.swap(cleaned);
  }
  // Fewer than three points enclose nothing. A blank glyph such as a space therefore succeeds with
  // no contours.
  contours.erase(std::remove_if(contours.begin(), contours.end(), [](const Art_Contour &c) { return c.size() < 3; }),
                 contours.end());
  return true;
}

bool Art_Render_Glyph(std::uint32_t codepoint, int pixel_size, Art_Glyph_Bitmap &bitmap, std::string &error) {
  FT_Face face = Face(error);
  if (!face) return false;
  // Checked separately because FT_Load_Char would quietly render the font's missing-glyph shape
  // instead of failing.
  if (FT_Get_Char_Index(face, codepoint) == 0) {
    error = "the font has no glyph for U+" + std::to_string(codepoint);
    return false;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0 ||
      FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
    error = "cannot render U+" + std::to_string(codepoint);
    return false;
  }
  // This bitmap belongs to the face's glyph slot and is overwritten by the next load, so the
  // coverage is copied.
  const FT_Bitmap &b = face->glyph->bitmap;
  bitmap.width = static_cast<int>(b.width);
  bitmap.height = static_cast<int>(b.rows);
  bitmap.left = face->glyph->bitmap_left;
  bitmap.top = face->glyph->bitmap_top;
  bitmap.coverage.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height, 0);
  // Source rows are pitch bytes apart, which may be more than the width; the copy is packed
  // tightly.
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x)
      bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x] = b.buffer[y * b.pitch + x];
  return true;
}

// Points receives every contour vertex in order and triangles index into it. On false the outputs
// may be incomplete, though a false from ear clipping alone still leaves a filled shape.
bool Art_Triangulate(const std::vector<Art_Contour> &contours, std::vector<glm::vec2> &points,
                     std::vector<std::array<std::uint32_t, 3>> &triangles) {
  points.clear();
  triangles.clear();
  if (contours.empty()) return true;
  std::vector<std::vector<std::uint32_t>> rings;
  std::vector<float> areas;
  for (const Art_Contour &c : contours) {
    std::vector<std::uint32_t> ring;
    for (glm::vec2 p : c) {
      ring.push_back(static_cast<std::uint32_t>(points.size()));
      points.push_back(p);
    }
    rings.push_back(ring);
    areas.push_back(Art_Signed_Area(c));
  }
  // The contour with the largest area must be an outer, so its winding tells outers from holes
  // whichever convention the font follows.
  std::size_t largest = 0;
  for (std::size_t i = 1; i < areas.size(); ++i)
    if (std::fabs(areas[i]) > std::fabs(areas[largest])) largest = i;
  const bool outer_positive = areas[largest] > 0;
  std::vector<std::size_t> outers, holes;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (areas[i] == 0) continue;
    ((areas[i] > 0) == outer_positive ? outers : holes).push_back(i);
    // Counter-clockwise outers and clockwise holes from here on.
    bool want_positive = (areas[i] > 0) == outer_positive;
    // Only the index ring is turned; contours and areas keep the font's winding. With an outer of
    // area -0.5 and a hole of 0.2, both rings are reversed.
    if ((areas[i] > 0) != want_positive) std::reverse(rings[i].begin(), rings[i].end());
  }
  std::vector<std::vector<std::size_t>> holes_of(rings.size());
  // A hole belongs to the smallest outer around its first point, so a shape nested inside another
  // shape's hole keeps its own holes.
  for (std::size_t h : holes) {
    std::size_t owner = rings.size();
    for (std::size_t o : outers)
      if (Point_In_Contour(contours[h][0], contours[o]) &&
          (owner == rings.size() || std::fabs(areas[o]) < std::fabs(areas[owner])))
        owner = o;
    if (owner == rings.size()) return false;
    holes_of[owner].push_back(h);
  }
  bool clean = true;
  for (std::size_t o : outers) {
    std::vector<std::uint32_t> polygon = rings[o];
    std::vector<std::size_t> &own = holes_of[o];
    auto max_x = [&](std::size_t h) {
      float x = -1e30f;
      for (std::uint32_t i : rings[h]) x = std::max(x, points[i].x);
      return x;
    };
    // Rightmost holes are joined first, so the rightward ray from a later hole meets their edges
    // as part of the polygon instead of passing through an unjoined hole.
    std::stable_sort(own.begin(), own.end(), [&](std::size_t a, std::size_t b) { return max_x(a) > max_x(b); });
    for (std::size_t h : own)
      if (!Bridge_Hole(polygon, rings[h], points)) return false;
    // The call stands left of the && so that each outer is still filled after an earlier one came
    // out unclean.
    clean = Clip_Ears(polygon, points, triangles) && clean;
  }
  return clean;
}
