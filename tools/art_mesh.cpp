/*
 * Builds solid shapes as triangle meshes, checks that they are closed and face outward, and writes
 * them as a text .x file. The shape functions hand points to Vertex, which bakes in the current
 * transform, and faces to Triangle, which drops slivers, settles the winding and records the
 * current material. Push and Use therefore affect geometry added after them and leave what is
 * already there alone. The edge and shell checks match corners by rounded position, since flat
 * shading gives touching faces separate vertices. Art_Write_X comes last: it merges equal
 * vertices, checks the size limits and returns the file's text.
 */
#include "tools/art_mesh.h"

#include "platform/maths.h"
#include "tools/art_common.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

namespace {

// Reads 0xRRGGBB and ignores the bits above. 0xb0b4bc gives 176, 180 and 188 over 255, about
// (0.69, 0.71, 0.74).
glm::vec3 Hex_Colour(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f};
}

// Returns the fallback as given when v is too short to have a direction, so a caller that needs a
// unit vector must pass a unit fallback.
glm::vec3 Safe_Normalize(glm::vec3 v, glm::vec3 fallback = {0, 0, -1}) {
  float len = glm::length(v);
  return len > 1e-12f ? v / len : fallback;
}

// Completes the unit vector d to a right-handed frame, with e1 x e2 = d. The helper axis changes
// once d leans close to z, because the cross product of near-parallel vectors has almost no length
// to normalise.
void Frame_Of(glm::vec3 d, glm::vec3 &e1, glm::vec3 &e2) {
  glm::vec3 helper = std::fabs(d.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
  e1 = glm::normalize(glm::cross(helper, d));
  e2 = glm::cross(d, e1);
}

} // namespace

// The emissive part is 8% of the paint's own colour, so a face that gets no light keeps a trace of
// its hue.
Art_Material Art_Paint(std::uint32_t rgb, float shine, float power) {
  Art_Material m;
  glm::vec3 c = Hex_Colour(rgb);
  m.diffuse = {c, 1.0f};
  m.specular = glm::vec3(shine);
  m.power = power;
  m.emissive = c * 0.08f;
  return m;
}

// The strength scales the colour unclamped, so a value above 1 can push emissive channels past 1.
Art_Material Art_Glow(std::uint32_t rgb, float strength) {
  Art_Material m;
  glm::vec3 c = Hex_Colour(rgb);
  m.diffuse = {c, 1.0f};
  m.specular = glm::vec3(0.2f);
  m.power = 8;
  m.emissive = c * strength;
  return m;
}

// The alpha travels in the diffuse colour's fourth component, which Art_Write_X puts out after the
// red, green and blue.
Art_Material Art_Glass(std::uint32_t rgb, float alpha) {
  Art_Material m;
  glm::vec3 c = Hex_Colour(rgb);
  m.diffuse = {c, alpha};
  m.specular = glm::vec3(0.9f);
  m.power = 60;
  m.emissive = c * 0.35f;
  return m;
}

// The new matrix goes on the right, so points meet it first and the enclosing transforms
// afterwards. Each Push needs its own Pop, or later shapes inherit the matrix.
void Art_Mesh::Push(const glm::mat4 &m) {
  stack.push_back(transform);
  transform = transform * m;
}

// A Pop without a matching Push leaves the transform as it is.
void Art_Mesh::Pop() {
  if (stack.empty()) return;
  transform = stack.back();
  stack.pop_back();
}

// Appends without looking for an equal material, so using the same one twice makes two entries.
// Keep the returned index to refer to it again.
int Art_Mesh::Use(const Art_Material &m) {
  materials.push_back(m);
  current = static_cast<int>(materials.size()) - 1;
  return current;
}

// Normals go through the inverse transpose so that they stay square to the surface under uneven
// scaling. With a scale of (2, 1, 1), a normal along (1, 1, 0) becomes (0.5, 1, 0) before
// normalising. The transform must be invertible, so a scale of zero on some axis is not allowed.
std::uint32_t Art_Mesh::Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  glm::vec3 world = glm::vec3(transform * glm::vec4(p, 1.0f));
  glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  vertices.push_back({world, Safe_Normalize(normal_matrix * n), uv});
  return static_cast<std::uint32_t>(vertices.size() - 1);
}

// Callers may give the corners in either order: the vertex normals decide which side is out. The
// vertices must already be in the mesh, and they stay there even when the triangle is dropped.
void Art_Mesh::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool keep_sliver) {
  const glm::vec3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
  glm::vec3 g = glm::cross(pb - pa, pc - pa);
  // Slivers add nothing to the picture, and once written to six decimals their winding is a coin toss.
  const float edges = glm::length(pb - pa) * glm::length(pc - pa);
  // The length of g over the product of the two edges is the sine of the angle at a, so the
  // relative test drops angles under about 0.006 degrees whatever the size. With two edges of 10
  // and a sine of 0.00005, g is 0.005 against a limit of 0.01, and the triangle goes. keep_sliver
  // lifts this test but not the one for zero area.
  if (glm::length(g) < 1e-12f || (!keep_sliver && glm::length(g) <= 1e-4f * edges)) return;
  glm::vec3 n = vertices[a].normal + vertices[b].normal + vertices[c].normal;
  // Both sides of this test are in transformed space, so a mirroring transform, which reverses the
  // corner order, is put right here as well.
  if (glm::dot(g, n) < 0) std::swap(b, c);
  // Geometry added before the first Use gets a plain grey paint, which then stays current. Every
  // face thus has a valid material index, and face_material keeps one entry per three indices.
  if (current < 0) Use(Art_Paint(0xb0b4bc));
  indices.insert(indices.end(), {a, b, c});
  face_material.push_back(current);
}

// The corners must go round the quad, since it is cut along a to c. Each half is judged separately
// by Triangle, so a quad with two coinciding neighbours shrinks to one triangle.
void Art_Mesh::Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  Triangle(a, b, c);
  Triangle(a, c, d);
}

// Gives the quad four vertices of its own with one shared normal, so its edges stay hard. The
// outward vector picks the side and need not be exact: anything within 90 degrees of the true
// normal will do. It also serves as the normal if the quad has no area.
void Art_Mesh::Flat_Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward) {
  // Summing the cross products of both halves still yields a direction when one half is
  // degenerate.
  glm::vec3 n = glm::cross(b - a, c - a) + glm::cross(c - a, d - a);
  if (glm::dot(n, outward) < 0) n = -n;
  n = Safe_Normalize(n, outward);
  Quad(Vertex(a, n, {0, 0}), Vertex(b, n, {1, 0}), Vertex(c, n, {1, 1}), Vertex(d, n, {0, 1}));
}

