#include "graphics/shadow.h"

#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/sage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

Shadow D3DShadow;

namespace {

// A model that cannot cast (too many faces, a foreign vertex layout) is reported once and then left
// without a shadow; one bad model must not cost the frame or fill the log. The mark lives on the model,
// not in a list of addresses: after a game-folder change a healthy model may sit where a refused one was.
bool Refused(const CD3DFile_Mesh *mesh) { return mesh && mesh->shadow_refused; }
void Refuse(CD3DFile_Mesh *mesh) {
  if (mesh) mesh->shadow_refused = 1;
}

// Models keep a vertex per corner of each face where their normals or texture coordinates differ, so
// two faces meeting at an edge need not share its indices. Each model's edges are therefore found once
// on positions, with the faces that meet at each; a volume is then a pass over the faces (lit or not)
// and one over the edges: an edge is on the outline when an odd number of its faces are lit, and it
// runs the way the last lit one gives it.
struct Edge_Face {
  std::uint32_t face;
  std::uint16_t a, b; // the edge as this face runs it
};
struct Topology {
  std::uint32_t vertex_count = 0, stride = 0, face_count = 0;
  // A few of the model's own values: a model loaded later at the same address is told apart.
  Vec3 first_position{0, 0, 0}, last_position{0, 0, 0};
  std::uint32_t index_sum = 0;
  // Per face, in the model's space, one array an axis so that the lit test runs several faces a step.
  std::vector<float> normal_x, normal_y, normal_z;
  std::vector<Vec3> positions; // the vertices' positions alone, packed for the outline pass
  std::vector<std::uint32_t> first; // per edge: its first entry in `faces`; one more at the end
  std::vector<Edge_Face> faces;     // the faces at each edge, edge by edge, in face order
  // Most edges join exactly two faces; those are kept apart, flat, for the per-frame pass. The rest
  // (an open border, a fin of three faces) go through the general list.
  struct Pair {
    std::uint32_t face0, face1;       // in face order
    std::uint16_t a0, b0, a1, b1;     // the edge as each face runs it
  };
  std::vector<Pair> pairs;
  std::vector<std::uint32_t> others; // edges of another number of faces
};
std::map<const Mesh_Data *, Topology> g_topologies;

// The outline another light gives an owner that keeps its volume. Structures and the lamps among them
// stay put, so the outline comes out the same frame after frame; it is kept per owner and light slot
// with what it was built from (the model and the light as the model sees it) and built again as soon as
// either differs, so a moving light or owner simply misses. The owner's Cleanup_Edge_List drops its
// outlines with its sun volume.
struct Light_Outline {
  const CD3DFile_Mesh *mesh = nullptr;
  Vec3 light{0, 0, 0};
  std::uint8_t valid = 0;
  std::vector<Vec3> vertices;
};
std::unordered_map<const Shadow_Edge_Cache *, std::vector<Light_Outline>> g_light_outlines;
std::vector<std::uint8_t> g_lit; // reused from frame to frame

Vec3 Position_Of(const Mesh_Data &m, std::uint32_t i) {
  Vec3 p;
  std::memcpy(&p, m.vertices.data() + static_cast<std::size_t>(i) * m.stride, sizeof p);
  return p;
}

bool Same(const Vec3 &a, const Vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The volume loops run over every outline edge of every caster for every light: their arithmetic is
// kept where the compiler can see it.
inline Vec3 Plus(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Minus(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Times(const Vec3 &a, float k) { return {a.x * k, a.y * k, a.z * k}; }

std::uint32_t Index_Sum(const Mesh_Data &m) {
  std::uint32_t sum = 0;
  const std::size_t n = std::min<std::size_t>(m.indices.size(), 48);
  for (std::size_t i = 0; i < n; ++i)
    sum = sum * 31u + m.indices[i];
  for (std::size_t i = m.indices.size() - n; i < m.indices.size(); ++i)
    sum = sum * 31u + m.indices[i];
  return sum;
}

const Topology &Topology_Of(const Mesh_Data &m) {
  Topology &t = g_topologies[&m];
  const Vec3 first = Position_Of(m, 0), last = Position_Of(m, m.vertex_count - 1);
  const std::uint32_t sum = Index_Sum(m);
  if (t.vertex_count == m.vertex_count && t.stride == m.stride && t.face_count == m.Face_Count() && !t.first.empty() &&
      Same(t.first_position, first) && Same(t.last_position, last) && t.index_sum == sum)
    return t;
  t = Topology{};
  t.vertex_count = m.vertex_count;
  t.stride = m.stride;
  t.face_count = m.Face_Count();
  t.first_position = first;
  t.last_position = last;
  t.index_sum = sum;
  // The first vertex at each place stands for every vertex there.
  std::vector<std::uint32_t> order(m.vertex_count);
  for (std::uint32_t i = 0; i < m.vertex_count; ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&m](std::uint32_t a, std::uint32_t b) {
    const Vec3 p = Position_Of(m, a), q = Position_Of(m, b);
    return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
  });
  std::vector<std::uint16_t> weld(m.vertex_count);
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    const std::uint32_t i = order[k];
    const Vec3 p = Position_Of(m, i);
    if (k > 0) {
      const Vec3 q = Position_Of(m, order[k - 1]);
      if (p.x == q.x && p.y == q.y && p.z == q.z) {
        weld[i] = weld[order[k - 1]];
        continue;
      }
    }
    weld[i] = static_cast<std::uint16_t>(i);
  }
  struct Entry {
    std::uint32_t edge;
    Edge_Face face;
  };
  std::vector<Entry> entries;
  std::map<std::uint32_t, std::uint32_t> edge_of;
  t.positions.resize(m.vertex_count);
  for (std::uint32_t i = 0; i < m.vertex_count; ++i)
    t.positions[i] = Position_Of(m, i);
  t.normal_x.assign(t.face_count, 0.0f);
  t.normal_y.assign(t.face_count, 0.0f);
  t.normal_z.assign(t.face_count, 0.0f);
  const std::uint16_t *index = m.indices.data();
  for (std::uint32_t f = 0; f < t.face_count; ++f, index += 3) {
    if (index[0] >= m.vertex_count || index[1] >= m.vertex_count || index[2] >= m.vertex_count) continue;
    const std::uint16_t v[3] = {weld[index[0]], weld[index[1]], weld[index[2]]};
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue; // folded flat by the welding
    const Vec3 p0 = Position_Of(m, v[0]), p1 = Position_Of(m, v[1]), p2 = Position_Of(m, v[2]);
    const Vec3 n = Vec3_Cross(Vec3_Subtract(p1, p0), Vec3_Subtract(p2, p1));
    t.normal_x[f] = n.x;
    t.normal_y[f] = n.y;
    t.normal_z[f] = n.z;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t a = v[k], b = v[(k + 1) % 3];
      const std::uint32_t key = static_cast<std::uint32_t>(a < b ? a : b) << 16 | (a < b ? b : a);
      auto found = edge_of.emplace(key, static_cast<std::uint32_t>(edge_of.size())).first;
      entries.push_back({found->second, {f, a, b}});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry &x, const Entry &y) { return x.edge < y.edge; });
  t.first.assign(edge_of.size() + 1, 0);
  t.faces.reserve(entries.size());
  for (const Entry &e : entries) {
    t.faces.push_back(e.face);
    t.first[e.edge + 1] = static_cast<std::uint32_t>(t.faces.size());
  }
  for (std::size_t e = 1; e < t.first.size(); ++e)
    t.first[e] = std::max(t.first[e], t.first[e - 1]);
  for (std::uint32_t e = 0; e + 1 < t.first.size(); ++e) {
    if (t.first[e + 1] - t.first[e] == 2) {
      const Edge_Face &x = t.faces[t.first[e]], &y = t.faces[t.first[e] + 1];
      t.pairs.push_back({x.face, y.face, x.a, x.b, y.a, y.b});
    } else {
      t.others.push_back(e);
    }
  }
  return t;
}

bool Shadow_Set(Gpu_Device *device, Gpu_Render_State state, std::uint32_t value) {
  return !Gpu_Failed(device->Set_Render_State(state, value));
}

float Shadow_Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// A batch's corners, as many as 16-bit indices reach: room for several of the longest volumes (an outline
// of MAX_SHADOW_VERTICES / 6 edges, four corners an edge and the end's middle). Its indices: nine an edge.
constexpr std::uint32_t kBatch_Corners = 65536;
constexpr std::uint32_t kBatch_Indices = kBatch_Corners / 4 * 9;
static_assert(MAX_SHADOW_VERTICES / 6 * 4 + 1 <= kBatch_Corners);

std::uint32_t Shadow_Alpha(float intensity) {
  return static_cast<std::uint32_t>(static_cast<int>(intensity * 255.0f)) << 24;
}

} // namespace

