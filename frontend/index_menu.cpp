/*
 * Runs the main menu as a small page machine: Activate opens it, and once the delay has run out
 * each Frame_Move calls Display, which hands the frame to Main or Quit. Those two read one key
 * through Fresh_Key, move a cursor, then either act on Enter or let Display_Line put up whatever
 * text is missing. A choice that leaves the menu sets page to INDEX_CHOSEN, so the next Display
 * falls to Reset, which removes the lines and closes the menu. Both pages share text_ids, with -1
 * for an item that has no text.
 */
#include "frontend/index_menu.h"

#include "effects/shutters.h"
#include "frontend/about.h"
#include "frontend/controls.h"
#include "frontend/credits.h"
#include "frontend/hiscore.h"
#include "frontend/options.h"
#include "frontend/reset.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/language.h"
#include "sound/sfx.h"

#include <cstdio>

Index D3DIndex;

namespace {

// String ids of the items 1..10 (index 0 unused).
constexpr int kItem_Strings[INDEX_TEXT_IDS] = {0, 319, 307, 320, 331, 322, 323, 324, 325, 327, 328};
constexpr int kReturn_String = 326;

constexpr int kMenu_Colour_Map = 52, kLine_Colour_Index = 32;
constexpr float kLetter_Scale_Per_Spacing = 0.25f, kHighlight_Scale = 1.2f;
constexpr float kQuit_Top = 5.0f;
constexpr float kReturn_Scale = 0.4f, kReturn_X = 15.0f, kReturn_Y = -15.0f;

// Searches the live text queue instead of trusting a stored id, since other code can remove a menu
// line without telling the menu.
bool Menu_Text_Exists(int text_id) {
  if (text_id < 0) return false;
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    if (t->text_id == text_id) return true;
  return false;
}

// A centred menu line in the screen-overlay pass that sits still at full brightness; in grow mode it
// swells into place.
int Menu_Spawn_Line(const char *text, float x, float y, float scale, int colour_index, bool grow, int *text_id) {
  float r, g, b;
  if (!Colour_Map::Map_RGB(kMenu_Colour_Map, colour_index, &r, &g, &b)) return 0;
  return D3DText.Spawn(text, Text_Spawn_Args::Standing({x, y, 0.0f}, scale, {r, g, b}, TEXT_GROW_RATE, grow), text_id);
}

// Up and Down seen by the menus, each counted once on its release.
int Key_Step(int key) {
  if (key == DIK_UP) return -1;
  if (key == DIK_DOWN) return 1;
  return 0;
}

} // namespace

Index::Index() {
  for (int &id : text_ids)
    id = -1;
}

int Index::One_Time_Init() {
  TRACE_METHOD("Index::One_Time_Init");
  return 1;
}

int Index::Cleanup() {
  TRACE_METHOD("Index::Cleanup");
  return 1;
}

// Returns 1 even when it declines to open, so a caller has to look at active to learn the outcome.
// Running shutters block the menu except during attract play.
int Index::Activate(float new_delay) {
  if (active || D3DStats.showing || D3DStats.pending) return 1;
  if (!D3DPlayer.Attract_Play() && D3DShutters.running) return 1;
  if (D3DOptions.open) return 1;
  active = 1;
  delay = new_delay;
  page = INDEX_MAIN_PAGE;
  // Clearing the keys makes a key still held look newly pressed, so its release would choose an item:
  // the Enter that opened the menu would start a game at once.
  for (int k = 0; k < 256; ++k)
    held_at_open_[k] = D3DInput.Key_Down(k) ? 1 : 0;
  D3DInput.Clear_Keys();
  keys_cleared_this_frame_ = true;
  D3DText.Dequeue_Other_Groups(TEXT_GROUP_MUSIC);
  D3DError_Log.Log_Printf("SCREEN index");
  return 1;
}

int Index::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Index::Frame_Move");
  if (D3DOptions.open || !active) return 1;
  // The frame that uses up the delay still draws nothing. With 0.05 s left and frames of 0.02 s,
  // three frames pass and the fourth draws.
  if (delay > 0.0f) {
    delay -= frame_time;
    return 1;
  }
  if (!Display()) return Fail("Index::Frame_Move - Display FAILED");
  return 1;
}