// Covers every vertex, including those whose triangles were dropped. An empty mesh yields lo above
// hi, which a caller can test for.
void Art_Mesh::Bounds(glm::vec3 &lo, glm::vec3 &hi) const {
  lo = glm::vec3(1e30f);
  hi = glm::vec3(-1e30f);
  for (const Art_Vertex &v : vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
}

namespace {

// Corners matched by position as the file writes them (six decimals), which is how the game's shadow code
// finds them again.
std::vector<std::uint32_t> Corners(const Art_Mesh &m) {
  // Gives each vertex the number of its corner, in order of first appearance. Normals and texture
  // coordinates play no part, so the three vertices at a box corner get one number. An x of
  // 0.1234561 and one of 0.1234564 both round to 123456 and count as equal.
  std::map<std::tuple<long long, long long, long long>, std::uint32_t> corner_of;
  std::vector<std::uint32_t> corner(m.vertices.size());
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    const glm::vec3 &p = m.vertices[i].position;
    const auto key = std::make_tuple(std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6));
    // For a position already seen, emplace changes nothing and hands back the earlier number. For
    // a new one, the map's size before insertion is the next free number.
    corner[i] = corner_of.emplace(key, static_cast<std::uint32_t>(corner_of.size())).first->second;
  }
  return corner;
}

using Edge_Uses = std::map<std::pair<std::uint32_t, std::uint32_t>, int>;

// Counts how often each edge is walked in each direction. Two neighbours with matching winding
// walk their common edge in opposite directions, and the checks below rely on that.
Edge_Uses Directed_Edges(const Art_Mesh &m, const std::vector<std::uint32_t> &corner) {
  Edge_Uses edges;
  for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3)
    for (int k = 0; k < 3; ++k) ++edges[{corner[m.indices[f + k]], corner[m.indices[f + (k + 1) % 3]]}];
  return edges;
}

} // namespace

// Zero means the surface is closed and its winding agrees across every edge. A lone triangle gives
// 3. An edge walked unequally in both directions, say twice one way and once back, adds 2 because
// both entries fail.
std::size_t Art_Open_Edges(const Art_Mesh &m) {
  const Edge_Uses edges = Directed_Edges(m, Corners(m));
  std::size_t open = 0;
  for (const auto &[edge, count] : edges) {
    // Two solids touching along an edge use it twice each way, which still closes both.
    auto back = edges.find({edge.second, edge.first});
    if (back == edges.end() || back->second != count) ++open;
  }
  return open;
}

// Counts the edges where more than two faces meet, as when two solids touch along a line. Looking
// at the low-to-high direction alone takes each edge once, which relies on both directions being
// used equally, as in a mesh with no open edges.
std::size_t Art_Shared_Edges(const Art_Mesh &m) {
  const Edge_Uses edges = Directed_Edges(m, Corners(m));
  std::size_t shared = 0;
  for (const auto &[edge, count] : edges)
    if (count > 1 && edge.first < edge.second) ++shared;
  return shared;
}

// Counts the connected shells whose faces point into the solid. Each trial point sums over all
// faces of the mesh, so the time grows with the number of shells times the number of faces.
std::size_t Art_Inward_Shells(const Art_Mesh &m) {
  const std::vector<std::uint32_t> corner = Corners(m);
  const std::size_t faces = m.indices.size() / 3;
  // Faces joined through the edges they share make the shells.
  std::vector<std::size_t> parent(faces);
  for (std::size_t f = 0; f < faces; ++f)
    parent[f] = f;
  // Finds the face that stands for the shell of f, shortening the chain on the way so that later
  // searches are quick.
  auto root = [&](std::size_t f) {
    while (parent[f] != f)
      f = parent[f] = parent[parent[f]];
    return f;
  };
  // Remembers the first face seen on each edge regardless of direction, and joins every later face
  // on that edge to it. Solids that touch along an edge therefore count as one shell.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> first_face;
  for (std::size_t f = 0; f < faces; ++f)
    for (int k = 0; k < 3; ++k) {
      std::uint32_t a = corner[m.indices[3 * f + k]], b = corner[m.indices[3 * f + (k + 1) % 3]];
      if (a > b) std::swap(a, b);
      auto [it, added] = first_face.emplace(std::make_pair(a, b), f);
      if (!added) parent[root(f)] = root(it->second);
    }
  auto corner_at = [&](std::size_t f, int k) { return glm::dvec3(m.vertices[m.indices[3 * f + k]].position); };
  // How many times the surface wraps round a point: 1 inside a solid whose faces point out, 0 outside,
  // -1 inside one turned inside out (and 2 where two solids overlap). The solid angles of all faces.
  auto winding = [&](glm::dvec3 p) {
    // Each term is the signed solid angle of one face as seen from p, and a full turn is 4 pi.
    // atan2 keeps the right value when the denominator goes negative, which happens for a face
    // that fills more than half the view. Doubles keep the sum of many small terms accurate.
    double sum = 0;
    for (std::size_t f = 0; f < faces; ++f) {
      const glm::dvec3 a = corner_at(f, 0) - p, b = corner_at(f, 1) - p, c = corner_at(f, 2) - p;
      const double la = glm::length(a), lb = glm::length(b), lc = glm::length(c);
      const double det = glm::dot(a, glm::cross(b, c));
      sum += 2 * std::atan2(det, la * lb * lc + glm::dot(a, b) * lc + glm::dot(a, c) * lb + glm::dot(b, c) * la);
    }
    return sum / (4 * 3.14159265358979);
  };
  // A shell is tried at a few of its largest faces: just behind a face that points out lies solid.
  std::map<std::size_t, std::vector<std::pair<double, std::size_t>>> by_shell;
  for (std::size_t f = 0; f < faces; ++f) {
    // This is twice the triangle's area, which serves as well for ranking the faces by size.
    const double area = glm::length(glm::cross(corner_at(f, 1) - corner_at(f, 0), corner_at(f, 2) - corner_at(f, 0)));
    by_shell[root(f)].push_back({area, f});
  }
  std::size_t inward = 0;
  for (auto &[shell, list] : by_shell) {
    std::sort(list.begin(), list.end(), std::greater<>());
    int wrong = 0, tried = 0;
    for (std::size_t i = 0; i < list.size() && tried < 3; ++i) {
      const std::size_t f = list[i].second;
      const glm::dvec3 a = corner_at(f, 0), b = corner_at(f, 1), c = corner_at(f, 2);
      const glm::dvec3 g = glm::cross(b - a, c - a);
      // The square root turns the area into a length, so the step behind the face scales with it.
      // A right triangle with legs of 2 gives a size of 2 and a step of 0.002.
      const double size = std::sqrt(glm::length(g));
      // Faces this small have no dependable direction, so they are passed over without using up
      // one of the three tries.
      if (size < 1e-6) continue;
      ++tried;
      // The winding number is near a whole number, so 0.5 separates solid from empty. For a cube
      // turned inside out, the point behind a face lies outside the cube, where the winding is 0,
      // and the try counts as wrong.
      if (winding((a + b + c) / 3.0 - glm::normalize(g) * (size * 1e-3)) < 0.5) ++wrong;
    }
    // Needs a strict majority: two wrong out of three count, one out of two does not, and a shell
    // with no usable face is not reported.
    if (wrong * 2 > tried) ++inward;
  }
  return inward;
}

