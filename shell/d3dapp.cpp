/*
 * Owns the window, the drawing system and the device, and drives the game through virtual hooks.
 * Create enumerates devices, opens the window, chooses settings and makes the device; Run then
 * handles waiting events first and draws a frame when none is left and nothing holds a pause. The
 * flags device_objects_inited and device_objects_restored record which hooks have to be undone,
 * and reset, release and start-up rely on them to keep the hook calls paired. Close tears down the
 * device, the system and the window in that order.
 */
#include "shell/d3dapp.h"

#include "platform/os.h"
#include "platform/ui.h"
#include "shell/accelerators.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/frame_timer.h"
#include "shell/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Counts nested holds: the game runs at 0, and each Pause(true) needs its own Pause(false).
int g_pause_count = 0;
// Once set, Display_Error_Message shows no further box, so one failure that sets off others is
// reported once.
bool g_fatal_message_shown = false;
D3DApp *g_app = nullptr;

namespace {

// Hardware processing on a device that could also run as a pure device gets its own label, so the
// two cases can be told apart in the statistics text.
const char *Vertex_Processing_Text(int vp, bool pure_capable) {
  switch (vp) {
  case VP_PURE_HARDWARE: return " (pure hw vp)";
  case VP_HARDWARE: return pure_capable ? " (simulated pure hw vp)" : " (hw vp)";
  case VP_MIXED: return " (mixed vp)";
  default: return " (sw vp)";
  }
}

// The pure-device flag is added to the hardware flag, not used in its place, because Direct3D
// accepts a pure device only together with hardware vertex processing.
std::uint32_t Behaviour_From(int vp) {
  switch (vp) {
  case VP_PURE_HARDWARE: return GPU_CREATE_HARDWARE_VERTEXPROCESSING | GPU_CREATE_PUREDEVICE;
  case VP_HARDWARE: return GPU_CREATE_HARDWARE_VERTEXPROCESSING;
  case VP_MIXED: return GPU_CREATE_MIXED_VERTEXPROCESSING;
  default: return GPU_CREATE_SOFTWARE_VERTEXPROCESSING;
  }
}

} // namespace

// The object starts with one hold on the pause count, which Create gives back as its last step.
// Called from a constructor, Pause runs the version of this class even when a derived class
// overrides it.
D3DApp::D3DApp() {
  g_app = this;
  Pause(true);
}

// After Close the device, system and window pointers are null, so what remains is to clear g_app
// and return the pause share. Otherwise the dialog background and the UI renderer go first, while
// the device still exists.
D3DApp::~D3DApp() {
  if (device) {
    device_dialog.Release_Background();
    Ui_Renderer_Stop();
  }
  delete device;
  delete system;
  if (window) {
    Ui_Stop();
    Win_Destroy(window);
  }
  if (g_app == this) g_app = nullptr;
  // An object destroyed before Create succeeded still holds its start-up pause: a count of 1 less
  // a share of 1 brings the counter back to 0.
  g_pause_count -= pauses_held_;
}

// Brings the window in line with the windowed flag, so callers set the flag first. Without a
// window there is nothing to change, and that counts as success.
GPU_RESULT D3DApp::Adjust_Window_For_Change() {
  if (!window) return GPU_OK;
  // The window's menu lives inside the picture, so only the full-screen state changes here.
  if (!Win_Set_Fullscreen(window, !windowed)) return GPU_E_FAIL;
  Win_Show_Cursor(windowed || show_cursor_when_fullscreen);
  Win_Grab_Cursor(window, !windowed && clip_cursor_when_fullscreen);
  return GPU_OK;
}

