/*
 * Draws the help screen of hot keys and bound keys, and keeps the single centred message line.
 * Start arms the screen with a delay, Frame_Move counts it down through Display, and Display
 * spawns the whole table in one go, disarms itself through Reset and hands control back to the
 * index menu. Frame_Move also feeds notices from the error log to the message line, spaced by a
 * waiting time. One text id tracks the message line, and Reset and each new message use it to take
 * the old line down.
 */
#include "frontend/controls.h"

#include "frontend/index_menu.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "shell/error_log.h"
#include "shell/keys.h"
#include "shell/language.h"
#include "shell/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

Controls D3DControls;

namespace {

// Each pair is a colour map and an index into it for Map_RGB. Fixed hot keys and the player's own
// bindings use different pairs, so the two kinds of line can be told apart.
constexpr int kMessage_Colour_Map = 31, kMessage_Colour_Index = 0;
constexpr int kHot_Key_Colour_Map = 3, kHot_Key_Colour_Index = 0;
constexpr int kBinding_Colour_Map = 26, kBinding_Colour_Index = 156;
constexpr float kLabel_X = -14.0f, kText_X = -4.0f;
// Multiplies the scale given for the label: at 0.59375 the description is drawn at about 0.534.
constexpr float kText_Scale = 0.9f;
// The help stays until the index menu sweeps it away; the message line grows in over a third of a second.
constexpr float kForever = 1.0e9f;
// Long enough to read a line about a file of ones own.
constexpr float kNotice_Seconds = 6.0f;

// Letters and digits by key code, as the name entry reads them on a US layout.
constexpr const char *kPrintable[] = {
    nullptr, nullptr, "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", nullptr, nullptr, nullptr, nullptr, // 0x00
    "Q",     "W",     "E", "R", "T", "Y", "U", "I", "O", "P", nullptr, nullptr, nullptr, nullptr, "A", "S",   // 0x10
    "D",     "F",     "G", "H", "J", "K", "L", nullptr, nullptr, nullptr, nullptr, nullptr, "Z", "X", "C", "V", // 0x20
    "B",     "N",     "M"};                                                                                    // 0x30

// Names for key codes that kPrintable does not cover, being either a null inside it or a code past
// its end.
struct Key_Name {
  int key;
  const char *name;
};
constexpr Key_Name kKey_Names[] = {
    {DIK_MINUS, "MINUS"},
    {DIK_EQUALS, "EQUALS"},
    {DIK_BACK, "BACKSPACE"},
    {DIK_LBRACKET, "LEFT BRACKET"},
    {DIK_RBRACKET, "RIGHT BRACKET"},
    {DIK_RETURN, "ENTER"},
    {DIK_LCONTROL, "LEFT CONTROL"},
    {DIK_SEMICOLON, "SEMICOLON"},
    {DIK_APOSTROPHE, "APOSTROPHE"},
    {DIK_GRAVE, "ACCENT GRAVE"},
    {DIK_LSHIFT, "LEFT SHIFT"},
    {DIK_COMMA, "COMMA"},
    {DIK_PERIOD, "FULLSTOP"},
    {DIK_SLASH, "SLASH"},
    {DIK_RSHIFT, "RIGHT SHIFT"},
    {DIK_SPACE, "SPACEBAR"},
    {DIK_CAPITAL, "CAPS LOCK"},
    {DIK_NUMPAD7, "NUMPAD 7"},
    {DIK_NUMPAD8, "NUMPAD 8"},
    {DIK_NUMPAD9, "NUMPAD 9"},
    {DIK_SUBTRACT, "NUMPAD SUBTRACT"},
    {DIK_NUMPAD4, "NUMPAD 4"},
    {DIK_NUMPAD5, "NUMPAD 5"},
    {DIK_NUMPAD6, "NUMPAD 6"},
    {DIK_ADD, "NUMPAD ADD"},
    {DIK_NUMPAD1, "NUMPAD 1"},
    {DIK_NUMPAD2, "NUMPAD 2"},
    {DIK_NUMPAD3, "NUMPAD 3"},
    {DIK_NUMPAD0, "NUMPAD 0"},
    {DIK_NUMPADENTER, "NUMPAD ENTER"},
    {DIK_RCONTROL, "RIGHT CONTROL"},
    {DIK_UP, "ARROW UP"},
    {DIK_LEFT, "ARROW LEFT"},
    {DIK_RIGHT, "ARROW RIGHT"},
    {DIK_DOWN, "ARROW DOWN"},
};

// The help's lines: a fixed hot-key label, or the key bound to a control slot.
struct Help_Line {
  // Rows stand about 1.6875 apart; the step from 2.998 to -0.377 is two rows, which leaves a blank
  // line between the groups.
  float y;
  const char *label; // null: the key of the slot
  // Index into key_binding, read when label is null. Rows with a fixed label hold -1, which must
  // not be used as an index.
  int slot;
  int string_id;
};
constexpr Help_Line kHelp_Lines[] = {
    {14.81f, "ESC", -1, 179},   {13.123f, "F1", -1, 180},   {11.435f, "F2", -1, 181}, {9.748f, "F3", -1, 183},
    {8.06f, "F4", -1, 184},     {6.373f, "F5", -1, 332},    {4.685f, nullptr, 6, 186}, {2.998f, "TILDE", -1, 188},
    {-0.377f, nullptr, 8, 151}, {-2.065f, nullptr, 9, 152}, {-3.752f, nullptr, 10, 153}, {-5.44f, nullptr, 11, 154},
    {-7.127f, nullptr, 0, 155}, {-8.815f, nullptr, 1, 156}, {-10.502f, nullptr, 7, 189}, {-12.19f, nullptr, 5, 280},
};

// A still line of the screen-overlay pass at full brightness; grow mode swells it in and, once its
// hold is over, shrinks it away.
int Spawn_Still(const char *text, Vec3 at, float scale, Vec3 colour, bool centred, bool grow, float hold,
                int *text_id) {
  Text_Spawn_Args a = Text_Spawn_Args::Standing(at, scale, colour, TEXT_GROW_RATE, grow);
  a.hold_time = hold;
  a.centred = centred ? 1 : 0;
  // Display_Line passes a null text_id because nothing here takes its lines down by id; the
  // message line passes its id field so that it can be replaced.
  return D3DText.Spawn(text, a, text_id);
}

// The cast matters because isalnum is undefined for negative char values. strchr also matches the
// terminating zero, so a NUL counts as drawable; the caller's loop stops before it gets there.
bool Drawable(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || std::strchr(" ?*/-!.,'_+", c) != nullptr;
}

} // namespace

