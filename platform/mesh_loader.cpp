#include "platform/mesh_loader.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// The X importer turns the file into a right-handed scene (z, winding and V flipped);
// ConvertToLeftHanded turns it back, so the numbers are the file's own.
constexpr unsigned kImport_Flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                   aiProcess_PreTransformVertices | aiProcess_ConvertToLeftHanded |
                                   aiProcess_SortByPType;

std::uint32_t Pack_Colour(const aiColor4D &c) {
  auto byte = [](float v) {
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return static_cast<std::uint32_t>(std::lround(v * 255.0f));
  };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Gpu_Colour Colour_Of(const aiMaterial *m, const char *key, unsigned type, unsigned index, float alpha) {
  aiColor4D c(0, 0, 0, alpha);
  if (aiGetMaterialColor(m, key, type, index, &c) != AI_SUCCESS) return {0, 0, 0, alpha};
  return {c.r, c.g, c.b, c.a};
}

// Offsets of the parts of a vertex in a format.
struct Layout {
  std::uint32_t normal = 0, diffuse = 0, uv = 0, stride = 0;
};

Layout Layout_Of(std::uint32_t fvf) {
  Layout l;
  std::uint32_t at = 12;
  if (fvf & GPU_FVF_NORMAL) {
    l.normal = at;
    at += 12;
  }
  if (fvf & GPU_FVF_DIFFUSE) {
    l.diffuse = at;
    at += 4;
  }
  if (fvf & GPU_FVF_TEX1) {
    l.uv = at;
    at += 8;
  }
  l.stride = at;
  return l;
}

// Assimp gives each material its own vertices; one model shares a vertex wherever the bytes are the
// same, whichever subsets use it, so vertex counts and shared edges are those of the file.
void Share_Identical_Vertices(Mesh_Data &mesh) {
  std::unordered_map<std::string, std::uint16_t> seen;
  std::vector<std::uint16_t> remap(mesh.vertex_count);
  std::vector<std::uint8_t> kept;
  std::uint32_t count = 0;
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    const char *bytes = reinterpret_cast<const char *>(&mesh.vertices[static_cast<std::size_t>(v) * mesh.stride]);
    auto [it, fresh] = seen.emplace(std::string(bytes, mesh.stride), static_cast<std::uint16_t>(count));
    if (fresh) {
      kept.insert(kept.end(), bytes, bytes + mesh.stride);
      ++count;
    }
    remap[v] = it->second;
  }
  for (std::uint16_t &i : mesh.indices) i = remap[i];
  mesh.vertices = std::move(kept);
  mesh.vertex_count = count;
  for (Mesh_Subset &s : mesh.subsets) {
    if (s.face_count == 0) {
      s.vertex_start = s.vertex_count = 0;
      continue;
    }
    std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (std::uint32_t k = s.face_start * 3; k < (s.face_start + s.face_count) * 3; ++k) {
      lo = mesh.indices[k] < lo ? mesh.indices[k] : lo;
      hi = mesh.indices[k] > hi ? mesh.indices[k] : hi;
    }
    s.vertex_start = lo;
    s.vertex_count = hi - lo + 1;
  }
}

} // namespace