// The order matters: enumeration needs the system, the windowed choice needs the client size, and
// the device needs both a window and a choice. Failures leave through Display_Error_Message, which
// returns the same code it was given.
GPU_RESULT D3DApp::Create() {
  GPU_RESULT hr;
  // Bringing up the display driver, the models and the pictures takes seconds: a picture goes up first.
  // The marker's own splash comes later, at its place in the start.
  const bool splash_marker = Os_File_Exists(LOADER_MARKER_FILE);
  if (!splash_marker) D3DLoader.Open_Start_Picture(create_width, create_height);
  system = system_factory ? system_factory() : nullptr;
  if (!system) return Display_Error_Message(D3DAPPERR_NODIRECT3D, MSG_EXITAPP);

  enumeration.uses_depth_buffer = use_depth_buffer;
  enumeration.min_depth_bits = min_depth_bits;
  enumeration.min_stencil_bits = min_stencil_bits;
  // Gives the derived class a veto over a device: a failure code from ConfirmDevice becomes false
  // here. It has to be set before Enumerate runs.
  enumeration.confirm = [this](const Gpu_Caps &c, std::uint32_t flags, Gpu_Format format) {
    return !Gpu_Failed(ConfirmDevice(c, flags, format));
  };
  hr = enumeration.Enumerate(system);
  if (Gpu_Failed(hr)) {
    delete system;
    system = nullptr;
    return Display_Error_Message(hr, MSG_EXITAPP);
  }

  window = Win_Create(window_title, create_width, create_height, false);
  if (!window) {
    delete system;
    system = nullptr;
    return Display_Error_Message(D3DAPPERR_NODIRECT3D, MSG_EXITAPP);
  }
  Win_Set_Minimum_Size(window, 320, 200);
  Win_Get_Client_Size(window, client_width_, client_height_);
  Ui_Start(window);

  // The splash is only a picture, laid over the game's window: when it cannot be shown the start goes on
  // without it.
  int window_x = 0, window_y = 0;
  Win_Get_Position(window, window_x, window_y);
  if (splash_marker && !D3DLoader.Create(window_x, window_y, client_width_, client_height_)) {
    D3DError_Log.Error_Printf("D3DApp.Create - D3DLoader.Create FAILED");
    D3DLoader.Cleanup();
  }

  hr = Choose_Initial_Settings();
  if (!Gpu_Failed(hr)) {
    Frame_Timer(TIMER_START);
    // Runs before the device exists, so an override cannot create device objects here; those
    // belong in InitDeviceObjects and RestoreDeviceObjects.
    hr = OneTimeSceneInit();
    D3DLoader.Show_Start_Progress(1);
    if (!Gpu_Failed(hr)) hr = Initialise_Device();
  }
  if (Gpu_Failed(hr)) {
    // The system can go at this point because Initialise_Device has already released a device
    // whose hooks failed. The window stays, and the error message posts a close to it.
    delete system;
    system = nullptr;
    exit_code = 1;
    return Display_Error_Message(hr, MSG_EXITAPP);
  }

  // The splash stays under the game's window until the first frame is presented (Run_Frame): closed
  // now, the screen would show nothing while that frame is drawn.
  Win_Show(window);
  // Gives back the constructor's hold. With no other hold the count falls from 1 to 0, active
  // becomes true and the frame timer starts.
  Pause(false);
  return GPU_OK;
}

// Fills both the full-screen and the windowed choice, so a later switch has settings ready if both
// were found. start_fullscreen counts only when a full-screen choice exists; without a windowed
// choice the game goes full screen, and with neither the start fails.
GPU_RESULT D3DApp::Choose_Initial_Settings() {
  Desktop_Mode_Query desktop = [this](std::uint32_t adapter) {
    Gpu_Display_Mode m;
    system->Get_Adapter_Display_Mode(adapter, m);
    return m;
  };
  bool found_fullscreen = Find_Best_Fullscreen_Settings(enumeration, desktop, false, false, settings);
  bool found_windowed =
      Find_Best_Windowed_Settings(enumeration, desktop, false, false, client_width_, client_height_, settings);
  if (start_fullscreen && found_fullscreen) settings.windowed = false;
  if (!found_windowed) {
    if (found_fullscreen) settings.windowed = false;
    else return D3DAPPERR_NOCOMPATIBLEDEVICES;
  }
  windowed = settings.windowed;
  return GPU_OK;
}

