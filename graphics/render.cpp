/*
 * Gathers the frame's draw requests in five queues, sorts them and draws them pass by pass.
 * Enqueue_Sprite and Enqueue_Mesh fill records through Slot, Frame_Move sorts them, and
 * Render_Passes draws the screen and Render_Reflected the mirror's picture from the same records,
 * since drawing leaves the queues as they are. Render states come from tables that partly count on
 * what earlier passes left set, so the order of the passes matters. The sprite passes share one
 * vertex list and one run list, which each of them clears before it collects its quads.
 */
#include "graphics/render.h"

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/mirror.h"
#include "graphics/shadow.h"
#include "graphics/sphere_map.h"
#include "graphics/texture.h"
#include "graphics/zoom.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>
#include <vector>

Render D3DRender;

namespace {

// No texture set yet in a pass: a value no record carries, so even a bad number -1 is looked at.
constexpr int kNo_Texture = INT_MIN;
// Calloc, the wipe in Cleanup and Free all use this one size; the tracked allocator is told a
// block's size when it is freed, so they must agree.
constexpr std::size_t kQueue_Bytes = sizeof(Render_Record) * RENDER_QUEUE_SIZE;

std::uint32_t Float_Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float Bits_Float(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Sets one render state; a refusal is logged with the pass's own text and ends the pass.
bool Set(Gpu_Device *device, Gpu_Render_State state, std::uint32_t value, const char *failure) {
  if (!Gpu_Failed(device->Set_Render_State(state, value))) return true;
  D3DError_Log.Error_Printf("%s", failure);
  return false;
}

// Needs both the global flag and the player's option. The IF_ANTIALIAS rows that switch smoothing
// on and those that switch it off hang on this same answer, so they stay paired.
bool Antialias() { return D3DGlobals.multisample_2x && D3DSettings.record.antialias; }
bool Specular_Option() { return D3DSettings.record.specular != 0; }

// A pass's states as data: set in order, some only with a player option or the device's alpha test on.
enum State_When : std::uint8_t { ALWAYS, IF_SPECULAR, IF_ANTIALIAS, IF_ALPHA_TEST };

struct Pass_State {
  Gpu_Render_State state;
  std::uint32_t value;
  const char *failure; // logged when the device refuses the state
  State_When when = ALWAYS;
};

// Sets a pass's states; the first refused one is logged with its own text and ends the pass.
bool Set_States(Gpu_Device *device, std::span<const Pass_State> states) {
  const bool aa = Antialias(), specular = Specular_Option(), alpha_test = D3DGlobals.alpha_greaterequal != 0;
  for (const Pass_State &s : states) {
    if ((s.when == IF_SPECULAR && !specular) || (s.when == IF_ANTIALIAS && !aa) ||
        (s.when == IF_ALPHA_TEST && !alpha_test))
      continue;
    if (!Set(device, s.state, s.value, s.failure)) return false;
  }
  return true;
}

constexpr const char *kAll_Antialias = "Render::Render_All - D3DRS_MULTISAMPLEANTIALIAS FAILED";
constexpr const char *kAll_Z_Write_On = "Render::Render_All - D3DRS_ZWRITEENABLE TRUE  FAILED";
constexpr const char *kAll_Z_Write_Off = "Render::Render_All - D3DRS_ZWRITEENABLE FALSE FAILED";
constexpr const char *kAll_Blend_On = "Render::Render_All - D3DRS_ALPHABLENDENABLE,  TRUE  FAILED";
constexpr const char *kAll_Source_One = "Render - Render_All() - D3DRS_SRCBLEND, D3DBLEND_ONE FAILED";
constexpr const char *kAll_Destination_One = "Render - Render_All() - D3DRS_DESTBLEND, D3DBLEND_ONE FAILED";
constexpr const char *kAll_Specular_On = "Render::Render_All - D3DRS_SPECULARENABLE, TRUE FAILED";
constexpr const char *kAll_Specular_Off = "Render::Render_All - D3DRS_SPECULARENABLE, FALSE FAILED";
constexpr const char *kAll_Fog_Off = "Render::Render_All() - D3DRS_FOGENABLE FALSE FAILED";

// 1. Opaque meshes.
constexpr Pass_State kOpaque_Mesh_States[] = {
    {GPU_RS_ZWRITEENABLE, 1, kAll_Z_Write_On},
    {GPU_RS_ALPHABLENDENABLE, 0, "Render::Render_All - D3DRS_ALPHABLENDENABLE FALSE FAILED"},
    {GPU_RS_SRCBLEND, GPU_BLEND_ONE, kAll_Source_One},
    {GPU_RS_DESTBLEND, GPU_BLEND_ONE, kAll_Destination_One},
    {GPU_RS_SPECULARENABLE, 1, kAll_Specular_On, IF_SPECULAR},
    {GPU_RS_FOGENABLE, 0, kAll_Fog_Off},
    {GPU_RS_MULTISAMPLEANTIALIAS, 1, kAll_Antialias, IF_ANTIALIAS},
};
// Closes what an IF_ANTIALIAS row opened; Render_Passes applies it ahead of the additive and the
// screen-fixed sprites, which are drawn without smoothing.
constexpr Pass_State kAll_Antialias_Off[] = {{GPU_RS_MULTISAMPLEANTIALIAS, 0, kAll_Antialias, IF_ANTIALIAS}};
// 3. Additive sprites.
constexpr Pass_State kBlend_One_States[] = {
    {GPU_RS_ZWRITEENABLE, 0, kAll_Z_Write_Off},        {GPU_RS_SPECULARENABLE, 0, kAll_Specular_Off},
    {GPU_RS_FOGENABLE, 0, kAll_Fog_Off},                {GPU_RS_SRCBLEND, GPU_BLEND_ONE, kAll_Source_One},
    {GPU_RS_DESTBLEND, GPU_BLEND_ONE, kAll_Destination_One}, {GPU_RS_ALPHABLENDENABLE, 1, kAll_Blend_On},
};
// 4. Alpha-blended sprites, and after them the alpha test that may have been left on.
constexpr Pass_State kAlpha_States[] = {
    {GPU_RS_ALPHABLENDENABLE, 1, kAll_Blend_On},
    {GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA, "Render::Render_All -D3DRS_SRCBLEND,  D3DBLEND_SRCALPHA FAILED"},
    {GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA, "Render::Render_All - D3DRS_DESTBLEND, D3DBLEND_INVSRCALPH FAILED"},
    {GPU_RS_MULTISAMPLEANTIALIAS, 1, kAll_Antialias, IF_ANTIALIAS},
};
constexpr Pass_State kAlpha_Done_States[] = {
    {GPU_RS_MULTISAMPLEANTIALIAS, 0, kAll_Antialias, IF_ANTIALIAS},
    {GPU_RS_ALPHATESTENABLE, 0, "Render::Render_All - D3DRS_ALPHATESTENABLE, FALSE FAILED", IF_ALPHA_TEST},
};
// 5. Transparent meshes, added to what lies behind them, and their shadows.
constexpr Pass_State kTransparent_Mesh_States[] = {
    {GPU_RS_ZWRITEENABLE, 1, kAll_Z_Write_On},
    {GPU_RS_SRCBLEND, GPU_BLEND_ONE, kAll_Source_One},
    {GPU_RS_DESTBLEND, GPU_BLEND_ONE, kAll_Destination_One},
    {GPU_RS_SPECULARENABLE, 1, kAll_Specular_On, IF_SPECULAR},
    {GPU_RS_FOGENABLE, 0, kAll_Fog_Off},
    {GPU_RS_MULTISAMPLEANTIALIAS, 1, kAll_Antialias, IF_ANTIALIAS},
};
// 6. Screen-fixed sprites over everything.
constexpr Pass_State kTransformed_States[] = {
    {GPU_RS_ZWRITEENABLE, 0, kAll_Z_Write_Off},
    {GPU_RS_SPECULARENABLE, 0, kAll_Specular_Off},
    {GPU_RS_FOGENABLE, 0, kAll_Fog_Off},
    {GPU_RS_ZENABLE, 0, "Render::Render_All - D3DRS_ZENABLE FALSE FAILED"},
    {GPU_RS_SRCBLEND, GPU_BLEND_ONE, kAll_Source_One},
    {GPU_RS_DESTBLEND, GPU_BLEND_ONE, kAll_Destination_One},
    {GPU_RS_ALPHABLENDENABLE, 1, kAll_Blend_On},
};

constexpr const char *kReflected_Antialias = "Render::Render_Reflected - D3DRS_MULTISAMPLEANTIALIAS FAILED";

// The mirror's passes: its meshes fogged, then its additive and alpha-blended sprites.
constexpr Pass_State kReflected_Mesh_States[] = {
    {GPU_RS_ZWRITEENABLE, 1, "Render::Render_Reflected - D3DRS_ZWRITEENABLE TRUE  FAILED"},
    {GPU_RS_ALPHABLENDENABLE, 0, "Render::Render_Reflected - D3DRS_ALPHABLENDENABLE FALSE FAILED"},
    {GPU_RS_SPECULARENABLE, 1, "Render::Render_Reflected - D3DRS_SPECULARENABLE, TRUE FAILED", IF_SPECULAR},
    {GPU_RS_FOGENABLE, 1, "Render::Render_Reflected() - D3DRS_FOGENABLE TRUE FAILED"},
    {GPU_RS_MULTISAMPLEANTIALIAS, 1, kReflected_Antialias, IF_ANTIALIAS},
};
constexpr Pass_State kReflected_Blend_One_States[] = {
    {GPU_RS_MULTISAMPLEANTIALIAS, 0, kReflected_Antialias, IF_ANTIALIAS},
    {GPU_RS_ZWRITEENABLE, 0, "Render::Render_Reflected - D3DRS_ZWRITEENABLE FALSE FAILED"},
    {GPU_RS_SPECULARENABLE, 0, "Render::Render_Reflected - D3DRS_SPECULARENABLE, FALSE FAILED"},
    {GPU_RS_FOGENABLE, 0, "Render::Render_Reflected() - D3DRS_FOGENABLE FALSE FAILED"},
    {GPU_RS_SRCBLEND, GPU_BLEND_ONE, "Render - Render_Reflected() - D3DRS_SRCBLEND, D3DBLEND_ONE FAILED"},
    {GPU_RS_DESTBLEND, GPU_BLEND_ONE, "Render - Render_Reflected() - D3DRS_DESTBLEND, D3DBLEND_ONE FAILED"},
    {GPU_RS_ALPHABLENDENABLE, 1, "Render::Render_Reflected - D3DRS_ALPHABLENDENABLE,  TRUE  FAILED"},
};
// No row for blending, z-writes or fog: the additive table just before has set them, so this one
// is complete only directly after it.
constexpr Pass_State kReflected_Alpha_States[] = {
    {GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA, "Render::Render_Reflected -D3DRS_SRCBLEND,  D3DBLEND_SRCALPHA FAILED"},
    {GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA,
     "Render::Render_Reflected - D3DRS_DESTBLEND, D3DBLEND_INVSRCALPH FAILED"},
    {GPU_RS_MULTISAMPLEANTIALIAS, 1, kReflected_Antialias, IF_ANTIALIAS},
};
constexpr Pass_State kReflected_Alpha_Done_States[] = {
    {GPU_RS_MULTISAMPLEANTIALIAS, 0, kReflected_Antialias, IF_ANTIALIAS},
    {GPU_RS_ALPHATESTENABLE, 0, "Render::Render_Reflected - D3DRS_ALPHATESTENABLE, FALSE FAILED", IF_ALPHA_TEST},
};

// The sprites' blend modes, switched between runs.
constexpr Pass_State kAlpha_Darkening[] = {
    {GPU_RS_SRCBLEND, GPU_BLEND_ZERO, "Render::Render_Alpha - D3DRS_SRCBLEND, D3DBLEND_ZERO FAILED"},
    {GPU_RS_DESTBLEND, GPU_BLEND_INVSRCCOLOR, "Render::Render_Alpha - D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR FAILED"},
};
// The same factors that kAlpha_States and kReflected_Alpha_States set, which is why Render_Alpha
// may tell Draw_Sprite_Runs that it starts in mode 0.
constexpr Pass_State kAlpha_Normal[] = {
    {GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA, "Render::Render_Alpha -D3DRS_SRCBLEND,  D3DBLEND_SRCALPHA FAILED"},
    {GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA, "Render::Render_Alpha - D3DRS_DESTBLEND, D3DBLEND_INVSRCALPH FAILED"},
};
constexpr Pass_State kTransformed_Alpha_Blended[] = {
    {GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA, "Render::Render_Transformed -D3DRS_SRCBLEND,  D3DBLEND_SRCALPHA FAILED"},
    {GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA,
     "Render::Render_Transformed - D3DRS_DESTBLEND, D3DBLEND_INVSRCALPH FAILED"},
};
// Matches the factors in kTransformed_States, so mode 0 is already in force when
// Render_Transformed starts to draw.
constexpr Pass_State kTransformed_Added[] = {
    {GPU_RS_SRCBLEND, GPU_BLEND_ONE, "Render - Render_Transformed() - D3DRS_SRCBLEND, D3DBLEND_ONE FAILED"},
    {GPU_RS_DESTBLEND, GPU_BLEND_ONE, "Render - Render_Transformed() - D3DRS_DESTBLEND, D3DBLEND_ONE FAILED"},
};

// True when every corner lies beyond one and the same side of the view volume (x, y in -w..w, z in
// 0..w): nothing of the shape can reach the picture. Exact for the volume, so a shape that shows is never
// left out.
bool Outside_View(const Gpu_Matrix &to_clip, const Vec3 *corners, int count) {
  // One bit for each of the six sides. A corner keeps the bits of the sides it lies beyond, and
  // the AND over the corners leaves a side only if every corner is beyond it; once it is 0 the
  // loop can stop.
  unsigned all = 0x3F;
  for (int i = 0; i < count && all; ++i) {
    const Vec3 &c = corners[i];
    const auto &m = to_clip.m;
    // Points are row vectors, so the translation is in row 3. Nothing is divided by w: the
    // comparisons hold for corners behind the eye as well, where a division would flip the signs.
    float x = c.x * m[0][0] + c.y * m[1][0] + c.z * m[2][0] + m[3][0];
    float y = c.x * m[0][1] + c.y * m[1][1] + c.z * m[2][1] + m[3][1];
    float z = c.x * m[0][2] + c.y * m[1][2] + c.z * m[2][2] + m[3][2];
    float w = c.x * m[0][3] + c.y * m[1][3] + c.z * m[2][3] + m[3][3];
    // With w 10, corners at x 12 and 15 both give bit 2 and the shape is out; one at 12 and one at
    // -12 give 2 and 1, whose AND is 0, so a shape spanning the view stays.
    unsigned out = (x < -w ? 1u : 0u) | (x > w ? 2u : 0u) | (y < -w ? 4u : 0u) | (y > w ? 8u : 0u) |
                   (z < 0.0f ? 16u : 0u) | (z > w ? 32u : 0u);
    all &= out;
  }
  return all != 0;
}

bool Box_Outside_View(const Gpu_Matrix &to_clip, const Vec3 &lo, const Vec3 &hi) {
  const Vec3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
  return Outside_View(to_clip, corners, 8);
}

// The sprite quad's four corners, as the vertex buffers hold them.
constexpr Vec3 kQuad_Corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};

// Read from the device rather than from D3DCamera, so it follows the screen-fixed view that
// Render_Transformed sets as well.
Gpu_Matrix View_Projection(const Gpu_Device *device) {
  return Mat_Multiply(device->Get_Transform(GPU_TS_VIEW), device->Get_Transform(GPU_TS_PROJECTION));
}

} // namespace