// ------------------------------------------------------------------------------------------ the volume

ShadowVolume::ShadowVolume() {
  vertices = new Vec3[MAX_SHADOW_VERTICES];
  edges = new std::uint16_t[MAX_SHADOW_EDGES * 2];
}

ShadowVolume::~ShadowVolume() {
  delete[] vertices;
  delete[] edges;
}

int ShadowVolume::Build(const CD3DFile_Mesh *mesh, const Vec3 &light, std::uint8_t *built_out) {
  if (built_out) *built_out = 0;
  const Mesh_Data *m = mesh ? mesh->System_Mesh() : nullptr;
  if (!m) {
    D3DError_Log.Error_Printf("ShadowVolume::BuildFromMesh - NULL pMesh");
    return 0;
  }
  if (m->vertices.empty() || m->stride < 12) {
    D3DError_Log.Error_Printf("ShadowVolume::BuildFromMesh - LockVertexBuffer FAILED");
    return 0;
  }
  if (m->indices.empty()) {
    D3DError_Log.Error_Printf("ShadowVolume::BuildFromMesh - LockIndexBuffer FAILED");
    return 0;
  }
  const std::uint32_t faces = m->Face_Count();
  if (faces >= MAX_SHADOW_FACES) {
    D3DError_Log.Error_Printf("ShadowVolume::BuildFromMesh - dwNumFaces (%ld) >= MAX_SHADOW_FACES (%d)",
                              static_cast<long>(faces), static_cast<int>(MAX_SHADOW_FACES));
    return 0;
  }
  if (!edges) {
    D3DError_Log.Error_Printf("ShadowVolume::BuildFromMesh - pEdges == NULL");
    return 0;
  }
  const Topology &t = Topology_Of(*m);
  g_lit.resize(t.face_count);
  std::uint8_t *lit_faces = g_lit.data();
  const float *nx = t.normal_x.data(), *ny = t.normal_y.data(), *nz = t.normal_z.data();
  const float lx = light.x, ly = light.y, lz = light.z;
  for (std::uint32_t f = 0; f < t.face_count; ++f)
    lit_faces[f] = nx[f] * lx + ny[f] * ly + nz[f] * lz >= 0.0f ? 1 : 0;
  edge_count = 0;
  vertex_count = 0;
  const Vec3 push = Times(light, 10.0f);
  // An outline is at most every edge; one that could overrun the volume is checked edge by edge.
  const bool roomy = (t.pairs.size() + t.others.size()) * 6 <= MAX_SHADOW_VERTICES;
  const Vec3 *position = t.positions.data();
  auto add = [&](std::uint16_t a, std::uint16_t b) __attribute__((always_inline)) {
    if (!roomy && vertex_count + 6 > MAX_SHADOW_VERTICES) {
      // An outline this long would overrun the volume: no shadow rather than a wrong one.
      D3DError_Log.Error_Printf("%s - too many vertices %ld max %ld", Here().text, static_cast<long>(vertex_count + 6),
                                static_cast<long>(MAX_SHADOW_VERTICES));
      edge_count = vertex_count = 0;
      return false;
    }
    edges[edge_count * 2] = a;
    edges[edge_count * 2 + 1] = b;
    ++edge_count;
    const Vec3 p = position[a], q = position[b];
    const Vec3 p2 = Minus(p, push), q2 = Minus(q, push);
    Vec3 *v = &vertices[vertex_count];
    v[0] = p;
    v[1] = q;
    v[2] = p2;
    v[3] = q;
    v[4] = q2;
    v[5] = p2;
    vertex_count += 6;
    return true;
  };
  // An edge is on the outline when one of its two faces is lit; it runs the way the lit one gives it.
  for (const Topology::Pair &e : t.pairs) {
    const std::uint8_t lit0 = lit_faces[e.face0], lit1 = lit_faces[e.face1];
    if (lit0 == lit1) continue;
    if (!(lit1 ? add(e.a1, e.b1) : add(e.a0, e.b0))) return 0;
  }
  for (std::uint32_t e : t.others) {
    const Edge_Face *outline = nullptr;
    int lit = 0;
    for (std::uint32_t k = t.first[e]; k < t.first[e + 1]; ++k)
      if (lit_faces[t.faces[k].face]) {
        lit ^= 1;
        outline = &t.faces[k];
      }
    if (lit && !add(outline->a, outline->b)) return 0;
  }
  if (built_out) *built_out = 1;
  return 1;
}