// Works from the windowed flag, the matching choice and the present window size, so it is called
// again before each reset. A choice without a combo was not filled in and is refused.
GPU_RESULT D3DApp::Build_Present_Params() {
  const Device_Choice &c = windowed ? settings.windowed_choice : settings.fullscreen_choice;
  if (!c.combo) return D3DAPPERR_NOCOMPATIBLEDEVICES;
  int width = 0, height = 0;
  // The back buffer is the drawable area in pixels, which on a high-DPI screen exceeds the client size.
  if (window) Win_Get_Drawable_Size(window, width, height);
  // If the window gives no usable size, both dimensions are replaced together: by the client size
  // in a window, or by the chosen display mode in full screen.
  if (width <= 0 || height <= 0) {
    width = windowed ? client_width_ : static_cast<int>(c.mode.width);
    height = windowed ? client_height_ : static_cast<int>(c.mode.height);
  }
  present_params = Gpu_Present_Params{};
  // A size of 0 becomes 1, so the back buffer has at least one pixel in each direction.
  present_params.back_buffer_width = static_cast<std::uint32_t>(width > 0 ? width : 1);
  present_params.back_buffer_height = static_cast<std::uint32_t>(height > 0 ? height : 1);
  present_params.back_buffer_format = c.combo->back_buffer_format;
  present_params.multisample_type = c.multisample_type;
  present_params.multisample_quality = c.multisample_quality;
  present_params.windowed = windowed;
  present_params.auto_depth_stencil = use_depth_buffer;
  present_params.depth_stencil_format = c.depth_stencil_format;
  // A windowed picture follows the desktop's refresh rate, which Direct3D expects to be given as
  // 0.
  present_params.refresh_rate = windowed ? 0 : c.mode.refresh_rate;
  present_params.presentation_interval = c.present_interval;
  return GPU_OK;
}

// Creates the device and then runs InitDeviceObjects and RestoreDeviceObjects. On failure the
// device is released again, so callers find either a device with its objects ready or a null
// pointer.
GPU_RESULT D3DApp::Initialise_Device() {
  const Device_Choice &c = windowed ? settings.windowed_choice : settings.fullscreen_choice;
  Adjust_Window_For_Change();
  GPU_RESULT hr = Build_Present_Params();
  if (Gpu_Failed(hr)) return hr;
  behaviour_flags = Behaviour_From(c.vertex_processing);
  device = system->Create_Device(c.combo->adapter_ordinal, c.combo->device_type, window, behaviour_flags,
                                 present_params, &hr);
  // A null device with a success code would look like a good start to the caller, so it is turned
  // into a failure.
  if (!device) return Gpu_Failed(hr) ? hr : GPU_E_FAIL;

  caps = device->Get_Caps();
  Ui_Renderer_Start();
  const char *type = c.device->device_type == GPU_DEVTYPE_HAL ? "HAL" : c.device->device_type == GPU_DEVTYPE_REF ? "REF" : "SW";
  // A HAL device gives, for example, "HAL (hw vp): " and the adapter's description; REF and SW
  // devices leave the description out.
  std::snprintf(device_stats, sizeof device_stats, "%s%s%s%s", type,
                Vertex_Processing_Text(c.vertex_processing, c.device->caps.pure_device),
                c.device->device_type == GPU_DEVTYPE_HAL ? ": " : "",
                c.device->device_type == GPU_DEVTYPE_HAL ? c.adapter->identifier.description.c_str() : "");
  back_buffer_desc = device->Get_Back_Buffer_Desc();

  hr = InitDeviceObjects();
  if (Gpu_Failed(hr)) {
    // The failed step is undone by hand because its flag is not set yet. If InitDeviceObjects
    // fails, DeleteDeviceObjects runs here and Release_Device skips it; if RestoreDeviceObjects
    // fails, InvalidateDeviceObjects runs here and Release_Device adds just the delete step.
    DeleteDeviceObjects();
  } else {
    device_objects_inited = true;
    hr = RestoreDeviceObjects();
    if (Gpu_Failed(hr)) InvalidateDeviceObjects();
    else device_objects_restored = true;
  }
  if (Gpu_Failed(hr)) Release_Device();
  return hr;
}