// A bad texture number is reported once per number, then its records are skipped quietly.
void Render::Report_Bad_Texture(int number, const char *failure) {
  // Reached from the range checks in the sprite passes and from Draw_Sprite_Runs when Set_Texture
  // refuses a number. Both share this list, so a number remembered by one is not logged again by
  // the other.
  if (std::find(reported_textures_.begin(), reported_textures_.end(), number) != reported_textures_.end()) return;
  // a flood of distinct numbers still cannot grow it
  if (reported_textures_.size() < 256) reported_textures_.push_back(number);
  D3DError_Log.Error_Printf("%s", failure);
  D3DError_Log.Log_Printf("Render - texture number %d skipped from now on", number);
}

// ------------------------------------------------------------------------------------------ life cycle

int Render::One_Time_Init() {
  TRACE_METHOD("Render::One_Time_Init");
  static constexpr Render_Queue kOrder[] = {QUEUE_BLEND_ONE, QUEUE_TRANSFORMED, QUEUE_ALPHA, QUEUE_OPAQUE_MESH,
                                            QUEUE_TRANSPARENT_MESH};
  for (Render_Queue q : kOrder) {
    // A queue that exists is kept with its count, so a second call fills in only what an earlier
    // failure left out.
    if (queues[q]) continue;
    // Zeroed lazily by the system: a queue costs memory only as deep as it fills.
    queues[q] = static_cast<Render_Record *>(R3AVuzi.Calloc(static_cast<int>(kQueue_Bytes)));
    if (!queues[q]) {
      D3DError_Log.Error_Printf("Render::One_Time_Init(): R3AVuzi.Calloc FAILED");
      return 0;
    }
    counts[q] = 0;
  }
  return 1;
}

