// A device that draws nothing and writes down every call, so the game's drawing code runs in tests.
#include "platform/gpu.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Buffers and textures keep their bytes in memory, so locking and reading back behave as on a device.
class Null_Vertex_Buffer : public Gpu_Vertex_Buffer {
public:
  // The vector fills its storage with zeros, so a caller that reads back before writing gets zero
  // bytes.
  Null_Vertex_Buffer(std::uint32_t length, std::uint32_t fvf) : bytes_(length), fvf_(fvf) {}
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t) override {
    // The offset is tested first so that the subtraction cannot wrap below zero. In a 100-byte
    // buffer, offset 60 takes size 40 but not 41. A size of 0 skips the length test and passes
    // with offsets up to and including 100.
    if (!data || offset > bytes_.size() || (size && size > bytes_.size() - offset)) return GPU_E_INVALIDCALL;
    *data = bytes_.data() + offset;
    return GPU_OK;
  }
  // Lock hands out the storage itself, so there is nothing to copy back. The vector is not resized
  // after construction, which keeps a locked pointer valid for as long as the buffer lives.
  GPU_RESULT Unlock() override { return GPU_OK; }
  std::uint32_t Length() const override { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t FVF() const override { return fvf_; }

private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t fvf_;
};

class Null_Index_Buffer : public Gpu_Index_Buffer {
public:
  explicit Null_Index_Buffer(std::uint32_t length) : bytes_(length) {}
  GPU_RESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t) override {
    // The size is compared with what remains after the offset, not added to it, because the sum of
    // two 32-bit values could wrap and let a huge size through.
    if (!data || offset > bytes_.size() || (size && size > bytes_.size() - offset)) return GPU_E_INVALIDCALL;
    *data = bytes_.data() + offset;
    return GPU_OK;
  }
  GPU_RESULT Unlock() override { return GPU_OK; }
  std::uint32_t Length() const override { return static_cast<std::uint32_t>(bytes_.size()); }

private:
  std::vector<std::uint8_t> bytes_;
};

// Holds a separate byte vector for each mip level. sizes_ and levels_ are filled together in the
// constructor and share their index, so a level valid in one is valid in the other.
class Null_Texture : public Gpu_Texture {
public:
  Null_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, Gpu_Format format) : format_(format) {
    for (std::uint32_t i = 0; i < levels; ++i) {
      // Each side halves on its own and stops at 1. An 8 x 2 texture with four levels gets 8 x 2,
      // 4 x 1, 2 x 1 and 1 x 1.
      std::uint32_t w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
      sizes_.push_back({format, w, h});
      // The pitch is widened before the multiplication so that the byte count of a large level is
      // worked out in size_t.
      levels_.emplace_back(static_cast<std::size_t>(Gpu_Level_Pitch(format, w)) * Gpu_Level_Rows(format, h));
    }
  }
  std::uint32_t Level_Count() const override { return static_cast<std::uint32_t>(levels_.size()); }
  Gpu_Surface_Desc Level_Desc(std::uint32_t level) const override {
    // A level past the end gives a default descriptor, as this method has no result code to report
    // it with.
    return level < sizes_.size() ? sizes_[level] : Gpu_Surface_Desc{};
  }
  GPU_RESULT Lock_Rect(std::uint32_t level, Gpu_Locked_Rect &out, std::uint32_t) override {
    if (level >= levels_.size()) return GPU_E_INVALIDCALL;
    // The pitch comes from this level's own width through the same function that sized the
    // storage, so stepping by it row by row stays inside the vector.
    out.pitch = static_cast<std::int32_t>(Gpu_Level_Pitch(format_, sizes_[level].width));
    out.bits = levels_[level].data();
    return GPU_OK;
  }
  GPU_RESULT Unlock_Rect(std::uint32_t level) override { return level < levels_.size() ? GPU_OK : GPU_E_INVALIDCALL; }

