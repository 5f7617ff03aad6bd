// Stencil shadow volumes. For each shadow-casting light a mesh's silhouette, as the light sees it, is
// stretched away from the light into a volume; its front faces count up and its back faces count down
// in the stencil buffer, and one translucent black quad over the screen darkens every pixel left inside
// a volume. The sun's volumes are cached per owner; an owner that keeps its volume also keeps the outline
// each other light gives it, for as long as neither moves.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstddef>
#include <cstdint>

class CD3DFile_Mesh;
struct Render_Record;

constexpr std::uint32_t MAX_SHADOW_FACES = 11000;
constexpr std::uint32_t MAX_SHADOW_VERTICES = 33000;
constexpr std::uint32_t MAX_SHADOW_EDGES = 33000;            // pairs of vertex indices
constexpr std::uint32_t MAX_SHADOW_EDGE_ENTRIES = 2 * 33000; // indices in a cached list

// The sun's volume of one owner, kept inside the owner's own record so that a structure that never
// turns builds it once. The owner frees it with Shadow::Cleanup_Edge_List when it goes or turns.
struct Shadow_Edge_Cache {
  Vec3 *vertices;
  std::uint16_t *edges;
  std::uint32_t vertex_count;
  std::uint32_t edge_count; // index entries (two per edge)
  std::uint8_t populated;
  std::uint8_t wanted; // the owner asks for caching
};

// The one volume being built and drawn. Its arrays are made once at start-up.
class ShadowVolume {
public:
  ShadowVolume();
  ~ShadowVolume();
  ShadowVolume(const ShadowVolume &) = delete;
  ShadowVolume &operator=(const ShadowVolume &) = delete;

  // 32-byte vertices (position, normal, texture coordinates) and 24-byte ones (position, normal).
  int BuildFromMesh(const CD3DFile_Mesh *mesh, float light_x, float light_y, float light_z, const Gpu_Matrix *world,
                    std::uint8_t *built_out);
  int BuildFromMeshUntextured(const CD3DFile_Mesh *mesh, float light_x, float light_y, float light_z,
                              const Gpu_Matrix *world, std::uint8_t *built_out);
  int Render(Gpu_Device *device);
  int Get_Edges(Shadow_Edge_Cache *cache);
  int Set_Edges(Shadow_Edge_Cache *cache);

  Vec3 *vertices = nullptr;
  std::uint16_t *edges = nullptr; // pairs
  std::uint32_t vertex_count = 0;
  std::uint32_t edge_count = 0; // pairs

private:
  int Build(const CD3DFile_Mesh *mesh, const Vec3 &light, std::uint8_t *built_out);
};

// The darkening quad's vertices: pre-transformed position and colour.
struct Shadow_Quad_Vertex {
  float x, y, z, rhw;
  std::uint32_t colour;
};
static_assert(sizeof(Shadow_Quad_Vertex) == 20);
constexpr std::uint32_t SHADOW_QUAD_FVF = GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE;

