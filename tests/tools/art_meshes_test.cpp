// The generated models, read back with Assimp (an X-file reader independent of ours).
#include "art_test_support.h"

#include "graphics/asset_names.h"
#include "tools/art_mesh.h"
#include "tools/art_models.h"
#include "tools/art_textures.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

// The volume a closed mesh encloses: positive when the faces' fronts point out of the solid.
double Signed_Volume(const Art_Mesh &m) {
  double volume = 0;
  for (std::size_t f = 0; f < m.indices.size(); f += 3) {
    const glm::dvec3 a = m.vertices[m.indices[f]].position, b = m.vertices[m.indices[f + 1]].position,
                     c = m.vertices[m.indices[f + 2]].position;
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return volume;
}

struct Model_Stats {
  bool loaded = false;
  std::size_t faces = 0;
  bool normals = true, uvs = true;
  std::vector<float> opacities;
  std::vector<std::string> textures;
  aiVector3D lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  std::size_t mismatched_windings = 0;
  double volume = 0; // positive when the faces' fronts point out of the solid
};

Model_Stats Read_Model(const std::string &path) {
  Model_Stats stats;
  Assimp::Importer importer;
  // Left-handed conversion keeps the file's own coordinates, winding and texture v.
  const aiScene *scene = importer.ReadFile(path, aiProcess_ConvertToLeftHanded);
  if (!scene || !scene->mRootNode) return stats;
  stats.loaded = true;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    const aiMesh *mesh = scene->mMeshes[i];
    stats.faces += mesh->mNumFaces;
    stats.normals = stats.normals && mesh->HasNormals();
    stats.uvs = stats.uvs && mesh->HasTextureCoords(0);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D &p = mesh->mVertices[v];
      stats.lo = {std::min(stats.lo.x, p.x), std::min(stats.lo.y, p.y), std::min(stats.lo.z, p.z)};
      stats.hi = {std::max(stats.hi.x, p.x), std::max(stats.hi.y, p.y), std::max(stats.hi.z, p.z)};
    }
    if (!mesh->HasNormals()) continue;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace &face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      const aiVector3D a = mesh->mVertices[face.mIndices[0]], b = mesh->mVertices[face.mIndices[1]],
                       c = mesh->mVertices[face.mIndices[2]];
      const aiVector3D n =
          mesh->mNormals[face.mIndices[0]] + mesh->mNormals[face.mIndices[1]] + mesh->mNormals[face.mIndices[2]];
      // Direct3D's front is the clockwise side: (b - a) x (c - a) points out of it.
      if (((b - a) ^ (c - a)) * n < 0) ++stats.mismatched_windings;
      stats.volume += a * (b ^ c) / 6.0;
    }
  }
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
    const aiMaterial *mat = scene->mMaterials[i];
    aiColor4D diffuse(1, 1, 1, 1);
    float opacity = 1;
    if (mat->Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS && mat->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS)
      opacity = diffuse.a;
    stats.opacities.push_back(opacity);
    aiString texture;
    if (mat->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) stats.textures.push_back(texture.C_Str());
  }
  return stats;
}

// The vertex count a loader reads: the first number of the Mesh block.
long Declared_Vertices(const std::string &text) {
  std::size_t at = text.find("Mesh ");
  if (at == std::string::npos) return -1;
  at = text.find('{', at);
  return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + 1, nullptr, 10);
}

const std::map<std::string, Model_Stats> &All_Models() {
  static std::map<std::string, Model_Stats> models;
  if (!models.empty()) return models;
  const std::string &dir = Art_Output("art_meshes");
  for (const char *name : MESH_NAMES)
    if (!models.count(name)) models[name] = Read_Model(dir + "/Meshes/" + name + ".X");
  return models;
}