private:
  Gpu_Format format_;
  std::vector<Gpu_Surface_Desc> sizes_;
  std::vector<std::vector<std::uint8_t>> levels_;
};

// Accepts every parameter and keeps none of them. The setters do not write to the call log either.
class Null_Effect : public Gpu_Effect {
public:
  GPU_RESULT Set_Matrix(const char *, const Gpu_Matrix &) override { return GPU_OK; }
  GPU_RESULT Set_Vector(const char *, float, float, float, float) override { return GPU_OK; }
  GPU_RESULT Set_Texture(Gpu_Texture *) override { return GPU_OK; }
};

// Checks arguments, writes calls to the log and keeps the resulting state in state_, which it
// inherits along with recording_. Failures are switched on through the shared config, so a test
// can make a chosen call fail and watch how the drawing code copes.
class Null_Device : public Gpu_Device {
public:
  Null_Device(Gpu_Null_Config *config, std::vector<std::string> *log, const Gpu_Present_Params &params)
      : config_(config), log_(log), params_(params) {
    state_.Reset_To_Defaults();
  }
  GPU_RESULT Test_Cooperative_Level() override {
    Note("Test_Cooperative_Level");
    return config_->cooperative_level;
  }
  GPU_RESULT Reset(const Gpu_Present_Params &params) override {
    Note("Reset %ux%u", params.back_buffer_width, params.back_buffer_height);
    // A failed reset returns before anything is changed: the old parameters, the state and the
    // cooperative level all stay as they were.
    if (config_->fail_reset) return GPU_E_DEVICELOST;
    params_ = params;
    // This writes to the caller's config. A test that sets a lost level there sees it return to
    // GPU_OK after a successful Reset, and Present succeeds again from then on.
    config_->cooperative_level = GPU_OK;
    state_.Reset_To_Defaults();
    return GPU_OK;
  }
  GPU_RESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override {
    Note("Clear %u %08X %.2f %u", flags, colour, z, stencil);
    // The colour is the only trace a frame leaves. Read_Render_Target and, after Present,
    // Read_Front_Buffer fill their pictures with it.
    last_clear_ = colour;
    return config_->fail_clear ? GPU_E_FAIL : GPU_OK;
  }
  GPU_RESULT Begin_Scene() override {
    Note("Begin_Scene");
    return config_->fail_begin_scene ? GPU_E_FAIL : GPU_OK;
  }
  GPU_RESULT End_Scene() override {
    Note("End_Scene");
    return GPU_OK;
  }
  GPU_RESULT Present() override {
    Note("Present");
    // The front buffer takes the colour at this moment, so a later Clear does not show in
    // Read_Front_Buffer until the next Present.
    presented_ = last_clear_;
    return config_->cooperative_level == GPU_OK ? GPU_OK : GPU_E_DEVICELOST;
  }
  GPU_RESULT Set_Viewport(const Gpu_Viewport &v) override {
    Note("Set_Viewport %u %u %u %u", v.x, v.y, v.width, v.height);
    viewport_ = v;
    return GPU_OK;
  }
  GPU_RESULT Get_Viewport(Gpu_Viewport &v) override {
    v = viewport_;
    return GPU_OK;
  }
  GPU_RESULT Set_Render_State(Gpu_Render_State state, std::uint32_t value) override {
    // While recording_ is set, a valid state goes to the recorder alone: it is neither logged nor
    // applied to state_, and the failure switch is not consulted. The other setters with a
    // recording branch work the same way.
    if (recording_ && state < GPU_RS_COUNT) {
      recording_->Record_Render(state, value);
      return GPU_OK;
    }
    // An invalid state reaches this test even while recording. It must come before the write
    // below, where the state is used as an array index, and it also keeps refused states out of
    // the log.
    if (state >= GPU_RS_COUNT) return GPU_E_INVALIDCALL;
    Note("Set_Render_State %u %u", state, value);
    // Picks out one state to fail by its number. A negative setting matches no state, since those
    // that get this far lie between 0 and GPU_RS_COUNT - 1.
    if (config_->fail_render_state == static_cast<std::int32_t>(state)) return GPU_E_FAIL;
    state_.render[state] = value;
    return GPU_OK;
  }
  GPU_RESULT Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value) override {
    if (recording_ && stage < 8 && state < GPU_TSS_COUNT) {
      recording_->Record_Stage(stage, state, value);
      return GPU_OK;
    }
    // Stages run from 0 to 7. Both indexes are checked here because the recording branch above
    // lets bad ones fall through.
    if (stage >= 8 || state >= GPU_TSS_COUNT) return GPU_E_INVALIDCALL;
    Note("Set_Texture_Stage_State %u %u %u", stage, state, value);
    state_.stage[stage][state] = value;
    return GPU_OK;
  }
  GPU_RESULT Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) override {
    if (recording_ && sampler < 8 && state < GPU_SAMP_COUNT) {
      recording_->Record_Sampler(sampler, state, value);
      return GPU_OK;
    }
    // The same bounds as for texture stages, with samplers 0 to 7, protect the two-dimensional
    // array below.
    if (sampler >= 8 || state >= GPU_SAMP_COUNT) return GPU_E_INVALIDCALL;
    Note("Set_Sampler_State %u %u %u", sampler, state, value);
    state_.sampler[sampler][state] = value;
    return GPU_OK;
  }
  GPU_RESULT Set_Transform(Gpu_Transform_Type type, const Gpu_Matrix &m) override {
    if (recording_) {
      recording_->Record_Transform(type, m);
      return GPU_OK;
    }
    Note("Set_Transform %u", type);
    if (config_->fail_set_transform) return GPU_E_FAIL;
    // View, projection and a single world matrix are kept. Other types are refused, though the
    // call has already been logged by then.
    if (type == GPU_TS_VIEW) state_.view = m;
    else if (type == GPU_TS_PROJECTION) state_.projection = m;
    else if (type == GPU_TS_WORLD) state_.world = m;
    else return GPU_E_INVALIDCALL;
    return GPU_OK;
  }
  GPU_RESULT Set_Material(const Gpu_Material &m) override {
    if (recording_) {
      recording_->Record_Material(m);
      return GPU_OK;
    }
    // The log shows only the emissive colour and the diffuse alpha, while the whole material is
    // kept in state_. A test that needs the other fields has to look there.
    Note("Set_Material %.3f %.3f %.3f %.3f", m.emissive.r, m.emissive.g, m.emissive.b, m.diffuse.a);
    if (config_->fail_set_material) return GPU_E_FAIL;
    state_.material = m;
    return GPU_OK;
  }
  // Lights have no recording branch, so this call and Light_Enable are logged and applied at once
  // even while recording_ is set.
  GPU_RESULT Set_Light(std::uint32_t index, const Gpu_Light &light) override {
    Note("Set_Light %u %.3f %.3f %.3f", index, light.diffuse.r, light.diffuse.g, light.diffuse.b);
    if (index >= GPU_MAX_LIGHTS || config_->fail_set_light) return GPU_E_INVALIDCALL;
    state_.lights[index] = light;
    // Marks the slot as filled without switching the light on, which is left to Light_Enable.
    state_.light_set[index] = true;
    return GPU_OK;
  }
  GPU_RESULT Light_Enable(std::uint32_t index, bool enable) override {
    Note("Light_Enable %u %d", index, enable ? 1 : 0);
    if (index >= GPU_MAX_LIGHTS) return GPU_E_INVALIDCALL;
    state_.Enable_Light(index, enable);
    return GPU_OK;
  }
  GPU_RESULT Set_Texture(std::uint32_t stage, Gpu_Texture *texture) override {
    if (recording_ && stage < 8) {
      recording_->Record_Texture(stage, texture);
      return GPU_OK;
    }
    // Logged before the stage is checked, so a refused stage still appears in the log. A null
    // texture is valid and clears the stage.
    Note("Set_Texture %u %s", stage, texture ? "texture" : "none");
    if (stage >= 8 || config_->fail_set_texture) return GPU_E_INVALIDCALL;
    state_.texture[stage] = texture;
    return GPU_OK;
  }
  GPU_RESULT Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) override {
    // Two samples of the red ramp, the middle and the last entry, stand for the whole ramp in the
    // log.
    Note("Set_Gamma_Ramp %u %u", ramp.red[128], ramp.red[255]);
    return GPU_OK;
  }
  GPU_RESULT Create_Vertex_Buffer(std::uint32_t length, std::uint32_t, std::uint32_t fvf,
                                  Gpu_Vertex_Buffer **out) override {
    Note("Create_Vertex_Buffer %u %u", length, fvf);
    if (!out || length == 0) return GPU_E_INVALIDCALL;
    // The simulated shortage comes after the argument check, so a bad argument still gives
    // GPU_E_INVALIDCALL while the switch is on. In both cases *out is left untouched.
    if (config_->fail_create_resource) return GPU_E_OUTOFVIDEOMEMORY;
    *out = new Null_Vertex_Buffer(length, fvf);
    return GPU_OK;
  }
  GPU_RESULT Create_Index_Buffer(std::uint32_t length, std::uint32_t, Gpu_Index_Buffer **out) override {
    Note("Create_Index_Buffer %u", length);
    if (!out || length == 0) return GPU_E_INVALIDCALL;
    if (config_->fail_create_resource) return GPU_E_OUTOFVIDEOMEMORY;
    *out = new Null_Index_Buffer(length);
    return GPU_OK;
  }
  GPU_RESULT Create_Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            Gpu_Format format, Gpu_Texture **out) override {
    Note("Create_Texture %ux%u %u %s", width, height, levels, Gpu_Format_Name(format, true));
    // A format with a pitch of zero would produce levels without any bytes, so it is turned away
    // together with empty sizes.
    if (!out || width == 0 || height == 0 || Gpu_Level_Pitch(format, width) == 0) return GPU_E_INVALIDCALL;
    if (width > config_->caps.max_texture_width || height > config_->caps.max_texture_height) return GPU_E_INVALIDCALL;
    if (config_->fail_create_resource) return GPU_E_OUTOFVIDEOMEMORY;
    // The number of levels is held to the full chain. If the chain is 4, a request for 0 or 9
    // gives 4 and a request for 2 gives 2. Render targets get one level whatever was asked.
    std::uint32_t chain = Gpu_Full_Chain(width, height);
    if (usage & GPU_USAGE_RENDERTARGET) levels = 1;
    *out = new Null_Texture(width, height, levels == 0 || levels > chain ? chain : levels, format);
    return GPU_OK;
  }
  GPU_RESULT Set_Render_Target(Gpu_Texture *target) override {
    Note("Set_Render_Target %s", target ? "texture" : "back buffer");
    state_.render_target = target;
    return GPU_OK;
  }
  GPU_RESULT Create_Effect(const char *source, Gpu_Effect **out) override {
    Note("Create_Effect");
    if (!out || !source || config_->fail_create_effect) return GPU_E_FAIL;
    *out = new Null_Effect;
    return GPU_OK;
  }
  GPU_RESULT Begin_Effect(Gpu_Effect *effect) override {
    Note("Begin_Effect %s", effect ? "on" : "off");
    return GPU_OK;
  }
  GPU_RESULT Set_Stream_Source(std::uint32_t stream, Gpu_Vertex_Buffer *buffer, std::uint32_t offset,
                               std::uint32_t stride) override {
    Note("Set_Stream_Source %u %u %u", stream, offset, stride);
    // Only stream 0 is modelled, because state_ has room for a single buffer, offset and stride.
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
    Note("Set_FVF %u", fvf);
    state_.fvf = fvf;
    return GPU_OK;
  }
  GPU_RESULT Set_Indices(Gpu_Index_Buffer *buffer) override {
    Note("Set_Indices");
    state_.indices = buffer;
    return GPU_OK;
  }
  GPU_RESULT Draw_Primitive(Gpu_Primitive_Type type, std::uint32_t start_vertex, std::uint32_t count) override {
    Note("Draw_Primitive %u %u %u", type, start_vertex, count);
    if (!state_.stream || !state_.stream_stride) return GPU_E_INVALIDCALL;
    // Finds the byte just past the last vertex, in 64 bits so that large counts cannot wrap. With
    // offset 0, stride 20, start 2 and 6 vertices the end is (2 + 6) * 20 = 160, which just fits a
    // 160-byte buffer.
    std::uint64_t end =
        state_.stream_offset +
        (static_cast<std::uint64_t>(start_vertex) + Gpu_Primitive_Vertices(type, count)) * state_.stream_stride;
    return end <= state_.stream->Length() ? GPU_OK : GPU_E_INVALIDCALL;
  }
  GPU_RESULT Draw_Indexed_Primitive(Gpu_Primitive_Type type, std::int32_t base_vertex, std::uint32_t min_index,
                                    std::uint32_t num_vertices, std::uint32_t start_index,
                                    std::uint32_t count) override {
    Note("Draw_Indexed_Primitive %u %d %u %u %u %u", type, base_vertex, min_index, num_vertices, start_index, count);
    if (!state_.stream || !state_.indices) return GPU_E_INVALIDCALL;
    // Indices count as two bytes each. Start 6 with 30 indices ends at 72 bytes. Only the index
    // range is measured; the vertex arguments are logged but not compared with the vertex buffer.
    std::uint64_t end = (static_cast<std::uint64_t>(start_index) + Gpu_Primitive_Vertices(type, count)) * 2;
    return end <= state_.indices->Length() ? GPU_OK : GPU_E_INVALIDCALL;
  }
  // Once this has run, both stream draws are refused until Set_Stream_Source binds a buffer again.
  GPU_RESULT Draw_Primitive_UP(Gpu_Primitive_Type type, std::uint32_t count, const void *vertices,
                               std::uint32_t stride) override {
    Note("Draw_Primitive_UP %u %u %u", type, count, stride);
    state_.stream = nullptr; // as on Direct3D, a user-pointer draw unbinds the stream
    return vertices && stride ? GPU_OK : GPU_E_INVALIDCALL;
  }
  const Gpu_Caps &Get_Caps() const override { return config_->caps; }
  // A constant 256 MiB, which does not shrink as textures are created.
  std::uint64_t Get_Available_Texture_Mem() const override { return 256ull << 20; }
  Gpu_Surface_Desc Get_Back_Buffer_Desc() const override {
    return {params_.back_buffer_format, params_.back_buffer_width, params_.back_buffer_height};
  }
  bool Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override {
    width = params_.back_buffer_width;
    height = params_.back_buffer_height;
    bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
    // Copying the 32-bit colour as it lies in memory gives B, G, R, A on a little-endian machine:
    // 0xFF102030 becomes the bytes 30 20 10 FF.
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::memcpy(&bgra[i], &presented_, 4);
    return true;
  }
  // Uses the latest Clear colour without waiting for Present, at the size of the back buffer.
  bool Read_Render_Target(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override {
    width = params_.back_buffer_width;
    height = params_.back_buffer_height;
    bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::memcpy(&bgra[i], &last_clear_, 4);
    return true;
  }

private:
  // The attribute lets the compiler check arguments against the format. The numbers are 2 and 3
  // because the hidden this pointer counts as the first argument.
  __attribute__((format(printf, 2, 3))) void Note(const char *format, ...) {
    if (!log_) return;
    char line[160];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 159 characters plus the terminator, so a log line can be incomplete
    // but cannot overrun the array.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_->push_back(line);
  }
  // Borrowed from the caller and read afresh at each call, so switches flipped in the middle of a
  // test take effect at once. The config must outlive the device, and so must the log if there is
  // one.
  Gpu_Null_Config *config_;
  std::vector<std::string> *log_;
  Gpu_Present_Params params_;
  Gpu_Viewport viewport_;
  std::uint32_t last_clear_ = 0, presented_ = 0;
};