int Controls::One_Time_Init() {
  TRACE_METHOD("Controls::One_Time_Init");
  return 1;
}

int Controls::Cleanup() {
  TRACE_METHOD("Controls::Cleanup");
  return 1;
}

// A second call before the screen has drawn starts the countdown afresh.
int Controls::Start(double new_delay) {
  delay = new_delay;
  active = 1;
  D3DError_Log.Log_Printf("SCREEN controls");
  return 1;
}

// Disarms the screen and also takes down a message line that is still up, so a message shown
// during the countdown goes when Display finishes. notice_wait is left running.
int Controls::Reset() {
  delay = 0.0;
  active = 0;
  if (generic_message_id != -1) D3DText.Dequeue_Text_Id(generic_message_id);
  generic_message_id = -1;
  return 1;
}

// Display runs before the notice is handled because its Reset clears the message line; the other
// way round, a notice taken in the frame the help is drawn would vanish at once.
int Controls::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Controls::Frame_Move");
  if (active && !Display(frame_time)) return Fail("Controls::Frame_Move - Display FAILED");
  // A file of the player's set aside at start is said on screen, one notice after another, not only in a
  // log few players open.
  notice_wait -= frame_time;
  char notice[ERROR_LOG_TEXT_SIZE];
  // The wait is tested first, so no notice is taken from the log while the previous one still has
  // its time.
  if (notice_wait <= 0.0f && D3DError_Log.Take_Notice(notice, sizeof notice)) {
    if (!Controls_Generic_Message(notice, kNotice_Seconds)) return Fail("Controls::Frame_Move - Generic Message FAILED");
    // The wait equals the notice's hold time, so the next one does not replace it early.
    notice_wait = kNotice_Seconds;
  }
  return 1;
}