// Rebuilds the back buffer on the same device; objects made by InitDeviceObjects are kept. The
// caller must have a device.
GPU_RESULT D3DApp::Reset_Device() {
  if (device_objects_restored) {
    // Cleared before the hook runs, so if a later step fails, the next reset or release does not
    // invalidate the same objects twice.
    device_objects_restored = false;
    InvalidateDeviceObjects();
  }
  GPU_RESULT hr = Build_Present_Params();
  if (Gpu_Failed(hr)) return hr;
  hr = device->Reset(present_params);
  if (Gpu_Failed(hr)) return hr;
  back_buffer_desc = device->Get_Back_Buffer_Desc();
  hr = RestoreDeviceObjects();
  if (Gpu_Failed(hr)) {
    InvalidateDeviceObjects();
    return hr;
  }
  device_objects_restored = true;
  // With the game's motion stopped, FrameMove would be skipped; one single step lets it run once
  // for the new picture size.
  if (!frame_moving) single_step = true;
  announce_picture = true;
  return GPU_OK;
}

// Undoes the start-up in reverse: invalidate, delete, UI renderer, device. Each flag is cleared as
// its step is undone, and a null device returns at once, so a second call does nothing.
void D3DApp::Release_Device() {
  if (!device) return;
  if (device_objects_restored) {
    device_objects_restored = false;
    InvalidateDeviceObjects();
  }
  if (device_objects_inited) {
    device_objects_inited = false;
    DeleteDeviceObjects();
  }
  device_dialog.Release_Background();
  Ui_Renderer_Stop();
  delete device;
  device = nullptr;
}

// One pass of the game: check a lost device, move, render, overlay, present. GPU_OK can also mean
// that no picture was drawn; Run treats a failure code as the end of the game.
GPU_RESULT D3DApp::Run_Frame() {
  if (!device) return GPU_E_FAIL;
  // A device still lost is tried again on a later pass. One ready for a reset is rebuilt, but
  // device_lost stays set until the next pass, when the test succeeds and drawing goes on.
  if (device_lost) {
    GPU_RESULT hr = device->Test_Cooperative_Level();
    if (hr == GPU_E_DEVICELOST) return GPU_OK;
    if (hr == GPU_E_DEVICENOTRESET) return Reset_Device();
    if (Gpu_Failed(hr)) return hr;
    device_lost = false;
  }
  double app_time = Frame_Timer(TIMER_GETAPPTIME);
  double elapsed = Frame_Timer(TIMER_GETELAPSEDTIME);
  // The clock has not advanced since the last frame, so there is nothing to move; the frame is
  // left out, and with it the picture and the frame count.
  if (frame_moving && elapsed == 0.0) return GPU_OK;
  if (frame_moving || single_step) {
    time = static_cast<float>(app_time);
    elapsed_time = static_cast<float>(elapsed);
    GPU_RESULT hr = FrameMove();
    if (Gpu_Failed(hr)) return hr;
    // Cleared after FrameMove has succeeded, so a failed step does not use up the request.
    single_step = false;
  }
  GPU_RESULT hr = Render();
  if (Gpu_Failed(hr)) return hr;
  Render_Overlay();
  Update_Stats();
  if (device->Present() == GPU_E_DEVICELOST) device_lost = true;
  Announce_Picture();
  if (D3DLoader.Is_Open()) D3DLoader.Close();
  return GPU_OK;
}

void D3DApp::Update_Stats() {
  ++stats_frames;
  double now = Frame_Timer(TIMER_GETAPPTIME);
  // Frames are counted until at least a second has passed, then averaged over the real interval:
  // 90 frames in 1.5 seconds give 60.00 fps. Until then the old text stays.
  if (now - stats_last_time < 1.0) return;
  frames_per_second = static_cast<float>(stats_frames / (now - stats_last_time));
  stats_last_time = now;
  stats_frames = 0;
  const Device_Choice &c = windowed ? settings.windowed_choice : settings.fullscreen_choice;
  char format_text[128];
  Gpu_Format adapter_format = c.combo ? c.combo->adapter_format : GPU_FMT_UNKNOWN;
  // The adapter's format is named only when it differs from the back buffer's.
  if (back_buffer_desc.format == adapter_format)
    std::snprintf(format_text, sizeof format_text, "%s", Gpu_Format_Name(back_buffer_desc.format, true));
  else
    std::snprintf(format_text, sizeof format_text, "backbuf %s, adapter %s", Gpu_Format_Name(back_buffer_desc.format, true),
                  Gpu_Format_Name(adapter_format, true));
  char depth_text[64] = "";
  if (use_depth_buffer)
    std::snprintf(depth_text, sizeof depth_text, " (%s)", Gpu_Format_Name(c.depth_stencil_format, true));
  char multisample_text[40] = "";
  // The nonmaskable type is tested first because it is not a sample count. Values from 2 up are
  // printed as one, so 4 gives " (4x Multisample)".
  if (c.multisample_type == GPU_MULTISAMPLE_NONMASKABLE)
    std::snprintf(multisample_text, sizeof multisample_text, " (Nonmaskable Multisample)");
  else if (c.multisample_type >= 2)
    std::snprintf(multisample_text, sizeof multisample_text, " (%ux Multisample)", c.multisample_type);
  std::snprintf(frame_stats, sizeof frame_stats, "%.02f fps (%ux%u), %s%s%s", frames_per_second,
                back_buffer_desc.width, back_buffer_desc.height, format_text, depth_text, multisample_text);
}

