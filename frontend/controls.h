// The controls help screen: the hot keys and the player's key bindings as 3-D text, opened from the
// index menu. The module also owns the one transient centred message line every front-end screen
// uses, and the names of keys shown wherever a binding is listed.
#pragma once
#include <cstdint>

class Gpu_Device;

// Where the message line stands and how large its letters are.
constexpr float CONTROLS_MESSAGE_Y = -19.25f;
constexpr float CONTROLS_MESSAGE_SCALE = 0.55f;
constexpr float CONTROLS_SCREEN_SCALE = 0.59375f;
constexpr int CONTROLS_KEY_NAME_SIZE = 32;

class Controls {
public:
  double delay = 0.0; // seconds before the screen draws; -1 once drawn
  std::uint8_t spare = 0;
  std::uint8_t active = 0;
  int generic_message_id = -1; // text id of the message line, -1 none
  float notice_wait = 0.0f;     // seconds until the next start-up notice may be shown

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Start(double delay);
  int Reset();
  int Display(float frame_time);
  // Replaces the message line with text for the given seconds.
  int Display_Generic_Message(const char *text, float seconds);
  // The key's name as the screens show it ("Q", "ARROW UP", "Unknown"); out holds at least
  // CONTROLS_KEY_NAME_SIZE bytes.
  static int DIK_to_Text(int key, char *out);
  // A label at the left edge and, when given, its text in a column to the right at 0.9 of the scale.
  int Display_Line(float y, const char *label, const char *text, int colour_map, int colour_index, float scale);
};

extern Controls D3DControls;

// The one transient message line, logged as well: what the menu and the hiscore files show their notices
// with.
int Controls_Generic_Message(const char *text, float seconds);
