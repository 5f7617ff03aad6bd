// The vertex-cache layout of a model: the same faces per material, fewer vertices transformed, the file's
// order kept where it decides the picture, and the model itself untouched.
#include "platform/mesh_draw_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Builder {
  Mesh_Data mesh;
  Builder() {
    mesh.fvf = GPU_FVF_XYZ;
    mesh.stride = 12;
  }
  std::uint16_t Vertex(float x, float y, float z) {
    const float p[3] = {x, y, z};
    mesh.vertices.insert(mesh.vertices.end(), reinterpret_cast<const std::uint8_t *>(p),
                         reinterpret_cast<const std::uint8_t *>(p) + 12);
    return static_cast<std::uint16_t>(mesh.vertex_count++);
  }
  void Face(std::uint16_t a, std::uint16_t b, std::uint16_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
  // One subset per run of faces, given by where each run ends.
  void Runs(std::initializer_list<std::uint32_t> ends) {
    std::uint32_t start = 0, material = 0;
    for (std::uint32_t end : ends) {
      Mesh_Subset s;
      s.attribute = material++;
      s.face_start = start;
      s.face_count = end - start;
      mesh.subsets.push_back(s);
      start = end;
    }
    mesh.attributes.assign(mesh.Face_Count(), 0);
  }
};

// A flat grid of n x n quads whose faces come in a scrambled order, the worst case for a cache: the rows
// below `split` first, then the others, so that each run of faces is one piece of surface.
Builder Scrambled_Grid(int n, int split) {
  Builder b;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) b.Vertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
  for (int part = 0; part < 2; ++part) {
    std::vector<std::array<std::uint16_t, 3>> faces;
    for (int y = part ? split : 0; y < (part ? n : split); ++y)
      for (int x = 0; x < n; ++x) {
        const auto v = [n](int i, int j) { return static_cast<std::uint16_t>(j * (n + 1) + i); };
        faces.push_back({v(x, y), v(x, y + 1), v(x + 1, y)});
        faces.push_back({v(x + 1, y), v(x, y + 1), v(x + 1, y + 1)});
      }
    for (std::size_t i = 0; i < faces.size(); ++i) std::swap(faces[i], faces[(i * 7919u + 13u) % faces.size()]);
    for (const auto &f : faces) b.Face(f[0], f[1], f[2]);
  }
  return b;
}

// The faces of one half of the device's indices as the model's own vertices, each turned to start at its
// smallest vertex so that a face compares equal whatever corner it starts from, but not mirrored.
std::vector<std::array<std::uint16_t, 3>> Drawn_Faces(const Mesh_Data &m, std::uint32_t first, std::uint32_t count) {
  std::vector<std::array<std::uint16_t, 3>> out;
  for (std::uint32_t f = first; f < first + count; ++f) {
    std::array<std::uint16_t, 3> c;
    for (int k = 0; k < 3; ++k) c[k] = m.draw_vertices[m.draw_indices[f * 3 + k]];
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.push_back(c);
  }
  return out;
}

std::vector<std::array<std::uint16_t, 3>> File_Faces(const Mesh_Data &m, std::uint32_t first, std::uint32_t count) {
  std::vector<std::array<std::uint16_t, 3>> out;
  for (std::uint32_t f = first; f < first + count; ++f) {
    std::array<std::uint16_t, 3> c = {m.indices[f * 3], m.indices[f * 3 + 1], m.indices[f * 3 + 2]};
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.push_back(c);
  }
  return out;
}

