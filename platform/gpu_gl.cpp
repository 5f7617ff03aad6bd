// The OpenGL 3.3 core system: probing the driver once for what it offers, and making the device
// (platform/gpu_gl_device.cpp and its neighbours, sharing platform/gpu_gl_internal.h).
#include "platform/gpu_gl_internal.h"
#include "platform/window.h"

#include <map>
#include <string>

namespace gpu_gl {
namespace {

// The renderbuffer format a surface format is drawn in; 0 for one OpenGL has no match for.
GLenum Renderbuffer_Format(Gpu_Format format) {
  switch (format) {
  case GPU_FMT_A8R8G8B8: return GL_RGBA8;
  case GPU_FMT_X8R8G8B8: return GL_RGB8;
  case GPU_FMT_A2R10G10B10: return GL_RGB10_A2;
  case GPU_FMT_R5G6B5: return GL_RGB565;
  case GPU_FMT_A1R5G5B5:
  // Both 15-bit formats share this one; the X1 kind simply gains an alpha bit it does not ask for.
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
  // No matching format means no counts, so multisampling is refused for it further on.
  if (!format) return counts;
  // glGetInternalformativ is core only from OpenGL 4.2; below that the extension has to be there
  // before it may be called.
  if (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_internalformat_query")) {
    GLint number = 0;
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &number);
    // A count of 0, or one too large to be believed, falls through to the general rule at the end.
    if (number > 0 && number <= 64) {
      std::vector<GLint> given(static_cast<std::size_t>(number));
      glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, number, given.data());
      // Putting each count in front turns the driver's order round: 8, 4, 2 becomes 2, 4, 8. A
      // count of 1 or above 16 is dropped.
      for (GLint n : given)
        if (n >= 2 && n <= 16) counts.insert(counts.begin(), static_cast<std::uint32_t>(n)); // given most first
      // OpenGL can hold several error flags, each until it is read, so the loop goes on until none
      // is left for a later check to trip over.
      while (glGetError() != GL_NO_ERROR) {
      }
      return counts;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  // With a largest count of 4 this gives 2, 3, 4; with 0 or 1 the list stays empty.
  for (GLint n = 2; n <= max_samples && n <= 16; ++n)
    counts.push_back(static_cast<std::uint32_t>(n));
  return counts;
}

// Answers for a single adapter, number 0. Probe must succeed first: it fills the fields once, and
// the queries then read them without needing a context.
class GL_System : public Gpu_System {
public:
  // OpenGL answers questions only with a current context, so a hidden window is made for the
  // asking. Window and context are both gone again on every way out.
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
    // Both identities are worked out from the description, which therefore has to be filled in
    // first.
    Gpu_Hardware_Identity(vendor ? vendor : "", identifier_.description, identifier_.device_identifier);
    Gpu_Earlier_Hardware_Identity(vendor ? vendor : "", identifier_.description,
                                  identifier_.earlier_device_identifier);
    GLint max_texture = 0, max_samples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    caps_.max_texture_width = caps_.max_texture_height = static_cast<std::uint32_t>(max_texture);
    // Held to 16 to agree with the range Format_Sample_Counts keeps; a driver offering 32 is
    // reported as 16.
    caps_.max_multisample = static_cast<std::uint32_t>(max_samples > 16 ? 16 : max_samples);
    // Formats outside this list get no entry in the map, and Check_Format_Multisample refuses
    // them.
    for (Gpu_Format f : {GPU_FMT_A8R8G8B8, GPU_FMT_X8R8G8B8, GPU_FMT_A2R10G10B10, GPU_FMT_R5G6B5, GPU_FMT_A1R5G5B5,
                         GPU_FMT_X1R5G5B5, GPU_FMT_D16, GPU_FMT_D24X8, GPU_FMT_D24S8, GPU_FMT_D32})
      sample_counts_[f] = Format_Sample_Counts(Renderbuffer_Format(f), max_samples);
    // The device draws into an RGBA8 target whatever the back buffer's format.
    const std::vector<std::uint32_t> &colour = sample_counts_[GPU_FMT_A8R8G8B8];
    // The number doubles as the index of the next free slot, so it starts from 0 and stops at 16.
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
    // SDL returns 0 for success. Display 0 is asked, whichever display the window is on.
    if (adapter != 0 || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    out = {static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h), static_cast<std::uint32_t>(m.refresh_rate),
           GPU_FMT_X8R8G8B8};
    return true;
  }
  std::vector<Gpu_Display_Mode> Get_Adapter_Modes(std::uint32_t adapter, Gpu_Format format) override {
    std::vector<Gpu_Display_Mode> out;
    // Full screen uses the desktop mode, so that is the one mode offered.
    Gpu_Display_Mode desktop;
    // Any other format, another adapter or a failed SDL query leaves the list empty.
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
    // Cleared before the checks, so a refused call still leaves a defined value behind.
    if (quality_levels) *quality_levels = 0;
    auto found = sample_counts_.find(format);
    if (adapter != 0 || found == sample_counts_.end()) return false;
    return Gpu_Multisample_Levels(found->second.data(), static_cast<std::uint32_t>(found->second.size()), type,
                                  quality_levels);
  }
  Gpu_Device *Create_Device(std::uint32_t adapter, Gpu_Device_Type type, Win_Window *window, std::uint32_t,
                            const Gpu_Present_Params &params, GPU_RESULT *result) override {
    // Failure is written first, so the early returns need not set it; the later steps replace it
    // with something more exact.
    if (result) *result = GPU_E_FAIL;
    if (adapter != 0 || type != GPU_DEVTYPE_HAL || !window) return nullptr;
    // SDL also makes the new context current, which the OpenGL calls in Start depend on.
    SDL_GLContext c = SDL_GL_CreateContext(window->sdl);
    if (!c) return nullptr;
    // From here the device owns the context: its destructor deletes it, so a failed Start needs
    // only the delete below.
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
} // namespace gpu_gl

Gpu_System *Gpu_Create_GL_System() {
  if (!Win_Init()) return nullptr; // no OpenGL without a window system to draw for
  // SDL reads these attributes when a window or context is created, so they must be set before
  // Probe. The contexts of Create_Device are made under them too.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  gpu_gl::GL_System *s = new gpu_gl::GL_System;
  // Without a working 3.3 core context there is no system at all, and the caller gets null.
  if (!s->Probe()) {
    delete s;
    return nullptr;
  }
  return s;
}
