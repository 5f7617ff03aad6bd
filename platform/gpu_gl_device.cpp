// The OpenGL device's states and draw calls: Direct3D 9's states are kept as set and turned into
// OpenGL's own at the next draw that needs them.
#include "platform/gpu_gl_internal.h"

namespace gpu_gl {
namespace {

// Factors without a case here are drawn as GL_ONE.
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

// The default serves both the "always" comparison and any value not listed, so an unknown function
// lets everything pass.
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

// The names cross over: Direct3D's INCRSAT stops at the top, as GL_INCR does, while its INCR
// wraps. At 255 in an 8-bit stencil the first stays 255 and the second becomes 0.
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

// Triangle lists have no case of their own and come out of the default.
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

} // namespace

// The context passes to the device, whose destructor deletes it. The window is only borrowed and
// must outlive the device.
GL_Device::GL_Device(SDL_Window *window, SDL_GLContext context, const Gpu_Caps &caps)
    : window_(window), context_(context), caps_(caps) {
  state_.Reset_To_Defaults();
  // One counter for each group of uniforms. The setters below raise the counter of the group whose
  // values they change.
  for (std::uint32_t &v : versions_)
    v = 1;
}

// OpenGL deletes names in the current context, so this one is made current first and deleted last.
// The tests for 0 cover a device whose Start gave up before making everything.
GL_Device::~GL_Device() {
  SDL_GL_MakeCurrent(window_, context_);
  Clear_Errors();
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
  if (parking_fbo_) glDeleteFramebuffers(1, &parking_fbo_);
  SDL_GL_DeleteContext(context_);
}

// Needs the device's context to be current already, as it is straight after Create_Device makes
// it. On false the caller deletes the device, which also frees whatever was made up to then.
bool GL_Device::Start(const Gpu_Present_Params &params) {
  Clear_Errors();
  copy_program_ = Link_Copy();
  if (!copy_program_) return false;
  glGenVertexArrays(1, &copy_vao_);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &up_buffer_);
  glGenBuffers(1, &lights_ubo_);
  glBindBuffer(GL_UNIFORM_BUFFER, lights_ubo_);
  // Room for GPU_MAX_LIGHTS blocks is set aside once, without contents; lights_dirty_ decides when
  // Prepare has them uploaded.
  glBufferData(GL_UNIFORM_BUFFER, sizeof(Light_Block) * GPU_MAX_LIGHTS, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, lights_ubo_);
  glGenSamplers(1, &sampler_);
  glGenTextures(1, &ramp_texture_);
  glBindTexture(GL_TEXTURE_2D, ramp_texture_);
  // OpenGL's default minifying filter expects mipmaps, and a texture with a single level would
  // count as incomplete under it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering at one edge from mixing in texels of the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Drawing straight into the window needs the depth and stencil of our own framebuffer.
  GLint depth_bits = 0, stencil_bits = 0;
  // Framebuffer 0 is the window's own, and the two size queries read whichever framebuffer is
  // bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                        &stencil_bits);
  // Depth must be exactly 24 bits, while stencil may be 8 or more: a window with 32 bits of depth
  // does not count. A failed query raises an error and so gives false as well.
  window_has_depth_ = glGetError() == GL_NO_ERROR && depth_bits == 24 && stencil_bits >= 8;
  return Build_Targets(params);
}

GPU_RESULT GL_Device::Reset(const Gpu_Present_Params &params) {
  // Making the context current sizes the window's buffers: not while the window is larger than they can be,
  // and with every other client held back from the question to the sizing (see Claim_Window).
  Win_Sdl_Hold_Display(window_, true);
  // The call is skipped only when the context is already current and the window does not fit. A
  // context that is not current must be made so whatever the size, or the calls below would reach
  // the wrong one.
  if (SDL_GL_GetCurrentContext() != context_ || Window_Fits()) SDL_GL_MakeCurrent(window_, context_);
  Win_Sdl_Hold_Display(window_, false);
  Clear_Errors();
  // The old targets go before the new ones are built, so the two sets never take up video memory
  // together.
  Release_Targets();
  // As on Direct3D, a reset returns every state to its start value; resources survive.
  state_.Reset_To_Defaults();
  // The states were just put back without their setters, so no dirty flag or counter knows of it;
  // everything has to be sent again.
  Invalidate_All();
  // Whatever made the targets fail, the caller is told that video memory ran out.
  return Build_Targets(params) ? GPU_OK : GPU_E_OUTOFVIDEOMEMORY;
}

