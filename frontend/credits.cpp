/*
 * Plays the credits as rising lines of text, all spawned in one call with staggered start times.
 * Start arms a delay, Frame_Move runs it down through Display, and Display queues the fixed lines
 * and a random closing message before it disarms the screen and returns to the index menu. The
 * count of completed showings decides whether an extra block of thanks is included and how late
 * the lines after it start.
 */
#include "frontend/credits.h"

#include "frontend/about.h"
#include "frontend/hiscore.h"
#include "frontend/index_menu.h"
#include "shell/error_log.h"
#include "shell/language.h"
#include "shell/settings.h"

#include <cstdlib>
#include <cstring>

Credits D3DCredits;

namespace {

// Display gives its lines the same starting height, so their start times alone space them: at a
// rise speed of 2, a line started one second later follows two units below.
constexpr float kStart_Y = -24.0f, kCredits_Rise_Speed = 2.0f, kCredits_Hold = 15.0f;
constexpr int kTitle_Ramp = 31, kTitle_Index = 0, kName_Ramp = 14, kName_Index = 180;
constexpr int kMessage_Ramp = 21, kMessage_Index = 211;
constexpr float kTitle_Scale = 0.8f, kName_Scale = 0.6f, kThanks_Scale = 0.45f, kMessage_Scale = 0.51f;

// The messages without a record in them: string ids of line 1 and line 2, from case 3 on.
constexpr int kPlain_Messages[CREDITS_MESSAGES - 3][2] = {
    {80, 81},   {82, 83},   {84, 85},   {86, 87},   {88, 89},   {90, 91},   {92, 93},   {92, 94},   {95, 96},
    {97, 98},   {99, 100},  {101, 96},  {102, 103}, {104, 105}, {106, 107}, {108, 109}, {110, 111}, {112, 98},
    {113, 114}, {115, 107}, {116, 117}, {118, 119}, {120, 119}, {121, 122}, {123, 124},
};

// Turns a null string into an empty one, since building a std::string from null is undefined.
std::string Credits_Str(int id) {
  const char *text = D3DString.Get(id);
  return text ? text : "";
}

// A record holder's name from the hiscore image, or the given string when there is none.
std::string Holder(const char *field, std::size_t size, int none_string) {
  // The length is bounded by the field's size, so a name that fills the field without a terminator
  // is not read past its end.
  std::string name(field, strnlen(field, size));
  return name.empty() ? Credits_Str(none_string) : name;
}

} // namespace

int Credits::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Credits::Frame_Move");
  if (active && !Display(frame_time)) return Fail("Credits::Frame_Move - Display FAILED");
  return 1;
}

int Credits::Start(double new_delay) {
  delay = new_delay;
  active = 1;
  return 1;
}

// Leaves shown alone, because that count has to last from one showing to the next.
int Credits::Reset() {
  delay = 0.0;
  spare = 0;
  active = 0;
  return 1;
}

int Credits::Display_Line(float y_offset, const char *text, int colour_map, int colour_index, float scale,
                          double start_time) {
  if (!Spawn_Rising_Line(y_offset + kStart_Y, text, colour_map, colour_index, scale, start_time, kCredits_Rise_Speed,
                         kCredits_Hold))
    return Fail("Credits::Display Line - Text.Spawn FAILED");
  return 1;
}