bool Mesh_Load_X(const void *data, std::size_t size, Mesh_Data &out, std::string &error) {
  out = Mesh_Data{};
  if (!data || size == 0) {
    error = "empty model file";
    return false;
  }
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFileFromMemory(data, size, kImport_Flags, "x");
  if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
    error = std::string("model unreadable: ") + importer.GetErrorString();
    return false;
  }
  if (scene->mNumMeshes == 0) {
    error = "model holds no mesh";
    return false;
  }

  // The vertex format covers what any part of the model carries.
  std::uint32_t fvf = GPU_FVF_XYZ;
  std::uint64_t vertex_total = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    const aiMesh *m = scene->mMeshes[i];
    if (!(m->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    if (m->HasNormals()) fvf |= GPU_FVF_NORMAL;
    if (m->HasVertexColors(0)) fvf |= GPU_FVF_DIFFUSE;
    if (m->HasTextureCoords(0)) fvf |= GPU_FVF_TEX1;
    vertex_total += m->mNumVertices;
  }
  if (vertex_total == 0) {
    error = "model has no triangles";
    return false;
  }
  if (vertex_total > 65535) {
    error = "model has " + std::to_string(vertex_total) + " vertices, more than 16-bit indices reach";
    return false;
  }
  Layout layout = Layout_Of(fvf);
  Mesh_Data mesh;
  mesh.fvf = fvf;
  mesh.stride = layout.stride;

  unsigned material_count = scene->mNumMaterials ? scene->mNumMaterials : 1;
  for (unsigned i = 0; i < material_count; ++i) {
    Mesh_Material mm;
    if (i < scene->mNumMaterials) {
      const aiMaterial *m = scene->mMaterials[i];
      Gpu_Material &g = mm.material;
      g.diffuse = Colour_Of(m, AI_MATKEY_COLOR_DIFFUSE, 1.0f);
      float opacity = 1.0f;
      if (aiGetMaterialFloat(m, AI_MATKEY_OPACITY, &opacity) == AI_SUCCESS && opacity < 1.0f) g.diffuse.a = opacity;
      g.specular = Colour_Of(m, AI_MATKEY_COLOR_SPECULAR, 1.0f);
      g.emissive = Colour_Of(m, AI_MATKEY_COLOR_EMISSIVE, 1.0f);
      float power = 0.0f;
      if (aiGetMaterialFloat(m, AI_MATKEY_SHININESS, &power) == AI_SUCCESS) g.power = power;
      aiString path;
      if (m->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS) mm.texture_file = path.C_Str();
    } else {
      mm.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    }
    mesh.materials.push_back(mm);
  }

  // One buffer, the parts grouped by material so each material's faces are one run.
  mesh.vertices.resize(static_cast<std::size_t>(vertex_total) * layout.stride);
  for (unsigned material = 0; material < material_count; ++material) {
    Mesh_Subset subset;
    subset.attribute = material;
    subset.face_start = mesh.Face_Count();
    subset.vertex_start = mesh.vertex_count;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
      const aiMesh *m = scene->mMeshes[i];
      if (!(m->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
      if ((m->mMaterialIndex < material_count ? m->mMaterialIndex : 0) != material) continue;
      std::uint32_t base = mesh.vertex_count;
      for (unsigned v = 0; v < m->mNumVertices; ++v) {
        std::uint8_t *d = &mesh.vertices[static_cast<std::size_t>(base + v) * layout.stride];
        float position[3] = {m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z};
        std::memcpy(d, position, 12);
        if (fvf & GPU_FVF_NORMAL) {
          float n[3] = {0, 0, 0};
          if (m->HasNormals()) {
            n[0] = m->mNormals[v].x;
            n[1] = m->mNormals[v].y;
            n[2] = m->mNormals[v].z;
          }
          std::memcpy(d + layout.normal, n, 12);
        }
        if (fvf & GPU_FVF_DIFFUSE) {
          std::uint32_t c = m->HasVertexColors(0) ? Pack_Colour(m->mColors[0][v]) : 0xFFFFFFFFu;
          std::memcpy(d + layout.diffuse, &c, 4);
        }
        if (fvf & GPU_FVF_TEX1) {
          float uv[2] = {0, 0};
          if (m->HasTextureCoords(0)) {
            uv[0] = m->mTextureCoords[0][v].x;
            uv[1] = m->mTextureCoords[0][v].y;
          }
          std::memcpy(d + layout.uv, uv, 8);
        }
      }
      mesh.vertex_count += m->mNumVertices;
      for (unsigned f = 0; f < m->mNumFaces; ++f) {
        const aiFace &face = m->mFaces[f];
        if (face.mNumIndices != 3) continue;
        for (int k = 0; k < 3; ++k) mesh.indices.push_back(static_cast<std::uint16_t>(base + face.mIndices[k]));
        mesh.attributes.push_back(material);
      }
    }
    subset.face_count = mesh.Face_Count() - subset.face_start;
    subset.vertex_count = mesh.vertex_count - subset.vertex_start;
    mesh.subsets.push_back(subset);
  }
  if (mesh.indices.empty()) {
    error = "model has no triangles";
    return false;
  }
  Share_Identical_Vertices(mesh);
  out = std::move(mesh);
  return true;
}

bool Mesh_Convert_FVF(Mesh_Data &mesh, std::uint32_t fvf) {
  if ((fvf & GPU_FVF_POSITION_MASK) != GPU_FVF_XYZ ||
      (fvf & ~(GPU_FVF_XYZ | GPU_FVF_NORMAL | GPU_FVF_DIFFUSE | GPU_FVF_TEX1)))
    return false;
  Layout from = Layout_Of(mesh.fvf), to = Layout_Of(fvf);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(mesh.vertex_count) * to.stride, 0);
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    const std::uint8_t *s = &mesh.vertices[static_cast<std::size_t>(v) * from.stride];
    std::uint8_t *d = &out[static_cast<std::size_t>(v) * to.stride];
    std::memcpy(d, s, 12);
    if ((fvf & GPU_FVF_NORMAL) && (mesh.fvf & GPU_FVF_NORMAL)) std::memcpy(d + to.normal, s + from.normal, 12);
    if (fvf & GPU_FVF_DIFFUSE) {
      std::uint32_t white = 0xFFFFFFFFu;
      std::memcpy(d + to.diffuse,
                  (mesh.fvf & GPU_FVF_DIFFUSE) ? s + from.diffuse : reinterpret_cast<std::uint8_t *>(&white), 4);
    }
    if ((fvf & GPU_FVF_TEX1) && (mesh.fvf & GPU_FVF_TEX1)) std::memcpy(d + to.uv, s + from.uv, 8);
  }
  mesh.vertices = std::move(out);
  mesh.fvf = fvf;
  mesh.stride = to.stride;
  return true;
}