int Index::Display() {
  switch (page) {
  case INDEX_MAIN_PAGE:
    if (!Main()) return Fail("Index::Display - Main FAILED");
    return 1;
  case INDEX_QUIT_PAGE:
    if (!Quit()) return Fail("Index::Display - Quit FAILED");
    return 1;
  // INDEX_CHOSEN lands here, one frame after the choice was made.
  default: return Reset();
  }
}

int Index::Reset() {
  delay = 0.0f;
  active = 0;
  page = INDEX_MAIN_PAGE;
  highlight_index = 0;
  return Clear_Lines();
}

int Index::Clear_Lines() {
  for (int &id : text_ids) {
    if (id != -1) D3DText.Dequeue_Text_Id(id);
    id = -1;
  }
  return 1;
}

int Index::Fresh_Key() {
  int key = D3DInput.Get_Key_Change();
  // A marked key has one release swallowed and loses its mark, so its next press and release count
  // as usual.
  if (key >= 0 && key < 256 && held_at_open_[key]) {
    held_at_open_[key] = 0;
    key = -1;
  }
  // On the first read after opening, the cleared keyboard shows held keys as up. The sweep below
  // would then drop their marks too early, so it is skipped once.
  if (keys_cleared_this_frame_) {
    keys_cleared_this_frame_ = false;
    return key;
  }
  // Drops marks of keys that came up without being reported above; otherwise a later, genuine
  // press would be swallowed. It must follow the check of the reported key, whose mark it would
  // erase.
  for (int k = 0; k < 256; ++k)
    if (held_at_open_[k] && !D3DInput.Key_Down(k)) held_at_open_[k] = 0;
  return key;
}

int Index::Main() {
  TRACE_METHOD("Index::Main");
  const int key = Fresh_Key();
  const int before = main_cursor;
  const int step = Key_Step(key);
  // The main page wraps round: Up on item 1 goes to item 8, and Down on item 8 goes to item 1.
  if (step < 0) main_cursor = main_cursor == INDEX_FIRST_ITEM ? INDEX_LAST_MAIN_ITEM : main_cursor - 1;
  if (step > 0) main_cursor = main_cursor == INDEX_LAST_MAIN_ITEM ? INDEX_FIRST_ITEM : main_cursor + 1;
  if (main_cursor != before) D3DError_Log.Log_Printf("INDEX line %d", main_cursor);
  if (main_cursor != before && !D3DSfx.Play(SFX_MESSAGE_CHAR, false, -2.0f, -2.0f))
    return Fail("Index::Main - D3DSfx.Play FAILED");
  if (key == DIK_RETURN) {
    if (!D3DSfx.Play(SFX_OPTION_SELECT, false, -2.0f, -2.0f)) return Fail("Index::Main - D3DSfx.Play FAILED");
    // Set before Choose, because the quit item replaces it with INDEX_QUIT_PAGE and so keeps the
    // menu open.
    page = INDEX_CHOSEN;
    return Choose(main_cursor);
  }
  const float s = line_spacing;
  // With the default spacing of 2.2 this is 11, which puts item 1 at y = 8.8 and item 8 at y =
  // -6.6.
  const float top = s * 1.25f * 4.0f;
  for (int item = INDEX_FIRST_ITEM; item <= INDEX_LAST_MAIN_ITEM; ++item) {
    if (!Display_Line(0.0f, top - static_cast<float>(item) * s, main_cursor, main_cursor_drawn, item,
                      D3DString.Get(kItem_Strings[item])))
      return Fail("Index::Main - Display_Line FAILED");
  }
  // Updated after the loop, so that every line of this frame sees the same cursor move.
  main_cursor_drawn = main_cursor;
  return 1;
}