glm::mat4 Art_Move(glm::vec3 t) { return glm::translate(glm::mat4(1.0f), t); }
// The axis may have any length except zero, because it is normalised here.
glm::mat4 Art_Turn(float degrees, glm::vec3 axis) {
  return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::normalize(axis));
}
glm::mat4 Art_Scale(glm::vec3 s) { return glm::scale(glm::mat4(1.0f), s); }

// The size is the full extent along each axis. Each face has four vertices of its own, 24 in all,
// so that the edges stay sharp.
void Art_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size) {
  glm::vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      glm::vec3 n(0);
      n[axis] = static_cast<float>(sign);
      // Taking the other two axes in cyclic order lets one loop body serve all three pairs of
      // faces.
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      std::uint32_t ids[4];
      // The signs go round the square, as Quad needs: (-1, -1), (1, -1), (1, 1), (-1, 1).
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        glm::vec3 p = centre;
        p[axis] += sign * h[axis];
        p[u] += su[k] * h[u];
        p[v] += sv[k] * h[v];
        ids[k] = m.Vertex(p, n, {(su[k] + 1) * 0.5f, (1 - sv[k]) * 0.5f});
      }
      m.Quad(ids[0], ids[1], ids[2], ids[3]);
    }
  }
}

// Cuts the four edges round the top and leaves the rest square, for 20 triangles in all. The top
// is the side towards negative z.
void Art_Top_Bevel_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size, float bevel) {
  const glm::vec3 h = size * 0.5f;
  // Holding the bevel below the smallest half extent keeps the top face and the walls from
  // shrinking to nothing. A size of (2, 4, 1) has half extents (1, 2, 0.5), so the bevel is at
  // most 0.475.
  bevel = std::min(bevel, std::min(h.x, std::min(h.y, h.z)) * 0.95f);
  if (bevel <= 0) {
    Art_Box(m, centre, size);
    return;
  }
  // The chamfers meet in mitres at the corners, so the top is one face, four chamfers and no corner
  // pieces; below the chamfers the walls run square to the bottom.
  const float top = -h.z, shoulder = -h.z + bevel;
  auto at = [&](float x, float y, float z) { return centre + glm::vec3(x, y, z); };
  const glm::vec2 in(h.x - bevel, h.y - bevel);
  m.Flat_Quad(at(-in.x, -in.y, top), at(in.x, -in.y, top), at(in.x, in.y, top), at(-in.x, in.y, top), {0, 0, -1});
  m.Flat_Quad(at(-h.x, -h.y, h.z), at(h.x, -h.y, h.z), at(h.x, h.y, h.z), at(-h.x, h.y, h.z), {0, 0, 1});
  // The four sides in turn, going round: each side's chamfer and wall.
  const glm::vec2 corner_in[4] = {{-in.x, -in.y}, {in.x, -in.y}, {in.x, in.y}, {-in.x, in.y}};
  // The inner and outer corners have the same order, and side k runs from corner k to k + 1.
  // Neighbouring sides thus take their common corners from the same entries, and the solid closes.
  const glm::vec2 corner_out[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  const glm::vec2 facing[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    const glm::vec3 out(facing[k], 0);
    // The outward hint is the sum of the two facings the chamfer lies between; Flat_Quad works out
    // the true normal, so the slope does not matter here.
    m.Flat_Quad(at(corner_in[k].x, corner_in[k].y, top), at(corner_in[n].x, corner_in[n].y, top),
                at(corner_out[n].x, corner_out[n].y, shoulder), at(corner_out[k].x, corner_out[k].y, shoulder),
                out + glm::vec3(0, 0, -1));
    m.Flat_Quad(at(corner_out[k].x, corner_out[k].y, shoulder), at(corner_out[n].x, corner_out[n].y, shoulder),
                at(corner_out[n].x, corner_out[n].y, h.z), at(corner_out[k].x, corner_out[k].y, h.z), out);
  }
}

// Cuts the four top edges and the four upright edges, while the bottom rim stays square to the
// walls. The bottom is therefore an octagon, and the whole takes 36 triangles.
void Art_Standing_Bevel_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size, float bevel) {
  const glm::vec3 h = size * 0.5f;
  bevel = std::min(bevel, std::min(h.x, std::min(h.y, h.z)) * 0.95f);
  if (bevel <= 0) {
    Art_Box(m, centre, size);
    return;
  }
  const glm::vec3 in = h - glm::vec3(bevel);
  const float top = -h.z, shoulder = -in.z, bottom = h.z;
  auto at = [&](glm::vec2 p, float z) { return centre + glm::vec3(p, z); };
  m.Flat_Quad(at({-in.x, -in.y}, top), at({in.x, -in.y}, top), at({in.x, in.y}, top), at({-in.x, in.y}, top),
              {0, 0, -1});
  // Going round: each side's chamfer, wall, upright cut and top corner. Side k runs from corner k to k + 1.
  const glm::vec2 sign[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const glm::vec2 facing[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  std::vector<glm::vec2> outline; // the bottom's corners, in order
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    const glm::vec2 f = facing[k];
    // A corner's inner point, and its two points on the walls: the one on side k's wall and the one on
    // the next side's.
    auto inner = [&](int c) { return sign[c] * glm::vec2(in.x, in.y); };
    // Moves a corner's inner point straight out to one wall, leaving its other coordinate alone.
    // With half extents (2, 1, 1) and a bevel of 0.25, corner 1 has its inner point at (1.75,
    // -0.75); on side 0's wall that becomes (1.75, -1), and on side 1's wall (2, -0.75).
    auto on_wall = [&](int c, glm::vec2 wall) {
      glm::vec2 p = inner(c);
      if (wall.x != 0) p.x = wall.x * h.x;
      if (wall.y != 0) p.y = wall.y * h.y;
      return p;
    };
    const glm::vec2 a = on_wall(k, f), b = on_wall(n, f), next_wall = on_wall(n, facing[n]);
    m.Flat_Quad(at(inner(k), top), at(inner(n), top), at(b, shoulder), at(a, shoulder), glm::vec3(f, -1));
    m.Flat_Quad(at(a, shoulder), at(b, shoulder), at(b, bottom), at(a, bottom), glm::vec3(f, 0));
    const glm::vec3 corner_out(sign[n], 0);
    m.Flat_Quad(at(b, shoulder), at(next_wall, shoulder), at(next_wall, bottom), at(b, bottom), corner_out);
    const glm::vec3 n_corner = glm::normalize(glm::vec3(sign[n], -1));
    // The small triangle that closes the gap between two chamfers and the upright cut. Its normal
    // only has to lean outward for Triangle to wind it properly.
    m.Triangle(m.Vertex(at(inner(n), top), n_corner), m.Vertex(at(b, shoulder), n_corner),
               m.Vertex(at(next_wall, shoulder), n_corner));
    // Two points a side make the eight corners of the bottom. The next wall's point is left out
    // because the next side adds it as its own a.
    outline.push_back(a);
    outline.push_back(b);
  }
  const glm::vec3 down(0, 0, 1);
  // A fan from the first corner fills the octagon with six triangles, which works because the
  // outline is convex.
  const std::uint32_t first = m.Vertex(at(outline[0], bottom), down);
  for (std::size_t i = 1; i + 1 < outline.size(); ++i)
    m.Triangle(first, m.Vertex(at(outline[i], bottom), down), m.Vertex(at(outline[i + 1], bottom), down));
}

// Cuts all twelve edges. A rounding of 1 or less gives flat chamfers, and a larger one gives
// curved edges with that many steps across the band on each face.
void Art_Bevel_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size, float bevel, int rounding) {
  glm::vec3 h = size * 0.5f;
  bevel = std::min(bevel, std::min(h.x, std::min(h.y, h.z)) * 0.95f);
  if (bevel <= 0) {
    Art_Box(m, centre, size);
    return;
  }
  rounding = std::max(1, rounding);
  const glm::vec3 inner = h - glm::vec3(bevel);
  if (rounding == 1) {
    // Flat cuts: each face, chamfer and corner is one polygon, 44 triangles where a grid over every face
    // took 108 (the game pays per triangle on every frame that draws the model). A corner of the solid is
    // named by its octant's signs and the one axis that reaches the full half extent; every polygon takes
    // its corners from here, so the ones that meet agree to the bit and the solid stays closed.
    auto point = [&](glm::ivec3 signs, int out) {
      glm::vec3 p;
      for (int i = 0; i < 3; ++i)
        p[i] = static_cast<float>(signs[i]) * (i == out ? h[i] : inner[i]);
      return centre + p;
    };
    for (int axis = 0; axis < 3; ++axis)
      for (int sign = -1; sign <= 1; sign += 2) {
        // The six faces proper, each pulled in by the bevel on its two other axes.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        glm::ivec3 s[4];
        const int su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
          s[k][axis] = sign;
          s[k][u] = su[k];
          s[k][v] = sv[k];
        }
        glm::vec3 outward(0);
        outward[axis] = static_cast<float>(sign);
        m.Flat_Quad(point(s[0], axis), point(s[1], axis), point(s[2], axis), point(s[3], axis), outward);
      }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b) {
        // The three axis numbers add up to 3, so this is the axis the edge runs along: for a = 0
        // and b = 2 it is 1.
        const int c = 3 - a - b;
        for (int sa = -1; sa <= 1; sa += 2)
          for (int sb = -1; sb <= 1; sb += 2) {
            // The two ends of the edge, which differ in sign along c. Each end gives two corners,
            // one reaching out along a and one along b, and the four together form the chamfer.
            glm::ivec3 lo(0), hi(0);
            lo[a] = hi[a] = sa;
            lo[b] = hi[b] = sb;
            lo[c] = -1;
            hi[c] = 1;
            glm::vec3 outward(0);
            outward[a] = static_cast<float>(sa);
            outward[b] = static_cast<float>(sb);
            m.Flat_Quad(point(lo, a), point(hi, a), point(hi, b), point(lo, b), outward);
          }
      }
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of the corner number pick the signs: corner 5 is binary 101 and gives (1,
      // -1, 1).
      const glm::ivec3 s((corner & 1) ? 1 : -1, (corner & 2) ? 1 : -1, (corner & 4) ? 1 : -1);
      const glm::vec3 n = glm::normalize(glm::vec3(s));
      m.Triangle(m.Vertex(point(s, 0), n, {0, 0}), m.Vertex(point(s, 1), n, {1, 0}), m.Vertex(point(s, 2), n, {0, 1}));
    }
    return;
  }
  // Grid coordinates along a face: the bevel band sampled `rounding` times at each end.
  auto grid = [&](float half) {
    std::vector<float> g;
    for (int i = 0; i <= rounding; ++i) g.push_back(-half + bevel * static_cast<float>(i) / rounding);
    for (int i = rounding; i >= 0; --i) g.push_back(half - bevel * static_cast<float>(i) / rounding);
    return g;
  };
  // Finds the nearest point of the inner box and steps out from it by the bevel, which makes flat
  // faces, quarter-round edges and ball corners in one rule. With half extents of 1 and a bevel of
  // 0.2, (1, 1, 0) clamps to (0.8, 0.8, 0) and lands at about (0.94, 0.94, 0). The point q lies on
  // the outer box, so it is outside the inner one and the direction exists.
  auto place = [&](glm::vec3 q, glm::vec3 &normal) {
    glm::vec3 c = glm::clamp(q, -inner, inner);
    glm::vec3 d = q - c;
    normal = Safe_Normalize(d);
    return c + normal * bevel;
  };
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      std::vector<float> gu = grid(h[u]), gv = grid(h[v]);
      std::vector<std::uint32_t> ids;
      // The u coordinate runs fastest, so a point's index is row times width plus column, as the
      // quads below expect. Neighbouring faces sample the same points along their common border,
      // which keeps the solid closed.
      for (float b : gv)
        for (float a : gu) {
          glm::vec3 q;
          q[axis] = sign * h[axis];
          q[u] = a;
          q[v] = b;
          glm::vec3 n;
          glm::vec3 p = place(q, n);
          ids.push_back(m.Vertex(centre + p, n, {(a / h[u] + 1) * 0.5f, (1 - b / h[v]) * 0.5f}));
        }
      const std::size_t w = gu.size();
      for (std::size_t j = 0; j + 1 < gv.size(); ++j)
        for (std::size_t i = 0; i + 1 < w; ++i) {
          std::size_t k = j * w + i;
          m.Quad(ids[k], ids[k + 1], ids[k + w + 1], ids[k + w]);
        }
    }
  }
}

