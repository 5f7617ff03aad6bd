// The OpenGL 3.3 core device. It draws straight into the window when the picture needs nothing
// more; otherwise into its own framebuffer, copied to the window at Present, so back-buffer size
// and multisampling change with a Reset alone, and the full-screen gamma ramp is applied in the
// copy instead of to the whole display.
#include "platform/gpu.h"
#include "platform/os.h"

#include "platform/window_sdl.h"

#include <epoxy/gl.h>
#include <sodium.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace {

const char *kCopyVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

const char *kCopyFragment = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
uniform sampler2D ramp;
uniform int use_ramp;
void main() {
  vec4 c = texture(picture, uv);
  if (use_ramp != 0) {
    c.r = texture(ramp, vec2(c.r * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r;
    c.g = texture(ramp, vec2(c.g * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).g;
    c.b = texture(ramp, vec2(c.b * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).b;
  }
  colour = vec4(c.rgb, 1.0);
})";

// The fixed-function pipeline as Direct3D 9 defines it, in one shader source compiled per key of the
// vertex layout and the states that change its shape; everything else is a uniform.
const char *kFixed_Vertex = R"(
layout(location = 0) in vec4 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec4 in_diffuse;
layout(location = 3) in vec4 in_specular;
layout(location = 4) in vec2 in_uv;

uniform mat4 u_world, u_view, u_projection;
uniform mat3 u_normal_matrix;
uniform vec3 u_eye;
uniform vec4 u_viewport; // x, y, width, height of the current viewport in pixels
uniform float u_y_sign;  // -1 while drawing into a texture, so its first row is the picture's top
uniform vec4 u_mat_diffuse, u_mat_ambient, u_mat_specular, u_mat_emissive;
uniform float u_mat_power;
uniform vec4 u_global_ambient;
uniform ivec4 u_sources; // diffuse, specular, ambient, emissive: 0 material, 1 vertex diffuse, 2 vertex specular
uniform int u_light_count;
uniform vec2 u_fog_range; // start, end

struct Light {
  vec4 diffuse, specular, ambient;
  vec4 position;  // xyz, type
  vec4 direction; // xyz, range
  vec4 attenuation; // a0, a1, a2, falloff
  vec4 spot; // cos(theta / 2), cos(phi / 2)
};
layout(std140) uniform Lights { Light u_lights[32]; };

out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_uv;
out float v_fog;

vec4 Source(int which, vec4 material) {
#ifdef HAS_DIFFUSE
  if (which == 1) return in_diffuse;
#endif
#ifdef HAS_SPECULAR
  if (which == 2) return in_specular;
#endif
  return material;
}

void main() {
#ifdef HAS_UV
  v_uv = in_uv;
#else
  v_uv = vec2(0.0);
#endif
#ifdef RHW
  // Pre-transformed vertices are pixels; Direct3D 9 puts pixel centres on whole numbers.
  float w = in_position.w != 0.0 ? 1.0 / in_position.w : 1.0;
  vec2 ndc = vec2((in_position.x + 0.5 - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                  1.0 - (in_position.y + 0.5 - u_viewport.y) / u_viewport.w * 2.0);
  gl_Position = vec4(ndc * w, (in_position.z * 2.0 - 1.0) * w, w);
  gl_Position.y *= u_y_sign;
#ifdef HAS_DIFFUSE
  v_diffuse = in_diffuse;
#else
  v_diffuse = vec4(1.0);
#endif
#ifdef HAS_SPECULAR
  v_specular = in_specular;
  v_fog = in_specular.a;
#else
  v_specular = vec4(0.0);
  v_fog = 1.0;
#endif
#else
  vec4 world_position = u_world * vec4(in_position.xyz, 1.0);
  vec4 view_position = u_view * world_position;
  vec4 clip = u_projection * view_position;
  // Direct3D's depth runs 0..w, OpenGL's -w..w.
  clip.z = clip.z * 2.0 - clip.w;
  clip.y *= u_y_sign;
  gl_Position = clip;
  v_fog = clamp((u_fog_range.y - view_position.z) / (u_fog_range.y - u_fog_range.x), 0.0, 1.0);
#ifdef LIGHTING
  vec4 md = Source(u_sources.x, u_mat_diffuse);
  vec4 ms = Source(u_sources.y, u_mat_specular);
  vec4 ma = Source(u_sources.z, u_mat_ambient);
  vec4 me = Source(u_sources.w, u_mat_emissive);
#ifdef HAS_NORMAL
  vec3 n = normalize(u_normal_matrix * in_normal);
#else
  vec3 n = vec3(0.0); // no normal: only ambient and emissive light the vertex
#endif
  vec3 p = world_position.xyz;
  vec3 to_eye = normalize(u_eye - p);
  vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);
  for (int i = 0; i < u_light_count; ++i) {
    Light l = u_lights[i];
    int type = int(l.position.w);
    vec3 to_light;
    float attenuation = 1.0;
    if (type == 3) {
      to_light = -normalize(l.direction.xyz);
    } else {
      vec3 d = l.position.xyz - p;
      float distance = length(d);
      if (distance > l.direction.w) continue;
      to_light = distance > 0.0 ? d / distance : vec3(0.0);
      float denominator = l.attenuation.x + l.attenuation.y * distance + l.attenuation.z * distance * distance;
      // A zero denominator (a light on the vertex with only squared attenuation) saturates, never NaN.
      attenuation = 1.0 / max(denominator, 1e-6);
      if (type == 2) {
        float rho = dot(normalize(l.direction.xyz), -to_light);
        if (rho <= l.spot.y) continue;
        if (rho < l.spot.x) attenuation *= pow((rho - l.spot.y) / max(l.spot.x - l.spot.y, 1e-6), l.attenuation.w);
      }
    }
    ambient += attenuation * l.ambient.rgb;
    float n_dot_l = dot(n, to_light);
    if (n_dot_l > 0.0) {
      diffuse += attenuation * n_dot_l * l.diffuse.rgb;
#ifdef SPECULAR
      float n_dot_h = max(dot(n, normalize(to_eye + to_light)), 0.0);
      float shine = u_mat_power > 0.0 ? pow(n_dot_h, u_mat_power) : 1.0;
      specular += attenuation * shine * l.specular.rgb;
#endif
    }
  }
  v_diffuse = vec4(clamp(me.rgb + ma.rgb * (u_global_ambient.rgb + ambient) + md.rgb * diffuse, 0.0, 1.0), md.a);
  v_specular = vec4(clamp(ms.rgb * specular, 0.0, 1.0), 0.0);
#else
#ifdef HAS_DIFFUSE
  v_diffuse = in_diffuse;
#else
  v_diffuse = vec4(1.0);
#endif
#ifdef HAS_SPECULAR
  v_specular = in_specular;
#else
  v_specular = vec4(0.0);
#endif
#endif
#endif
}
)";

const char *kFixed_Fragment = R"(
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_uv;
in float v_fog;
out vec4 out_colour;

uniform sampler2D u_texture;
uniform int u_has_texture;
uniform ivec3 u_colour_stage; // op, arg1, arg2
uniform ivec3 u_alpha_stage;
uniform vec4 u_texture_factor;
uniform vec4 u_fog_colour;
uniform int u_alpha_func;
uniform float u_alpha_ref;

vec4 Arg(int which, vec4 texel) {
  if (which == 2) return texel;
  if (which == 3) return u_texture_factor;
  if (which == 4) return v_specular;
  return v_diffuse; // diffuse, and the current value at the first stage
}

vec4 Op(int op, vec4 a, vec4 b) {
  if (op == 2) return a;
  if (op == 3) return b;
  if (op == 4) return a * b;
  if (op == 5) return a * b * 2.0;
  if (op == 6) return a * b * 4.0;
  if (op == 7) return a + b;
  return v_diffuse;
}

void main() {
  // An empty stage reads as opaque white, so untextured draws show their lit colour.
  vec4 texel = u_has_texture != 0 ? texture(u_texture, v_uv) : vec4(1.0);
  vec4 c = clamp(Op(u_colour_stage.x, Arg(u_colour_stage.y, texel), Arg(u_colour_stage.z, texel)), 0.0, 1.0);
  vec4 a = clamp(Op(u_alpha_stage.x, Arg(u_alpha_stage.y, texel), Arg(u_alpha_stage.z, texel)), 0.0, 1.0);
  vec4 colour = vec4(c.rgb, a.a);
#ifdef SPECULAR
  colour.rgb = min(colour.rgb + v_specular.rgb, 1.0);
#endif
#ifdef FOG
  colour.rgb = mix(u_fog_colour.rgb, colour.rgb, v_fog);
#endif
  if (u_alpha_func != 8) {
    float alpha = floor(colour.a * 255.0 + 0.5);
    bool pass = u_alpha_func == 2 ? alpha < u_alpha_ref :
                u_alpha_func == 3 ? alpha == u_alpha_ref :
                u_alpha_func == 4 ? alpha <= u_alpha_ref :
                u_alpha_func == 5 ? alpha > u_alpha_ref :
                u_alpha_func == 6 ? alpha != u_alpha_ref :
                u_alpha_func == 7 ? alpha >= u_alpha_ref : false;
    if (!pass) discard;
  }
  out_colour = colour;
}
)";

GLuint Compile(GLenum kind, const char *source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "shader: %s", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char *vertex, const char *fragment) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (!vs || !fs) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The renderbuffer format a surface format is drawn in; 0 for one OpenGL has no match for.
GLenum Renderbuffer_Format(Gpu_Format format) {
  switch (format) {
  case GPU_FMT_A8R8G8B8: return GL_RGBA8;
  case GPU_FMT_X8R8G8B8: return GL_RGB8;
  case GPU_FMT_A2R10G10B10: return GL_RGB10_A2;
  case GPU_FMT_R5G6B5: return GL_RGB565;
  case GPU_FMT_A1R5G5B5:
  case GPU_FMT_X1R5G5B5: return GL_RGB5_A1;
  case GPU_FMT_D16: return GL_DEPTH_COMPONENT16;
  case GPU_FMT_D24X8: return GL_DEPTH_COMPONENT24;
  case GPU_FMT_D24S8: return GL_DEPTH24_STENCIL8;
  case GPU_FMT_D32: return GL_DEPTH_COMPONENT32;
  default: return 0;
  }
}

// The sample counts (2..16, fewest first) a renderbuffer of the format takes. Where the driver cannot be
// asked per format, every count up to its largest is taken, as OpenGL promises for renderbuffers.
std::vector<std::uint32_t> Format_Sample_Counts(GLenum format, GLint max_samples) {
  std::vector<std::uint32_t> counts;
  if (!format) return counts;
  if (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_internalformat_query")) {
    GLint number = 0;
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &number);
    if (number > 0 && number <= 64) {
      std::vector<GLint> given(static_cast<std::size_t>(number));
      glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, number, given.data());
      for (GLint n : given)
        if (n >= 2 && n <= 16) counts.insert(counts.begin(), static_cast<std::uint32_t>(n)); // given most first
      while (glGetError() != GL_NO_ERROR) {
      }
      return counts;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  for (GLint n = 2; n <= max_samples && n <= 16; ++n)
    counts.push_back(static_cast<std::uint32_t>(n));
  return counts;
}

GLenum Blend_Factor(std::uint32_t b) {
  switch (b) {
  case GPU_BLEND_ZERO: return GL_ZERO;
  case GPU_BLEND_ONE: return GL_ONE;
  case GPU_BLEND_SRCCOLOR: return GL_SRC_COLOR;
  case GPU_BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
  case GPU_BLEND_SRCALPHA: return GL_SRC_ALPHA;
  case GPU_BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
  case GPU_BLEND_DESTALPHA: return GL_DST_ALPHA;
  case GPU_BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
  case GPU_BLEND_DESTCOLOR: return GL_DST_COLOR;
  case GPU_BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
  default: return GL_ONE;
  }
}

GLenum Compare(std::uint32_t c) {
  switch (c) {
  case GPU_CMP_NEVER: return GL_NEVER;
  case GPU_CMP_LESS: return GL_LESS;
  case GPU_CMP_EQUAL: return GL_EQUAL;
  case GPU_CMP_LESSEQUAL: return GL_LEQUAL;
  case GPU_CMP_GREATER: return GL_GREATER;
  case GPU_CMP_NOTEQUAL: return GL_NOTEQUAL;
  case GPU_CMP_GREATEREQUAL: return GL_GEQUAL;
  default: return GL_ALWAYS;
  }
}

GLenum Stencil_Op(std::uint32_t o) {
  switch (o) {
  case GPU_STENCILOP_ZERO: return GL_ZERO;
  case GPU_STENCILOP_REPLACE: return GL_REPLACE;
  case GPU_STENCILOP_INCRSAT: return GL_INCR;
  case GPU_STENCILOP_DECRSAT: return GL_DECR;
  case GPU_STENCILOP_INVERT: return GL_INVERT;
  case GPU_STENCILOP_INCR: return GL_INCR_WRAP;
  case GPU_STENCILOP_DECR: return GL_DECR_WRAP;
  default: return GL_KEEP;
  }
}

GLenum Primitive(Gpu_Primitive_Type t) {
  switch (t) {
  case GPU_PT_POINTLIST: return GL_POINTS;
  case GPU_PT_LINELIST: return GL_LINES;
  case GPU_PT_LINESTRIP: return GL_LINE_STRIP;
  case GPU_PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
  case GPU_PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
  default: return GL_TRIANGLES;
  }
}

float As_Float(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void Colour_Of(std::uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 255) / 255.0f;
  out[1] = ((argb >> 8) & 255) / 255.0f;
  out[2] = (argb & 255) / 255.0f;
  out[3] = ((argb >> 24) & 255) / 255.0f;
}

// Buffers keep a copy in memory: a lock hands it out and the unlock sends the locked range on.
// A buffer that is filled once (no dynamic usage) keeps no copy of its bytes once they are uploaded: the
// driver holds them. A later lock reads them back, so a lock still sees what the buffer holds.
class GL_Buffer {
public:
  GL_Buffer(GLenum target, std::uint32_t length, bool dynamic)
      : target_(target), length_(length), dynamic_(dynamic), bytes_(length) {
    glGenBuffers(1, &name_);
    glBindBuffer(target_, name_);
    glBufferData(target_, length, bytes_.data(), dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  }
  ~GL_Buffer() { glDeleteBuffers(1, &name_); }
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data) {
    if (!data || offset > length_) return GPU_E_INVALIDCALL;
    if (size == 0) size = length_ - offset;
    if (size > length_ - offset) return GPU_E_INVALIDCALL;
    if (bytes_.size() != length_) {
      bytes_.resize(length_);
      glBindBuffer(GL_COPY_READ_BUFFER, name_);
      glGetBufferSubData(GL_COPY_READ_BUFFER, 0, length_, bytes_.data());
    }
    lock_offset_ = offset;
    lock_size_ = size;
    *data = bytes_.data() + offset;
    return GPU_OK;
  }
  GPU_RESULT Unlock(GLuint vao) {
    if (lock_size_ == 0) return GPU_OK;
    // Element buffers belong to the vertex array object: bind it so the upload does not disturb another.
    if (target_ == GL_ELEMENT_ARRAY_BUFFER) glBindVertexArray(vao);
    glBindBuffer(target_, name_);
    glBufferSubData(target_, lock_offset_, lock_size_, bytes_.data() + lock_offset_);
    lock_size_ = 0;
    if (!dynamic_) std::vector<std::uint8_t>().swap(bytes_);
    return GPU_OK;
  }
  GLuint Name() const { return name_; }
  std::uint32_t Length() const { return length_; }

private:
  GLenum target_;
  GLuint name_ = 0;
  std::uint32_t length_;
  bool dynamic_;
  std::vector<std::uint8_t> bytes_;
  std::uint32_t lock_offset_ = 0, lock_size_ = 0;
};

class GL_Vertex_Buffer : public Gpu_Vertex_Buffer {
public:
  GL_Vertex_Buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, GLuint vao)
      : buffer_(GL_ARRAY_BUFFER, length, (usage & GPU_USAGE_DYNAMIC) != 0), fvf_(fvf), vao_(vao) {}
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t) override {
    return buffer_.Lock(offset, size, data);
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
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t) override {
    return buffer_.Lock(offset, size, data);
  }
  GPU_RESULT Unlock() override { return buffer_.Unlock(vao_); }
  std::uint32_t Length() const override { return buffer_.Length(); }
  GLuint Name() const { return buffer_.Name(); }