TEST(ArtMeshes, EveryTableNameIsAModelUnderTheVertexLimitWithNormalsUvsAndTheFrontOutwards) {
  const std::string &dir = Art_Output("art_meshes");
  ASSERT_FALSE(dir.empty()) << "the art_meshes step failed";
  std::set<std::string> texture_names(std::begin(TEXTURE_FILE_NAMES), std::end(TEXTURE_FILE_NAMES));
  // Pictures only models use are written beside the table's, where the game looks for them by name.
  const std::string &textures_dir = Art_Output("art_textures");
  for (const std::string &t : Art_Model_Texture_Names()) {
    texture_names.insert(t);
    EXPECT_FALSE(Art_Read(textures_dir + "/Textures/" + t.substr(t.find('\\') + 1)).empty()) << t;
  }
  for (int n = 0; n < MESH_COUNT; ++n) {
    const std::string name = MESH_NAMES[n];
    SCOPED_TRACE(std::to_string(n) + " " + name);
    const std::string text = Art_Read(dir + "/Meshes/" + name + ".X");
    ASSERT_EQ(text.rfind("xof 0303txt 0032", 0), 0u);
    const long vertices = Declared_Vertices(text);
    EXPECT_GT(vertices, 0);
    EXPECT_LT(vertices, 33000);
    const Model_Stats &stats = All_Models().at(name);
    ASSERT_TRUE(stats.loaded);
    EXPECT_GT(stats.faces, 0u);
    EXPECT_LT(stats.faces, 11000u);
    EXPECT_TRUE(stats.normals);
    EXPECT_TRUE(stats.uvs);
    EXPECT_EQ(stats.mismatched_windings, 0u);
    EXPECT_FALSE(stats.opacities.empty());
    for (const std::string &t : stats.textures) {
      EXPECT_TRUE(texture_names.count(t)) << t;
      // A hull wrapped in a fireball sprite shows it whenever explosions change their picture.
      EXPECT_EQ(t.find("explosion"), std::string::npos) << t;
    }
  }
}

TEST(ArtMeshes, SolidsFaceOutwards) {
  // Normals and windings could agree and still both point inwards: the enclosed volume tells.
  std::vector<std::string> solids = {"BRICK_MESH_0", "CHAMFERBOX_MESH_0", "MISSILE_POWERUP", "PLAYER_MESH_0",
                                     "ALIEN_MESH_5", "PYRAMID_MESH_0", "SHADOW_BOX_0"};
  for (int n = 59; n <= 109; ++n) solids.push_back(MESH_NAMES[n]); // letters and asteroids
  for (const std::string &name : solids) {
    const Model_Stats &stats = All_Models().at(name);
    const aiVector3D size = stats.hi - stats.lo;
    EXPECT_GT(stats.volume, 0.02 * size.x * size.y * size.z) << name;
  }
}

TEST(ArtMeshes, TranslucentPartsCarryDiffuseAlphaBelowOne) {
  struct Case {
    const char *name;
    bool translucent;
  };
  const Case cases[] = {{"WINDOW_MESH_0", true}, {"POWER_SPHERE_GLASS", true}, {"OUTER_SHIELD", true},
                        {"PLAYER_MESH_0", true}, {"BRICK_MESH_0", false},      {"LETTER_MESH_A", false},
                        {"MIRROR_MESH_0", false}};
  for (const Case &c : cases) {
    const Model_Stats &stats = All_Models().at(c.name);
    bool any = false;
    for (float o : stats.opacities) any = any || o < 0.999f;
    EXPECT_EQ(any, c.translucent) << c.name;
  }
}

