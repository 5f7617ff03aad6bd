// Buffers and textures of the OpenGL device: the driver holds their contents; a lock copies out what
// it needs and the unlock sends it back.
#include "platform/gpu_gl_internal.h"
#include "platform/os.h"

namespace gpu_gl {

// Turns a lock-and-unlock way of filling vertex, index and texture memory into OpenGL uploads. The
// device's create calls check sizes and formats, then build an object whose constructor gives the
// driver storage at once. A lock hands out main memory, read back from the driver when older
// contents are needed and no copy is held, and the matching unlock uploads it. Dynamic buffers may
// keep that copy between locks, while static buffers and texture levels drop it. These calls
// change GL bindings, so the device's record of the bound texture has to be invalidated after
// them.
GL_Buffer::GL_Buffer(GLenum target, std::uint32_t length, bool dynamic)
    : target_(target), length_(length), dynamic_(dynamic) {
  glGenBuffers(1, &name_);
  glBindBuffer(target_, name_);
  // The zeros it starts as are the driver's alone; a first lock makes its copy from zeros again.
  const std::vector<std::uint8_t> zeros(length);
  glBufferData(target_, length, zeros.data(), dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

// A size of 0 means everything from the offset on: with 100 bytes and offset 40 it becomes 60, and
// asking for 61 is refused. Testing the offset first keeps length_ - offset from wrapping below
// zero.
GPU_RESULT GL_Buffer::Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags) {
  if (!data || offset > length_) return GPU_E_INVALIDCALL;
  if (size == 0) size = length_ - offset;
  if (size > length_ - offset) return GPU_E_INVALIDCALL;
  lock_offset_ = offset;
  lock_size_ = size;
  // Discard is honoured on dynamic buffers only; a static buffer locked with the flag takes the
  // whole-copy path below.
  in_range_ = dynamic_ && (flags & GPU_LOCK_DISCARD) != 0;
  if (in_range_) {
    // What the buffer held is given up: the whole copy would only double what the driver holds.
    std::vector<std::uint8_t>().swap(bytes_);
    // The scratch memory only grows, so it can still hold bytes of an earlier lock. Unlock sends
    // the full locked size, so the caller must write all of it.
    if (range_.size() < size) range_.resize(size);
    *data = range_.data();
    return GPU_OK;
  }
  // A dynamic buffer keeps its copy after a plain lock, so the next one skips the read-back. The
  // copy is missing after a discard or a static buffer's unlock, and must then be fetched or the
  // bytes outside the new writes would be lost to later locks.
  if (bytes_.size() != length_) {
    bytes_.assign(length_, 0);
    if (!fresh_) {
      // The copy-read target leaves the array binding and the vertex array's element binding as
      // they were.
      glBindBuffer(GL_COPY_READ_BUFFER, name_);
      glGetBufferSubData(GL_COPY_READ_BUFFER, 0, length_, bytes_.data());
    }
  }
  *data = bytes_.data() + offset;
  return GPU_OK;
}

GPU_RESULT GL_Buffer::Unlock(GLuint vao) {
  // Also covers a second Unlock and a lock of nothing at the very end of the buffer.
  if (lock_size_ == 0) return GPU_OK;
  // Element buffers belong to the vertex array object: bind it so the upload does not disturb another.
  if (target_ == GL_ELEMENT_ARRAY_BUFFER) glBindVertexArray(vao);
  glBindBuffer(target_, name_);
  // The scratch memory begins at the locked offset, the whole copy at byte 0. For a lock at 64,
  // the upload starts from range_[0] in one case and bytes_[64] in the other.
  glBufferSubData(target_, lock_offset_, lock_size_, in_range_ ? range_.data() : bytes_.data() + lock_offset_);
  lock_size_ = 0;
  fresh_ = false;
  if (!dynamic_) std::vector<std::uint8_t>().swap(bytes_);
  return GPU_OK;
}

GL_Texture::GL_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, bool target, Gpu_Format format)
    : format_(format), target_(target) {
  glGenTextures(1, &name_);
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // Sampling stops at the last level made, so a chain shorter than the full one is still complete.
  // The level count must be at least 1 here, which Create_Texture sees to.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  if (format == GPU_FMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  // The single channel is stored as red; the swizzle makes shaders read it as alpha with black
  // colour.
  if (format == GPU_FMT_A8) {
    GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  // Every level starts black. The driver holds the pixels: a level is copied out only while locked.
  std::vector<std::uint8_t> zeros;
  for (std::uint32_t i = 0; i < levels; ++i) {
    // Each side halves until it reaches 1 and stays there: 8x2 goes to 4x1, 2x1 and 1x1.
    std::uint32_t w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
    sizes_.push_back({format, w, h});
    std::size_t bytes = static_cast<std::size_t>(Gpu_Level_Pitch(format, w)) * Gpu_Level_Rows(format, h);
    // Targets get no entries in levels_ or sent_, and that is what makes Lock_Rect and Unlock_Rect
    // refuse them.
    if (!target) levels_.emplace_back();
    if (!target) sent_.push_back(false);
    if (!target && zeros.size() < bytes) zeros.resize(bytes, 0);
    Upload(i, target ? nullptr : zeros.data());
  }
}

GL_Texture::~GL_Texture() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  glDeleteTextures(1, &name_);
}

// A level with pixels in levels_ counts as locked. Locking it again returns the same memory
// without a read-back, keeping what was already written.
GPU_RESULT GL_Texture::Lock_Rect(std::uint32_t level, Gpu_Locked_Rect &out, std::uint32_t) {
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
    // With GL's default alignment of 4, a 5-byte A8 row would be written as 8 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint l = static_cast<GLint>(level);
    if (Is_DXT(format_))
      glGetCompressedTexImage(GL_TEXTURE_2D, l, pixels.data());
    else if (format_ == GPU_FMT_A8)
      glGetTexImage(GL_TEXTURE_2D, l, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    else
      glGetTexImage(GL_TEXTURE_2D, l, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    bound_changed = true;
  }
  out.bits = pixels.data();
  return GPU_OK;
}

GPU_RESULT GL_Texture::Unlock_Rect(std::uint32_t level) {
  if (level >= levels_.size()) return GPU_E_INVALIDCALL;
  if (levels_[level].empty()) return GPU_OK; // not locked: nothing to send
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name_);
  Upload(level, levels_[level].data());
  // Freeing the pixels also marks the level as unlocked; sent_ then tells the next lock to read
  // the level back instead of starting from zeros.
  std::vector<std::uint8_t>().swap(levels_[level]);
  sent_[level] = true;
  bound_changed = true;
  return GPU_OK;
}

// Made on first use and kept. Making it changes the framebuffer binding, so Set_Render_Target
// forgets its bound target afterwards; it also refuses a texture for which this returns 0.
GLuint GL_Texture::Framebuffer() {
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

// The texture must already be bound on the active unit. Null data allocates the level without
// filling it, as for render targets.
void GL_Texture::Upload(std::uint32_t level, const void *data) {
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
    // GL rejects any other byte count than whole 4x4 blocks give: a 10x6 DXT1 level is 3 by 2
    // blocks of 8 bytes, 48 in all.
    GLsizei bytes = static_cast<GLsizei>(Gpu_Level_Pitch(format_, sizes_[level].width) *
                                         Gpu_Level_Rows(format_, sizes_[level].height));
    glCompressedTexImage2D(GL_TEXTURE_2D, l, internal, w, h, 0, bytes, data);
    break;
  }
  case GPU_FMT_A8: glTexImage2D(GL_TEXTURE_2D, l, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, data); break;
  default: glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, data); break;
  }
}

