// The credits: timed 3-D text lines rising from the bottom of the screen, opened from the index
// menu, ending with one of 28 two-line messages, three of them built from the player's own records.
#pragma once
#include <string>

class Gpu_Device;

constexpr int CREDITS_MESSAGES = 28;

class Credits {
public:
  // A timed screen: it shows once its delay has run out.
  double delay = 0.0;
  unsigned char spare = 0;
  unsigned char active = 0;
  // How many times the credits were shown in this run.
  int shown = 0;

  int Frame_Move(Gpu_Device *device, float frame_time);
  int Start(double delay);
  int Reset();
  int Display(float frame_time);
  int Display_Line(float y_offset, const char *text, int colour_map, int colour_index, float scale, double start_time);
  // Message case 0..27, or -1 for a random one.
  int Random_Credit_Message(int index, std::string &line_1, std::string &line_2);
};

extern Credits D3DCredits;