TEST(ArtMeshes, ModelsKeepTheSizesTheGameCodeAssumes) {
  struct Case {
    const char *name;
    aiVector3D lo, hi; // expected box, within the tolerance
    float tolerance;
  };
  const Case cases[] = {
      // Hard points: wing tips at x +-1.1, nose at y 1.0; the second ship's tail at -1.38.
      {"PLAYER_MESH_0", {-1.1f, -1.05f, -0.3f}, {1.1f, 1.0f, 0.3f}, 0.3f},
      {"PLAYER_MESH_1", {-1.1f, -1.38f, -0.2f}, {1.1f, 1.0f, 0.2f}, 0.2f},
      // The bomber's guns and engines sit on its wing tips, 13.6 out.
      {"ALIEN_MESH_5", {-15.0f, -15.0f, -4.0f}, {15.0f, 15.0f, 6.0f}, 1.5f},
      {"ASTEROID_MESH_0", {-1, -1, -1}, {1, 1, 1}, 0.45f},
      {"BRICK_MESH_0", {-25, -25, -25}, {25, 25, 25}, 1.5f},
      {"LETTER_MESH_W", {-0.7f, -0.5f, -0.14f}, {0.7f, 0.5f, 0.14f}, 0.1f},
      {"LETTER_MESH_I", {-0.15f, -0.5f, -0.14f}, {0.15f, 0.5f, 0.14f}, 0.1f},
      {"CAPSULE_MESH_0", {-4, -20, -4}, {4, 20, 4}, 0.5f},
  };
  for (const Case &c : cases) {
    const Model_Stats &s = All_Models().at(c.name);
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(s.lo.x, c.lo.x, c.tolerance);
    EXPECT_NEAR(s.lo.y, c.lo.y, c.tolerance);
    EXPECT_NEAR(s.lo.z, c.lo.z, c.tolerance);
    EXPECT_NEAR(s.hi.x, c.hi.x, c.tolerance);
    EXPECT_NEAR(s.hi.y, c.hi.y, c.tolerance);
    EXPECT_NEAR(s.hi.z, c.hi.z, c.tolerance);
  }
}

TEST(ArtMeshes, ShadowModelsAreClosedWithSharedCorners) {
  // The silhouette finder pairs faces through shared vertex indices: every edge must appear exactly
  // twice, once in each direction.
  for (const char *name :
       {"SHADOW_BOX_0", "MISSILE_MESH_SHADOW", "TURRET_BARREL_SHADOW", "TURRET_BASE_SHADOW", "MANTA_SHADOW_MESH"}) {
    Art_Mesh mesh;
    std::string error;
    ASSERT_TRUE(Art_Build_Model(name, mesh, error)) << error;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t f = 0; f < mesh.indices.size(); f += 3)
      for (int k = 0; k < 3; ++k) ++edges[{mesh.indices[f + k], mesh.indices[f + (k + 1) % 3]}];
    for (const auto &[edge, count] : edges) {
      EXPECT_EQ(count, 1) << name;
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u)
          << name << " open edge " << edge.first << "-" << edge.second;
    }
  }
}

TEST(ArtMeshes, EveryModelIsAClosedOutwardSolid) {
  // Stencil shadows extrude the outline edges, found by pairing faces at each edge: an open edge, one
  // shared by four faces, or a solid turned inside out all leak light or shadow.
  for (const char *name : MESH_NAMES) {
    Art_Mesh mesh;
    std::string error;
    ASSERT_TRUE(Art_Build_Model(name, mesh, error)) << error;
    SCOPED_TRACE(name);
    EXPECT_EQ(Art_Open_Edges(mesh), 0u);
    EXPECT_EQ(Art_Shared_Edges(mesh), 0u);
    EXPECT_EQ(Art_Inward_Shells(mesh), 0u);
  }
}

