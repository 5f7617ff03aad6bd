// The render queues and passes. No module draws by itself: each enqueues what it wants on screen in
// its frame, the queues are sorted at the end of the game frame, and the passes draw them in a fixed
// order with their own render states.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <vector>

class CD3DFile_Mesh;
struct Shadow_Edge_Cache;

// One request, the same record for sprites and meshes. The pointers belong to the caller, whose own
// long-lived record keeps them valid until the frame has been drawn.
struct Render_Record {
  float x, y, z;
  std::int32_t texture_number; // the mesh number for mesh records
  std::int32_t pass;
  float red, green, blue;
  float specular_red, specular_green, specular_blue;
  std::uint8_t extended;
  float scale_x, scale_y, scale_z;
  std::uint8_t blend_variant; // the transparent byte for mesh records
  std::uint8_t rotate_about_axis;
  float axis_x, axis_y, axis_z;
  float angle; // degrees
  float specular_power;
  std::uint8_t fog;
  float fog_start, fog_end;
  std::uint8_t billboard, zoom_depth, aspect_height, shadow, visible;
  const Gpu_Material *material;
  Shadow_Edge_Cache *edge_list_slot;
  CD3DFile_Mesh *mesh;
  const Gpu_Matrix *world;
  const Vec3 *box_min, *box_max;
};

// A sprite to draw this frame: a square of `texture` placed at `position`, scaled, tinted and, when
// `rotate_about_axis` is set, turned `angle` degrees about `axis`.
struct Sprite_Request {
  int pass = 0; // 0 additive, 1 fixed to the screen, 2 alpha-blended
  Vec3 position{};
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Rgb colour{};
  int texture = 0;
  std::uint8_t blend_variant = 0;
  Vec3 axis{0.0f, 0.0f, 1.0f};
  float angle = 0.0f; // degrees
  std::uint8_t rotate_about_axis = 0, billboard = 0, zoom_depth = 0, aspect_height = 0;
};

// A model to draw this frame. It is drawn with `material` when one is given, else with the `diffuse` and
// `specular` colours when `coloured` is set, else with its own materials (shining by `specular_power`).
struct Mesh_Request {
  int mesh_number = 0;
  CD3DFile_Mesh *mesh = nullptr;
  const Gpu_Matrix *world = nullptr;
  Vec3 position{};
  const Vec3 *box_min = nullptr, *box_max = nullptr; // the mirror leaves out models it cannot show
  std::uint8_t transparent = 0;
  float specular_power = 0.0f;
  const Gpu_Material *material = nullptr;
  std::uint8_t coloured = 0;
  Rgb diffuse{}, specular{};
  std::uint8_t shadow = 0, fog = 0, visible = 1;
  Shadow_Edge_Cache *edge_list_slot = nullptr;
  float fog_start = 0.0f, fog_end = 0.0f;
};

constexpr int RENDER_QUEUE_SIZE = 5000;
// A queue never holds more than this: the last slot stays empty.
constexpr int RENDER_QUEUE_LIMIT = 4999;

enum Render_Queue {
  QUEUE_BLEND_ONE,
  QUEUE_TRANSFORMED,
  QUEUE_TRANSPARENT_MESH,
  QUEUE_OPAQUE_MESH,
  QUEUE_ALPHA,
  QUEUE_COUNT
};

// Sprite vertices: the corner already placed in the world, its colour and one texture coordinate pair.
struct Sprite_Vertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
};
static_assert(sizeof(Sprite_Vertex) == 36);
constexpr std::uint32_t SPRITE_FVF = GPU_FVF_XYZ | GPU_FVF_DIFFUSE | GPU_FVF_DIFFUSE_FLOAT4 | GPU_FVF_TEX1;

// A stretch of one sprite pass drawn with one call: same texture, same blend mode, consecutive quads.
struct Sprite_Run {
  int texture;
  int mode; // the pass's own blend switch
  std::uint32_t first, count;
};

class Render {
public:
  Gpu_Vertex_Buffer *Blend_One_VB = nullptr, *Transformed_VB = nullptr, *Alpha_VB = nullptr;
  Gpu_Index_Buffer *Sprite_IB = nullptr; // two triangles per quad, shared by the three passes
  Render_Record *queues[QUEUE_COUNT] = {};
  std::int32_t counts[QUEUE_COUNT] = {};
  std::uint8_t reflecting = 0;

  int One_Time_Init();
  int Cleanup();
  int InitDeviceObjects(Gpu_Device *device);
  int RestoreDeviceObjects(Gpu_Device *device);
  int InvalidateDeviceObjects();
  int DeleteDeviceObjects();
  int Setup_Vertex_Buffers(Gpu_Device *device);
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Clear_Queues();

  void Enqueue_Sprite(const Sprite_Request &sprite);
  void Enqueue_Mesh(const Mesh_Request &request);

  // All passes of the frame (Render::Render in the design; a method may not share its class's name).
  int Render_Passes(Gpu_Device *device, const Gpu_Caps &caps);
  int Render_Reflected(Gpu_Device *device);

  int Render_Mesh(Gpu_Device *device);
  int Render_Transparent_Mesh(Gpu_Device *device);
  int Render_Shadows(Gpu_Device *device, const Gpu_Caps &caps);
  int Render_Trans_Shadows(Gpu_Device *device, const Gpu_Caps &caps);
  int Render_Blend_One(Gpu_Device *device);
  int Render_Alpha(Gpu_Device *device);
  int Render_Transformed(Gpu_Device *device);

private:
  Render_Record *Slot(Render_Queue queue);
  int Mesh_Pass(Gpu_Device *device, Render_Queue queue);
  Gpu_Matrix Sprite_World(const Render_Record &r, bool billboard, float z) const;
  void Add_Sprite(const Vec3 (&corners)[4], const Gpu_Colour &colour, int texture, int mode);
  int Draw_Sprite_Runs(Gpu_Device *device, Gpu_Vertex_Buffer *vb, int (*set_mode)(Gpu_Device *, int), int start_mode,
                       int end_mode, const char *texture_failed);
  std::vector<Sprite_Run> sprite_runs_;
  std::vector<Sprite_Vertex> sprite_vertices_;
  void Report_Bad_Texture(int number, const char *failure);
  std::vector<int> reported_textures_; // the bad texture numbers already in the log
};

extern Render D3DRender;
