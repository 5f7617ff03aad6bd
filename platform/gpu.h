// The drawing device, shaped like the Direct3D 9 calls the game makes, under our own names.
// Two implementations: OpenGL 3.3 core (gpu_gl.cpp) and a recording null device (gpu_null.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Win_Window;

typedef std::int32_t GPU_RESULT;
constexpr GPU_RESULT GPU_OK = 0;
constexpr GPU_RESULT GPU_E_FAIL = static_cast<GPU_RESULT>(0x80004005u);
constexpr GPU_RESULT GPU_E_OUTOFMEMORY = static_cast<GPU_RESULT>(0x8007000Eu);
constexpr GPU_RESULT GPU_E_INVALIDCALL = static_cast<GPU_RESULT>(0x8876086Cu);
constexpr GPU_RESULT GPU_E_DEVICELOST = static_cast<GPU_RESULT>(0x88760868u);
constexpr GPU_RESULT GPU_E_DEVICENOTRESET = static_cast<GPU_RESULT>(0x88760869u);
constexpr GPU_RESULT GPU_E_OUTOFVIDEOMEMORY = static_cast<GPU_RESULT>(0x8876017Cu);
inline bool Gpu_Failed(GPU_RESULT r) { return r < 0; }

// Surface formats keep Direct3D 9's numbers: the settings file stores them.
enum Gpu_Format : std::uint32_t {
  GPU_FMT_UNKNOWN = 0,
  GPU_FMT_R8G8B8 = 20,
  GPU_FMT_A8R8G8B8 = 21,
  GPU_FMT_X8R8G8B8 = 22,
  GPU_FMT_R5G6B5 = 23,
  GPU_FMT_X1R5G5B5 = 24,
  GPU_FMT_A1R5G5B5 = 25,
  GPU_FMT_A4R4G4B4 = 26,
  GPU_FMT_R3G3B2 = 27,
  GPU_FMT_A8 = 28,
  GPU_FMT_A8R3G3B2 = 29,
  GPU_FMT_X4R4G4B4 = 30,
  GPU_FMT_A2B10G10R10 = 31,
  GPU_FMT_A2R10G10B10 = 35,
  GPU_FMT_D16_LOCKABLE = 70,
  GPU_FMT_D32 = 71,
  GPU_FMT_D15S1 = 73,
  GPU_FMT_D24S8 = 75,
  GPU_FMT_D24X8 = 77,
  GPU_FMT_D24X4S4 = 79,
  GPU_FMT_D16 = 80,
  GPU_FMT_DXT1 = 0x31545844u,
  GPU_FMT_DXT2 = 0x32545844u,
  GPU_FMT_DXT3 = 0x33545844u,
  GPU_FMT_DXT4 = 0x34545844u,
  GPU_FMT_DXT5 = 0x35545844u,
};

enum Gpu_Device_Type : std::uint32_t { GPU_DEVTYPE_HAL = 1, GPU_DEVTYPE_REF = 2, GPU_DEVTYPE_SW = 3 };

enum Gpu_Multisample : std::uint32_t { GPU_MULTISAMPLE_NONE = 0, GPU_MULTISAMPLE_NONMASKABLE = 1 };

// Presentation intervals, Direct3D's values.
enum : std::uint32_t {
  GPU_PRESENT_INTERVAL_DEFAULT = 0,
  GPU_PRESENT_INTERVAL_ONE = 1,
  GPU_PRESENT_INTERVAL_TWO = 2,
  GPU_PRESENT_INTERVAL_THREE = 4,
  GPU_PRESENT_INTERVAL_FOUR = 8,
  GPU_PRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
};

// Behaviour flags at device creation.
enum : std::uint32_t {
  GPU_CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
  GPU_CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
  GPU_CREATE_MIXED_VERTEXPROCESSING = 0x80,
  GPU_CREATE_PUREDEVICE = 0x10,
};

// Clear flags.
enum : std::uint32_t { GPU_CLEAR_TARGET = 1, GPU_CLEAR_ZBUFFER = 2, GPU_CLEAR_STENCIL = 4 };