TEST(ArtMeshes, TheSolidChecksSeeEachFault) {
  Art_Mesh box;
  Art_Box(box, {0, 0, 0}, {2, 2, 2});
  EXPECT_EQ(Art_Open_Edges(box), 0u);
  EXPECT_EQ(Art_Shared_Edges(box), 0u);
  EXPECT_EQ(Art_Inward_Shells(box), 0u);

  Art_Mesh lidless = box;
  lidless.indices.resize(lidless.indices.size() - 6);
  EXPECT_EQ(Art_Open_Edges(lidless), 4u);

  Art_Mesh turned_lid = box;
  for (std::size_t f = turned_lid.indices.size() - 6; f < turned_lid.indices.size(); f += 3)
    std::swap(turned_lid.indices[f + 1], turned_lid.indices[f + 2]);
  EXPECT_GT(Art_Open_Edges(turned_lid), 0u);

  // Inside out: closed, but every face looks into the solid; a second, sound box beside it is not counted.
  Art_Mesh inside_out = box;
  for (std::size_t f = 0; f < inside_out.indices.size(); f += 3)
    std::swap(inside_out.indices[f + 1], inside_out.indices[f + 2]);
  Art_Box(inside_out, {5, 0, 0}, {2, 2, 2});
  EXPECT_EQ(Art_Open_Edges(inside_out), 0u);
  EXPECT_EQ(Art_Inward_Shells(inside_out), 1u);

  // A hollow ball (an outer skin and an inner one facing the hollow) is a sound solid.
  Art_Mesh hollow;
  Art_Sphere(hollow, {0, 0, 0}, glm::vec3(2), 12, 8);
  Art_Mesh inner;
  Art_Sphere(inner, {0, 0, 0}, glm::vec3(1.5f), 12, 8);
  const std::uint32_t base = static_cast<std::uint32_t>(hollow.vertices.size());
  hollow.vertices.insert(hollow.vertices.end(), inner.vertices.begin(), inner.vertices.end());
  for (std::size_t f = 0; f < inner.indices.size(); f += 3) {
    hollow.indices.insert(hollow.indices.end(),
                          {base + inner.indices[f], base + inner.indices[f + 2], base + inner.indices[f + 1]});
    hollow.face_material.push_back(0);
  }
  EXPECT_EQ(Art_Open_Edges(hollow), 0u);
  EXPECT_EQ(Art_Inward_Shells(hollow), 0u);

  // Two boxes side by side along a whole edge: each is closed, but that edge has four faces.
  Art_Mesh touching = box;
  Art_Box(touching, {2, 2, 0}, {2, 2, 2});
  EXPECT_EQ(Art_Open_Edges(touching), 0u);
  EXPECT_EQ(Art_Shared_Edges(touching), 1u);

  // An outline with three corners in a line: its extruded cap must still meet its walls.
  Art_Mesh plus;
  Art_Prism(
      plus,
      {{-1, -3}, {1, -3}, {1, -1}, {3, -1}, {3, 1}, {1, 1}, {1, 3}, {-1, 3}, {-1, 1}, {-3, 1}, {-3, -1}, {-1, -1}}, 0,
      1);
  EXPECT_EQ(Art_Open_Edges(plus), 0u);
}

TEST(ArtMeshes, ABevelledBoxIsOnePolygonPerFaceChamferAndCorner) {
  // Flat cuts: six faces and twelve chamfers of two triangles, eight corner triangles. The solid must
  // stay the chamfered box it was (closed, facing out, the same volume) wherever it is placed.
  struct Case {
    glm::vec3 centre, size;
    float bevel;
    glm::mat4 place;
  };
  const Case cases[] = {
      {{0, 0, 0}, {50, 50, 50}, 3.5f, glm::mat4(1.0f)},
      {{-10, -8, -12}, {20, 24, 16}, 2, glm::mat4(1.0f)},
      {{0, 0, -4}, {50, 50, 8}, 1.5f, Art_Turn(30, {1, 1, 0}) * Art_Scale({0.4f, 0.4f, 0.3f})},
      {{1, 2, 3}, {4, 4, 1}, 3, glm::mat4(1.0f)}, // the bevel clipped to 0.95 of the thinnest half
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size.x + c.size.y + c.size.z + c.bevel);
    Art_Mesh m;
    m.Push(c.place);
    Art_Bevel_Box(m, c.centre, c.size, c.bevel);
    EXPECT_EQ(m.indices.size(), 44u * 3);
    EXPECT_EQ(Art_Open_Edges(m), 0u);
    EXPECT_EQ(Art_Shared_Edges(m), 0u);
    EXPECT_EQ(Art_Inward_Shells(m), 0u);
    const double volume = Signed_Volume(m);
    const glm::dvec3 h = glm::dvec3(c.size) * 0.5;
    const double b = std::min(double(c.bevel), std::min(h.x, std::min(h.y, h.z)) * 0.95);
    const glm::dvec3 i = h - b;
    // The inner box, a slab on each face, a quarter prism along each edge and an eighth octahedron per corner.
    const double expected = 8 * i.x * i.y * i.z + 8 * b * (i.y * i.z + i.x * i.z + i.x * i.y) +
                            4 * b * b * (i.x + i.y + i.z) + 8 * b * b * b / 6;
    EXPECT_NEAR(volume, expected * std::fabs(glm::determinant(glm::dmat3(glm::mat3(c.place)))), expected * 1e-4);
  }
}

