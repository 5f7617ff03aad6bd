// The model reader against small X files whose every number is known, so a flipped axis, winding or
// texture coordinate shows.
#include "platform/mesh_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Asymmetric on purpose: every vertex has distinct x, y, z, u and v, the frame moves it along z, and the
// two faces use different materials.
const char kModel[] = R"(xof 0303txt 0032
Material Red {
  1.000000;0.000000;0.000000;1.000000;;
  10.000000;
  0.500000;0.250000;0.125000;;
  0.100000;0.000000;0.000000;;
}
Frame Root {
  FrameTransformMatrix {
    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,5.0,1.0;;
  }
  Mesh Body {
    4;
    0.0;0.0;1.0;,
    1.0;0.0;2.0;,
    0.0;1.0;3.0;,
    1.0;1.0;4.0;;
    2;
    3;0,1,2;,
    3;1,3,2;;
    MeshNormals {
      1;
      0.0;0.0;-1.0;;
      2;
      3;0,0,0;,
      3;0,0,0;;
    }
    MeshTextureCoords {
      4;
      0.0;0.1;,
      0.2;0.3;,
      0.4;0.5;,
      0.6;0.7;;
    }
    MeshMaterialList {
      2;
      2;
      0,
      1;;
      { Red }
      Material Blue {
        0.000000;0.000000;1.000000;0.500000;;
        5.000000;
        0.000000;0.000000;0.000000;;
        0.000000;0.000000;0.000000;;
        TextureFilename { "blue.bmp"; }
      }
    }
  }
}
)";

struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};

Vertex Vertex_At(const Mesh_Data &m, std::uint32_t face, int corner) {
  Vertex out;
  std::memcpy(&out, &m.vertices[static_cast<std::size_t>(m.indices[face * 3 + corner]) * m.stride], sizeof out);
  return out;
}

TEST(MeshLoader, KeepsTheFilesCoordinatesWindingAndTextureCoordinates) {
  Mesh_Data m;
  std::string error;
  ASSERT_TRUE(Mesh_Load_X(kModel, sizeof kModel - 1, m, error)) << error;
  EXPECT_EQ(m.fvf, GPU_FVF_XYZ | GPU_FVF_NORMAL | GPU_FVF_TEX1);
  EXPECT_EQ(m.stride, 32u);
  ASSERT_EQ(m.Face_Count(), 2u);
  // Face 0 is (0, 1, 2) of the file, in that order, moved 5 along z by its frame.
  const float expected[2][3][5] = {{{0, 0, 6, 0.0f, 0.1f}, {1, 0, 7, 0.2f, 0.3f}, {0, 1, 8, 0.4f, 0.5f}},
                                   {{1, 0, 7, 0.2f, 0.3f}, {1, 1, 9, 0.6f, 0.7f}, {0, 1, 8, 0.4f, 0.5f}}};
  for (std::uint32_t f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) {
      Vertex v = Vertex_At(m, f, c);
      EXPECT_FLOAT_EQ(v.x, expected[f][c][0]) << f << "," << c;
      EXPECT_FLOAT_EQ(v.y, expected[f][c][1]) << f << "," << c;
      EXPECT_FLOAT_EQ(v.z, expected[f][c][2]) << f << "," << c;
      EXPECT_FLOAT_EQ(v.u, expected[f][c][3]) << f << "," << c;
      EXPECT_FLOAT_EQ(v.v, expected[f][c][4]) << f << "," << c;
      EXPECT_FLOAT_EQ(v.nz, -1.0f);
    }
  // The two faces share an edge, so the model has the file's four vertices, not one set per material.
  EXPECT_EQ(m.vertex_count, 4u);
}