// Sweeps a profile round the line from a to b. A profile point holds the radius in mesh units and
// the height as a fraction of the length. The profile should run so that the solid lies on its
// inner side, as from a to b for a wall; run backwards, the normals point inward. The ends stay
// open unless the profile starts and ends on the axis. Too few points or segments, or a line of no
// length, add nothing.
void Art_Lathe(Art_Mesh &m, glm::vec3 a, glm::vec3 b, const std::vector<glm::vec2> &profile, int segments,
               bool smooth) {
  if (profile.size() < 2 || segments < 3) return;
  glm::vec3 axis = b - a;
  const float length = glm::length(axis);
  if (length <= 0) return;
  glm::vec3 d = axis / length, e1, e2;
  Frame_Of(d, e1, e2);
  const std::size_t count = profile.size();
  // Outward normal of each profile step in the (radial, axial) plane.
  std::vector<glm::vec2> step_normal(count - 1);
  // Turning a step by a quarter gives its normal. A step from radius 1 to 0 over a height of 1
  // gives (0.71, 0.71), outward and towards b; a step straight out from the axis at a gives (0,
  // -1), facing away from b. A repeated point has no direction and gets the plain radial one.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    float dr = profile[i + 1].x - profile[i].x, dh = (profile[i + 1].y - profile[i].y) * length;
    float len = std::sqrt(dr * dr + dh * dh);
    step_normal[i] = len > 0 ? glm::vec2(dh / len, -dr / len) : glm::vec2(1, 0);
  }
  auto point = [&](std::size_t i, int s, glm::vec3 &radial) {
    // The last column is the first again, bit for bit, so the seam closes.
    float angle = 2 * kPi * static_cast<float>(s % segments) / segments;
    radial = std::cos(angle) * e1 + std::sin(angle) * e2;
    return a + d * (profile[i].y * length) + radial * profile[i].x;
  };
  for (std::size_t i = 0; i + 1 < count; ++i) {
    for (int s = 0; s < segments; ++s) {
      std::uint32_t ids[4];
      const std::size_t rows[4] = {i, i, i + 1, i + 1};
      const int cols[4] = {s, s + 1, s + 1, s};
      for (int k = 0; k < 4; ++k) {
        glm::vec3 radial;
        glm::vec3 p = point(rows[k], cols[k], radial);
        glm::vec2 n2 = step_normal[i];
        // Smooth shading averages the normals of the steps on both sides of a profile point; the
        // first and last points have one step each. If the two cancel out, the step's own normal
        // stays.
        if (smooth) {
          std::size_t r = rows[k];
          glm::vec2 sum(0);
          if (r > 0) sum += step_normal[r - 1];
          if (r + 1 < count) sum += step_normal[r];
          if (glm::length(sum) > 1e-6f) n2 = glm::normalize(sum);
        }
        glm::vec3 n = radial * n2.x + d * n2.y;
        // The column number is not wrapped here as it is for the position, so the last strip ends
        // at a u of 1 instead of running back to 0.
        ids[k] = m.Vertex(p, n, {static_cast<float>(cols[k]) / segments, 1 - profile[rows[k]].y});
      }
      // Where the profile touches the axis, two corners of the quad coincide and Triangle drops
      // the empty half, leaving a fan round the pole.
      m.Quad(ids[0], ids[1], ids[2], ids[3]);
    }
  }
}