TEST(ArtMeshes, BoxesWithoutTheirLowerCutsAreClosedSolidsOfTheirShape) {
  // Parts that rest on something. The deck panels: only the top's edges cut, mitred at the corners,
  // walls square to the bottom (20 triangles). The floor blocks: the top's and the upright edges cut as
  // the bevelled box cuts them, the bottom one flat face (36). Each must stay closed and facing out (the
  // shadows pair faces at each edge), with its volume and its whole extent, wherever it is placed.
  struct Case {
    glm::vec3 centre, size;
    float bevel;
    glm::mat4 place;
  };
  const Case cases[] = {
      {{0, 0, -4.5f}, {13.2f, 13.2f, 1}, 0.4f, glm::mat4(1.0f)},
      {{-10, 8, 3}, {7.6f, 20, 7.6f}, 1, Art_Turn(30, {1, 1, 0}) * Art_Scale({0.4f, 0.5f, 0.3f})},
      {{1, 2, 3}, {4, 4, 1}, 3, glm::mat4(1.0f)}, // the bevel clipped to 0.95 of the thinnest half
  };
  for (const bool standing : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(standing) + " " + std::to_string(c.size.x + c.size.y + c.size.z + c.bevel));
      Art_Mesh m;
      m.Push(c.place);
      if (standing)
        Art_Standing_Bevel_Box(m, c.centre, c.size, c.bevel);
      else
        Art_Top_Bevel_Box(m, c.centre, c.size, c.bevel);
      EXPECT_EQ(m.indices.size(), (standing ? 36u : 20u) * 3);
      EXPECT_EQ(Art_Open_Edges(m), 0u);
      EXPECT_EQ(Art_Shared_Edges(m), 0u);
      EXPECT_EQ(Art_Inward_Shells(m), 0u);
      const double volume = Signed_Volume(m);
      const glm::dvec3 h = glm::dvec3(c.size) * 0.5;
      const double b = std::min(double(c.bevel), std::min(h.x, std::min(h.y, h.z)) * 0.95);
      const glm::dvec3 i = h - b;
      // Top only: the box less a wedge of section b * b / 2 whose centroid runs b / 3 in from the walls.
      // Standing: the cut top slab (its section at depth t a rectangle grown by t less four corners of
      // t * t / 2), then an octagon down to the bottom.
      const double expected = standing ? 4 * (i.x * i.y * b + (i.x + i.y) * b * b / 2 + b * b * b / 3) -
                                             2 * b * b * b / 3 + (4 * h.x * h.y - 2 * b * b) * (2 * h.z - b)
                                       : 8 * h.x * h.y * h.z - b * b / 2 * (4 * (h.x + h.y) - 8 * b / 3);
      EXPECT_NEAR(volume, expected * std::fabs(glm::determinant(glm::dmat3(glm::mat3(c.place)))), expected * 1e-4);
      if (c.place == glm::mat4(1.0f)) {
        glm::vec3 lo, hi;
        m.Bounds(lo, hi);
        EXPECT_NEAR(glm::distance(lo, c.centre - c.size * 0.5f), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(hi, c.centre + c.size * 0.5f), 0.0f, 1e-5f);
      }
    }
  }
}