int Index::Choose(int item) {
  switch (item) {
  case 1: D3DReset.new_game_pending = 1; return 1;
  case 2:
    D3DTrainer.training = 1;
    D3DReset.new_game_pending = 1;
    return 1;
  case 3: return D3DHiscore.Display(0.0f);
  case 4: return D3DControls.Start(0.0);
  case 5: D3DOptions.Reset(); return D3DOptions.Open(0.0f);
  case 6: return D3DAbout.Start(0.0);
  case 7: return D3DCredits.Start(0.0);
  case 8:
    // Main's lines have to go first, since Quit draws just items 9 and 10 and would leave the
    // other eight standing.
    Clear_Lines();
    page = INDEX_QUIT_PAGE;
    D3DError_Log.Log_Printf("INDEX quit page");
    return 1;
  default: return 1;
  }
}

int Index::Quit() {
  TRACE_METHOD("Options::Quit");
  const int key = Fresh_Key();
  const int before = quit_cursor;
  const int step = Key_Step(key);
  // This cursor stops at both ends instead of wrapping.
  if (step < 0 && quit_cursor > INDEX_QUIT_YES) --quit_cursor;
  if (step > 0 && quit_cursor < INDEX_QUIT_NO) ++quit_cursor;
  if (quit_cursor != before) D3DError_Log.Log_Printf("INDEX line %d", quit_cursor);
  if (quit_cursor != before && !D3DSfx.Play(SFX_MESSAGE_CHAR, false, -2.0f, -2.0f))
    return Fail("Options::Quit - D3DSfx.Play FAILED");
  if (key == DIK_RETURN) {
    if (!D3DSfx.Play(SFX_OPTION_SELECT, false, -2.0f, -2.0f)) return Fail("Options::Quit - D3DSfx.Play FAILED");
    Clear_Lines();
    if (quit_cursor == INDEX_QUIT_YES) {
      D3DGlobals.quit_request = 1;
      page = INDEX_CHOSEN;
      // A later quit page starts on "no".
      quit_cursor = quit_cursor_drawn = INDEX_QUIT_NO;
    } else {
      page = INDEX_MAIN_PAGE;
      D3DError_Log.Log_Printf("INDEX main page");
    }
    return 1;
  }
  const float s = line_spacing;
  if (!Display_Line(0.0f, kQuit_Top, quit_cursor, quit_cursor_drawn, INDEX_QUIT_YES,
                    D3DString.Get(kItem_Strings[INDEX_QUIT_YES])) ||
      !Display_Line(0.0f, kQuit_Top - s, quit_cursor, quit_cursor_drawn, INDEX_QUIT_NO,
                    D3DString.Get(kItem_Strings[INDEX_QUIT_NO])))
    return Fail("Options::Quit - Display_Line FAILED");
  quit_cursor_drawn = quit_cursor;
  return 1;
}

// Makes sure one item's text is queued, and does nothing if it already is. A cursor move respawns
// each line of the page at full size, while a line that was merely missing grows in.
int Index::Display_Line(float x, float y, int cursor, int last_cursor, int item, const char *text) {
  if (item < 0 || item >= INDEX_TEXT_IDS) return 0;
  const bool moved = cursor != last_cursor;
  if (moved) {
    D3DText.Dequeue_Text_Id(text_ids[item]);
    text_ids[item] = -1;
  }
  // A line some other screen swept away is drawn again.
  if (Menu_Text_Exists(text_ids[item])) return 1;
  char line[TEXT_BUFFER_SIZE];
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  // At the default spacing a plain line gets scale 0.55 and the highlighted one 0.66.
  float scale = line_spacing * kLetter_Scale_Per_Spacing;
  int colour_index = kLine_Colour_Index;
  if (item == cursor) {
    colour_index = highlight_index;
    scale *= kHighlight_Scale;
  }
  if (!Menu_Spawn_Line(line, x, y, scale, colour_index, !moved, &text_ids[item]))
    return Fail("Index::Display Line - Text.Spawn FAILED");
  return 1;
}

// Passes no place for the text id, so the menu keeps no hold on this line and Clear_Lines does not
// remove it.
int Index::Return_To_Index() {
  const char *text = D3DString.Get(kReturn_String);
  char line[TEXT_BUFFER_SIZE];
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  if (!Menu_Spawn_Line(line, kReturn_X, kReturn_Y, kReturn_Scale, highlight_index, true, nullptr))
    return Fail("Index::Return To Index - Text.Spawn FAILED");
  return 1;
}