int ShadowVolume::BuildFromMesh(const CD3DFile_Mesh *mesh, float light_x, float light_y, float light_z,
                                const Gpu_Matrix *, std::uint8_t *built_out) {
  return Build(mesh, {light_x, light_y, light_z}, built_out);
}

int ShadowVolume::BuildFromMeshUntextured(const CD3DFile_Mesh *mesh, float light_x, float light_y, float light_z,
                                          const Gpu_Matrix *, std::uint8_t *built_out) {
  return Build(mesh, {light_x, light_y, light_z}, built_out);
}

int ShadowVolume::Render(Gpu_Device *device) {
  if (vertex_count < 3) return 1;
  if (Gpu_Failed(device->Set_FVF(GPU_FVF_XYZ))) return 0;
  return Gpu_Failed(device->Draw_Primitive_UP(GPU_PT_TRIANGLELIST, vertex_count / 3, vertices, sizeof(Vec3))) ? 0 : 1;
}

int ShadowVolume::Get_Edges(Shadow_Edge_Cache *cache) {
  if (!cache) return 1;
  if (cache->populated) {
    D3DError_Log.Error_Printf("ShadowVolume::Get_Edges - edge list already populated");
    return 0;
  }
  const int vertex_bytes = static_cast<int>(sizeof(Vec3) * (vertex_count ? vertex_count : 1));
  const int edge_bytes = static_cast<int>(sizeof(std::uint16_t) * 2 * (edge_count ? edge_count : 1));
  cache->vertices = static_cast<Vec3 *>(R3AVuzi.Malloc(vertex_bytes));
  if (!cache->vertices) {
    D3DError_Log.Error_Printf("ShadowVolume::Get_Edges - Malloc edges->vertices FAILED");
    return 0;
  }
  cache->edges = static_cast<std::uint16_t *>(R3AVuzi.Malloc(edge_bytes));
  if (!cache->edges) {
    R3AVuzi.Free(cache->vertices, static_cast<std::uint32_t>(vertex_bytes));
    cache->vertices = nullptr;
    D3DError_Log.Error_Printf("ShadowVolume::Get_Edges - Malloc edges->edges FAILED");
    return 0;
  }
  std::memcpy(cache->vertices, vertices, sizeof(Vec3) * vertex_count);
  std::memcpy(cache->edges, edges, sizeof(std::uint16_t) * 2 * edge_count);
  cache->vertex_count = vertex_count;
  cache->edge_count = edge_count * 2;
  cache->populated = 1;
  return 1;
}

int ShadowVolume::Set_Edges(Shadow_Edge_Cache *cache) {
  if (!cache || !cache->populated || !cache->vertices || !cache->edges) {
    D3DError_Log.Error_Printf("ShadowVolume::Set_Edges - edge list not populated");
    return 0;
  }
  if (cache->edge_count > MAX_SHADOW_EDGE_ENTRIES) {
    D3DError_Log.Error_Printf("ShadowVolume::Set_Edges - too many edges %ld max %ld",
                              static_cast<long>(cache->edge_count), static_cast<long>(MAX_SHADOW_EDGE_ENTRIES));
    return 0;
  }
  if (cache->vertex_count > MAX_SHADOW_VERTICES) {
    D3DError_Log.Error_Printf("ShadowVolume::Set_Edges - too many vertices %ld max %ld",
                              static_cast<long>(cache->vertex_count), static_cast<long>(MAX_SHADOW_VERTICES));
    return 0;
  }
  std::memcpy(vertices, cache->vertices, sizeof(Vec3) * cache->vertex_count);
  std::memcpy(edges, cache->edges, sizeof(std::uint16_t) * cache->edge_count);
  vertex_count = cache->vertex_count;
  edge_count = cache->edge_count / 2;
  return 1;
}

// ------------------------------------------------------------------------------------------ life cycle

int Shadow::One_Time_Init() {
  TRACE_METHOD("Shadow::One_Time_Init");
  if (!volume) volume = new ShadowVolume;
  if (!batch) batch = new Vec3[kBatch_Corners];
  if (!batch_indices) batch_indices = new std::uint16_t[kBatch_Indices];
  if (!volume || !volume->vertices || !volume->edges) {
    D3DError_Log.Error_Printf("Shadow::OneTimeInit - NULL ShadowVolume");
    return 0;
  }
  return 1;
}

int Shadow::Cleanup() {
  TRACE_METHOD("Shadow::Cleanup");
  delete volume;
  volume = nullptr;
  delete[] batch;
  batch = nullptr;
  delete[] batch_indices;
  batch_indices = nullptr;
  batch_count = batch_index_count = 0;
  batch_open = 0;
  g_topologies.clear();
  g_light_outlines.clear();
  return 1;
}

int Shadow::InitDeviceObjects(Gpu_Device *device) {
  TRACE_METHOD("Shadow::InitDeviceObjects");
  if (!device) return 1;
  stencil_ok = device->Get_Caps().stencil_bits > 0 ? 1 : 0;
  if (!stencil_ok) {
    static bool told = false;
    if (!told) D3DError_Log.Log_Printf("Shadow::InitDeviceObjects - the device has no stencil buffer: no shadows");
    told = true;
  }
  delete quad;
  quad = nullptr;
  if (Gpu_Failed(device->Create_Vertex_Buffer(4 * sizeof(Shadow_Quad_Vertex), GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC,
                                              SHADOW_QUAD_FVF, &quad))) {
    D3DError_Log.Error_Printf("Shadow::InitDeviceObjects - CreateVertexBuffer FAILED");
    quad = nullptr;
    return 0;
  }
  Release_Batch_Buffers();
  if (Gpu_Failed(device->Create_Vertex_Buffer(kBatch_Corners * sizeof(Vec3), GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC,
                                              GPU_FVF_XYZ, &batch_vertex_buffer)) ||
      Gpu_Failed(device->Create_Index_Buffer(kBatch_Indices * sizeof(std::uint16_t),
                                             GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC, &batch_index_buffer))) {
    D3DError_Log.Error_Printf("Shadow::InitDeviceObjects - the volumes' buffers FAILED");
    Release_Batch_Buffers();
    return 0;
  }
  return 1;
}

void Shadow::Release_Batch_Buffers() {
  delete batch_vertex_buffer;
  batch_vertex_buffer = nullptr;
  delete batch_index_buffer;
  batch_index_buffer = nullptr;
}

