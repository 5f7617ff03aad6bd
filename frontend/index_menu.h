// The index menu: the game's main menu, drawn as 3-D text over attract play. Eight items chosen with
// the arrow keys and Enter start a game or the training game, open the hiscore table, the controls
// help, the option pages, the about and credits screens, or lead to a two-item quit page. The screens
// it opens end with the return-to-index line that this module also draws.
#pragma once
#include <cstdint>

class Gpu_Device;

enum Index_Page { INDEX_MAIN_PAGE = 0, INDEX_QUIT_PAGE = 1, INDEX_CHOSEN = 2 };

// Items of the main page are 1..8, of the quit page 9 ("yes") and 10 ("no").
constexpr int INDEX_FIRST_ITEM = 1, INDEX_LAST_MAIN_ITEM = 8, INDEX_QUIT_YES = 9, INDEX_QUIT_NO = 10;
constexpr int INDEX_TEXT_IDS = 11;

class Index {
public:
  float delay = 0.0f; // seconds before the menu draws
  int page = INDEX_MAIN_PAGE;
  int highlight_index = 0; // colour index of the item under the cursor
  int text_ids[INDEX_TEXT_IDS];
  float line_spacing = 2.2f;
  std::uint8_t active = 0;
  // The cursors outlive the menu's opening and closing, so it reopens where it was left.
  int main_cursor = INDEX_FIRST_ITEM, main_cursor_drawn = INDEX_FIRST_ITEM;
  int quit_cursor = INDEX_QUIT_NO, quit_cursor_drawn = INDEX_QUIT_NO;

  Index();
  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *device, float frame_time);

  int Activate(float delay);
  int Display();
  int Reset();
  int Clear_Lines();
  int Return_To_Index();
  int Main();
  // The quit page. Its log lines name it Options::Quit.
  int Quit();
  int Display_Line(float x, float y, int cursor, int last_cursor, int item, const char *text);

private:
  int Choose(int item);
  // The menus' key reader, less the release of a key that was already down when the menu opened.
  int Fresh_Key();
  std::uint8_t held_at_open_[256] = {};
  // The keyboard is blank for the rest of the frame that opened the menu: a held key is only seen let
  // go from the next frame on.
  bool keys_cleared_this_frame_ = false;
};

extern Index D3DIndex;
