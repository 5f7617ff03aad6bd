/*
 * Holds the parts of the drawing layer that need no graphics API: format names and sizes, vertex
 * and mip arithmetic, multisample choices, hardware identities, default device state and state
 * blocks. The size and multisample helpers are pure functions of their arguments. The identity
 * functions reduce the vendor and renderer strings to one text and hash it to 16 bytes. State
 * blocks keep lists of keyed values: the Record methods add keys, Capture refreshes the values
 * through the device's getters, and Apply sends them back through its setters. The device owns a
 * block while it is recording, and ownership passes to the caller when recording ends.
 */
#include "platform/gpu.h"

#include <sodium.h>

#include <cctype>
#include <cstring>
#include <sstream>

namespace {

struct Format_Entry {
  Gpu_Format format;
  const char *name;
};

// Gpu_Format_Name strips the prefix by skipping a fixed seven characters, so a name added here
// must begin with "D3DFMT_".
constexpr Format_Entry kFormats[] = {
    {GPU_FMT_UNKNOWN, "D3DFMT_UNKNOWN"},
    {GPU_FMT_R8G8B8, "D3DFMT_R8G8B8"},
    {GPU_FMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {GPU_FMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {GPU_FMT_R5G6B5, "D3DFMT_R5G6B5"},
    {GPU_FMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {GPU_FMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {GPU_FMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {GPU_FMT_R3G3B2, "D3DFMT_R3G3B2"},
    {GPU_FMT_A8, "D3DFMT_A8"},
    {GPU_FMT_A8R3G3B2, "D3DFMT_A8R3G3B2"},
    {GPU_FMT_X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {GPU_FMT_A2B10G10R10, "D3DFMT_A2B10G10R10"},
    {GPU_FMT_A2R10G10B10, "D3DFMT_A2R10G10B10"},
    {GPU_FMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
    {GPU_FMT_D32, "D3DFMT_D32"},
    {GPU_FMT_D15S1, "D3DFMT_D15S1"},
    {GPU_FMT_D24S8, "D3DFMT_D24S8"},
    {GPU_FMT_D24X8, "D3DFMT_D24X8"},
    {GPU_FMT_D24X4S4, "D3DFMT_D24X4S4"},
    {GPU_FMT_D16, "D3DFMT_D16"},
    {GPU_FMT_DXT1, "D3DFMT_DXT1"},
    {GPU_FMT_DXT2, "D3DFMT_DXT2"},
    {GPU_FMT_DXT3, "D3DFMT_DXT3"},
    {GPU_FMT_DXT4, "D3DFMT_DXT4"},
    {GPU_FMT_DXT5, "D3DFMT_DXT5"},
};

} // namespace

namespace {

// Needs both a digit and a dot, so "4.6.0" counts as a version while a model number such as "620"
// does not and stays in the family name.
bool Is_Version_Word(const std::string &word) {
  bool digit = false, dot = false;
  for (char c : word) {
    digit = digit || std::isdigit(static_cast<unsigned char>(c));
    dot = dot || c == '.';
  }
  return digit && dot;
}

// Words that name the driver stack rather than the device; they come and go between driver releases.
bool Is_Driver_Word(const std::string &word) { return word == "mesa" || word == "dri" || word == "gallium"; }

} // namespace

// Works in two passes: the first cuts the string down to plain lower-case characters, the second
// picks words. "Mesa DRI Intel(R) HD Graphics 620" becomes "intel hd graphics 620". The result
// feeds the stored hardware identity, so a change in these rules changes the identity of devices
// whose names they touch.
std::string Gpu_Renderer_Family(const std::string &renderer) {
  std::string plain;
  int depth = 0;
  for (char c : renderer) {
    if (c == '(' || c == '[') {
      ++depth;
      continue;
    }
    // A closing bracket with no open one is not treated as a bracket and falls through to be kept
    // as an ordinary character.
    if ((c == ')' || c == ']') && depth > 0) {
      --depth;
      continue;
    }
    // Must come before the separator test below: a comma or slash inside brackets, as in "(LLVM
    // 15.0.6, 256 bits)", would otherwise end the name early. A bracket that is never closed drops
    // the rest of the string.
    if (depth) continue;
    if (c == '/' || c == ';' || c == ',') break;
    // Trade marks in UTF-8 (registered, trade mark) and any other non-ASCII byte say nothing about the device.
    if (static_cast<unsigned char>(c) >= 0x80) continue;
    plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::istringstream words(plain);
  std::vector<std::string> kept;
  for (std::string w; words >> w;) {
    // Old software renderers named themselves "Gallium 0.4 on llvmpipe": the device is after "on".
    if (w == "on" && !kept.empty() && kept.front() == "gallium") {
      kept.clear();
      continue;
    }
    if (Is_Version_Word(w)) continue;
    // Driver words are kept for now, because the "on" test above looks for "gallium" as the first
    // kept word. Dropping them in this loop would leave that test nothing to find.
    kept.push_back(w);
  }
  std::string family;
  for (const std::string &w : kept) {
    if (Is_Driver_Word(w)) continue;
    if (!family.empty()) family += ' ';
    family += w;
  }
  return family;
}

namespace {
// Unkeyed 16-byte hash of the text. The output is cleared first, so it has a defined value even
// when libsodium cannot start. sodium_init returns 1 when it was already initialised, hence the
// test for >= 0 rather than == 0.
void Identity_Hash(const std::string &id, std::uint8_t out[16]) {
  std::memset(out, 0, 16);
  if (sodium_init() >= 0)
    crypto_generichash(out, 16, reinterpret_cast<const unsigned char *>(id.data()), id.size(), nullptr, 0);
}
} // namespace

void Gpu_Hardware_Identity(const std::string &vendor, const std::string &renderer, std::uint8_t out[16]) {
  std::string maker;
  for (char c : vendor) {
    // Leading punctuation and spaces are skipped, and the first such character after the word ends
    // it: " Acme, Inc." gives "acme".
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      if (maker.empty()) continue;
      break;
    }
    maker += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  Identity_Hash(maker + "|" + Gpu_Renderer_Family(renderer), out);
}

// Takes both strings as they are, without lower-casing or trimming. Identities already stored only
// match while this text stays byte for byte the same.
void Gpu_Earlier_Hardware_Identity(const std::string &vendor, const std::string &renderer, std::uint8_t out[16]) {
  Identity_Hash(vendor + "|" + renderer, out);
}

// Returns a pointer to static text, which the caller must not free. With strip_prefix, "D3DFMT_A8"
// comes back as "A8"; a number not in the table gives the fallback text in both cases.
const char *Gpu_Format_Name(Gpu_Format format, bool strip_prefix) {
  for (const Format_Entry &e : kFormats)
    if (e.format == format) return strip_prefix ? e.name + 7 : e.name;
  return "Unknown format";
}

// Adds up the fields named by the flags: XYZ, NORMAL and TEX1 give 12 + 12 + 8 = 32 bytes.
// Position codes other than XYZ and XYZRHW are unsupported and give 0.
std::uint32_t Gpu_FVF_Size(std::uint32_t fvf) {
  std::uint32_t size = 0;
  switch (fvf & GPU_FVF_POSITION_MASK) {
  case GPU_FVF_XYZ: size = 12; break;
  case GPU_FVF_XYZRHW: size = 16; break;
  default: return 0;
  }
  if (fvf & GPU_FVF_NORMAL) size += 12;
  if (fvf & GPU_FVF_PSIZE) size += 4;
  // The float flag counts only together with DIFFUSE, which then takes 16 bytes instead of 4;
  // alone it adds nothing.
  if (fvf & GPU_FVF_DIFFUSE) size += fvf & GPU_FVF_DIFFUSE_FLOAT4 ? 16 : 4;
  if (fvf & GPU_FVF_SPECULAR) size += 4;
  std::uint32_t sets = (fvf & GPU_FVF_TEXCOUNT_MASK) >> 8;
  if (sets > 1) return 0; // the game draws with one set of texture coordinates at most
  return size + sets * 8;
}

std::uint32_t Gpu_Primitive_Vertices(Gpu_Primitive_Type type, std::uint32_t count) {
  // Without this, an empty strip or fan would claim one or two vertices. Otherwise a strip of 4
  // triangles reads 6 vertices and a list of 4 reads 12.
  if (count == 0) return 0;
  switch (type) {
  case GPU_PT_POINTLIST: return count;
  case GPU_PT_LINELIST: return count * 2;
  case GPU_PT_LINESTRIP: return count + 1;
  case GPU_PT_TRIANGLELIST: return count * 3;
  case GPU_PT_TRIANGLESTRIP:
  case GPU_PT_TRIANGLEFAN: return count + 2;
  }
  return 0;
}

namespace {
bool Is_DXT(Gpu_Format f) {
  return f == GPU_FMT_DXT1 || f == GPU_FMT_DXT2 || f == GPU_FMT_DXT3 || f == GPU_FMT_DXT4 || f == GPU_FMT_DXT5;
}
} // namespace

// For DXT the width is rounded up to whole 4-pixel blocks of 8 bytes (DXT1) or 16 (the others): a
// DXT1 level 5 pixels wide has 2 blocks, so 16 bytes. Zero width counts as 1. Formats not listed,
// depth formats among them, give 0, which callers must take as unsupported.
std::uint32_t Gpu_Level_Pitch(Gpu_Format format, std::uint32_t width) {
  if (width == 0) width = 1;
  if (Is_DXT(format)) return ((width + 3) / 4) * (format == GPU_FMT_DXT1 ? 8u : 16u);
  switch (format) {
  case GPU_FMT_A8R8G8B8:
  case GPU_FMT_X8R8G8B8: return width * 4;
  case GPU_FMT_R5G6B5:
  case GPU_FMT_X1R5G5B5:
  case GPU_FMT_A1R5G5B5:
  case GPU_FMT_A4R4G4B4:
  case GPU_FMT_X4R4G4B4: return width * 2;
  case GPU_FMT_A8: return width;
  default: return 0;
  }
}

// Multiplied by Gpu_Level_Pitch this gives the bytes of a level: a 5 x 5 DXT1 level is 2 rows of
// 16 bytes, 32 in all.
std::uint32_t Gpu_Level_Rows(Gpu_Format format, std::uint32_t height) {
  if (height == 0) height = 1;
  return Is_DXT(format) ? (height + 3) / 4 : height;
}

// index must be below GPU_MAX_LIGHTS. Disabling a slot that was never set does not fill it, so
// Get_Light still reports it as unset.
bool Gpu_State::Enable_Light(std::uint32_t index, bool enable) {
  if (enable && !light_set[index]) {
    // Direct3D enables a default white directional light for a slot never set.
    Gpu_Light l{};
    l.type = GPU_LIGHT_DIRECTIONAL;
    l.diffuse = {1, 1, 1, 0};
    l.direction = {0, 0, 1};
    lights[index] = l;
    light_set[index] = true;
  }
  const bool changed = light_enabled[index] != enable;
  light_enabled[index] = enable;
  return changed;
}

// The arrays in Gpu_State have no initialisers, so this has to run before anything reads them. It
// only writes the stored values and calls no device method.
void Gpu_State::Reset_To_Defaults() {
  for (std::uint32_t &v : render) v = 0;
  // Render states are 32-bit integers, so float states such as the fog distances are stored as
  // their bit pattern: 1.0f becomes 0x3F800000. A plain conversion would store 1 instead.
  auto f = [](float x) {
    std::uint32_t u;
    static_assert(sizeof u == sizeof x);
    std::memcpy(&u, &x, 4);
    return u;
  };
  render[GPU_RS_ZENABLE] = 1;
  render[GPU_RS_FILLMODE] = GPU_FILL_SOLID;
  render[GPU_RS_SHADEMODE] = GPU_SHADE_GOURAUD;
  render[GPU_RS_ZWRITEENABLE] = 1;
  render[GPU_RS_LASTPIXEL] = 1;
  render[GPU_RS_SRCBLEND] = GPU_BLEND_ONE;
  render[GPU_RS_DESTBLEND] = GPU_BLEND_ZERO;
  render[GPU_RS_CULLMODE] = GPU_CULL_CCW;
  render[GPU_RS_ZFUNC] = GPU_CMP_LESSEQUAL;
  render[GPU_RS_ALPHAFUNC] = GPU_CMP_ALWAYS;
  render[GPU_RS_FOGSTART] = f(0.0f);
  render[GPU_RS_FOGEND] = f(1.0f);
  render[GPU_RS_FOGDENSITY] = f(1.0f);
  render[GPU_RS_STENCILFAIL] = render[GPU_RS_STENCILZFAIL] = render[GPU_RS_STENCILPASS] = GPU_STENCILOP_KEEP;
  render[GPU_RS_STENCILFUNC] = GPU_CMP_ALWAYS;
  render[GPU_RS_STENCILMASK] = render[GPU_RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  render[GPU_RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  render[GPU_RS_CLIPPING] = 1;
  render[GPU_RS_LIGHTING] = 1;
  render[GPU_RS_COLORVERTEX] = 1;
  render[GPU_RS_LOCALVIEWER] = 1;
  render[GPU_RS_DIFFUSEMATERIALSOURCE] = GPU_MCS_COLOR1;
  render[GPU_RS_SPECULARMATERIALSOURCE] = GPU_MCS_COLOR2;
  render[GPU_RS_MULTISAMPLEANTIALIAS] = 1;
  render[GPU_RS_COLORWRITEENABLE] = 0xF;
  render[GPU_RS_BLENDOP] = GPU_BLENDOP_ADD;
  render[GPU_RS_CCW_STENCILFAIL] = render[GPU_RS_CCW_STENCILZFAIL] = render[GPU_RS_CCW_STENCILPASS] =
      GPU_STENCILOP_KEEP;
  render[GPU_RS_CCW_STENCILFUNC] = GPU_CMP_ALWAYS;
  for (int s = 0; s < 8; ++s) {
    for (std::uint32_t &v : stage[s]) v = 0;
    // Only stage 0 starts active, multiplying the texture by the current colour; the later stages
    // start disabled.
    stage[s][GPU_TSS_COLOROP] = s == 0 ? GPU_TOP_MODULATE : GPU_TOP_DISABLE;
    stage[s][GPU_TSS_COLORARG1] = GPU_TA_TEXTURE;
    stage[s][GPU_TSS_COLORARG2] = GPU_TA_CURRENT;
    stage[s][GPU_TSS_ALPHAOP] = s == 0 ? GPU_TOP_SELECTARG1 : GPU_TOP_DISABLE;
    stage[s][GPU_TSS_ALPHAARG1] = GPU_TA_TEXTURE;
    stage[s][GPU_TSS_ALPHAARG2] = GPU_TA_CURRENT;
    // Stage s reads texture coordinate set s by default.
    stage[s][GPU_TSS_TEXCOORDINDEX] = static_cast<std::uint32_t>(s);
    for (std::uint32_t &v : sampler[s]) v = 0;
    sampler[s][GPU_SAMP_ADDRESSU] = sampler[s][GPU_SAMP_ADDRESSV] = sampler[s][GPU_SAMP_ADDRESSW] = GPU_TADDRESS_WRAP;
    sampler[s][GPU_SAMP_MAGFILTER] = sampler[s][GPU_SAMP_MINFILTER] = GPU_TEXF_POINT;
    sampler[s][GPU_SAMP_MIPFILTER] = GPU_TEXF_NONE;
    texture[s] = nullptr;
  }
  Gpu_Matrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  world = view = projection = identity;
  material = Gpu_Material{};
  for (std::uint32_t i = 0; i < GPU_MAX_LIGHTS; ++i) {
    lights[i] = Gpu_Light{};
    light_set[i] = light_enabled[i] = false;
  }
  stream = nullptr;
  stream_offset = stream_stride = 0;
  indices = nullptr;
  fvf = 0;
  render_target = nullptr;
}

namespace {

// Replaces the value when the key is already there, so a key appears once per list and the last
// value recorded wins. Entries keep the order in which their keys were first recorded.
template <class List, class K, class V> void Put(List &list, K key, const V &value) {
  for (auto &e : list)
    if (e.key == key) {
      e.value = value;
      return;
    }
  list.push_back({key, value});
}

} // namespace

void Gpu_State_Block::Record_Render(Gpu_Render_State state, std::uint32_t value) { Put(render_, state, value); }
// Stage and state share one key, with the state in the low 8 bits: state 4 of stage 1 is 0x104.
// Capture and Apply split it again with >> 8 and & 255, so state numbers must stay below 256.
void Gpu_State_Block::Record_Stage(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value) {
  Put(stage_, stage << 8 | state, value);
}
void Gpu_State_Block::Record_Sampler(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) {
  Put(sampler_, sampler << 8 | state, value);
}
// Keeps the bare pointer and takes no ownership of the texture.
void Gpu_State_Block::Record_Texture(std::uint32_t stage, Gpu_Texture *texture) { Put(texture_, stage, texture); }
void Gpu_State_Block::Record_FVF(std::uint32_t fvf) {
  has_fvf_ = true;
  fvf_ = fvf;
}
void Gpu_State_Block::Record_Transform(Gpu_Transform_Type type, const Gpu_Matrix &matrix) {
  Put(transform_, static_cast<std::uint32_t>(type), matrix);
}
void Gpu_State_Block::Record_Material(const Gpu_Material &material) {
  has_material_ = true;
  material_ = material;
}

// The zero and null values are placeholders that only create the keys; the Capture at the end
// fills in the real ones and so must come last. Lights, vertex stream, indices and render target
// have no place in a block and are not saved.
void Gpu_State_Block::Record_All() {
  for (std::uint32_t s = 0; s < GPU_RS_COUNT; ++s) Record_Render(static_cast<Gpu_Render_State>(s), 0);
  for (std::uint32_t t = 0; t < 8; ++t) {
    for (std::uint32_t s = 1; s < GPU_TSS_COUNT; ++s) Record_Stage(t, static_cast<Gpu_Texture_Stage_State>(s), 0);
    for (std::uint32_t s = 1; s < GPU_SAMP_COUNT; ++s) Record_Sampler(t, static_cast<Gpu_Sampler_State>(s), 0);
    Record_Texture(t, nullptr);
  }
  Record_FVF(0);
  for (Gpu_Transform_Type t : {GPU_TS_VIEW, GPU_TS_PROJECTION, GPU_TS_WORLD}) Record_Transform(t, Gpu_Matrix{});
  Record_Material(Gpu_Material{});
  Capture();
}

// Refreshes only what was recorded before and adds no keys. The vertex format and material have no
// list, so their flags say whether they belong to the block.
GPU_RESULT Gpu_State_Block::Capture() {
  const Gpu_Device &d = *device_;
  for (auto &e : render_) e.value = d.Get_Render_State(static_cast<Gpu_Render_State>(e.key));
  for (auto &e : stage_) e.value = d.Get_Texture_Stage_State(e.key >> 8, static_cast<Gpu_Texture_Stage_State>(e.key & 255));
  for (auto &e : sampler_) e.value = d.Get_Sampler_State(e.key >> 8, static_cast<Gpu_Sampler_State>(e.key & 255));
  for (auto &e : texture_) e.value = d.Get_Texture(e.key);
  for (auto &e : transform_) e.value = d.Get_Transform(static_cast<Gpu_Transform_Type>(e.key));
  if (has_fvf_) fvf_ = d.Get_FVF();
  if (has_material_) material_ = d.Get_Material();
  return GPU_OK;
}

// Carries on after a failing setter so that the remaining states are still set, and returns the
// last failure, or GPU_OK when there was none.
GPU_RESULT Gpu_State_Block::Apply() {
  Gpu_Device &d = *device_;
  GPU_RESULT result = GPU_OK;
  auto keep = [&result](GPU_RESULT r) {
    if (Gpu_Failed(r)) result = r;
  };
  for (const auto &e : render_) keep(d.Set_Render_State(static_cast<Gpu_Render_State>(e.key), e.value));
  for (const auto &e : stage_)
    keep(d.Set_Texture_Stage_State(e.key >> 8, static_cast<Gpu_Texture_Stage_State>(e.key & 255), e.value));
  for (const auto &e : sampler_)
    keep(d.Set_Sampler_State(e.key >> 8, static_cast<Gpu_Sampler_State>(e.key & 255), e.value));
  for (const auto &e : texture_) keep(d.Set_Texture(e.key, e.value));
  for (const auto &e : transform_) keep(d.Set_Transform(static_cast<Gpu_Transform_Type>(e.key), e.value));
  if (has_fvf_) keep(d.Set_FVF(fvf_));
  if (has_material_) keep(d.Set_Material(material_));
  return result;
}

// Only one recording can run at a time. The device owns the new block until End_State_Block hands
// it over, and its destructor deletes one left unfinished.
GPU_RESULT Gpu_Device::Begin_State_Block() {
  if (recording_) return GPU_E_INVALIDCALL;
  recording_ = new Gpu_State_Block(this);
  return GPU_OK;
}

// With a null out the recording is left running, so the call can be repeated with a proper
// pointer.
GPU_RESULT Gpu_Device::End_State_Block(Gpu_State_Block **out) {
  if (!recording_ || !out) return GPU_E_INVALIDCALL;
  *out = recording_;
  recording_ = nullptr;
  return GPU_OK;
}

// Makes a full snapshot without touching the recording pointer, and is refused while a recording
// is under way.
GPU_RESULT Gpu_Device::Create_State_Block(Gpu_State_Block **out) {
  if (!out || recording_) return GPU_E_INVALIDCALL;
  *out = new Gpu_State_Block(this);
  (*out)->Record_All();
  return GPU_OK;
}

// Each side halves, rounding down, and stops at 1 until the other gets there too: 8 x 2 goes 4 x
// 1, 2 x 1, 1 x 1, which makes 4 levels. A zero side counts as 1.
std::uint32_t Gpu_Full_Chain(std::uint32_t width, std::uint32_t height) {
  std::uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

// With counts {2, 4}, type 1 has 2 levels, type 4 has one, and type 8 has none and returns false.
// The level count is written even when the answer is false.
bool Gpu_Multisample_Levels(const std::uint32_t *counts, std::uint32_t count_number, std::uint32_t type,
                            std::uint32_t *quality_levels) {
  std::uint32_t levels = 0;
  if (type == GPU_MULTISAMPLE_NONE) {
    levels = 1;
  } else if (type == GPU_MULTISAMPLE_NONMASKABLE) {
    levels = count_number;
  } else {
    for (std::uint32_t i = 0; i < count_number; ++i)
      if (counts[i] == type) levels = 1;
  }
  if (quality_levels) *quality_levels = levels;
  return levels > 0;
}

std::uint32_t Gpu_Samples_For(const Gpu_Caps &caps, std::uint32_t type, std::uint32_t quality) {
  // An explicit sample count is returned as it is, without a check against the caps;
  // Check_Format_Multisample is the place to ask whether it is offered.
  if (type >= 2 && type <= 16) return type;
  if (type != GPU_MULTISAMPLE_NONMASKABLE || caps.sample_count_number == 0) return 0;
  // The zero test above must come first, or the subtraction would wrap. The index is also held to
  // the 16 entries of the array, and a quality past the end takes the largest usable one: with {2,
  // 4}, quality 5 gives 4 samples.
  const std::uint32_t last = caps.sample_count_number < 16 ? caps.sample_count_number - 1 : 15;
  return caps.sample_counts[quality < last ? quality : last];
}