int Shadow::RestoreDeviceObjects(Gpu_Device *, unsigned width, unsigned height) {
  TRACE_METHOD("Shadow::RestoreDeviceObjects");
  quad_width = width;
  quad_height = height;
  quad_left = quad_top = 0;
  quad_right = static_cast<float>(width);
  quad_bottom = static_cast<float>(height);
  dark_any = dark_whole = 0;
  colour = 0x7F000000u;
  return quad ? Fill_Quad() : 1;
}

int Shadow::DeleteDeviceObjects() {
  TRACE_METHOD("Shadow::DeleteDeviceObjects");
  delete quad;
  quad = nullptr;
  Release_Batch_Buffers();
  return 1;
}

int Shadow::Fill_Quad() {
  void *p = nullptr;
  if (!quad || Gpu_Failed(quad->Lock(0, 0, &p, GPU_LOCK_DISCARD))) return 0;
  const float l = quad_left, t = quad_top, r = quad_right, b = quad_bottom;
  const Shadow_Quad_Vertex v[4] = {
      {l, b, 0, 1, colour}, {l, t, 0, 1, colour}, {r, b, 0, 1, colour}, {r, t, 0, 1, colour}};
  std::memcpy(p, v, sizeof v);
  quad->Unlock();
  return 1;
}

int Shadow::Set_Colour(std::uint32_t argb) {
  colour = argb;
  return Fill_Quad();
}

int Shadow::Cleanup_Edge_List(Shadow_Edge_Cache *cache) {
  if (!cache) return 1;
  g_light_outlines.erase(cache);
  if (cache->vertices)
    R3AVuzi.Free(cache->vertices,
                 static_cast<std::uint32_t>(sizeof(Vec3) * (cache->vertex_count ? cache->vertex_count : 1)));
  if (cache->edges)
    R3AVuzi.Free(cache->edges,
                 static_cast<std::uint32_t>(sizeof(std::uint16_t) * (cache->edge_count ? cache->edge_count : 2)));
  const std::uint8_t wanted = cache->wanted;
  std::memset(cache, 0, sizeof *cache);
  // The owner still wants its volume kept: the next frame builds it afresh.
  cache->wanted = wanted;
  return 1;
}

// --------------------------------------------------------------------------------------------- drawing

int Shadow::Render_Mesh(Gpu_Device *device, const Gpu_Caps &caps, CD3DFile_Mesh *mesh, const Gpu_Matrix *world,
                        const Vec3 &light_vector, bool draw_now, Shadow_Edge_Cache *cache, int light_slot) {
  if (!volume) {
    D3DError_Log.Error_Printf("Render::Render_Mesh - NULL ShadowVolume");
    return 0;
  }
  Gpu_Matrix inverse = Mat_Identity();
  if (world && !Mat_Inverse(*world, inverse)) return 1; // a flattened owner casts nothing
  const Vec3 light = Vec3_Transform_Coord(light_vector, inverse);
  volume->vertex_count = 0;
  // Another light's outline of an owner that keeps its volumes.
  Light_Outline *kept = nullptr;
  if (light_slot > 0 && cache && cache->wanted) {
    std::vector<Light_Outline> &slots = g_light_outlines[cache];
    if (slots.size() <= static_cast<std::size_t>(light_slot)) slots.resize(static_cast<std::size_t>(light_slot) + 1);
    kept = &slots[static_cast<std::size_t>(light_slot)];
    if (kept->valid && kept->mesh == mesh && Same(kept->light, light)) {
      ++light_outlines_reused;
      if (!Render_Outline(device, caps, world, kept->vertices.data(),
                          static_cast<std::uint32_t>(kept->vertices.size()))) {
        D3DError_Log.Error_Printf("Shadow::Render_Mesh - RenderShadow FAILED");
        return 0;
      }
      if (draw_now && !DrawShadow(device)) {
        D3DError_Log.Error_Printf("Shadow::Render_Mesh - DrawShadow FAILED");
        return 0;
      }
      return 1;
    }
    kept->valid = 0;
  }
  if (!kept && cache && cache->populated) {
    if (!volume->Set_Edges(cache)) {
      D3DError_Log.Error_Printf("Shadow::Render_Mesh -m_pShadowVolume->Set_Edges FAILED");
      return 0;
    }
  } else {
    std::uint8_t built = 0;
    const std::uint32_t size = mesh ? mesh->Vertex_Size() : 0;
    if (size == 32) {
      if (!volume->BuildFromMesh(mesh, light.x, light.y, light.z, world, &built)) {
        D3DError_Log.Error_Printf("Shadow::Render_Mesh - BuildFromMesh FAILED");
        return 0;
      }
    } else if (size == 24) {
      if (!volume->BuildFromMeshUntextured(mesh, light.x, light.y, light.z, world, &built)) {
        D3DError_Log.Error_Printf("Shadow::Render_Mesh - BuildFromMeshUntextured FAILED");
        return 0;
      }
    } else {
      if (!Refused(mesh))
        D3DError_Log.Error_Printf("Shadow::Render_Mesh - INVALID VERTEX SIZE %d expect 32 (textured) 24 (non textured)",
                                  static_cast<int>(size));
      Refuse(mesh);
      return 1;
    }
    if (kept && built) {
      kept->vertices.assign(volume->vertices, volume->vertices + volume->vertex_count);
      kept->mesh = mesh;
      kept->light = light;
      kept->valid = 1;
      ++light_outlines_built;
    } else if (!kept && cache && cache->wanted && !volume->Get_Edges(cache)) {
      D3DError_Log.Error_Printf("Shadow::Render_Mesh -m_pShadowVolume->Get_Edges FAILED");
      return 0;
    }
  }
  if (!RenderShadow(device, caps, world)) {
    D3DError_Log.Error_Printf("Shadow::Render_Mesh - RenderShadow FAILED");
    return 0;
  }
  if (draw_now && !DrawShadow(device)) {
    D3DError_Log.Error_Printf("Shadow::Render_Mesh - DrawShadow FAILED");
    return 0;
  }
  return 1;
}