// What a device can do. The null device takes any values, so tests reach every rejection.
struct Gpu_Caps {
  Gpu_Device_Type device_type = GPU_DEVTYPE_HAL;
  bool src_blend_one = true;
  bool dest_blend_one = true;
  bool alpha_cmp_greaterequal = true;
  std::uint32_t max_texture_width = 4096;
  std::uint32_t max_texture_height = 4096;
  bool hardware_transform_and_light = true;
  bool pure_device = true;
  bool positional_lights = true;                     // vertex processing supports positional lights
  std::uint32_t max_active_lights = 8;               // 0 = no limit
  std::uint32_t vertex_shader_version = 0xFFFE0101u; // 1.1
  std::uint32_t max_texture_blend_stages = 8;
  std::uint32_t max_simultaneous_textures = 8;
  bool fullscreen_gamma = true;
  std::uint32_t presentation_intervals = GPU_PRESENT_INTERVAL_IMMEDIATE | GPU_PRESENT_INTERVAL_ONE;
  std::uint32_t max_multisample = 4; // largest sample count offered
  // The sample counts the back buffer's colour format takes, fewest first: quality q of the non-maskable
  // type draws with sample_counts[q].
  std::uint32_t sample_counts[16] = {2, 4};
  std::uint32_t sample_count_number = 2;
  bool rendertarget_postpixelshader_blending = true;
  bool dxt_textures = true; // DXT1/3/5 textures upload as they are; else the caller decodes them
  std::uint32_t stencil_bits = 8;       // 0: no stencil buffer, so no shadow volumes
  bool two_sided_stencil = true;        // both faces' stencil operations in one draw
  bool render_target_textures = true;   // textures that can be drawn into (framebuffer objects)
};

struct Gpu_Display_Mode {
  std::uint32_t width = 0, height = 0, refresh_rate = 0;
  Gpu_Format format = GPU_FMT_UNKNOWN;
};

struct Gpu_Adapter_Identifier {
  std::string description; // the renderer's own name
  std::string driver;
  std::uint8_t device_identifier[16] = {}; // stable per vendor and renderer
  // What earlier versions stored: the whole renderer string, driver version and all. A settings file
  // written by one of them on this very driver still names this device.
  std::uint8_t earlier_device_identifier[16] = {};
};

struct Gpu_Present_Params {
  std::uint32_t back_buffer_width = 0, back_buffer_height = 0;
  Gpu_Format back_buffer_format = GPU_FMT_X8R8G8B8;
  std::uint32_t multisample_type = 0, multisample_quality = 0;
  bool windowed = true;
  bool auto_depth_stencil = true;
  Gpu_Format depth_stencil_format = GPU_FMT_D24S8;
  std::uint32_t refresh_rate = 0;
  std::uint32_t presentation_interval = GPU_PRESENT_INTERVAL_DEFAULT;
};

struct Gpu_Surface_Desc {
  Gpu_Format format = GPU_FMT_UNKNOWN;
  std::uint32_t width = 0, height = 0;
};

struct Gpu_Viewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0.0f, max_z = 1.0f;
};

