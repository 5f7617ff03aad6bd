// X-file models (the text form) read into the shape the game's mesh library expects: the frame
// hierarchy merged into one mesh, identical vertices shared, faces grouped into one subset per
// material of the file, a vertex format taken from the data, and the file's own coordinates,
// winding and texture coordinates. The data stays in memory for collision and shadow work.
// Any file, however damaged, gives a model or an error: counts are bounded and checked against the
// bytes present, and every number must be finite and in range.
#pragma once
#include "platform/gpu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Mesh_Subset {
  std::uint32_t attribute = 0; // the material's index
  std::uint32_t face_start = 0, face_count = 0;
  std::uint32_t vertex_start = 0, vertex_count = 0;
  // The span of vertices the subset draws in the device's numbering (see Mesh_Data::draw_vertices).
  std::uint32_t drawn_vertex_start = 0, drawn_vertex_count = 0;
};

struct Mesh_Material {
  Gpu_Material material{};
  std::string texture_file; // as written in the file; empty when the subset has no texture
};

struct Mesh_Data {
  std::uint32_t fvf = 0, stride = 0;
  std::uint32_t vertex_count = 0;
  std::vector<std::uint8_t> vertices;    // vertex_count * stride bytes in the layout of fvf
  std::vector<std::uint16_t> indices;    // three per face, faces in subset order
  std::vector<std::uint32_t> attributes; // the material of each face
  std::vector<Mesh_Subset> subsets;      // one per material, in material order
  std::vector<Mesh_Material> materials;
  // The device's copy, laid out for the vertex cache (platform/mesh_draw_order.h); both empty when the
  // device gets the model as above. Drawn vertex i is vertex draw_vertices[i]. draw_indices holds every
  // face twice in drawn vertex numbers: first in the cache's order, then in the order above; a subset's
  // faces keep their face_start within each half. The model above stays in file order for collision and
  // shadows.
  std::vector<std::uint16_t> draw_vertices;
  std::vector<std::uint16_t> draw_indices;

  std::uint32_t Face_Count() const { return static_cast<std::uint32_t>(indices.size() / 3); }
};

// Reads a text X file from memory. On failure the error says why and out is left empty.
bool Mesh_Load_X(const void *data, std::size_t size, Mesh_Data &out, std::string &error);

// Rewrites the vertices in another format (position kept; normals, colours and texture coordinates
// carried over where both formats have them, else zero or white).
bool Mesh_Convert_FVF(Mesh_Data &mesh, std::uint32_t fvf);

// Vertex normals as the average of the normals of the faces around each vertex, weighted by angle.
void Mesh_Compute_Normals(Mesh_Data &mesh);
