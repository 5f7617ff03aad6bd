// What the pieces of the OpenGL 3.3 device share; included by platform/gpu_gl*.cpp only.
//   gpu_gl.cpp           the system: probing the driver, adapter queries, making a device
//   gpu_gl_resources.cpp buffers and textures
//   gpu_gl_programs.cpp  the shader that stands in for the fixed-function pipeline, effects, uniforms
//   gpu_gl_targets.cpp   the back buffer, render targets, Present and reading pictures back
//   gpu_gl_device.cpp    the device's states and draw calls
#pragma once

#include "platform/gpu.h"

#include "platform/window_sdl.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace gpu_gl {

// Compiles and links a program; 0 (with the compiler's log) when either stage fails.
GLuint Link(const char *vertex, const char *fragment);

inline float As_Float(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline void Colour_Of(std::uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 255) / 255.0f;
  out[1] = ((argb >> 8) & 255) / 255.0f;
  out[2] = (argb & 255) / 255.0f;
  out[3] = ((argb >> 24) & 255) / 255.0f;
}

// Errors are sticky until read: a step that judges its own calls by glGetError must first drop what
// earlier calls (the overlay's, a failed draw) left behind.
inline void Clear_Errors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

inline bool Is_DXT(Gpu_Format f) { return f == GPU_FMT_DXT1 || f == GPU_FMT_DXT3 || f == GPU_FMT_DXT5; }

// ------------------------------------------------------------------------------ buffers and textures

// Buffers keep a copy in memory: a lock hands it out and the unlock sends the locked range on.
// A buffer that is filled once (no dynamic usage) keeps no copy of its bytes once they are uploaded: the
// driver holds them. A later lock reads them back, so a lock still sees what the buffer holds.
// A dynamic buffer locked with discard (the sprite, shadow and text batches, written afresh at each draw)
// keeps no copy of the whole buffer either: the lock hands out room for the locked range alone, sent the
// same way at the unlock, so the driver sees the very calls a whole copy would make.
class GL_Buffer {
public:
  GL_Buffer(GLenum target, std::uint32_t length, bool dynamic);
  ~GL_Buffer() { glDeleteBuffers(1, &name_); }
  GL_Buffer(const GL_Buffer &) = delete;
  GL_Buffer &operator=(const GL_Buffer &) = delete;
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags);
  GPU_RESULT Unlock(GLuint vao);
  GLuint Name() const { return name_; }
  std::uint32_t Length() const { return length_; }

private:
  GLenum target_;
  GLuint name_ = 0;
  std::uint32_t length_;
  bool dynamic_;
  std::vector<std::uint8_t> bytes_; // the whole buffer, while a lock needs it
  std::vector<std::uint8_t> range_; // a discarding lock's range; grows to the largest one written
  bool fresh_ = true;               // still the zeros it was made with: a lock need not read it back
  bool in_range_ = false;           // the current lock writes range_
  std::uint32_t lock_offset_ = 0, lock_size_ = 0;
};

class GL_Vertex_Buffer : public Gpu_Vertex_Buffer {
public:
  GL_Vertex_Buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, GLuint vao)
      : buffer_(GL_ARRAY_BUFFER, length, (usage & GPU_USAGE_DYNAMIC) != 0), fvf_(fvf), vao_(vao) {}
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags) override {
    return buffer_.Lock(offset, size, data, flags);
  }
  GPU_RESULT Unlock() override { return buffer_.Unlock(vao_); }
  std::uint32_t Length() const override { return buffer_.Length(); }
  std::uint32_t FVF() const override { return fvf_; }
  GLuint Name() const { return buffer_.Name(); }

private:
  GL_Buffer buffer_;
  std::uint32_t fvf_;
  GLuint vao_;
};

class GL_Index_Buffer : public Gpu_Index_Buffer {
public:
  GL_Index_Buffer(std::uint32_t length, std::uint32_t usage, GLuint vao)
      : buffer_(GL_ELEMENT_ARRAY_BUFFER, length, (usage & GPU_USAGE_DYNAMIC) != 0), vao_(vao) {}
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags) override {
    return buffer_.Lock(offset, size, data, flags);
  }
  GPU_RESULT Unlock() override { return buffer_.Unlock(vao_); }
  std::uint32_t Length() const override { return buffer_.Length(); }
  GLuint Name() const { return buffer_.Name(); }