// Render-state numbers as Direct3D 9 numbers them; the graphics core gives them meaning.
enum Gpu_Render_State : std::uint32_t {
  GPU_RS_ZENABLE = 7,
  GPU_RS_FILLMODE = 8,
  GPU_RS_SHADEMODE = 9,
  GPU_RS_ZWRITEENABLE = 14,
  GPU_RS_ALPHATESTENABLE = 15,
  GPU_RS_LASTPIXEL = 16,
  GPU_RS_SRCBLEND = 19,
  GPU_RS_DESTBLEND = 20,
  GPU_RS_CULLMODE = 22,
  GPU_RS_ZFUNC = 23,
  GPU_RS_ALPHAREF = 24,
  GPU_RS_ALPHAFUNC = 25,
  GPU_RS_DITHERENABLE = 26,
  GPU_RS_ALPHABLENDENABLE = 27,
  GPU_RS_FOGENABLE = 28,
  GPU_RS_SPECULARENABLE = 29,
  GPU_RS_FOGCOLOR = 34,
  GPU_RS_FOGTABLEMODE = 35,
  GPU_RS_FOGSTART = 36,
  GPU_RS_FOGEND = 37,
  GPU_RS_FOGDENSITY = 38,
  GPU_RS_RANGEFOGENABLE = 48,
  GPU_RS_STENCILENABLE = 52,
  GPU_RS_STENCILFAIL = 53,
  GPU_RS_STENCILZFAIL = 54,
  GPU_RS_STENCILPASS = 55,
  GPU_RS_STENCILFUNC = 56,
  GPU_RS_STENCILREF = 57,
  GPU_RS_STENCILMASK = 58,
  GPU_RS_STENCILWRITEMASK = 59,
  GPU_RS_TEXTUREFACTOR = 60,
  GPU_RS_CLIPPING = 136,
  GPU_RS_LIGHTING = 137,
  GPU_RS_AMBIENT = 139,
  GPU_RS_FOGVERTEXMODE = 140,
  GPU_RS_COLORVERTEX = 141,
  GPU_RS_LOCALVIEWER = 142,
  GPU_RS_NORMALIZENORMALS = 143,
  GPU_RS_DIFFUSEMATERIALSOURCE = 145,
  GPU_RS_SPECULARMATERIALSOURCE = 146,
  GPU_RS_AMBIENTMATERIALSOURCE = 147,
  GPU_RS_EMISSIVEMATERIALSOURCE = 148,
  GPU_RS_VERTEXBLEND = 151,
  GPU_RS_CLIPPLANEENABLE = 152,
  GPU_RS_MULTISAMPLEANTIALIAS = 161,
  GPU_RS_COLORWRITEENABLE = 168,
  GPU_RS_BLENDOP = 171,
  GPU_RS_TWOSIDEDSTENCILMODE = 185,
  GPU_RS_CCW_STENCILFAIL = 186,
  GPU_RS_CCW_STENCILZFAIL = 187,
  GPU_RS_CCW_STENCILPASS = 188,
  GPU_RS_CCW_STENCILFUNC = 189,
  GPU_RS_COUNT = 256,
};

enum : std::uint32_t {
  GPU_FILL_POINT = 1,
  GPU_FILL_WIREFRAME = 2,
  GPU_FILL_SOLID = 3,
  GPU_SHADE_FLAT = 1,
  GPU_SHADE_GOURAUD = 2,
  GPU_CULL_NONE = 1,
  GPU_CULL_CW = 2,
  GPU_CULL_CCW = 3,
  GPU_FOG_NONE = 0,
  GPU_FOG_EXP = 1,
  GPU_FOG_EXP2 = 2,
  GPU_FOG_LINEAR = 3,
  GPU_MCS_MATERIAL = 0,
  GPU_MCS_COLOR1 = 1,
  GPU_MCS_COLOR2 = 2,
};

enum : std::uint32_t {
  GPU_BLEND_ZERO = 1,
  GPU_BLEND_ONE = 2,
  GPU_BLEND_SRCCOLOR = 3,
  GPU_BLEND_INVSRCCOLOR = 4,
  GPU_BLEND_SRCALPHA = 5,
  GPU_BLEND_INVSRCALPHA = 6,
  GPU_BLEND_DESTALPHA = 7,
  GPU_BLEND_INVDESTALPHA = 8,
  GPU_BLEND_DESTCOLOR = 9,
  GPU_BLEND_INVDESTCOLOR = 10,
  GPU_BLENDOP_ADD = 1,
  GPU_BLENDOP_SUBTRACT = 2,
  GPU_BLENDOP_REVSUBTRACT = 3,
  GPU_BLENDOP_MIN = 4,
  GPU_BLENDOP_MAX = 5,
};

enum : std::uint32_t {
  GPU_CMP_NEVER = 1,
  GPU_CMP_LESS = 2,
  GPU_CMP_EQUAL = 3,
  GPU_CMP_LESSEQUAL = 4,
  GPU_CMP_GREATER = 5,
  GPU_CMP_NOTEQUAL = 6,
  GPU_CMP_GREATEREQUAL = 7,
  GPU_CMP_ALWAYS = 8,
};

enum : std::uint32_t {
  GPU_STENCILOP_KEEP = 1,
  GPU_STENCILOP_ZERO = 2,
  GPU_STENCILOP_REPLACE = 3,
  GPU_STENCILOP_INCRSAT = 4,
  GPU_STENCILOP_DECRSAT = 5,
  GPU_STENCILOP_INVERT = 6,
  GPU_STENCILOP_INCR = 7, // wraps around
  GPU_STENCILOP_DECR = 8, // wraps around
};