TEST(Mesh_Draw_Order, EachMaterialDrawsItsOwnFacesWithFarFewerVerticesTransformed) {
  Builder b = Scrambled_Grid(30, 10);
  const std::uint32_t faces = b.mesh.Face_Count();
  b.Runs({faces / 3, faces});
  const Mesh_Data before = b.mesh;
  Mesh_Data &m = b.mesh;
  const Mesh_Draw_Order_Report report = Mesh_Order_For_Vertex_Cache(m);
  ASSERT_TRUE(report.ordered);
  EXPECT_EQ(report.pinned_faces, 0u) << "faces that only share edges are free to move";
  EXPECT_EQ(m.indices, before.indices);
  EXPECT_EQ(m.vertices, before.vertices);
  ASSERT_EQ(m.draw_indices.size(), m.indices.size() * 2);
  ASSERT_EQ(m.draw_vertices.size(), m.vertex_count);

  for (const Mesh_Subset &s : m.subsets) {
    auto drawn = Drawn_Faces(m, s.face_start, s.face_count), file = File_Faces(m, s.face_start, s.face_count);
    EXPECT_NE(drawn, file) << "the faces were reordered";
    std::sort(drawn.begin(), drawn.end());
    std::sort(file.begin(), file.end());
    EXPECT_EQ(drawn, file) << "the same faces, each facing the same way";
    // The second half is the file's order itself.
    EXPECT_EQ(Drawn_Faces(m, faces + s.face_start, s.face_count), File_Faces(m, s.face_start, s.face_count));
    for (std::uint32_t k = s.face_start * 3; k < (s.face_start + s.face_count) * 3; ++k) {
      EXPECT_GE(m.draw_indices[k], s.drawn_vertex_start);
      EXPECT_LT(m.draw_indices[k], s.drawn_vertex_start + s.drawn_vertex_count);
    }
  }
  // Vertices numbered by first use.
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < m.indices.size(); ++i) {
    ASSERT_LE(m.draw_indices[i], next) << "vertex " << m.draw_indices[i] << " used before " << next;
    if (m.draw_indices[i] == next) ++next;
  }

  for (const auto &[size, kind] : {std::pair{16u, VERTEX_CACHE_FIFO}, std::pair{32u, VERTEX_CACHE_LRU}}) {
    const double file = Mesh_Cache_Miss_Ratio(m.indices.data(), m.indices.size(), size, kind);
    const double ordered = Mesh_Cache_Miss_Ratio(m.draw_indices.data(), m.indices.size(), size, kind);
    EXPECT_GT(file, 2.0) << size;
    EXPECT_LT(ordered, 0.8) << size; // a large grid cannot do better than 0.5
  }
}

TEST(Mesh_Draw_Order, FacesInOnePlaneThatOverlapOrCutThroughEachOtherKeepTheirFileOrder) {
  // A floor of two triangles with a decal lying on it, facing up and (a second decal) facing down, a fin
  // cut through it and a wall beside them; in the file the wall's faces come between the others.
  Builder b;
  const std::uint16_t f0 = b.Vertex(0, 0, 0), f1 = b.Vertex(0, 0, 4), f2 = b.Vertex(4, 0, 0), f3 = b.Vertex(4, 0, 4);
  const std::uint16_t d0 = b.Vertex(1, 0, 1), d1 = b.Vertex(1, 0, 2), d2 = b.Vertex(2, 0, 1);
  const std::uint16_t w0 = b.Vertex(0, 1, 0), w1 = b.Vertex(0, 1, 4);
  b.Face(f0, f1, f2);                // 0: floor, under the decals
  b.Face(f0, w0, f1);                // 1: wall
  b.Face(f2, f1, f3);                // 2: floor, only touching the decals' triangle along nothing
  b.Face(d0, d1, d2);                // 3: decal facing up
  b.Face(w0, w1, f1);                // 4: wall
  b.Face(d0, d2, d1);                // 5: decal facing down, the same place
  const std::uint16_t s0 = b.Vertex(0.5f, -1, 0.5f), s1 = b.Vertex(0.5f, 1, 0.5f), s2 = b.Vertex(2.5f, 0, 0.5f);
  b.Face(s0, s1, s2);                // 6: a fin standing through the floor
  b.Runs({7});
  Mesh_Data &m = b.mesh;
  const Mesh_Draw_Order_Report report = Mesh_Order_For_Vertex_Cache(m);
  ASSERT_TRUE(report.ordered);
  EXPECT_EQ(report.pinned_faces, 4u);
  std::vector<std::uint32_t> order;
  const auto file = File_Faces(m, 0, 7);
  for (const auto &face : Drawn_Faces(m, 0, 7))
    order.push_back(static_cast<std::uint32_t>(std::find(file.begin(), file.end(), face) - file.begin()));
  std::vector<std::uint32_t> pinned;
  for (std::uint32_t f : order)
    if (f == 0 || f == 3 || f == 5 || f == 6) pinned.push_back(f);
  EXPECT_EQ(pinned, (std::vector<std::uint32_t>{0, 3, 5, 6}));
}