int Render::Cleanup() {
  TRACE_METHOD("Render::Cleanup");
  for (int q = 0; q < QUEUE_COUNT; ++q) {
    if (queues[q]) {
      std::memset(static_cast<void *>(queues[q]), 0, kQueue_Bytes);
      R3AVuzi.Free(queues[q], static_cast<std::uint32_t>(kQueue_Bytes));
      queues[q] = nullptr;
    }
    counts[q] = 0;
  }
  return 1;
}

int Render::InitDeviceObjects(Gpu_Device *device) {
  TRACE_METHOD("Render::InitDeviceObjects");
  if (device && !Setup_Vertex_Buffers(device)) {
    D3DError_Log.Error_Printf("Render::InitDeviceObjects - Setup_Vertex_Buffers FAILED");
    return 0;
  }
  return 1;
}

int Render::RestoreDeviceObjects(Gpu_Device *) {
  TRACE_METHOD("Render::RestoreDeviceObjects");
  return 1;
}

int Render::InvalidateDeviceObjects() {
  TRACE_METHOD("Render::InvalidateDeviceObjects");
  // The records hold bare pointers to meshes and matrices, so requests are dropped rather than
  // carried over a device change.
  return Clear_Queues();
}

int Render::DeleteDeviceObjects() {
  TRACE_METHOD("Render::DeleteDeviceObjects");
  for (Gpu_Vertex_Buffer **vb : {&Blend_One_VB, &Transformed_VB, &Alpha_VB}) {
    delete *vb;
    *vb = nullptr;
  }
  delete Sprite_IB;
  Sprite_IB = nullptr;
  return Clear_Queues();
}