enum : std::uint32_t {
  GPU_COLORWRITE_RED = 1,
  GPU_COLORWRITE_GREEN = 2,
  GPU_COLORWRITE_BLUE = 4,
  GPU_COLORWRITE_ALPHA = 8,
};

enum Gpu_Texture_Stage_State : std::uint32_t {
  GPU_TSS_COLOROP = 1,
  GPU_TSS_COLORARG1 = 2,
  GPU_TSS_COLORARG2 = 3,
  GPU_TSS_ALPHAOP = 4,
  GPU_TSS_ALPHAARG1 = 5,
  GPU_TSS_ALPHAARG2 = 6,
  GPU_TSS_TEXCOORDINDEX = 11,
  GPU_TSS_TEXTURETRANSFORMFLAGS = 24,
  GPU_TSS_COUNT = 33,
};
enum : std::uint32_t {
  GPU_TOP_DISABLE = 1,
  GPU_TOP_SELECTARG1 = 2,
  GPU_TOP_SELECTARG2 = 3,
  GPU_TOP_MODULATE = 4,
  GPU_TOP_MODULATE2X = 5,
  GPU_TOP_MODULATE4X = 6,
  GPU_TOP_ADD = 7,
  GPU_TA_DIFFUSE = 0,
  GPU_TA_CURRENT = 1,
  GPU_TA_TEXTURE = 2,
  GPU_TA_TFACTOR = 3,
  GPU_TA_SPECULAR = 4,
};

enum Gpu_Sampler_State : std::uint32_t {
  GPU_SAMP_ADDRESSU = 1,
  GPU_SAMP_ADDRESSV = 2,
  GPU_SAMP_ADDRESSW = 3,
  GPU_SAMP_BORDERCOLOR = 4,
  GPU_SAMP_MAGFILTER = 5,
  GPU_SAMP_MINFILTER = 6,
  GPU_SAMP_MIPFILTER = 7,
  GPU_SAMP_COUNT = 14,
};
enum : std::uint32_t {
  GPU_TEXF_NONE = 0,
  GPU_TEXF_POINT = 1,
  GPU_TEXF_LINEAR = 2,
  GPU_TADDRESS_WRAP = 1,
  GPU_TADDRESS_MIRROR = 2,
  GPU_TADDRESS_CLAMP = 3,
};

enum Gpu_Transform_Type : std::uint32_t { GPU_TS_VIEW = 2, GPU_TS_PROJECTION = 3, GPU_TS_WORLD = 256 };

struct Gpu_Matrix {
  float m[4][4];
};

struct Gpu_Gamma_Ramp {
  std::uint16_t red[256], green[256], blue[256];
};

// Colours and vectors as the fixed-function records hold them.
struct Gpu_Colour {
  float r, g, b, a;
};
struct Gpu_Vector {
  float x, y, z;
};

// The material record, Direct3D's 68 bytes: level files embed it.
struct Gpu_Material {
  Gpu_Colour diffuse, ambient, specular, emissive;
  float power;
};
static_assert(sizeof(Gpu_Material) == 68);

enum Gpu_Light_Type : std::uint32_t { GPU_LIGHT_POINT = 1, GPU_LIGHT_SPOT = 2, GPU_LIGHT_DIRECTIONAL = 3 };