TEST(Mesh_Draw_Order, AModelThatCannotBeReorderedDrawsAsItIs) {
  struct Case {
    const char *what;
    void (*spoil)(Mesh_Data &);
  };
  const Case cases[] = {
      {"an index past the vertices", [](Mesh_Data &m) { m.indices[4] = static_cast<std::uint16_t>(m.vertex_count); }},
      {"subsets that overlap", [](Mesh_Data &m) { m.subsets[1].face_start -= 1; }},
      {"a subset past the faces", [](Mesh_Data &m) { m.subsets[1].face_count += 1; }},
      {"no faces", [](Mesh_Data &m) { m.indices.clear(); }},
  };
  for (const Case &c : cases) {
    Builder b = Scrambled_Grid(3, 1);
    b.Runs({6, b.mesh.Face_Count()});
    c.spoil(b.mesh);
    b.mesh.draw_indices = {1, 2, 3}; // left from before: must not survive
    EXPECT_FALSE(Mesh_Order_For_Vertex_Cache(b.mesh).ordered) << c.what;
    EXPECT_TRUE(b.mesh.draw_indices.empty() && b.mesh.draw_vertices.empty()) << c.what;
  }
}

TEST(Mesh_Draw_Order, CrowdedFacesOrAVertexSharedByThousandsKeepTheFileOrderWithoutTakingLong) {
  // A crafted file must not hold the start-up for long: the searches are bounded and a run they cannot
  // finish is left as it is (which is always safe for the picture).
  struct Case {
    const char *what;
    Builder (*make)();
  };
  const Case cases[] = {
      {"two thousand copies of one face",
       [] {
         Builder b;
         const std::uint16_t v0 = b.Vertex(0, 0, 0), v1 = b.Vertex(0, 1, 0), v2 = b.Vertex(1, 0, 0);
         for (int i = 0; i < 2000; ++i) b.Face(v0, v1, v2);
         b.Runs({2000});
         return b;
       }},
      {"a cone of 1500 faces round one tip",
       [] {
         Builder b;
         const std::uint16_t tip = b.Vertex(0, 5, 0);
         for (int i = 0; i < 1500; ++i) {
           const float a = 6.2831853f * static_cast<float>(i) / 1500.0f;
           b.Vertex(std::cos(a), 0, std::sin(a));
         }
         for (int i = 0; i < 1500; ++i)
           b.Face(tip, static_cast<std::uint16_t>(1 + (i + 1) % 1500), static_cast<std::uint16_t>(1 + i));
         b.Runs({1500});
         return b;
       }},
  };
  for (const Case &c : cases) {
    Builder b = c.make();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Mesh_Order_For_Vertex_Cache(b.mesh).ordered) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.what;
    EXPECT_EQ(Drawn_Faces(b.mesh, 0, b.mesh.Face_Count()), File_Faces(b.mesh, 0, b.mesh.Face_Count())) << c.what;
  }
}

TEST(Mesh_Draw_Order, TheMissRatioCountsWhatEachKindOfCacheKeeps) {
  // With room for four: the first face misses three times, the second once. On the third face 0 and 1
  // are hit; a hit moves a vertex to the front of an LRU cache only, so when 4 and 5 come in the FIFO
  // cache drops 0 and 1 (the oldest in), the LRU one 3 and 2 (the longest unused), and 0 misses in FIFO.
  const std::vector<std::uint16_t> faces = {0, 1, 2, 3, 1, 2, 0, 1, 4, 5, 0, 6};
  EXPECT_DOUBLE_EQ(Mesh_Cache_Miss_Ratio(faces.data(), 3, 4, VERTEX_CACHE_FIFO), 3.0);
  EXPECT_DOUBLE_EQ(Mesh_Cache_Miss_Ratio(faces.data(), 6, 4, VERTEX_CACHE_LRU), 2.0);
  EXPECT_DOUBLE_EQ(Mesh_Cache_Miss_Ratio(faces.data(), faces.size(), 4, VERTEX_CACHE_FIFO), 8.0 / 4.0);
  EXPECT_DOUBLE_EQ(Mesh_Cache_Miss_Ratio(faces.data(), faces.size(), 4, VERTEX_CACHE_LRU), 7.0 / 4.0);
}

} // namespace