class Shadow {
public:
  ShadowVolume *volume = nullptr;
  Gpu_Vertex_Buffer *quad = nullptr;
  std::uint32_t quad_width = 0, quad_height = 0;
  std::uint32_t colour = 0x7F000000u;
  // Cleared on a device without a stencil buffer: the game then runs without shadows.
  std::uint8_t stencil_ok = 1;
  // Volumes drawn into the stencil since start-up, for tests and the benchmark.
  std::uint64_t volumes_drawn = 0;
  // Their corners sent to the device (each shared by the triangles that meet there), for the benchmark.
  std::uint64_t corners_drawn = 0;
  // Volumes left out because nothing of them could reach the view.
  std::uint64_t volumes_skipped = 0;
  // Outlines of the other lights (slot 1 on) built for an owner that keeps its volumes, and those
  // drawn as kept because neither the owner nor the light had moved.
  std::uint64_t light_outlines_built = 0;
  std::uint64_t light_outlines_reused = 0;
  // The owners whose other-light outlines are kept (they go with Cleanup_Edge_List).
  static std::size_t Owners_With_Light_Outlines();
  // The memory those outlines hold, for the benchmark.
  static std::size_t Light_Outline_Bytes();
  // How deep the frame's models reach (world z): a volume needs to go no further, so it is stopped and
  // closed just past it instead of running out toward the horizon across the screen. Unknown (a model
  // without a box in the queues) leaves the volumes as built.
  float reach_z = 0.0f;
  std::uint8_t reach_known = 0;
  // The box in the world of the volume last drawn, when it ends at the reach.
  Vec3 drawn_lo{0, 0, 0}, drawn_hi{0, 0, 0};
  std::uint8_t drawn_bounded = 0;
  // The screen rectangle (pixels; left and top in, right and bottom out) that the volumes counted into
  // the stencil since the last darkening can cover: the darkening quad is laid over it alone, which on
  // a software device saves a full-screen pass per casting light. A volume without a bound (its reach
  // unknown, or reaching behind the eye) makes it the whole screen.
  float dark_left = 0, dark_top = 0, dark_right = 0, dark_bottom = 0;
  std::uint8_t dark_any = 0, dark_whole = 0;
  // Cleared by the image test that draws one frame both ways; the game always bounds the darkening.
  std::uint8_t bound_darkening = 1;
  // The quad's corners as last written (pixels), so that an unchanged quad is not written again.
  float quad_left = 0, quad_top = 0, quad_right = 0, quad_bottom = 0;
  // The volumes of one light, in world space, drawn into the stencil together just before its
  // darkening: the counts add up the same in any order, and one draw a light instead of one a model
  // spares the device its per-draw work (state checks, a fresh vertex store, the set-up of a draw).
  // The volumes are indexed: an outline edge is four corners (its ends and where they are pushed to) and
  // a closed volume adds its end's middle, instead of nine corners written out per edge, so less is
  // written here and the device transforms fewer corners.
  Vec3 *batch = nullptr;
  std::uint16_t *batch_indices = nullptr;
  std::uint32_t batch_count = 0;       // corners
  std::uint32_t batch_index_count = 0; // three a triangle
  // Where the batch goes on the device: made with the device's other objects.
  Gpu_Vertex_Buffer *batch_vertex_buffer = nullptr;
  Gpu_Index_Buffer *batch_index_buffer = nullptr;
  std::uint8_t batch_open = 0;       // the stencil states are set for the batch
  std::uint8_t batch_two_sided = 0;  // the device counts both faces in one draw
  std::uint8_t batch_drawn = 0;      // part of the batch was drawn to make room
  std::uint32_t batch_lighting = 0;  // the lighting switch to put back
  // Draws what the batch holds and puts the states back; DrawShadow starts with it.
  int Close_Batch(Gpu_Device *device);

  int One_Time_Init();
  int Cleanup();
  int InitDeviceObjects(Gpu_Device *device);
  int RestoreDeviceObjects(Gpu_Device *device, unsigned width, unsigned height);
  int InvalidateDeviceObjects() { return 1; }
  int DeleteDeviceObjects();
  int Frame_Move(Gpu_Device *, float) { return 1; }

  int Cleanup_Edge_List(Shadow_Edge_Cache *cache);
  int Render_Mesh(Gpu_Device *device, const Gpu_Caps &caps, CD3DFile_Mesh *mesh, const Gpu_Matrix *world,
                  const Vec3 &light_vector, bool draw_now, Shadow_Edge_Cache *cache, int light_slot = 0);
  int Render_Sun_Shadows(Gpu_Device *device, const Gpu_Caps &caps, CD3DFile_Mesh *mesh, const Gpu_Matrix *world,
                         const Vec3 &position, Shadow_Edge_Cache *cache, bool *cast_out = nullptr);
  int RenderShadow(Gpu_Device *device, const Gpu_Caps &caps, const Gpu_Matrix *world);
  int DrawShadow(Gpu_Device *device);
  int Set_Colour(std::uint32_t argb);
  // Finds the reach from the mesh queues of the render module.
  void Find_Reach();

  // The shadow passes over the opaque and the transparent mesh queues.
  int Render_Opaque_Shadows(Gpu_Device *device, const Gpu_Caps &caps, const Render_Record *records, int count);
  int Render_Transparent_Shadows(Gpu_Device *device, const Gpu_Caps &caps, const Render_Record *records, int count);

private:
  int Fill_Quad();
  // Widens the darkened rectangle by the screen area of the volume just drawn.
  void Add_Dark_Area(Gpu_Device *device);
  int Draw_Batch(Gpu_Device *device);
  void Release_Batch_Buffers();
  // Writes the current volume in world space to the batch's free room, its sides stopped at the reach
  // and the end closed (a fan from its middle), or as built when the reach is unknown; returns the
  // corners written and sets `index_count` to the indices written.
  std::uint32_t Stop_At_Reach(const Gpu_Matrix *world, const Vec3 *outline, std::uint32_t outline_count,
                              std::uint32_t &index_count);
  // RenderShadow for an outline kept elsewhere (six corners an edge, as the volume holds them).
  int Render_Outline(Gpu_Device *device, const Gpu_Caps &caps, const Gpu_Matrix *world, const Vec3 *outline,
                     std::uint32_t outline_count);
};

extern Shadow D3DShadow;
