// Building models from simple solids and writing them as text X files.
//
// The game's space is left-handed: x right, y up the play-field, z into the screen (the camera looks
// along +z, so a model's "top", the side the player sees, faces -z). A triangle's front is the side it
// runs clockwise from; the builder orders each triangle's corners from the normals it is given, so the
// solids below never have to think about winding.
#pragma once
#include "tools/art_glyphs.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct Art_Material {
  glm::vec4 diffuse{1, 1, 1, 1}; // alpha below 1 puts the part in the translucent sweep
  float power = 20;
  glm::vec3 specular{0.5f, 0.5f, 0.5f};
  glm::vec3 emissive{0, 0, 0};
  std::string texture; // a texture table name, or empty
};

// Shorthands for the common finishes.
Art_Material Art_Paint(std::uint32_t rgb, float shine = 0.4f, float power = 24);
Art_Material Art_Glow(std::uint32_t rgb, float strength = 1.0f);
Art_Material Art_Glass(std::uint32_t rgb, float alpha = 0.45f);

struct Art_Vertex {
  glm::vec3 position, normal;
  glm::vec2 uv;
};

class Art_Mesh {
public:
  std::vector<Art_Vertex> vertices;
  std::vector<std::uint32_t> indices; // three per face
  std::vector<int> face_material;
  std::vector<Art_Material> materials;

  // Geometry added from now on is placed through this matrix (a stack, so parts can nest).
  glm::mat4 transform{1.0f};
  void Push(const glm::mat4 &m);
  void Pop();

  // Adds a material and makes it current.
  int Use(const Art_Material &m);
  void Use(int index) { current = index; }

  std::uint32_t Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv = {0, 0});
  // Faces are wound so that their front agrees with their vertices' normals.
  // Slivers are left out unless `keep_sliver` (a flat cap whose neighbours need its edges).
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool keep_sliver = false);
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
  // One flat-shaded quad from positions alone, facing `outward` (in model space).
  void Flat_Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward);

  void Bounds(glm::vec3 &lo, glm::vec3 &hi) const;

private:
  std::vector<glm::mat4> stack;
  int current = -1;
};

// Solids. Sizes are full extents unless named radius/half.
void Art_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size);
// A box with its edges cut at 45 degrees by `bevel`; with `rounding` segments > 1 the edges are rounded.
void Art_Bevel_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size, float bevel, int rounding = 1);
// A box with only the edges round its top (the camera side, -z) cut at 45 degrees by `bevel`: 20 triangles.
// For parts that stand on something, whose lower edges no camera sees.
void Art_Top_Bevel_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size, float bevel);
// The bevelled box less the cuts along its bottom edges: the top and upright edges cut as Art_Bevel_Box
// cuts them, the bottom one flat face: 36 triangles. For blocks whose upright cuts show between them.
void Art_Standing_Bevel_Box(Art_Mesh &m, glm::vec3 centre, glm::vec3 size, float bevel);
// A surface of revolution about the segment a -> b: profile points are (radius, 0..1 along the axis).
// `smooth` shades the profile as one curve; else each profile step is a flat band.
void Art_Lathe(Art_Mesh &m, glm::vec3 a, glm::vec3 b, const std::vector<glm::vec2> &profile, int segments, bool smooth);
void Art_Cylinder(Art_Mesh &m, glm::vec3 a, glm::vec3 b, float radius, int segments, bool caps = true);
void Art_Cone(Art_Mesh &m, glm::vec3 a, glm::vec3 b, float radius_a, float radius_b, int segments, bool caps = true);
void Art_Sphere(Art_Mesh &m, glm::vec3 centre, glm::vec3 radii, int segments, int rings);
void Art_Torus(Art_Mesh &m, glm::vec3 centre, glm::vec3 axis, float radius, float tube, int segments, int sides);
// A flat shape (contours in x-y, holes allowed) extruded from z0 to z1, with bevel-free walls.
bool Art_Extrude(Art_Mesh &m, const std::vector<Art_Contour> &contours, float z0, float z1,
                 float smooth_angle_degrees = 35);
// A convex polygon in x-y extruded: the quick way to make wings, fins and plates.
void Art_Prism(Art_Mesh &m, const std::vector<glm::vec2> &outline, float z0, float z1);
// A lumpy rock: a subdivided icosahedron pushed in and out by noise.
void Art_Rock(Art_Mesh &m, glm::vec3 centre, float radius, float roughness, int subdivisions, int seed);
// A closed solid with every corner shared between its faces (for silhouettes): the hull of a prism.
void Art_Welded_Prism(Art_Mesh &m, const std::vector<glm::vec2> &outline, float z0, float z1);

// Edges that break a closed, consistently wound surface: corners are matched by position (so flat-shaded
// solids with a vertex per face corner count as closed), and every edge must be met as often in one
// direction as in the other. 0 for a watertight solid whose faces all point the same way (out or in).
std::size_t Art_Open_Edges(const Art_Mesh &m);
// Edges met more than once in one direction: two solids touching along them. Each still closes, but
// the edge belongs to four faces.
std::size_t Art_Shared_Edges(const Art_Mesh &m);
// Closed pieces of the surface (faces joined through shared edges) whose faces point into the volume
// they enclose.
std::size_t Art_Inward_Shells(const Art_Mesh &m);

// Matrices for placing parts.
glm::mat4 Art_Move(glm::vec3 t);
glm::mat4 Art_Turn(float degrees, glm::vec3 axis);
glm::mat4 Art_Scale(glm::vec3 s);

// The text X file of a model. Empty and `error` set when the model breaks a limit.
constexpr std::size_t kArt_Max_Vertices = 33000;
constexpr std::size_t kArt_Max_Faces = 11000;
std::string Art_Write_X(const Art_Mesh &m, const std::string &name, std::string &error);