// The light record, Direct3D's 104 bytes: level files embed it.
struct Gpu_Light {
  std::uint32_t type;
  Gpu_Colour diffuse, specular, ambient;
  Gpu_Vector position, direction;
  float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
static_assert(sizeof(Gpu_Light) == 104);

constexpr std::uint32_t GPU_MAX_LIGHTS = 32;

// Flexible vertex formats, Direct3D's codes.
enum : std::uint32_t {
  GPU_FVF_XYZ = 0x002,
  GPU_FVF_XYZRHW = 0x004,
  GPU_FVF_POSITION_MASK = 0x00E,
  GPU_FVF_NORMAL = 0x010,
  GPU_FVF_PSIZE = 0x020,
  GPU_FVF_DIFFUSE = 0x040,
  GPU_FVF_SPECULAR = 0x080,
  GPU_FVF_TEX1 = 0x100,
  GPU_FVF_TEXCOUNT_MASK = 0xF00,
  // Our own: with GPU_FVF_DIFFUSE, the colour is four floats (R, G, B, A) instead of packed bytes, as a
  // Direct3D vertex declaration can say, so a colour reaches the rasteriser without rounding.
  GPU_FVF_DIFFUSE_FLOAT4 = 0x80000000u,
};
// Bytes per vertex of a format (position, normal, colours, 2-D texture coordinates); 0 when unsupported.
std::uint32_t Gpu_FVF_Size(std::uint32_t fvf);

enum Gpu_Primitive_Type : std::uint32_t {
  GPU_PT_POINTLIST = 1,
  GPU_PT_LINELIST = 2,
  GPU_PT_LINESTRIP = 3,
  GPU_PT_TRIANGLELIST = 4,
  GPU_PT_TRIANGLESTRIP = 5,
  GPU_PT_TRIANGLEFAN = 6,
};
// Vertices a draw of `count` primitives reads.
std::uint32_t Gpu_Primitive_Vertices(Gpu_Primitive_Type type, std::uint32_t count);

// Usage and lock flags.
enum : std::uint32_t {
  GPU_USAGE_RENDERTARGET = 0x1,
  GPU_USAGE_WRITEONLY = 0x8,
  GPU_USAGE_DYNAMIC = 0x200,
  GPU_LOCK_READONLY = 0x10,
  GPU_LOCK_DISCARD = 0x2000,
  GPU_LOCK_NOOVERWRITE = 0x1000,
};

// Vertex and index buffers: Lock hands out the buffer's own memory, Unlock sends the changes on.
class Gpu_Vertex_Buffer {
public:
  virtual ~Gpu_Vertex_Buffer() = default;
  virtual GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags) = 0;
  virtual GPU_RESULT Unlock() = 0;
  virtual std::uint32_t Length() const = 0;
  virtual std::uint32_t FVF() const = 0;
};

// 16-bit indices.
class Gpu_Index_Buffer {
public:
  virtual ~Gpu_Index_Buffer() = default;
  virtual GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags) = 0;
  virtual GPU_RESULT Unlock() = 0;
  virtual std::uint32_t Length() const = 0;
};

struct Gpu_Locked_Rect {
  std::int32_t pitch = 0; // bytes per row (per row of 4x4 blocks for DXT)
  void *bits = nullptr;
};

// A 2-D texture with its mip chain, or a render target (one level) when made with GPU_USAGE_RENDERTARGET.
class Gpu_Texture {
public:
  virtual ~Gpu_Texture() = default;
  virtual std::uint32_t Level_Count() const = 0;
  virtual Gpu_Surface_Desc Level_Desc(std::uint32_t level) const = 0;
  virtual GPU_RESULT Lock_Rect(std::uint32_t level, Gpu_Locked_Rect &out, std::uint32_t flags) = 0;
  virtual GPU_RESULT Unlock_Rect(std::uint32_t level) = 0;
};

// A vertex program of the game's own drawn with one texture alone and no lighting (the chrome ship).
// On the OpenGL device its source is the body of a GLSL 3.30 vertex shader that reads `in_position`
// and `in_normal`, writes `v_uv`, and passes its clip-space position through `Device_Position`.
// Values are kept by name and sent when it draws; while it is begun every draw goes through it.
class Gpu_Effect {
public:
  virtual ~Gpu_Effect() = default;
  virtual GPU_RESULT Set_Matrix(const char *name, const Gpu_Matrix &matrix) = 0;
  virtual GPU_RESULT Set_Vector(const char *name, float x, float y, float z, float w) = 0;
  // Sampled with wrapping and linear filtering.
  virtual GPU_RESULT Set_Texture(Gpu_Texture *texture) = 0;
};

// Bytes of one level of a format: rows of pixels, or rows of 4x4 blocks for DXT.
std::uint32_t Gpu_Level_Pitch(Gpu_Format format, std::uint32_t width);
std::uint32_t Gpu_Level_Rows(Gpu_Format format, std::uint32_t height);