void Art_Cylinder(Art_Mesh &m, glm::vec3 a, glm::vec3 b, float radius, int segments, bool caps) {
  Art_Cone(m, a, b, radius, radius, segments, caps);
}

// The caps and the wall are separate lathes, so the rims stay sharp, yet they share the same ring
// positions and close up. A radius of zero needs no cap, because the wall already ends in a point.
// The cap at a runs outward from the axis and the one at b inward, which makes both face out.
void Art_Cone(Art_Mesh &m, glm::vec3 a, glm::vec3 b, float radius_a, float radius_b, int segments, bool caps) {
  if (caps && radius_a > 0) Art_Lathe(m, a, b, {{0, 0}, {radius_a, 0}}, segments, false);
  Art_Lathe(m, a, b, {{radius_a, 0}, {radius_b, 1}}, segments, false);
  if (caps && radius_b > 0) Art_Lathe(m, a, b, {{radius_b, 1}, {0, 1}}, segments, false);
}

// Lathes a unit sphere and stretches it to the three radii, none of which may be zero. It takes at
// least three segments and two rings to enclose anything.
void Art_Sphere(Art_Mesh &m, glm::vec3 centre, glm::vec3 radii, int segments, int rings) {
  std::vector<glm::vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    float t = static_cast<float>(i) / rings;
    float angle = kPi * t;
    // The poles exactly on the axis: sin(pi) is not quite 0, and a ring of corners a hair apart leaks.
    const bool pole = i == 0 || i == rings;
    // The integer division gives 0 at the first pole and 1 at the last. With four rings, the first
    // ring off the pole has a radius of 0.71 and a height fraction of 0.15, which on an axis of
    // length 2 is y = -0.71.
    profile.push_back(
        {pole ? 0.0f : std::sin(angle), pole ? static_cast<float>(i / rings) : 0.5f - 0.5f * std::cos(angle)});
  }
  // The scale is on the right, so it acts about the sphere's own centre before the move. Vertex
  // corrects the normals for uneven radii.
  m.Push(Art_Move(centre) * Art_Scale(radii));
  // Poles along y, so a texture's top row is the sphere's top.
  Art_Lathe(m, {0, -1, 0}, {0, 1, 0}, profile, segments, true);
  m.Pop();
}

// The radius runs from the centre to the middle of the tube. The axis must not be zero, and its
// length does not matter.
void Art_Torus(Art_Mesh &m, glm::vec3 centre, glm::vec3 axis, float radius, float tube, int segments, int sides) {
  glm::vec3 d = glm::normalize(axis), e1, e2;
  Frame_Of(d, e1, e2);
  std::vector<std::uint32_t> ids;
  for (int s = 0; s <= segments; ++s) {
    // The closing ring and column repeat the first ones exactly (only the texture coordinates differ).
    float a = 2 * kPi * static_cast<float>(s % segments) / segments;
    glm::vec3 radial = std::cos(a) * e1 + std::sin(a) * e2;
    for (int k = 0; k <= sides; ++k) {
      float b = 2 * kPi * static_cast<float>(k % sides) / sides;
      glm::vec3 n = std::cos(b) * radial + std::sin(b) * d;
      ids.push_back(m.Vertex(centre + radial * radius + n * tube, n,
                             {static_cast<float>(s) / segments, static_cast<float>(k) / sides}));
    }
  }
  // Each ring holds one more vertex than there are sides, because the closing column has its own
  // texture coordinates.
  const int w = sides + 1;
  for (int s = 0; s < segments; ++s)
    for (int k = 0; k < sides; ++k)
      m.Quad(ids[s * w + k], ids[s * w + k + 1], ids[(s + 1) * w + k + 1], ids[(s + 1) * w + k]);
}