TEST(ArtMeshes, AGlyphDrawnLooselyKeepsItsShapeWithFewerCorners) {
  // The crates' emblems: the outline may drop corners, never by more than the tolerance, and the solid
  // must still close.
  const float height = 17, tolerance = 0.12f;
  for (char32_t ch : {U'0', U'2', U'B', U'\u221E', U'\u21BA'}) {
    SCOPED_TRACE(static_cast<unsigned>(ch));
    Art_Mesh fine, loose;
    std::string error;
    ASSERT_TRUE(Art_Glyph_Solid(fine, ch, height, -25.5f, -23.0f, error)) << error;
    ASSERT_TRUE(Art_Glyph_Solid(loose, ch, height, -25.5f, -23.0f, error, nullptr, tolerance)) << error;
    EXPECT_LT(loose.indices.size() * 2, fine.indices.size());
    EXPECT_EQ(Art_Open_Edges(loose), 0u);
    EXPECT_EQ(Art_Shared_Edges(loose), 0u);
    EXPECT_EQ(Art_Inward_Shells(loose), 0u);
    glm::vec3 fine_lo, fine_hi, loose_lo, loose_hi;
    fine.Bounds(fine_lo, fine_hi);
    loose.Bounds(loose_lo, loose_hi);
    for (int axis = 0; axis < 2; ++axis) {
      EXPECT_NEAR(loose_lo[axis], fine_lo[axis], tolerance);
      EXPECT_NEAR(loose_hi[axis], fine_hi[axis], tolerance);
    }
    // Every corner kept lies on the fine outline: the loose one is a subset of its corners.
    std::set<std::tuple<float, float, float>> corners;
    for (const Art_Vertex &v : fine.vertices)
      corners.insert({v.position.x, v.position.y, v.position.z});
    for (const Art_Vertex &v : loose.vertices)
      EXPECT_TRUE(corners.count({v.position.x, v.position.y, v.position.z}));
  }
}

TEST(ArtMeshes, TheWriterRefusesModelsOverTheLimits) {
  // The loader refuses 33000 vertices and takes 32999; shadows need fewer than 11000 faces.
  auto model = [](int vertices, int faces) {
    Art_Mesh m;
    for (int i = 0; i < vertices; ++i) m.Vertex({static_cast<float>(i), 0, 0}, {0, 0, -1});
    for (int f = 0; f < faces; ++f) {
      const float x = static_cast<float>(f);
      m.Triangle(m.Vertex({x, 1, 0}, {0, 0, -1}), m.Vertex({x, 2, 0}, {0, 0, -1}),
                 m.Vertex({x + 0.5f, 1, 0}, {0, 0, -1}));
    }
    return m;
  };
  std::string error;
  EXPECT_FALSE(Art_Write_X(model(32999 - 3, 1), "JUST_UNDER", error).empty()) << error;
  EXPECT_TRUE(Art_Write_X(model(33000 - 3, 1), "AT_LIMIT", error).empty());
  EXPECT_NE(error.find("33000"), std::string::npos) << error;
  EXPECT_FALSE(Art_Write_X(model(0, 10999), "FACES_UNDER", error).empty()) << error;
  EXPECT_TRUE(Art_Write_X(model(0, 11000), "FACES_AT_LIMIT", error).empty());
  EXPECT_TRUE(Art_Write_X(Art_Mesh(), "EMPTY", error).empty());
}

TEST(ArtMeshes, AModelIsTheSameBytesEveryTime) {
  for (const char *name : {"ALIEN_MESH_5", "LETTER_MESH_R", "ASTEROID_MESH_3", "MISSILE_POWERUP"}) {
    std::string texts[2], error;
    for (std::string &text : texts) {
      Art_Mesh mesh;
      ASSERT_TRUE(Art_Build_Model(name, mesh, error)) << error;
      text = Art_Write_X(mesh, name, error);
    }
    EXPECT_EQ(texts[0], texts[1]) << name;
  }
  std::string error;
  Art_Mesh unknown;
  EXPECT_FALSE(Art_Build_Model("NO_SUCH_MODEL", unknown, error));
  EXPECT_NE(error.find("NO_SUCH_MODEL"), std::string::npos);
}

} // namespace