private:
  GL_Buffer buffer_;
  GLuint vao_;
};

class GL_Texture : public Gpu_Texture {
public:
  GL_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, bool target, Gpu_Format format);
  ~GL_Texture() override;
  std::uint32_t Level_Count() const override { return static_cast<std::uint32_t>(sizes_.size()); }
  Gpu_Surface_Desc Level_Desc(std::uint32_t level) const override {
    return level < sizes_.size() ? sizes_[level] : Gpu_Surface_Desc{};
  }
  GPU_RESULT Lock_Rect(std::uint32_t level, Gpu_Locked_Rect &out, std::uint32_t) override;
  GPU_RESULT Unlock_Rect(std::uint32_t level) override;
  GLuint Name() const { return name_; }
  bool Is_Target() const { return target_; }
  // The framebuffer that draws into this texture, made on first use with its own depth and stencil.
  GLuint Framebuffer();
  bool bound_changed = false;

private:
  void Upload(std::uint32_t level, const void *data);
  Gpu_Format format_;
  bool target_;
  GLuint name_ = 0, fbo_ = 0, depth_ = 0;
  std::vector<Gpu_Surface_Desc> sizes_;
  std::vector<std::vector<std::uint8_t>> levels_;
  std::vector<bool> sent_; // a level has had pixels of its own sent since it was made
};

// ------------------------------------------------------------------------------------------ programs

// The program an effect's vertex source is linked into, with the one colouring its draws share.
GLuint Link_Effect(const char *vertex_source);

class GL_Effect : public Gpu_Effect {
public:
  explicit GL_Effect(GLuint program) : program_(program) {}
  ~GL_Effect() override { glDeleteProgram(program_); }
  GPU_RESULT Set_Matrix(const char *name, const Gpu_Matrix &m) override;
  GPU_RESULT Set_Vector(const char *name, float x, float y, float z, float w) override;
  GPU_RESULT Set_Texture(Gpu_Texture *texture) override {
    texture_ = texture;
    return GPU_OK;
  }
  // Binds the program and sends every value; the caller binds the texture.
  void Use(float y_sign);
  Gpu_Texture *Texture() const { return texture_; }

private:
  struct Value {
    float f[16] = {};
    bool matrix = false;
  };
  GLuint program_;
  std::map<std::string, Value> values_;
  Gpu_Texture *texture_ = nullptr;
};

// Program key bits: the vertex layout and the states that change the fixed-function shader's shape.
enum : std::uint32_t {
  KEY_RHW = 1,
  KEY_NORMAL = 2,
  KEY_DIFFUSE = 4,
  KEY_SPECULAR = 8,
  KEY_UV = 16,
  KEY_LIGHTING = 32,
  KEY_FOG = 64,
  KEY_SPECULAR_ENABLE = 128,
  KEY_VERTEX_MASK = 255,
  // A specialised program: the texture stage and alpha test below are compiled in as constants
  // instead of read from uniforms, so the software rasteriser runs no masked branches and, with the
  // alpha test off, no discard. Without this bit the fields are zero and the program is the general one.
  KEY_SPECIALISED = 1u << 8,
  KEY_TEXTURE = 1u << 9,
  KEY_COLOUR_STAGE_SHIFT = 10, // op (3 bits), arg1 and arg2 (2 bits each)
  KEY_ALPHA_STAGE_SHIFT = 17,
  KEY_ALPHA_FUNC_SHIFT = 24, // 4 bits
};

// The specialised programs a device keeps beyond the general ones; past it, draws share the general one.
constexpr int kMax_Specialised_Programs = 48;

// Uniform groups, re-sent to a program only when changed since it last drew.
// U_TRANSFORM is the world matrix alone: it changes with every model and sprite, the camera far less often.
enum { U_TRANSFORM, U_MATERIAL, U_LIGHTS, U_FOG, U_STAGE, U_ALPHA, U_VIEWPORT, U_CAMERA, U_COUNT };