int Render::Setup_Vertex_Buffers(Gpu_Device *device) {
  struct Buffer {
    Gpu_Vertex_Buffer **vb;
    const char *create_failed;
  };
  const Buffer buffers[] = {
      {&Blend_One_VB, "Render::Setup_Vertex_Buffers - CreateVertexBuffer(D3DFVF_BLEND_ONE_VERTEX) FAILED"},
      {&Transformed_VB, "Render::Setup_Vertex_Buffers - CreateVertexBuffer(D3DFVF_TRANSFORMED_VERTEX) FAILED"},
      {&Alpha_VB, "Render::Setup_Vertex_Buffers - CreateVertexBuffer(D3DFVF_ALPHA_VERTEX) FAILED"},
  };
  // Room for a full queue of quads, written afresh by each pass that draws.
  const std::uint32_t bytes = RENDER_QUEUE_SIZE * 4 * sizeof(Sprite_Vertex);
  // The old buffer goes first, so a repeated setup does not leak it. A sprite pass that later
  // finds its own buffer or the index buffer null draws nothing and still reports success.
  for (const Buffer &b : buffers) {
    delete *b.vb;
    *b.vb = nullptr;
    if (Gpu_Failed(device->Create_Vertex_Buffer(bytes, GPU_USAGE_DYNAMIC | GPU_USAGE_WRITEONLY, SPRITE_FVF, b.vb))) {
      D3DError_Log.Error_Printf("%s", b.create_failed);
      return 0;
    }
  }
  // Quad k is vertices 4k..4k+3 in strip order: its triangles keep the strip's facing.
  delete Sprite_IB;
  Sprite_IB = nullptr;
  // Sixteen-bit indices reach vertex 65535, so with four vertices to a quad RENDER_QUEUE_SIZE may
  // not exceed 16384.
  if (Gpu_Failed(device->Create_Index_Buffer(RENDER_QUEUE_SIZE * 6 * sizeof(std::uint16_t), GPU_USAGE_WRITEONLY,
                                             &Sprite_IB))) {
    D3DError_Log.Error_Printf("Render::Setup_Vertex_Buffers - CreateIndexBuffer FAILED");
    return 0;
  }
  void *p = nullptr;
  if (Gpu_Failed(Sprite_IB->Lock(0, 0, &p, 0))) {
    D3DError_Log.Error_Printf("Render::Setup_Vertex_Buffers - Sprite_IB->Lock FAILED");
    return 0;
  }
  std::uint16_t *index = static_cast<std::uint16_t *>(p);
  // Corners 0 1 2 and 2 1 3 make the two triangles: quad 2 becomes 8 9 10 and 10 9 11.
  static constexpr int kCorner[6] = {0, 1, 2, 2, 1, 3};
  for (int k = 0; k < RENDER_QUEUE_SIZE; ++k)
    for (int i = 0; i < 6; ++i) index[k * 6 + i] = static_cast<std::uint16_t>(k * 4 + kCorner[i]);
  Sprite_IB->Unlock();
  return 1;
}

// ---------------------------------------------------------------------------------------------- queues

int Render::Clear_Queues() {
  // Only the counts fall to 0; the old records stay in memory until Slot wipes them for reuse.
  for (std::int32_t &c : counts) c = 0;
  return 1;
}

Render_Record *Render::Slot(Render_Queue queue) {
  // A full queue drops the request without a word: the 5000th slot is never filled.
  if (!queues[queue] || counts[queue] >= RENDER_QUEUE_LIMIT) return nullptr;
  // The count rises at once, so the caller must fill the record it gets. The wipe gives fields the
  // caller leaves out a 0 rather than an earlier request's value; a mesh without colours of its
  // own relies on it.
  Render_Record *r = &queues[queue][counts[queue]++];
  std::memset(static_cast<void *>(r), 0, sizeof *r);
  return r;
}

// Copies a sprite request into the queue its pass names; passes other than 0, 1 and 2 are dropped.
// Brightness is multiplied in here, so a later change reaches only requests made after it. The
// product is not clamped yet: 0.8 at brightness 1.5 is stored as 1.2, and Sprite_Colour cuts it to
// 1 when lighting is on.
void Render::Enqueue_Sprite(const Sprite_Request &sprite) {
  Render_Queue queue;
  switch (sprite.pass) {
  case 0: queue = QUEUE_BLEND_ONE; break;
  case 1: queue = QUEUE_TRANSFORMED; break;
  case 2: queue = QUEUE_ALPHA; break;
  default: return;
  }
  Render_Record *r = Slot(queue);
  if (!r) return;
  float brightness = D3DSettings.record.brightness_current;
  r->pass = sprite.pass;
  r->x = sprite.position.x;
  r->y = sprite.position.y;
  r->z = sprite.position.z;
  r->scale_x = sprite.scale.x;
  r->scale_y = sprite.scale.y;
  r->scale_z = sprite.scale.z;
  r->red = sprite.colour.red * brightness;
  r->green = sprite.colour.green * brightness;
  r->blue = sprite.colour.blue * brightness;
  r->texture_number = sprite.texture;
  r->blend_variant = sprite.blend_variant;
  r->axis_x = sprite.axis.x;
  r->axis_y = sprite.axis.y;
  r->axis_z = sprite.axis.z;
  r->angle = sprite.angle;
  r->rotate_about_axis = sprite.rotate_about_axis;
  r->billboard = sprite.billboard;
  r->zoom_depth = sprite.zoom_depth;
  r->aspect_height = sprite.aspect_height;
  r->mesh = nullptr;
  r->world = nullptr;
}

// Files a mesh request by its transparency. The mesh, the world matrix and the two box corners are
// kept as pointers and read during the passes, so they have to outlive the frame's drawing. The
// mesh number goes into texture_number, which Mesh_Pass compares with the MESH_ constants.
void Render::Enqueue_Mesh(const Mesh_Request &request) {
  if (!request.mesh) return;
  Render_Record *r = Slot(request.transparent ? QUEUE_TRANSPARENT_MESH : QUEUE_OPAQUE_MESH);
  if (!r) return;
  r->texture_number = request.mesh_number;
  r->mesh = request.mesh;
  r->world = request.world;
  r->x = request.position.x;
  r->y = request.position.y;
  r->z = request.position.z;
  r->box_min = request.box_min;
  r->box_max = request.box_max;
  r->blend_variant = request.transparent;
  r->shadow = request.shadow;
  r->fog = request.fog;
  r->visible = request.visible;
  r->edge_list_slot = request.edge_list_slot;
  r->fog_start = request.fog_start;
  r->fog_end = request.fog_end;
  r->specular_power = request.specular_power;
  r->material = request.material;
  // Mesh_Pass asks for a material before it looks at `extended`, so by then the flag stands for
  // the request's own colours.
  r->extended = request.material || request.coloured;
  if (request.coloured) {
    r->red = request.diffuse.red;
    r->green = request.diffuse.green;
    r->blue = request.diffuse.blue;
    r->specular_red = request.specular.red;
    r->specular_green = request.specular.green;
    r->specular_blue = request.specular.blue;
  }
}

// ------------------------------------------------------------------------------------------------ sort