private:
  GL_Buffer buffer_;
  GLuint vao_;
};

bool Is_DXT(Gpu_Format f) { return f == GPU_FMT_DXT1 || f == GPU_FMT_DXT3 || f == GPU_FMT_DXT5; }

class GL_Texture : public Gpu_Texture {
public:
  GL_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, bool target, Gpu_Format format)
      : format_(format), target_(target) {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (format == GPU_FMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    if (format == GPU_FMT_A8) {
      GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    // Every level starts black. The driver holds the pixels: a level is copied out only while locked.
    std::vector<std::uint8_t> zeros;
    for (std::uint32_t i = 0; i < levels; ++i) {
      std::uint32_t w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
      sizes_.push_back({format, w, h});
      std::size_t bytes = static_cast<std::size_t>(Gpu_Level_Pitch(format, w)) * Gpu_Level_Rows(format, h);
      if (!target) levels_.emplace_back();
      if (!target) sent_.push_back(false);
      if (!target && zeros.size() < bytes) zeros.resize(bytes, 0);
      Upload(i, target ? nullptr : zeros.data());
    }
  }
  ~GL_Texture() override {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &name_);
  }
  std::uint32_t Level_Count() const override { return static_cast<std::uint32_t>(sizes_.size()); }
  Gpu_Surface_Desc Level_Desc(std::uint32_t level) const override {
    return level < sizes_.size() ? sizes_[level] : Gpu_Surface_Desc{};
  }
  GPU_RESULT Lock_Rect(std::uint32_t level, Gpu_Locked_Rect &out, std::uint32_t) override {
    if (level >= levels_.size()) return GPU_E_INVALIDCALL; // render targets are not lockable
    out.pitch = static_cast<std::int32_t>(Gpu_Level_Pitch(format_, sizes_[level].width));
    std::vector<std::uint8_t> &pixels = levels_[level];
    if (pixels.empty() && !sent_[level]) {
      // Still the black it started as: nothing to read back.
      pixels.resize(static_cast<std::size_t>(out.pitch) * Gpu_Level_Rows(format_, sizes_[level].height));
    } else if (pixels.empty()) {
      pixels.resize(static_cast<std::size_t>(out.pitch) * Gpu_Level_Rows(format_, sizes_[level].height));
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, name_);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      GLint l = static_cast<GLint>(level);
      if (Is_DXT(format_)) glGetCompressedTexImage(GL_TEXTURE_2D, l, pixels.data());
      else if (format_ == GPU_FMT_A8) glGetTexImage(GL_TEXTURE_2D, l, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
      else glGetTexImage(GL_TEXTURE_2D, l, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
      bound_changed = true;
    }
    out.bits = pixels.data();
    return GPU_OK;
  }
  GPU_RESULT Unlock_Rect(std::uint32_t level) override {
    if (level >= levels_.size()) return GPU_E_INVALIDCALL;
    if (levels_[level].empty()) return GPU_OK; // not locked: nothing to send
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name_);
    Upload(level, levels_[level].data());
    std::vector<std::uint8_t>().swap(levels_[level]);
    sent_[level] = true;
    bound_changed = true;
    return GPU_OK;
  }
  GLuint Name() const { return name_; }
  bool Is_Target() const { return target_; }
  // The framebuffer that draws into this texture, made on first use with its own depth and stencil.
  GLuint Framebuffer() {
    if (fbo_) return fbo_;
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(sizes_[0].width),
                          static_cast<GLsizei>(sizes_[0].height));
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &fbo_);
      fbo_ = 0;
    }
    return fbo_;
  }
  bool bound_changed = false;