int Shadow::Render_Sun_Shadows(Gpu_Device *device, const Gpu_Caps &caps, CD3DFile_Mesh *mesh, const Gpu_Matrix *world,
                               const Vec3 &position, Shadow_Edge_Cache *cache, bool *cast_out) {
  Vec3 vector = position;
  float range = 0.0f, intensity = 0.0f;
  std::uint8_t casts = 0;
  if (cast_out) *cast_out = false;
  if (!D3DLights.Get_Shadow(0, &vector, &range, &intensity, &casts)) {
    D3DError_Log.Error_Printf("Shadow::Render_Sun_Shadows - D3DLights.Get_Shadow FAILED");
    return 0;
  }
  if (!casts) return 1;
  if (!Render_Mesh(device, caps, mesh, world, Vec3_Scale(vector, -10000.0f), false, cache)) {
    D3DError_Log.Error_Printf("Shadow::Render_Sun_Shadows - Render_Mesh FAILED");
    return 0;
  }
  if (cast_out) *cast_out = true;
  return 1;
}

void Shadow::Find_Reach() {
  reach_known = 0;
  float deepest = -FLT_MAX;
  for (int q : {QUEUE_OPAQUE_MESH, QUEUE_TRANSPARENT_MESH}) {
    const Render_Record *records = D3DRender.queues[q];
    for (int i = 0; records && i < D3DRender.counts[q]; ++i) {
      const Render_Record &r = records[i];
      if (!r.mesh || !r.visible) continue;
      // The planets hang far behind the play-field as its backdrop: no shadow is meant to reach them.
      if (r.texture_number >= MESH_PLANET_MESH_0 && r.texture_number <= MESH_PLANET_MESH_5) continue;
      if (!r.box_max) return; // a model of unknown depth: the volumes run their full length
      deepest = std::max(deepest, r.box_max->z);
    }
  }
  if (deepest == -FLT_MAX) return;
  // A little past the deepest box, which a turning model's box may trail by a frame.
  reach_z = deepest + 1.0f + 0.05f * std::fabs(deepest);
  reach_known = 1;
}

std::uint32_t Shadow::Stop_At_Reach(const Gpu_Matrix *world, const Vec3 *outline, std::uint32_t outline_count,
                                    std::uint32_t &index_count) {
  drawn_bounded = 0;
  index_count = 0;
  const Gpu_Matrix m = world ? *world : Mat_Identity();
  // Model space to world space: the rows of an affine matrix, no divide.
  auto place = [&m](const Vec3 &a) {
    return Vec3{a.x * m.m[0][0] + a.y * m.m[1][0] + a.z * m.m[2][0] + m.m[3][0],
                a.x * m.m[0][1] + a.y * m.m[1][1] + a.z * m.m[2][1] + m.m[3][1],
                a.x * m.m[0][2] + a.y * m.m[1][2] + a.z * m.m[2][2] + m.m[3][2]};
  };
  const std::uint32_t count = std::min(outline_count, MAX_SHADOW_VERTICES) / 6 * 6;
  const std::uint32_t edges = count / 6;
  const Vec3 *v = outline;
  Vec3 *out = batch + batch_count;
  std::uint16_t *index = batch_indices + batch_index_count;
  // Every outline edge (p, q) was pushed away from the light to (p2, q2): two triangles, (p, q, p2) and
  // (q, q2, p2), over its four corners.
  auto sides = [index](std::uint32_t k, std::uint32_t first) {
    const auto p = static_cast<std::uint16_t>(first), q = static_cast<std::uint16_t>(first + 1),
               p2 = static_cast<std::uint16_t>(first + 2), q2 = static_cast<std::uint16_t>(first + 3);
    std::uint16_t *i = &index[6 * k];
    i[0] = p;
    i[1] = q;
    i[2] = p2;
    i[3] = q;
    i[4] = q2;
    i[5] = p2;
  };
  if (!reach_known) {
    for (std::uint32_t k = 0; k < edges; ++k, v += 6) {
      Vec3 *o = &out[4 * k];
      o[0] = place(v[0]);
      o[1] = place(v[1]);
      o[2] = place(v[2]);
      o[3] = place(v[4]);
      sides(k, batch_count + 4 * k);
    }
    index_count = 6 * edges;
    return 4 * edges;
  }
  Vec3 centre{0, 0, 0};
  Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  auto widen = [&lo, &hi](const Vec3 &w) {
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  };
  // In the world the push is the same for every end, and each end stops where it reaches the depth.
  const Vec3 model_push = edges ? Minus(v[2], v[0]) : Vec3{0, 0, 0};
  const Vec3 push{model_push.x * m.m[0][0] + model_push.y * m.m[1][0] + model_push.z * m.m[2][0],
                  model_push.x * m.m[0][1] + model_push.y * m.m[1][1] + model_push.z * m.m[2][1],
                  model_push.x * m.m[0][2] + model_push.y * m.m[1][2] + model_push.z * m.m[2][2]};
  const bool bounded = push.z > 0.0f;
  const float per_depth = bounded ? 1.0f / push.z : 0.0f;
  // The volume's first corner is its end's middle, filled in once the outline is placed; the sides'
  // triangles come first and the end's after them, in edge order.
  const std::uint32_t middle = batch_count;
  std::uint16_t *cap = index + 6 * edges;
  for (std::uint32_t k = 0; k < edges; ++k, v += 6, cap += 3) {
    const Vec3 P = place(v[0]), Q = place(v[1]);
    float tp = 1.0f, tq = 1.0f;
    if (bounded) {
      tp = std::clamp((reach_z - P.z) * per_depth, 0.0f, 1.0f);
      tq = std::clamp((reach_z - Q.z) * per_depth, 0.0f, 1.0f);
    }
    const Vec3 P2 = Plus(P, Times(push, tp)), Q2 = Plus(Q, Times(push, tq));
    Vec3 *o = &out[1 + 4 * k];
    o[0] = P;
    o[1] = Q;
    o[2] = P2;
    o[3] = Q2;
    const std::uint32_t first = middle + 1 + 4 * k;
    sides(k, first);
    // The open end closed by a fan from its middle: over a closed outline the fan's triangles add up to
    // exactly the outline's inside, whatever its shape, so a ray that leaves through the end counts out.
    cap[0] = static_cast<std::uint16_t>(middle);
    cap[1] = static_cast<std::uint16_t>(first + 2);
    cap[2] = static_cast<std::uint16_t>(first + 3);
    centre = Plus(centre, Plus(P2, Q2));
    widen(P);
    widen(Q);
    widen(P2);
    widen(Q2);
  }
  if (edges) centre = Times(centre, 0.5f / static_cast<float>(edges));
  out[0] = centre;
  if (bounded && edges) {
    drawn_lo = lo;
    drawn_hi = hi;
    drawn_bounded = 1;
  }
  index_count = 9 * edges;
  return edges ? 4 * edges + 1 : 0;
}

