/*
 * Rasterizes the printable ASCII characters into one texture atlas and draws text as textured
 * quads cut from it. InitDeviceObjects builds the atlas and its coordinate table, then
 * RestoreDeviceObjects adds the vertex buffer; DrawText refuses to work until both have succeeded.
 * Measuring and drawing read the same table, which is how centred text lines up with what is
 * drawn. Each DrawText saves the caller's device states, applies the tables below, sends the
 * characters in batches and puts the states back.
 */
#include "shell/font_texture.h"

#include "platform/glyphs.h"
#include "shell/error_log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The screen's vertical pixels per inch the text is sized for. A fixed value keeps the text the same
// size on every display and in every screenshot.
constexpr int kPixels_Per_Inch = 96;
// Inside the 0 to 1 depth range; with depth testing off it does not decide what the text covers.
constexpr float kText_Depth = 0.9f;

struct State_Value {
  Gpu_Render_State state;
  std::uint32_t value;
};
// Depth testing is off as well: the text lies over the scene, never behind it.
constexpr State_Value kFont_Render_States[] = {
    {GPU_RS_ALPHABLENDENABLE, 1},
    {GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA},
    {GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA},
    {GPU_RS_ALPHATESTENABLE, 1},
    {GPU_RS_ALPHAREF, 8},
    {GPU_RS_ALPHAFUNC, GPU_CMP_GREATEREQUAL},
    {GPU_RS_FILLMODE, GPU_FILL_SOLID},
    {GPU_RS_CULLMODE, GPU_CULL_CCW},
    {GPU_RS_STENCILENABLE, 0},
    {GPU_RS_CLIPPING, 1},
    {GPU_RS_CLIPPLANEENABLE, 0},
    {GPU_RS_VERTEXBLEND, 0},
    {GPU_RS_FOGENABLE, 0},
    {GPU_RS_COLORWRITEENABLE, 15},
    {GPU_RS_ZENABLE, 0},
    {GPU_RS_LIGHTING, 0},
};

struct Stage_Value {
  std::uint32_t stage;
  Gpu_Texture_Stage_State state;
  std::uint32_t value;
};
// Stage 0 multiplies texture by vertex colour, for colour and alpha alike; disabling stage 1 ends
// the chain there, whatever the caller had set on it.
constexpr Stage_Value kFont_Stage_States[] = {
    {0, GPU_TSS_COLOROP, GPU_TOP_MODULATE},
    {0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE},
    {0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE},
    {0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE},
    {0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE},
    {0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE},
    {0, GPU_TSS_TEXCOORDINDEX, 0},
    {0, GPU_TSS_TEXTURETRANSFORMFLAGS, 0},
    {1, GPU_TSS_COLOROP, GPU_TOP_DISABLE},
    {1, GPU_TSS_ALPHAOP, GPU_TOP_DISABLE},
};

// Only drives saving and restoring. Apply_Font_State sets the same three by hand, so a sampler
// state added there must be added here too, or the caller's value is lost.
constexpr Gpu_Sampler_State kFont_Samplers[] = {GPU_SAMP_MINFILTER, GPU_SAMP_MAGFILTER, GPU_SAMP_MIPFILTER};

// The limits belong to the smaller size: 15 points still gets 256, 16 gets 512, and 61 is the
// first to get 2048.
std::uint32_t Atlas_Size(std::uint32_t points) {
  if (points > 60) return 2048;
  if (points > 30) return 1024;
  if (points > 15) return 512;
  return 256;
}

} // namespace

// Entry i of each array holds the caller's value for entry i of the matching table, so a state
// added to a table is saved and restored with no further change.
struct Font_Texture::Saved_State {
  std::uint32_t render[std::size(kFont_Render_States)];
  std::uint32_t stage[std::size(kFont_Stage_States)];
  std::uint32_t sampler[std::size(kFont_Samplers)];
  Gpu_Texture *texture;
};

// Touches no device. A null name becomes an empty one; the name only labels error lines here,
// since Glyph_Open is asked for just size, bold and italic.
Font_Texture::Font_Texture(const char *name, std::uint32_t height, std::uint32_t flags)
    : font_height(height), font_flags(flags) {
  std::snprintf(face_name, sizeof face_name, "%s", name ? name : "");
}

Font_Texture::~Font_Texture() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
}