// Presents one adapter, number 0, whose identity, desktop mode and caps are copied from the
// config. It passes the same config and log pointers on to the devices it creates, so they all
// share one set of switches and one log.
class Null_System : public Gpu_System {
public:
  Null_System(Gpu_Null_Config *config, std::vector<std::string> *log) : config_(config), log_(log) {}
  std::uint32_t Get_Adapter_Count() override { return 1; }
  bool Get_Adapter_Identifier(std::uint32_t adapter, Gpu_Adapter_Identifier &out) override {
    if (adapter != 0) return false;
    out = config_->identifier;
    return true;
  }
  bool Get_Adapter_Display_Mode(std::uint32_t adapter, Gpu_Display_Mode &out) override {
    if (adapter != 0) return false;
    out = config_->desktop;
    return true;
  }
  std::vector<Gpu_Display_Mode> Get_Adapter_Modes(std::uint32_t adapter, Gpu_Format format) override {
    // The desktop mode is the only one offered, and only when its own format is asked for.
    if (adapter != 0 || format != config_->desktop.format) return {};
    return {config_->desktop};
  }
  bool Get_Device_Caps(std::uint32_t adapter, Gpu_Device_Type type, Gpu_Caps &out) override {
    if (adapter != 0 || type != config_->caps.device_type) return false;
    out = config_->caps;
    return true;
  }
  bool Check_Format_Multisample(std::uint32_t, Gpu_Format format, bool, std::uint32_t type,
                                std::uint32_t *quality_levels) override {
    // Every format takes 2 up to the largest count, depth-stencil formats up to their own limit.
    const bool depth = format == GPU_FMT_D16 || format == GPU_FMT_D15S1 || format == GPU_FMT_D24X8 ||
                       format == GPU_FMT_D24S8 || format == GPU_FMT_D24X4S4 || format == GPU_FMT_D32;
    // With a general limit of 8 and a depth limit of 4, colour formats offer counts 2 to 8 and
    // depth formats 2 to 4.
    const std::uint32_t most =
        depth ? std::min(config_->caps.max_multisample, config_->max_depth_multisample) : config_->caps.max_multisample;
    std::uint32_t counts[16], number = 0;
    // The cap of 16 means at most 15 counts are written, which fits the array. A limit below 2
    // leaves the list empty.
    for (std::uint32_t n = 2; n <= most && n <= 16; ++n)
      counts[number++] = n;
    return Gpu_Multisample_Levels(counts, number, type, quality_levels);
  }
  Gpu_Device *Create_Device(std::uint32_t, Gpu_Device_Type, Win_Window *, std::uint32_t,
                            const Gpu_Present_Params &params, GPU_RESULT *result) override {
    // Logged before the failure switch is read, so a failed attempt is recorded too.
    if (log_) log_->push_back("Create_Device");
    if (config_->fail_create) {
      if (result) *result = GPU_E_FAIL;
      return nullptr;
    }
    if (result) *result = GPU_OK;
    return new Null_Device(config_, log_, params);
  }

private:
  Gpu_Null_Config *config_;
  std::vector<std::string> *log_;
};

} // namespace

// Returns an object made with new and keeps no other pointer to it. The config must not be null,
// as the methods read it unchecked; a null call_log simply turns logging off.
Gpu_System *Gpu_Create_Null_System(Gpu_Null_Config *config, std::vector<std::string> *call_log) {
  return new Null_System(config, call_log);
}
