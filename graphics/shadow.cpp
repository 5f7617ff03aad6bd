#include "graphics/shadow.h"

#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "world/bomber.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

Shadow D3DShadow;

namespace {

// The silhouette is what is left after every edge shared by two lit faces has cancelled out. A hash of
// the edges seen in this build finds an edge's partner at once; a generation number per slot empties the
// table between builds without touching it.
constexpr std::uint32_t kEdge_Slots = 1u << 17; // a power of two well above 3 x MAX_SHADOW_FACES
struct Edge_Slot {
  std::uint32_t key;        // lower index << 16 | higher index
  std::uint32_t generation; // the build that last wrote the slot
  std::uint16_t a, b;       // the edge as its last face gave it
  std::uint8_t alive;
};
Edge_Slot *g_slots = nullptr;
std::uint32_t *g_order = nullptr; // slots in the order they were first used in this build
std::uint32_t g_order_count = 0;
std::uint32_t g_generation = 0;

// A model that cannot cast (too many faces, a foreign vertex layout) is reported once and then left
// without a shadow; one bad model must not cost the frame or fill the log.
constexpr int kRefused_Max = 64;
const CD3DFile_Mesh *g_refused[kRefused_Max];
int g_refused_count = 0;
bool Refused(const CD3DFile_Mesh *mesh) {
  return std::find(g_refused, g_refused + g_refused_count, mesh) != g_refused + g_refused_count;
}
void Refuse(const CD3DFile_Mesh *mesh) {
  if (g_refused_count < kRefused_Max && !Refused(mesh)) g_refused[g_refused_count++] = mesh;
}

// Models keep a vertex per corner of each face where their normals or texture coordinates differ, so
// two faces meeting at an edge need not share its indices. The outline is found on positions: each
// model's vertices are mapped once to the first vertex at the same place.
struct Weld {
  std::uint32_t vertex_count = 0, stride = 0;
  std::vector<std::uint16_t> first;
};
std::map<const Mesh_Data *, Weld> g_welds;

const std::vector<std::uint16_t> &Welded(const Mesh_Data &m) {
  Weld &w = g_welds[&m];
  if (w.vertex_count == m.vertex_count && w.stride == m.stride && w.first.size() == m.vertex_count) return w.first;
  w.vertex_count = m.vertex_count;
  w.stride = m.stride;
  w.first.resize(m.vertex_count);
  std::vector<std::uint32_t> order(m.vertex_count);
  for (std::uint32_t i = 0; i < m.vertex_count; ++i) order[i] = i;
  auto at = [&m](std::uint32_t i) {
    Vec3 p;
    std::memcpy(&p, m.vertices.data() + static_cast<std::size_t>(i) * m.stride, sizeof p);
    return p;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Vec3 p = at(a), q = at(b);
    return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
  });
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    const std::uint32_t i = order[k];
    if (k > 0) {
      const Vec3 p = at(i), q = at(order[k - 1]);
      if (p.x == q.x && p.y == q.y && p.z == q.z) {
        w.first[i] = w.first[order[k - 1]];
        continue;
      }
    }
    w.first[i] = static_cast<std::uint16_t>(i);
  }
  return w.first;
}

bool Set(Gpu_Device *device, Gpu_Render_State state, std::uint32_t value) {
  return !Gpu_Failed(device->Set_Render_State(state, value));
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

std::uint32_t Shadow_Alpha(float intensity) { return static_cast<std::uint32_t>(static_cast<int>(intensity * 255.0f)) << 24; }

} // namespace

// ------------------------------------------------------------------------------------------ the volume

ShadowVolume::ShadowVolume() {
  vertices = new Vec3[MAX_SHADOW_VERTICES];
  edges = new std::uint16_t[MAX_SHADOW_EDGES * 2];
  if (!g_slots) {
    g_slots = new Edge_Slot[kEdge_Slots]();
    g_order = new std::uint32_t[MAX_SHADOW_FACES * 3];
  }
}

ShadowVolume::~ShadowVolume() {
  delete[] vertices;
  delete[] edges;
  delete[] g_slots;
  delete[] g_order;
  g_slots = nullptr;
  g_order = nullptr;
}