// May be called again: the old atlas is deleted first. A failure before the texture is created
// leaves it null, and DrawText then returns GPU_E_FAIL.
GPU_RESULT Font_Texture::InitDeviceObjects(Gpu_Device *d) {
  if (!d) return GPU_E_INVALIDCALL;
  device = d;
  delete texture;
  texture = nullptr;

  texture_width = texture_height = Atlas_Size(font_height);
  text_scale = 1.0f;
  std::uint32_t max_width = device->Get_Caps().max_texture_width;
  // A reported limit of 0 counts as no limit. With a 2048 atlas and a limit of 1024, text_scale
  // becomes 0.5: glyphs are rasterized at half size, and measuring and drawing divide by the scale
  // to enlarge them again.
  if (max_width && texture_width > max_width) {
    text_scale = static_cast<float>(max_width) / static_cast<float>(texture_width);
    texture_width = texture_height = max_width;
  }

  // Rounded as an integer multiply-divide rounds: to the nearest pixel.
  int pixel_height = static_cast<int>((static_cast<long long>(font_height) * kPixels_Per_Inch * 2 + 72) / 144);
  pixel_height = static_cast<int>(std::lround(pixel_height * text_scale));
  Glyph_Face *face = Glyph_Open(pixel_height, (font_flags & FONT_BOLD) != 0, (font_flags & FONT_ITALIC) != 0);
  if (!face) {
    D3DError_Log.Error_Printf("Font_Texture::InitDeviceObjects - no font face for %s", face_name);
    return GPU_E_FAIL;
  }

  const int width = static_cast<int>(texture_width), height = static_cast<int>(texture_height);
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * height, 0);
  int row_height = Glyph_Line_Height(face);
  // The margin on each side of a glyph, in atlas pixels: a row height of 16 gives 4.8, rounded up
  // to 5.
  spacing = static_cast<std::uint32_t>(std::ceil(0.3 * row_height));
  int gap = static_cast<int>(spacing);
  int x = gap, y = 0;
  bool fits = true;
  for (int c = 32; c < 127; ++c) {
    int advance = Glyph_Advance(face, static_cast<char>(c));
    // A cell is the advance plus a margin on both sides, and must fit whole. The extra pixel below
    // each row keeps linear filtering at a cell's bottom edge from picking up the row beneath.
    if (x + advance + gap > width) {
      x = gap;
      y += row_height + 1;
    }
    if (y + row_height > height) {
      fits = false;
      // Leaves the loop rather than the method, so the face is closed on this path as well.
      break;
    }
    Glyph_Draw(face, static_cast<char>(c), coverage.data(), width, width, height, x, y);
    float *t = tex_coords[c - 32];
    // The stored rectangle includes both margins. With a gap of 5 and an advance of 8, the first
    // cell spans 0 to 18, x moves from 5 to 23, and the next cell starts at 18.
    t[0] = static_cast<float>(x - gap) / static_cast<float>(width);
    t[1] = static_cast<float>(y) / static_cast<float>(height);
    t[2] = static_cast<float>(x + advance + gap) / static_cast<float>(width);
    t[3] = static_cast<float>(y + row_height) / static_cast<float>(height);
    x += advance + 2 * gap;
  }
  Glyph_Close(face);
  if (!fits) {
    D3DError_Log.Error_Printf("Font_Texture::InitDeviceObjects - %s at %u points does not fit its atlas", face_name,
                              font_height);
    return GPU_E_FAIL;
  }

  // White texels whose alpha is the coverage: the vertex colour tints them.
  GPU_RESULT hr = device->Create_Texture(texture_width, texture_height, 1, 0, GPU_FMT_A8R8G8B8, &texture);
  if (Gpu_Failed(hr)) {
    texture = nullptr;
    return hr;
  }
  Gpu_Locked_Rect rect;
  hr = texture->Lock_Rect(0, rect, 0);
  if (Gpu_Failed(hr)) return hr;
  for (int row = 0; row < height; ++row) {
    // Rows are stepped by the pitch, in bytes, because a locked texture's rows may be longer than
    // width * 4.
    auto *out = reinterpret_cast<std::uint32_t *>(static_cast<std::uint8_t *>(rect.bits) + static_cast<long>(row) * rect.pitch);
    const std::uint8_t *in = coverage.data() + static_cast<std::size_t>(row) * width;
    // Coverage 128 becomes 0x80FFFFFF; zero coverage becomes 0.
    for (int col = 0; col < width; ++col) out[col] = in[col] ? static_cast<std::uint32_t>(in[col]) << 24 | 0x00FFFFFFu : 0u;
  }
  return texture->Unlock_Rect(0);
}

