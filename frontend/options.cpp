/*
 * Runs the options menu as a set of pages: Display calls the method of the current page each
 * frame, and a page number without a case closes the menu. A page lets Navigate turn the key
 * change into a cursor move or an Enter, applies the result straight to the shared settings
 * record, then passes its texts to Draw_Lines. Line numbers are unique across the pages and serve
 * both as cursor values and as indexes into the arrays that remember what is on screen. Bindings
 * and some values are changed in a capture, which saves the record first so that Escape can undo
 * it.
 */
#include "frontend/options.h"

#include "effects/shutters.h"
#include "frontend/controls.h"
#include "frontend/index_menu.h"
#include "frontend/loops.h"
#include "frontend/music.h"
#include "frontend/pause.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/colour_map.h"
#include "graphics/sun.h"
#include "graphics/text.h"
#include "platform/window.h"
#include "player/player.h"
#include "shell/d3dapp.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/language.h"
#include "shell/menu_commands.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/bricks/bricks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

Options D3DOptions;

namespace {

constexpr int kOptions_Colour_Map = 52, kOptions_Line_Colour_Index = 32;
constexpr float kOptions_Letter_Scale_Per_Spacing = 0.25f, kOptions_Highlight_Scale = 1.2f;
constexpr float kOptions_Notice_Seconds = 3.0f;
// A stick counts as pushed past half its travel; real sticks never rest exactly on 0.
constexpr int kAxis_Push = 500;

// Pairs of binding slot and key code. They cover the same nine slots as the keyboard page, so
// restoring the defaults leaves other slots alone.
constexpr int kOptions_Default_Keys[][2] = {{8, DIK_UP}, {9, DIK_DOWN},  {10, DIK_LEFT}, {11, DIK_RIGHT}, {0, DIK_C},
                                            {1, DIK_X},  {5, DIK_SPACE}, {6, DIK_P},     {7, DIK_Z}};

// The hint under each binding page, on a line number no page selects.
constexpr int kKeyboard_Hint_Line = 19, kJoystick_Hint_Line = 39, kMouse_Hint_Line = 40;
constexpr int kString_Hint_Choose = 271, kString_Hint_Key = 272, kString_Hint_Button = 273,
              kString_Hint_Value = 274;

// Keyboard page: the binding slot of lines 8..16.
constexpr int kKeyboard_Slots[] = {8, 9, 10, 11, 0, 1, 5, 6, 7};
constexpr int kKeyboard_Strings[] = {151, 152, 153, 154, 155, 156, 280, 186, 157};

// Returns 0 so that a page can log and leave in a single return statement.
int Fail2(const char *page_name, const char *what) {
  D3DError_Log.Error_Printf("Options::%s - %s FAILED", page_name, what);
  return 0;
}

// A missing string becomes an empty one, because the result goes into std::string and printf-style
// calls that must not get a null pointer.
const char *Line_String(int id) {
  const char *s = D3DString.Get(id);
  return s ? s : "";
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format. Longer results are cut to fit the text buffer.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
  char line[TEXT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// Other screens can remove texts without telling this menu, so a stored id proves nothing until it
// is found in the live list.
bool Options_Text_Exists(int text_id) {
  if (text_id < 0) return false;
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    if (t->text_id == text_id) return true;
  return false;
}

bool Any_Joystick() { return D3DInput.joystick_present[0] || D3DInput.joystick_present[1]; }

// Without an application object this reports windowed.
bool Full_Screen() { return g_app && !g_app->windowed; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

} // namespace

// The value -1 means that no text is held; 0 would pass for a real text id.
Options::Options() {
  for (int &id : text_ids)
    id = -1;
}

int Options::One_Time_Init() {
  TRACE_METHOD("Options::One_Time_Init");
  return 1;
}

int Options::Cleanup() {
  TRACE_METHOD("Options::Cleanup");
  return 1;
}

// Keys that a capture refuses to bind. The ranges work because DirectInput numbers the digit row 1
// to 9 and then 0 consecutively, and F1 to F10 likewise.
bool Options::Is_Reserved_Key(int key) {
  return key == DIK_ESCAPE || (key >= DIK_1 && key <= DIK_0) || key == DIK_T || key == DIK_GRAVE ||
         key == DIK_LMENU || (key >= DIK_F1 && key <= DIK_F10) || key == DIK_NUMPAD0 || key == DIK_DECIMAL ||
         key == DIK_RMENU;
}

// Returns 1 also when it declines to open, so a caller that needs to know must look at the open
// flag. A running game is paused first; attract play is not.
int Options::Open(float new_delay) {
  if (open || D3DStats.showing || D3DStats.pending) return 1;
  if (!D3DPlayer.Attract_Play()) {
    if (D3DShutters.running) return 1;
    // The same call lifts a pause when the menu closes, so it is made here only if the game is not
    // paused already.
    if (!D3DGlobals.paused && !D3DPause.Request_Pause()) return Fail("Options::Open - D3DPause.Request_Pause FAILED");
  }
  delay = new_delay;
  open = 1;
  page = OPTIONS_MAIN_PAGE;
  D3DInput.Clear_Keys();
  D3DText.Dequeue_Other_Groups(TEXT_GROUP_MUSIC);
  D3DBricks.Countdown_Text(nullptr);
  D3DIndex.Reset();
  // The texts themselves were removed above, so it is enough to forget them here. An empty drawn_
  // entry also makes a line grow in when it first appears.
  for (std::string &s : drawn_)
    s.clear();
  for (int &id : text_ids)
    id = -1;
  D3DError_Log.Log_Printf("SCREEN options page %d", page);
  return 1;
}

// Closes the menu without touching the pause or the index menu; the caller sees to those.
int Options::Reset() {
  delay = 0.0f;
  open = 0;
  capturing_key = 0;
  redraw = 0;
  highlight_index = 0;
  return Clear_Lines();
}

// Forgetting the drawn text along with the id makes the next Display_Line treat the line as new.
int Options::Clear_Lines() {
  for (int line = 0; line < OPTIONS_TEXT_IDS; ++line) {
    if (text_ids[line] != -1) D3DText.Dequeue_Text_Id(text_ids[line]);
    text_ids[line] = -1;
    drawn_[line].clear();
  }
  return 1;
}

int Options::Frame_Move(Gpu_Device *device, float frame_time) {
  TRACE_METHOD("Options::Frame_Move");
  // Kept for the video page, which needs the device to set the gamma ramp.
  device_ = device;
  // Comes before the open check, because the notice may fall due after the menu has closed.
  if (!Windowed_Notice()) return 0;
  if (!open) return 1;
  // Until the delay has run out the menu neither reads keys nor draws. With a delay of 0.05 and
  // frames of 0.02 seconds, three frames are spent waiting and the fourth shows the page.
  if (delay > 0.0f) {
    delay -= frame_time;
    return 1;
  }
  if (!Display()) return Fail("Options::Frame_Move - Display FAILED");
  return 1;
}

int Options::Display() {
  switch (page) {
  case OPTIONS_MAIN_PAGE: return Main() ? 1 : Fail("Options::Display - Main FAILED");
  case OPTIONS_INPUT_PAGE: return Input() ? 1 : Fail("Options::Display - Input FAILED");
  case OPTIONS_KEYBOARD_PAGE: return Keyboard() ? 1 : Fail("Options::Display - Keyboard FAILED");
  case OPTIONS_JOYSTICK_PAGE: return Joystick() ? 1 : Fail("Options::Display - Joystick FAILED");
  case OPTIONS_MOUSE_PAGE: return Mouse() ? 1 : Fail("Options::Display - Mouse FAILED");
  case OPTIONS_VIDEO_PAGE: return Video() ? 1 : Fail("Options::Display - Video FAILED");
  case OPTIONS_SOUND_PAGE: return Sound() ? 1 : Fail("Options::Display - Sound FAILED");
  case OPTIONS_ABORT_PAGE: return Abort() ? 1 : Fail("Options::Display - Abort FAILED");
  default: break;
  }
  // Reached in the frame after the main page went to OPTIONS_CLOSING, which has no case above.
  Reset();
  D3DError_Log.Log_Printf("SCREEN options closed");
  // Attract play returns to the index menu; a paused game has its pause lifted by the second call.
  if (D3DPlayer.Attract_Play()) return D3DIndex.Activate(0.0f);
  if (D3DGlobals.paused) return D3DPause.Request_Pause();
  return 1;
}

// The new page is first drawn in the next frame. Cursors are not reset, so a page opens on the
// line where it was left.
int Options::Go_To(int new_page) {
  Clear_Lines();
  page = new_page;
  capturing_key = 0;
  highlight_index = 0;
  redraw = 0;
  if (page <= OPTIONS_ABORT_PAGE) D3DError_Log.Log_Printf("SCREEN options page %d", page);
  return 1;
}

// Starting saves the whole record, but only when no capture is running, so a second start cannot
// replace the saved copy with half-changed values. Ending with false keeps what was captured.
int Options::Start_Capture(bool start) {
  if (start && !capturing_key) {
    before_capture_ = D3DSettings.record;
    D3DError_Log.Log_Printf("OPTIONS capture started");
  }
  capturing_key = start ? 1 : 0;
  highlight_index = start ? OPTIONS_CAPTURE_HIGHLIGHT : 0;
  return 1;
}

// Puts the whole record back before ending the capture; Start_Capture(false) alone would keep the
// changes.
int Options::Cancel_Capture() {
  // While a capture runs the hot keys are ignored, so nothing but the capture has touched the record.
  D3DSettings.record = before_capture_;
  D3DError_Log.Log_Printf("OPTIONS capture cancelled");
  return Start_Capture(false);
}

// The text follows the state: how to choose while idle, and during a capture whether a value, a
// key or a button is awaited. value_line has no effect outside a capture.
int Options::Hint(const char *page_name, float y, int line, bool value_line) {
  const int id = !capturing_key             ? kString_Hint_Choose
                 : value_line               ? kString_Hint_Value
                 : page == OPTIONS_KEYBOARD_PAGE ? kString_Hint_Key
                                            : kString_Hint_Button;
  // Never under the cursor, so it keeps the plain colour and size.
  if (!Display_Line(0.0f, y, -1, -1, line, Line_String(id))) return Fail2(page_name, "Display_Line");
  return 1;
}

// Reads the key change for a page and reports it in key and enter. Where escape is allowed, Escape
// jumps to the last line and acts as Enter there, so a page's last line must be its way back; on
// the abort page that is the answer no.
int Options::Navigate(const char *page_name, int &cursor, int first, int last, bool escape, int &key, bool &enter) {
  key = D3DInput.Get_Key_Change();
  enter = false;
  if (escape && key == DIK_ESCAPE && !capturing_key) {
    cursor = last;
    key = DIK_RETURN;
  }
  // The cursor wraps at both ends: on the main page Up from 3 goes to 7. It stands still during a
  // capture, so that the arrow keys reach the page and can be bound.
  if (!capturing_key && (key == DIK_UP || key == DIK_DOWN)) {
    if (key == DIK_UP) cursor = cursor <= first ? last : cursor - 1;
    if (key == DIK_DOWN) cursor = cursor >= last ? first : cursor + 1;
    D3DError_Log.Log_Printf("OPTIONS %s line %d", page_name, cursor);
    if (!D3DSfx.Play(SFX_MESSAGE_CHAR, false, -2.0f, -2.0f)) return Fail2(page_name, "D3DSfx.Play");
  }
  // Escape ends a capture as Enter does; the page then puts back what the capture changed.
  if (key == DIK_RETURN || (capturing_key && key == DIK_ESCAPE)) {
    if (!D3DSfx.Play(SFX_OPTION_SELECT, false, -2.0f, -2.0f)) return Fail2(page_name, "D3DSfx.Play");
    enter = true;
  }
  return 1;
}

// How far a held Left or Right moves a value this frame.
int Options::Hold_Step() const {
  // Gives -1, 0 or 1; both keys held together cancel out.
  return (D3DInput.Key_Down(DIK_RIGHT) ? 1 : 0) - (D3DInput.Key_Down(DIK_LEFT) ? 1 : 0);
}

// Places line i at its row below top, so a gap in the row numbers leaves a blank line on screen.
int Options::Draw_Lines(const char *page_name, float x, float top, int cursor, int &cursor_drawn,
                        const Page_Lines &shown) {
  for (int i = 0; i < shown.count; ++i) {
    if (!Display_Line(x, top - static_cast<float>(shown.rows[i]) * line_spacing, cursor, cursor_drawn, shown.lines[i],
                      shown.texts[i].c_str()))
      return Fail2(page_name, "Display_Line");
  }
  // Updated only after the loop, so that every line of the page sees the same cursor move.
  cursor_drawn = cursor;
  return 1;
}

// Keeps one standing text per line and spawns a new one only if the text, colour, size or cursor
// changed, a redraw was asked for, or the old one is gone. A line number outside the arrays fails.
int Options::Display_Line(float x, float y, int cursor, int last_cursor, int line, const char *text) {
  if (line < 0 || line >= OPTIONS_TEXT_IDS) return 0;
  char buffer[TEXT_BUFFER_SIZE];
  std::snprintf(buffer, sizeof buffer, "%s", text ? text : "");
  // Letters scale with the spacing: at a spacing of 2 a plain line has scale 0.5 and the line
  // under the cursor 0.6.
  float scale = line_spacing * kOptions_Letter_Scale_Per_Spacing;
  int colour_index = kOptions_Line_Colour_Index;
  if (line == cursor) {
    colour_index = highlight_index;
    scale *= kOptions_Highlight_Scale;
  }
  // A cursor move respawns all lines of the page, not just the two that trade the highlight.
  const bool moved = cursor != last_cursor;
  // A value, a highlight or a capture that changed shows at once; a line some other screen swept away
  // is drawn again.
  const bool changed = drawn_[line] != buffer || drawn_colour_[line] != colour_index || drawn_scale_[line] != scale;
  if (redraw || moved || changed) {
    if (text_ids[line] != -1) D3DText.Dequeue_Text_Id(text_ids[line]);
    text_ids[line] = -1;
  }
  // Nothing changed and the text is still alive, so it is left standing.
  if (Options_Text_Exists(text_ids[line])) return 1;
  // Only a line that was blank before grows in. After a cursor move or during a forced redraw it
  // appears at full size, or the page would keep growing anew.
  const bool grow = !redraw && !moved && drawn_[line].empty();
  drawn_[line] = buffer;
  drawn_colour_[line] = colour_index;
  drawn_scale_[line] = scale;
  // An empty text is remembered as drawn but gets no slot, and its id stays -1.
  if (!buffer[0]) return 1;
  float r, g, b;
  if (!Colour_Map::Map_RGB(kOptions_Colour_Map, colour_index, &r, &g, &b))
    return Fail("Options::Display Line - Text.Spawn FAILED");
  const Text_Spawn_Args a = Text_Spawn_Args::Standing({x, y, 0.0f}, scale, {r, g, b}, TEXT_GROW_RATE, grow);
  if (!D3DText.Spawn(buffer, a, &text_ids[line]))
    return Fail("Options::Display Line - Text.Spawn FAILED");
  return 1;
}

int Options::Window_Command(const char *page_name, int command) {
  (void)page_name;
  // The display and folder dialogs are drawn over a window: from full screen the first Enter leaves
  // full screen, the next one opens the dialog.
  if (Full_Screen()) {
    // No dialog opens on this Enter, so the notice counter is not started.
    Win_Post_Command(IDM_TOGGLEFULLSCREEN);
    return 1;
  }
  Win_Post_Command(command);
  // The dialog may take the game back to full screen; when it closes with the game still in a window,
  // the player is told so.
  windowed_notice_frames_ = kWindowed_Notice_Frames;
  return 1;
}

// Counts down from the value set by Window_Command and shows the message once, in the frame where
// the counter reaches 0, if the game is then still in a window.
int Options::Windowed_Notice() {
  if (windowed_notice_frames_ <= 0) return 1;
  // While the dialog is up no game frame runs; counted frames make sure it has opened and closed.
  if (g_app && g_app->Overlay_Open()) return 1;
  if (--windowed_notice_frames_ > 0) return 1;
  if (Full_Screen()) return 1;
  if (!D3DControls.Display_Generic_Message(Line_String(262), 3.0f))
    return Fail("Options::Windowed_Notice - D3DControls.Display_Generic_Message FAILED");
  return 1;
}

// ------------------------------------------------------------------------------------------------ pages

int Options::Main() {
  TRACE_METHOD("Options::Main");
  int key;
  bool enter;
  if (!Navigate("Main", main_cursor, 3, 7, false, key, enter)) return 0;
  if (enter) {
    switch (main_cursor) {
    case 3: return Go_To(OPTIONS_INPUT_PAGE);
    case 4: return Go_To(OPTIONS_VIDEO_PAGE);
    case 5: return Go_To(OPTIONS_SOUND_PAGE);
    case 6: return Go_To(OPTIONS_ABORT_PAGE);
    default: return Go_To(OPTIONS_CLOSING);
    }
  }
  // The two tables run in parallel. Row 4 is left out, which sets the exit line apart from the
  // others.
  static constexpr int kLines[] = {3, 4, 5, 6, 7}, kRows[] = {0, 1, 2, 3, 5};
  const std::string texts[] = {Line_String(146), Line_String(148), Line_String(149), Line_String(335), Line_String(150)};
  // At a spacing of 2 the first line stands at 7.5 and the exit line, on row 5, at -2.5.
  return Draw_Lines("Main", 0.0f, line_spacing * 1.25f * 3.0f, main_cursor, main_cursor_drawn,
                    {kLines, kRows, 5, texts});
}

int Options::Input() {
  TRACE_METHOD("Options::Input");
  Settings_Record &s = D3DSettings.record;
  int key;
  bool enter;
  if (!Navigate("Input", input_cursor, 50, 54, true, key, enter)) return 0;
  if (input_cursor == 53 && (key == DIK_LEFT || key == DIK_RIGHT)) {
    const int step = key == DIK_LEFT ? -1 : 1;
    int v = static_cast<int>(s.control_devices);
    // A stored value above 3 is treated as 3 before stepping.
    v = v > 3 ? 3 : v;
    v += step;
    // Choice 1 needs a joystick and is stepped over without one: Right from 0 then gives 2, and
    // Left from 2 gives 0. Past either end the choice wraps round.
    if (v == 1 && !Any_Joystick()) v += step;
    if (v < 0) v = 3;
    if (v > 3) v = 0;
    s.control_devices = static_cast<std::uint32_t>(v);
    s.control_devices_game = s.control_devices;
    if (key == DIK_LEFT) s.joystick_number_game = s.joystick_number;
  }
  if (enter) {
    switch (input_cursor) {
    case 50: return Go_To(OPTIONS_KEYBOARD_PAGE);
    case 51:
      // Without a joystick the page stays closed and the player gets a notice instead.
      if (Any_Joystick()) return Go_To(OPTIONS_JOYSTICK_PAGE);
      if (!D3DControls.Display_Generic_Message(Line_String(169), kOptions_Notice_Seconds))
        return Fail("Options::Input - D3DControls.Display_Generic_Message FAILED");
      break;
    case 52: return Go_To(OPTIONS_MOUSE_PAGE);
    case 54: return Go_To(OPTIONS_MAIN_PAGE);
    default: break;
    }
  }
  // Values above 2 share the last string, so a stored number out of range cannot index past the
  // table.
  static constexpr int kDevice_Strings[] = {255, 256, 257, 336};
  static constexpr int kLines[] = {50, 51, 52, 53, 54}, kRows[] = {0, 1, 2, 3, 5};
  const std::string texts[] = {Line_String(170), Line_String(171), Line_String(172),
                               Line_String(kDevice_Strings[s.control_devices > 2 ? 3 : s.control_devices]), Line_String(165)};
  return Draw_Lines("Input", 0.0f, line_spacing * 1.25f * 3.0f, input_cursor, input_cursor_drawn,
                    {kLines, kRows, 5, texts});
}

int Options::Keyboard() {
  TRACE_METHOD("Options::Keyboard");
  Settings_Record &s = D3DSettings.record;
  // Makes this page respawn its lines every frame; the flag stays set until Go_To or Reset clears
  // it.
  redraw = 1;
  int key;
  bool enter;
  if (!Navigate("Keyboard", keyboard_cursor, 8, 18, true, key, enter)) return 0;
  if (capturing_key) {
    // Navigate sets enter for Escape too, so Escape has to be tested first, or cancelling would
    // keep the new key.
    if (key == DIK_ESCAPE) {
      Cancel_Capture();
    } else if (enter) {
      Start_Capture(false);
      if (keyboard_capture_slot >= 0)
        D3DError_Log.Log_Printf("OPTIONS key binding %d = %u", keyboard_capture_slot,
                                s.key_binding[keyboard_capture_slot]);
    } else if (key >= 0 && key < 256 && !Is_Reserved_Key(key) && keyboard_capture_slot >= 0) {
      // The capture goes on after a key is taken, so the last key pressed before Enter wins. Enter
      // itself cannot be bound, and nothing stops two actions from sharing a key.
      s.key_binding[keyboard_capture_slot] = static_cast<std::uint32_t>(key);
    }
  } else if (enter) {
    if (keyboard_cursor >= 8 && keyboard_cursor <= 16) {
      keyboard_capture_slot = kKeyboard_Slots[keyboard_cursor - 8];
      Start_Capture(true);
    } else if (keyboard_cursor == 17) {
      for (const auto &k : kOptions_Default_Keys)
        s.key_binding[k[0]] = static_cast<std::uint32_t>(k[1]);
    } else {
      keyboard_capture_slot = -1;
      return Go_To(OPTIONS_INPUT_PAGE);
    }
  }
  // Nine bindings, then the line for the defaults and the exit line.
  int lines[11], rows[11];
  std::string texts[11];
  for (int i = 0; i < 9; ++i) {
    char name[CONTROLS_KEY_NAME_SIZE];
    Controls::DIK_to_Text(static_cast<int>(s.key_binding[kKeyboard_Slots[i]]), name);
    lines[i] = 8 + i;
    rows[i] = i;
    texts[i] = Format("%s - %s", Line_String(kKeyboard_Strings[i]), name);
  }
  lines[9] = 17, rows[9] = 9, texts[9] = Line_String(168);
  lines[10] = 18, rows[10] = 11, texts[10] = Line_String(165);
  const float top = line_spacing * 1.25f * 5.0f;
  // Row 13 is two rows below the exit line on row 11.
  if (!Hint("Keyboard", top - 13.0f * line_spacing, kKeyboard_Hint_Line, false)) return 0;
  return Draw_Lines("Keyboard", 0.0f, top, keyboard_cursor, keyboard_cursor_drawn, {lines, rows, 11, texts});
}

int Options::Joystick() {
  TRACE_METHOD("Options::Joystick");
  Settings_Record &s = D3DSettings.record;
  int key;
  bool enter;
  if (!Navigate("Joystick", joystick_cursor, 23, 31, true, key, enter)) return 0;
  // Limits the index to the four joysticks that the settings and state arrays are indexed for.
  const int j = Clamp(joystick, 0, 3);
  if (capturing_key) {
    if (key == DIK_ESCAPE) {
      Cancel_Capture();
    } else if (enter) {
      Start_Capture(false);
    } else {
      // Polled here so that the capture sees fresh buttons; with no joystick attached the read is
      // skipped instead of failing the page.
      if (D3DInput.joystick_count > 0 && !D3DInput.Read_Joystick())
        return Fail("Options::Joystick - D3DInput.Read_Joystick FAILED");
      const Joystick_State &js = D3DInput.joystick_state[j];
      if (joystick_cursor <= 27 && joystick_capture_slot >= 0) {
        // There is no break, so of several pressed buttons the highest number wins: with 2 and 5
        // held, 5 is stored. DirectInput marks a pressed button by the top bit.
        for (int b = 0; b < 32; ++b)
          if (js.rgbButtons[b] & 0x80) s.joystick_button[j][joystick_capture_slot] = static_cast<std::uint32_t>(b);
      } else if (joystick_cursor == 28) {
        // Takes the first hat that is pushed. DirectInput reports a centred hat as -1, or with
        // only the low word set to 0xFFFF, hence the two tests.
        for (int h = 0; h < 4; ++h)
          if (js.rgdwPOV[h] != -1 && (js.rgdwPOV[h] & 0xFFFF) != 0xFFFF) {
            s.joystick_pov[j] = h;
            break;
          }
        // Pushing the stick selects -1, steering by stick and not by hat. Tested after the hats,
        // it wins if both are pushed.
        if (std::abs(js.lX) > kAxis_Push || std::abs(js.lY) > kAxis_Push) s.joystick_pov[j] = -1;
      } else if (joystick_cursor == 29) {
        // Moves one unit per frame while Left or Right is held, and stops at 0 and 99.
        s.joystick_dead_zone[j] =
            static_cast<std::uint32_t>(Clamp(static_cast<int>(s.joystick_dead_zone[j]) + Hold_Step(), 0, 99));
      }
    }
  } else if (joystick_cursor == 30 && (key == DIK_LEFT || key == DIK_RIGHT)) {
    // Step to the next attached joystick that way.
    for (int n = 1; n < 4; ++n) {
      // From joystick 1, Right tries 2, 3, 0 and Left tries 0, 3, 2. The current one is never a
      // candidate, so with no other attached the choice stays.
      const int candidate = (j + (key == DIK_RIGHT ? n : 4 - n)) % 4;
      if (D3DInput.joystick_present[candidate]) {
        joystick = candidate;
        break;
      }
    }
  } else if (enter) {
    static constexpr int kSlots[] = {0, 1, 5, 6, 7};
    if (joystick_cursor <= 27) {
      joystick_capture_slot = kSlots[joystick_cursor - 23];
      Start_Capture(true);
    } else if (joystick_cursor <= 29) {
      // A value line captures no button slot, so a button pressed meanwhile rebinds nothing.
      joystick_capture_slot = -1;
      Start_Capture(true);
    } else if (joystick_cursor == 31) {
      joystick_capture_slot = -1;
      // The page has switched before the joysticks are shut down and set up again, so a failure
      // there still leaves the menu on the input page.
      Go_To(OPTIONS_INPUT_PAGE);
      D3DInput.Shutdown_Joystick();
      if (!D3DInput.Setup_Joystick()) return Fail("Options::Joystick - D3DInput.Setup_Joystick FAILED");
      return 1;
    }
  }
  const int jj = Clamp(joystick, 0, 3);
  auto button = [&](int string_id, int slot) {
    return Format("%15s - %15s", Line_String(string_id),
                  Format("%s %d", Line_String(158), static_cast<int>(s.joystick_button[jj][slot])).c_str());
  };
  const std::string direction =
      s.joystick_pov[jj] == -1 ? std::string(Line_String(159)) : Format("%d", static_cast<int>(s.joystick_pov[jj]));
  const std::string texts[] = {
      button(155, 0),
      button(156, 1),
      Format("%15s - %15s", Line_String(280), Format("Button %d", static_cast<int>(s.joystick_button[jj][5])).c_str()),
      Format("%15s - %15s", Line_String(186), Format("Button %d", static_cast<int>(s.joystick_button[jj][6])).c_str()),
      button(157, 7),
      Format("%15s - %15s", Line_String(160), direction.c_str()),
      Format("%15s - %15s", Line_String(161), Format("%d", static_cast<int>(s.joystick_dead_zone[jj])).c_str())};
  static constexpr int kLeft_Lines[] = {23, 24, 25, 26, 27, 28, 29}, kLeft_Rows[] = {0, 1, 2, 3, 4, 5, 6};
  const float top = line_spacing * 1.25f * 4.0f;
  if (!Hint("Joystick", top - 11.0f * line_spacing, kJoystick_Hint_Line, joystick_cursor >= 28)) return 0;
  // The page is drawn in two calls because its columns start at different places. The first call
  // gets a copy, so that the second still sees the cursor move and redraws its own lines.
  int drawn = joystick_cursor_drawn;
  if (!Draw_Lines("Joystick", -3.0f, top, joystick_cursor, drawn, {kLeft_Lines, kLeft_Rows, 7, texts})) return 0;
  static constexpr int kRight_Lines[] = {30, 31}, kRight_Rows[] = {7, 9};
  const std::string right[] = {Format("%s", D3DInput.joystick_name[jj]), "EXIT TO INPUT OPTIONS"};
  return Draw_Lines("Joystick", 0.0f, top, joystick_cursor, joystick_cursor_drawn,
                    {kRight_Lines, kRight_Rows, 2, right});
}

int Options::Mouse() {
  TRACE_METHOD("Options::Mouse");
  Settings_Record &s = D3DSettings.record;
  int key;
  bool enter;
  if (!Navigate("Mouse", mouse_cursor, 32, 38, true, key, enter)) return 0;
  if (capturing_key) {
    if (key == DIK_ESCAPE) {
      Cancel_Capture();
    } else if (enter) {
      Start_Capture(false);
    } else if (mouse_cursor <= 35 && mouse_capture_slot >= 0) {
      // With choices 2 and 3 this page relies on mouse_state being filled elsewhere; with the
      // others it reads the mouse itself.
      if (!(s.control_devices == 2 || s.control_devices == 3) && !D3DInput.Read_Mouse())
        return Fail("Options::Mouse - D3DInput.Read_Mouse FAILED");
      // As on the joystick page, the highest-numbered pressed button wins.
      for (int b = 0; b < 8; ++b)
        if (D3DInput.mouse_state.rgbButtons[b] & 0x80) s.mouse_button[mouse_capture_slot] = static_cast<std::uint32_t>(b);
    } else if (mouse_cursor == 36 || mouse_cursor == 37) {
      std::uint32_t &v = mouse_cursor == 36 ? s.mouse_threshold_x : s.mouse_threshold_y;
      // Steps on a key change, unlike the joystick dead zone, which runs while the key is held;
      // the range of 0 to 5 is too short for a step every frame.
      const int step = key == DIK_RIGHT ? 1 : key == DIK_LEFT ? -1 : 0;
      v = static_cast<std::uint32_t>(Clamp(static_cast<int>(v) + step, 0, 5));
    }
  } else if (enter) {
    static constexpr int kSlots[] = {0, 1, 5, 7};
    if (mouse_cursor <= 35) {
      mouse_capture_slot = kSlots[mouse_cursor - 32];
      Start_Capture(true);
    } else if (mouse_cursor <= 37) {
      // The threshold lines capture a value, so no button slot stays selected.
      mouse_capture_slot = -1;
      Start_Capture(true);
    } else {
      mouse_capture_slot = -1;
      return Go_To(OPTIONS_INPUT_PAGE);
    }
  }
  auto button = [&](int string_id, int slot) {
    return Format("%15s - %15s", Line_String(string_id),
                  Format("%s %d", Line_String(158), static_cast<int>(s.mouse_button[slot])).c_str());
  };
  const std::string texts[] = {
      button(155, 0),
      button(156, 1),
      Format("%15s - %15s", Line_String(280), Format("Button %d", static_cast<int>(s.mouse_button[5])).c_str()),
      button(157, 7),
      Format("%15s - %15s", Line_String(329), Format("%d", static_cast<int>(s.mouse_threshold_x)).c_str()),
      Format("%15s - %15s", Line_String(330), Format("%d", static_cast<int>(s.mouse_threshold_y)).c_str()),
      "EXIT TO INPUT OPTIONS"};
  static constexpr int kLines[] = {32, 33, 34, 35, 36, 37, 38}, kRows[] = {0, 1, 2, 3, 4, 5, 7};
  const float top = line_spacing * 1.25f * 4.0f;
  if (!Hint("Mouse", top - 9.0f * line_spacing, kMouse_Hint_Line, mouse_cursor >= 36)) return 0;
  return Draw_Lines("Mouse", -3.0f, top, mouse_cursor, mouse_cursor_drawn, {kLines, kRows, 7, texts});
}

int Options::Video() {
  TRACE_METHOD("Options::Video");
  Settings_Record &s = D3DSettings.record;
  int key;
  bool enter;
  if (!Navigate("Video", video_cursor, 43, 49, true, key, enter)) return 0;
  const int step = Hold_Step();
  if (video_cursor == 43 && step) {
    const int g = Clamp(static_cast<int>(s.gamma) + step, 64, 192);
    // Held against a limit the value no longer changes, and the ramp is not set again every frame.
    if (g != static_cast<int>(s.gamma)) {
      s.gamma = static_cast<std::uint32_t>(g);
      // The new value is stored in either case; the ramp is touched only when full-screen gamma is
      // in use and a device is known.
      if (D3DGlobals.fullscreen_gamma && device_) R3AVuzi.Set_Gamma_Ramp(device_, s.gamma, s.gamma, s.gamma);
    }
  }
  // The picture's current brightness may be halfway through a fade between levels: the player's
  // choice is the stored value, and the picture takes it at once.
  if (video_cursor == 44 && step) {
    // At 0.01 per frame, the way from 1.0 down to 0.5 takes about fifty frames.
    float b = s.brightness + 0.01f * static_cast<float>(step);
    s.brightness = b < 0.5f ? 0.5f : b > 1.0f ? 1.0f : b;
    s.brightness_current = s.brightness;
  }
  if (enter) {
    switch (video_cursor) {
    case 45: Window_Command("Video", IDM_CHANGEDEVICE); break;
    case 46:
      s.shadows = s.shadows ? 0 : 1;
      // The stencil clear follows the flag, so it follows at once.
      D3DGlobals.shadows = s.shadows;
      break;
    case 47: s.shiny_ship = s.shiny_ship ? 0 : 1; break;
    case 48:
      // Restores gamma, brightness and the sun only; shadows and shiny_ship keep the player's
      // choice. The ramp is set at once, so the picture matches the numbers shown.
      s.gamma = 128;
      s.brightness = s.brightness_current = 1.0f;
      s.sun_scale = 1000;
      if (D3DGlobals.fullscreen_gamma && device_) R3AVuzi.Set_Gamma_Ramp(device_, 128, 128, 128);
      D3DSun.Reset(false);
      break;
    case 49:
      // Logged on leaving, not at each step, since a held key changes the values every frame.
      D3DError_Log.Log_Printf("OPTIONS video gamma %d brightness %.2f", static_cast<int>(s.gamma),
                              static_cast<double>(s.brightness));
      return Go_To(OPTIONS_MAIN_PAGE);
    default: break;
    }
  }
  const std::string texts[] = {Format("%s %d", Line_String(166), static_cast<int>(s.gamma)),
                               Format("%s %.2f", Line_String(167), static_cast<double>(s.brightness)),
                               Line_String(261),
                               Format("%s %s", Line_String(183), Line_String(s.shadows ? 337 : 338)),
                               Format("%s %s", Line_String(332), Line_String(s.shiny_ship ? 337 : 338)),
                               Line_String(168),
                               Line_String(165)};
  static constexpr int kLines[] = {43, 44, 45, 46, 47, 48, 49}, kRows[] = {0, 1, 2, 3, 4, 5, 7};
  return Draw_Lines("Video", 0.0f, line_spacing * 1.25f * 4.0f, video_cursor, video_cursor_drawn,
                    {kLines, kRows, 7, texts});
}

int Options::Sound() {
  TRACE_METHOD("Options::Sound");
  Settings_Record &s = D3DSettings.record;
  int key;
  bool enter;
  if (!Navigate("Sound", sound_cursor, 55, 59, true, key, enter)) return 0;
  const int step = Hold_Step();
  // Passes the new volume both to the built-in loops and to the player's own stream, so it does
  // not matter which is playing. Without a stream the second call does nothing and succeeds.
  auto apply_music = [&s]() {
    if (!D3DLoops.Update_Volume()) return Fail("Options::Sound - D3DLoops.Update_Volume FAILED");
    if (!D3DMusic.Volume(static_cast<float>(s.music_volume) / 255.0f))
      return Fail("Options::Sound - D3DMusic.Volume FAILED");
    return 1;
  };
  if (sound_cursor == 55 && step) {
    const int v = Clamp(static_cast<int>(s.music_volume) + step, 0, 255);
    // At either end of the range nothing changes, and the players are not called.
    if (v != static_cast<int>(s.music_volume)) {
      s.music_volume = static_cast<std::uint32_t>(v);
      if (!apply_music()) return 0;
    }
  }
  if (sound_cursor == 56 && step) {
    const int v = Clamp(static_cast<int>(s.effects_volume) + step, 0, 255);
    // Keeps the sample from sounding on and on while a key is held at the limit.
    if (v != static_cast<int>(s.effects_volume)) {
      s.effects_volume = static_cast<std::uint32_t>(v);
      // A sample of the new loudness.
      if (!D3DSfx.Play(SFX_OPTION_SELECT, false, -2.0f, -2.0f)) return Fail("Options::Sound - D3DSfx.Play FAILED");
    }
  }
  if (enter) {
    switch (sound_cursor) {
    case 57: Window_Command("Sound", IDM_SELECT_MUSIC); break;
    case 58:
      s.music_volume = 255;
      s.effects_volume = 100;
      // Only the music has to be told; the effects volume is just stored.
      if (!apply_music()) return 0;
      break;
    case 59: return Go_To(OPTIONS_MAIN_PAGE);
    default: break;
    }
  }
  const std::string texts[] = {Format("%s %d", Line_String(173), static_cast<int>(s.music_volume)),
                               Format("%s %d", Line_String(174), static_cast<int>(s.effects_volume)), Line_String(333),
                               Line_String(168), Line_String(165)};
  static constexpr int kLines[] = {55, 56, 57, 58, 59}, kRows[] = {0, 1, 2, 3, 5};
  return Draw_Lines("Sound", 0.0f, line_spacing * 1.25f * 3.0f, sound_cursor, sound_cursor_drawn,
                    {kLines, kRows, 5, texts});
}

int Options::Abort() {
  TRACE_METHOD("Options::Abort");
  int key;
  bool enter;
  if (!Navigate("Abort", abort_cursor, 66, 67, true, key, enter)) return 0;
  if (enter) {
    // The answer no, and also where Escape leads, since Navigate moves to the last line first.
    if (abort_cursor == 67) return Go_To(OPTIONS_MAIN_PAGE);
    // In attract play there is no game to give up, so the same answer asks to quit instead.
    if (D3DPlayer.Attract_Play()) {
      D3DGlobals.quit_request = 1;
      return 1;
    }
    D3DGlobals.cheat_on = 0;
    if (D3DTrainer.training) {
      D3DText.Dequeue_All_Texts();
      // Still training, the next zone would put its lesson back over the game-over countdown.
      D3DTrainer.training = 0;
    }
    // Closes the menu directly without going through the closing branch of Display, so the pause
    // has to be lifted here.
    Reset();
    if (D3DGlobals.paused && !D3DPause.Request_Pause()) return Fail("Options::Abort - D3DPause.Request_Pause FAILED");
    // Ships that only vanish leave a level scrolling on with no end; the game ends the way a lost
    // last life ends it (after the pause is lifted, which a game over would refuse).
    if (!D3DPlayer.Abort_Game()) return Fail("Options::Abort - D3DPlayer.Abort_Game FAILED");
    // The next visit starts on no, so a hasty Enter does not end a game. Setting both values alike
    // keeps that first draw from counting as a cursor move.
    abort_cursor = abort_cursor_drawn = 67;
    D3DError_Log.Log_Printf("SCREEN options closed");
    return 1;
  }
  // The question over the answers: a bare YES / NO says nothing about what it answers. Its line is never the
  // cursor's, so it is drawn as a heading.
  static constexpr int kLines[] = {68, 66, 67}, kRows[] = {-1, 0, 1};
  // Row -1 puts the question one row above top: at a spacing of 2 it stands at 4.5, with the
  // answers at 2.5 and 0.5.
  const std::string texts[] = {Line_String(339), Line_String(327), Line_String(328)};
  return Draw_Lines("Abort", 0.0f, line_spacing * 1.25f * 1.0f, abort_cursor, abort_cursor_drawn,
                    {kLines, kRows, 3, texts});
}