// Every value the device holds, with Direct3D's start values; both devices keep it so the game and
// tests can read back what was set.
struct Gpu_State {
  std::uint32_t render[GPU_RS_COUNT];
  std::uint32_t stage[8][GPU_TSS_COUNT];
  std::uint32_t sampler[8][GPU_SAMP_COUNT];
  Gpu_Matrix world, view, projection;
  Gpu_Material material;
  Gpu_Light lights[GPU_MAX_LIGHTS];
  bool light_set[GPU_MAX_LIGHTS];
  bool light_enabled[GPU_MAX_LIGHTS];
  Gpu_Texture *texture[8];
  Gpu_Vertex_Buffer *stream = nullptr;
  std::uint32_t stream_offset = 0, stream_stride = 0;
  Gpu_Index_Buffer *indices = nullptr;
  std::uint32_t fvf = 0;
  Gpu_Texture *render_target = nullptr; // null: the back buffer
  void Reset_To_Defaults();
  // Switches a light slot; a slot never set gets the default light. True when the switch changed.
  bool Enable_Light(std::uint32_t index, bool enable);
};

class Gpu_Device;

// A saved set of states: made by recording the setters between Begin_State_Block and End_State_Block
// (then it holds just those), or of every state at once. Capture takes the device's current values of
// its states; Apply sets them again.
class Gpu_State_Block {
public:
  explicit Gpu_State_Block(Gpu_Device *device) : device_(device) {}
  GPU_RESULT Capture();
  GPU_RESULT Apply();

  void Record_Render(Gpu_Render_State state, std::uint32_t value);
  void Record_Stage(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value);
  void Record_Sampler(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value);
  void Record_Texture(std::uint32_t stage, Gpu_Texture *texture);
  void Record_FVF(std::uint32_t fvf);
  void Record_Transform(Gpu_Transform_Type type, const Gpu_Matrix &matrix);
  void Record_Material(const Gpu_Material &material);
  void Record_All();

private:
  template <class K, class V> struct Entry {
    K key;
    V value;
  };
  Gpu_Device *device_;
  std::vector<Entry<std::uint32_t, std::uint32_t>> render_;
  std::vector<Entry<std::uint32_t, std::uint32_t>> stage_;   // key: stage << 8 | state
  std::vector<Entry<std::uint32_t, std::uint32_t>> sampler_; // key: sampler << 8 | state
  std::vector<Entry<std::uint32_t, Gpu_Texture *>> texture_;
  std::vector<Entry<std::uint32_t, Gpu_Matrix>> transform_;
  bool has_fvf_ = false, has_material_ = false;
  std::uint32_t fvf_ = 0;
  Gpu_Material material_{};
};