int Shadow::RenderShadow(Gpu_Device *device, const Gpu_Caps &caps, const Gpu_Matrix *world) {
  if (!volume) return 1;
  return Render_Outline(device, caps, world, volume->vertices, volume->vertex_count);
}

int Shadow::Render_Outline(Gpu_Device *device, const Gpu_Caps &caps, const Gpu_Matrix *world, const Vec3 *outline,
                           std::uint32_t outline_count) {
  if (!outline || outline_count < 3 || !batch || !batch_indices) return 1;
  // The longest volume as drawn fits an empty batch.
  const std::uint32_t edges = std::min(outline_count, MAX_SHADOW_VERTICES) / 6;
  if ((batch_count + 4 * edges + 1 > kBatch_Corners || batch_index_count + 9 * edges > kBatch_Indices) &&
      !Draw_Batch(device))
    return 0;
  std::uint32_t indices = 0;
  const std::uint32_t n = Stop_At_Reach(world, outline, outline_count, indices);
  // A volume that ends within the view's depth is left out when none of it is on screen.
  if (drawn_bounded && !D3DCamera.Box_Visible(drawn_lo, drawn_hi)) {
    ++volumes_skipped;
    return 1;
  }
  if (n < 3 || indices < 3) return 1;
  if (!batch_open) {
    // The batch's room past batch_count holds the volume already: opening sets states only.
    bool ok = Shadow_Set(device, GPU_RS_ZWRITEENABLE, 0) && Shadow_Set(device, GPU_RS_STENCILENABLE, 1) &&
              Shadow_Set(device, GPU_RS_SHADEMODE, GPU_SHADE_FLAT) &&
              Shadow_Set(device, GPU_RS_STENCILFUNC, GPU_CMP_ALWAYS) &&
              Shadow_Set(device, GPU_RS_STENCILZFAIL, GPU_STENCILOP_KEEP) &&
              Shadow_Set(device, GPU_RS_STENCILFAIL, GPU_STENCILOP_KEEP) && Shadow_Set(device, GPU_RS_STENCILREF, 1) &&
              Shadow_Set(device, GPU_RS_STENCILMASK, 0xFFFFFFFFu) &&
              Shadow_Set(device, GPU_RS_STENCILWRITEMASK, 0xFFFFFFFFu) &&
              Shadow_Set(device, GPU_RS_STENCILPASS, GPU_STENCILOP_INCR) &&
              Shadow_Set(device, GPU_RS_ALPHABLENDENABLE, 1) && Shadow_Set(device, GPU_RS_SRCBLEND, GPU_BLEND_ZERO) &&
              Shadow_Set(device, GPU_RS_DESTBLEND, GPU_BLEND_ONE) &&
              // Nothing visible is written either way; with the colour writes off a software device
              // skips the blending of every pixel the volume covers.
              Shadow_Set(device, GPU_RS_COLORWRITEENABLE, 0);
    // Nor is anything lit: the device can skip its lighting for every corner of the volume.
    batch_lighting = device->Get_Render_State(GPU_RS_LIGHTING);
    ok = ok && Shadow_Set(device, GPU_RS_LIGHTING, 0);
    // The batch holds world positions.
    ok = ok && !Gpu_Failed(device->Set_Transform(GPU_TS_WORLD, Mat_Identity()));
    batch_two_sided = caps.two_sided_stencil ? 1 : 0;
    if (ok && batch_two_sided) {
      // Front faces count up and back faces down in the one draw.
      ok = Shadow_Set(device, GPU_RS_TWOSIDEDSTENCILMODE, 1) &&
           Shadow_Set(device, GPU_RS_CCW_STENCILFUNC, GPU_CMP_ALWAYS) &&
           Shadow_Set(device, GPU_RS_CCW_STENCILZFAIL, GPU_STENCILOP_KEEP) &&
           Shadow_Set(device, GPU_RS_CCW_STENCILFAIL, GPU_STENCILOP_KEEP) &&
           Shadow_Set(device, GPU_RS_CCW_STENCILPASS, GPU_STENCILOP_DECR) &&
           Shadow_Set(device, GPU_RS_CULLMODE, GPU_CULL_NONE);
    }
    if (!ok) return 0;
    batch_open = 1;
    batch_drawn = 0;
  }
  batch_count += n;
  batch_index_count += indices;
  corners_drawn += n;
  ++volumes_drawn;
  Add_Dark_Area(device);
  return 1;
}

int Shadow::Draw_Batch(Gpu_Device *device) {
  if (!batch_open || batch_index_count < 3) return 1;
  bool ok = batch_vertex_buffer && batch_index_buffer;
  void *p = nullptr;
  if (ok && !Gpu_Failed(batch_vertex_buffer->Lock(0, batch_count * sizeof(Vec3), &p, GPU_LOCK_DISCARD))) {
    std::memcpy(p, batch, batch_count * sizeof(Vec3));
    ok = !Gpu_Failed(batch_vertex_buffer->Unlock());
  } else {
    ok = false;
  }
  if (ok && !Gpu_Failed(batch_index_buffer->Lock(0, batch_index_count * sizeof(std::uint16_t), &p, GPU_LOCK_DISCARD))) {
    std::memcpy(p, batch_indices, batch_index_count * sizeof(std::uint16_t));
    ok = !Gpu_Failed(batch_index_buffer->Unlock());
  } else {
    ok = false;
  }
  ok = ok && !Gpu_Failed(device->Set_FVF(GPU_FVF_XYZ)) &&
       !Gpu_Failed(device->Set_Stream_Source(0, batch_vertex_buffer, 0, sizeof(Vec3))) &&
       !Gpu_Failed(device->Set_Indices(batch_index_buffer));
  auto draw = [this, device] {
    return !Gpu_Failed(
        device->Draw_Indexed_Primitive(GPU_PT_TRIANGLELIST, 0, 0, batch_count, 0, batch_index_count / 3));
  };
  if (batch_two_sided) {
    ok = ok && draw();
  } else {
    // Front faces counting up with the usual culling, then the back faces counting down.
    if (batch_drawn)
      ok = ok && Shadow_Set(device, GPU_RS_CULLMODE, GPU_CULL_CCW) &&
           Shadow_Set(device, GPU_RS_STENCILPASS, GPU_STENCILOP_INCR);
    ok = ok && draw() && Shadow_Set(device, GPU_RS_CULLMODE, GPU_CULL_CW) &&
         Shadow_Set(device, GPU_RS_STENCILPASS, GPU_STENCILOP_DECR) && draw();
  }
  batch_count = batch_index_count = 0;
  batch_drawn = 1;
  if (!ok) D3DError_Log.Error_Printf("Shadow::RenderShadow - Render FAILED");
  return ok ? 1 : 0;
}