namespace {

// Outlines with three points in a line make the triangulator cut a flat ear, which the builder drops as a
// sliver: the cap then has an edge running past a corner that the wall meets, and the solid leaks there.
// Each cap edge with an outline point on it is split at that point, and the flat triangles go.
void Mend_T_Junctions(const std::vector<glm::vec2> &points, std::vector<std::array<std::uint32_t, 3>> &triangles) {
  // Only points truly in line: thin but honest triangles stay (the cap keeps them, see below).
  auto flat = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Compares the sine of the angle at a with a tiny limit, so the test does not depend on scale.
    // It also holds when b or c coincides with a.
    const glm::vec2 u = points[b] - points[a], v = points[c] - points[a];
    return std::fabs(u.x * v.y - u.y * v.x) <= 1e-6f * glm::length(u) * glm::length(v);
  };
  auto on_edge = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t &found) {
    const glm::vec2 p = points[a], d = points[b] - p;
    const float length2 = glm::dot(d, d);
    if (length2 <= 0) return false;
    for (std::uint32_t r = 0; r < points.size(); ++r) {
      // Points lying on either end of the edge are passed over by position as well as by index,
      // since splitting there would give an empty triangle.
      if (r == a || r == b || r == c || points[r] == points[a] || points[r] == points[b]) continue;
      // The position along the edge, from 0 at a to 1 at b. For an edge from (0, 0) to (4, 0), the
      // point (1, 0) gives 0.25 and splits it, provided it is in line too.
      const float t = glm::dot(points[r] - p, d) / length2;
      if (t <= 1e-4f || t >= 1 - 1e-4f || !flat(a, r, b)) continue;
      found = r;
      return true;
    }
    return false;
  };
  // The list grows while it is walked, so the second halves get their turn later. The size limit
  // bounds the work on a bad outline.
  for (std::size_t i = 0; i < triangles.size() && triangles.size() < 200000; ++i) {
    const std::array<std::uint32_t, 3> t = triangles[i];
    if (flat(t[0], t[1], t[2])) continue;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = t[k], b = t[(k + 1) % 3], c = t[(k + 2) % 3];
      std::uint32_t r;
      if (!on_edge(a, b, c, r)) continue;
      // Both halves keep the corner order of the triangle they replace, and so its winding.
      triangles[i] = {a, r, c};
      triangles.push_back({r, b, c});
      // At index 0 this wraps round, and the loop's increment brings it back to 0, which is well
      // defined for an unsigned type.
      --i; // the first half may hold another point
      break;
    }
  }
  // The flat triangles go last. By then their neighbours' long edges have been split at the same
  // points, so nothing is left that needs them.
  std::erase_if(triangles, [&](const std::array<std::uint32_t, 3> &t) { return flat(t[0], t[1], t[2]); });
}

} // namespace

// Makes a solid from an outline with holes: two caps and a wall per contour. The result tells
// whether the triangulation succeeded; on false, the mesh still receives whatever could be built,
// so the caller must check it. z0 and z1 may come in either order but must differ, since a cap's
// facing is told by its z.
bool Art_Extrude(Art_Mesh &m, const std::vector<Art_Contour> &contours, float z0, float z1,
                 float smooth_angle_degrees) {
  std::vector<glm::vec2> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  const bool clean = Art_Triangulate(contours, points, triangles);
  if (points.empty()) return clean;
  Mend_T_Junctions(points, triangles);
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (glm::vec2 p : points) lo = glm::min(lo, p), hi = glm::max(hi, p);
  // The lower limit avoids a division by zero for an outline with no width or height.
  glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
  const float front = std::min(z0, z1), back = std::max(z0, z1);
  for (float z : {front, back}) {
    glm::vec3 n(0, 0, z == front ? -1.0f : 1.0f);
    // The triangles count from the first outline point, while the mesh may already hold other
    // shapes, so their indices are shifted by this base.
    const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    for (glm::vec2 p : points) m.Vertex({p, z}, n, {(p.x - lo.x) / span.x, 1 - (p.y - lo.y) / span.y});
    // A cap's thin triangles stay: dropping one would leave its neighbours' edges unpaired.
    for (const auto &t : triangles)
      m.Triangle(base + t[0], base + t[1], base + t[2], true);
  }
  // Walls: outer contours counter-clockwise and holes clockwise make (dy, -dx) point out of the solid.
  float largest = 0;
  // The contour with the largest area has to be an outer one, so its direction tells which way
  // this face's outer contours run.
  for (const Art_Contour &c : contours)
    if (std::fabs(Art_Signed_Area(c)) > std::fabs(largest)) largest = Art_Signed_Area(c);
  const float cos_smooth = std::cos(glm::radians(smooth_angle_degrees));
  for (const Art_Contour &original : contours) {
    float area = Art_Signed_Area(original);
    if (area == 0) continue;
    Art_Contour c = original;
    // A contour that runs the same way as the largest is outer, and the others are holes. If the
    // largest has area -10 and another +2, the first is reversed to run counter-clockwise and the
    // second, a hole, to run clockwise.
    const bool outer = (area > 0) == (largest > 0);
    if ((area > 0) != outer) std::reverse(c.begin(), c.end());
    const std::size_t n = c.size();
    std::vector<glm::vec2> edge_normal(n);
    for (std::size_t i = 0; i < n; ++i) {
      glm::vec2 e = c[(i + 1) % n] - c[i];
      float len = glm::length(e);
      edge_normal[i] = len > 0 ? glm::vec2(e.y, -e.x) / len : glm::vec2(0);
    }
    float along = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t j = (i + 1) % n;
      glm::vec2 na = edge_normal[i], nb = edge_normal[i];
      glm::vec2 prev = edge_normal[(i + n - 1) % n], next = edge_normal[j];
      // The two ends of a wall piece are blended separately with their neighbours when the turn is
      // below the smoothing angle. At 30 degrees the limit is 0.87: a bend of 10 degrees (0.98) is
      // smoothed, and a square corner (0) stays hard.
      if (glm::dot(prev, na) > cos_smooth) na = Safe_Normalize(glm::vec3(prev + na, 0), glm::vec3(na, 0));
      if (glm::dot(next, nb) > cos_smooth) nb = Safe_Normalize(glm::vec3(next + nb, 0), glm::vec3(nb, 0));
      float step = glm::length(c[j] - c[i]);
      // The u coordinate counts length along the contour in outline units, so a texture keeps its
      // scale on long and short pieces alike. It starts from 0 for each contour.
      float u0 = along, u1 = along + step;
      along = u1;
      m.Quad(m.Vertex({c[i], front}, {na, 0}, {u0, 0}), m.Vertex({c[j], front}, {nb, 0}, {u1, 0}),
             m.Vertex({c[j], back}, {nb, 0}, {u1, 1}), m.Vertex({c[i], back}, {na, 0}, {u0, 1}));
    }
  }
  return clean;
}

