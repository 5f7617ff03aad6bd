// The OpenGL 3.3 core device. It draws into its own framebuffer and copies that to the window at
// Present, so back-buffer size, format and multisampling change with a Reset alone, and the
// full-screen gamma ramp is applied in the copy instead of to the whole display.
#include "platform/gpu.h"

#include "platform/window_sdl.h"

#include <epoxy/gl.h>
#include <sodium.h>

#include <cstring>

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

std::uint32_t Samples_Of(std::uint32_t multisample_type) {
  return multisample_type >= 2 && multisample_type <= 16 ? multisample_type : 0;
}

class GL_Device : public Gpu_Device {
public:
  GL_Device(SDL_Window *window, SDL_GLContext context, const Gpu_Caps &caps)
      : window_(window), context_(context), caps_(caps) {
    std::memset(render_states_, 0, sizeof render_states_);
  }
  ~GL_Device() override {
    SDL_GL_MakeCurrent(window_, context_);
    Release_Targets();
    if (copy_program_) glDeleteProgram(copy_program_);
    if (ramp_texture_) glDeleteTextures(1, &ramp_texture_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    SDL_GL_DeleteContext(context_);
  }

  bool Start(const Gpu_Present_Params &params) {
    copy_program_ = Link(kCopyVertex, kCopyFragment);
    if (!copy_program_) return false;
    glGenVertexArrays(1, &vao_);
    glGenTextures(1, &ramp_texture_);
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return Build_Targets(params);
  }

  GPU_RESULT Test_Cooperative_Level() override { return GPU_OK; } // OpenGL never loses its device
  GPU_RESULT Reset(const Gpu_Present_Params &params) override {
    SDL_GL_MakeCurrent(window_, context_);
    Release_Targets();
    return Build_Targets(params) ? GPU_OK : GPU_E_OUTOFVIDEOMEMORY;
  }
  GPU_RESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override {
    glBindFramebuffer(GL_FRAMEBUFFER, Draw_Target());
    GLbitfield mask = 0;
    if (flags & GPU_CLEAR_TARGET) {
      glClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f, (colour & 255) / 255.0f,
                   ((colour >> 24) & 255) / 255.0f);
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
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
  }
  GPU_RESULT Begin_Scene() override {
    if (in_scene_) return GPU_E_INVALIDCALL;
    in_scene_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, Draw_Target());
    return GPU_OK;
  }
  GPU_RESULT End_Scene() override {
    if (!in_scene_) return GPU_E_INVALIDCALL;
    in_scene_ = false;
    return GPU_OK;
  }
  GPU_RESULT Present() override {
    // Resolve multisampling into the single-sample picture that is copied and read back.
    if (msaa_fbo_) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
      glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(copy_program_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_texture_);
    glUniform1i(glGetUniformLocation(copy_program_, "picture"), 0);
    glUniform1i(glGetUniformLocation(copy_program_, "ramp"), 1);
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    glUniform1i(glGetUniformLocation(copy_program_, "use_ramp"), ramp_set_ && fullscreen ? 1 : 0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    SDL_GL_SwapWindow(window_);
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
  }
  GPU_RESULT Set_Viewport(const Gpu_Viewport &v) override {
    viewport_ = v;
    // Direct3D puts y = 0 at the top; our framebuffer's rows start at the bottom.
    glViewport(static_cast<GLint>(v.x), static_cast<GLint>(height_ - v.y - v.height), static_cast<GLsizei>(v.width),
               static_cast<GLsizei>(v.height));
    glDepthRange(v.min_z, v.max_z);
    return GPU_OK;
  }
  GPU_RESULT Get_Viewport(Gpu_Viewport &v) override {
    v = viewport_;
    return GPU_OK;
  }
  GPU_RESULT Set_Render_State(Gpu_Render_State state, std::uint32_t value) override {
    if (state >= GPU_RS_COUNT) return GPU_E_INVALIDCALL;
    render_states_[state] = value;
    return GPU_OK;
  }
  GPU_RESULT Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t) override {
    return stage < 8 && state < GPU_TSS_COUNT ? GPU_OK : GPU_E_INVALIDCALL;
  }
  GPU_RESULT Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t) override {
    return sampler < 8 && state < GPU_SAMP_COUNT ? GPU_OK : GPU_E_INVALIDCALL;
  }
  GPU_RESULT Set_Transform(Gpu_Transform_Type, const Gpu_Matrix &) override { return GPU_OK; }
  GPU_RESULT Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) override {
    std::uint8_t rgb[256 * 3];
    for (int i = 0; i < 256; ++i) {
      rgb[i * 3 + 0] = static_cast<std::uint8_t>(ramp.red[i] >> 8);
      rgb[i * 3 + 1] = static_cast<std::uint8_t>(ramp.green[i] >> 8);
      rgb[i * 3 + 2] = static_cast<std::uint8_t>(ramp.blue[i] >> 8);
    }
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    ramp_set_ = true;
    return GPU_OK;
  }
  const Gpu_Caps &Get_Caps() const override { return caps_; }
  Gpu_Surface_Desc Get_Back_Buffer_Desc() const override { return {format_, width_, height_}; }
  bool Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override {
    width = width_;
    height = height_;
    bgra.resize(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(bgra.size());
    glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA, GL_UNSIGNED_BYTE,
                 rows.data());
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memcpy(&bgra[y * stride], &rows[(height_ - 1 - y) * stride], stride);
    return glGetError() == GL_NO_ERROR;
  }
  std::uint32_t Get_Render_State(Gpu_Render_State state) const override {
    return state < GPU_RS_COUNT ? render_states_[state] : 0;
  }

private:
  GLuint Draw_Target() const { return msaa_fbo_ ? msaa_fbo_ : fbo_; }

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
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_texture_, 0);

    std::uint32_t samples = Samples_Of(params.multisample_type);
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
    glBindFramebuffer(GL_FRAMEBUFFER, Draw_Target());
    Set_Viewport({0, 0, width_, height_, 0.0f, 1.0f});
    return ok && glGetError() == GL_NO_ERROR;
  }

  void Release_Targets() {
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
  GLuint copy_program_ = 0, ramp_texture_ = 0, vao_ = 0;
  bool ramp_set_ = false, in_scene_ = false;
  std::uint32_t width_ = 0, height_ = 0;
  Gpu_Format format_ = GPU_FMT_X8R8G8B8;
  Gpu_Viewport viewport_;
  std::uint32_t render_states_[GPU_RS_COUNT];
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
    caps_.max_active_lights = 8; // what a typical fixed-function device offered; the lights rely on it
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
  bool Check_Format_Multisample(std::uint32_t, Gpu_Format, bool, std::uint32_t samples) override {
    return samples <= caps_.max_multisample;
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
