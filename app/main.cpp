/*
 * Takes the program from its start to its exit status: WinMain prepares the save folder, log,
 * settings and window size, then Create and Run drive the hooks defined here. The four device
 * hooks share one walker, which takes its order from tables and hands the game's own steps to
 * Own_Step. The settings record ties the two ends together: it is read into the device choices at
 * start, and Final_Cleanup writes the choices back unless the display hardware has changed. Window
 * events and the menu overlay are handled here too, and an open overlay pauses the game.
 */
#include "app/main.h"

#include "app/menu.h"
#include "app/modules.h"
#include "frontend/hiscore.h"
#include "frontend/title.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/sphere_map.h"
#include "platform/os.h"
#include "platform/ui.h"
#include "shell/error_log.h"
#include "shell/font_texture.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/language.h"
#include "shell/loader.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/autoplay.h"
#include "world/letter_hits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Set by the constructor and cleared by the destructor only if it still points at the object being
// destroyed, so a newer Main is not unhooked by an older one.
Main *g_main = nullptr;

namespace {

// The format must take one %ld and ten %d: a 32-bit group, two 16-bit groups and eight single
// bytes, the groups stored low byte first. Bytes 01 02 03 04 give 0x04030201. The first four are
// widened before the shift because a byte shifted by 24 as an int can run into the sign bit.
void Log_Device_Identifier(const char *format, const std::uint8_t id[16]) {
  unsigned long data1 = static_cast<unsigned long>(id[0]) | static_cast<unsigned long>(id[1]) << 8 |
                        static_cast<unsigned long>(id[2]) << 16 | static_cast<unsigned long>(id[3]) << 24;
  int data2 = id[4] | id[5] << 8, data3 = id[6] | id[7] << 8;
  D3DError_Log.Log_Printf(format, static_cast<long>(data1), data2, data3, id[8], id[9], id[10], id[11], id[12],
                          id[13], id[14], id[15]);
}

// The windowed and full-screen choices can name different adapters, so the one for the current
// mode is taken. The result can be null, and callers test for it.
const Adapter_Info *Current_Adapter(const D3DApp &app) {
  const Device_Choice &c = app.windowed ? app.settings.windowed_choice : app.settings.fullscreen_choice;
  return c.adapter;
}

// The slot numbers are the stored layout: they must match Restore_Choice for the choice and
// OneTimeSceneInit for the mode, or a saved display comes back with its fields swapped.
void Store_Choice(const Device_Choice &c, std::uint32_t mode[4], std::uint32_t choice[5]) {
  mode[0] = c.mode.width;
  mode[1] = c.mode.height;
  mode[2] = c.mode.refresh_rate;
  mode[3] = c.mode.format;
  choice[0] = c.depth_stencil_format;
  choice[1] = c.multisample_type;
  choice[2] = c.multisample_quality;
  choice[3] = static_cast<std::uint32_t>(c.vertex_processing);
  choice[4] = c.present_interval;
}

// The mode is not restored here: OneTimeSceneInit fills it for the full-screen choice alone, and
// the windowed choice keeps the mode it already has.
void Restore_Choice(Device_Choice &c, const std::uint32_t choice[5]) {
  c.depth_stencil_format = static_cast<Gpu_Format>(choice[0]);
  c.multisample_type = choice[1];
  c.multisample_quality = choice[2];
  c.vertex_processing = static_cast<int>(choice[3]);
  c.present_interval = choice[4];
}

} // namespace

// The size set here is only a default, which WinMain replaces with the stored window size before
// Create. The font is owned by this object and has no device yet; it gets one in the Font step of
// Own_Step.
Main::Main() {
  g_main = this;
  std::snprintf(window_title, sizeof window_title, "Zorun");
  create_width = 800;
  create_height = 600;
  use_depth_buffer = true;
  min_depth_bits = 16;
  min_stencil_bits = 4;
  show_cursor_when_fullscreen = false;
  clip_cursor_when_fullscreen = true;
  font = new Font_Texture("Arial", 24, FONT_BOLD);
}

// After a normal run Final_Cleanup has already freed the font and set it to null. This covers the
// runs that return before then, and touches the font's device objects only if there is a device.
Main::~Main() {
  if (font && device) {
    font->InvalidateDeviceObjects();
    font->DeleteDeviceObjects();
  }
  delete font;
  if (g_main == this) g_main = nullptr;
}