// A smoothing angle of 0 keeps every wall flat. The triangulator's verdict is dropped here, so the
// outline must be a simple one.
void Art_Prism(Art_Mesh &m, const std::vector<glm::vec2> &outline, float z0, float z1) {
  Art_Extrude(m, {outline}, z0, z1, 0);
}

// Shares each corner between cap and walls, so a six-sided outline takes 12 vertices where
// Art_Extrude would take 36. The price is shading that runs smoothly over the edges. The caps are
// fans from the first point, so the outline must be convex.
void Art_Welded_Prism(Art_Mesh &m, const std::vector<glm::vec2> &outline, float z0, float z1) {
  Art_Contour c = outline;
  if (Art_Signed_Area(c) < 0) std::reverse(c.begin(), c.end());
  const std::size_t n = c.size();
  glm::vec2 centre(0);
  for (glm::vec2 p : c) centre += p / static_cast<float>(n);
  const float front = std::min(z0, z1), back = std::max(z0, z1);
  std::vector<std::uint32_t> f, b;
  for (glm::vec2 p : c) {
    glm::vec2 out = Safe_Normalize(glm::vec3(p - centre, 0), glm::vec3(1, 0, 0));
    // The normal leans both outward and towards its cap. The sum over a cap triangle then points
    // along z and the sum over a wall triangle points outward, which is what Triangle needs to
    // wind both properly.
    f.push_back(m.Vertex({p, front}, glm::normalize(glm::vec3(out, -0.7f)), {0, 0}));
    b.push_back(m.Vertex({p, back}, glm::normalize(glm::vec3(out, 0.7f)), {0, 1}));
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    m.Triangle(f[0], f[i], f[i + 1]);
    m.Triangle(b[0], b[i], b[i + 1]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = (i + 1) % n;
    m.Quad(f[i], f[j], b[j], b[i]);
  }
}

// Starts from a 20-sided solid on the unit sphere, splits it, and moves each point in or out along
// its own direction. Every subdivision makes four faces of one: 20, 80, 320, 1280.
void Art_Rock(Art_Mesh &m, glm::vec3 centre, float radius, float roughness, int subdivisions, int seed) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<glm::vec3> p = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<std::uint32_t, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (glm::vec3 &v : p) v = glm::normalize(v);
  for (int s = 0; s < subdivisions; ++s) {
    // Both triangles on an edge must get the same middle point, so it is looked up by the edge's
    // ends in sorted order. Separate copies would break the shared normals and show as creases.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middle;
    auto mid = [&](std::uint32_t a, std::uint32_t b) {
      auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto it = middle.find(key);
      if (it != middle.end()) return it->second;
      p.push_back(glm::normalize(p[a] + p[b]));
      return middle[key] = static_cast<std::uint32_t>(p.size() - 1);
    };
    std::vector<std::array<std::uint32_t, 3>> next;
    for (auto &tri : f) {
      std::uint32_t ab = mid(tri[0], tri[1]), bc = mid(tri[1], tri[2]), ca = mid(tri[2], tri[0]);
      next.push_back({tri[0], ab, ca});
      next.push_back({tri[1], bc, ab});
      next.push_back({tri[2], ca, bc});
      // The three corner triangles come first and this one fills the middle between the new
      // points.
      next.push_back({ab, bc, ca});
    }
    f.swap(next);
  }
  // Craters: a few dents on top of the broad lumps.
  std::vector<glm::vec3> craters;
  for (int i = 0; i < 5; ++i) {
    glm::vec3 c(Art_Hash_Float(seed, i, 1) * 2 - 1, Art_Hash_Float(seed, i, 2) * 2 - 1,
                Art_Hash_Float(seed, i, 3) * 2 - 1);
    craters.push_back(Safe_Normalize(c));
  }
  std::vector<glm::vec3> pos(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    glm::vec3 q = p[i];
    // The noise is read at the point on the sphere, not by index, so neighbouring points get
    // related heights.
    float lump = Art_Fbm3(q.x * 1.6f, q.y * 1.6f, q.z * 1.6f, 4, seed);
    float dent = 0;
    for (std::size_t k = 0; k < craters.size(); ++k) {
      float d = glm::length(q - craters[k]);
      float size = 0.25f + 0.2f * Art_Hash_Float(seed, static_cast<std::uint32_t>(k), 9);
      // The dent is 0.12 deep at the crater's centre and fades to nothing at its rim; halfway out
      // it is 0.12 * (1 - 0.25) = 0.09. Overlapping craters add up.
      if (d < size) dent += 0.12f * (1 - (d / size) * (d / size));
    }
    // Moving points along their own direction keeps the surface from folding over itself as long
    // as this factor stays above zero. A roughness of 0.2, a lump of 0.5 and a dent of 0.09 give
    // 1.01.
    pos[i] = q * (1.0f + roughness * lump - dent);
  }
  std::vector<glm::vec3> normal(p.size(), glm::vec3(0));
  for (auto &tri : f) {
    // The cross product is left at its full length, so larger faces weigh more in a corner's
    // normal. It is turned away from the centre where needed, so the order of the corners in the
    // table does not matter.
    glm::vec3 n = glm::cross(pos[tri[1]] - pos[tri[0]], pos[tri[2]] - pos[tri[0]]);
    if (glm::dot(n, pos[tri[0]]) < 0) n = -n;
    for (std::uint32_t k : tri) normal[k] += n;
  }
  const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    glm::vec3 q = p[i];
    // Longitude and latitude about the y axis. The clamp is needed because rounding can put y just
    // past 1, where asin has no value.
    glm::vec2 uv(0.5f + std::atan2(q.z, q.x) / (2 * kPi), 0.5f - std::asin(std::clamp(q.y, -1.0f, 1.0f)) / kPi);
    m.Vertex(centre + pos[i] * radius, Safe_Normalize(normal[i], q), uv);
  }
  for (auto &tri : f) m.Triangle(base + tri[0], base + tri[1], base + tri[2]);
}