// The timer is touched only when the count passes between 0 and 1. If a dialog holds 1 and
// minimising makes it 2, restoring the window returns it to 1 and the game stays paused until the
// dialog closes.
void D3DApp::Pause(bool pause) {
  g_pause_count += pause ? 1 : -1;
  pauses_held_ += pause ? 1 : -1;
  active = g_pause_count == 0;
  if (pause && g_pause_count == 1 && frame_moving) Frame_Timer(TIMER_STOP);
  if (!pause && g_pause_count == 0 && frame_moving) Frame_Timer(TIMER_START);
}

GPU_RESULT D3DApp::Toggle_Fullscreen() {
  Pause(true);
  // Handle_Size_Change returns at once while this is set, so a size event handled during the
  // switch cannot start a reset of its own.
  ignore_size_change = true;
  windowed = !windowed;
  settings.windowed = windowed;
  GPU_RESULT hr = Adjust_Window_For_Change();
  // One adapter and device serve both states, so a reset is enough.
  if (!Gpu_Failed(hr)) hr = device ? Reset_Device() : GPU_E_FAIL;
  ignore_size_change = false;
  if (Gpu_Failed(hr)) {
    // A failed switch to full screen goes back to the window and resets the device for it. The
    // first error is still the one reported, and the message ends the game.
    if (!windowed) {
      windowed = true;
      settings.windowed = true;
      Adjust_Window_For_Change();
      if (device) Reset_Device();
    }
    Pause(false);
    // Lack of video memory keeps its own code, and so its own message; other causes are reported
    // as a failed reset.
    if (hr != GPU_E_OUTOFVIDEOMEMORY) hr = D3DAPPERR_RESETFAILED;
    return Display_Error_Message(hr, MSG_EXITAPP);
  }
  Pause(false);
  return GPU_OK;
}