GPU_RESULT GL_Device::Create_Vertex_Buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                           Gpu_Vertex_Buffer **out) {
  if (!out || length == 0) return GPU_E_INVALIDCALL;
  if (!programs_warmed_) Warm_Programs(); // the first buffer is the models' loading, after the first picture
  *out = new GL_Vertex_Buffer(length, usage, fvf, vao_);
  return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_OUTOFVIDEOMEMORY;
}

GPU_RESULT GL_Device::Create_Index_Buffer(std::uint32_t length, std::uint32_t usage, Gpu_Index_Buffer **out) {
  if (!out || length == 0) return GPU_E_INVALIDCALL;
  // The element buffer binding is part of the vertex array, so the constructor's bind must land in
  // the device's own.
  glBindVertexArray(vao_);
  *out = new GL_Index_Buffer(length, usage, vao_);
  return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_OUTOFVIDEOMEMORY;
}

GPU_RESULT GL_Device::Create_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                     std::uint32_t usage, Gpu_Format format, Gpu_Texture **out) {
  if (!out || width == 0 || height == 0) return GPU_E_INVALIDCALL;
  if (width > caps_.max_texture_width || height > caps_.max_texture_height) return GPU_E_INVALIDCALL;
  bool target = (usage & GPU_USAGE_RENDERTARGET) != 0;
  bool supported = format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_X8R8G8B8 || (!target && format == GPU_FMT_A8) ||
                   (!target && Is_DXT(format) && caps_.dxt_textures);
  if (!supported) return GPU_E_INVALIDCALL;
  std::uint32_t chain = Gpu_Full_Chain(width, height);
  // With a full chain of 9, asking for 12 or 0 gives 9 and asking for 3 gives 3; a target always
  // gets 1.
  if (target || levels > chain) levels = target ? 1 : chain;
  if (levels == 0) levels = chain;
  glActiveTexture(GL_TEXTURE0);
  GL_Texture *t = new GL_Texture(width, height, levels, target, format);
  // The constructor bound the new texture on unit 0, so the remembered name no longer holds, even
  // if creation fails below.
  bound_texture_ = ~0u;
  if (glGetError() != GL_NO_ERROR) {
    delete t;
    return GPU_E_OUTOFVIDEOMEMORY;
  }
  *out = t;
  return GPU_OK;
}

std::uint64_t GL_Device::Get_Available_Texture_Mem() const {
  // Only two vendors' extensions answer; a software or shared-memory driver keeps its textures in main memory.
  GLint kilobytes[4] = {};
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    glGetIntegerv(0x9049, kilobytes); // current available video memory
    // Kilobytes to bytes, widened first: 2097152 shifted by 10 is 2^31, too large for a GLint.
    return static_cast<std::uint64_t>(kilobytes[0]) << 10;
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    // This query writes four integers, hence the array; the first is the total free.
    glGetIntegerv(0x87FC, kilobytes); // free texture memory
    return static_cast<std::uint64_t>(kilobytes[0]) << 10;
  }
  std::uint64_t available = 0, total = 0;
  return Os_Physical_Memory(available, total) ? available : 0;
}

} // namespace gpu_gl
