// The about screen: the about text of the language file as timed 3-D text lines that rise from the
// bottom of the screen, headings larger and set apart. Opened from the index menu; the finale shows
// its credits with the same line.
#pragma once
#include <vector>

class Gpu_Device;

constexpr int ABOUT_FIRST_STRING = 1, ABOUT_LAST_STRING = 55;
constexpr float ABOUT_START_Y = -24.0f;
// The gap after a body line; a heading has this gap before it and twice it after.
constexpr double ABOUT_LINE_GAP = 1.5167425;
constexpr double ABOUT_HEADING_GAP_AFTER = 3.0334849;

// A line rising from start_y at speed units a second once start_time has passed: centred, kerned
// sprite letters over the scene that fade in, hold at full brightness for hold seconds and fade out.
int Spawn_Rising_Line(float start_y, const char *text, int colour_map, int colour_index, float scale, double start_time,
                      float speed, float hold);

class About {
public:
  // A timed screen: it shows once its delay has run out.
  double delay = 0.0;
  unsigned char spare = 0;
  unsigned char active = 0;

  int Frame_Move(Gpu_Device *device, float frame_time);
  int Start(double delay);
  int Reset();
  int Display(float frame_time);
  int Display_Line(float start_y, const char *text, int colour_map, int colour_index, float scale, double start_time);

  // When each line of texts starts: a text beginning with '@' is a heading.
  static std::vector<double> Start_Times(const std::vector<const char *> &texts);
};

extern About D3DAbout;