void D3DApp::Handle_Size_Change() {
  if (ignore_size_change || !window) return;
  int width = 0, height = 0;
  Win_Get_Client_Size(window, width, height);
  // An unchanged client size needs no reset unless the drawable differs. An 800 x 600 window moved
  // to a screen of double scale keeps its client size, but its drawable becomes 1600 x 1200 and
  // the device is reset.
  if (width == client_width_ && height == client_height_ && back_buffer_desc.width != 0) {
    // The drawable may still have changed (moved to a screen of another scale).
    int dw = 0, dh = 0;
    Win_Get_Drawable_Size(window, dw, dh);
    if (static_cast<std::uint32_t>(dw) == back_buffer_desc.width && static_cast<std::uint32_t>(dh) == back_buffer_desc.height)
      return;
  }
  // A window larger than the renderer can draw (a window manager's or a script's doing) is brought back
  // to the largest it can: its picture alone would take gigabytes. Beyond twice the desktop nothing more
  // can be seen, and a software renderer would take seconds a frame.
  int limit = device ? static_cast<int>(std::min(caps.max_texture_width, caps.max_texture_height)) : 0;
  int desktop_width = 0, desktop_height = 0, rate = 0, bits = 0;
  // With a texture limit of 16384 and a desktop of 1920 x 1080 the limit becomes 3840, so a window
  // of 5000 x 1000 is made 3840 x 1000. Without a device the limit stays 0 and nothing is cut.
  if (limit > 0 && Win_Get_Desktop_Mode(desktop_width, desktop_height, rate, bits) && desktop_width > 0 &&
      desktop_height > 0)
    limit = std::min(limit, 2 * std::max(desktop_width, desktop_height));
  if (windowed && limit > 0 && (width > limit || height > limit)) {
    D3DError_Log.Log_Printf("D3DApp::Handle_Size_Change - a window of %d x %d is more than the renderer can draw: "
                            "it is made %d x %d",
                            width, height, std::min(width, limit), std::min(height, limit));
    width = std::min(width, limit);
    height = std::min(height, limit);
    Win_Set_Client_Size(window, width, height);
  }
  client_width_ = width;
  client_height_ = height;
  if (windowed) {
    settings.windowed_choice.window_width = width;
    settings.windowed_choice.window_height = height;
  }
  // The hold stops the frame timer during the reset if the game was running. Both ways out below
  // give it back.
  Pause(true);
  if (device) {
    GPU_RESULT hr = Reset_Device();
    if (Gpu_Failed(hr)) {
      Pause(false);
      Display_Error_Message(hr == GPU_E_OUTOFVIDEOMEMORY ? hr : D3DAPPERR_RESETFAILED, MSG_EXITAPP);
      return;
    }
  }
  Pause(false);
}

void D3DApp::Message_Proc(const Win_Event &event) {
  switch (event.type) {
  case WIN_EVENT_CLOSE:
    Close();
    break;
  case WIN_EVENT_SIZE_CHANGED:
    Handle_Size_Change();
    break;
  case WIN_EVENT_MINIMISED:
    // The minimised flag pairs the pause: repeated minimise events take a single hold, and
    // maximising or restoring gives it back once.
    if (!minimised) {
      if (!windowed && clip_cursor_when_fullscreen && window) Win_Grab_Cursor(window, false);
      Pause(true);
      minimised = true;
      maximised = false;
    }
    break;
  case WIN_EVENT_MAXIMISED:
    if (minimised) Pause(false);
    minimised = false;
    maximised = true;
    Handle_Size_Change();
    break;
  case WIN_EVENT_RESTORED:
    if (minimised) {
      Pause(false);
      minimised = false;
    }
    maximised = false;
    Handle_Size_Change();
    break;
  case WIN_EVENT_EXPOSED:
    // A paused window keeps its picture.
    if (device && !active && windowed && device_objects_inited && device_objects_restored) {
      Render();
      device->Present();
    }
    break;
  case WIN_EVENT_COMMAND:
    switch (event.command) {
    case IDM_CHANGEDEVICE:
      Open_Device_Dialog();
      break;
    case IDM_TOGGLEFULLSCREEN:
      if (device) Toggle_Fullscreen();
      break;
    case IDM_EXIT:
      Close();
      break;
    default:
      break;
    }
    break;
  default:
    break;
  }
}

// Device objects go while the device exists, the device before its system, and the UI before its
// window. The quit flag makes a second call harmless and ends the loop in Run.
void D3DApp::Close() {
  if (quit) return;
  Release_Device();
  delete system;
  system = nullptr;
  Final_Cleanup();
  if (window) {
    Ui_Stop();
    Win_Destroy(window);
    window = nullptr;
  }
  quit = true;
}