// Needs the device that InitDeviceObjects stored. The flag set at the end is one of DrawText's
// preconditions; no state is captured here.
GPU_RESULT Font_Texture::RestoreDeviceObjects() {
  if (!device) return GPU_E_FAIL;
  delete vertex_buffer;
  vertex_buffer = nullptr;
  GPU_RESULT hr = device->Create_Vertex_Buffer(FONT_VERTEX_BUFFER_BYTES, GPU_USAGE_DYNAMIC | GPU_USAGE_WRITEONLY,
                                               FONT_FVF, &vertex_buffer);
  if (Gpu_Failed(hr)) {
    vertex_buffer = nullptr;
    return hr;
  }
  state_recorded_ = true;
  return GPU_OK;
}

// Keeps the atlas and the device, so RestoreDeviceObjects alone makes the font drawable again.
GPU_RESULT Font_Texture::InvalidateDeviceObjects() {
  delete vertex_buffer;
  vertex_buffer = nullptr;
  state_recorded_ = false;
  return GPU_OK;
}

// The device is only forgotten, not deleted: the font does not own it. The coordinate table stays,
// so Get_Text_Extent can still measure.
GPU_RESULT Font_Texture::DeleteDeviceObjects() {
  delete texture;
  texture = nullptr;
  device = nullptr;
  return GPU_OK;
}

// Width is that of the widest line, and height counts one row plus one for each newline, so empty
// text is 0 wide and one row high.
void Font_Texture::Get_Text_Extent(const char *text, float &width, float &height) const {
  width = height = 0.0f;
  if (!text || texture_width == 0) return;
  float row_height = (tex_coords[0][3] - tex_coords[0][1]) * static_cast<float>(texture_height) / text_scale;
  float row_width = 0.0f;
  height = row_height;
  for (const char *p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      row_width = 0.0f;
      height += row_height;
      continue;
    }
    // Keeps the table index within 0 to 94; other characters take no room, and DrawText skips the
    // same ones.
    if (c < 32 || c > 126) continue;
    const float *t = tex_coords[c - 32];
    row_width += (t[2] - t[0]) * static_cast<float>(texture_width) / text_scale - 2.0f * static_cast<float>(spacing);
    if (row_width > width) width = row_width;
  }
}

void Font_Texture::Save_Caller_State(Saved_State &s) const {
  for (std::size_t i = 0; i < std::size(kFont_Render_States); ++i)
    s.render[i] = device->Get_Render_State(kFont_Render_States[i].state);
  for (std::size_t i = 0; i < std::size(kFont_Stage_States); ++i)
    s.stage[i] = device->Get_Texture_Stage_State(kFont_Stage_States[i].stage, kFont_Stage_States[i].state);
  for (std::size_t i = 0; i < std::size(kFont_Samplers); ++i) s.sampler[i] = device->Get_Sampler_State(0, kFont_Samplers[i]);
  s.texture = device->Get_Texture(0);
}

void Font_Texture::Apply_Font_State(bool filtered) {
  for (const State_Value &v : kFont_Render_States) device->Set_Render_State(v.state, v.value);
  for (const Stage_Value &v : kFont_Stage_States) device->Set_Texture_Stage_State(v.stage, v.state, v.value);
  std::uint32_t filter = filtered ? GPU_TEXF_LINEAR : GPU_TEXF_POINT;
  device->Set_Sampler_State(0, GPU_SAMP_MINFILTER, filter);
  device->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, filter);
  // The atlas has a single level, so there are no mip levels to filter between.
  device->Set_Sampler_State(0, GPU_SAMP_MIPFILTER, GPU_TEXF_NONE);
}

void Font_Texture::Restore_Caller_State(const Saved_State &s) {
  for (std::size_t i = 0; i < std::size(kFont_Stage_States); ++i)
    device->Set_Texture_Stage_State(kFont_Stage_States[i].stage, kFont_Stage_States[i].state, s.stage[i]);
  for (std::size_t i = 0; i < std::size(kFont_Render_States); ++i)
    device->Set_Render_State(kFont_Render_States[i].state, s.render[i]);
  for (std::size_t i = 0; i < std::size(kFont_Samplers); ++i) device->Set_Sampler_State(0, kFont_Samplers[i], s.sampler[i]);
  device->Set_Texture(0, s.texture);
}

