/*
 * Sets up the game's renderer on a private copy of its data tree and turns queued meshes into
 * pixels a sheet can hold. Open links the data, moves the process into the work folder, then
 * creates window, device, models and render queues in that order, each needing the one before.
 * Draw can then run any number of times, and Sheet_Paste places each picture it reads back. Close
 * takes everything down in reverse. The mesh library, renderer, settings and error log are
 * globals, so renderers open at the same time would share them.
 */
#include "tools/sheet_render.h"

#include "graphics/mesh.h"
#include "graphics/render.h"
#include "platform/gl_leak_check.h"
#include "platform/window.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The mesh library writes its pack beside the files it read: it works on links to the program folder's
// data in a folder of its own, so the program folder stays as it was. Packs a run of the game left
// there are not linked: the sheet shows the files as they are now.
bool Link_Data(const fs::path &from, const fs::path &to) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path target = to / fs::relative(it->path(), from, error);
    if (it->is_directory()) {
      fs::create_directories(target, error);
    } else if (it->path().filename() != "Mesh.dat" && it->path().filename() != "Texture.dat") {
      // A hard link shares its contents with the original, so a linked pack would be overwritten
      // in the program folder too. Links cannot cross file systems, hence the copy when linking
      // fails.
      fs::create_hard_link(it->path(), target, error);
      if (error) fs::copy_file(it->path(), target, error);
    }
  }
  return !error;
}

// The states the game's framework sets when its device is restored.
void Restore_States(Gpu_Device *d) {
  d->Set_Render_State(GPU_RS_ZENABLE, 1);
  d->Set_Render_State(GPU_RS_NORMALIZENORMALS, 1);
  d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
  d->Set_Render_State(GPU_RS_LIGHTING, 1);
  d->Set_Render_State(GPU_RS_AMBIENT, 0);
  d->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
  d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
  d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
  d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
  d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
  d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
  // These are only the blend factors: a source alpha of 0.25 takes a quarter of the new colour and
  // three quarters of the old.
  d->Set_Render_State(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
  d->Set_Render_State(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
  d->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
  d->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
  d->Set_Sampler_State(0, GPU_SAMP_MIPFILTER, GPU_TEXF_LINEAR);
}

// The settings the renderer reads, as a fresh profile has them, with full brightness and lighting.
void Fresh_Settings() {
  // Replaces the whole record, so the values set below must come after it.
  D3DSettings.record = Settings_Record{};
  D3DSettings.record.brightness_current = D3DSettings.record.brightness = 1.0f;
  D3DSettings.record.lighting = 1;
  std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "Classic\\");
}

} // namespace

Sheet_Renderer::Sheet_Renderer(std::string tool) : tool_(std::move(tool)) {}

Sheet_Renderer::~Sheet_Renderer() { Close(); }

bool Sheet_Renderer::Open(const fs::path &game_dir, int width, int height) {
  width_ = width;
  height_ = height;
  // "zorun_contact_sheet" keeps its log in "contact_sheet_log.txt" and opens the window "contact sheet".
  const std::string bare = tool_.rfind("zorun_", 0) == 0 ? tool_.substr(6) : tool_;
  std::string title = bare;
  for (char &c : title)
    if (c == '_') c = ' ';

  // The process id keeps runs at the same time apart. A folder left under the same name is removed
  // first.
  work_ = fs::temp_directory_path() / (tool_ + "_" + std::to_string(::getpid()));
  std::error_code error;
  fs::remove_all(work_, error);
  fs::create_directories(work_, error);
  if (error || !Link_Data(game_dir, work_)) {
    std::fprintf(stderr, "%s: cannot link the data of %s into %s\n", tool_.c_str(), game_dir.c_str(), work_.c_str());
    fs::remove_all(work_, error);
    return false;
  }
  // From here on Close does the tidying; before this it returns at once, which is why the failure
  // above removes the folder itself.
  linked_ = true;
  // This changes the whole process's folder, so it has to follow the linking, where game_dir may
  // still be a relative path.
  fs::current_path(work_);
  std::snprintf(D3DError_Log.file_name, sizeof D3DError_Log.file_name, "%s_log.txt", bare.c_str());
  D3DError_Log.logging_on = 1;
  R3AVuzi.Set_Malloc_Cap(256);
  Fresh_Settings();

  // A driver chosen by the user is kept. Setting the default also gives the device error message
  // below a name to print.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GL_LEAK_CHECK_OFF();
  // Each step yields null when the one before it failed, so the single device check below covers
  // them all.
  window_ = Win_Init() ? Win_Create(title.c_str(), width, height, false) : nullptr;
  system_.reset(window_ ? Gpu_Create_GL_System() : nullptr);
  Gpu_Present_Params params;
  params.back_buffer_width = width;
  params.back_buffer_height = height;
  device_.reset(system_ ? system_->Create_Device(0, GPU_DEVTYPE_HAL, window_, 0, params, nullptr) : nullptr);
  if (!device_) {
    std::fprintf(stderr, "%s: no OpenGL 3.3 device on the %s video driver\n", tool_.c_str(),
                 std::getenv("SDL_VIDEODRIVER"));
    return false;
  }
  if (!D3DMesh.One_Time_Init() || !D3DMesh.InitDeviceObjects(device_.get()) ||
      !D3DMesh.RestoreDeviceObjects(device_.get()) || !D3DRender.One_Time_Init() ||
      !D3DRender.InitDeviceObjects(device_.get())) {
    std::fprintf(stderr, "%s: the models could not be loaded: %s\n", tool_.c_str(), D3DError_Log.first_error);
    return false;
  }
  Restore_States(device_.get());
  return true;
}

bool Sheet_Renderer::Draw(std::uint32_t clear_colour, std::vector<std::uint8_t> &pixels, bool *drawn) {
  Gpu_Device *d = device_.get();
  if (!D3DRender.Frame_Move(d, 0.0f)) return false;
  if (Gpu_Failed(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, clear_colour, 1.0f, 0)) ||
      Gpu_Failed(d->Begin_Scene()))
    return false;
  // The result is held until the scene has ended. Passes that drew nothing are reported through
  // drawn and do not make the call fail.
  const bool passes_drew = D3DRender.Render_Passes(d, d->Get_Caps()) != 0;
  d->End_Scene();
  if (drawn) *drawn = passes_drew;
  std::uint32_t w = 0, h = 0;
  return d->Read_Render_Target(pixels, w, h) && static_cast<int>(w) == width_ && static_cast<int>(h) == height_;
}

void Sheet_Renderer::Close() {
  if (!linked_) return;
  linked_ = false;
  // The models and queues hold device resources, so they go before the device, and the device
  // before its system and window.
  D3DRender.DeleteDeviceObjects();
  D3DRender.Cleanup();
  D3DMesh.DeleteDeviceObjects();
  D3DMesh.Cleanup();
  device_.reset();
  system_.reset();
  if (window_) Win_Destroy(window_);
  window_ = nullptr;
  Win_Quit();
  GL_LEAK_CHECK_ON();
  D3DError_Log.Reset_State();
  // The process must leave the work folder before it is removed; it stays in the temporary folder
  // afterwards.
  fs::current_path(fs::temp_directory_path());
  std::error_code error;
  fs::remove_all(work_, error);
}

void Sheet_Paste(Art_Image &sheet, const std::vector<std::uint8_t> &pixels, int width, int height, int x0, int y0) {
  // The rows are tightly packed, four bytes to a pixel: at width 256, pixel (3, 2) starts at byte
  // (2 * 256 + 3) * 4 = 2060.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      sheet.At(x0 + x, y0 + y) = Sheet_Pixel(&pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
}