// Events are handled one per pass, and a frame runs only when no event is left, so input that has
// already arrived reaches the game before the next frame.
int D3DApp::Run() {
  // While the game holds still behind a menu or dialog, the picture is drawn this often.
  constexpr std::int64_t kPaused_Redraw_Ns = 33000000;
  std::int64_t last_redraw = 0;
  while (!quit) {
    // Checked on every pass, so a stream of pointer events cannot starve the picture.
    bool overlay = !active && Overlay_Open();
    if (overlay && device && !minimised && !device_lost) {
      std::int64_t now = Os_Monotonic_Ns();
      if (now - last_redraw >= kPaused_Redraw_Ns) {
        last_redraw = now;
        Redraw_Paused();
      }
    }
    Win_Event event;
    // A running game polls and goes straight on to its frame. A paused one sleeps until an event
    // comes, waking after 15 ms with an overlay open so that the redraw falls due in time, or
    // after 100 ms without one.
    bool got = active ? Win_Poll_Event(event) : Win_Wait_Event(event, overlay ? 15 : 100);
    if (got) {
      // The UI sees each event first, and its answer decides below whether the game may have it
      // too.
      bool taken = Ui_Feed_Event(event);
      // A key the accelerator table knows becomes a command and goes no further; a held key's
      // repeats are swallowed, so a command acts once per press. Keys typed into a dialog stay there.
      if (event.type == WIN_EVENT_KEY_DOWN) {
        int command = Accelerator_Command(event.key, event.mods);
        // With a dialog open, F2 does nothing, but Shift+Escape still passes because its command
        // 40006 is IDM_EXIT.
        if (command && (taken || Overlay_Open()) && command != IDM_EXIT) continue;
        if (command) {
          if (!event.repeat) Win_Post_Command(command);
          continue;
        }
      }
      // Clicks and keys used by the UI stop here. Other events, such as a size change, go on to
      // Message_Proc even when the UI took them.
      if (taken && (event.type == WIN_EVENT_MOUSE_BUTTON_DOWN || event.type == WIN_EVENT_MOUSE_BUTTON_UP ||
                    event.type == WIN_EVENT_KEY_DOWN || event.type == WIN_EVENT_KEY_UP))
        continue;
      Message_Proc(event);
      continue;
    }
    if (quit) break;
    if (overlay) continue;
    // Keeps the loop from spinning while the device cannot draw.
    if (device_lost) Os_Sleep_Ms(100);
    if (active && device) {
      if (Gpu_Failed(Run_Frame())) {
        // The quit item of the game's menu ends the run through a failed frame too: that is no failure.
        exit_code = D3DGlobals.quit_request ? 0 : 1;
        Close();
      }
    }
  }
  return exit_code;
}

// Leaves out FrameMove, so the picture and overlay are drawn again without moving the game. A
// failed Render is dropped, and the next redraw tries again.
void D3DApp::Redraw_Paused() {
  if (!device || !device_objects_inited || !device_objects_restored) return;
  if (Gpu_Failed(Render())) return;
  Render_Overlay();
  if (device->Present() == GPU_E_DEVICELOST) device_lost = true;
  Announce_Picture();
}

// A rebuilt device or a closed display dialog says so once its first picture is out: the sign that the
// game draws again, and at what size.
void D3DApp::Announce_Picture() {
  // A lost device leaves the request standing, so the size is logged after a later picture gets
  // through.
  if (!announce_picture || device_lost || !window) return;
  announce_picture = false;
  int width = 0, height = 0;
  Win_Get_Client_Size(window, width, height);
  D3DError_Log.Log_Printf("DISPLAY drawing %u x %u in a window of %d x %d", back_buffer_desc.width,
                          back_buffer_desc.height, width, height);
}

void D3DApp::Open_Device_Dialog() {
  if (device_dialog.Is_Open() || !device) return;
  // This hold lasts as long as the dialog and is given back in Finish_Device_Dialog. The switch to
  // a window adds and removes its own hold, so the count goes 1, 2, 1.
  Pause(true);
  if (!windowed && Gpu_Failed(Toggle_Fullscreen())) {
    Pause(false);
    return;
  }
  device_dialog.Show(enumeration, settings);
  D3DError_Log.Log_Printf("DISPLAY dialog open");
}