int Controls::Display(float frame_time) {
  TRACE_METHOD("Controls::Display");
  delay -= frame_time;
  if (delay > 0.0) return 1;
  delay = -1.0;
  for (const Help_Line &line : kHelp_Lines) {
    char key_name[CONTROLS_KEY_NAME_SIZE];
    const char *label = line.label;
    int map = kHot_Key_Colour_Map, index = kHot_Key_Colour_Index;
    if (!label) {
      // Bindings are read as the screen is drawn, so a key changed since the last showing appears
      // under its new name.
      if (!DIK_to_Text(static_cast<int>(D3DSettings.record.key_binding[line.slot]), key_name))
        return Fail("Controls::Display - DIK_to_Text FAILED");
      label = key_name;
      map = kBinding_Colour_Map;
      index = kBinding_Colour_Index;
    }
    if (!Display_Line(line.y, label, D3DString.Get(line.string_id), map, index, CONTROLS_SCREEN_SCALE))
      return Fail("Controls::Display - Display_Line FAILED");
  }
  // Disarming comes before the menu call, so the help is not drawn a second time even if that call
  // fails.
  Reset();
  if (!D3DIndex.Return_To_Index()) return Fail("Controls::Display - D3DIndex.Return_To_Index FAILED");
  return 1;
}

// Spawns one or two texts in the same colour and at the same height. A null label becomes an empty
// string, and a null or empty text leaves the right column out.
int Controls::Display_Line(float y, const char *label, const char *text, int colour_map, int colour_index,
                           float scale) {
  float r, g, b;
  if (!Colour_Map::Map_RGB(colour_map, colour_index, &r, &g, &b))
    return Fail("Controls::Display_Line - D3DColour_Map.Map_RGB FAILED");
  char line[TEXT_BUFFER_SIZE];
  std::snprintf(line, sizeof line, "%s", label ? label : "");
  if (!Spawn_Still(line, {kLabel_X, y, 0.0f}, scale, {r, g, b}, false, false, kForever, nullptr))
    return Fail("Controls::Display Line - Text.Spawn FAILED");
  if (text && text[0]) {
    std::snprintf(line, sizeof line, "%s", text);
    if (!Spawn_Still(line, {kText_X, y, 0.0f}, kText_Scale * scale, {r, g, b}, false, false, kForever, nullptr))
      return Fail("Controls::Display Line - Text.Spawn FAILED");
  }
  return 1;
}

int Controls::Display_Generic_Message(const char *text, float seconds) {
  D3DError_Log.Log_Printf("Message \"%s\" for %.1f seconds", text ? text : "", static_cast<double>(seconds));
  // The old line must go before Spawn writes a new id over the field, or nothing could take it
  // down any more.
  if (generic_message_id != -1) D3DText.Dequeue_Text_Id(generic_message_id);
  generic_message_id = -1;
  float r, g, b;
  if (!Colour_Map::Map_RGB(kMessage_Colour_Map, kMessage_Colour_Index, &r, &g, &b))
    return Fail("Controls::Display_Generic_Message - Text.Spawn FAILED");
  char line[TEXT_BUFFER_SIZE];
  // Works on a copy, cut to the buffer's size, because the loop below overwrites characters:
  // "Version: 2" becomes "Version  2" while the caller's text stays as it was.
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  // A notice is never lost to a character the letters cannot draw (a colon in a version, a folder name).
  for (char *c = line; *c; ++c)
    if (!Drawable(*c)) *c = ' ';
  // An empty or null text therefore just clears the message line.
  if (!line[0]) return 1;
  if (!Spawn_Still(line, {0.0f, CONTROLS_MESSAGE_Y, 0.0f}, CONTROLS_MESSAGE_SCALE, {r, g, b}, true, true, seconds,
                   &generic_message_id))
    return Fail("Controls::Display_Generic_Message - Text.Spawn FAILED");
  D3DText.message_id = generic_message_id;
  return 1;
}

// Looks in kPrintable first and then in kKey_Names. DIK_UP lies past the end of the first table
// and is found in the second, while a key in neither, such as Tab, gives "Unknown" and still
// returns 1.
int Controls::DIK_to_Text(int key, char *out) {
  const char *name = nullptr;
  if (key >= 0 && key < static_cast<int>(sizeof kPrintable / sizeof kPrintable[0])) name = kPrintable[key];
  for (const Key_Name &k : kKey_Names)
    if (!name && k.key == key) name = k.name;
  std::snprintf(out, CONTROLS_KEY_NAME_SIZE, "%s", name ? name : "Unknown");
  return 1;
}

int Controls_Generic_Message(const char *text, float seconds) {
  return D3DControls.Display_Generic_Message(text, seconds);
}
