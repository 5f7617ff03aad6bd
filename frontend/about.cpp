/*
 * Counts down a delay set by Start, then spawns the whole about text in one frame as rising lines
 * and returns to the index menu. The lines share one starting height and are kept apart by their
 * start times, which Start_Times works out beforehand. From then on the text module carries them,
 * and this class is idle until the next Start.
 */
#include "frontend/about.h"

#include "frontend/index_menu.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "shell/error_log.h"
#include "shell/language.h"

#include <cstdio>

About D3DAbout;

namespace {

constexpr int kHeading_Ramp = 31, kHeading_Index = 0, kBody_Ramp = 14, kBody_Index = 180;
constexpr float kHeading_Scale = 0.84f, kBody_Scale = 0.5631f;
constexpr float kRise_Speed = 1.5f, kHold = 38.0f;

} // namespace

int Spawn_Rising_Line(float start_y, const char *text, int colour_map, int colour_index, float scale, double start_time,
                      float speed, float hold) {
  float r, g, b;
  if (!Colour_Map::Map_RGB(colour_map, colour_index, &r, &g, &b)) return 0;
  char line[TEXT_BUFFER_SIZE];
  // The text goes through a %s, so percent signs in it stay plain characters; null becomes an
  // empty line, and text too long for the buffer is cut.
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  Text_Spawn_Args a = Text_Spawn_Args::Fading({0.0f, start_y, 0.0f}, scale, {r, g, b}, static_cast<float>(start_time),
                                              hold, 0.215f, 0.25f);
  a.target = {0.0f, 1.0f, 0.0f};
  a.speed_in = a.speed_out = speed;
  return D3DText.Spawn(line, a);
}

int About::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("About::Frame_Move");
  if (active && !Display(frame_time)) return Fail("About::Frame_Move - Display FAILED");
  return 1;
}

int About::Start(double new_delay) {
  delay = new_delay;
  active = 1;
  return 1;
}

int About::Reset() {
  delay = 0.0;
  spare = 0;
  active = 0;
  return 1;
}

int About::Display_Line(float start_y, const char *text, int colour_map, int colour_index, float scale,
                        double start_time) {
  if (!Spawn_Rising_Line(start_y, text, colour_map, colour_index, scale, start_time, kRise_Speed, kHold))
    return Fail("About::Display Line - Text.Spawn FAILED");
  return 1;
}

// With a line gap G and a heading gap H, the texts "a", "@b", "c" start at 0, 2G and 2G + H: a
// heading gets an extra gap before it and its own after it.
std::vector<double> About::Start_Times(const std::vector<const char *> &texts) {
  std::vector<double> times;
  double t = 0.0;
  for (const char *text : texts) {
    if (text && text[0] == '@') {
      t += ABOUT_LINE_GAP;
      times.push_back(t);
      t += ABOUT_HEADING_GAP_AFTER;
    } else {
      times.push_back(t);
      t += ABOUT_LINE_GAP;
    }
  }
  return times;
}

int About::Display(float frame_time) {
  TRACE_METHOD("About::Display");
  delay -= frame_time;
  if (delay > 0.0) return 1;
  delay = -1.0;
  std::vector<const char *> texts;
  for (int id = ABOUT_FIRST_STRING; id <= ABOUT_LAST_STRING; ++id) {
    const char *text = D3DString.Get(id);
    // A null string becomes an empty one, since its first character is read below; it still takes
    // up a line's time.
    texts.push_back(text ? text : "");
  }
  const std::vector<double> times = Start_Times(texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The @ marks a heading and is skipped when the line is shown.
    const bool heading = texts[i][0] == '@';
    const int ok =
        heading ? Display_Line(ABOUT_START_Y, texts[i] + 1, kHeading_Ramp, kHeading_Index, kHeading_Scale, times[i])
                : Display_Line(ABOUT_START_Y, texts[i], kBody_Ramp, kBody_Index, kBody_Scale, times[i]);
    if (!ok) return Fail("About::Display - Display_Line FAILED");
  }
  // Clears active, or the next frame would spawn the text again.
  Reset();
  if (!D3DIndex.Return_To_Index()) return Fail("About::Display - D3DIndex.Return_To_Index FAILED");
  D3DError_Log.Log_Printf("SCREEN about");
  return 1;
}