private:
  void Upload(std::uint32_t level, const void *data) {
    GLsizei w = static_cast<GLsizei>(sizes_[level].width), h = static_cast<GLsizei>(sizes_[level].height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint l = static_cast<GLint>(level);
    switch (format_) {
    case GPU_FMT_DXT1:
    case GPU_FMT_DXT3:
    case GPU_FMT_DXT5: {
      GLenum internal = format_ == GPU_FMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                        : format_ == GPU_FMT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                  : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
      GLsizei bytes = static_cast<GLsizei>(Gpu_Level_Pitch(format_, sizes_[level].width) *
                                           Gpu_Level_Rows(format_, sizes_[level].height));
      glCompressedTexImage2D(GL_TEXTURE_2D, l, internal, w, h, 0, bytes, data);
      break;
    }
    case GPU_FMT_A8: glTexImage2D(GL_TEXTURE_2D, l, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, data); break;
    default: glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, data); break;
    }
  }
  Gpu_Format format_;
  bool target_;
  GLuint name_ = 0, fbo_ = 0, depth_ = 0;
  std::vector<Gpu_Surface_Desc> sizes_;
  std::vector<std::vector<std::uint8_t>> levels_;
  std::vector<bool> sent_; // a level has had pixels of its own sent since it was made
};

// ------------------------------------------------------------------------------------------ effects

// What every effect's vertex source is given, and the one colouring its draws share: the texture alone.
const char *kEffect_Header = R"(#version 330 core
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
out vec2 v_uv;
uniform float u_y_sign;
// Direct3D's depth runs 0..w and a texture target is drawn upside down.
vec4 Device_Position(vec4 clip) {
  clip.z = clip.z * 2.0 - clip.w;
  clip.y *= u_y_sign;
  return clip;
}
)";

const char *kEffect_Fragment = R"(#version 330 core
in vec2 v_uv;
out vec4 out_colour;
uniform sampler2D u_texture;
void main() { out_colour = texture(u_texture, v_uv); }
)";

class GL_Effect : public Gpu_Effect {
public:
  explicit GL_Effect(GLuint program) : program_(program) {}
  ~GL_Effect() override { glDeleteProgram(program_); }
  GPU_RESULT Set_Matrix(const char *name, const Gpu_Matrix &m) override {
    if (!name) return GPU_E_INVALIDCALL;
    Value &v = values_[name];
    std::memcpy(v.f, &m.m[0][0], sizeof v.f);
    v.matrix = true;
    return GPU_OK;
  }
  GPU_RESULT Set_Vector(const char *name, float x, float y, float z, float w) override {
    if (!name) return GPU_E_INVALIDCALL;
    Value &v = values_[name];
    v.f[0] = x;
    v.f[1] = y;
    v.f[2] = z;
    v.f[3] = w;
    v.matrix = false;
    return GPU_OK;
  }
  GPU_RESULT Set_Texture(Gpu_Texture *texture) override {
    texture_ = texture;
    return GPU_OK;
  }
  // Binds the program and sends every value; the caller binds the texture.
  void Use(float y_sign) {
    glUseProgram(program_);
    for (auto &entry : values_) {
      GLint at = glGetUniformLocation(program_, entry.first.c_str());
      if (at < 0) continue;
      if (entry.second.matrix) glUniformMatrix4fv(at, 1, GL_FALSE, entry.second.f);
      else glUniform4fv(at, 1, entry.second.f);
    }
    glUniform1f(glGetUniformLocation(program_, "u_y_sign"), y_sign);
    glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
  }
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

// Program key bits.
enum : std::uint32_t {
  KEY_RHW = 1,
  KEY_NORMAL = 2,
  KEY_DIFFUSE = 4,
  KEY_SPECULAR = 8,
  KEY_UV = 16,
  KEY_LIGHTING = 32,
  KEY_FOG = 64,
  KEY_SPECULAR_ENABLE = 128,
};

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

struct Light_Block {
  float diffuse[4], specular[4], ambient[4], position[4], direction[4], attenuation[4], spot[4];
};
static_assert(sizeof(Light_Block) == 112);

class GL_Device : public Gpu_Device {
public:
  GL_Device(SDL_Window *window, SDL_GLContext context, const Gpu_Caps &caps)
      : window_(window), context_(context), caps_(caps) {
    state_.Reset_To_Defaults();
    for (std::uint32_t &v : versions_) v = 1;
  }
  ~GL_Device() override {
    SDL_GL_MakeCurrent(window_, context_);
    Release_Targets();
    for (auto &p : programs_)
      if (p.second.program) glDeleteProgram(p.second.program);
    if (copy_program_) glDeleteProgram(copy_program_);
    if (ramp_texture_) glDeleteTextures(1, &ramp_texture_);
    if (white_texture_) glDeleteTextures(1, &white_texture_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
    if (effect_sampler_) glDeleteSamplers(1, &effect_sampler_);
    if (lights_ubo_) glDeleteBuffers(1, &lights_ubo_);
    if (up_buffer_) glDeleteBuffers(1, &up_buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (copy_vao_) glDeleteVertexArrays(1, &copy_vao_);
    SDL_GL_DeleteContext(context_);
  }

  bool Start(const Gpu_Present_Params &params) {
    copy_program_ = Link(kCopyVertex, kCopyFragment);
    if (!copy_program_) return false;
    glGenVertexArrays(1, &copy_vao_);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &up_buffer_);
    glGenBuffers(1, &lights_ubo_);
    glBindBuffer(GL_UNIFORM_BUFFER, lights_ubo_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(Light_Block) * GPU_MAX_LIGHTS, nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, lights_ubo_);
    glGenSamplers(1, &sampler_);
    glGenTextures(1, &ramp_texture_);
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Drawing straight into the window needs the depth and stencil of our own framebuffer.
    GLint depth_bits = 0, stencil_bits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencil_bits);
    window_has_depth_ = glGetError() == GL_NO_ERROR && depth_bits == 24 && stencil_bits >= 8;
    return Build_Targets(params);
  }