void ShadowVolume::Add_Edge(std::uint16_t a, std::uint16_t b) {
  const std::uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
  const std::uint32_t key = lo << 16 | hi;
  std::uint32_t i = (key * 2654435761u) >> 15 & (kEdge_Slots - 1);
  for (;; i = (i + 1) & (kEdge_Slots - 1)) {
    Edge_Slot &s = g_slots[i];
    if (s.generation != g_generation) {
      s = {key, g_generation, a, b, 1};
      g_order[g_order_count++] = i;
      return;
    }
    if (s.key == key) {
      // Met again (either way round): shared by two lit faces, so not on the outline. A third face
      // brings it back, as the list would.
      s.alive ^= 1;
      s.a = a;
      s.b = b;
      return;
    }
  }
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
  if (!edges || !g_slots) {
    D3DError_Log.Error_Printf("ShadowVolume::BuildFromMesh - pEdges == NULL");
    return 0;
  }
  const std::uint8_t *bytes = m->vertices.data();
  const std::uint32_t stride = m->stride, count = m->vertex_count;
  auto position = [&](std::uint16_t i) {
    Vec3 p;
    std::memcpy(&p, bytes + static_cast<std::size_t>(i) * stride, sizeof p);
    return p;
  };
  ++g_generation;
  if (g_generation == 0) { // wrapped: every slot must read as empty again
    std::memset(static_cast<void *>(g_slots), 0, sizeof(Edge_Slot) * kEdge_Slots);
    g_generation = 1;
  }
  g_order_count = 0;
  const std::vector<std::uint16_t> &weld = Welded(*m);
  const std::uint16_t *index = m->indices.data();
  for (std::uint32_t f = 0; f < faces; ++f, index += 3) {
    if (index[0] >= count || index[1] >= count || index[2] >= count) continue; // a broken face casts nothing
    const std::uint16_t i0 = weld[index[0]], i1 = weld[index[1]], i2 = weld[index[2]];
    if (i0 == i1 || i1 == i2 || i0 == i2) continue; // folded flat by the welding
    const Vec3 p0 = position(i0), p1 = position(i1), p2 = position(i2);
    const Vec3 n = Vec3_Cross(Vec3_Subtract(p1, p0), Vec3_Subtract(p2, p1));
    if (Vec3_Dot(n, light) < 0.0f) continue;
    Add_Edge(i0, i1);
    Add_Edge(i1, i2);
    Add_Edge(i2, i0);
  }
  edge_count = 0;
  vertex_count = 0;
  const Vec3 push = Vec3_Scale(light, 10.0f);
  for (std::uint32_t k = 0; k < g_order_count; ++k) {
    const Edge_Slot &s = g_slots[g_order[k]];
    if (!s.alive) continue;
    if (vertex_count + 6 > MAX_SHADOW_VERTICES) {
      // An outline this long would overrun the volume: no shadow rather than a wrong one.
      D3DError_Log.Error_Printf("ShadowVolume::BuildFromMesh - too many vertices %ld max %ld",
                                static_cast<long>(vertex_count + 6), static_cast<long>(MAX_SHADOW_VERTICES));
      edge_count = vertex_count = 0;
      return 0;
    }
    edges[edge_count * 2] = s.a;
    edges[edge_count * 2 + 1] = s.b;
    ++edge_count;
    const Vec3 p = position(s.a), q = position(s.b);
    const Vec3 p2 = Vec3_Subtract(p, push), q2 = Vec3_Subtract(q, push);
    Vec3 *v = &vertices[vertex_count];
    v[0] = p;
    v[1] = q;
    v[2] = p2;
    v[3] = q;
    v[4] = q2;
    v[5] = p2;
    vertex_count += 6;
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
  return 1;
}

int Shadow::RestoreDeviceObjects(Gpu_Device *, unsigned width, unsigned height) {
  TRACE_METHOD("Shadow::RestoreDeviceObjects");
  quad_width = width;
  quad_height = height;
  colour = 0x7F000000u;
  return quad ? Fill_Quad() : 1;
}

int Shadow::DeleteDeviceObjects() {
  TRACE_METHOD("Shadow::DeleteDeviceObjects");
  delete quad;
  quad = nullptr;
  return 1;
}

int Shadow::Fill_Quad() {
  void *p = nullptr;
  if (!quad || Gpu_Failed(quad->Lock(0, 0, &p, GPU_LOCK_DISCARD))) return 0;
  const float w = static_cast<float>(quad_width), h = static_cast<float>(quad_height);
  const Shadow_Quad_Vertex v[4] = {
      {0, h, 0, 1, colour}, {0, 0, 0, 1, colour}, {w, h, 0, 1, colour}, {w, 0, 0, 1, colour}};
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
                        const Vec3 &light_vector, bool draw_now, Shadow_Edge_Cache *cache) {
  if (!volume) {
    D3DError_Log.Error_Printf("Render::Render_Mesh - NULL ShadowVolume");
    return 0;
  }
  Gpu_Matrix inverse = Mat_Identity();
  if (world && !Mat_Inverse(*world, inverse)) return 1; // a flattened owner casts nothing
  const Vec3 light = Vec3_Transform_Coord(light_vector, inverse);
  volume->vertex_count = 0;
  if (cache && cache->populated) {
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
    if (cache && cache->wanted && !volume->Get_Edges(cache)) {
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

int Shadow::RenderShadow(Gpu_Device *device, const Gpu_Caps &caps, const Gpu_Matrix *world) {
  if (!volume || volume->vertex_count < 3) return 1;
  bool ok = Set(device, GPU_RS_ZWRITEENABLE, 0) && Set(device, GPU_RS_STENCILENABLE, 1) &&
            Set(device, GPU_RS_SHADEMODE, GPU_SHADE_FLAT) && Set(device, GPU_RS_STENCILFUNC, GPU_CMP_ALWAYS) &&
            Set(device, GPU_RS_STENCILZFAIL, GPU_STENCILOP_KEEP) && Set(device, GPU_RS_STENCILFAIL, GPU_STENCILOP_KEEP) &&
            Set(device, GPU_RS_STENCILREF, 1) && Set(device, GPU_RS_STENCILMASK, 0xFFFFFFFFu) &&
            Set(device, GPU_RS_STENCILWRITEMASK, 0xFFFFFFFFu) && Set(device, GPU_RS_STENCILPASS, GPU_STENCILOP_INCR) &&
            Set(device, GPU_RS_ALPHABLENDENABLE, 1) && Set(device, GPU_RS_SRCBLEND, GPU_BLEND_ZERO) &&
            Set(device, GPU_RS_DESTBLEND, GPU_BLEND_ONE);
  if (ok && world) ok = !Gpu_Failed(device->Set_Transform(GPU_TS_WORLD, *world));
  if (!ok) return 0;
  if (caps.two_sided_stencil) {
    // Front faces count up and back faces down in the one draw.
    ok = Set(device, GPU_RS_TWOSIDEDSTENCILMODE, 1) && Set(device, GPU_RS_CCW_STENCILFUNC, GPU_CMP_ALWAYS) &&
         Set(device, GPU_RS_CCW_STENCILZFAIL, GPU_STENCILOP_KEEP) &&
         Set(device, GPU_RS_CCW_STENCILFAIL, GPU_STENCILOP_KEEP) &&
         Set(device, GPU_RS_CCW_STENCILPASS, GPU_STENCILOP_DECR) && Set(device, GPU_RS_CULLMODE, GPU_CULL_NONE);
    if (ok && !volume->Render(device)) {
      D3DError_Log.Error_Printf("Shadow::RenderShadow - Render FAILED");
      return 0;
    }
    ok = ok && Set(device, GPU_RS_TWOSIDEDSTENCILMODE, 0);
  } else {
    if (!volume->Render(device)) {
      D3DError_Log.Error_Printf("Shadow::RenderShadow - Render FAILED");
      return 0;
    }
    ok = Set(device, GPU_RS_CULLMODE, GPU_CULL_CW) && Set(device, GPU_RS_STENCILPASS, GPU_STENCILOP_DECR);
    if (ok && !volume->Render(device)) {
      D3DError_Log.Error_Printf("Shadow::RenderShadow - Render FAILED");
      return 0;
    }
  }
  ++volumes_drawn;
  return ok && Set(device, GPU_RS_SHADEMODE, GPU_SHADE_GOURAUD) && Set(device, GPU_RS_CULLMODE, GPU_CULL_CCW) &&
                 Set(device, GPU_RS_ZWRITEENABLE, 1) && Set(device, GPU_RS_STENCILENABLE, 0) &&
                 Set(device, GPU_RS_ALPHABLENDENABLE, 0)
             ? 1
             : 0;
}

int Shadow::DrawShadow(Gpu_Device *device) {
  if (!quad) return 0;
  bool ok = Set(device, GPU_RS_ZENABLE, 0) && Set(device, GPU_RS_STENCILENABLE, 1) &&
            Set(device, GPU_RS_ALPHABLENDENABLE, 1) && Set(device, GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA) &&
            Set(device, GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA) &&
            !Gpu_Failed(device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE)) &&
            !Gpu_Failed(device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE)) &&
            Set(device, GPU_RS_STENCILREF, 1) && Set(device, GPU_RS_STENCILFUNC, GPU_CMP_LESSEQUAL) &&
            Set(device, GPU_RS_STENCILPASS, GPU_STENCILOP_ZERO);
  if (!ok) return 0;
  // The quad has no texture coordinates: with no texture its colour is the vertices' own.
  device->Set_Texture(0, nullptr);
  device->Set_FVF(SHADOW_QUAD_FVF);
  device->Set_Stream_Source(0, quad, 0, sizeof(Shadow_Quad_Vertex));
  device->Draw_Primitive(GPU_PT_TRIANGLESTRIP, 0, 2);
  return Set(device, GPU_RS_ZENABLE, 1) && Set(device, GPU_RS_STENCILENABLE, 0) &&
                 Set(device, GPU_RS_ALPHABLENDENABLE, 0) &&
                 !Gpu_Failed(device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1))
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------------------------- passes

namespace {

struct Pass_Texts {
  const char *get_shadow, *set_colour, *render_all, *draw_shadow, *light_get_shadow, *light_set_colour,
      *light_render;
};

constexpr Pass_Texts kOpaque_Texts = {
    "Render::Render Shadows - D3DLights.Get_Shadow FAILED",  "Render::Render Shadows - Set Colour FAILED",
    "Render::Render_Shadows - Shadow.Render All FAILED",     "Render::Render_Shadows - D3DShadow.DrawShadow FAILED",
    "Shadow::Render_Shadows - D3DLights.Get_Shadow FAILED",  "Shadow::Render_Shadows - Set Colour FAILED",
    "Render::Render_Shadows - Shadow.Render All FAILED"};
constexpr Pass_Texts kTransparent_Texts = {
    "Shadow::Render_Transparent_Shadows - D3DLights.Get_Shadow FAILED",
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
  if (!D3DGlobals.shadows || !shadow.stencil_ok || !records || count <= 0 || !shadow.quad) return 1;
  const Pass_Texts &t = transparent ? kTransparent_Texts : kOpaque_Texts;
  int any = 0;
  for (int i = 0; i < count && !any; ++i) any = Casts(records[i]);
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
  if (D3DLights.shadow_casters < 2 || (!transparent && D3DBomber.fly_in)) return 1;
  const float sun = (D3DSun.colour[0] + D3DSun.colour[1] + D3DSun.colour[2]) / 3.0f;
  const float cap = transparent ? 0.32f : 0.45f;
  const int slots = std::min(D3DLights.limit, static_cast<std::int32_t>(LIGHT_SLOTS));
  for (int slot = 1; slot < slots && passes < D3DLights.shadow_casters; ++slot) {
    Vec3 zero{0, 0, 0};
    if (!D3DLights.Get_Shadow(slot, &zero, &range, &intensity, &casts)) {
      D3DError_Log.Error_Printf("%s", t.light_get_shadow);
      return 0;
    }
    const float strength = Clamp(intensity - sun, 0.0f, cap);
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
      if (!shadow.Render_Mesh(device, caps, r.mesh, r.world, Vec3_Scale(v, -10000.0f), false, nullptr))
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
