// Where the OpenGL device draws: the window itself when nothing comes between the picture and the
// screen, otherwise its own framebuffer, copied to the window at Present, so back-buffer size and
// multisampling change with a Reset alone, and the full-screen gamma ramp is applied in the copy
// instead of to the whole display. Texture render targets and reading pictures back live here too.
#include "platform/gpu_gl_internal.h"

#include <algorithm>
#include <cstdlib>

namespace gpu_gl {

GPU_RESULT GL_Device::Present() {
  GPU_RESULT result = Show_Frame();
  Park_Target();
  return result;
}

// The window may grow at any moment before the next frame's first draw, which checks its size again; till
// then nothing may reach the window's buffers, since even a texture upload can make the driver size them.
void GL_Device::Park_Target() {
  glBindFramebuffer(GL_FRAMEBUFFER, Parking_Fbo());
  bound_fbo_ = parking_fbo_;
  window_checked_ = false;
}

GLuint GL_Device::Parking_Fbo() {
  if (!parking_fbo_) glGenFramebuffers(1, &parking_fbo_);
  return parking_fbo_;
}

GPU_RESULT GL_Device::Show_Frame() {
  // The resolve waits for the frame to be drawn, long enough for the window to grow meanwhile: the window's
  // size is asked after it, just before the copy sizes the window's buffers.
  if (!direct_) Resolve();
  // A window larger than the renderer can draw has no buffers the driver could make (a software one
  // crashes trying): the frame stays off screen until the window is brought back to a size it can draw.
  const bool fits = Claim_Window();
  if (fits == window_withheld_) {
    window_withheld_ = !fits;
    if (window_withheld_)
      SDL_LogWarn(SDL_LOG_CATEGORY_RENDER,
                  "the window is larger than %u x %u: frames are not shown until it is smaller", max_target_,
                  max_target_);
  }
  if (!fits) {
    presented_direct_ = false;
    Forget_Target();
    raster_dirty_ = true;
    Choose_Target();
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
  }
  presented_direct_ = direct_;
  if (direct_) {
    // A software rasteriser pays a full-screen pass for the copy: skip it when it would change nothing.
    SDL_GL_SwapWindow(window_);
    Choose_Target();
    return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
  }
  Draw_Copy();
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

// The off-screen picture onto the window, through the gamma ramp in full screen.
void GL_Device::Draw_Copy() {
  int dw = 0, dh = 0;
  Win_Sdl_Drawable_Size_Now(window_, dw, dh);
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
}

GPU_RESULT GL_Device::Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) {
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
  for (int i = 0; i < 256 * 3 && !ramp_set_; ++i)
    ramp_set_ = std::abs(int{rgb[i]} - i / 3) > 1;
  bound_texture_ = ~0u;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Render_Target(Gpu_Texture *target) {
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

bool GL_Device::Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) {
  // The last picture went to the window straight, or the copy that made it is gone: the window's front buffer
  // holds it (a single-buffered surface has only the one).
  if (presented_direct_ || !fbo_) {
    if (!Claim_Window()) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0); // the read buffer is chosen for the window's framebuffer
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

bool GL_Device::Read_Render_Target(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) {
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

bool GL_Device::Read(GLuint fbo, std::uint32_t w, std::uint32_t h, bool flip, std::vector<std::uint8_t> &bgra,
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

void GL_Device::Resolve() {
  // Multisampling resolves into the single-sample picture that is copied and read back.
  if (!msaa_fbo_) return;
  Forget_Target();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, static_cast<GLint>(width_), static_cast<GLint>(height_), 0, 0, static_cast<GLint>(width_),
                    static_cast<GLint>(height_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Every draw asks for its target; binding only on a change keeps the driver from revalidating.
void GL_Device::Bind_Target() {
  GL_Texture *t = static_cast<GL_Texture *>(state_.render_target);
  GLuint target = t ? t->Framebuffer() : Draw_Target();
  if (target == bound_fbo_ && (target != 0 || window_checked_)) return;
  // The first draw into the window after a Present sizes its buffers to the window as it is then, even when
  // the window was bound long before: one that has grown beyond what the renderer can draw since gets the
  // off-screen picture instead (Present then shows nothing until the window is brought back). Once sized,
  // the buffers keep their size till the next Present, whatever the window does meanwhile.
  if (target == 0 && !window_checked_) {
    window_checked_ = true;
    if (!Claim_Window()) {
      if (fbo_ || Build_Offscreen()) {
        direct_ = false;
        target = Draw_Target();
      } else {
        // Nothing can be drawn this frame: the draws go to the empty framebuffer, not to the window.
        target = Parking_Fbo();
      }
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  bound_fbo_ = target;
}

std::uint32_t GL_Device::Target_Height() const {
  GL_Texture *t = static_cast<GL_Texture *>(state_.render_target);
  return t ? t->Level_Desc(0).height : height_;
}

void GL_Device::Apply_Viewport_Rect(bool scissor) {
  const Gpu_Viewport &v = viewport_;
  // Direct3D puts y = 0 at the top; the back buffer's rows start at the bottom. A texture target
  // is drawn upside down instead, so its rows keep Direct3D's order.
  GLint y = Drawing_To_Texture() ? static_cast<GLint>(v.y)
                                 : static_cast<GLint>(Target_Height()) - static_cast<GLint>(v.y + v.height);
  if (scissor)
    glScissor(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
  else
    glViewport(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
}

// The window itself is the back buffer when nothing comes between the picture and the screen: no
// multisample resolve, no gamma ramp, no scaling to a window of another size.
bool GL_Device::Wants_Direct() const {
  int dw = 0, dh = 0;
  Win_Sdl_Drawable_Size_Now(window_, dw, dh);
  bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  return window_has_depth_ && !samples_ && !(ramp_set_ && fullscreen) && static_cast<std::uint32_t>(dw) == width_ &&
         static_cast<std::uint32_t>(dh) == height_;
}

bool GL_Device::Window_Fits() const {
  int dw = 0, dh = 0;
  Win_Sdl_Drawable_Size_Now(window_, dw, dh);
  return max_target_ == 0 ||
         (static_cast<std::uint32_t>(dw) <= max_target_ && static_cast<std::uint32_t>(dh) <= max_target_);
}

// Binds the window's framebuffer with its buffers sized to the window as it is, when the renderer can draw
// that size; otherwise binds nothing new and says no. The driver sizes the buffers on its own round trip
// to the X server, at the first draw after a swap: a resize from another client landing between our
// question and the driver's gives it buffers larger than it can make, and a software rasteriser then
// writes outside them. So every other client is held back from our question until the driver has sized
// them, which a clear of nothing makes it do at once: two round trips a frame, not the frame's drawing.
bool GL_Device::Claim_Window() {
  Win_Sdl_Hold_Display(window_, true);
  const bool fits = Window_Fits();
  if (fits) {
    Forget_Target();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    raster_dirty_ = true; // the colour mask
  }
  Win_Sdl_Hold_Display(window_, false);
  return fits;
}

// The off-screen picture exists only while something stands between it and the window: a software
// rasteriser pays for every full-screen pass, and the memory is the size of the window again.
void GL_Device::Choose_Target() {
  bool direct = Wants_Direct() || offscreen_failed_;
  if (direct == direct_ && (direct || fbo_)) return;
  if (direct) {
    Release_Targets();
  } else if (!fbo_ && !Build_Offscreen()) {
    // Without its own picture the device still draws, straight into the window, only without the ramp or
    // the scaling.
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "off-screen picture of %ux%u could not be made", width_, height_);
    Release_Targets();
    offscreen_failed_ = true; // once a Reset, not every frame
    direct = true;
  }
  direct_ = direct;
  Forget_Target();
  if (!in_scene_) Bind_Target();
  Apply_Viewport_Rect(false);
}

bool GL_Device::Build_Offscreen() {
  GLsizei w = static_cast<GLsizei>(width_), h = static_cast<GLsizei>(height_);
  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &colour_texture_);
  glBindTexture(GL_TEXTURE_2D, colour_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  bound_texture_ = ~0u;
  Forget_Target();
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_texture_, 0);
  const GLenum depth_format = GL_DEPTH24_STENCIL8;
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  if (samples_) {
    GLsizei n = static_cast<GLsizei>(samples_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, depth_format, w, h);
    glGenRenderbuffers(1, &msaa_colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaa_colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, w, h);
    glGenFramebuffers(1, &msaa_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_colour_);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, depth_format, w, h);
  }
  // The depth and stencil go with whichever framebuffer is drawn into.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  return ok && glGetError() == GL_NO_ERROR;
}

bool GL_Device::Build_Targets(const Gpu_Present_Params &params) {
  if (!max_target_) {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    GLint side = std::min({texture, renderbuffer, viewport[0], viewport[1]});
    max_target_ = side > 0 ? static_cast<std::uint32_t>(side) : 4096u;
  }
  // A window larger than the renderer can draw gets the largest picture it can, scaled to the window.
  width_ = std::clamp(params.back_buffer_width, 1u, max_target_);
  height_ = std::clamp(params.back_buffer_height, 1u, max_target_);
  format_ = params.back_buffer_format;
  samples_ = Gpu_Samples_For(caps_, params.multisample_type, params.multisample_quality);
  SDL_GL_SetSwapInterval(params.presentation_interval == GPU_PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  state_.render_target = nullptr;
  offscreen_failed_ = false;
  direct_ = Wants_Direct();
  bool ok = direct_ || Build_Offscreen();
  presented_direct_ = direct_;
  Forget_Target();
  Bind_Target();
  Set_Viewport({0, 0, width_, height_, 0.0f, 1.0f});
  Park_Target();
  return ok && glGetError() == GL_NO_ERROR;
}

void GL_Device::Release_Targets() {
  Forget_Target();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (msaa_fbo_) glDeleteFramebuffers(1, &msaa_fbo_);
  if (colour_texture_) glDeleteTextures(1, &colour_texture_);
  if (msaa_colour_) glDeleteRenderbuffers(1, &msaa_colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = msaa_fbo_ = colour_texture_ = msaa_colour_ = depth_ = 0;
}

} // namespace gpu_gl
