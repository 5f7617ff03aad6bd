// The drawing device, shaped like the Direct3D 9 calls the game makes, under our own names.
// Two implementations: OpenGL 3.3 core (gpu_gl.cpp) and a recording null device (gpu_null.cpp).
#pragma once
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
  bool positional_lights = true; // vertex processing supports positional lights
  std::uint32_t max_active_lights = 8; // 0 = no limit
  std::uint32_t vertex_shader_version = 0xFFFE0101u; // 1.1
  std::uint32_t max_texture_blend_stages = 8;
  std::uint32_t max_simultaneous_textures = 8;
  bool fullscreen_gamma = true;
  std::uint32_t presentation_intervals = GPU_PRESENT_INTERVAL_IMMEDIATE | GPU_PRESENT_INTERVAL_ONE;
  std::uint32_t max_multisample = 4; // largest sample count offered
  bool rendertarget_postpixelshader_blending = true;
};

struct Gpu_Display_Mode {
  std::uint32_t width = 0, height = 0, refresh_rate = 0;
  Gpu_Format format = GPU_FMT_UNKNOWN;
};

struct Gpu_Adapter_Identifier {
  std::string description; // the renderer's own name
  std::string driver;
  std::uint8_t device_identifier[16] = {}; // stable per vendor and renderer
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
  GPU_RS_RANGEFOGENABLE = 48,
  GPU_RS_STENCILENABLE = 52,
  GPU_RS_LIGHTING = 137,
  GPU_RS_AMBIENT = 139,
  GPU_RS_FOGVERTEXMODE = 140,
  GPU_RS_NORMALIZENORMALS = 143,
  GPU_RS_COUNT = 256,
};

enum : std::uint32_t {
  GPU_FILL_SOLID = 3,
  GPU_SHADE_GOURAUD = 2,
  GPU_CULL_NONE = 1,
  GPU_CULL_CW = 2,
  GPU_CULL_CCW = 3,
  GPU_FOG_NONE = 0,
  GPU_FOG_LINEAR = 3,
};

enum Gpu_Texture_Stage_State : std::uint32_t {
  GPU_TSS_COLOROP = 1,
  GPU_TSS_COLORARG1 = 2,
  GPU_TSS_COLORARG2 = 3,
  GPU_TSS_ALPHAOP = 4,
  GPU_TSS_ALPHAARG1 = 5,
  GPU_TSS_ALPHAARG2 = 6,
  GPU_TSS_COUNT = 33,
};
enum : std::uint32_t { GPU_TOP_SELECTARG1 = 2, GPU_TOP_MODULATE = 4, GPU_TA_DIFFUSE = 0, GPU_TA_TEXTURE = 2 };

enum Gpu_Sampler_State : std::uint32_t {
  GPU_SAMP_ADDRESSU = 1,
  GPU_SAMP_ADDRESSV = 2,
  GPU_SAMP_MAGFILTER = 5,
  GPU_SAMP_MINFILTER = 6,
  GPU_SAMP_MIPFILTER = 7,
  GPU_SAMP_COUNT = 14,
};
enum : std::uint32_t { GPU_TEXF_NONE = 0, GPU_TEXF_POINT = 1, GPU_TEXF_LINEAR = 2, GPU_TADDRESS_WRAP = 1, GPU_TADDRESS_CLAMP = 3 };

enum Gpu_Transform_Type : std::uint32_t { GPU_TS_VIEW = 2, GPU_TS_PROJECTION = 3, GPU_TS_WORLD = 256 };

struct Gpu_Matrix {
  float m[4][4];
};

struct Gpu_Gamma_Ramp {
  std::uint16_t red[256], green[256], blue[256];
};

class Gpu_Device {
public:
  virtual ~Gpu_Device() = default;
  virtual GPU_RESULT Test_Cooperative_Level() = 0;
  virtual GPU_RESULT Reset(const Gpu_Present_Params &params) = 0;
  virtual GPU_RESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) = 0;
  virtual GPU_RESULT Begin_Scene() = 0;
  virtual GPU_RESULT End_Scene() = 0;
  virtual GPU_RESULT Present() = 0;
  virtual GPU_RESULT Set_Viewport(const Gpu_Viewport &viewport) = 0;
  virtual GPU_RESULT Get_Viewport(Gpu_Viewport &viewport) = 0;
  virtual GPU_RESULT Set_Render_State(Gpu_Render_State state, std::uint32_t value) = 0;
  virtual GPU_RESULT Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value) = 0;
  virtual GPU_RESULT Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) = 0;
  virtual GPU_RESULT Set_Transform(Gpu_Transform_Type type, const Gpu_Matrix &matrix) = 0;
  virtual GPU_RESULT Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) = 0;
  virtual const Gpu_Caps &Get_Caps() const = 0;
  virtual Gpu_Surface_Desc Get_Back_Buffer_Desc() const = 0;
  // Read back the last presented picture as 32-bit BGRA rows, top row first.
  virtual bool Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) = 0;
  // Stored render states, for the device's own users and tests.
  virtual std::uint32_t Get_Render_State(Gpu_Render_State state) const = 0;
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
  virtual bool Check_Format_Multisample(std::uint32_t adapter, Gpu_Format format, bool windowed, std::uint32_t samples) = 0;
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
  std::uint32_t fail_render_state = 0; // Set_Render_State of this state number fails (0: none)
};
Gpu_System *Gpu_Create_Null_System(Gpu_Null_Config *config, std::vector<std::string> *call_log);

// Names of formats as Direct3D prints them ("D3DFMT_A8R8G8B8").
const char *Gpu_Format_Name(Gpu_Format format, bool strip_prefix);
