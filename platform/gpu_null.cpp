// A device that draws nothing and writes down every call, so the game's drawing code runs in tests.
#include "platform/gpu.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

class Null_Device : public Gpu_Device {
public:
  Null_Device(Gpu_Null_Config *config, std::vector<std::string> *log, const Gpu_Present_Params &params)
      : config_(config), log_(log), params_(params) {
    std::memset(render_states_, 0, sizeof render_states_);
  }
  GPU_RESULT Test_Cooperative_Level() override {
    Note("Test_Cooperative_Level");
    return config_->cooperative_level;
  }
  GPU_RESULT Reset(const Gpu_Present_Params &params) override {
    Note("Reset %ux%u", params.back_buffer_width, params.back_buffer_height);
    if (config_->fail_reset) return GPU_E_DEVICELOST;
    params_ = params;
    config_->cooperative_level = GPU_OK;
    return GPU_OK;
  }
  GPU_RESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override {
    Note("Clear %u %08X %.2f %u", flags, colour, z, stencil);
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
    if (state >= GPU_RS_COUNT) return GPU_E_INVALIDCALL;
    Note("Set_Render_State %u %u", state, value);
    if (config_->fail_render_state == state) return GPU_E_FAIL;
    render_states_[state] = value;
    return GPU_OK;
  }
  GPU_RESULT Set_Texture_Stage_State(std::uint32_t stage, Gpu_Texture_Stage_State state, std::uint32_t value) override {
    Note("Set_Texture_Stage_State %u %u %u", stage, state, value);
    return GPU_OK;
  }
  GPU_RESULT Set_Sampler_State(std::uint32_t sampler, Gpu_Sampler_State state, std::uint32_t value) override {
    Note("Set_Sampler_State %u %u %u", sampler, state, value);
    return GPU_OK;
  }
  GPU_RESULT Set_Transform(Gpu_Transform_Type type, const Gpu_Matrix &) override {
    Note("Set_Transform %u", type);
    return GPU_OK;
  }
  GPU_RESULT Set_Gamma_Ramp(const Gpu_Gamma_Ramp &ramp) override {
    Note("Set_Gamma_Ramp %u %u", ramp.red[128], ramp.red[255]);
    return GPU_OK;
  }
  const Gpu_Caps &Get_Caps() const override { return config_->caps; }
  Gpu_Surface_Desc Get_Back_Buffer_Desc() const override {
    return {params_.back_buffer_format, params_.back_buffer_width, params_.back_buffer_height};
  }
  bool Read_Front_Buffer(std::vector<std::uint8_t> &bgra, std::uint32_t &width, std::uint32_t &height) override {
    width = params_.back_buffer_width;
    height = params_.back_buffer_height;
    bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::memcpy(&bgra[i], &presented_, 4);
    return true;
  }
  std::uint32_t Get_Render_State(Gpu_Render_State state) const override {
    return state < GPU_RS_COUNT ? render_states_[state] : 0;
  }

private:
  __attribute__((format(printf, 2, 3))) void Note(const char *format, ...) {
    if (!log_) return;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_->push_back(line);
  }
  Gpu_Null_Config *config_;
  std::vector<std::string> *log_;
  Gpu_Present_Params params_;
  Gpu_Viewport viewport_;
  std::uint32_t render_states_[GPU_RS_COUNT];
  std::uint32_t last_clear_ = 0, presented_ = 0;
};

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
    if (adapter != 0 || format != config_->desktop.format) return {};
    return {config_->desktop};
  }
  bool Get_Device_Caps(std::uint32_t adapter, Gpu_Device_Type type, Gpu_Caps &out) override {
    if (adapter != 0 || type != config_->caps.device_type) return false;
    out = config_->caps;
    return true;
  }
  bool Check_Format_Multisample(std::uint32_t, Gpu_Format, bool, std::uint32_t samples) override {
    return samples <= config_->caps.max_multisample;
  }
  Gpu_Device *Create_Device(std::uint32_t, Gpu_Device_Type, Win_Window *, std::uint32_t,
                            const Gpu_Present_Params &params, GPU_RESULT *result) override {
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

Gpu_System *Gpu_Create_Null_System(Gpu_Null_Config *config, std::vector<std::string> *call_log) {
  return new Null_System(config, call_log);
}