int Shadow::Close_Batch(Gpu_Device *device) {
  if (!batch_open) return 1;
  const bool drawn_ok = Draw_Batch(device);
  batch_open = 0;
  batch_count = batch_index_count = 0;
  const bool ok = (!batch_two_sided || Shadow_Set(device, GPU_RS_TWOSIDEDSTENCILMODE, 0)) &&
                  Shadow_Set(device, GPU_RS_SHADEMODE, GPU_SHADE_GOURAUD) &&
                  Shadow_Set(device, GPU_RS_CULLMODE, GPU_CULL_CCW) && Shadow_Set(device, GPU_RS_ZWRITEENABLE, 1) &&
                  Shadow_Set(device, GPU_RS_STENCILENABLE, 0) && Shadow_Set(device, GPU_RS_ALPHABLENDENABLE, 0) &&
                  Shadow_Set(device, GPU_RS_COLORWRITEENABLE,
                             GPU_COLORWRITE_RED | GPU_COLORWRITE_GREEN | GPU_COLORWRITE_BLUE | GPU_COLORWRITE_ALPHA) &&
                  Shadow_Set(device, GPU_RS_LIGHTING, batch_lighting);
  return drawn_ok && ok ? 1 : 0;
}

void Shadow::Add_Dark_Area(Gpu_Device *device) {
  const bool first = !dark_any;
  dark_any = 1;
  if (dark_whole) return;
  if (!drawn_bounded) {
    dark_whole = 1;
    return;
  }
  // The box's corners on the screen: the volume lies inside the box, so its pixels lie inside their
  // rectangle, provided the whole box is in front of the eye.
  const Gpu_Matrix m =
      Mat_Multiply(device->Get_Transform(GPU_TS_VIEW), device->Get_Transform(GPU_TS_PROJECTION));
  Gpu_Viewport view;
  if (Gpu_Failed(device->Get_Viewport(view)) || view.width == 0 || view.height == 0) {
    dark_whole = 1;
    return;
  }
  float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
  for (int c = 0; c < 8; ++c) {
    const float x = c & 1 ? drawn_hi.x : drawn_lo.x, y = c & 2 ? drawn_hi.y : drawn_lo.y,
                z = c & 4 ? drawn_hi.z : drawn_lo.z;
    const float w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    if (!(w > 1e-4f)) {
      dark_whole = 1;
      return;
    }
    const float sx = view.x + ((x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]) / w + 1.0f) * 0.5f *
                                  static_cast<float>(view.width);
    const float sy = view.y + (1.0f - (x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]) / w) * 0.5f *
                                  static_cast<float>(view.height);
    left = std::min(left, sx);
    right = std::max(right, sx);
    top = std::min(top, sy);
    bottom = std::max(bottom, sy);
  }
  if (first) {
    dark_left = left;
    dark_top = top;
    dark_right = right;
    dark_bottom = bottom;
  } else {
    dark_left = std::min(dark_left, left);
    dark_top = std::min(dark_top, top);
    dark_right = std::max(dark_right, right);
    dark_bottom = std::max(dark_bottom, bottom);
  }
}

int Shadow::DrawShadow(Gpu_Device *device) {
  if (!Close_Batch(device)) return 0;
  if (!quad) return 0;
  // Where the quad goes: over the volumes' rectangle, two pixels wider each way for the rasteriser's
  // rounding, within the screen; nowhere when no volume was drawn (the stencil holds no count then).
  const float full_w = static_cast<float>(quad_width), full_h = static_cast<float>(quad_height);
  float l = 0, t = 0, r = full_w, b = full_h;
  const bool bounded = bound_darkening && !dark_whole;
  if (bounded && dark_any) {
    l = std::clamp(std::floor(dark_left) - 2.0f, 0.0f, full_w);
    t = std::clamp(std::floor(dark_top) - 2.0f, 0.0f, full_h);
    r = std::clamp(std::ceil(dark_right) + 2.0f, 0.0f, full_w);
    b = std::clamp(std::ceil(dark_bottom) + 2.0f, 0.0f, full_h);
  }
  const bool empty = bounded && (!dark_any || l >= r || t >= b);
  dark_any = dark_whole = 0;
  if (!empty && (l != quad_left || t != quad_top || r != quad_right || b != quad_bottom)) {
    quad_left = l;
    quad_top = t;
    quad_right = r;
    quad_bottom = b;
    if (!Fill_Quad()) return 0;
  }
  bool ok = Shadow_Set(device, GPU_RS_ZENABLE, 0) && Shadow_Set(device, GPU_RS_STENCILENABLE, 1) &&
            Shadow_Set(device, GPU_RS_ALPHABLENDENABLE, 1) && Shadow_Set(device, GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA) &&
            Shadow_Set(device, GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA) &&
            !Gpu_Failed(device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE)) &&
            !Gpu_Failed(device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE)) &&
            Shadow_Set(device, GPU_RS_STENCILREF, 1) && Shadow_Set(device, GPU_RS_STENCILFUNC, GPU_CMP_LESSEQUAL) &&
            Shadow_Set(device, GPU_RS_STENCILPASS, GPU_STENCILOP_ZERO);
  if (!ok) return 0;
  // The quad has no texture coordinates: with no texture its colour is the vertices' own.
  device->Set_Texture(0, nullptr);
  device->Set_FVF(SHADOW_QUAD_FVF);
  device->Set_Stream_Source(0, quad, 0, sizeof(Shadow_Quad_Vertex));
  if (!empty) device->Draw_Primitive(GPU_PT_TRIANGLESTRIP, 0, 2);
  return Shadow_Set(device, GPU_RS_ZENABLE, 1) && Shadow_Set(device, GPU_RS_STENCILENABLE, 0) &&
                 Shadow_Set(device, GPU_RS_ALPHABLENDENABLE, 0) &&
                 !Gpu_Failed(device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1))
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------------------------- passes