GPU_RESULT Font_Texture::DrawText(float sx, float sy, std::uint32_t colour, const char *text, std::uint32_t flags) {
  if (!device || !texture || !vertex_buffer || !state_recorded_) return GPU_E_FAIL;
  if (!text) return GPU_E_INVALIDCALL;

  // Centring replaces the given coordinate on that axis. The block is centred as a whole: 200 wide
  // in a viewport of 800 starts at 300, and shorter lines share that left edge.
  if (flags & (FONT_CENTERED_X | FONT_CENTERED_Y)) {
    Gpu_Viewport viewport;
    device->Get_Viewport(viewport);
    float w = 0.0f, h = 0.0f;
    Get_Text_Extent(text, w, h);
    if (flags & FONT_CENTERED_X) sx = (static_cast<float>(viewport.width) - w) / 2.0f;
    if (flags & FONT_CENTERED_Y) sy = (static_cast<float>(viewport.height) - h) / 2.0f;
  }

  Saved_State caller;
  Save_Caller_State(caller);
  Apply_Font_State((flags & FONT_FILTERED) != 0);
  device->Set_Texture(0, texture);
  device->Set_FVF(FONT_FVF);
  device->Set_Stream_Source(0, vertex_buffer, 0, sizeof(Font_Vertex));

  // Direct3D's pixel centres are whole numbers: the half-pixel shift puts texels on pixels.
  sx -= 0.5f;
  sy -= 0.5f;
  // Taken after centring and the half-pixel shift, so each newline returns to the adjusted edge.
  const float start_x = sx;
  const std::uint32_t capacity = FONT_VERTEX_BUFFER_BYTES / sizeof(Font_Vertex) / 6; // characters per batch
  GPU_RESULT result = GPU_OK;
  // Non-null exactly while the vertex buffer is locked.
  Font_Vertex *v = nullptr;
  std::uint32_t in_batch = 0;
  // Unlocks before drawing, since the device must not draw from a locked buffer. An empty batch
  // draws nothing, and after a failure the first error is kept.
  auto flush = [&]() {
    if (v) vertex_buffer->Unlock();
    v = nullptr;
    if (in_batch && !Gpu_Failed(result)) result = device->Draw_Primitive(GPU_PT_TRIANGLELIST, 0, in_batch * 2);
    in_batch = 0;
  };
  for (const char *p = text; *p && !Gpu_Failed(result); ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    const float *first = tex_coords[0];
    float row_height = (first[3] - first[1]) * static_cast<float>(texture_height) / text_scale;
    if (c == '\n') {
      sx = start_x;
      sy += row_height;
      continue;
    }
    if (c < 32 || c > 126) continue;
    const float *t = tex_coords[c - 32];
    float w = (t[2] - t[0]) * static_cast<float>(texture_width) / text_scale;
    float h = (t[3] - t[1]) * static_cast<float>(texture_height) / text_scale;
    // A space needs no quad but still moves the pen below.
    if (c != ' ') {
      if (!v) {
        void *data = nullptr;
        // Discarding gives fresh memory, so a batch the device has yet to read is not overwritten
        // and each batch can start at vertex 0.
        result = vertex_buffer->Lock(0, 0, &data, GPU_LOCK_DISCARD);
        if (Gpu_Failed(result)) break;
        v = static_cast<Font_Vertex *>(data);
      }
      Font_Vertex *q = v + in_batch * 6;
      Font_Vertex tl{sx, sy, kText_Depth, 1.0f, colour, t[0], t[1]};
      Font_Vertex tr{sx + w, sy, kText_Depth, 1.0f, colour, t[2], t[1]};
      Font_Vertex bl{sx, sy + h, kText_Depth, 1.0f, colour, t[0], t[3]};
      Font_Vertex br{sx + w, sy + h, kText_Depth, 1.0f, colour, t[2], t[3]};
      // Clockwise on screen, so counter-clockwise culling keeps them.
      q[0] = bl;
      q[1] = tl;
      q[2] = br;
      q[3] = tl;
      q[4] = tr;
      q[5] = br;
      // A full batch is drawn at once; the next visible character locks the buffer again.
      if (++in_batch == capacity) flush();
    }
    // Steps by less than the quad's width, so the margins of neighbouring quads overlap. At a
    // text_scale of 1, an advance of 8 with a gap of 5 gives a quad 18 wide and a step of 8.
    sx += w - 2.0f * static_cast<float>(spacing);
  }
  // Draws the last, partly filled batch. Failures in the loop also arrive here, so the caller's
  // states are restored on every path that changed them.
  flush();
  Restore_Caller_State(caller);
  return result;
}