int Render::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Render::Frame_Move");
  if (Game_State::Shutters_Closed()) Clear_Queues();
  for (std::int32_t &c : counts) c = std::min(c, RENDER_QUEUE_LIMIT);
  // Smallest z first. The comparison is strict, as std::sort demands, and records at equal z come
  // out in no fixed order.
  auto by_depth = [](const Render_Record &a, const Render_Record &b) { return a.z < b.z; };
  // The additive queue is left out: ONE plus ONE blending without z-writes sums to the same
  // picture in any order.
  for (Render_Queue q : {QUEUE_TRANSFORMED, QUEUE_ALPHA, QUEUE_OPAQUE_MESH, QUEUE_TRANSPARENT_MESH}) {
    if (queues[q]) std::sort(queues[q], queues[q] + counts[q], by_depth);
  }
  // Sprites at one depth are drawn grouped by texture, so textures change less often.
  for (Render_Queue q : {QUEUE_TRANSFORMED, QUEUE_ALPHA}) {
    Render_Record *r = queues[q];
    if (!r) continue;
    // A group is measured from its first record, not from neighbour to neighbour, so it cannot
    // creep: depths 1.000, 1.003 and 1.006 give a group of two and a group of one. A group holds
    // at least one record, so `start` moves on each time.
    for (int start = 0; start < counts[q];) {
      int end = start + 1;
      while (end < counts[q] && r[end].z - r[start].z < 0.005f && r[start].z - r[end].z < 0.005f) ++end;
      // Inside a group the depth order is given up. Equal numbers end up side by side, which lets
      // Add_Sprite join them into one run.
      std::sort(r + start, r + end,
                [](const Render_Record &a, const Render_Record &b) { return a.texture_number > b.texture_number; });
      start = end;
    }
  }
  return 1;
}

// ------------------------------------------------------------------------------------------- the frame

namespace {

// A pass's drawing step, its failure logged under the pass's own words.
bool Drawn(int ok, const char *failure) {
  if (!ok) D3DError_Log.Error_Printf("%s", failure);
  return ok != 0;
}

} // namespace

// Draws the main frame. Opaque meshes come first so that their depth hides what lies behind them
// when the later passes are drawn. View and projection are taken from the device, so the camera
// has to be applied before the call. The first failure returns 0 at once and skips the passes that
// remain.
int Render::Render_Passes(Gpu_Device *device, const Gpu_Caps &caps) {
  if (!device) {
    D3DError_Log.Error_Printf("Render::Render_All NULL d3d_device");
    return 0;
  }
  reflecting = 0;
  if (!Set_States(device, kOpaque_Mesh_States)) return 0;
  if (!Drawn(Render_Mesh(device), "Render::Render_All - Render_Meshes FAILED")) return 0;
  // 2. Their shadows, fogged in the overhead view.
  if (!Set(device, GPU_RS_FOGENABLE, D3DCamera.overhead ? 1u : 0u, "Render::Render_All - D3DRS_FOGENABLE FALSE FAILED"))
    return 0;
  if (!Drawn(Render_Shadows(device, caps), "Render::Render_All - Render_Shadows FAILED")) return 0;
  if (!Set_States(device, kAll_Antialias_Off) || !Set_States(device, kBlend_One_States)) return 0;
  if (!Drawn(Render_Blend_One(device), "Render::Render_All - Render_Blend_One FAILED")) return 0;
  // Z-writes, specular and fog stay off from the additive pass; this table has no rows for them.
  if (!Set_States(device, kAlpha_States)) return 0;
  if (!Drawn(Render_Alpha(device), "Render::Render_All - Render_Alpha FAILED")) return 0;
  if (!Set_States(device, kAlpha_Done_States) || !Set_States(device, kTransparent_Mesh_States)) return 0;
  if (!Drawn(Render_Transparent_Mesh(device), "Render::Render_All - Render_Meshes FAILED")) return 0;
  if (!Drawn(Render_Trans_Shadows(device, caps), "Render::Render_All - Render_Shadows FAILED")) return 0;
  if (!Set_States(device, kAll_Antialias_Off) || !Set_States(device, kTransformed_States)) return 0;
  if (!Drawn(Render_Transformed(device), "Render::Render_All - Render_Transformed FAILED")) return 0;
  // kTransformed_States turned the depth test off and no table turns it on again, so the meshes of
  // the next frame depend on this line.
  return Set(device, GPU_RS_ZENABLE, 1, "Main-RestoreDeviceObjects() - D3DRS_ZENABLE,\tTRUE FAILED") ? 1 : 0;
}

// Draws what the mirror shows: opaque meshes, additive sprites and alpha sprites, with no shadows,
// transparent meshes or screen-fixed sprites. Mirror::Render sets the camera and the target and
// opens the scene before it calls this. `reflecting` makes the passes leave out what lies behind
// the mirror, and it is still 1 on return.
int Render::Render_Reflected(Gpu_Device *device) {
  if (!device) {
    D3DError_Log.Error_Printf("Render::Render_Reflected NULL d3d_device");
    return 0;
  }
  reflecting = 1;
  if (!Set_States(device, kReflected_Mesh_States)) return 0;
  if (!Drawn(Render_Mesh(device), "Render::Render_Reflected - Render_Meshes FAILED")) return 0;
  if (!Set_States(device, kReflected_Blend_One_States)) return 0;
  if (!Drawn(Render_Blend_One(device), "Render::Render_Reflected - Render_Blend_One FAILED")) return 0;
  if (!Set_States(device, kReflected_Alpha_States)) return 0;
  if (!Drawn(Render_Alpha(device), "Render::Render_Reflected - Render_Alpha FAILED")) return 0;
  return Set_States(device, kReflected_Alpha_Done_States) ? 1 : 0;
}

// ------------------------------------------------------------------------------------------ mesh passes

int Render::Render_Mesh(Gpu_Device *device) { return Mesh_Pass(device, QUEUE_OPAQUE_MESH); }

// kTransparent_Mesh_States sets the blend factors but not the switch for blending itself, which
// goes on here.
int Render::Render_Transparent_Mesh(Gpu_Device *device) {
  if (!Set(device, GPU_RS_ALPHABLENDENABLE, 1, "Render::Render_Mesh - D3DRS_FOGENABLE TRUE FAILED")) return 0;
  return Mesh_Pass(device, QUEUE_TRANSPARENT_MESH);
}