class Gpu_Device {
public:
  virtual ~Gpu_Device() { delete recording_; }
  virtual GPU_RESULT Test_Cooperative_Level() = 0;
  virtual GPU_RESULT Reset(const Gpu_Present_Params &params) = 0;
  virtual GPU_RESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) = 0;
  virtual GPU_RESULT Begin_Scene() = 0;
  virtual GPU_RESULT End_Scene() = 0;
  virtual GPU_RESULT Present() = 0;
  virtual GPU_RESULT Set_Viewport(const Gpu_Viewport &viewport) = 0;
  virtual GPU_RESULT Get_Viewport(Gpu_Viewport &viewport) = 0;
  virtual GPU_RESULT Set_Render_State(Gpu_Render_State state, std::uint32_t value) = 0;
  virtual GPU_RESULT Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state,
                                             std::uint32_t value) = 0;
  virtual GPU_RESULT Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) = 0;
  virtual GPU_RESULT Set_Transform(Gpu_Transform_Type type, const Gpu_Matrix &matrix) = 0;
  virtual GPU_RESULT Set_Material(const Gpu_Material &material) = 0;
  virtual GPU_RESULT Set_Light(std::uint32_t index, const Gpu_Light &light) = 0;
  virtual GPU_RESULT Light_Enable(std::uint32_t index, bool enable) = 0;
  virtual GPU_RESULT Set_Texture(std::uint32_t stage, Gpu_Texture *texture) = 0;
  virtual GPU_RESULT Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) = 0;

  // Resources. The caller owns what it creates and deletes it (before the device).
  virtual GPU_RESULT Create_Vertex_Buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                          Gpu_Vertex_Buffer **out) = 0;
  virtual GPU_RESULT Create_Index_Buffer(std::uint32_t length, std::uint32_t usage, Gpu_Index_Buffer **out) = 0;
  // levels 0 = the full chain down to 1 x 1.
  virtual GPU_RESULT Create_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                    std::uint32_t usage, Gpu_Format format, Gpu_Texture **out) = 0;
  // Draws into a render-target texture (with a depth and stencil buffer of its size); null: the back buffer.
  virtual GPU_RESULT Set_Render_Target(Gpu_Texture *target) = 0;

  // Effects: compiled from source (0 and nothing made when it does not compile); Begin_Effect (null ends).
  virtual GPU_RESULT Create_Effect(const char *source, Gpu_Effect **out) = 0;
  virtual GPU_RESULT Begin_Effect(Gpu_Effect *effect) = 0;

  // Drawing.
  virtual GPU_RESULT Set_Stream_Source(std::uint32_t stream, Gpu_Vertex_Buffer *buffer, std::uint32_t offset,
                                       std::uint32_t stride) = 0;
  virtual GPU_RESULT Set_FVF(std::uint32_t fvf) = 0;
  virtual GPU_RESULT Set_Indices(Gpu_Index_Buffer *buffer) = 0;
  virtual GPU_RESULT Draw_Primitive(Gpu_Primitive_Type type, std::uint32_t start_vertex, std::uint32_t count) = 0;
  virtual GPU_RESULT Draw_Indexed_Primitive(Gpu_Primitive_Type type, std::int32_t base_vertex, std::uint32_t min_index,
                                            std::uint32_t num_vertices, std::uint32_t start_index,
                                            std::uint32_t count) = 0;
  virtual GPU_RESULT Draw_Primitive_UP(Gpu_Primitive_Type type, std::uint32_t count, const void *vertices,
                                       std::uint32_t stride) = 0;

  virtual const Gpu_Caps &Get_Caps() const = 0;
  // Texture memory still free, in bytes, as well as the driver can tell.
  virtual std::uint64_t Get_Available_Texture_Mem() const = 0;
  virtual Gpu_Surface_Desc Get_Back_Buffer_Desc() const = 0;
  // Read back the last presented picture as 32-bit BGRA rows, top row first.
  virtual bool Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) = 0;
  // Read back what has been drawn so far into the current target, BGRA rows, top row first.
  virtual bool Read_Render_Target(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) = 0;

  // What was set, for the device's own users and tests.
  std::uint32_t Get_Render_State(Gpu_Render_State state) const {
    return state < GPU_RS_COUNT ? state_.render[state] : 0;
  }
  std::uint32_t Get_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State s) const {
    return stage < 8 && s < GPU_TSS_COUNT ? state_.stage[stage][s] : 0;
  }
  std::uint32_t Get_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State s) const {
    return sampler < 8 && s < GPU_SAMP_COUNT ? state_.sampler[sampler][s] : 0;
  }
  const Gpu_Matrix &Get_Transform(Gpu_Transform_Type type) const {
    return type == GPU_TS_VIEW ? state_.view : type == GPU_TS_PROJECTION ? state_.projection : state_.world;
  }
  const Gpu_Material &Get_Material() const { return state_.material; }
  bool Get_Light(std::uint32_t index, Gpu_Light &out) const {
    if (index >= GPU_MAX_LIGHTS || !state_.light_set[index]) return false;
    out = state_.lights[index];
    return true;
  }
  bool Get_Light_Enable(std::uint32_t index) const { return index < GPU_MAX_LIGHTS && state_.light_enabled[index]; }
  Gpu_Texture *Get_Texture(std::uint32_t stage) const { return stage < 8 ? state_.texture[stage] : nullptr; }
  std::uint32_t Get_FVF() const { return state_.fvf; }

  // State blocks. While recording, the setters of render, stage and sampler states, textures, the vertex
  // format, transforms and the material go to the block instead of the device. The caller owns blocks.
  GPU_RESULT Begin_State_Block();
  GPU_RESULT End_State_Block(Gpu_State_Block **out);
  GPU_RESULT Create_State_Block(Gpu_State_Block **out);

protected:
  Gpu_State state_;
  Gpu_State_Block *recording_ = nullptr;
};