// glClear obeys the write masks and the scissor as a draw does. Each part to be cleared therefore
// has its mask opened first, whatever the render states say.
GPU_RESULT GL_Device::Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) {
  // The clear goes to the framebuffer that is bound, so the device's current target has to be in
  // place first.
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
  // The rectangle is set for the scissor here, because glClear pays no heed to the viewport.
  Apply_Viewport_Rect(true);
  glClear(mask);
  // Draws run without the scissor; left on, it would go on cutting them to this rectangle.
  glDisable(GL_SCISSOR_TEST);
  // The masks opened above no longer match the render states, so the next draw has to apply them
  // again.
  raster_dirty_ = true;
  return glGetError() == GL_NO_ERROR ? GPU_OK : GPU_E_FAIL;
}

GPU_RESULT GL_Device::Begin_Scene() {
  // Scenes do not nest: a second Begin_Scene before End_Scene is refused and leaves the open scene
  // as it was.
  if (in_scene_) return GPU_E_INVALIDCALL;
  in_scene_ = true;
  Bind_Target();
  return GPU_OK;
}

GPU_RESULT GL_Device::End_Scene() {
  if (!in_scene_) return GPU_E_INVALIDCALL;
  in_scene_ = false;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Viewport(const Gpu_Viewport &v) {
  // Kept as well as applied, since the rectangle is needed again later, for instance by Clear.
  viewport_ = v;
  Apply_Viewport_Rect(false);
  glDepthRange(v.min_z, v.max_z);
  // The viewport also has a group of uniforms, which must follow the change.
  versions_[U_VIEWPORT]++;
  return GPU_OK;
}

// While a state block is recording, the value goes into the block and the device's own state stays
// as it is. A state out of range is not recorded but drops through to the refusal below.
GPU_RESULT GL_Device::Set_Render_State(Gpu_Render_State state, std::uint32_t value) {
  if (recording_ && state < GPU_RS_COUNT) {
    recording_->Record_Render(state, value);
    return GPU_OK;
  }
  if (state >= GPU_RS_COUNT) return GPU_E_INVALIDCALL;
  // Setting the same value again is common, and returning here saves marking anything for a new
  // upload.
  if (state_.render[state] == value) return GPU_OK;
  state_.render[state] = value;
  // States the shader reads as uniforms raise their group's counter. The rest mark the raster
  // states, even those such as GPU_RS_LIGHTING that only choose a program: Program_Key reads these
  // afresh at each draw.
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

GPU_RESULT GL_Device::Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value) {
  if (recording_ && stage < 8 && state < GPU_TSS_COUNT) {
    recording_->Record_Stage(stage, state, value);
    return GPU_OK;
  }
  if (stage >= 8 || state >= GPU_TSS_COUNT) return GPU_E_INVALIDCALL;
  state_.stage[stage][state] = value;
  // Eight stages are stored, but the fixed-function program is built from stage 0 alone, so the
  // others need no upload.
  if (stage == 0) versions_[U_STAGE]++;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) {
  if (recording_ && sampler < 8 && state < GPU_SAMP_COUNT) {
    recording_->Record_Sampler(sampler, state, value);
    return GPU_OK;
  }
  if (sampler >= 8 || state >= GPU_SAMP_COUNT) return GPU_E_INVALIDCALL;
  state_.sampler[sampler][state] = value;
  // Only sampler 0 is turned into an OpenGL sampler by Apply_Sampler; changes to the other seven
  // are just stored.
  if (sampler == 0) sampler_dirty_ = true;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Transform(Gpu_Transform_Type type, const Gpu_Matrix &m) {
  if (recording_) {
    recording_->Record_Transform(type, m);
    return GPU_OK;
  }
  if (type == GPU_TS_VIEW)
    state_.view = m;
  else if (type == GPU_TS_PROJECTION)
    state_.projection = m;
  else if (type == GPU_TS_WORLD)
    state_.world = m;
  else
    return GPU_E_INVALIDCALL;
  // The world matrix has a counter of its own, apart from view and projection, so moving an object
  // does not mark the camera's uniforms as changed.
  versions_[type == GPU_TS_WORLD ? U_TRANSFORM : U_CAMERA]++;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Material(const Gpu_Material &m) {
  if (recording_) {
    recording_->Record_Material(m);
    return GPU_OK;
  }
  state_.material = m;
  versions_[U_MATERIAL]++;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Light(std::uint32_t index, const Gpu_Light &light) {
  if (index >= GPU_MAX_LIGHTS) return GPU_E_INVALIDCALL;
  // The valid types are neighbours in the enumeration, so a range check is enough.
  if (light.type < GPU_LIGHT_POINT || light.type > GPU_LIGHT_DIRECTIONAL) return GPU_E_INVALIDCALL;
  state_.lights[index] = light;
  state_.light_set[index] = true;
  // A light that is off can change without an upload; its new values go out once Light_Enable
  // turns it on.
  if (state_.light_enabled[index]) lights_dirty_ = true;
  return GPU_OK;
}

GPU_RESULT GL_Device::Light_Enable(std::uint32_t index, bool enable) {
  if (index >= GPU_MAX_LIGHTS) return GPU_E_INVALIDCALL;
  // The upload is marked only when Enable_Light returns true.
  if (state_.Enable_Light(index, enable)) lights_dirty_ = true;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Texture(std::uint32_t stage, Gpu_Texture *texture) {
  if (recording_ && stage < 8) {
    recording_->Record_Texture(stage, texture);
    return GPU_OK;
  }
  if (stage >= 8) return GPU_E_INVALIDCALL;
  // No dirty flag is needed: Program_Key and Bind_Texture look at the texture on every draw.
  state_.texture[stage] = texture;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_Stream_Source(std::uint32_t stream, Gpu_Vertex_Buffer *buffer, std::uint32_t offset,
                                        std::uint32_t stride) {
  // Vertices come from a single stream. Offset and stride are not checked here but against the
  // buffer's length in Draw_Primitive.
  if (stream != 0) return GPU_E_INVALIDCALL;
  state_.stream = buffer;
  state_.stream_offset = offset;
  state_.stream_stride = stride;
  return GPU_OK;
}

GPU_RESULT GL_Device::Set_FVF(std::uint32_t fvf) {
  if (recording_) {
    recording_->Record_FVF(fvf);
    return GPU_OK;
  }
  // An unusable format is not refused here; the draw fails in Prepare, when Gpu_FVF_Size gives 0.
  state_.fvf = fvf;
  return GPU_OK;
}

GPU_RESULT GL_Device::Draw_Primitive(Gpu_Primitive_Type type, std::uint32_t start_vertex, std::uint32_t count) {
  GL_Vertex_Buffer *vb = static_cast<GL_Vertex_Buffer *>(state_.stream);
  // Direct3D counts primitives and OpenGL counts vertices: two triangles are 6 vertices as a list
  // but 4 as a strip.
  std::uint32_t n = Gpu_Primitive_Vertices(type, count);
  if (!vb || !state_.stream_stride || n == 0) return GPU_E_INVALIDCALL;
  // The sum is done in 64 bits so that large arguments cannot wrap round and pass. With offset 0,
  // stride 32, start 4 and 6 vertices, the buffer must hold 10 * 32 = 320 bytes.
  if (state_.stream_offset + (static_cast<std::uint64_t>(start_vertex) + n) * state_.stream_stride > vb->Length())
    return GPU_E_INVALIDCALL;
  // The start vertex goes to glDrawArrays and not into the offset, so draws from different places
  // in one buffer can share a vertex layout.
  if (!Prepare(vb->Name(), state_.stream_offset, state_.stream_stride)) return GPU_E_FAIL;
  glDrawArrays(Primitive(type), static_cast<GLint>(start_vertex), static_cast<GLsizei>(n));
  return GPU_OK;
}

// The two unnamed numbers are Direct3D's range of vertices used, which this draw call does not
// need.
GPU_RESULT GL_Device::Draw_Indexed_Primitive(Gpu_Primitive_Type type, std::int32_t base_vertex, std::uint32_t,
                                             std::uint32_t, std::uint32_t start_index, std::uint32_t count) {
  GL_Vertex_Buffer *vb = static_cast<GL_Vertex_Buffer *>(state_.stream);
  GL_Index_Buffer *ib = static_cast<GL_Index_Buffer *>(state_.indices);
  std::uint32_t n = Gpu_Primitive_Vertices(type, count);
  if (!vb || !ib || !state_.stream_stride || n == 0) return GPU_E_INVALIDCALL;
  // Indices are 16 bits wide, hence the 2: starting at index 10 and reading 6 takes a buffer of at
  // least 32 bytes.
  if ((static_cast<std::uint64_t>(start_index) + n) * 2 > ib->Length()) return GPU_E_INVALIDCALL;
  if (!Prepare(vb->Name(), state_.stream_offset, state_.stream_stride)) return GPU_E_FAIL;
  // The index buffer binding belongs to the vertex array object, so it has to come after Prepare,
  // which binds vao_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Name());
  // With a buffer bound, the pointer argument is a byte offset into it: index 10 starts at byte
  // 20. OpenGL adds base_vertex to each index after reading it.
  glDrawElementsBaseVertex(Primitive(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void *>(static_cast<std::uintptr_t>(start_index) * 2), base_vertex);
  return GPU_OK;
}

GPU_RESULT GL_Device::Draw_Primitive_UP(Gpu_Primitive_Type type, std::uint32_t count, const void *vertices,
                                        std::uint32_t stride) {
  std::uint32_t n = Gpu_Primitive_Vertices(type, count);
  if (!vertices || !stride || n == 0) return GPU_E_INVALIDCALL;
  glBindBuffer(GL_ARRAY_BUFFER, up_buffer_);
  std::size_t bytes = static_cast<std::size_t>(n) * stride;
  // A fresh store each time, so the driver never waits for the previous draw to finish reading.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
  state_.stream = nullptr; // as on Direct3D, a user-pointer draw unbinds the stream
  // Bind_Layout compares against this name, and 0 matches no real buffer, so the attributes are
  // set up afresh for these vertices.
  bound_layout_buffer_ = 0;
  if (!Prepare(up_buffer_, 0, stride)) return GPU_E_FAIL;
  glDrawArrays(Primitive(type), 0, static_cast<GLsizei>(n));
  bound_layout_buffer_ = 0; // the store is replaced on the next user-pointer draw
  return GPU_OK;
}

// Drops everything remembered about what OpenGL currently holds, so the next draw sends it all
// again. Needed whenever the states or the context's bindings have changed behind the setters'
// backs.
void GL_Device::Invalidate_All() {
  Forget_Target();
  raster_dirty_ = true;
  sampler_dirty_ = true;
  lights_dirty_ = true;
  // 0 would not do here, because it stands for "no texture bound" and would match a draw without a
  // texture.
  bound_texture_ = ~0u;
  bound_layout_buffer_ = 0;
  current_program_ = nullptr;
  for (std::uint32_t &v : versions_)
    v++;
  // The index buffer binding is stored inside the vertex array object, so vao_ must be bound while
  // it is cleared.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

// Render states that map onto OpenGL's own fixed stages.
void GL_Device::Apply_Raster() {
  const std::uint32_t *r = state_.render;
  // Any value but 0 turns on the ordinary depth test.
  bool depth = r[GPU_RS_ZENABLE] != 0;
  if (depth)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  glDepthMask(r[GPU_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  glDepthFunc(Compare(r[GPU_RS_ZFUNC]));
  if (r[GPU_RS_ALPHABLENDENABLE])
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  // Colour and alpha are blended with the same pair of factors.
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
  // With the face order set above, OpenGL's front is Direct3D's clockwise side for window and
  // texture alike, so culling clockwise triangles means culling the front. The order depends on
  // the target, so it must be applied again when drawing moves between window and texture.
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
  // Clear opens all four channels, and this puts the caller's choice back.
  std::uint32_t mask = r[GPU_RS_COLORWRITEENABLE];
  glColorMask(mask & GPU_COLORWRITE_RED ? GL_TRUE : GL_FALSE, mask & GPU_COLORWRITE_GREEN ? GL_TRUE : GL_FALSE,
              mask & GPU_COLORWRITE_BLUE ? GL_TRUE : GL_FALSE, mask & GPU_COLORWRITE_ALPHA ? GL_TRUE : GL_FALSE);
  Apply_Stencil();
  if (r[GPU_RS_MULTISAMPLEANTIALIAS])
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
  // Cleared last, once every state the flag stands for has been sent.
  raster_dirty_ = false;
}

void GL_Device::Apply_Stencil() {
  const std::uint32_t *r = state_.render;
  // With the test off the other stencil states have no effect and are not sent. Turning it on
  // marks the raster states, so they are all sent then.
  if (!r[GPU_RS_STENCILENABLE]) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  // Reference and masks are cut to the 8 bits a stencil value has: 0x1FF becomes 0xFF.
  GLint ref = static_cast<GLint>(r[GPU_RS_STENCILREF] & 0xFF);
  GLuint read_mask = r[GPU_RS_STENCILMASK] & 0xFF;
  glStencilMask(r[GPU_RS_STENCILWRITEMASK] & 0xFF);
  // OpenGL's front faces are Direct3D's clockwise ones (see the face order above).
  glStencilFuncSeparate(GL_FRONT, Compare(r[GPU_RS_STENCILFUNC]), ref, read_mask);
  glStencilOpSeparate(GL_FRONT, Stencil_Op(r[GPU_RS_STENCILFAIL]), Stencil_Op(r[GPU_RS_STENCILZFAIL]),
                      Stencil_Op(r[GPU_RS_STENCILPASS]));
  // Without two-sided mode the back faces get the same function and operations as the front.
  // Reference and masks are shared by both sides in either mode.
  bool two = r[GPU_RS_TWOSIDEDSTENCILMODE] != 0;
  glStencilFuncSeparate(GL_BACK, Compare(r[two ? GPU_RS_CCW_STENCILFUNC : GPU_RS_STENCILFUNC]), ref, read_mask);
  glStencilOpSeparate(GL_BACK, Stencil_Op(r[two ? GPU_RS_CCW_STENCILFAIL : GPU_RS_STENCILFAIL]),
                      Stencil_Op(r[two ? GPU_RS_CCW_STENCILZFAIL : GPU_RS_STENCILZFAIL]),
                      Stencil_Op(r[two ? GPU_RS_CCW_STENCILPASS : GPU_RS_STENCILPASS]));
}

void GL_Device::Apply_Sampler() {
  const std::uint32_t *s = state_.sampler[0];
  auto wrap = [](std::uint32_t a) {
    // Address modes other than clamp and mirror are drawn as repeat.
    return a == GPU_TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : a == GPU_TADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
  };
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, wrap(s[GPU_SAMP_ADDRESSU]));
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, wrap(s[GPU_SAMP_ADDRESSV]));
  // Filters above linear in the enumeration are treated as linear.
  bool linear_min = s[GPU_SAMP_MINFILTER] >= GPU_TEXF_LINEAR;
  // OpenGL joins the minifying and the mipmap filter in one value. Without a mipmap filter only
  // the top level is read; a linear minifying filter with a point mipmap filter gives
  // GL_LINEAR_MIPMAP_NEAREST.
  GLint min = linear_min ? GL_LINEAR : GL_NEAREST;
  if (s[GPU_SAMP_MIPFILTER] == GPU_TEXF_POINT) min = linear_min ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (s[GPU_SAMP_MIPFILTER] >= GPU_TEXF_LINEAR) min = linear_min ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, min);
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                      s[GPU_SAMP_MAGFILTER] >= GPU_TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  // A sampler object bound to the unit overrides the filter and wrap settings stored in the
  // texture itself.
  glBindSampler(0, sampler_);
  sampler_dirty_ = false;
}

// The fixed-function program's key: the vertex layout and the states that change the shader's shape.
std::uint32_t GL_Device::Program_Key() const {
  std::uint32_t fvf = state_.fvf;
  bool rhw = (fvf & GPU_FVF_POSITION_MASK) == GPU_FVF_XYZRHW;
  // Vertices of this kind arrive already transformed, so the lighting bit further down is never
  // set for them.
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
  // The texture stage and alpha test as the fragment program reads them: ops and arguments it has no
  // case for collapse onto the case it falls through to, so equal pictures share a program.
  const std::uint32_t *t = state_.stage[0];
  // Operations 2 to 7 keep their number and all others become 0, so the result fits in 3 bits.
  auto op = [](std::uint32_t o) { return o >= 2 && o <= 7 ? o : 0u; };
  // Arguments 2, 3 and 4 become 1, 2 and 3 and everything else 0, which fits in 2 bits.
  auto arg = [](std::uint32_t a) { return a >= 2 && a <= 4 ? a - 1 : 0u; };
  auto stage = [&](Gpu_Texture_Stage_State o, Gpu_Texture_Stage_State a1, Gpu_Texture_Stage_State a2) {
    // Seven bits in all: the operation lowest, then the two arguments. Operation 4 with arguments
    // 2 and 0 gives 4 | 1 << 3 | 0 = 12.
    return op(t[o]) | arg(t[a1]) << 3 | arg(t[a2]) << 5;
  };
  // With the test off the function counts as "always", so a leftover GPU_RS_ALPHAFUNC does not
  // lead to a separate program.
  std::uint32_t func = state_.render[GPU_RS_ALPHATESTENABLE] ? state_.render[GPU_RS_ALPHAFUNC] : GPU_CMP_ALWAYS;
  if (func < 1 || func > 8) func = 1; // the program rejects every fragment for a function it does not know
  key |= KEY_SPECIALISED | stage(GPU_TSS_COLOROP, GPU_TSS_COLORARG1, GPU_TSS_COLORARG2) << KEY_COLOUR_STAGE_SHIFT |
         stage(GPU_TSS_ALPHAOP, GPU_TSS_ALPHAARG1, GPU_TSS_ALPHAARG2) << KEY_ALPHA_STAGE_SHIFT |
         func << KEY_ALPHA_FUNC_SHIFT;
  GL_Texture *texture = static_cast<GL_Texture *>(state_.texture[0]);
  // The same conditions as in Bind_Texture: a texture that is the current render target, or has no
  // OpenGL name, counts as none. The two places must agree, or the program would expect a texture
  // that is not bound.
  if (texture && !(texture->Is_Target() && texture == state_.render_target) && texture->Name()) key |= KEY_TEXTURE;
  return key;
}

// The stage's texture and the program's uniforms, with whether the stage has a texture at all.
void GL_Device::Bind_Texture(Fixed_Program &p) {
  GL_Texture *t = static_cast<GL_Texture *>(state_.texture[0]);
  if (t && t->Is_Target() && t == state_.render_target) t = nullptr; // never sample what is being drawn
  GLuint name = t ? t->Name() : 0;
  // The name alone is not enough: bound_changed asks for a new bind even though the name is the
  // one already bound.
  if (name != bound_texture_ || (t && t->bound_changed)) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    bound_texture_ = name;
    if (t) t->bound_changed = false;
  }
  // Runs even when the texture stays the same, as other uniforms may have changed. It and
  // glUniform1i write to the program in use, so Prepare selects p beforehand.
  Upload_Uniforms(p);
  int has_texture = name ? 1 : 0;
  // Uniform values live in each program, so the last value sent is remembered with the program and
  // not in the device.
  if (p.has_texture_value != has_texture) {
    glUniform1i(p.has_texture, has_texture);
    p.has_texture_value = has_texture;
  }
}

// The vertex attributes of the current vertex format in the buffer; left alone while they have not changed.
void GL_Device::Bind_Layout(GLuint buffer, std::uint32_t offset, std::uint32_t stride) {
  std::uint32_t fvf = state_.fvf;
  // Bound even when the layout turns out to be unchanged, because the draw that follows reads its
  // attributes from whichever vertex array object is bound.
  glBindVertexArray(vao_);
  if (bound_layout_buffer_ == buffer && bound_layout_offset_ == offset && bound_layout_stride_ == stride &&
      bound_layout_fvf_ == fvf)
    return;
  bool rhw = (fvf & GPU_FVF_POSITION_MASK) == GPU_FVF_XYZRHW;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // Walks through the vertex in the fixed order of a Direct3D vertex format. Position, normal,
  // packed diffuse and texture coordinates lie at bytes 0, 12, 24 and 28, in a vertex of 32 bytes.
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
    // An attribute the format lacks must be switched off, or it would go on reading with the
    // pointer of an earlier layout.
    glDisableVertexAttribArray(1);
  }
  // The point size is stepped over without being given to the shader; leaving this out would shift
  // every later field by 4 bytes.
  if (fvf & GPU_FVF_PSIZE) at += 4;
  // Direct3D colours are B, G, R, A bytes in memory.
  if (fvf & GPU_FVF_DIFFUSE_FLOAT4 && fvf & GPU_FVF_DIFFUSE) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, s, pointer(at));
    at += 16;
  } else if (fvf & GPU_FVF_DIFFUSE) {
    glEnableVertexAttribArray(2);
    // GL_BGRA puts the bytes in the shader's red, green, blue, alpha order, and GL_TRUE scales
    // 0..255 to 0..1.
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
    // Only the first pair of texture coordinates is read; any further sets are passed over by the
    // stride.
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, s, pointer(at));
  } else {
    glDisableVertexAttribArray(4);
  }
  // glVertexAttribPointer stored these in vao_, so the record stays true only while nothing else
  // alters that object's attributes.
  bound_layout_buffer_ = buffer;
  bound_layout_offset_ = offset;
  bound_layout_stride_ = stride;
  bound_layout_fvf_ = fvf;
}

// Everything a draw needs: OpenGL's own states, the program for the vertex format and states, its
// uniforms, the texture and the vertex layout.
bool GL_Device::Prepare(GLuint buffer, std::uint32_t offset, std::uint32_t stride) {
  // A size of 0 means a vertex format that cannot be drawn, and the draw fails before any OpenGL
  // state is touched.
  if (!Gpu_FVF_Size(state_.fvf)) return false;
  // An active effect takes over the whole preparation, and none of the fixed-function steps below
  // run.
  if (effect_) return Prepare_Effect(buffer, offset, stride);
  // The target comes before the raster states, since the face order in Apply_Raster depends on
  // where the drawing goes.
  Bind_Target();
  if (raster_dirty_) Apply_Raster();
  if (sampler_dirty_) Apply_Sampler();
  if (lights_dirty_) Upload_Lights();
  // The key is worked out anew for each draw, so the setters need not keep track of which states
  // affect the program.
  Fixed_Program *p = Program_For(Program_Key());
  if (!p) return false;
  if (p != current_program_) {
    glUseProgram(p->program);
    current_program_ = p;
  }
  Bind_Texture(*p);
  // Last of all, leaving vao_ bound for the caller's index buffer and draw call.
  Bind_Layout(buffer, offset, stride);
  return true;
}

} // namespace gpu_gl