struct Fixed_Program {
  GLuint program = 0;
  GLint world, view, projection, normal_matrix, eye, viewport, y_sign;
  GLint mat_diffuse, mat_ambient, mat_specular, mat_emissive, mat_power, global_ambient, sources, light_count;
  GLint fog_range, fog_colour, texture, has_texture, colour_stage, alpha_stage, texture_factor, alpha_func, alpha_ref;
  std::uint32_t seen[U_COUNT] = {};
  int has_texture_value = -1;
};

// The fixed-function program for a key, compiled with its uniform locations looked up; 0 if it fails.
GLuint Build_Fixed_Program(std::uint32_t key, Fixed_Program &p);

struct Light_Block {
  float diffuse[4], specular[4], ambient[4], position[4], direction[4], attenuation[4], spot[4];
};
static_assert(sizeof(Light_Block) == 112);

// The full-screen copy from the off-screen picture to the window, through the gamma ramp when asked.
GLuint Link_Copy();

// ---------------------------------------------------------------------------------------- the device

class GL_Device : public Gpu_Device {
public:
  GL_Device(SDL_Window *window, SDL_GLContext context, const Gpu_Caps &caps);
  ~GL_Device() override;
  bool Start(const Gpu_Present_Params &params);

  GPU_RESULT Test_Cooperative_Level() override { return GPU_OK; } // OpenGL never loses its device
  GPU_RESULT Reset(const Gpu_Present_Params &params) override;
  GPU_RESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override;
  GPU_RESULT Begin_Scene() override;
  GPU_RESULT End_Scene() override;
  GPU_RESULT Present() override;
  GPU_RESULT Set_Viewport(const Gpu_Viewport &v) override;
  GPU_RESULT Get_Viewport(Gpu_Viewport &v) override {
    v = viewport_;
    return GPU_OK;
  }
  GPU_RESULT Set_Render_State(Gpu_Render_State state, std::uint32_t value) override;
  GPU_RESULT Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value) override;
  GPU_RESULT Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) override;
  GPU_RESULT Set_Transform(Gpu_Transform_Type type, const Gpu_Matrix &m) override;
  GPU_RESULT Set_Material(const Gpu_Material &m) override;
  GPU_RESULT Set_Light(std::uint32_t index, const Gpu_Light &light) override;
  GPU_RESULT Light_Enable(std::uint32_t index, bool enable) override;
  GPU_RESULT Set_Texture(std::uint32_t stage, Gpu_Texture *texture) override;
  GPU_RESULT Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) override;
  GPU_RESULT Create_Vertex_Buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                  Gpu_Vertex_Buffer **out) override;
  GPU_RESULT Create_Index_Buffer(std::uint32_t length, std::uint32_t usage, Gpu_Index_Buffer **out) override;
  GPU_RESULT Create_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            Gpu_Format format, Gpu_Texture **out) override;
  GPU_RESULT Set_Render_Target(Gpu_Texture *target) override;
  GPU_RESULT Create_Effect(const char *source, Gpu_Effect **out) override;
  GPU_RESULT Begin_Effect(Gpu_Effect *effect) override;
  GPU_RESULT Set_Stream_Source(std::uint32_t stream, Gpu_Vertex_Buffer *buffer, std::uint32_t offset,
                               std::uint32_t stride) override;
  GPU_RESULT Set_FVF(std::uint32_t fvf) override;
  GPU_RESULT Set_Indices(Gpu_Index_Buffer *buffer) override {
    state_.indices = buffer;
    return GPU_OK;
  }
  GPU_RESULT Draw_Primitive(Gpu_Primitive_Type type, std::uint32_t start_vertex, std::uint32_t count) override;
  GPU_RESULT Draw_Indexed_Primitive(Gpu_Primitive_Type type, std::int32_t base_vertex, std::uint32_t, std::uint32_t,
                                    std::uint32_t start_index, std::uint32_t count) override;
  GPU_RESULT Draw_Primitive_UP(Gpu_Primitive_Type type, std::uint32_t count, const void *vertices,
                               std::uint32_t stride) override;
  const Gpu_Caps &Get_Caps() const override { return caps_; }
  std::uint64_t Get_Available_Texture_Mem() const override;
  Gpu_Surface_Desc Get_Back_Buffer_Desc() const override { return {format_, width_, height_}; }
  bool Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override;
  bool Read_Render_Target(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override;

private:
  // gpu_gl_targets.cpp
  bool Read(GLuint fbo, std::uint32_t w, std::uint32_t h, bool flip, std::vector<std::uint8_t> &bgra,
            std::uint32_t &width, std::uint32_t &height);
  GPU_RESULT Show_Frame();
  void Park_Target();
  GLuint Parking_Fbo(); // made on first use
  void Resolve();
  void Draw_Copy();
  bool Drawing_To_Texture() const { return state_.render_target != nullptr; }
  void Bind_Target();
  void Forget_Target() { bound_fbo_ = ~0u; }
  std::uint32_t Target_Height() const;
  void Apply_Viewport_Rect(bool scissor);
  GLuint Draw_Target() const { return direct_ ? 0 : msaa_fbo_ ? msaa_fbo_ : fbo_; }
  bool Wants_Direct() const;
  bool Window_Fits() const;
  bool Claim_Window();
  void Choose_Target();
  bool Build_Offscreen();
  bool Build_Targets(const Gpu_Present_Params &params);
  void Release_Targets();

  // gpu_gl_programs.cpp
  void Upload_Lights();
  Fixed_Program *Program_For(std::uint32_t key);
  void Warm_Programs();
  void Upload_Uniforms(Fixed_Program &p);
  bool Prepare_Effect(GLuint buffer, std::uint32_t offset, std::uint32_t stride);

  // gpu_gl_device.cpp
  void Invalidate_All();
  void Apply_Raster();
  void Apply_Stencil();
  void Apply_Sampler();
  std::uint32_t Program_Key() const;
  void Bind_Texture(Fixed_Program &p);
  void Bind_Layout(GLuint buffer, std::uint32_t offset, std::uint32_t stride);
  bool Prepare(GLuint buffer, std::uint32_t offset, std::uint32_t stride);

  SDL_Window *window_;
  SDL_GLContext context_;
  Gpu_Caps caps_;
  GLuint fbo_ = 0, msaa_fbo_ = 0, colour_texture_ = 0, msaa_colour_ = 0, depth_ = 0;
  GLuint copy_program_ = 0, ramp_texture_ = 0, copy_vao_ = 0, vao_ = 0, white_texture_ = 0;
  GLuint up_buffer_ = 0, lights_ubo_ = 0, sampler_ = 0;
  GLuint parking_fbo_ = 0; // bound between frames: an empty framebuffer, so nothing sizes the window's buffers
  GL_Effect *effect_ = nullptr;
  GLuint effect_sampler_ = 0;
  bool ramp_set_ = false, in_scene_ = false, direct_ = false, window_has_depth_ = false;
  bool presented_direct_ = false; // the last Present went to the window straight, not through the copy
  bool offscreen_failed_ = false; // the off-screen picture could not be made since the last Reset
  bool window_withheld_ = false;  // the window is larger than the renderer can draw: frames are not shown
  bool window_checked_ = false;   // the window's size was checked since the last Present
  std::uint32_t width_ = 0, height_ = 0, samples_ = 0;
  std::uint32_t max_target_ = 0; // the largest side a framebuffer, its attachments and the viewport all take
  Gpu_Format format_ = GPU_FMT_X8R8G8B8;
  Gpu_Viewport viewport_;
  std::map<std::uint32_t, Fixed_Program> programs_;
  int specialised_programs_ = 0;
  bool programs_warmed_ = false;
  Fixed_Program *current_program_ = nullptr;
  std::uint32_t versions_[U_COUNT];
  bool raster_dirty_ = true, sampler_dirty_ = true, lights_dirty_ = true;
  int light_count_ = 0;
  GLuint bound_texture_ = ~0u, bound_fbo_ = ~0u;
  GLuint bound_layout_buffer_ = 0;
  std::uint32_t bound_layout_offset_ = 0, bound_layout_stride_ = 0, bound_layout_fvf_ = 0;
};

} // namespace gpu_gl