  GPU_RESULT Test_Cooperative_Level() override { return GPU_OK; } // OpenGL never loses its device
  GPU_RESULT Reset(const Gpu_Present_Params &params) override {
    SDL_GL_MakeCurrent(window_, context_);
    Release_Targets();
    // As on Direct3D, a reset returns every state to its start value; resources survive.
    state_.Reset_To_Defaults();
    Invalidate_All();
    return Build_Targets(params) ? GPU_OK : GPU_E_OUTOFVIDEOMEMORY;
  }
  GPU_RESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override {
    Bind_Target();
    GLbitfield mask = 0;
    if (flags & GPU_CLEAR_TARGET) {
      float c[4];
      Colour_Of(colour, c);
      glClearColor(c[0], c[1], c[2], c[3]);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & GPU_CLEAR_ZBUFFER) {
      glClearDepth(z);
      glDepthMask(GL_TRUE);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & GPU_CLEAR_STENCIL) {
      glClearStencil(static_cast<GLint>(stencil));
      glStencilMask(0xFF);
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport only.
    glEnable(GL_SCISSOR_TEST);
    Apply_Viewport_Rect(true);
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    raster_dirty_ = true;
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
  }
  GPU_RESULT Begin_Scene() override {
    if (in_scene_) return GPU_E_INVALIDCALL;
    in_scene_ = true;
    Bind_Target();
    return GPU_OK;
  }
  GPU_RESULT End_Scene() override {
    if (!in_scene_) return GPU_E_INVALIDCALL;
    in_scene_ = false;
    return GPU_OK;
  }
  GPU_RESULT Present() override {
    if (direct_) {
      // A software rasteriser pays a full-screen pass for the copy: skip it when it would change nothing.
      SDL_GL_SwapWindow(window_);
      Choose_Target();
      return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
    }
    Resolve();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(copy_program_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_texture_);
    glBindSampler(0, 0);
    glUniform1i(glGetUniformLocation(copy_program_, "picture"), 0);
    glUniform1i(glGetUniformLocation(copy_program_, "ramp"), 1);
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    glUniform1i(glGetUniformLocation(copy_program_, "use_ramp"), ramp_set_ && fullscreen ? 1 : 0);
    glBindVertexArray(copy_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    SDL_GL_SwapWindow(window_);
    // The copy used its own program, vertex array and sampler: only what it touched is set again; the
    // game's programs keep their uniforms.
    Forget_Target();
    raster_dirty_ = true;
    sampler_dirty_ = true;
    bound_texture_ = ~0u;
    current_program_ = nullptr;
    Apply_Viewport_Rect(false);
    Choose_Target();
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
  }
  GPU_RESULT Set_Viewport(const Gpu_Viewport &v) override {
    viewport_ = v;
    Apply_Viewport_Rect(false);
    glDepthRange(v.min_z, v.max_z);
    versions_[U_VIEWPORT]++;
    return GPU_OK;
  }
  GPU_RESULT Get_Viewport(Gpu_Viewport &v) override {
    v = viewport_;
    return GPU_OK;
  }
  GPU_RESULT Set_Render_State(Gpu_Render_State state, std::uint32_t value) override {
    if (recording_ && state < GPU_RS_COUNT) {
      recording_->Record_Render(state, value);
      return GPU_OK;
    }
    if (state >= GPU_RS_COUNT) return GPU_E_INVALIDCALL;
    if (state_.render[state] == value) return GPU_OK;
    state_.render[state] = value;
    switch (state) {
    case GPU_RS_AMBIENT:
    case GPU_RS_DIFFUSEMATERIALSOURCE:
    case GPU_RS_SPECULARMATERIALSOURCE:
    case GPU_RS_AMBIENTMATERIALSOURCE:
    case GPU_RS_EMISSIVEMATERIALSOURCE:
    case GPU_RS_COLORVERTEX: versions_[U_MATERIAL]++; break;
    case GPU_RS_FOGSTART:
    case GPU_RS_FOGEND:
    case GPU_RS_FOGCOLOR: versions_[U_FOG]++; break;
    case GPU_RS_TEXTUREFACTOR: versions_[U_STAGE]++; break;
    case GPU_RS_ALPHATESTENABLE:
    case GPU_RS_ALPHAFUNC:
    case GPU_RS_ALPHAREF: versions_[U_ALPHA]++; break;
    default: raster_dirty_ = true; break;
    }
    return GPU_OK;
  }
  GPU_RESULT Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value) override {
    if (recording_ && stage < 8 && state < GPU_TSS_COUNT) {
      recording_->Record_Stage(stage, state, value);
      return GPU_OK;
    }
    if (stage >= 8 || state >= GPU_TSS_COUNT) return GPU_E_INVALIDCALL;
    state_.stage[stage][state] = value;
    if (stage == 0) versions_[U_STAGE]++;
    return GPU_OK;
  }
  GPU_RESULT Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) override {
    if (recording_ && sampler < 8 && state < GPU_SAMP_COUNT) {
      recording_->Record_Sampler(sampler, state, value);
      return GPU_OK;
    }
    if (sampler >= 8 || state >= GPU_SAMP_COUNT) return GPU_E_INVALIDCALL;
    state_.sampler[sampler][state] = value;
    if (sampler == 0) sampler_dirty_ = true;
    return GPU_OK;
  }
  GPU_RESULT Set_Transform(Gpu_Transform_Type type, const Gpu_Matrix &m) override {
    if (recording_) {
      recording_->Record_Transform(type, m);
      return GPU_OK;
    }
    if (type == GPU_TS_VIEW) state_.view = m;
    else if (type == GPU_TS_PROJECTION) state_.projection = m;
    else if (type == GPU_TS_WORLD) state_.world = m;
    else return GPU_E_INVALIDCALL;
    versions_[type == GPU_TS_WORLD ? U_TRANSFORM : U_CAMERA]++;
    return GPU_OK;
  }
  GPU_RESULT Set_Material(const Gpu_Material &m) override {
    if (recording_) {
      recording_->Record_Material(m);
      return GPU_OK;
    }
    state_.material = m;
    versions_[U_MATERIAL]++;
    return GPU_OK;
  }
  GPU_RESULT Set_Light(std::uint32_t index, const Gpu_Light &light) override {
    if (index >= GPU_MAX_LIGHTS) return GPU_E_INVALIDCALL;
    if (light.type < GPU_LIGHT_POINT || light.type > GPU_LIGHT_DIRECTIONAL) return GPU_E_INVALIDCALL;
    state_.lights[index] = light;
    state_.light_set[index] = true;
    if (state_.light_enabled[index]) lights_dirty_ = true;
    return GPU_OK;
  }
  GPU_RESULT Light_Enable(std::uint32_t index, bool enable) override {
    if (index >= GPU_MAX_LIGHTS) return GPU_E_INVALIDCALL;
    if (enable && !state_.light_set[index]) {
      // Direct3D enables a default white directional light for a slot never set.
      Gpu_Light l{};
      l.type = GPU_LIGHT_DIRECTIONAL;
      l.diffuse = {1, 1, 1, 0};
      l.direction = {0, 0, 1};
      state_.lights[index] = l;
      state_.light_set[index] = true;
    }
    if (state_.light_enabled[index] != enable) lights_dirty_ = true;
    state_.light_enabled[index] = enable;
    return GPU_OK;
  }
  GPU_RESULT Set_Texture(std::uint32_t stage, Gpu_Texture *texture) override {
    if (recording_ && stage < 8) {
      recording_->Record_Texture(stage, texture);
      return GPU_OK;
    }
    if (stage >= 8) return GPU_E_INVALIDCALL;
    state_.texture[stage] = texture;
    return GPU_OK;
  }
  GPU_RESULT Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) override {
    std::uint8_t rgb[256 * 3];
    for (int i = 0; i < 256; ++i) {
      rgb[i * 3 + 0] = static_cast<std::uint8_t>(ramp.red[i] >> 8);
      rgb[i * 3 + 1] = static_cast<std::uint8_t>(ramp.green[i] >> 8);
      rgb[i * 3 + 2] = static_cast<std::uint8_t>(ramp.blue[i] >> 8);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // The neutral setting's curve (its exponent is only nearly 1) moves no level by more than one step: it
    // is taken as no ramp at all, so the picture can go straight to the window.
    ramp_set_ = false;
    for (int i = 0; i < 256 * 3 && !ramp_set_; ++i) ramp_set_ = std::abs(int{rgb[i]} - i / 3) > 1;
    bound_texture_ = ~0u;
    return GPU_OK;
  }
  GPU_RESULT Create_Vertex_Buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                  Gpu_Vertex_Buffer **out) override {
    if (!out || length == 0) return GPU_E_INVALIDCALL;
    *out = new GL_Vertex_Buffer(length, usage, fvf, vao_);
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_OUTOFVIDEOMEMORY;
  }
  GPU_RESULT Create_Index_Buffer(std::uint32_t length, std::uint32_t usage, Gpu_Index_Buffer **out) override {
    if (!out || length == 0) return GPU_E_INVALIDCALL;
    glBindVertexArray(vao_);
    *out = new GL_Index_Buffer(length, usage, vao_);
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_OUTOFVIDEOMEMORY;
  }
  GPU_RESULT Create_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            Gpu_Format format, Gpu_Texture **out) override {
    if (!out || width == 0 || height == 0) return GPU_E_INVALIDCALL;
    if (width > caps_.max_texture_width || height > caps_.max_texture_height) return GPU_E_INVALIDCALL;
    bool target = (usage & GPU_USAGE_RENDERTARGET) != 0;
    bool supported = format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_X8R8G8B8 || (!target && format == GPU_FMT_A8) ||
                     (!target && Is_DXT(format) && caps_.dxt_textures);
    if (!supported) return GPU_E_INVALIDCALL;
    std::uint32_t chain = Gpu_Full_Chain(width, height);
    if (target || levels > chain) levels = target ? 1 : chain;
    if (levels == 0) levels = chain;
    glActiveTexture(GL_TEXTURE0);
    GL_Texture *t = new GL_Texture(width, height, levels, target, format);
    bound_texture_ = ~0u;
    if (glGetError() != GL_NO_ERROR) {
      delete t;
      return GPU_E_OUTOFVIDEOMEMORY;
    }
    *out = t;
    return GPU_OK;
  }
  GPU_RESULT Set_Render_Target(Gpu_Texture *target) override {
    GL_Texture *t = static_cast<GL_Texture *>(target);
    if (t && (!t->Is_Target() || !t->Framebuffer())) return GPU_E_INVALIDCALL;
    Forget_Target(); // making the texture's framebuffer may have bound it
    state_.render_target = target;
    Bind_Target();
    // Direct3D resets the viewport to the whole new target.
    Gpu_Surface_Desc d = t ? t->Level_Desc(0) : Gpu_Surface_Desc{format_, width_, height_};
    Set_Viewport({0, 0, d.width, d.height, 0.0f, 1.0f});
    raster_dirty_ = true;
    return GPU_OK;
  }
  GPU_RESULT Create_Effect(const char *source, Gpu_Effect **out) override {
    if (!out || !source) return GPU_E_INVALIDCALL;
    *out = nullptr;
    std::string vertex = std::string(kEffect_Header) + source;
    GLuint program = Link(vertex.c_str(), kEffect_Fragment);
    current_program_ = nullptr;
    if (!program) return GPU_E_FAIL;
    *out = new GL_Effect(program);
    return GPU_OK;
  }
  GPU_RESULT Begin_Effect(Gpu_Effect *effect) override {
    effect_ = static_cast<GL_Effect *>(effect);
    // The fixed pipeline takes its program, texture and sampler back at its next draw.
    current_program_ = nullptr;
    bound_texture_ = ~0u;
    sampler_dirty_ = true;
    bound_layout_buffer_ = 0;
    return GPU_OK;
  }
  GPU_RESULT Set_Stream_Source(std::uint32_t stream, Gpu_Vertex_Buffer *buffer, std::uint32_t offset,
                               std::uint32_t stride) override {
    if (stream != 0) return GPU_E_INVALIDCALL;
    state_.stream = buffer;
    state_.stream_offset = offset;
    state_.stream_stride = stride;
    return GPU_OK;
  }
  GPU_RESULT Set_FVF(std::uint32_t fvf) override {
    if (recording_) {
      recording_->Record_FVF(fvf);
      return GPU_OK;
    }
    state_.fvf = fvf;
    return GPU_OK;
  }
  GPU_RESULT Set_Indices(Gpu_Index_Buffer *buffer) override {
    state_.indices = buffer;
    return GPU_OK;
  }
  GPU_RESULT Draw_Primitive(Gpu_Primitive_Type type, std::uint32_t start_vertex, std::uint32_t count) override {
    GL_Vertex_Buffer *vb = static_cast<GL_Vertex_Buffer *>(state_.stream);
    std::uint32_t n = Gpu_Primitive_Vertices(type, count);
    if (!vb || !state_.stream_stride || n == 0) return GPU_E_INVALIDCALL;
    if (state_.stream_offset + (static_cast<std::uint64_t>(start_vertex) + n) * state_.stream_stride > vb->Length())
      return GPU_E_INVALIDCALL;
    if (!Prepare(vb->Name(), state_.stream_offset, state_.stream_stride)) return GPU_E_FAIL;
    glDrawArrays(Primitive(type), static_cast<GLint>(start_vertex), static_cast<GLsizei>(n));
    return GPU_OK;
  }
  GPU_RESULT Draw_Indexed_Primitive(Gpu_Primitive_Type type, std::int32_t base_vertex, std::uint32_t, std::uint32_t,
                                    std::uint32_t start_index, std::uint32_t count) override {
    GL_Vertex_Buffer *vb = static_cast<GL_Vertex_Buffer *>(state_.stream);
    GL_Index_Buffer *ib = static_cast<GL_Index_Buffer *>(state_.indices);
    std::uint32_t n = Gpu_Primitive_Vertices(type, count);
    if (!vb || !ib || !state_.stream_stride || n == 0) return GPU_E_INVALIDCALL;
    if ((static_cast<std::uint64_t>(start_index) + n) * 2 > ib->Length()) return GPU_E_INVALIDCALL;
    if (!Prepare(vb->Name(), state_.stream_offset, state_.stream_stride)) return GPU_E_FAIL;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Name());
    glDrawElementsBaseVertex(Primitive(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void *>(static_cast<std::uintptr_t>(start_index) * 2), base_vertex);
    return GPU_OK;
  }
  GPU_RESULT Draw_Primitive_UP(Gpu_Primitive_Type type, std::uint32_t count, const void *vertices,
                               std::uint32_t stride) override {
    std::uint32_t n = Gpu_Primitive_Vertices(type, count);
    if (!vertices || !stride || n == 0) return GPU_E_INVALIDCALL;
    glBindBuffer(GL_ARRAY_BUFFER, up_buffer_);
    std::size_t bytes = static_cast<std::size_t>(n) * stride;
    // A fresh store each time, so the driver never waits for the previous draw to finish reading.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
    state_.stream = nullptr; // as on Direct3D, a user-pointer draw unbinds the stream
    bound_layout_buffer_ = 0;
    if (!Prepare(up_buffer_, 0, stride)) return GPU_E_FAIL;
    glDrawArrays(Primitive(type), 0, static_cast<GLsizei>(n));
    bound_layout_buffer_ = 0; // the store is replaced on the next user-pointer draw
    return GPU_OK;
  }
  const Gpu_Caps &Get_Caps() const override { return caps_; }
  std::uint64_t Get_Available_Texture_Mem() const override {
    // Only two vendors' extensions answer; a software or shared-memory driver keeps its textures in main memory.
    GLint kilobytes[4] = {};
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
      glGetIntegerv(0x9049, kilobytes); // current available video memory
      return static_cast<std::uint64_t>(kilobytes[0]) << 10;
    }
    if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
      glGetIntegerv(0x87FC, kilobytes); // free texture memory
      return static_cast<std::uint64_t>(kilobytes[0]) << 10;
    }
    std::uint64_t available = 0, total = 0;
    return Os_Physical_Memory(available, total) ? available : 0;
  }
  Gpu_Surface_Desc Get_Back_Buffer_Desc() const override { return {format_, width_, height_}; }
  bool Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override {
    if (direct_) {
      // The last presented picture is the window's front buffer; a single-buffered surface has only one.
      glReadBuffer(GL_FRONT);
      if (glGetError() != GL_NO_ERROR) glReadBuffer(GL_BACK);
      bool ok = Read(0, width_, height_, true, bgra, width, height);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glReadBuffer(GL_BACK);
      Bind_Target();
      return ok;
    }
    return Read(fbo_, width_, height_, true, bgra, width, height);
  }
  bool Read_Render_Target(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override {
    GL_Texture *t = static_cast<GL_Texture *>(state_.render_target);
    if (t) {
      Gpu_Surface_Desc d = t->Level_Desc(0);
      // Rows of a texture target are already top first (its pictures are drawn upside down).
      bool ok = Read(t->Framebuffer(), d.width, d.height, false, bgra, width, height);
      Bind_Target();
      return ok;
    }
    Resolve();
    bool ok = Read(direct_ ? 0 : fbo_, width_, height_, true, bgra, width, height);
    Bind_Target();
    return ok;
  }

private:
  bool Read(GLuint fbo, std::uint32_t w, std::uint32_t h, bool flip, std::vector<std::uint8_t> &bgra,
            std::uint32_t &width, std::uint32_t &height) {
    width = w;
    height = h;
    bgra.resize(static_cast<std::size_t>(w) * h * 4);
    Forget_Target();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(bgra.size());
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    for (std::uint32_t y = 0; y < h; ++y)
      std::memcpy(&bgra[y * stride], &rows[(flip ? h - 1 - y : y) * stride], stride);
    return glGetError() == GL_NO_ERROR;
  }

  void Resolve() {
    // Multisampling resolves into the single-sample picture that is copied and read back.
    if (!msaa_fbo_) return;
    Forget_Target();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, static_cast<GLint>(width_), static_cast<GLint>(height_), 0, 0, static_cast<GLint>(width_),
                      static_cast<GLint>(height_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  bool Drawing_To_Texture() const { return state_.render_target != nullptr; }

  // Every draw asks for its target; binding only on a change keeps the driver from revalidating.
  void Bind_Target() {
    GL_Texture *t = static_cast<GL_Texture *>(state_.render_target);
    GLuint target = t ? t->Framebuffer() : Draw_Target();
    if (target == bound_fbo_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    bound_fbo_ = target;
  }
  void Forget_Target() { bound_fbo_ = ~0u; }

  std::uint32_t Target_Height() const {
    GL_Texture *t = static_cast<GL_Texture *>(state_.render_target);
    return t ? t->Level_Desc(0).height : height_;
  }

  void Apply_Viewport_Rect(bool scissor) {
    const Gpu_Viewport &v = viewport_;
    // Direct3D puts y = 0 at the top; the back buffer's rows start at the bottom. A texture target
    // is drawn upside down instead, so its rows keep Direct3D's order.
    GLint y = Drawing_To_Texture() ? static_cast<GLint>(v.y)
                                   : static_cast<GLint>(Target_Height()) - static_cast<GLint>(v.y + v.height);
    if (scissor) glScissor(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
    else glViewport(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
  }

  void Invalidate_All() {
    Forget_Target();
    raster_dirty_ = true;
    sampler_dirty_ = true;
    lights_dirty_ = true;
    bound_texture_ = ~0u;
    bound_layout_buffer_ = 0;
    current_program_ = nullptr;
    for (std::uint32_t &v : versions_) v++;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
  }

  // Render states that map onto OpenGL's own fixed stages.
  void Apply_Raster() {
    const std::uint32_t *r = state_.render;
    bool depth = r[GPU_RS_ZENABLE] != 0;
    if (depth) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(r[GPU_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(Compare(r[GPU_RS_ZFUNC]));
    if (r[GPU_RS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFunc(Blend_Factor(r[GPU_RS_SRCBLEND]), Blend_Factor(r[GPU_RS_DESTBLEND]));
    switch (r[GPU_RS_BLENDOP]) {
    case GPU_BLENDOP_SUBTRACT: glBlendEquation(GL_FUNC_SUBTRACT); break;
    case GPU_BLENDOP_REVSUBTRACT: glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
    case GPU_BLENDOP_MIN: glBlendEquation(GL_MIN); break;
    case GPU_BLENDOP_MAX: glBlendEquation(GL_MAX); break;
    default: glBlendEquation(GL_FUNC_ADD); break;
    }
    // Direct3D's clockwise triangles face the viewer; a texture target is drawn upside down, which
    // turns every triangle over.
    glFrontFace(Drawing_To_Texture() ? GL_CCW : GL_CW);
    switch (r[GPU_RS_CULLMODE]) {
    case GPU_CULL_CW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    case GPU_CULL_CCW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    default: glDisable(GL_CULL_FACE); break;
    }
    glPolygonMode(GL_FRONT_AND_BACK, r[GPU_RS_FILLMODE] == GPU_FILL_WIREFRAME ? GL_LINE
                                     : r[GPU_RS_FILLMODE] == GPU_FILL_POINT   ? GL_POINT
                                                                              : GL_FILL);
    std::uint32_t mask = r[GPU_RS_COLORWRITEENABLE];
    glColorMask(mask & GPU_COLORWRITE_RED ? GL_TRUE : GL_FALSE, mask & GPU_COLORWRITE_GREEN ? GL_TRUE : GL_FALSE,
                mask & GPU_COLORWRITE_BLUE ? GL_TRUE : GL_FALSE, mask & GPU_COLORWRITE_ALPHA ? GL_TRUE : GL_FALSE);
    if (r[GPU_RS_STENCILENABLE]) {
      glEnable(GL_STENCIL_TEST);
      GLint ref = static_cast<GLint>(r[GPU_RS_STENCILREF] & 0xFF);
      GLuint read_mask = r[GPU_RS_STENCILMASK] & 0xFF;
      glStencilMask(r[GPU_RS_STENCILWRITEMASK] & 0xFF);
      // OpenGL's front faces are Direct3D's clockwise ones (see the face order above).
      glStencilFuncSeparate(GL_FRONT, Compare(r[GPU_RS_STENCILFUNC]), ref, read_mask);
      glStencilOpSeparate(GL_FRONT, Stencil_Op(r[GPU_RS_STENCILFAIL]), Stencil_Op(r[GPU_RS_STENCILZFAIL]),
                          Stencil_Op(r[GPU_RS_STENCILPASS]));
      bool two = r[GPU_RS_TWOSIDEDSTENCILMODE] != 0;
      glStencilFuncSeparate(GL_BACK, Compare(r[two ? GPU_RS_CCW_STENCILFUNC : GPU_RS_STENCILFUNC]), ref, read_mask);
      glStencilOpSeparate(GL_BACK, Stencil_Op(r[two ? GPU_RS_CCW_STENCILFAIL : GPU_RS_STENCILFAIL]),
                          Stencil_Op(r[two ? GPU_RS_CCW_STENCILZFAIL : GPU_RS_STENCILZFAIL]),
                          Stencil_Op(r[two ? GPU_RS_CCW_STENCILPASS : GPU_RS_STENCILPASS]));
    } else {
      glDisable(GL_STENCIL_TEST);
    }
    if (r[GPU_RS_MULTISAMPLEANTIALIAS]) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
    raster_dirty_ = false;
  }

  void Apply_Sampler() {
    const std::uint32_t *s = state_.sampler[0];
    auto wrap = [](std::uint32_t a) {
      return a == GPU_TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : a == GPU_TADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, wrap(s[GPU_SAMP_ADDRESSU]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, wrap(s[GPU_SAMP_ADDRESSV]));
    bool linear_min = s[GPU_SAMP_MINFILTER] >= GPU_TEXF_LINEAR;
    GLint min = linear_min ? GL_LINEAR : GL_NEAREST;
    if (s[GPU_SAMP_MIPFILTER] == GPU_TEXF_POINT)
      min = linear_min ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (s[GPU_SAMP_MIPFILTER] >= GPU_TEXF_LINEAR) min = linear_min ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                        s[GPU_SAMP_MAGFILTER] >= GPU_TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glBindSampler(0, sampler_);
    sampler_dirty_ = false;
  }

  void Upload_Lights() {
    Light_Block blocks[GPU_MAX_LIGHTS];
    int count = 0;
    for (std::uint32_t i = 0; i < GPU_MAX_LIGHTS; ++i) {
      if (!state_.light_enabled[i]) continue;
      const Gpu_Light &l = state_.lights[i];
      Light_Block &b = blocks[count++];
      auto put = [](float *out, const Gpu_Colour &c) {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
      };
      put(b.diffuse, l.diffuse);
      put(b.specular, l.specular);
      put(b.ambient, l.ambient);
      b.position[0] = l.position.x;
      b.position[1] = l.position.y;
      b.position[2] = l.position.z;
      b.position[3] = static_cast<float>(l.type);
      b.direction[0] = l.direction.x;
      b.direction[1] = l.direction.y;
      b.direction[2] = l.direction.z;
      b.direction[3] = l.range;
      b.attenuation[0] = l.attenuation0;
      b.attenuation[1] = l.attenuation1;
      b.attenuation[2] = l.attenuation2;
      b.attenuation[3] = l.falloff;
      b.spot[0] = std::cos(l.theta * 0.5f);
      b.spot[1] = std::cos(l.phi * 0.5f);
      b.spot[2] = b.spot[3] = 0.0f;
    }
    light_count_ = count;
    glBindBuffer(GL_UNIFORM_BUFFER, lights_ubo_);
    if (count) glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(Light_Block) * count), blocks);
    versions_[U_LIGHTS]++;
    lights_dirty_ = false;
  }

  Fixed_Program *Program_For(std::uint32_t key) {
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second.program ? &found->second : nullptr;
    std::string defines = "#version 330 core\n";
    if (key & KEY_RHW) defines += "#define RHW\n";
    if (key & KEY_NORMAL) defines += "#define HAS_NORMAL\n";
    if (key & KEY_DIFFUSE) defines += "#define HAS_DIFFUSE\n";
    if (key & KEY_SPECULAR) defines += "#define HAS_SPECULAR\n";
    if (key & KEY_UV) defines += "#define HAS_UV\n";
    if (key & KEY_LIGHTING) defines += "#define LIGHTING\n";
    if (key & KEY_FOG) defines += "#define FOG\n";
    if (key & KEY_SPECULAR_ENABLE) defines += "#define SPECULAR\n";
    std::string vs = defines + kFixed_Vertex, fs = defines + kFixed_Fragment;
    Fixed_Program &p = programs_[key];
    p.program = Link(vs.c_str(), fs.c_str());
    if (!p.program) return nullptr;
    GLuint g = p.program;
    auto at = [g](const char *name) { return glGetUniformLocation(g, name); };
    p.world = at("u_world");
    p.view = at("u_view");
    p.projection = at("u_projection");
    p.normal_matrix = at("u_normal_matrix");
    p.eye = at("u_eye");
    p.viewport = at("u_viewport");
    p.y_sign = at("u_y_sign");
    p.mat_diffuse = at("u_mat_diffuse");
    p.mat_ambient = at("u_mat_ambient");
    p.mat_specular = at("u_mat_specular");
    p.mat_emissive = at("u_mat_emissive");
    p.mat_power = at("u_mat_power");
    p.global_ambient = at("u_global_ambient");
    p.sources = at("u_sources");
    p.light_count = at("u_light_count");
    p.fog_range = at("u_fog_range");
    p.fog_colour = at("u_fog_colour");
    p.texture = at("u_texture");
    p.has_texture = at("u_has_texture");
    p.colour_stage = at("u_colour_stage");
    p.alpha_stage = at("u_alpha_stage");
    p.texture_factor = at("u_texture_factor");
    p.alpha_func = at("u_alpha_func");
    p.alpha_ref = at("u_alpha_ref");
    GLuint block = glGetUniformBlockIndex(g, "Lights");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(g, block, 0);
    glUseProgram(g);
    glUniform1i(p.texture, 0);
    current_program_ = nullptr;
    return &p;
  }

  void Upload_Uniforms(Fixed_Program &p) {
    const Gpu_State &s = state_;
    if (p.seen[U_TRANSFORM] != versions_[U_TRANSFORM]) {
      glUniformMatrix4fv(p.world, 1, GL_FALSE, &s.world.m[0][0]);
      if (p.normal_matrix >= 0) { // lit programs only
        glm::mat4 world = glm::make_mat4(&s.world.m[0][0]);
        glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(world)));
        glUniformMatrix3fv(p.normal_matrix, 1, GL_FALSE, &normal[0][0]);
      }
      p.seen[U_TRANSFORM] = versions_[U_TRANSFORM];
    }
    if (p.seen[U_CAMERA] != versions_[U_CAMERA]) {
      glUniformMatrix4fv(p.view, 1, GL_FALSE, &s.view.m[0][0]);
      glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.projection.m[0][0]);
      if (p.eye >= 0) {
        glm::mat4 eye = glm::inverse(glm::make_mat4(&s.view.m[0][0]));
        glUniform3f(p.eye, eye[3][0], eye[3][1], eye[3][2]);
      }
      p.seen[U_CAMERA] = versions_[U_CAMERA];
    }
    if (p.seen[U_VIEWPORT] != versions_[U_VIEWPORT]) {
      glUniform4f(p.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                  static_cast<float>(viewport_.width ? viewport_.width : 1),
                  static_cast<float>(viewport_.height ? viewport_.height : 1));
      glUniform1f(p.y_sign, Drawing_To_Texture() ? -1.0f : 1.0f);
      p.seen[U_VIEWPORT] = versions_[U_VIEWPORT];
    }
    if (p.seen[U_MATERIAL] != versions_[U_MATERIAL]) {
      const Gpu_Material &m = s.material;
      glUniform4fv(p.mat_diffuse, 1, &m.diffuse.r);
      glUniform4fv(p.mat_ambient, 1, &m.ambient.r);
      glUniform4fv(p.mat_specular, 1, &m.specular.r);
      glUniform4fv(p.mat_emissive, 1, &m.emissive.r);
      glUniform1f(p.mat_power, m.power);
      float ambient[4];
      Colour_Of(s.render[GPU_RS_AMBIENT], ambient);
      glUniform4fv(p.global_ambient, 1, ambient);
      bool vertex = s.render[GPU_RS_COLORVERTEX] != 0;
      auto source = [&](Gpu_Render_State st) { return vertex ? static_cast<GLint>(s.render[st]) : 0; };
      glUniform4i(p.sources, source(GPU_RS_DIFFUSEMATERIALSOURCE), source(GPU_RS_SPECULARMATERIALSOURCE),
                  source(GPU_RS_AMBIENTMATERIALSOURCE), source(GPU_RS_EMISSIVEMATERIALSOURCE));
      p.seen[U_MATERIAL] = versions_[U_MATERIAL];
    }
    if (p.seen[U_LIGHTS] != versions_[U_LIGHTS]) {
      glUniform1i(p.light_count, light_count_);
      p.seen[U_LIGHTS] = versions_[U_LIGHTS];
    }
    if (p.seen[U_FOG] != versions_[U_FOG]) {
      float start = As_Float(s.render[GPU_RS_FOGSTART]), end = As_Float(s.render[GPU_RS_FOGEND]);
      if (end == start) end = start + 1e-6f;
      glUniform2f(p.fog_range, start, end);
      float colour[4];
      Colour_Of(s.render[GPU_RS_FOGCOLOR], colour);
      glUniform4fv(p.fog_colour, 1, colour);
      p.seen[U_FOG] = versions_[U_FOG];
    }
    if (p.seen[U_STAGE] != versions_[U_STAGE]) {
      const std::uint32_t *t = s.stage[0];
      glUniform3i(p.colour_stage, static_cast<GLint>(t[GPU_TSS_COLOROP]), static_cast<GLint>(t[GPU_TSS_COLORARG1]),
                  static_cast<GLint>(t[GPU_TSS_COLORARG2]));
      glUniform3i(p.alpha_stage, static_cast<GLint>(t[GPU_TSS_ALPHAOP]), static_cast<GLint>(t[GPU_TSS_ALPHAARG1]),
                  static_cast<GLint>(t[GPU_TSS_ALPHAARG2]));
      float factor[4];
      Colour_Of(s.render[GPU_RS_TEXTUREFACTOR], factor);
      glUniform4fv(p.texture_factor, 1, factor);
      p.seen[U_STAGE] = versions_[U_STAGE];
    }
    if (p.seen[U_ALPHA] != versions_[U_ALPHA]) {
      glUniform1i(p.alpha_func, s.render[GPU_RS_ALPHATESTENABLE] ? static_cast<GLint>(s.render[GPU_RS_ALPHAFUNC])
                                                                 : static_cast<GLint>(GPU_CMP_ALWAYS));
      glUniform1f(p.alpha_ref, static_cast<float>(s.render[GPU_RS_ALPHAREF] & 0xFF));
      p.seen[U_ALPHA] = versions_[U_ALPHA];
    }
  }

  // Everything a draw needs: OpenGL's own states, the program for the vertex format and states, its
  // uniforms, the texture and the vertex layout.
  bool Prepare(GLuint buffer, std::uint32_t offset, std::uint32_t stride) {
    std::uint32_t fvf = state_.fvf;
    if (!Gpu_FVF_Size(fvf)) return false;
    if (effect_) return Prepare_Effect(buffer, offset, stride);
    Bind_Target();
    if (raster_dirty_) Apply_Raster();
    if (sampler_dirty_) Apply_Sampler();
    if (lights_dirty_) Upload_Lights();

    bool rhw = (fvf & GPU_FVF_POSITION_MASK) == GPU_FVF_XYZRHW;
    std::uint32_t key = rhw ? static_cast<std::uint32_t>(KEY_RHW) : 0u;
    if (fvf & GPU_FVF_NORMAL) key |= KEY_NORMAL;
    if (fvf & GPU_FVF_DIFFUSE) key |= KEY_DIFFUSE;
    if (fvf & GPU_FVF_SPECULAR) key |= KEY_SPECULAR;
    if (fvf & GPU_FVF_TEXCOUNT_MASK) key |= KEY_UV;
    if (!rhw && state_.render[GPU_RS_LIGHTING]) key |= KEY_LIGHTING;
    // Fog needs a mode as well as the switch; only linear fog is drawn, by vertex depth.
    if (state_.render[GPU_RS_FOGENABLE] &&
        (state_.render[GPU_RS_FOGVERTEXMODE] != GPU_FOG_NONE || state_.render[GPU_RS_FOGTABLEMODE] != GPU_FOG_NONE))
      key |= KEY_FOG;
    if (state_.render[GPU_RS_SPECULARENABLE]) key |= KEY_SPECULAR_ENABLE;
    Fixed_Program *p = Program_For(key);
    if (!p) return false;
    if (p != current_program_) {
      glUseProgram(p->program);
      current_program_ = p;
    }

    GL_Texture *t = static_cast<GL_Texture *>(state_.texture[0]);
    if (t && t->Is_Target() && t == state_.render_target) t = nullptr; // never sample what is being drawn
    GLuint name = t ? t->Name() : 0;
    if (name != bound_texture_ || (t && t->bound_changed)) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, name);
      bound_texture_ = name;
      if (t) t->bound_changed = false;
    }
    Upload_Uniforms(*p);
    int has_texture = name ? 1 : 0;
    if (p->has_texture_value != has_texture) {
      glUniform1i(p->has_texture, has_texture);
      p->has_texture_value = has_texture;
    }

    glBindVertexArray(vao_);
    if (bound_layout_buffer_ != buffer || bound_layout_offset_ != offset || bound_layout_stride_ != stride ||
        bound_layout_fvf_ != fvf) {
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      std::uintptr_t at = offset;
      GLsizei s = static_cast<GLsizei>(stride);
      auto pointer = [](std::uintptr_t a) { return reinterpret_cast<const void *>(a); };
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, s, pointer(at));
      at += rhw ? 16 : 12;
      if (fvf & GPU_FVF_NORMAL) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, s, pointer(at));
        at += 12;
      } else {
        glDisableVertexAttribArray(1);
      }
      if (fvf & GPU_FVF_PSIZE) at += 4;
      // Direct3D colours are B, G, R, A bytes in memory.
      if (fvf & GPU_FVF_DIFFUSE_FLOAT4 && fvf & GPU_FVF_DIFFUSE) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, s, pointer(at));
        at += 16;
      } else if (fvf & GPU_FVF_DIFFUSE) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, pointer(at));
        at += 4;
      } else {
        glDisableVertexAttribArray(2);
      }
      if (fvf & GPU_FVF_SPECULAR) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, pointer(at));
        at += 4;
      } else {
        glDisableVertexAttribArray(3);
      }
      if (fvf & GPU_FVF_TEXCOUNT_MASK) {
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, s, pointer(at));
      } else {
        glDisableVertexAttribArray(4);
      }
      bound_layout_buffer_ = buffer;
      bound_layout_offset_ = offset;
      bound_layout_stride_ = stride;
      bound_layout_fvf_ = fvf;
    }
    return true;
  }

  // A draw through an effect: its program and texture, position and normal from the stream.
  bool Prepare_Effect(GLuint buffer, std::uint32_t offset, std::uint32_t stride) {
    std::uint32_t fvf = state_.fvf;
    if ((fvf & GPU_FVF_POSITION_MASK) != GPU_FVF_XYZ) return false;
    Bind_Target();
    if (raster_dirty_) Apply_Raster();
    effect_->Use(Drawing_To_Texture() ? -1.0f : 1.0f);
    current_program_ = nullptr;
    if (!effect_sampler_) {
      glGenSamplers(1, &effect_sampler_);
      glSamplerParameteri(effect_sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glSamplerParameteri(effect_sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
      glSamplerParameteri(effect_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glSamplerParameteri(effect_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    GL_Texture *t = static_cast<GL_Texture *>(effect_->Texture());
    if (t && t->Is_Target() && t == state_.render_target) t = nullptr;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t ? t->Name() : 0);
    glBindSampler(0, effect_sampler_);
    bound_texture_ = ~0u;
    sampler_dirty_ = true;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto pointer = [](std::uintptr_t a) { return reinterpret_cast<const void *>(a); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), pointer(offset));
    if (fvf & GPU_FVF_NORMAL) {
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), pointer(offset + 12u));
    } else {
      glDisableVertexAttribArray(1);
      glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
    }
    for (GLuint a = 2; a <= 4; ++a) glDisableVertexAttribArray(a);
    bound_layout_buffer_ = 0; // the fixed pipeline lays out its own attributes again
    return true;
  }

  GLuint Draw_Target() const { return direct_ ? 0 : msaa_fbo_ ? msaa_fbo_ : fbo_; }

  // The window itself is the back buffer when nothing comes between the picture and the screen: no
  // multisample resolve, no gamma ramp, no scaling to a window of another size.
  void Choose_Target() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    bool direct = window_has_depth_ && !msaa_fbo_ && !(ramp_set_ && fullscreen) &&
                  static_cast<std::uint32_t>(dw) == width_ && static_cast<std::uint32_t>(dh) == height_;
    if (direct == direct_) return;
    direct_ = direct;
    Forget_Target();
    if (!in_scene_) Bind_Target();
    Apply_Viewport_Rect(false);
  }

  bool Build_Targets(const Gpu_Present_Params &params) {
    width_ = params.back_buffer_width ? params.back_buffer_width : 1;
    height_ = params.back_buffer_height ? params.back_buffer_height : 1;
    format_ = params.back_buffer_format;
    SDL_GL_SetSwapInterval(params.presentation_interval == GPU_PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    glGenTextures(1, &colour_texture_);
    glBindTexture(GL_TEXTURE_2D, colour_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    bound_texture_ = ~0u;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_texture_, 0);

    std::uint32_t samples = Gpu_Samples_For(caps_, params.multisample_type, params.multisample_quality);
    GLenum depth_format = GL_DEPTH24_STENCIL8;
    if (samples) {
      glGenRenderbuffers(1, &msaa_colour_);
      glBindRenderbuffer(GL_RENDERBUFFER, msaa_colour_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), GL_RGBA8,
                                       static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
      glGenRenderbuffers(1, &depth_);
      glBindRenderbuffer(GL_RENDERBUFFER, depth_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), depth_format,
                                       static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
      glGenFramebuffers(1, &msaa_fbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_colour_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    } else {
      glGenRenderbuffers(1, &depth_);
      glBindRenderbuffer(GL_RENDERBUFFER, depth_);
      glRenderbufferStorage(GL_RENDERBUFFER, depth_format, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    state_.render_target = nullptr;
    direct_ = false;
    Choose_Target();
    Forget_Target();
    Bind_Target();
    Set_Viewport({0, 0, width_, height_, 0.0f, 1.0f});
    return ok && glGetError() == GL_NO_ERROR;
  }

  void Release_Targets() {
    Forget_Target();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (msaa_fbo_) glDeleteFramebuffers(1, &msaa_fbo_);
    if (colour_texture_) glDeleteTextures(1, &colour_texture_);
    if (msaa_colour_) glDeleteRenderbuffers(1, &msaa_colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = msaa_fbo_ = colour_texture_ = msaa_colour_ = depth_ = 0;
  }

  SDL_Window *window_;
  SDL_GLContext context_;
  Gpu_Caps caps_;
  GLuint fbo_ = 0, msaa_fbo_ = 0, colour_texture_ = 0, msaa_colour_ = 0, depth_ = 0;
  GLuint copy_program_ = 0, ramp_texture_ = 0, copy_vao_ = 0, vao_ = 0, white_texture_ = 0;
  GLuint up_buffer_ = 0, lights_ubo_ = 0, sampler_ = 0;
  GL_Effect *effect_ = nullptr;
  GLuint effect_sampler_ = 0;
  bool ramp_set_ = false, in_scene_ = false, direct_ = false, window_has_depth_ = false;
  std::uint32_t width_ = 0, height_ = 0;
  Gpu_Format format_ = GPU_FMT_X8R8G8B8;
  Gpu_Viewport viewport_;
  std::map<std::uint32_t, Fixed_Program> programs_;
  Fixed_Program *current_program_ = nullptr;
  std::uint32_t versions_[U_COUNT];
  bool raster_dirty_ = true, sampler_dirty_ = true, lights_dirty_ = true;
  int light_count_ = 0;
  GLuint bound_texture_ = ~0u, bound_fbo_ = ~0u;
  GLuint bound_layout_buffer_ = 0;
  std::uint32_t bound_layout_offset_ = 0, bound_layout_stride_ = 0, bound_layout_fvf_ = 0;
};

class GL_System : public Gpu_System {
public:
  bool Probe() {
    SDL_Window *w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) return false;
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
      SDL_DestroyWindow(w);
      return false;
    }
    const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    identifier_.description = renderer ? renderer : "OpenGL";
    identifier_.driver = version ? version : "";
    // Vendor and renderer only: a driver update is not new hardware.
    std::string id = std::string(vendor ? vendor : "") + "|" + identifier_.description;
    if (sodium_init() >= 0)
      crypto_generichash(identifier_.device_identifier, sizeof identifier_.device_identifier,
                         reinterpret_cast<const unsigned char *>(id.data()), id.size(), nullptr, 0);
    GLint max_texture = 0, max_samples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    caps_.max_texture_width = caps_.max_texture_height = static_cast<std::uint32_t>(max_texture);
    caps_.max_multisample = static_cast<std::uint32_t>(max_samples > 16 ? 16 : max_samples);
    for (Gpu_Format f : {GPU_FMT_A8R8G8B8, GPU_FMT_X8R8G8B8, GPU_FMT_A2R10G10B10, GPU_FMT_R5G6B5, GPU_FMT_A1R5G5B5,
                         GPU_FMT_X1R5G5B5, GPU_FMT_D16, GPU_FMT_D24X8, GPU_FMT_D24S8, GPU_FMT_D32})
      sample_counts_[f] = Format_Sample_Counts(Renderbuffer_Format(f), max_samples);
    // The device draws into an RGBA8 target whatever the back buffer's format.
    const std::vector<std::uint32_t> &colour = sample_counts_[GPU_FMT_A8R8G8B8];
    caps_.sample_count_number = 0;
    for (std::uint32_t n : colour)
      if (caps_.sample_count_number < 16) caps_.sample_counts[caps_.sample_count_number++] = n;
    caps_.max_active_lights = 8; // what a typical fixed-function device offered; the lights rely on it
    caps_.dxt_textures = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    return true;
  }
  std::uint32_t Get_Adapter_Count() override { return 1; }
  bool Get_Adapter_Identifier(std::uint32_t adapter, Gpu_Adapter_Identifier &out) override {
    if (adapter != 0) return false;
    out = identifier_;
    return true;
  }
  bool Get_Adapter_Display_Mode(std::uint32_t adapter, Gpu_Display_Mode &out) override {
    SDL_DisplayMode m;
    if (adapter != 0 || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    out = {static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h), static_cast<std::uint32_t>(m.refresh_rate),
           GPU_FMT_X8R8G8B8};
    return true;
  }
  std::vector<Gpu_Display_Mode> Get_Adapter_Modes(std::uint32_t adapter, Gpu_Format format) override {
    std::vector<Gpu_Display_Mode> out;
    // Full screen uses the desktop mode, so that is the one mode offered.
    Gpu_Display_Mode desktop;
    if (format == GPU_FMT_X8R8G8B8 && Get_Adapter_Display_Mode(adapter, desktop)) out.push_back(desktop);
    return out;
  }
  bool Get_Device_Caps(std::uint32_t adapter, Gpu_Device_Type type, Gpu_Caps &out) override {
    if (adapter != 0 || type != GPU_DEVTYPE_HAL) return false;
    out = caps_;
    return true;
  }
  bool Check_Format_Multisample(std::uint32_t adapter, Gpu_Format format, bool, std::uint32_t type,
                                std::uint32_t *quality_levels) override {
    if (quality_levels) *quality_levels = 0;
    auto found = sample_counts_.find(format);
    if (adapter != 0 || found == sample_counts_.end()) return false;
    return Gpu_Multisample_Levels(found->second.data(), static_cast<std::uint32_t>(found->second.size()), type,
                                  quality_levels);
  }
  Gpu_Device *Create_Device(std::uint32_t adapter, Gpu_Device_Type type, Win_Window *window, std::uint32_t,
                            const Gpu_Present_Params &params, GPU_RESULT *result) override {
    if (result) *result = GPU_E_FAIL;
    if (adapter != 0 || type != GPU_DEVTYPE_HAL || !window) return nullptr;
    SDL_GLContext c = SDL_GL_CreateContext(window->sdl);
    if (!c) return nullptr;
    GL_Device *d = new GL_Device(window->sdl, c, caps_);
    if (!d->Start(params)) {
      delete d;
      if (result) *result = GPU_E_OUTOFVIDEOMEMORY;
      return nullptr;
    }
    if (result) *result = GPU_OK;
    return d;
  }

private:
  Gpu_Adapter_Identifier identifier_;
  Gpu_Caps caps_;

private:
  std::map<Gpu_Format, std::vector<std::uint32_t>> sample_counts_;
};

} // namespace

Gpu_System *Gpu_Create_GL_System() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  GL_System *s = new GL_System;
  if (!s->Probe()) {
    delete s;
    return nullptr;
  }
  return s;
}