// Draws one mesh queue in its sorted order. Each record is filtered, tested against the view,
// given its transform and fog, and drawn by the first routine that fits. A refused state or a
// failed draw ends the pass with 0 and leaves the remaining records undrawn.
int Render::Mesh_Pass(Gpu_Device *device, Render_Queue queue) {
  const bool opaque = queue == QUEUE_OPAQUE_MESH;
  const char *world_failed = opaque ? "Render::Render Mesh - SetTransform( D3DTS_WORLD )  FAILED"
                                    : "Render::Render Transparent_Mesh - SetTransform( D3DTS_WORLD )  FAILED";
  const char *pass = opaque ? "Render::Render_Mesh" : "Render::Render_Transparent_Mesh";
  bool fog_on = false;
  // The range is whatever the device was last given, often by the previous frame's last record: a
  // record that matches an assumed range would otherwise be fogged with a stale one.
  float fog_start = Bits_Float(device->Get_Render_State(GPU_RS_FOGSTART)),
        fog_end = Bits_Float(device->Get_Render_State(GPU_RS_FOGEND));
  const Render_Record *records = queues[queue];
  const Gpu_Matrix view_projection = View_Projection(device);
  for (int i = 0; records && i < counts[queue]; ++i) {
    const Render_Record &r = records[i];
    if (!r.mesh || !r.visible || !r.world) continue;
    if (reflecting && (!r.box_min || !r.box_max || !D3DMirror.Is_Visible(*r.box_min, *r.box_max))) continue;
    // A model wholly outside the view costs the rasteriser its vertices and nothing shows: left out. The
    // shiny ship draws through the sphere map, which sets its own states, and is always drawn.
    const bool player_ship = r.texture_number == MESH_PLAYER_MESH_0 || r.texture_number == MESH_PLAYER_MESH_1;
    const bool sphere_mapped = opaque && player_ship && D3DSettings.record.shiny_ship && D3DSphereMap.ready;
    Vec3 lo, hi;
    if (!sphere_mapped && r.mesh->Local_Bounds(lo, hi) &&
        Box_Outside_View(Mat_Multiply(*r.world, view_projection), lo, hi)) {
      // This repeats the choice made by the branches further down: `plain` is true where the last
      // of them, Render, would have drawn the model. Such a model still gets its Take_Off_Shine
      // call although it is not drawn. A new branch below needs its condition added here too.
      bool plain = !(r.texture_number == MESH_MIRROR_MESH_0 && D3DMirror.present) && !r.material && !r.extended &&
                   !(r.specular_power > 0.0f);
      if (plain) r.mesh->Take_Off_Shine();
      continue;
    }
    if (Gpu_Failed(device->Set_Transform(GPU_TS_WORLD, *r.world))) {
      D3DError_Log.Error_Printf("%s", world_failed);
      return 0;
    }
    // Fog is only touched when a record's settings differ from the last ones set.
    if ((r.fog != 0) != fog_on) {
      fog_on = r.fog != 0;
      if (!Set(device, GPU_RS_FOGENABLE, fog_on ? 1u : 0u,
               fog_on ? "Render::Render_Mesh - D3DRS_FOGENABLE TRUE FAILED"
                      : "Render::Render_Mesh - D3DRS_FOGENABLE FALSE FAILED"))
        return 0;
    }
    if (r.fog_start != fog_start || r.fog_end != fog_end) {
      fog_start = r.fog_start;
      fog_end = r.fog_end;
      if (!Set(device, GPU_RS_FOGSTART, Float_Bits(fog_start), "Render::Render_Mesh - D3DRS_FOGENABLE TRUE FAILED") ||
          !Set(device, GPU_RS_FOGEND, Float_Bits(fog_end), "Render::Render_Mesh - D3DRS_FOGENABLE TRUE FAILED"))
        return 0;
    }
    bool blend_around = opaque && r.blend_variant;
    if (blend_around && !Set(device, GPU_RS_ALPHABLENDENABLE, 1, "Render::Render_Mesh - D3DRS_FOGENABLE TRUE FAILED"))
      return 0;

    const char *what = nullptr;
    GPU_RESULT result = GPU_OK;
    // The order of the branches decides: the mirror comes before everything else, the sphere map
    // wins over a material, a material over colours, and colours over a bare specular power.
    // `what` stays null where nothing was drawn or where the branch has dealt with its own
    // failure, and the check after the branches is then skipped.
    if (r.texture_number == MESH_MIRROR_MESH_0 && D3DMirror.present) {
      // The mirror is never drawn into its own reflection.
      if (!reflecting) {
        // The texture is null when the reflection is hidden and also when the mirror has given up;
        // the model is then drawn without one.
        result = r.mesh->Render_Texture(device, r.material, D3DMirror.shown ? D3DMirror.mirror_texture : nullptr, true,
                                        true);
        what = "Render_Texture";
      }
    } else if (sphere_mapped) {
      if (!D3DSphereMap.Render(device, r.world)) {
        D3DError_Log.Error_Printf("%s - D3DSphereMap.Render FAILED", pass);
        return 0;
      }
    } else if (r.material) {
      result = r.mesh->Render_Material(device, r.material, true, true, true);
      what = "Render_Material";
    } else if (r.extended) {
      result =
          r.mesh->Render_Coloured(device, {r.red, r.green, r.blue}, {r.specular_red, r.specular_green, r.specular_blue},
                                  r.specular_power, true, true, true);
      what = "Render_Ex";
    } else if (r.specular_power > 0.0f) {
      result = r.mesh->Render_Shiny(device, r.specular_power, true, true, true);
      what = "Render_Ex";
    } else {
      result = r.mesh->Render(device, true, true);
      what = "Render";
    }
    if (what && Gpu_Failed(result)) {
      D3DError_Log.Error_Printf("%s - %s FAILED", pass, what);
      return 0;
    }
    if (blend_around && !Set(device, GPU_RS_ALPHABLENDENABLE, 0, "Render::Render_Mesh - D3DRS_FOGENABLE TRUE FAILED"))
      return 0;
  }
  return 1;
}

// Hands over the whole queue in its sorted order, including the models Mesh_Pass left out as
// off-screen, since a caster outside the view can still throw a shadow into it.
int Render::Render_Shadows(Gpu_Device *device, const Gpu_Caps &caps) {
  return D3DShadow.Render_Opaque_Shadows(device, caps, queues[QUEUE_OPAQUE_MESH], counts[QUEUE_OPAQUE_MESH]);
}

int Render::Render_Trans_Shadows(Gpu_Device *device, const Gpu_Caps &caps) {
  return D3DShadow.Render_Transparent_Shadows(device, caps, queues[QUEUE_TRANSPARENT_MESH],
                                              counts[QUEUE_TRANSPARENT_MESH]);
}

// ---------------------------------------------------------------------------------------- sprite passes