int Main::WinMain() {
  // Data paths are relative to the program's own folder, wherever it was started from.
  if (!Os_Change_To_Program_Folder()) std::fprintf(stderr, "zorun: cannot work in the program's folder\n");
  // An installed game's folder is read-only: the player's files go to their own data folder instead.
  const Os_Save_Folder save_folder = Os_Choose_Save_Folder();
  // This must come before the log is opened and the settings are loaded, since both are kept in
  // the chosen folder.
  Os_Use_Save_Folder(save_folder);
  if (save_folder.place == OS_SAVE_NOWHERE)
    std::fprintf(stderr,
                 "zorun: the program folder cannot be written and the data folder %s %s: playing on without a "
                 "log, settings or scores saved\n",
                 save_folder.path.empty() ? "(none)" : save_folder.path.c_str(), save_folder.error.c_str());
  D3DGlobals.Read_Developer_Switch();
  Win_Init();
  R3AVuzi.Set_Malloc_Cap(96);
  if (save_folder.place == OS_SAVE_NOWHERE) {
    // Without a log file the first line reaches the player in a box (the rest goes to stderr): this one.
    D3DError_Log.Notice_Printf("Nothing is saved this run: no folder can be written");
  } else if (!Setup_Error_Log()) {
    // The log is what failed to open, so this message can only go to stderr.
    std::fprintf(stderr, "zorun: Main::WinMain - Setup_Error_Log FAILED\n");
    return 1;
  } else if (save_folder.place == OS_SAVE_USER_FOLDER) {
    D3DError_Log.Log_Printf("Main::WinMain - the program folder cannot be written: the log, settings, hiscores "
                            "and packs are kept in %s",
                            save_folder.path.c_str());
  }
  D3DSettings.Load();
  Settings_Record &s = D3DSettings.record;
  // The language is a setting, so the settings have to be loaded first. This early return, like
  // the one for the file version, closes the log itself because it never reaches the end of the
  // function.
  if (!D3DString.Load(s.language)) {
    D3DError_Log.Error_Printf("Main::WinMain - D3DString.Load FAILED");
    D3DError_Log.Close();
    return 1;
  }
  // Render multiplies the background by brightness_current, a working copy that starts each run at
  // the saved brightness.
  s.brightness_current = s.brightness;
  start_fullscreen = s.start_fullscreen != 0;

  int max_width = 0, max_height = 0;
  if (!Win_Get_Usable_Size(max_width, max_height)) {
    // When the usable size is unknown the limit becomes 65536 each way, so in practice only the
    // minimum size still applies.
    max_width = 1 << 16;
    max_height = 1 << 16;
  }
  int width = static_cast<int>(s.window_width), height = static_cast<int>(s.window_height);
  // A stored size may come from another screen. With 1920 usable, a width of 5000 becomes 1920 and
  // a width of 100 becomes 240.
  width = width < 240 ? 240 : width > max_width ? max_width : width;
  height = height < 128 ? 128 : height > max_height ? max_height : height;
  create_width = width;
  create_height = height;

  // The text was loaded with the settings and may have no terminator; ending it here keeps the %s
  // below inside the array.
  s.adapter_description[sizeof s.adapter_description - 1] = 0;
  D3DError_Log.Log_Printf("Display Adapter \t%s", s.adapter_description);
  Log_Device_Identifier("Unique Device ID \t%ld %d %d %d %d %d %d %d %d %d %d", s.device_identifier);

  char version[260];
  if (!R3AVuzi.Get_File_Version("Zorun.exe", 2, "040904B0", version, sizeof version)) {
    D3DError_Log.Error_Printf("Win_Main(): R3AVuzi.Get_File_Version FAILED");
    D3DError_Log.Close();
    return 1;
  }
  D3DError_Log.Log_Printf("File Version \t%s\r\n", version);

  GPU_RESULT result = Create();
  if (Gpu_Failed(result)) {
    // The run ends in order all the same: modules cleaned up and the settings saved.
    Close();
  } else {
    Run();
    // Posting waits until Run has returned, and needs both a new top score and the player's
    // setting. A failed post is logged but does not change the exit status.
    if (D3DHiscore.new_top_score && s.world_hiscores_on_exit && !D3DHiscore.Post_Top_Score())
      D3DError_Log.Error_Printf("Main - D3DHiscore.Post_Top_Score FAILED");
  }
  D3DError_Log.Close();
  return Gpu_Failed(result) || exit_code != 0 ? 1 : 0;
}