namespace {

void Put(std::string &out, float v) {
  // The limit is half of the last written decimal, so whatever would print as zero loses its sign.
  if (std::fabs(v) < 5e-7f) v = 0; // no "-0.000000"
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(v));
  out += buffer;
}

} // namespace

namespace {

// Merges corners that agree in position, normal and texture coordinates as written (six decimals):
// smooth surfaces then share their vertices, which shrinks the files and lets edges pair up.
Art_Mesh Welded(const Art_Mesh &input) {
  // No triangle is removed here, so the material list, one entry per face, carries over unchanged.
  Art_Mesh out;
  out.materials = input.materials;
  out.face_material = input.face_material;
  std::map<std::array<long long, 8>, std::uint32_t> seen;
  std::vector<std::uint32_t> remap(input.vertices.size(), 0);
  for (std::size_t i = 0; i < input.vertices.size(); ++i) {
    const Art_Vertex &v = input.vertices[i];
    const float values[8] = {v.position.x, v.position.y, v.position.z, v.normal.x,
                             v.normal.y,   v.normal.z,   v.uv.x,       v.uv.y};
    // The normal and texture coordinates are part of the key, so hard edges and texture seams keep
    // their separate vertices: a plain box still has 24.
    std::array<long long, 8> key;
    for (int k = 0; k < 8; ++k) key[static_cast<std::size_t>(k)] = std::llround(static_cast<double>(values[k]) * 1e6);
    // The first vertex with a given key is kept, and later ones are redirected to it.
    auto [it, added] = seen.emplace(key, static_cast<std::uint32_t>(out.vertices.size()));
    if (added) out.vertices.push_back(v);
    remap[i] = it->second;
  }
  out.indices.reserve(input.indices.size());
  for (std::uint32_t index : input.indices) out.indices.push_back(remap[index]);
  return out;
}

} // namespace

// Returns the whole file as text, or an empty string with the reason in error. The name goes in
// unquoted, so it must be one the format accepts as an identifier.
std::string Art_Write_X(const Art_Mesh &input, const std::string &name, std::string &error) {
  const Art_Mesh m = Welded(input);
  const std::size_t vertex_count = m.vertices.size(), face_count = m.face_material.size();
  if (vertex_count == 0 || face_count == 0) {
    error = name + " has no faces";
    return {};
  }
  // The limits are tested after merging, so a mesh may hold more vertices than this while it is
  // being built.
  if (vertex_count >= kArt_Max_Vertices) {
    error = name + " has " + std::to_string(vertex_count) + " vertices (the loader takes fewer than 33000)";
    return {};
  }
  if (face_count >= kArt_Max_Faces) {
    error = name + " has " + std::to_string(face_count) + " faces (shadows take fewer than 11000)";
    return {};
  }
  // Only the materials some face uses, in first-use order.
  std::vector<int> remap(m.materials.size(), -1);
  std::vector<int> used;
  for (int material : m.face_material) {
    // For faces with materials 2, 2, 0 this makes used {2, 0}, so material 2 is written as 0 and
    // material 0 as 1. The lookup relies on every face having a material, which Triangle sees to.
    if (remap[static_cast<std::size_t>(material)] < 0) {
      remap[static_cast<std::size_t>(material)] = static_cast<int>(used.size());
      used.push_back(material);
    }
  }
  std::string out;
  out.reserve(vertex_count * 120 + face_count * 40);
  out += "xof 0303txt 0032\n\n";
  out += "Mesh " + name + " {\n " + std::to_string(vertex_count) + ";\n";
  for (std::size_t i = 0; i < vertex_count; ++i) {
    const glm::vec3 &p = m.vertices[i].position;
    out += " ";
    // A semicolon closes each number, a comma parts the entries, and a second semicolon in place
    // of the comma ends the list.
    Put(out, p.x), out += ";", Put(out, p.y), out += ";", Put(out, p.z);
    out += i + 1 < vertex_count ? ";,\n" : ";;\n";
  }
  // Written twice, once for the mesh and once for its normals. The same indices serve both because
  // there is exactly one normal per vertex.
  auto faces = [&]() {
    out += " " + std::to_string(face_count) + ";\n";
    for (std::size_t f = 0; f < face_count; ++f) {
      out += " 3;" + std::to_string(m.indices[3 * f]) + "," + std::to_string(m.indices[3 * f + 1]) + "," +
             std::to_string(m.indices[3 * f + 2]);
      out += f + 1 < face_count ? ";,\n" : ";;\n";
    }
  };
  faces();
  out += " MeshNormals {\n " + std::to_string(vertex_count) + ";\n";
  for (std::size_t i = 0; i < vertex_count; ++i) {
    const glm::vec3 &n = m.vertices[i].normal;
    out += " ";
    Put(out, n.x), out += ";", Put(out, n.y), out += ";", Put(out, n.z);
    out += i + 1 < vertex_count ? ";,\n" : ";;\n";
  }
  faces();
  out += " }\n MeshTextureCoords {\n " + std::to_string(vertex_count) + ";\n";
  for (std::size_t i = 0; i < vertex_count; ++i) {
    out += " ";
    Put(out, m.vertices[i].uv.x), out += ";", Put(out, m.vertices[i].uv.y);
    out += i + 1 < vertex_count ? ";,\n" : ";;\n";
  }
  // The list opens with the number of materials and the number of faces, followed by one material
  // number for each face.
  out += " }\n MeshMaterialList {\n " + std::to_string(used.size()) + ";\n " + std::to_string(face_count) + ";\n";
  for (std::size_t f = 0; f < face_count; ++f) {
    out += " " + std::to_string(remap[static_cast<std::size_t>(m.face_material[f])]);
    out += f + 1 < face_count ? ",\n" : ";\n";
  }
  // The blocks must follow the order of used, since the face entries above refer to them by
  // position.
  for (int index : used) {
    const Art_Material &mat = m.materials[static_cast<std::size_t>(index)];
    out += " Material {\n  ";
    Put(out, mat.diffuse.r), out += ";", Put(out, mat.diffuse.g), out += ";", Put(out, mat.diffuse.b), out += ";";
    Put(out, mat.diffuse.a), out += ";;\n  ";
    Put(out, mat.power), out += ";\n  ";
    Put(out, mat.specular.r), out += ";", Put(out, mat.specular.g), out += ";", Put(out, mat.specular.b);
    out += ";;\n  ";
    Put(out, mat.emissive.r), out += ";", Put(out, mat.emissive.g), out += ";", Put(out, mat.emissive.b);
    out += ";;\n";
    // A material without a texture gets no filename block at all.
    if (!mat.texture.empty()) out += "  TextureFilename {\n   \"" + mat.texture + "\";\n  }\n";
    out += " }\n";
  }
  out += " }\n}\n";
  return out;
}