namespace {

// The quad's four corners placed by the sprite's world matrix; false when all of them lie beyond one side
// of the view, so nothing of it can show.
bool Place_Quad(const Gpu_Matrix &world, const Gpu_Matrix &view_projection, Vec3 (&out)[4]) {
  // The quad lies at z 0, so the matrix's third row has nothing to add and is left out.
  const auto &m = world.m;
  for (int i = 0; i < 4; ++i) {
    const Vec3 &c = kQuad_Corners[i];
    out[i] = {c.x * m[0][0] + c.y * m[1][0] + m[3][0], c.x * m[0][1] + c.y * m[1][1] + m[3][1],
              c.x * m[0][2] + c.y * m[1][2] + m[3][2]};
  }
  return !Outside_View(view_projection, out, 4);
}

// The colour a sprite's quad shows before its texture: lit, a black material glowing with the record's
// colour gives exactly that colour (and the material's alpha, 0 when it is all zero); unlit, white.
Gpu_Colour Sprite_Colour(const Render_Record &r, bool lit, bool zeroed_material) {
  if (!lit) return {1.0f, 1.0f, 1.0f, 1.0f};
  auto clamp = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
  return {clamp(r.red), clamp(r.green), clamp(r.blue), zeroed_material ? 0.0f : 1.0f};
}

// A darkening sprite takes colour away by its texture.
int Alpha_Mode(Gpu_Device *device, int darkening) {
  // The darkening factors are 0 for the sprite and one minus its colour for the picture: a texel
  // of 0.25 over 0.8 leaves 0.6, and a black texel changes nothing.
  const std::span<const Pass_State> states = darkening ? kAlpha_Darkening : kAlpha_Normal;
  return Set_States(device, states) ? 1 : 0;
}

int Transformed_Mode(Gpu_Device *device, int alpha_blended) {
  const std::span<const Pass_State> states = alpha_blended ? kTransformed_Alpha_Blended : kTransformed_Added;
  return Set_States(device, states) ? 1 : 0;
}

bool Bad_Texture_Number(int n) { return n < 0 || n >= TEXTURE_COUNT; }

} // namespace

// Builds a sprite's world matrix. With row vectors the leftmost factor of a product acts first.
// `z` is passed apart from the record because a pass may have shifted it by the zoom.
Gpu_Matrix Render::Sprite_World(const Render_Record &r, bool billboard, float z) const {
  Gpu_Matrix m;
  if (billboard) {
    // Turned to face the camera, then scaled along the world axes, then placed.
    m = Mat_Multiply(D3DCamera.billboard, Mat_Scaling(r.scale_x, r.scale_y, r.scale_z));
    m.m[3][0] = r.x;
    m.m[3][1] = r.y;
    m.m[3][2] = z;
    // Multiplied on the left, the spin acts on the quad before it is turned to the camera, so the
    // sprite turns about its own centre instead of swinging round the world's origin.
    if (r.rotate_about_axis) m = Mat_Multiply(Mat_Rotation_Axis({r.axis_x, r.axis_y, r.axis_z}, r.angle * kDegrees), m);
  } else if (!r.rotate_about_axis) {
    m = Mat_Translation(r.x, r.y, z);
    m.m[0][0] = r.scale_x;
    m.m[1][1] = r.scale_y;
    m.m[2][2] = r.scale_z;
  } else {
    // Scale, then spin, then place: placing before the spin would swing the sprite round the
    // origin.
    m = Mat_Multiply(Mat_Multiply(Mat_Scaling(r.scale_x, r.scale_y, r.scale_z),
                                  Mat_Rotation_Axis({r.axis_x, r.axis_y, r.axis_z}, r.angle * kDegrees)),
                     Mat_Translation(r.x, r.y, z));
  }
  return m;
}

// A sprite's quad joins the run before it when it shares its texture and blend mode.
void Render::Add_Sprite(const Vec3 (&corners)[4], const Gpu_Colour &colour, int texture, int mode) {
  static constexpr float kUv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  const std::uint32_t quad = static_cast<std::uint32_t>(sprite_vertices_.size() / 4);
  for (int i = 0; i < 4; ++i)
    sprite_vertices_.push_back({corners[i].x, corners[i].y, corners[i].z, colour.r, colour.g, colour.b, colour.a,
                                kUv[i][0], kUv[i][1]});
  // Only the last run is compared, which keeps the queue's drawing order: textures 5, 5, 7, 5 give
  // runs of 2, 1 and 1, not one run of three fives.
  if (!sprite_runs_.empty() && sprite_runs_.back().texture == texture && sprite_runs_.back().mode == mode)
    ++sprite_runs_.back().count;
  else
    sprite_runs_.push_back({texture, mode, quad, 1});
}

// Sends a pass's quads in one upload and draws each run with one call, in the queue's order. Corners
// and colours are already in the vertices, so the draws go unlit with no world transform of their own.
// `set_mode` switches the pass's blend mode between runs; the pass ends in `end_mode`.
int Render::Draw_Sprite_Runs(Gpu_Device *device, Gpu_Vertex_Buffer *vb, int (*set_mode)(Gpu_Device *, int),
                             int start_mode, int end_mode, const char *texture_failed) {
  int mode = start_mode;
  if (!sprite_runs_.empty()) {
    // A record adds at most one quad and a queue stays within RENDER_QUEUE_SIZE, so the upload
    // fits the buffer made in Setup_Vertex_Buffers. Discarding the old contents on Lock spares a
    // wait for draws still using them.
    const std::uint32_t bytes = static_cast<std::uint32_t>(sprite_vertices_.size() * sizeof(Sprite_Vertex));
    void *p = nullptr;
    if (Gpu_Failed(vb->Lock(0, bytes, &p, GPU_LOCK_DISCARD))) {
      D3DError_Log.Error_Printf("Render - sprite vertex buffer Lock FAILED");
      return 0;
    }
    std::memcpy(p, sprite_vertices_.data(), bytes);
    vb->Unlock();
    if (Gpu_Failed(device->Set_Transform(GPU_TS_WORLD, Mat_Identity()))) {
      D3DError_Log.Error_Printf("Z_Render-Render(): d3d_device->SetTransform FAILED ");
      return 0;
    }
    const std::uint32_t lighting = device->Get_Render_State(GPU_RS_LIGHTING);
    if (lighting && !Set(device, GPU_RS_LIGHTING, 0, "Render - sprites D3DRS_LIGHTING FALSE FAILED")) return 0;
    device->Set_Stream_Source(0, vb, 0, sizeof(Sprite_Vertex));
    device->Set_FVF(SPRITE_FVF);
    device->Set_Indices(Sprite_IB);
    int result = 1;
    for (const Sprite_Run &run : sprite_runs_) {
      // Tried before the mode switch: a run without a texture is passed over, and `mode` goes on
      // naming what the device has.
      if (!D3DTexture.Set_Texture(device, run.texture, 0)) {
        Report_Bad_Texture(run.texture, texture_failed);
        continue;
      }
      if (set_mode && run.mode != mode) {
        if (!set_mode(device, run.mode)) {
          // Leaves the loop rather than the method, so that lighting is put back first.
          result = 0;
          break;
        }
        mode = run.mode;
      }
      // A run's first and count are in quads, with 4 vertices, 6 indices and 2 triangles apiece: a
      // run of 2 from quad 3 covers vertices 12 to 19 and draws 4 triangles from index 18.
      device->Draw_Indexed_Primitive(GPU_PT_TRIANGLELIST, 0, run.first * 4, run.count * 4, run.first * 6,
                                     run.count * 2);
    }
    if (lighting && !Set(device, GPU_RS_LIGHTING, lighting, "Render - sprites D3DRS_LIGHTING TRUE FAILED")) return 0;
    if (!result) return 0;
  }
  // Also reached when there was nothing to draw, so the device ends in the mode the caller asked
  // for even with every sprite out of view.
  if (set_mode && mode != end_mode && !set_mode(device, end_mode)) return 0;
  return 1;
}