// Tests whether a device can run the game; GPU_E_FAIL turns it down. The abilities found are
// written to the globals along the way, so if several devices are tested the globals describe the
// last one that got that far.
GPU_RESULT Main::ConfirmDevice(const Gpu_Caps &c, std::uint32_t behaviour, Gpu_Format) {
  if (!c.src_blend_one) {
    D3DError_Log.Error_Printf("Main::ConfirmDevice - No source BLEND_ONE");
    return GPU_E_FAIL;
  }
  if (!c.dest_blend_one) {
    D3DError_Log.Error_Printf("Main::ConfirmDevice - No dest BLEND_ONE");
    return GPU_E_FAIL;
  }
  D3DGlobals.alpha_greaterequal = c.alpha_cmp_greaterequal ? 1 : 0;
  D3DGlobals.max_texture_width = c.max_texture_width;
  D3DGlobals.max_texture_height = c.max_texture_height;
  if (c.max_texture_width < 512 || c.max_texture_height < 512) {
    D3DError_Log.Error_Printf("Main::ConfirmDevice - Device incapable of desired texture dimensions. (512x512)");
    return GPU_E_FAIL;
  }
  bool software = (behaviour & GPU_CREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  D3DLights.positional_lights = c.positional_lights ? 1 : 0;
  // Software vertex processing runs vertex shaders on the processor, so the reported version only
  // matters for a hardware device.
  D3DSphereMap.vertex_shader_ok = software || c.vertex_shader_version >= 0xFFFE0100u ? 1 : 0;
  // A hardware device must offer positional lights itself; with software processing the lack is
  // accepted.
  if (!software && !c.positional_lights) return GPU_E_FAIL;
  return GPU_OK;
}

GPU_RESULT Main::OneTimeSceneInit() {
  // Seeding comes before the modules start, so with a fixed seed their own use of std::rand
  // repeats as well.
  std::srand(fixed_seed ? seed : static_cast<unsigned>(std::time(nullptr)));
  D3DGlobals.main_window = window;
  // The models are read from their text while the other modules start and the device is made.
  D3DMesh.Start_Reading();
  for (const Init_Step &step : Init_Order()) {
    const char *call = step.module->name;
    // Only a step with a prefix is essential. Where the prefix is null, a failed init is passed
    // over without a word and the start goes on.
    if (!step.module->init(call) && step.prefix) {
      D3DError_Log.Error_Printf("%s%s FAILED", step.prefix, call);
      return GPU_E_FAIL;
    }
  }
  Settings_Record &s = D3DSettings.record;
  // Without a stored display the choices already in settings stand. Stored ones are checked after
  // loading, because the device or its list of formats may differ from the run that saved them.
  if (s.display_stored) {
    settings.fullscreen_choice.mode.width = s.fullscreen_mode[0];
    settings.fullscreen_choice.mode.height = s.fullscreen_mode[1];
    settings.fullscreen_choice.mode.refresh_rate = s.fullscreen_mode[2];
    settings.fullscreen_choice.mode.format = static_cast<Gpu_Format>(s.fullscreen_mode[3]);
    Restore_Choice(settings.fullscreen_choice, s.fullscreen_choice);
    Restore_Choice(settings.windowed_choice, s.windowed_choice);
    for (bool block_windowed : {false, true}) {
      Device_Choice &c = block_windowed ? settings.windowed_choice : settings.fullscreen_choice;
      // Each field that could not be kept is named on a line of its own, so two bad fields in one
      // choice give two lines.
      for (const char *field : Check_Stored_Choice(c, block_windowed, use_depth_buffer))
        D3DError_Log.Log_Printf("Main::OneTimeSceneInit - the stored %s %s is not offered by this device: its first "
                                "choice is used",
                                block_windowed ? "windowed" : "full-screen", field);
    }
  }
  // Makes the first full Frame_Move refresh the reset state and the lighting before any module
  // moves.
  D3DGlobals.reset_pending = 1;
  D3DGlobals.shadows = s.shadows;
  Letter_Hits_Connect();
  if (!D3DAutoplay.Start_Play()) {
    D3DError_Log.Error_Printf("Main::One Time Init - D3DAutoplay.Start_Play FAILED");
    return GPU_OK;
  }
  D3DTitle.Start(0.0);
  return GPU_OK;
}

// An entry without a module is one of the game's own steps. The first failure ends the walk, so
// the entries after it do not run, and this holds for Invalidate and Delete too. Own_Step logs its
// own failures; only those of modules are logged here.
GPU_RESULT Main::Run_Device_Order(Device_Hook hook, const char *failure_prefix) {
  const Device_Choice &choice = windowed ? settings.windowed_choice : settings.fullscreen_choice;
  const Device_Restore restore = {device, back_buffer_desc.width, back_buffer_desc.height, choice.depth_stencil_format};
  for (const Device_Step &step : Device_Order(hook)) {
    if (!step.module) {
      if (Gpu_Failed(Own_Step(hook, step.own))) return GPU_E_FAIL;
      continue;
    }
    const char *call = step.module->name;
    if (!Call_Device_Hook(*step.module, hook, restore, call)) {
      D3DError_Log.Error_Printf("%s%s FAILED", failure_prefix, call);
      return GPU_E_FAIL;
    }
    // Progress is shown only after the step has succeeded, and a step with progress 0 leaves the
    // display as it was.
    if (step.progress) D3DLoader.Show_Start_Progress(step.progress);
  }
  return GPU_OK;
}

GPU_RESULT Main::InitDeviceObjects() { return Run_Device_Order(Device_Hook::Init, "Main::InitDeviceObjects - "); }

GPU_RESULT Main::RestoreDeviceObjects() {
  return Run_Device_Order(Device_Hook::Restore, "Main::RestoreDeviceObjects - ");
}

GPU_RESULT Main::InvalidateDeviceObjects() {
  return Run_Device_Order(Device_Hook::Invalidate, "Main::InvalidateDeviceObjects - ");
}

GPU_RESULT Main::DeleteDeviceObjects() { return Run_Device_Order(Device_Hook::Delete, "Main::DeleteDeviceObjects - "); }

// Only the Font step looks at the hook. The others do the same work whichever hook calls them, so
// the device order tables alone decide when they run.
GPU_RESULT Main::Own_Step(Device_Hook hook, Own_Device_Step step) {
  Settings_Record &s = D3DSettings.record;
  switch (step) {
  case Own_Device_Step::None: break;
  case Own_Device_Step::Font:
    // Final_Cleanup sets the font to null, so a device hook that runs after it passes over this
    // step.
    if (!font) break;
    if (hook == Device_Hook::Init) {
      // Without its text the game still plays; the statistics and log rows are then left out.
      if (Gpu_Failed(font->InitDeviceObjects(device)))
        D3DError_Log.Log_Printf("Main::InitDeviceObjects - m_pFont->InitDeviceObjects FAILED");
    } else if (hook == Device_Hook::Restore) {
      // A font without a texture is skipped, not failed; otherwise a font that could not be made
      // in Init would end the game here after all.
      if (font->texture && Gpu_Failed(font->RestoreDeviceObjects())) {
        D3DError_Log.Error_Printf("Main::RestoreDeviceObjects - m_pFont->RestoreDeviceObjects FAILED");
        return GPU_E_FAIL;
      }
    } else if (hook == Device_Hook::Invalidate) {
      font->InvalidateDeviceObjects();
    } else {
      font->DeleteDeviceObjects();
    }
    break;
  case Own_Device_Step::Caps: {
    const Gpu_Caps &c = device->Get_Caps();
    D3DLights.Set_Limit(c.max_active_lights);
    D3DGlobals.multisample_2x = c.max_multisample >= 2 ? 1 : 0;
    Note_Display_Format();
    break;
  }
  case Own_Device_Step::Back_Buffer:
    D3DGlobals.backbuffer_width = back_buffer_desc.width;
    D3DGlobals.backbuffer_height = back_buffer_desc.height;
    // A height of 0 is divided as 1, so no division by zero can occur: 800 by 600 gives about
    // 1.333, and 800 by 0 gives 800.
    D3DGlobals.aspect = static_cast<float>(back_buffer_desc.width) /
                        static_cast<float>(back_buffer_desc.height > 1 ? back_buffer_desc.height : 1);
    break;
  case Own_Device_Step::Render_States:
    if (Gpu_Failed(Set_Default_Render_States())) return GPU_E_FAIL;
    // The far plane follows the render distance setting, so the fog range is worked out again each
    // time this step runs.
    Set_Fog_Range();
    break;
  case Own_Device_Step::Lighting: {
    const Gpu_Caps &c = device->Get_Caps();
    device->Set_Render_State(GPU_RS_AMBIENT, 0);
    if (s.lighting == 0) device->Set_Render_State(GPU_RS_LIGHTING, 1);
    D3DGlobals.fullscreen_gamma = c.fullscreen_gamma ? 1 : 0;
    // A gamma ramp changes the whole screen, other windows included, so it is set in full-screen
    // mode only. All three channels get the same value, which keeps greys grey.
    if (c.fullscreen_gamma && !windowed) R3AVuzi.Set_Gamma_Ramp(device, s.gamma, s.gamma, s.gamma);
    D3DGlobals.max_texture_blend_stages = c.max_texture_blend_stages;
    D3DGlobals.max_simultaneous_textures = c.max_simultaneous_textures;
    D3DError_Log.Log_Printf("MaxTextureBlendStages %d", static_cast<int>(c.max_texture_blend_stages));
    D3DError_Log.Log_Printf("Max_Simultaneous_Textures %d", static_cast<int>(c.max_simultaneous_textures));
    break;
  }
  }
  return GPU_OK;
}

// The first ten restores log what the display format can do; later ones would only repeat it.
void Main::Note_Display_Format() {
  const Gpu_Caps &c = device->Get_Caps();
  Gpu_Format display_format = windowed ? settings.windowed_choice.mode.format : settings.fullscreen_choice.mode.format;
  if (restore_count++ < 10) {
    if (c.rendertarget_postpixelshader_blending)
      D3DError_Log.Log_Printf(
          "Main::RestoreDeviceObjects - D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING SUPPORTED %s",
          Gpu_Format_Name(display_format, false));
    else
      D3DError_Log.Log_Printf(
          "Main::RestoreDeviceObjects - D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING NOT SUPPORTED %s",
          Gpu_Format_Name(display_format, false));
  }
  bool sixteen = display_format == GPU_FMT_R5G6B5 || display_format == GPU_FMT_X1R5G5B5 ||
                 display_format == GPU_FMT_A1R5G5B5;
  // The count has already been raised above, hence <= here and < there. On the tenth call 9 < 10
  // and 10 <= 10 both pass; on the eleventh 10 < 10 and 11 <= 10 both fail.
  if (restore_count <= 10)
    D3DError_Log.Log_Printf("Main::RestoreDeviceObjects - Display Mode Format %s 16 bit", sixteen ? "is" : "is NOT");
  // This is set on every call, logged or not, because a switch between window and full screen can
  // change the format.
  D3DGlobals.display_16bit = sixteen ? 1 : 0;
}

// Each state carries its own message so the log names the one that was refused, and the first
// refusal ends the setup. The texture stage and sampler calls after the loop are not tested.
GPU_RESULT Main::Set_Default_Render_States() {
  struct State {
    Gpu_Render_State state;
    std::uint32_t value;
    const char *text;
  };
  const State states[] = {
      {GPU_RS_DITHERENABLE, 1, "Main-RestoreDeviceObjects() - D3DRS_DITHERENABLE,\tTRUE FAILED"},
      {GPU_RS_ZENABLE, 1, "Main-RestoreDeviceObjects() - D3DRS_ZENABLE,\tTRUE FAILED"},
      {GPU_RS_NORMALIZENORMALS, 1, "Main-RestoreDeviceObjects() - D3DRS_NORMALIZENORMALS,\tTRUE FAILED"},
      {GPU_RS_CULLMODE, GPU_CULL_CCW, "Main-RestoreDeviceObjects() - D3DRS_CULLMODE,\tD3DCULL_CCW FAILED"},
      {GPU_RS_SHADEMODE, GPU_SHADE_GOURAUD, "Main-RestoreDeviceObjects() - D3DRS_SHADEMODE,\tD3DSHADE_GOURAUD FAILED"},
      {GPU_RS_FILLMODE, GPU_FILL_SOLID, "Main-RestoreDeviceObjects() - D3DRS_FILLMODE,\tD3DFILL_SOLID FAILED"},
      {GPU_RS_SPECULARENABLE, 0, "Main-RestoreDeviceObjects() - D3DRS_SPECULARENABLE,\tFALSE FAILED"},
  };
  for (const State &st : states) {
    if (Gpu_Failed(device->Set_Render_State(st.state, st.value))) {
      D3DError_Log.Error_Printf("%s", st.text);
      return GPU_E_FAIL;
    }
  }
  // Stage 0 multiplies the texture's colour by the lit vertex colour but takes alpha from the
  // texture alone, so by default a vertex's own alpha has no effect.
  device->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
  device->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
  device->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
  device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
  device->Set_Texture_Stage_State(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
  device->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
  device->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
  device->Set_Sampler_State(0, GPU_SAMP_MIPFILTER, GPU_TEXF_NONE);
  // Clamping keeps linear filtering from blending in texels from the opposite edge of the texture.
  device->Set_Sampler_State(0, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
  device->Set_Sampler_State(0, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
  return GPU_OK;
}

// Fog begins at half the render distance and is complete at the full distance: a setting of 1000
// fogs from 500 to 1000. Geometry has therefore faded out by the time it reaches the far limit.
void Main::Set_Fog_Range() {
  Settings_Record &s = D3DSettings.record;
  D3DGlobals.far_plane = s.render_distance;
  D3DGlobals.near_plane = s.render_distance * 0.5f;
  float fog_start = D3DGlobals.near_plane, fog_end = D3DGlobals.far_plane;
  std::uint32_t start_bits, end_bits;
  // A render state takes a 32-bit integer, so the float's bits are copied, not its value
  // converted: 1.0f has to arrive as 0x3F800000, not as 1.
  std::memcpy(&start_bits, &fog_start, 4);
  std::memcpy(&end_bits, &fog_end, 4);
  // Black is only a starting value; Render sets the fog to the background colour on each frame it
  // draws.
  device->Set_Render_State(GPU_RS_FOGCOLOR, 0);
  device->Set_Render_State(GPU_RS_RANGEFOGENABLE, 0);
  device->Set_Render_State(GPU_RS_FOGTABLEMODE, GPU_FOG_NONE);
  device->Set_Render_State(GPU_RS_FOGVERTEXMODE, GPU_FOG_LINEAR);
  device->Set_Render_State(GPU_RS_FOGSTART, start_bits);
  device->Set_Render_State(GPU_RS_FOGEND, end_bits);
}

GPU_RESULT Main::Final_Cleanup() {
  // The flag is raised before any work is done, so a second call, even one made during the
  // cleanup, returns at once and nothing is freed or saved twice.
  if (final_cleanup_done) return GPU_OK;
  final_cleanup_done = true;
  // The count is the divisor below, so a run without profiling must skip this.
  if (R3AVuzi.profiler_count)
    D3DError_Log.Log_Printf("Profiler averaged %.4lf milliseconds in %ld executions",
                            R3AVuzi.profiler_sum / R3AVuzi.profiler_count, R3AVuzi.profiler_count);
  // Modules clean up before the settings are written, so what they leave in the record is what
  // gets saved.
  for (const Cleanup_Step &step : Cleanup_Order())
    step.module->cleanup(step.logged);

  Settings_Record &s = D3DSettings.record;
  const Adapter_Info *adapter = Current_Adapter(*this);
  if (s.display_stored && !Is_Same_Display_Hardware()) {
    // The settings file stays deleted, so the next start chooses afresh for this hardware instead
    // of failing on the same stored identity again; the session's scores are kept.
    D3DError_Log.Log_Printf("Final Cleanup: - IGNORING display settings");
    D3DSettings.Save_Hiscores();
  } else {
    // There may be no adapter if the device was never chosen. The stored identity and choices then
    // stay as they were, and the rest of the record is still saved.
    if (adapter) {
      std::snprintf(s.adapter_description, sizeof s.adapter_description, "%s", adapter->identifier.description.c_str());
      D3DError_Log.Log_Printf("Final Cleanup:Display Adapter stored as %s", s.adapter_description);
      std::memcpy(s.device_identifier, adapter->identifier.device_identifier, sizeof s.device_identifier);
      Log_Device_Identifier("Final Cleanup:Unique Device ID stored as %ld %d %d %d %d %d %d %d %d %d %d",
                            s.device_identifier);
      Store_Choice(settings.fullscreen_choice, s.fullscreen_mode, s.fullscreen_choice);
      Store_Choice(settings.windowed_choice, s.windowed_mode, s.windowed_choice);
      // From now on a start restores these choices and compares the hardware, so it is set only
      // once the identity and both choices are in the record.
      s.display_stored = 1;
    }
    if (window) {
      int width = 0, height = 0;
      Win_Get_Client_Size(window, width, height);
      // Only a real windowed size is kept. The full-screen size would otherwise become the next
      // window's size, and an empty client area would store 0.
      if (windowed && width > 0 && height > 0) {
        s.window_width = static_cast<std::uint32_t>(width);
        s.window_height = static_cast<std::uint32_t>(height);
      }
    }
    D3DSettings.Save();
    D3DError_Log.Log_Printf("Final Cleanup: D3DSettings.Save()");
  }
  delete font;
  font = nullptr;
  // Logged after the modules and the font have let go of their memory, so that memory is no longer
  // counted.
  R3AVuzi.Log_Malloc_State();
  return GPU_OK;
}

// Compares the stored identity with the adapter in use. The identifier is tested first, in its
// present or its earlier form, and only if it matches are the renderer families compared. With no
// adapter there is nothing to compare and the answer is true. A mismatch also shows the player a
// message box.
bool Main::Is_Same_Display_Hardware() {
  const Adapter_Info *adapter = Current_Adapter(*this);
  if (!adapter) return true;
  Settings_Record &s = D3DSettings.record;
  // The names are compared as the identity is made: a new driver version names the same device.
  const std::string stored(s.adapter_description, strnlen(s.adapter_description, sizeof s.adapter_description));
  // Cut to the length Final_Cleanup can store, so a long name is compared with its stored copy on
  // equal terms.
  const std::string now = adapter->identifier.description.substr(0, sizeof s.adapter_description - 1);
  bool same = true;
  const bool stored_by_earlier_version =
      std::memcmp(s.device_identifier, adapter->identifier.earlier_device_identifier, 16) == 0;
  if (std::memcmp(s.device_identifier, adapter->identifier.device_identifier, 16) != 0 && !stored_by_earlier_version) {
    D3DError_Log.Log_Printf("Main::Is_Same_Display_Hardware - DRIVER-CHIPSET GUID TEST FAILED");
    Log_Device_Identifier("WAS: %ld %d %d %d %d %d %d %d %d %d %d", s.device_identifier);
    Log_Device_Identifier("NOW: %ld %d %d %d %d %d %d %d %d %d %d", adapter->identifier.device_identifier);
    same = false;
  } else if (Gpu_Renderer_Family(stored) != Gpu_Renderer_Family(now)) {
    D3DError_Log.Log_Printf("Main::Is_Same_Display_Hardware - Adapter WAS: %s NOW: %s", stored.c_str(), now.c_str());
    same = false;
  }
  if (!same)
    Os_Message_Box("New Hardware Detected",
                   "Main::Is_Same_Display_Hardware -Warning: Display Hardware or driver set may have changed. Please "
                   "restart game",
                   OS_BOX_WARNING);
  return same;
}

// Events go on to the base class after the work here. Two kinds stop short: the frame rate command
// and a menu command for which pass_on was cleared.
void Main::Message_Proc(const Win_Event &event) {
  switch (event.type) {
  case WIN_EVENT_MOUSE_BUTTON_DOWN:
  case WIN_EVENT_MOUSE_BUTTON_UP: {
    std::uint8_t down = event.type == WIN_EVENT_MOUSE_BUTTON_DOWN ? 1 : 0;
    if (event.button == 0) D3DGlobals.left_button = down;
    if (event.button == 1) D3DGlobals.right_button = down;
    break;
  }
  case WIN_EVENT_FOCUS_LOST:
    // Keys released while another window had the focus must not stay held, nor a pad's last reading.
    D3DInput.Focus_Lost();
    // The sound holds while another window has the focus; the game itself runs on. A sound system that
    // cannot pause is no reason to end the game.
    if (!D3DSfx.Pause_All(true)) D3DError_Log.Error_Printf("WM_KILLFOCUS - D3DSfx.Pause_All FAILED");
    break;
  case WIN_EVENT_FOCUS_GAINED:
    if (!D3DSfx.Pause_All(false)) D3DError_Log.Error_Printf("WM_SETFOCUS - D3DSfx.Pause_All FAILED");
    break;
  case WIN_EVENT_JOYSTICK_ADDED:
    D3DInput.Joystick_Added(event.device);
    break;
  case WIN_EVENT_JOYSTICK_REMOVED:
    D3DInput.Joystick_Removed(event.device);
    break;
  case WIN_EVENT_MOUSE_MOTION:
    D3DMenu.Pointer_Moved(event.y);
    break;
  case WIN_EVENT_COMMAND: {
    D3DError_Log.Log_Printf("COMMAND %d", event.command);
    if (event.command == IDM_FRAME_RATE) {
      // The gate lets one press switch the display once: it is closed here, and further commands
      // do nothing until it has been opened again.
      if (D3DGlobals.gate_frame_rate) {
        D3DGlobals.gate_frame_rate = 0;
        show_frame_stats = !show_frame_stats;
      }
      return;
    }
    bool pass_on = true;
    D3DMenu.Command(event.command, pass_on);
    if (!pass_on) return;
    break;
  }
  default:
    break;
  }
  D3DApp::Message_Proc(event);
}

// A dialog lands where its content puts it, and a line of text it gains moves its buttons: the log
// tells a player without eyes (the end-to-end drivers) where they are each time they settle.
void Main::Log_Dialog_Buttons() {
  float x = -1.0f, y = -1.0f, cancel_x = -1.0f, cancel_y = -1.0f;
  if (!Ui_Any_Popup_Open() || !Ui_Find_Item("OK", x, y)) {
    // All four values are forgotten, so the next dialog is logged even if its button lands in the
    // same place.
    dialog_ok_x = dialog_ok_y = logged_ok_x = logged_ok_y = -1.0f;
    return;
  }
  // Settled means unmoved since the last frame. A button first seen at 400,300 is only remembered;
  // on the second frame it is settled and logged; on the third it equals the logged place and
  // nothing more is written.
  const bool settled = x == dialog_ok_x && y == dialog_ok_y;
  dialog_ok_x = x;
  dialog_ok_y = y;
  if (!settled || (x == logged_ok_x && y == logged_ok_y)) return;
  Ui_Find_Item("Cancel", cancel_x, cancel_y);
  D3DError_Log.Log_Printf("DIALOG OK at %d %d Cancel at %d %d", static_cast<int>(x), static_cast<int>(y),
                          static_cast<int>(cancel_x), static_cast<int>(cancel_y));
  logged_ok_x = x;
  logged_ok_y = y;
}

bool Main::Overlay_Open() const { return D3DApp::Overlay_Open() || D3DMenu.Is_Open(); }

// Draws one frame of the menu and the device dialog, then pauses or resumes the game to match
// whether either is open.
void Main::Render_Overlay() {
  if (!Ui_Started()) return;
  // The overlay keeps its own clock: the game's stands still while it is paused.
  std::int64_t now = Os_Monotonic_Ns();
  // The clock is 0 on the first call, which gives 0 seconds here and so the default step below.
  float seconds = overlay_clock_ns ? static_cast<float>(now - overlay_clock_ns) * 1e-9f : 0.0f;
  overlay_clock_ns = now;
  // A step of zero, a negative one or one of a second and more is replaced by a sixtieth: 0.016 is
  // used as it is, while 3 seconds after a stall becomes about 0.0167.
  Ui_Begin_Frame(seconds > 0.0f && seconds < 1.0f ? seconds : 1.0f / 60.0f);
  D3DMenu.Draw(windowed);
  int result = device_dialog.Draw();
  Ui_End_Frame();
  Log_Dialog_Buttons();
  // The dialog's answer is acted on only after the interface frame has ended, not in the middle of
  // its drawing.
  if (result) Finish_Device_Dialog(result);
  bool open = Overlay_Open();
  // Pause is called only when the state changes, so each Pause(true) made here is matched by one
  // Pause(false).
  if (open != overlay_paused) {
    overlay_paused = open;
    Pause(open);
    if (!open) {
      // The key that closed a dialog (Enter, Esc) is still down: the game must not take it as its own.
      if (D3DInput.direct_input && D3DInput.Read_Keyboard()) D3DInput.Find_Changed_Key();
      D3DGlobals.gate_enter = 0;
      D3DGlobals.gate_options = 0;
    }
  }
}