namespace {

struct Pass_Texts {
  const char *get_shadow, *set_colour, *render_all, *draw_shadow, *light_get_shadow, *light_set_colour, *light_render;
};

constexpr Pass_Texts kOpaque_Texts = {
    "Render::Render Shadows - D3DLights.Get_Shadow FAILED", "Render::Render Shadows - Set Colour FAILED",
    "Render::Render_Shadows - Shadow.Render All FAILED",    "Render::Render_Shadows - D3DShadow.DrawShadow FAILED",
    "Shadow::Render_Shadows - D3DLights.Get_Shadow FAILED", "Shadow::Render_Shadows - Set Colour FAILED",
    "Render::Render_Shadows - Shadow.Render All FAILED"};
constexpr Pass_Texts kTransparent_Texts = {"Shadow::Render_Transparent_Shadows - D3DLights.Get_Shadow FAILED",
                                           "Shadow::Render_Trans_Shadows - Set Colour FAILED",
                                           "Shadow::Render_Trans_Shadows - Render_Mesh FAILED",
                                           "Render::Render_Trans_Shadows - D3DShadow.DrawShadow FAILED",
                                           "Shadow::Render_Trans_Shadows - D3DLights.Get_Shadow FAILED",
                                           "Shadow::Render_Trans_Shadows - Set Colour FAILED",
                                           "Shadow::Render_Trans_Shadows - Render_Mesh FAILED"};

bool Casts(const Render_Record &r) { return r.mesh && r.shadow && r.world && !Refused(r.mesh); }

// One record whose volume cannot be made is reported once and goes without a shadow from then on.
void Drop(const Render_Record &r, const char *text) {
  D3DError_Log.Error_Printf("%s", text);
  Refuse(r.mesh);
}

int Shadow_Passes(Shadow &shadow, Gpu_Device *device, const Gpu_Caps &caps, const Render_Record *records, int count,
                  bool transparent) {
  // Shadows off cost nothing; a device without stencil never draws them.
  if (!D3DGlobals.shadows || !shadow.stencil_ok || !records || count <= 0 || !shadow.quad ||
      !shadow.batch_vertex_buffer || !shadow.batch_index_buffer)
    return 1;
  // Shadows fall on the play-field's structures: over open space there is nothing for them to darken.
  if (Game_State::Shadow_Receivers() <= 0) return 1;
  const Pass_Texts &t = transparent ? kTransparent_Texts : kOpaque_Texts;
  shadow.Find_Reach();
  shadow.dark_any = shadow.dark_whole = 0;
  // A pass that stopped on a failure may have left its volumes uncounted and the stencil states set.
  shadow.batch_count = shadow.batch_index_count = 0;
  if (!shadow.Close_Batch(device)) return 0;
  int any = 0;
  for (int i = 0; i < count && !any; ++i)
    any = Casts(records[i]);
  if (!any) return 1;

  Vec3 vector{0, 0, 0};
  float range = 0.0f, intensity = 0.0f;
  std::uint8_t casts = 0;
  if (!D3DLights.Get_Shadow(0, &vector, &range, &intensity, &casts)) {
    D3DError_Log.Error_Printf("%s", t.get_shadow);
    return 0;
  }
  if (transparent) intensity *= 0.8f;
  int passes = 0;
  if (casts && intensity > 0.019f) {
    if (!transparent && !shadow.Set_Colour(Shadow_Alpha(intensity))) {
      D3DError_Log.Error_Printf("%s", t.set_colour);
      return 0;
    }
    bool cast = false;
    for (int i = 0; i < count; ++i) {
      const Render_Record &r = records[i];
      if (!Casts(r)) continue;
      bool this_cast = false;
      const Vec3 position{r.x, r.y, r.z};
      if (!shadow.Render_Sun_Shadows(device, caps, r.mesh, r.world, position, r.edge_list_slot, &this_cast)) {
        Drop(r, t.render_all);
        continue;
      }
      cast = cast || this_cast;
    }
    if (transparent && cast && !shadow.Set_Colour(Shadow_Alpha(intensity))) {
      D3DError_Log.Error_Printf("%s", t.set_colour);
      return 0;
    }
    if ((!transparent || cast) && !shadow.DrawShadow(device)) {
      D3DError_Log.Error_Printf("%s", t.draw_shadow);
      return 0;
    }
    passes = 1;
  }

  // The other lights, within the count of shadow casters the lights module keeps.
  if (D3DLights.shadow_casters < 2 || (!transparent && Game_State::Bomber_Flying_In())) return 1;
  const float sun = (D3DSun.colour[0] + D3DSun.colour[1] + D3DSun.colour[2]) / 3.0f;
  const float cap = transparent ? 0.32f : 0.45f;
  const int slots = std::min(D3DLights.limit, static_cast<std::int32_t>(LIGHT_SLOTS));
  for (int slot = 1; slot < slots && passes < D3DLights.shadow_casters; ++slot) {
    Vec3 zero{0, 0, 0};
    if (!D3DLights.Get_Shadow(slot, &zero, &range, &intensity, &casts)) {
      D3DError_Log.Error_Printf("%s", t.light_get_shadow);
      return 0;
    }
    const float strength = Shadow_Clamp(intensity - sun, 0.0f, cap);
    if (!casts || strength <= 0.0f) continue;
    if (!shadow.Set_Colour(Shadow_Alpha(strength))) {
      D3DError_Log.Error_Printf("%s", t.light_set_colour);
      return 0;
    }
    for (int i = 0; i < count; ++i) {
      const Render_Record &r = records[i];
      if (!Casts(r)) continue;
      Vec3 v{r.x, r.y, r.z};
      std::uint8_t record_casts = 0;
      if (!D3DLights.Get_Shadow(slot, &v, &range, &intensity, &record_casts)) {
        D3DError_Log.Error_Printf("%s", t.light_get_shadow);
        return 0;
      }
      if (!shadow.Render_Mesh(device, caps, r.mesh, r.world, Vec3_Scale(v, -10000.0f), false, r.edge_list_slot, slot))
        Drop(r, t.light_render);
    }
    if (!shadow.DrawShadow(device)) {
      D3DError_Log.Error_Printf("%s", t.draw_shadow);
      return 0;
    }
    ++passes;
  }
  return 1;
}

} // namespace

int Shadow::Render_Opaque_Shadows(Gpu_Device *device, const Gpu_Caps &caps, const Render_Record *records, int count) {
  return Shadow_Passes(*this, device, caps, records, count, false);
}

int Shadow::Render_Transparent_Shadows(Gpu_Device *device, const Gpu_Caps &caps, const Render_Record *records,
                                       int count) {
  return Shadow_Passes(*this, device, caps, records, count, true);
}

std::size_t Shadow::Owners_With_Light_Outlines() { return g_light_outlines.size(); }

std::size_t Shadow::Light_Outline_Bytes() {
  std::size_t bytes = 0;
  for (const auto &owner : g_light_outlines)
    for (const Light_Outline &o : owner.second)
      bytes += sizeof o + o.vertices.capacity() * sizeof(Vec3);
  return bytes;
}