TEST(MeshLoader, OneSubsetPerMaterialWithItsColoursAndTexture) {
  Mesh_Data m;
  std::string error;
  ASSERT_TRUE(Mesh_Load_X(kModel, sizeof kModel - 1, m, error)) << error;
  ASSERT_EQ(m.materials.size(), 2u);
  ASSERT_EQ(m.subsets.size(), 2u);
  const Gpu_Material &red = m.materials[0].material;
  EXPECT_FLOAT_EQ(red.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(red.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(red.power, 10.0f);
  EXPECT_FLOAT_EQ(red.specular.g, 0.25f);
  EXPECT_FLOAT_EQ(red.emissive.r, 0.1f);
  EXPECT_TRUE(m.materials[0].texture_file.empty());
  EXPECT_FLOAT_EQ(m.materials[1].material.diffuse.b, 1.0f);
  EXPECT_FLOAT_EQ(m.materials[1].material.diffuse.a, 0.5f);
  EXPECT_EQ(m.materials[1].texture_file, "blue.bmp");
  EXPECT_EQ(m.subsets[0].face_start, 0u);
  EXPECT_EQ(m.subsets[0].face_count, 1u);
  EXPECT_EQ(m.subsets[1].face_start, 1u);
  EXPECT_EQ(m.subsets[1].face_count, 1u);
  EXPECT_EQ(m.attributes[0], 0u);
  EXPECT_EQ(m.attributes[1], 1u);
}

// Two frames, the child turned a quarter about z and moved, each with its own mesh and material.
const char kHierarchy[] = R"(xof 0303txt 0032
Frame Parent {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,10.0,0.0,0.0,1.0;; }
  Mesh A {
    3;
    0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
    1;
    3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
  }
  Frame Child {
    FrameTransformMatrix { 0.0,1.0,0.0,0.0,-1.0,0.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,5.0,0.0,1.0;; }
    Mesh B {
      3;
      2.0;0.0;0.0;, 3.0;0.0;0.0;, 2.0;1.0;0.0;;
      1;
      3;0,1,2;;
      MeshVertexColors { 3; 0;1.0;1.0;1.0;1.0;;, 1;0.0;1.0;0.0;1.0;;, 2;0.0;0.0;1.0;0.5;;; }
      MeshMaterialList { 1; 1; 0;; Material { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
    }
  }
}
)";

TEST(MeshLoader, TheFrameHierarchyIsMergedIntoOneModel) {
  Mesh_Data m;
  std::string error;
  ASSERT_TRUE(Mesh_Load_X(kHierarchy, sizeof kHierarchy - 1, m, error)) << error;
  ASSERT_EQ(m.subsets.size(), 2u);
  ASSERT_EQ(m.Face_Count(), 2u);
  // Vertex colours anywhere give the whole model a colour per vertex: 12 + 4 bytes, no normals here.
  EXPECT_EQ(m.fvf, GPU_FVF_XYZ | GPU_FVF_DIFFUSE);
  EXPECT_EQ(m.stride, 16u);
  EXPECT_EQ(m.vertex_count, 6u);
  // Each face in its own subset; positions carry the frames' transforms (row vectors, child then parent).
  bool found_child = false;
  for (std::uint32_t f = 0; f < 2; ++f) {
    float p[4];
    std::memcpy(p, &m.vertices[static_cast<std::size_t>(m.indices[f * 3]) * m.stride], 16);
    if (m.materials[m.attributes[f]].material.diffuse.g == 1.0f) {
      // (2, 0, 0) turned a quarter: (0, 2, 0); moved by (0, 5, 0) then (10, 0, 0).
      EXPECT_FLOAT_EQ(p[0], 10.0f);
      EXPECT_FLOAT_EQ(p[1], 7.0f);
      std::uint32_t colour;
      std::memcpy(&colour, &p[3], 4);
      EXPECT_EQ(colour, 0xFFFFFFFFu);
      found_child = true;
    } else {
      EXPECT_FLOAT_EQ(p[0], 10.0f);
      EXPECT_FLOAT_EQ(p[1], 0.0f);
    }
  }
  EXPECT_TRUE(found_child);
}

TEST(MeshLoader, BadFilesFailWithAReason) {
  const std::string cases[] = {
      "", "not a model at all", std::string(kModel, 200), // cut short inside the material
      "xof 0303txt 0032\nFrame Root { }\n",               // no mesh
  };
  for (const std::string &c : cases) {
    Mesh_Data m;
    std::string error;
    EXPECT_FALSE(Mesh_Load_X(c.data(), c.size(), m, error)) << c.substr(0, 40);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(m.vertex_count, 0u);
  }
}

// The files other writers make around the same data: templates, a header, objects the game does not use,
// references by name, comments, a quad and one material index for every face.
TEST(MeshLoader, ReadsWhatOtherWritersAddAndSkipsWhatItDoesNotUse) {
  const std::string file = R"(xof 0303txt 0032
// a comment
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; [...] }
Header { 1; 0; 1; }
Material Shared { 0.0;1.0;0.0;1.0;; 2.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "Textures\\a.bmp"; } }
Frame Root {
  { Elsewhere }
  AnimationKey { 4; 1; 0; 16; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; }
  Mesh Quad {
    4; -0.0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
    1; 4;0,1,2,3;;
    VertexDuplicationIndices { 4; 4; 0,1,2,3; }
    # another comment
    MeshMaterialList { 1; 1; 0;; { Shared } }
  }
}
)";
  Mesh_Data m;
  std::string error;
  ASSERT_TRUE(Mesh_Load_X(file.data(), file.size(), m, error)) << error;
  EXPECT_EQ(m.Face_Count(), 2u);
  EXPECT_EQ(m.vertex_count, 4u);
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].texture_file, "Textures\\a.bmp"); // a doubled backslash is one
  EXPECT_FLOAT_EQ(m.materials[0].material.diffuse.g, 1.0f);
}