void D3DApp::Finish_Device_Dialog(int result) {
  D3DError_Log.Log_Printf("DISPLAY dialog %s", result == Device_Settings_Dialog::OK ? "OK" : "cancelled");
  device_dialog.Close();
  device_dialog.Release_Background();
  if (result == Device_Settings_Dialog::OK) {
    Device_Settings chosen;
    device_dialog.Get_Settings(chosen);
    // Both old_choice and the comparison refer to the settings in force, so they must come before
    // the assignment below, which overwrites what old_choice refers to.
    const Device_Choice &old_choice = windowed ? settings.windowed_choice : settings.fullscreen_choice;
    const Device_Choice &new_choice = chosen.windowed ? chosen.windowed_choice : chosen.fullscreen_choice;
    bool same_device = old_choice.adapter == new_choice.adapter && old_choice.device == new_choice.device;
    settings = chosen;
    windowed = settings.windowed;
    ignore_size_change = true;
    GPU_RESULT hr = Adjust_Window_For_Change();
    if (!Gpu_Failed(hr)) {
      // Formats, sampling and intervals live in the device's own framebuffer: a reset rebuilds them.
      if (same_device && device) {
        hr = Reset_Device();
      } else {
        // Another adapter or device type cannot be reached by a reset: the old device and its
        // objects are released and a new one is built from the chosen settings.
        Release_Device();
        hr = Initialise_Device();
      }
    }
    ignore_size_change = false;
    if (Gpu_Failed(hr)) {
      if (hr != GPU_E_OUTOFVIDEOMEMORY) hr = D3DAPPERR_RESETFAILED;
      if (!windowed) {
        windowed = true;
        settings.windowed = true;
        Adjust_Window_For_Change();
      }
      Display_Error_Message(hr, MSG_EXITAPP);
    } else if (!frame_moving) {
      // A game standing still gets one FrameMove, so its next picture fits the new settings.
      single_step = true;
    }
  }
  announce_picture = true;
  // Gives back the hold taken when the dialog opened, after OK and cancel alike.
  Pause(false);
}

// Returns the code it was given, so a caller can report and return in one statement. The splash is
// closed first, even when the message itself is held back.
GPU_RESULT D3DApp::Display_Error_Message(GPU_RESULT code, Error_Kind kind) {
  D3DLoader.Close();
  if (g_fatal_message_shown) return code;
  const char *text;
  // The codes have their top bit set and are negative as signed numbers; the cast lets them match
  // the unsigned case labels.
  switch (static_cast<std::uint32_t>(code)) {
  case 0x82000001u: text = "Could not initialize OpenGL 3.3. You may\nwant to check that your graphics driver\nis correctly installed on your system."; break;
  case 0x82000003u: text = "Could not find any compatible Direct3D\ndevices."; break;
  case 0x82000004u: text = "This game cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop settings to a\n16- or 32-bit display mode and re-run this\ngame."; break;
  case 0x82000005u: text = "No hardware-accelerated Direct3D devices\nwere found."; break;
  case 0x82000006u: text = "This game requires functionality that is\nnot available on your Direct3D hardware\naccelerator."; break;
  case 0x82000007u: text = "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to see a\nlist of available devices and modes."; break;
  case 0x82000008u: text = "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."; break;
  case 0x82000009u: text = "This game requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available devices and modes."; break;
  case 0x8200000au: text = "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."; break;
  case 0x8200000bu: text = "Could not load required media."; break;
  case 0x8200000cu: text = "Could not reset the Direct3D device."; break;
  case 0x8200000du: text = "Warning: Nothing will be rendered.\nThe selected device offers only reduced functionality.\n"; break;
  case 0x8007000Eu: text = "Not enough memory."; break;
  case 0x8876017Cu: text = "Not enough video memory."; break;
  default:
    // A code without its own text is worded by kind, and the reader is sent to the log for the
    // fatal and the general case.
    text = kind == MSG_EXITAPP   ? "FATAL ERROR. See error_log.txt for details."
           : kind == MSG_WARNAPP ? "SWITCHING TO REFERENCE MODE"
                                 : "ZORUN ERROR. See error_log.txt for details.";
    break;
  }
  D3DError_Log.Show_First_Error();
  char message[1024];
  if (kind == MSG_EXITAPP) {
    std::snprintf(message, sizeof message, "%s\n\nZORUN WILL NOW EXIT.", text);
    Os_Message_Box(window_title, message, OS_BOX_ERROR);
    g_fatal_message_shown = true;
    exit_code = 1;
    // The close is posted, not carried out here, because callers further up may still be using the
    // device and window. Without a window, the returned code is what stops the start.
    if (window) Win_Post_Close();
  } else {
    // A message that is not fatal leaves the flag, the exit code and the window alone, so the game
    // goes on.
    Os_Message_Box(window_title, text, OS_BOX_WARNING);
  }
  return code;
}
