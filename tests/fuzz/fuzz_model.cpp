// Fuzzes the X model reader: whatever the bytes, a model whose every index, subset and number holds, or
// an error.
#include "fuzz_support.h"

#include "platform/mesh_loader.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  Mesh_Data m;
  std::string error;
  if (!Mesh_Load_X(data, size, m, error)) {
    Fuzz_Check(!error.empty() && m.vertices.empty() && m.indices.empty(), "a refused model says why and is empty");
    return 0;
  }
  Fuzz_Check(m.vertex_count > 0 && m.vertex_count <= 65535, "vertex count");
  Fuzz_Check(m.vertices.size() == static_cast<std::size_t>(m.vertex_count) * m.stride, "vertex bytes");
  Fuzz_Check(m.indices.size() % 3 == 0 && m.attributes.size() == m.Face_Count(), "faces");
  for (std::uint16_t i : m.indices) Fuzz_Check(i < m.vertex_count, "index");
  // A model with faces needs at least one material, as no number is below a size of zero.
  for (std::uint32_t a : m.attributes) Fuzz_Check(a < m.materials.size(), "face material");
  Fuzz_Check(m.subsets.size() == m.materials.size(), "one subset per material");
  // The sum is made in 64 bits so it cannot wrap: a start of 4294967295 plus 2 faces gives
  // 4294967297 and fails, where 32 bits would give 1.
  for (const Mesh_Subset &s : m.subsets)
    Fuzz_Check(static_cast<std::uint64_t>(s.face_start) + s.face_count <= m.Face_Count(), "subset");
  for (std::uint32_t v = 0; v < m.vertex_count; ++v) {
    float p[3];
    // The position is a vertex's first 12 bytes, copied out because the byte buffer need not be
    // aligned for floats at every stride.
    std::memcpy(p, &m.vertices[static_cast<std::size_t>(v) * m.stride], 12);
    for (float c : p) Fuzz_Check(std::isfinite(c), "position");
  }
  // These run last, on a model whose sizes and indices have passed the checks above.
  Mesh_Convert_FVF(m, GPU_FVF_XYZ | GPU_FVF_NORMAL);
  Mesh_Compute_Normals(m);
  return 0;
}
