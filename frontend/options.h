// The option pages: the in-game options screen, pages of 3-D text lines driven by the arrow keys and
// Enter like the index menu, that edit the key, joystick and mouse bindings, the display and the sound
// settings in the running game, and that can abort the running game. Opened during a game it pauses it;
// its frame also runs while paused. Every value it changes lives in the settings record, saved at exit.
#pragma once
#include "shell/settings.h"

#include <cstdint>
#include <string>

class Gpu_Device;

enum Options_Page {
  OPTIONS_MAIN_PAGE = 0,
  OPTIONS_INPUT_PAGE = 2,
  OPTIONS_VIDEO_PAGE = 4,
  OPTIONS_KEYBOARD_PAGE = 5,
  OPTIONS_JOYSTICK_PAGE = 6,
  OPTIONS_MOUSE_PAGE = 7,
  OPTIONS_SOUND_PAGE = 8,
  OPTIONS_ABORT_PAGE = 9,
  // Any page outside the table closes the screen.
  OPTIONS_CLOSING = 10
};

// Every line of every page has its own number, which is also the cursor value selecting it.
constexpr int OPTIONS_TEXT_IDS = 69;
constexpr int OPTIONS_CAPTURE_HIGHLIGHT = 303;

class Options {
public:
  float delay = 0.0f; // seconds before the page draws
  int page = OPTIONS_MAIN_PAGE;
  std::uint8_t capturing_key = 0; // a binding or value is being captured
  std::uint8_t redraw = 0;        // every line spawned again each frame
  int highlight_index = 0;
  int text_ids[OPTIONS_TEXT_IDS];
  float line_spacing = 2.2f;
  std::uint8_t open = 0;
  int joystick = 0; // the joystick the joystick page edits

  // The cursors and capture slots outlive the screen's opening and closing.
  int main_cursor = 7, main_cursor_drawn = 7;
  int keyboard_cursor = 18, keyboard_cursor_drawn = 18;
  int joystick_cursor = 31, joystick_cursor_drawn = 31;
  int mouse_cursor = 38, mouse_cursor_drawn = 38;
  int video_cursor = 49, video_cursor_drawn = 49;
  int input_cursor = 54, input_cursor_drawn = 54;
  int sound_cursor = 59, sound_cursor_drawn = 59;
  int abort_cursor = 67, abort_cursor_drawn = 67;
  int keyboard_capture_slot = -1, joystick_capture_slot = -1, mouse_capture_slot = -1;

  Options();
  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Open(float delay);
  int Reset();
  int Clear_Lines();
  int Display();
  int Is_Capturing_Key() const { return open && capturing_key; }
  int Display_Line(float x, float y, int cursor, int last_cursor, int line, const char *text);

  // The pages.
  int Main();
  int Input();
  int Keyboard();
  int Joystick();
  int Mouse();
  int Video();
  int Sound();
  int Abort();

  // Keys a binding never takes: the ones the screens and hot keys answer to.
  static bool Is_Reserved_Key(int key);

private:
  // One frame's key after the moves of the cursor among the lines first..last; Escape, where a page
  // has it, lands on the back line and counts as Enter. Returns 0 when a sound failed.
  int Navigate(const char *page_name, int &cursor, int first, int last, bool escape, int &key, bool &enter);
  int Go_To(int new_page);
  int Start_Capture(bool start);
  // Escape during a capture: every binding and value goes back to what it was when the capture began.
  int Cancel_Capture();
  // The line under a binding page that says what Enter and Escape do, for the page's state.
  int Hint(const char *page_name, float y, int line, bool value_line);
  // A page's lines: the text id slot of each, the row it stands on below the top, and what it says.
  struct Page_Lines {
    const int *lines;
    const int *rows;
    int count;
    const std::string *texts;
  };
  int Draw_Lines(const char *page_name, float x, float top, int cursor, int &cursor_drawn, const Page_Lines &shown);
  int Window_Command(const char *page_name, int command);
  // "Still in a window" once the display or music dialog has closed with the game in a window.
  int Windowed_Notice();
  static constexpr int kWindowed_Notice_Frames = 3;
  int windowed_notice_frames_ = 0;
  int Hold_Step() const;

  Gpu_Device *device_ = nullptr;
  Settings_Record before_capture_{};
  std::string drawn_[OPTIONS_TEXT_IDS];
  int drawn_colour_[OPTIONS_TEXT_IDS] = {};
  float drawn_scale_[OPTIONS_TEXT_IDS] = {};
};

extern Options D3DOptions;