// Damaged and crafted files: each is refused with a reason, quickly and without asking for more memory
// than the file could fill.
TEST(MeshLoader, DamagedAndCraftedFilesAreRefused) {
  const std::string head = "xof 0303txt 0032\n";
  const std::string tri = "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ";
  const struct {
    const char *what;
    std::string file;
  } cases[] = {
      {"binary form", "xof 0303bin 0032" + std::string(64, '\x01')},
      {"compressed form", "xof 0303tzip0032" + std::string(64, '\x01')},
      {"header only", head},
      {"vertex count past the end", head + "Mesh M { 4000000000; 0;0;0;; }"},
      {"vertex count over 16 bits", head + "Mesh M { 70000; " + std::string(70000 * 8, '0') + " }"},
      {"face count past the end", head + "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 99999999; 3;0,1,2;; }"},
      {"polygon of a billion corners", head + "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 1000000000;0,1,2;; }"},
      {"corner past the vertices", head + "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"},
      {"not a number", head + "Mesh M { 3; 0;nan;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"infinity", head + "Mesh M { 3; 0;1e39;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"position far out", head + "Mesh M { 3; 0;1e20;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"number too long", head + "Mesh M { 3; " + std::string(100, '1') + ";0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"normals for other faces", head + tri + "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }"},
      {"normal past the normals", head + tri + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"},
      {"texture coordinates for other vertices", head + tri + "MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
      {"colour for a vertex not there", head + tri + "MeshVertexColors { 1; 7;1;1;1;1;;; } }"},
      {"material index past the list",
       head + tri + "MeshMaterialList { 1; 1; 3;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }"},
      {"empty material list", head + tri + "MeshMaterialList { 0; 0; } }"},
      {"unknown material name", head + tri + "MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
      {"material with a NaN", head + tri + "MeshMaterialList { 1; 1; 0;; Material { nan;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }"},
      {"texture name never closed",
       head + tri + "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { \"" +
           std::string(5000, 'a')},
      {"objects nested a million deep", head + "Frame F { Unknown { " + std::string(1000000, '{')},
      {"frames nested a thousand deep", [] {
         std::string f = "xof 0303txt 0032\n";
         for (int i = 0; i < 1000; ++i) f += "Frame F { ";
         return f;
       }()},
      {"cut short in a mesh", head + "Mesh M { 3; 0;0;0;, 1;0;0;"},
      {"stray closing brace", head + "}"},
      {"frame matrix of NaN", head + "Frame F { FrameTransformMatrix { nan,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } " + tri + "} }"},
  };
  for (const auto &c : cases) {
    Mesh_Data m;
    std::string error;
    EXPECT_FALSE(Mesh_Load_X(c.file.data(), c.file.size(), m, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(m.vertices.empty() && m.indices.empty()) << c.what;
  }
}

TEST(MeshLoader, ConvertingTheFormatKeepsPositionsAndRebuildsNormals) {
  Mesh_Data m;
  std::string error;
  ASSERT_TRUE(Mesh_Load_X(kModel, sizeof kModel - 1, m, error)) << error;
  ASSERT_TRUE(Mesh_Convert_FVF(m, GPU_FVF_XYZ | GPU_FVF_NORMAL));
  EXPECT_EQ(m.stride, 24u);
  Mesh_Compute_Normals(m);
  float p[6];
  std::memcpy(p, &m.vertices[static_cast<std::size_t>(m.indices[0]) * m.stride], sizeof p);
  EXPECT_FLOAT_EQ(p[2], 6.0f);
  // Face 0 runs (0,0,6) (1,0,7) (0,1,8): (1,0,1) x (0,1,2) = (-1,-2,1); vertex 0 touches only that face.
  EXPECT_NEAR(p[3], -1.0f / std::sqrt(6.0f), 1e-5f);
  EXPECT_NEAR(p[4], -2.0f / std::sqrt(6.0f), 1e-5f);
  EXPECT_NEAR(p[5], 1.0f / std::sqrt(6.0f), 1e-5f);
  EXPECT_FALSE(Mesh_Convert_FVF(m, GPU_FVF_XYZRHW));
}

} // namespace