// The Direct3D-object counterpart: adapters, modes and device creation.
class Gpu_System {
public:
  virtual ~Gpu_System() = default;
  virtual std::uint32_t Get_Adapter_Count() = 0;
  virtual bool Get_Adapter_Identifier(std::uint32_t adapter, Gpu_Adapter_Identifier &out) = 0;
  virtual bool Get_Adapter_Display_Mode(std::uint32_t adapter, Gpu_Display_Mode &out) = 0;
  virtual std::vector<Gpu_Display_Mode> Get_Adapter_Modes(std::uint32_t adapter, Gpu_Format format) = 0;
  virtual bool Get_Device_Caps(std::uint32_t adapter, Gpu_Device_Type type, Gpu_Caps &out) = 0;
  // Whether a surface of the format (colour or depth-stencil) can take the multisample type, and how many
  // quality levels the type has then (quality_levels may be null). Type 0 is no multisampling, type 1 the
  // non-maskable kind whose levels are the sample counts offered, from the fewest up; 2..16 that many samples.
  virtual bool Check_Format_Multisample(std::uint32_t adapter, Gpu_Format format, bool windowed, std::uint32_t type,
                                        std::uint32_t *quality_levels) = 0;
  virtual Gpu_Device *Create_Device(std::uint32_t adapter, Gpu_Device_Type type, Win_Window *window,
                                    std::uint32_t behaviour_flags, const Gpu_Present_Params &params,
                                    GPU_RESULT *result) = 0;
};

// Opens OpenGL: probes the renderer once (a hidden window and context) for its name and limits.
Gpu_System *Gpu_Create_GL_System();

// The recording null device and its system, for tests: every call is appended to a log.
struct Gpu_Null_Config {
  Gpu_Caps caps;
  Gpu_Adapter_Identifier identifier;
  Gpu_Display_Mode desktop{1024, 768, 60, GPU_FMT_X8R8G8B8};
  bool fail_create = false;
  bool fail_clear = false;
  bool fail_begin_scene = false;
  GPU_RESULT cooperative_level = GPU_OK; // what Test_Cooperative_Level reports
  bool fail_reset = false;
  std::int32_t fail_render_state = -1; // a render-state number whose setting fails, -1 none
  bool fail_set_transform = false;
  bool fail_set_material = false;
  bool fail_set_light = false;
  bool fail_set_texture = false;
  bool fail_create_resource = false;
  bool fail_create_effect = false; // the effect's source does not compile
  std::uint32_t max_depth_multisample = 16; // depth-stencil surfaces refuse sample counts above this
};
Gpu_System *Gpu_Create_Null_System(Gpu_Null_Config *config, std::vector<std::string> *call_log);

// The answer of Check_Format_Multisample for a format that takes these sample counts (each 2..16).
bool Gpu_Multisample_Levels(const std::uint32_t *counts, std::uint32_t count_number, std::uint32_t type,
                            std::uint32_t *quality_levels);
// The samples a multisample type and quality draw with for a device of these caps; 0 for none.
std::uint32_t Gpu_Samples_For(const Gpu_Caps &caps, std::uint32_t type, std::uint32_t quality);

// Levels of a full mip chain down to 1 x 1 for a picture of that size.
std::uint32_t Gpu_Full_Chain(std::uint32_t width, std::uint32_t height);

// The renderer's name without what a driver update changes: parenthesised notes, version numbers, the bus
// and instruction set after '/', the driver's own name before it ("llvmpipe (LLVM 15.0.6, 256 bits)" and
// "llvmpipe (LLVM 17.0.1, 128 bits)" are both "llvmpipe"). Lower case, single spaces.
std::string Gpu_Renderer_Family(const std::string &renderer);
// The 16-byte identity of the graphics hardware kept with the settings: the vendor's first word and the
// renderer's family, so that it changes with the hardware and not with the driver's version.
void Gpu_Hardware_Identity(const std::string &vendor, const std::string &renderer, std::uint8_t out[16]);
// The identity as earlier versions made it, from the whole renderer name, to recognise their settings files.
void Gpu_Earlier_Hardware_Identity(const std::string &vendor, const std::string &renderer, std::uint8_t out[16]);

// Names of formats as Direct3D prints them ("D3DFMT_A8R8G8B8").
const char *Gpu_Format_Name(Gpu_Format format, bool strip_prefix);

// The pointer's picture while it is over the window: ARGB pixels, rows top first.
bool Gpu_Set_Cursor(const std::uint32_t *argb, std::uint32_t width, std::uint32_t height, std::uint32_t hot_x,
                    std::uint32_t hot_y);