int Credits::Random_Credit_Message(int index, std::string &line_1, std::string &line_2) {
  // An index past the end wraps round, so 30 gives case 2; a negative one draws a random case.
  const int which = index >= 0 ? index % CREDITS_MESSAGES : std::rand() % CREDITS_MESSAGES;
  const Hiscore_Image &image = D3DHiscore.image;
  char text[600];
  switch (which) {
  case 0:
    // The first record holder is named only once game_mode_2_enabled is set; until then a fixed
    // pair of strings stands in.
    if (!D3DSettings.record.game_mode_2_enabled) {
      line_1 = Credits_Str(70);
      line_2 = Credits_Str(71);
    } else {
      std::snprintf(text, sizeof text, "%s %s", Holder(image.record_holder_1, sizeof image.record_holder_1, 67).c_str(),
                    Credits_Str(68).c_str());
      line_1 = text;
      line_2 = Credits_Str(69);
    }
    break;
  case 1:
    line_1 = Credits_Str(72);
    std::snprintf(text, sizeof text, "%u %s", static_cast<unsigned>(D3DSettings.record.games_started),
                  Credits_Str(73).c_str());
    line_2 = text;
    break;
  case 2:
    // A record of zero or less counts as none, so no holder or value is quoted.
    if (image.record_value > 0) {
      line_1 = Credits_Str(75);
      std::snprintf(text, sizeof text, "%d %s %s", static_cast<int>(image.record_value), Credits_Str(77).c_str(),
                    Holder(image.record_holder_2, sizeof image.record_holder_2, 74).c_str());
      line_2 = text;
    } else {
      line_1 = Credits_Str(78);
      line_2 = Credits_Str(79);
    }
    break;
  // Cases 3 to 27 map to rows 0 to 24, so case 3 gives strings 80 and 81 and case 27 gives 123 and
  // 124. Raising CREDITS_MESSAGES without adding rows would leave zero ids at the end of the
  // table.
  default: line_1 = Credits_Str(kPlain_Messages[which - 3][0]); line_2 = Credits_Str(kPlain_Messages[which - 3][1]);
  }
  return 1;
}

int Credits::Display(float frame_time) {
  TRACE_METHOD("Credits::Display");
  delay -= frame_time;
  if (delay > 0.0) return 1;
  delay = -1.0;

  struct Credit_Line {
    int string;
    double start;
    int ramp, index;
    float scale;
  };
  // shown is raised at the end of a showing, so it is 1 during the second showing and no other.
  const bool second_showing = shown == 1;
  // The start time of the last line before the closing block: string 59 at 7.0, or string 63 at
  // 12.25 when the thanks are in. String 64 thus starts at 10.0 or 15.25, and the first message
  // line at 17.0 or 22.25. Without the skip below, string 60 would start together with string 64
  // at 10.0.
  const double t = second_showing ? 12.25 : 7.0;
  const Credit_Line lines[] = {
      {56, 0.0, kTitle_Ramp, kTitle_Index, kTitle_Scale},     {57, 2.0, kName_Ramp, kName_Index, kName_Scale},
      {58, 5.0, kTitle_Ramp, kTitle_Index, kTitle_Scale},     {59, 7.0, kName_Ramp, kName_Index, kName_Scale},
      {60, 10.0, kName_Ramp, kName_Index, kThanks_Scale},     {61, 10.75, kName_Ramp, kName_Index, kThanks_Scale},
      {62, 11.5, kName_Ramp, kName_Index, kThanks_Scale},     {63, 12.25, kName_Ramp, kName_Index, kThanks_Scale},
      {64, t + 3.0, kTitle_Ramp, kTitle_Index, kTitle_Scale}, {65, t + 5.0, kName_Ramp, kName_Index, kName_Scale},
      {66, t + 6.0, kName_Ramp, kName_Index, kName_Scale},
  };
  for (const Credit_Line &line : lines) {
    // The thanks to the testers are kept for those who come back a second time.
    if (line.string >= 60 && line.string <= 63 && !second_showing) continue;
    if (!Display_Line(0.0f, Credits_Str(line.string).c_str(), line.ramp, line.index, line.scale, line.start))
      return Fail("Credits::Display - Display_Line FAILED");
  }
  std::string message_1, message_2;
  Random_Credit_Message(-1, message_1, message_2);
  if (!Display_Line(0.0f, message_1.c_str(), kMessage_Ramp, kMessage_Index, kMessage_Scale, t + 10.0) ||
      !Display_Line(0.0f, message_2.c_str(), kMessage_Ramp, kMessage_Index, kMessage_Scale, t + 11.0))
    return Fail("Credits::Display - Display_Line FAILED");

  Reset();
  if (!D3DIndex.Return_To_Index()) return Fail("Credits::Display - D3DIndex.Return_To_Index FAILED");
  // Reached only when every step above succeeded, so a failed showing does not count towards the
  // second one.
  ++shown;
  D3DError_Log.Log_Printf("SCREEN credits");
  return 1;
}