void Mesh_Compute_Normals(Mesh_Data &mesh) {
  if (!(mesh.fvf & GPU_FVF_NORMAL)) return;
  Layout l = Layout_Of(mesh.fvf);
  std::vector<float> sums(static_cast<std::size_t>(mesh.vertex_count) * 3, 0.0f);
  auto position = [&](std::uint16_t i, float p[3]) {
    std::memcpy(p, &mesh.vertices[static_cast<std::size_t>(i) * l.stride], 12);
  };
  for (std::size_t f = 0; f + 2 < mesh.indices.size(); f += 3) {
    std::uint16_t idx[3] = {mesh.indices[f], mesh.indices[f + 1], mesh.indices[f + 2]};
    if (idx[0] >= mesh.vertex_count || idx[1] >= mesh.vertex_count || idx[2] >= mesh.vertex_count) continue;
    float p[3][3];
    for (int k = 0; k < 3; ++k) position(idx[k], p[k]);
    float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0f) continue;
    for (int k = 0; k < 3; ++k) {
      // The angle at each corner weighs its share.
      float *a = p[k], *b = p[(k + 1) % 3], *c = p[(k + 2) % 3];
      float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]),
            lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
      float cosine = lu > 0 && lw > 0 ? (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw) : 1.0f;
      float angle = std::acos(cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine);
      for (int j = 0; j < 3; ++j) sums[idx[k] * 3u + j] += n[j] / len * angle;
    }
  }
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    float *n = &sums[v * 3u];
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0.0f)
      for (int j = 0; j < 3; ++j) n[j] /= len;
    std::memcpy(&mesh.vertices[static_cast<std::size_t>(v) * l.stride + l.normal], n, 12);
  }
}