// Collects the additive sprites as quads and draws them with Draw_Sprite_Runs. An absent queue or
// buffer makes the pass do nothing and still return 1, so the rest of the frame goes on.
int Render::Render_Blend_One(Gpu_Device *device) {
  const Render_Record *records = queues[QUEUE_BLEND_ONE];
  if (!records || !Blend_One_VB || !Sprite_IB) return 1;
  sprite_vertices_.clear();
  sprite_runs_.clear();
  const bool lit = device->Get_Render_State(GPU_RS_LIGHTING) != 0;
  // How far the eye has moved from its rest: with rest 10 and eye 12, a sprite at z 3 that follows
  // the zoom is drawn at 5 and keeps its distance to the eye.
  const float zoom = D3DZoom.eye_depth - D3DZoom.rest_depth;
  const Gpu_Matrix view_projection = View_Projection(device);
  for (int i = 0; i < counts[QUEUE_BLEND_ONE]; ++i) {
    const Render_Record &r = records[i];
    // In the mirror a sprite counts if its centre is in view and its low side lies in front of the
    // mirror: with the mirror at z 10, a sprite at 10.5 with scale 1 reaches 9.5 and is kept.
    if (reflecting && !(D3DCamera.Point_Visible(r.x, r.y, r.z) && r.z - r.scale_z < D3DMirror.box_min.z)) continue;
    float z = r.zoom_depth && !reflecting ? r.z + zoom : r.z;
    Vec3 corners[4];
    if (!Place_Quad(Sprite_World(r, r.billboard || reflecting, z), view_projection, corners)) continue;
    if (Bad_Texture_Number(r.texture_number)) {
      Report_Bad_Texture(r.texture_number, "Render::Render_Vertex_Buffers - D3DTexture.Set_Texture FAILED");
      continue;
    }
    Add_Sprite(corners, Sprite_Colour(r, lit, false), r.texture_number, 0);
  }
  return Draw_Sprite_Runs(device, Blend_One_VB, nullptr, 0, 0,
                          "Render::Render_Vertex_Buffers - D3DTexture.Set_Texture FAILED");
}

// Draws the alpha sprites, some of which darken. The mode is a running state: variant 1 starts
// darkening, 0 ends it, another value keeps what is in force. Variants 1, 2, 0 thus draw as
// darkening, darkening, normal, and the sort in Frame_Move decides which sprite follows which.
int Render::Render_Alpha(Gpu_Device *device) {
  const Render_Record *records = queues[QUEUE_ALPHA];
  if (!records || !Alpha_VB || !Sprite_IB) return 1;
  sprite_vertices_.clear();
  sprite_runs_.clear();
  const bool lit = device->Get_Render_State(GPU_RS_LIGHTING) != 0;
  bool darkening = false;
  const Gpu_Matrix view_projection = View_Projection(device);
  for (int i = 0; i < counts[QUEUE_ALPHA]; ++i) {
    const Render_Record &r = records[i];
    if (reflecting && !(D3DCamera.Point_Visible(r.x, r.y, r.z) && r.z - r.scale_z < D3DMirror.box_min.z)) continue;
    Vec3 corners[4];
    // A sprite outside the view is not drawn, but its blend variant still moves the mode the next ones keep.
    const bool outside = !Place_Quad(Sprite_World(r, r.billboard || reflecting, r.z), view_projection, corners);
    // A record with a bad number is dropped before its variant is read, so it does not move the
    // mode.
    if (Bad_Texture_Number(r.texture_number)) {
      if (!outside) Report_Bad_Texture(r.texture_number, "Render::Render_Vertex_Buffers - D3DTexture.Set_Texture FAILED");
      continue;
    }
    // The darkening mode holds until a normal sprite comes.
    if (r.blend_variant == 1) darkening = true;
    else if (r.blend_variant == 0) darkening = false;
    if (outside) continue;
    Add_Sprite(corners, Sprite_Colour(r, lit, false), r.texture_number, darkening ? 1 : 0);
  }
  // The pass ends in the mode of the last variant read, not back in normal; Render_Passes sets
  // both blend factors again before its next drawing step.
  return Draw_Sprite_Runs(device, Alpha_VB, Alpha_Mode, 0, darkening ? 1 : 0,
                          "Render::Render_Vertex_Buffers - D3DTexture.Set_Texture FAILED");
}

// Draws the sprites fixed to the screen. It lends the device a view of its own, an eye at z -20
// looking at the origin, and keeps the projection. Depth test and z-writes are off by then, so the
// sorted order decides what is drawn over what.
int Render::Render_Transformed(Gpu_Device *device) {
  const Render_Record *records = queues[QUEUE_TRANSFORMED];
  if (!records || !Transformed_VB || !Sprite_IB) return 1;
  sprite_vertices_.clear();
  sprite_runs_.clear();
  const bool lit = device->Get_Render_State(GPU_RS_LIGHTING) != 0;
  // Screen-fixed elements see the scene from a camera of their own.
  device->Set_Transform(GPU_TS_VIEW, Mat_Look_At_LH({0, 0, -20}, {0, 0, 0}, {0, 1, 0}));
  const Gpu_Matrix view_projection = View_Projection(device);
  const float zoom = D3DZoom.eye_depth - D3DZoom.rest_depth;
  for (int i = 0; i < counts[QUEUE_TRANSFORMED]; ++i) {
    // A copy, since the aspect changes scale_y and the queued record must keep its own value.
    Render_Record r = records[i];
    if (r.aspect_height) r.scale_y *= D3DGlobals.aspect;
    float z = r.zoom_depth ? r.z + zoom : r.z;
    Vec3 corners[4];
    // Its blend switch is undone after each sprite, so one outside the view is simply passed over.
    if (!Place_Quad(Sprite_World(r, false, z), view_projection, corners)) continue;
    if (Bad_Texture_Number(r.texture_number)) {
      Report_Bad_Texture(r.texture_number, "Render::Render_Transformed - D3DTexture.Set_Texture FAILED");
      continue;
    }
    // Variant 0 means alpha-blended here, which is mode 1; other values are added, mode 0.
    Add_Sprite(corners, Sprite_Colour(r, lit, true), r.texture_number, r.blend_variant == 0 ? 1 : 0);
  }
  const int result =
      Draw_Sprite_Runs(device, Transformed_VB, Transformed_Mode, 0, 0,
                       "Render::Render_Transformed - D3DTexture.Set_Texture FAILED");
  // The result is held back so that the play-field's view returns even when the drawing failed.
  device->Set_Transform(GPU_TS_VIEW, D3DCamera.view);
  return result;
}
