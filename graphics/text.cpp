/*
 * Turns strings into letters that wait, fly in, spin, swell, fade, hit things and leave, drawn as
 * meshes or sprites. Spawn fills a record from the caller's arguments and queues it whole, or
 * through Spawn_Char as one record per letter; the records live in a fixed pool and are linked
 * from head to tail. Once a frame Frame_Move thins the list, then takes each text through its
 * delay, movement, spin, fade, hit test and drawing, in that order, and frees it when it is marked
 * dead. One_Time_Init must come before the first spawn, and letter widths must be known before a
 * line can be laid out.
 */
#include "graphics/text.h"

#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/colour_map.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "sound/sfx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

Text D3DText;

namespace {

using Text_Pool = Reservoir<Text_Slot, TEXT_RESERVOIR_SIZE>;

// The punctuation with letters of its own, in code order from 36.
constexpr char kPunctuation[] = "?*/-!.,'_+";

// A longer frame counts as this much, so a stall can't carry a text far past its goal in one step:
// at speed 30 a direction of 1 moves at most 1 unit a frame.
constexpr float kText_Max_Frame_Time = 1.0f / 30.0f;
// This many busy slots in a row only earns a log line; the search itself isn't cut short.
constexpr int kText_Circuit_Breaker = 50;
// A queued line of a group waits while an older text of the group is this close to it in y.
constexpr float kLine_Height = 0.05f;
// Multiplied by a draw in -1..1, so a letter is scattered up to 20 units each way at its start and
// up to 60 at its exit.
constexpr float kRandom_Start_Spread = 20.0f, kRandom_Exit_Spread = 60.0f;
// Measured from the camera eye's z as it stands when the letter is spawned, and used in place of
// the scattered z unless the text keeps its own.
constexpr float kRandom_Start_Depth = -5.0f, kRandom_Exit_Depth = -10.0f;
constexpr float kLetter_Specular_Power = 40.0f;
// The outline is a black copy 2 percent larger than the letter, so a scale of 0.5 gives 0.51, and
// shifted by this much in z.
constexpr float kOutline_Scale = 1.02f, kOutline_Depth = 0.05f;

// The difference of two 15-bit draws, in -1..1, whatever the library's own range.
float Text_Random_Unit() { return static_cast<float>(std::rand() % 32768 - std::rand() % 32768) / 32767.0f; }

// Move multiplies this vector by speed and time, so its size, and not just its heading, decides
// how fast a text travels.
Vec3 Max_Component_Direction(const Vec3 &from, const Vec3 &to) {
  Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  R3AVuzi.Normalise_Max_Component(d.x, d.y, d.z);
  return d;
}

// These let Move run one test over x, y and z by index; an index other than 0 or 1 gives z.
float &Axis(Vec3 &v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
float Axis(const Vec3 &v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// Must hold before TEXT_FIRST_LETTER_MESH is added to a code, or the sum would name a mesh that is
// no letter.
bool Is_Mesh_Code(int code) { return code >= 0 && code < TEXT_CODE_COUNT && code != TEXT_CODE_PLUS; }

// Where a mesh letter stands: scaled, turned by the spin about both axes, placed at x on the text's line.
void Letter_Matrix(Text_Slot &t, int i, float x) {
  // The slot keeps its angle in degrees; the same angle serves both axes.
  const float angle = t.spin_angle * kDegrees;
  // The matrix is written into the slot, one per letter, because Render and the collision hooks
  // are given pointers to it.
  R3AVuzi.Build_World_Matrix_Two_Axes(&t.char_matrix[i], {t.scale.x, t.scale.y, t.scale.z},
                                      {t.axis_1.x, t.axis_1.y, t.axis_1.z}, angle, {t.axis_2.x, t.axis_2.y, t.axis_2.z},
                                      angle, {x, t.position.y, t.position.z});
}

} // namespace

// Starts from the built-in widths, in a copy of its own, so lines can be laid out before Kern has
// measured the meshes and Kern can overwrite the entries.
Text::Text() { std::copy(std::begin(TEXT_KERN_TABLE), std::end(TEXT_KERN_TABLE), kern); }

// Allocates the slot pool and empties the list. A text queued before this has run is dropped
// without an error.
int Text::One_Time_Init() {
  TRACE_METHOD("Text::One_Time_Init");
  // Every slot starts free; zeroed lazily by the system, so only the slots texts reach cost memory.
  reservoir = static_cast<Text_Slot *>(R3AVuzi.Calloc(static_cast<int>(sizeof(Text_Slot) * TEXT_RESERVOIR_SIZE)));
  if (!reservoir) return Fail("Text::One_Time_Init - R3AVuzi.Calloc FAILED");
  cursor = 0;
  head = tail = nullptr;
  count = 0;
  return 1;
}

// The texts are unlinked before the pool is freed, since the list's links lie inside the pool. The
// null pointers left behind make a second call harmless, and the size given to Free has to match
// the one used to allocate.
int Text::Cleanup() {
  TRACE_METHOD("Text::Cleanup");
  Dequeue_All_Texts();
  if (reservoir) R3AVuzi.Free(reservoir, static_cast<std::uint32_t>(sizeof(Text_Slot) * TEXT_RESERVOIR_SIZE));
  reservoir = nullptr;
  head = tail = nullptr;
  count = 0;
  message_id = -1;
  return 1;
}

// Digits give 0 to 9, capitals 10 to 35 and punctuation 36 upwards in the order of kPunctuation,
// so '?' is 36, '*' is 37 and '+' is 45. Small letters are refused here; Spawn raises them first.
// The codes index the kern table and are offset into the letter meshes and textures, so the order
// of all three must agree.
int Text::Grab_Character_Code(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c == ' ') return TEXT_CODE_BLANK;
  // strchr also matches the terminating zero, which would otherwise come back as a code one past
  // the last punctuation mark.
  if (c != '\0')
    if (const char *p = std::strchr(kPunctuation, c)) return 36 + static_cast<int>(p - kPunctuation);
  D3DError_Log.Error_Printf("Text::Grab Character Code - Invalid character %c", c);
  return -1;
}

// ------------------------------------------------------------------------------------------------ spawning

int Text::Spawn(const char *s_text, const Text_Spawn_Args &args, int *text_id_out) {
  if (count > TEXT_LIVE_LIMIT) {
    D3DError_Log.Error_Printf("Text::Spawn - Text reservoir exceeded %d max %d", count, TEXT_LIVE_LIMIT);
    return 0;
  }
  // Letters split from one string all carry this id, so calls that work by id act on the whole
  // string.
  if (text_id_out) *text_id_out = id_counter;
  Text_Slot t;
  // Zeroes the state not set below, such as arrived, leaving, dead and braking_started, which have
  // to start off. Text_Slot must stay plain data for this to be valid.
  std::memset(&t, 0, sizeof t);
  // A null string counts as empty, and the bounded count keeps the scan from running beyond a
  // buffer's length.
  const std::size_t length = s_text ? strnlen(s_text, TEXT_BUFFER_SIZE) : 0;
  if (length > TEXT_MAX_CHARS) {
    D3DError_Log.Error_Printf("Text::Spawn - strlen(s_text) %d too large - max size %d", static_cast<int>(length),
                              TEXT_MAX_CHARS);
    return 0;
  }
  t.text_id = id_counter;
  // Ids wrap to 1. The value -1 stays free to mean no text, as message_id and Set_Text_Id_Mode use
  // it.
  if (++id_counter >= TEXT_ID_LIMIT) id_counter = 1;

  t.group = args.group;
  t.sprite_pass = args.sprite_pass;
  t.mode = args.mode;
  t.arrival_sound = args.arrival_sound;
  t.fade_mode = args.fade_mode;
  t.fade_cycles_done = 0;
  t.spin_count = 0;
  t.swing_bounded = args.swing_bounded;
  t.spin_state = args.spin_state;
  t.spare = args.spare;
  t.start = args.start;
  t.target = args.target;
  t.exit_point = args.exit_point;
  t.axis_1 = args.axis_1;
  t.axis_2 = args.axis_2;
  t.full_scale = args.scale;
  // A growing text starts at nothing and is scaled up by Grow after it arrives; full_scale keeps
  // the size it grows to and the size its line is judged by.
  t.scale = args.mode == 1 ? Vec3{0.0f, 0.0f, 0.0f} : t.full_scale;
  t.position = t.start;
  t.direction = args.target_motion ? Max_Component_Direction(t.start, t.target) : t.target;
  t.grow_angle = 0.0f;
  t.delay = args.delay;
  t.spacing = args.spacing;
  t.speed_in = args.speed_in;
  t.speed_out = args.speed_out;
  t.min_speed = args.min_speed;
  t.arrive_distance = args.arrive_distance;
  t.char_delay = args.char_delay;
  t.move_wait = args.move_wait;
  t.hold_time = args.hold_time;
  t.start_brightness = args.start_brightness;
  t.fade_max = args.fade_max;
  t.fade_min = args.fade_min;
  t.fade_up_rate = args.fade_up_rate;
  t.fade_down_rate = args.fade_down_rate;
  t.fade_hold_max = args.fade_hold_max;
  t.fade_hold_min = args.fade_hold_min;
  t.spin_angle = args.spin_angle;
  t.spin_max = args.spin_max;
  t.spin_min = args.spin_min;
  t.spin_wait = args.spin_wait;
  t.spin_up_rate = args.spin_up_rate;
  t.spin_down_rate = args.spin_down_rate;
  t.spin_pause_max = args.spin_pause_max;
  t.spin_pause_min = args.spin_pause_min;
  // The base colours are never written again: Fade works out the shown colour from them each
  // frame, so dimming doesn't build up on an already dimmed colour.
  t.colour[0] = t.base_colour[0] = args.colour.x;
  t.colour[1] = t.base_colour[1] = args.colour.y;
  t.colour[2] = t.base_colour[2] = args.colour.z;
  t.colour_2[0] = t.base_colour_2[0] = args.colour_2.x;
  t.colour_2[1] = t.base_colour_2[1] = args.colour_2.y;
  t.colour_2[2] = t.base_colour_2[2] = args.colour_2.z;
  t.mesh_letters = args.mesh_letters;
  t.centred = args.centred;
  t.billboard = args.billboard;
  t.random_start = args.random_start;
  t.random_exit = args.random_exit;
  t.kerned = args.kerned;
  t.target_motion = args.target_motion;
  t.braking = args.braking;
  t.fade_cycles = args.fade_cycles;
  t.spin_limit = args.spin_limit;
  t.fade_timer = 0.0f;
  t.brightness = args.start_brightness;
  t.speed = args.speed_in;
  // Marks the width as not yet measured; Frame_Move measures it on the first frame the text is
  // active, after any pending Kern.
  t.width = -1.0f;
  t.last_distance = -1.0f;
  t.spin_timer = 0.0f;
  t.keep_z = args.keep_z;
  t.outline = args.outline;
  t.anchor = args.anchor;
  t.anchor_waits = args.anchor_waits;
  t.placed = 0;

  // Only characters with a letter are kept; anything else is dropped without a word.
  int kept = 0;
  for (std::size_t i = 0; i < length && kept < TEXT_MAX_CHARS; ++i) {
    // The cast matters because toupper is undefined for negative values, which a signed char above
    // 127 would give.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_text[i])));
    const bool letter = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' ||
                        (c != '\0' && std::strchr(kPunctuation, c) != nullptr);
    if (!letter) continue;
    const int code = Grab_Character_Code(c);
    if (code < 0) return Fail("Text::Spawn - Invalid character code");
    // kept advances apart from i, so a dropped character leaves no gap: "Go #1" is stored as "GO
    // 1" with length 4, its G as code 16 and its O as code 24.
    t.text[kept] = c;
    t.codes[kept] = code;
    ++kept;
  }
  t.text[kept] = '\0';
  t.length = kept;

  // A text queued whole takes its box from its first letter. With a letter delay this is skipped,
  // as Spawn_Char fetches a box for each letter.
  if (args.mesh_letters && args.char_delay <= 0.0f && kept > 0 && Is_Mesh_Code(t.codes[0])) {
    if (!D3DMesh.Get_Bounding_Box(t.codes[0] + TEXT_FIRST_LETTER_MESH, &t.box_min, &t.box_max))
      return Fail("Text::Spawn - D3DMesh.Get_Bounding_Box FAILED");
    if (args.spin_state != 0) Collision::Maximise_Bounding_Box(&t.box_min, &t.box_max);
  }

  // An empty string, or one with no usable character, is a success that queues nothing, though it
  // has used up an id.
  if (kept == 0) return 1;
  // Without a letter delay the line stays one record and moves as a block; with one, each letter
  // becomes a record with its own timing and path.
  if (args.char_delay <= 0.0f) {
    if (!Enqueue_Text(t)) return Fail("Texts::Spawn - Enqueue_Text FAILED");
    return 1;
  }
  if (!Spawn_Char(t)) return Fail("Texts::Spawn - Spawn_Char FAILED");
  return 1;
}

// Uses the record as a template and changes it as it goes: each pass moves the places on by one
// letter, then queues a copy. The caller's record is left describing the last letter.
int Text::Spawn_Char(Text_Slot &record) {
  const float width = Text_Width(record);
  // Written as a negated test so that a width that isn't a number is refused too.
  if (!(width > 0.0f)) {
    D3DError_Log.Error_Printf("Text::Spawn_Char - %s has no valid width. This is probably because the Kern Width has "
                              "not been calculated yet",
                              record.text);
    return 0;
  }
  // All advances are taken before the loop, because Char_Advance needs the following letter and
  // the full length, and the loop overwrites both.
  float advances[TEXT_BUFFER_SIZE];
  for (int i = 0; i < record.length; ++i)
    advances[i] = Char_Advance(record, i);
  // A record of one letter has a centring offset of 0, so the line is centred here while it is
  // still whole. The flag is then cleared, as the places now hold the shift.
  if (record.centred) {
    const float offset = Centre_Offset(record);
    record.start.x -= offset;
    record.target.x -= offset;
    record.exit_point.x -= offset;
    record.position.x -= offset;
    record.centred = 0;
  }
  // The loop writes each letter into element 0 of codes and text, so the originals are read from
  // copies.
  std::int32_t all_codes[TEXT_BUFFER_SIZE];
  std::copy(record.codes, record.codes + record.length, all_codes);
  const int length = record.length;
  char all_text[TEXT_BUFFER_SIZE];
  std::memcpy(all_text, record.text, sizeof all_text);

  Text_Slot &t = record;
  for (int i = 0; i < length; ++i) {
    t.length = 1;
    t.codes[0] = all_codes[i];
    t.text[0] = all_text[i];
    t.text[1] = '\0';
    // The delay adds up over the line: with a delay of 1 and a letter delay of 0.1 the letters
    // wait 1.1, 1.2 and 1.3 seconds.
    t.delay += t.char_delay;
    // Places add up as well: advances of 1.0 and 1.2 put the first three letters at 0, 1.0 and 2.2
    // from the start of the line.
    if (i > 0) {
      t.start.x += advances[i - 1];
      t.target.x += advances[i - 1];
      t.exit_point.x += advances[i - 1];
      t.position.x += advances[i - 1];
    }
    // Each letter flies in from its own random place; the unscattered places stay for the next letter.
    Text_Slot letter = t;
    if (letter.random_start) {
      letter.start.x += Text_Random_Unit() * kRandom_Start_Spread;
      letter.start.y += Text_Random_Unit() * kRandom_Start_Spread;
      letter.start.z += Text_Random_Unit() * kRandom_Start_Spread;
      if (!letter.keep_z) letter.start.z = D3DCamera.eye.z + kRandom_Start_Depth;
    }
    // Position was copied from the unscattered place, so it has to follow the scattered start or
    // the letter would begin on the line.
    letter.position = letter.start;
    if (letter.random_exit) {
      letter.exit_point.x += Text_Random_Unit() * kRandom_Exit_Spread;
      letter.exit_point.y += Text_Random_Unit() * kRandom_Exit_Spread;
      letter.exit_point.z += Text_Random_Unit() * kRandom_Exit_Spread;
      if (!letter.keep_z) letter.exit_point.z = D3DCamera.eye.z + kRandom_Exit_Depth;
    }
    // A plain text's target is its direction of travel, not a place to aim at.
    if (letter.target_motion) letter.direction = Max_Component_Direction(letter.start, letter.target);
    if (letter.text[0] != ' ' && Grab_Character_Code(letter.text[0]) < 0)
      return Fail("Text::Spawn_Char - Invalid character code");
    // A blank or a '+' is queued without a box, since it has no letter mesh to measure.
    if (letter.mesh_letters && Is_Mesh_Code(letter.codes[0])) {
      if (!D3DMesh.Get_Bounding_Box(letter.codes[0] + TEXT_FIRST_LETTER_MESH, &letter.box_min, &letter.box_max))
        return Fail("Text::Spawn_Char - D3DMesh.Get_Bounding_Box FAILED");
      if (letter.spin_state != 0) Collision::Maximise_Bounding_Box(&letter.box_min, &letter.box_max);
    }
    if (!Enqueue_Text(letter)) return Fail("Text::Spawn_Char - Enqueue FAILED");
  }
  return 1;
}

// A preset around Spawn: the colour comes from a map entry, and a failed lookup ends the call
// before anything is spawned. The line starts at brightness 0 and gains 0.25 a second, so it
// appears gradually. Its anchor lets it be moved clear of other lines placed there.
int Text::Falling_Text(const char *s_text, int colour_map, int colour_index, float size, float speed, float delay,
                       int anchor) {
  float r = 1.0f, g = 1.0f, b = 1.0f;
  if (!Colour_Map::Map_RGB(colour_map, colour_index, &r, &g, &b)) return Fail("Text::Falling Text - Text.Spawn FAILED");
  // The overlay's eye stands 20 in front of its plane: a line starting further out, its letters scattered
  // up to 20 each way, would pass through the eye as letters filling the screen and drift apart. The line
  // starts whole, just in front of the plane, and falls away from there.
  constexpr float kStart_Z = -4.0f;
  Text_Spawn_Args a{.fade_mode = TEXT_FADING_UP, .spin_limit = 1, .swing_bounded = 1, .start = {0.0f, 0.0f, kStart_Z},
                    .target = {0.0f, 0.0f, 1.0f}, .delay = delay, .speed_in = speed, .speed_out = 20.0f,
                    .min_speed = 0.1f, .arrive_distance = 0.0001f, .move_wait = 0.0f, .hold_time = 1.0f,
                    .start_brightness = 0.0f, .fade_up_rate = 0.25f, .fade_down_rate = 0.2f, .spin_angle = 1.0f,
                    .spin_max = 45.0f, .spin_min = -45.0f, .spin_up_rate = 50.0f, .spin_down_rate = 50.0f,
                    .spin_pause_max = 1.0f, .spin_pause_min = 1.0f, .colour = {r, g, b}, .random_exit = 1,
                    .keep_z = 1, .anchor = anchor};
  a.Sized(size);
  if (!Spawn(s_text, a)) return Fail("Text::Falling Text - Text.Spawn FAILED");
  return 1;
}

// ------------------------------------------------------------------------------------------------ layout

float Text::Char_Advance(const Text_Slot &t, int i) const {
  // An index outside the text takes no room, so callers may ask about the last letter without
  // checking first.
  if (i < 0 || i >= t.length || i >= TEXT_BUFFER_SIZE) return 0.0f;
  const int code = t.codes[i];
  // A blank is two spacings wide, kerned or not.
  if (code == TEXT_CODE_BLANK) return 2.0f * t.spacing;
  if (!t.kerned) return 1.845f * t.spacing;
  // A code outside the table counts as having no width, which keeps the lookup inside the array.
  const float own = code >= 0 && code < TEXT_CODE_COUNT ? kern[code] : 0.0f;
  // With no letter to meet on the right, only the letter's own width counts: a width of 0.8 at
  // spacing 1 gives 0.68.
  if (i == t.length - 1 || t.codes[i + 1] == TEXT_CODE_BLANK) return own * t.spacing * 0.85f;
  const int next = t.codes[i + 1];
  const float theirs = next >= 0 && next < TEXT_CODE_COUNT ? kern[next] : 0.0f;
  // Neighbours share the step between their centres, so widths of 0.8 and 0.6 at spacing 1 give
  // 1.4 * 0.85 = 1.19.
  return (own + theirs) * t.spacing * 0.85f;
}

// Includes the last letter's own advance, so this is more than the distance between the first and
// last centres. An empty text gives 0.
float Text::Text_Width(const Text_Slot &t) const {
  float width = 0.0f;
  for (int i = 0; i < t.length; ++i)
    width += Char_Advance(t, i);
  return width;
}

// The advances run from one letter's centre to the next, and the last one only adds the last letter's
// own width. Centring the letters' centres (all advances but the last) keeps a line's ink balanced about
// its position; half the summed width would leave the first letter hanging half out to the left.
float Text::Centre_Offset(const Text_Slot &t) const {
  // For two letters with advances 1.19 and 0.68 the offset is half of 1.19, which puts their
  // centres at -0.595 and 0.595.
  if (t.length <= 0) return 0.0f;
  return 0.5f * (Text_Width(t) - Char_Advance(t, t.length - 1));
}

// Measures the letter meshes and turns their widths into shares of the widest. It needs two
// passes, as no share is known until the widest is. A failure in the first pass leaves the old
// table untouched.
int Text::Kern() {
  float widths[TEXT_CODE_COUNT];
  float widest = 0.0f;
  for (int code = 0; code < TEXT_CODE_COUNT; ++code) {
    // '+' has no letter mesh of its own: its number is an asteroid's, so it keeps its table width.
    if (!Is_Mesh_Code(code)) {
      // A negative width marks a code to be skipped in the second pass.
      widths[code] = -1.0f;
      continue;
    }
    Vec3 lo, hi;
    if (!D3DMesh.Get_Bounding_Box(code + TEXT_FIRST_LETTER_MESH, &lo, &hi))
      return Fail("Text::Kern - D3DMesh.Get_Bounding_Box FAILED");
    widths[code] = hi.x - lo.x;
    widest = std::max(widest, widths[code]);
  }
  // Guards the division below.
  if (!(widest > 0.0f)) return Fail("Text::Kern - 0 (INVALID) widest kern width");
  for (int code = 0; code < TEXT_CODE_COUNT; ++code) {
    if (widths[code] < 0.0f) continue;
    // Narrow letters are held at a quarter of the widest, so they don't crowd their neighbours:
    // with a widest of 2.0, a width of 1.5 gives 0.75 and one of 0.3 gives 0.25 instead of 0.15.
    kern[code] = std::max(widths[code] / widest, 0.25f);
    D3DError_Log.Log_Printf("%ff,", kern[code]);
  }
  kern_requested = 0;
  return 1;
}

// ------------------------------------------------------------------------------------------------ frame

int Text::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Text::Frame_Move");
  // Comes before the loop because a text's width is measured once and then kept.
  if (kern_requested && !Kern()) return Fail("Text::Frame_Move - Kern FAILED");
  if (!Cull()) return Fail("Text::Frame_Move - Cull FAILED");
  const float dt = std::min(frame_time, kText_Max_Frame_Time);
  Text_Slot *t = head;
  while (t) {
    // Read before the text is handled, since it may be unlinked below.
    Text_Slot *next = t->next;
    t->delay -= dt;
    // Runs before the delay test but changes nothing until the text has arrived. It may mark the
    // text dead.
    if (t->mode == 1 && !Grow(*t, dt)) return Fail("Text::Frame_Move - Grow FAILED");
    // A text still waiting for its delay or its line is neither moved nor drawn.
    if (t->delay < 0.0f && Line_Is_Free(*t)) {
      // Pinned just below zero, so the delay stays expired and doesn't run ever further down.
      t->delay = -1.0f;
      // Done once, when the text first becomes active. From then on it holds its place, and other
      // texts with the same anchor have to avoid it.
      if (!t->placed) {
        if (t->anchor != TEXT_ANCHOR_NONE && !t->anchor_waits) Place_On_Free_Line(*t);
        t->placed = 1;
      }
      if (t->width < 0.0f) {
        t->width = Text_Width(*t);
        // A text that takes no room has nothing to show and is freed at the end of this pass.
        if (t->width == 0.0f) t->dead = 1;
      }
      // Movement and spin come before the hit test and the drawing, so both use this frame's place
      // and angle. Fade comes before drawing so that a text it ends isn't shown again.
      if (!Move(*t, dt)) return Fail("Text::Frame_Move - Move FAILED");
      if (!Spin(*t, dt)) return Fail("Text::Frame_Move - Spin FAILED");
      if (!Fade(*t, dt)) return Fail("Text::Frame_Move - Fade FAILED");
      // A fade-out ordered by id counts the text's last cycle as done: it is over, not frozen.
      if (!t->target_motion && t->fade_cycles > 0 && t->fade_cycles_done >= t->fade_cycles) t->dead = 1;
      if (t->mesh_letters && !Collision(*t, dt)) return Fail("Text::Frame_Move - Collision FAILED");
      if (t->dead) {
        Dequeue_Text(t);
      } else if (!Render(*t)) {
        return Fail("Text::Frame_Move - Render FAILED");
      }
    } else if (t->dead) {
      // Catches a text marked dead while it was held back, which would otherwise stay in the list.
      Dequeue_Text(t);
    }
    t = next;
  }
  // A message's time is counted in capped frame times, so on a slow machine it stays longer than its
  // seconds: whoever waits for the screen to be clear of it (a player's script, a test) reads this line.
  if (message_id != -1) {
    // The letters of a split message share its id, so it counts as shown until the last of them is
    // freed. Clearing message_id makes the line appear once per message.
    bool shown = false;
    for (const Text_Slot *s = head; s && !shown; s = s->next)
      shown = s->text_id == message_id;
    if (!shown) {
      D3DError_Log.Log_Printf("Message gone");
      message_id = -1;
    }
  }
  return 1;
}

bool Text::Line_Is_Free(const Text_Slot &t) const {
  // The anchor test applies only until the text is placed; afterwards it doesn't give way to
  // others.
  if (!t.placed && t.anchor != TEXT_ANCHOR_NONE && t.anchor_waits && Anchor_Clash(t)) return false;
  // A negative group means the text belongs to none and has no queue to wait in.
  if (t.group < 0) return true;
  // Only texts earlier in the list are looked at, so two of a group can't hold each other back.
  // Groups 0 to 9 have already been cut to one text by Cull, so this queue serves higher numbers.
  for (const Text_Slot *o = t.prev; o; o = o->prev)
    if (o->group == t.group && std::fabs(o->position.y - t.position.y) < kLine_Height) return false;
  return true;
}

// The rectangle in x and y that the text covers at rest, low edges first; depth plays no part.
Text::Footprint Text::Rest_Footprint(const Text_Slot &t) const {
  // A text flying to a place is judged where it will stand; once it leaves, where it is.
  const Vec3 &at = t.target_motion && !t.leaving ? t.target : t.position;
  // The centres of the first and last letters, widened by half a quad below. A centred line at x 0
  // with an offset of 0.595 and a scale of 1 reaches from -1.595 to 1.595.
  const float first = at.x - (t.centred ? Centre_Offset(t) : 0.0f);
  const float last = first + Text_Width(t) - Char_Advance(t, t.length - 1);
  // Letters are drawn on quads reaching their scale each way from their centres; grown texts are judged
  // at their full size.
  const float half_w = std::fabs(t.full_scale.x), half_h = std::fabs(t.full_scale.y);
  return {first - half_w, at.y - half_h, last + half_w, at.y + half_h};
}

// Gives the first text of the same anchor whose rectangle overlaps this one, or null. Edges that
// merely touch don't clash.
const Text_Slot *Text::Anchor_Clash(const Text_Slot &t) const {
  const Footprint mine = Rest_Footprint(t);
  for (const Text_Slot *o = head; o; o = o->next) {
    // Texts not yet placed don't count, or two waiting texts could block each other for good; dead
    // ones are about to go.
    if (o == &t || o->anchor != t.anchor || !o->placed || o->dead) continue;
    const Footprint theirs = Rest_Footprint(*o);
    if (mine.x0 < theirs.x1 && theirs.x0 < mine.x1 && mine.y0 < theirs.y1 && theirs.y0 < mine.y1) return o;
  }
  return nullptr;
}

void Text::Place_On_Free_Line(Text_Slot &t) {
  // Down the screen, as a list is read; the wingman's anchor sits at the bottom edge, so its lines go up.
  const float towards = t.anchor == TEXT_ANCHOR_SHIP_1 ? 1.0f : -1.0f;
  constexpr float kGap = 1.35f; // air between two lines, so a pushed line still reads as a line of its own
  // Each push clears one text but may run into another, so the test is repeated. After 16 pushes
  // the text stays where the last one left it.
  for (int tries = 0; tries < 16; ++tries) {
    const Text_Slot *o = Anchor_Clash(t);
    if (!o) return;
    const Footprint mine = Rest_Footprint(t), theirs = Rest_Footprint(*o);
    const float my_y = 0.5f * (mine.y0 + mine.y1), their_y = 0.5f * (theirs.y0 + theirs.y1);
    const float reach = 0.5f * ((mine.y1 - mine.y0) + (theirs.y1 - theirs.y0)) * kGap;
    const float shift = their_y + towards * reach - my_y;
    // Start, target, exit and position move together, so the text keeps the shape of its path and
    // is judged at the new line on the next try.
    t.start.y += shift;
    t.target.y += shift;
    t.exit_point.y += shift;
    t.position.y += shift;
  }
}

// Keeps the newest text of each group from 0 to 9 and frees the older ones, by walking back from
// the tail. Other groups are left alone. Letters spawned as separate records count as separate
// texts, so a split line in one of these groups keeps one letter.
int Text::Cull() {
  bool seen[10] = {};
  Text_Slot *t = tail;
  while (t) {
    Text_Slot *older = t->prev;
    if (t->group >= 0 && t->group <= 9) {
      if (seen[t->group]) {
        if (!Dequeue_Text(t)) return Fail("Texts::Cull - Dequeue_Text FAILED");
      } else {
        seen[t->group] = true;
      }
    }
    t = older;
  }
  return 1;
}

// Moves a text through its stages: wait, approach, hold at the target, leave. The stage is read
// from move_wait, arrived and the sign of hold_time. A text without target motion just drifts
// along its direction after the wait.
int Text::Move(Text_Slot &t, float dt) {
  // A wait of exactly 0 still holds the text for one frame; a negative one lets it go at once.
  if (t.move_wait >= 0.0f) {
    t.move_wait -= dt;
    return 1;
  }
  if (!t.target_motion) {
    t.position.x += dt * t.speed * t.direction.x;
    t.position.y += dt * t.speed * t.direction.y;
    t.position.z += dt * t.speed * t.direction.z;
    return 1;
  }
  if (t.arrived) {
    if (t.arrival_sound >= 0 && t.text[0] != ' ') {
      const int sound = t.arrival_sound;
      // Cleared before the call, so the sound is tried once per record even if playing it fails.
      t.arrival_sound = -1;
      if (!D3DSfx.Play(sound, false, -2.0f, -2.0f)) return Fail("Text::Move - D3DSfx.Play FAILED");
    }
    t.hold_time -= dt;
    // hold_time stays below zero from here on, which is what sends later frames down the leaving
    // branch.
    if (t.hold_time < 0.0f) {
      t.arrived = 0;
      t.leaving = 1;
      t.direction = Max_Component_Direction(t.position, t.exit_point);
    }
    return 1;
  }
  // The sign of hold_time tells the two legs apart, so a text spawned with no hold time heads for
  // its exit without stopping at the target.
  const bool approaching = t.hold_time > 0.0f;
  const Vec3 goal = approaching ? t.target : t.exit_point;
  // Squared, and compared with arrive_distance as it is: a value of 0.25 means within 0.5 units.
  const float d = Distance_Squared(t.position, goal);
  if (approaching) {
    t.speed = t.speed_in;
    // Sitting on the target counts as arrived even with an arrival distance of 0, which no squared
    // distance can be below.
    if (d < t.arrive_distance || d == 0.0f) {
      t.arrived = 1;
      t.last_distance = -1.0f;
      t.speed = 0.0f;
      // Lets the way out find a braking point of its own.
      t.braking_started = 0;
      return 1;
    }
  } else {
    t.speed = t.speed_out;
    // A small pull towards the exit is added once a frame, so the path bends and the direction can
    // grow as the text leaves.
    const Vec3 pull = Max_Component_Direction(t.position, t.exit_point);
    t.direction.x += 0.02f * pull.x;
    t.direction.y += 0.02f * pull.y;
    t.direction.z += 0.02f * pull.z;
    // A growing text isn't ended here, because Grow ends it when it has shrunk away.
    if (d < std::min(1.0f, t.arrive_distance) && t.mode != 1) {
      t.dead = 1;
      return 1;
    }
  }
  if (t.braking) {
    if (!t.braking_started) {
      const float share = approaching ? 0.25f : 0.5f;
      const Vec3 ahead{share * (t.position.x + t.speed * t.direction.x),
                       share * (t.position.y + t.speed * t.direction.y),
                       share * (t.position.z + t.speed * t.direction.z)};
      if (Distance_Squared(t.position, ahead) >= d) {
        t.braking_started = 1;
        t.brake_point = t.position;
      }
    }
    if (t.braking_started) {
      const float run = Distance_Squared(goal, t.brake_point);
      // Both distances are squared, so speed falls with the square of the way left: halfway from
      // the braking point, a speed of 10 becomes 2.5. The speed is set afresh above each frame, so
      // the cuts don't pile up, and min_speed keeps the text from creeping to a stop.
      if (run > 0.0f) t.speed = std::max(d / run * t.speed, t.min_speed);
    }
  }
  const Vec3 step{dt * t.speed * t.direction.x, dt * t.speed * t.direction.y, dt * t.speed * t.direction.z};
  if (approaching) {
    // A step past the target on any axis lands on it instead.
    bool past = false;
    for (int a = 0; a < 3; ++a) {
      // The gap to the target before and after the step: with 0.1 to go and a step of 0.2 it turns
      // from 0.1 to -0.1, and the change of sign means the target was passed. On an axis without
      // travel a gap that remains also counts, since no step would close it.
      const float before = Axis(t.target, a) - Axis(t.position, a);
      const float after = before - Axis(step, a);
      if (Axis(t.direction, a) != 0.0f ? (before > 0.0f) != (after > 0.0f) || after == 0.0f : after != 0.0f)
        past = true;
    }
    if (past) {
      // Arrival isn't flagged here; the next frame finds a distance of 0 and does it.
      t.position = t.target;
      return 1;
    }
  }
  t.position.x += step.x;
  t.position.y += step.y;
  t.position.z += step.z;
  return 1;
}

// Swings the angle up to its maximum, pauses, swings down to its minimum, pauses and starts again.
// Without swing_bounded the limits are ignored and the text keeps turning one way.
int Text::Spin(Text_Slot &t, float dt) {
  if (t.spin_wait > 0.0f) {
    t.spin_wait -= dt;
    return 1;
  }
  // A text flying to a target keeps its angle until it gets there.
  if (t.target_motion && !t.arrived && !t.leaving) return 1;
  // A limit of 0 keeps the text still; a positive one or -1 lets it turn.
  if (!(t.spin_limit > 0 || t.spin_limit == -1)) return 1;
  t.spin_wait = -1.0f;
  switch (t.spin_state) {
  case TEXT_SPIN_UP:
    t.spin_angle += dt * t.spin_up_rate;
    if (t.swing_bounded && t.spin_angle > t.spin_max) {
      // An overshoot is cut back: 44.5 degrees plus 50 a second for 1/30 second would be about
      // 46.2 and becomes 45.
      t.spin_angle = t.spin_max;
      t.spin_state = TEXT_PAUSE_MAX;
      t.spin_timer = 0.0f;
    }
    break;
  case TEXT_SPIN_DOWN:
    t.spin_angle -= dt * t.spin_down_rate;
    if (t.swing_bounded && t.spin_angle < t.spin_min) {
      t.spin_angle = t.spin_min;
      t.spin_state = TEXT_PAUSE_MIN;
      t.spin_timer = 0.0f;
    }
    break;
  case TEXT_PAUSE_MAX:
    t.spin_timer += dt;
    if (t.spin_timer > t.spin_pause_max) t.spin_state = TEXT_SPIN_DOWN;
    break;
  case TEXT_PAUSE_MIN:
    t.spin_timer += dt;
    if (t.spin_timer > t.spin_pause_min) t.spin_state = TEXT_SPIN_UP;
    break;
  default: break;
  }
  return 1;
}

// Runs brightness through up, hold, down, hold, and recolours the text from its base colours. As
// with Spin, a text on its way to a target waits until it has arrived.
int Text::Fade(Text_Slot &t, float dt) {
  if (t.target_motion && !t.arrived && !t.leaving) return 1;
  // With fade_cycles at 0 this returns at once, so the text keeps the colour it was spawned with.
  if (t.fade_cycles_done >= t.fade_cycles) return 1;
  switch (t.fade_mode) {
  case TEXT_FADING_UP:
    t.brightness += dt * t.fade_up_rate;
    if (t.brightness >= t.fade_max) {
      t.brightness = t.fade_max;
      t.fade_mode = TEXT_HOLD_MAX;
      t.fade_timer = 0.0f;
    }
    break;
  case TEXT_FADING_DOWN:
    t.brightness -= dt * t.fade_down_rate;
    if (t.brightness <= t.fade_min) {
      t.brightness = t.fade_min;
      t.fade_timer = 0.0f;
      // A cycle counts when the brightness reaches its minimum, not after the hold that follows.
      ++t.fade_cycles_done;
      t.fade_mode = TEXT_HOLD_MIN;
    }
    break;
  case TEXT_HOLD_MAX:
    t.fade_timer += dt;
    if (t.fade_timer > t.fade_hold_max) t.fade_mode = TEXT_FADING_DOWN;
    break;
  case TEXT_HOLD_MIN:
    t.fade_timer += dt;
    if (t.fade_timer > t.fade_hold_min) t.fade_mode = TEXT_FADING_UP;
    break;
  default:
    D3DError_Log.Error_Printf("Text::Fade - Text %s has invalid mode %d range [%d .. %d]", t.text, t.fade_mode, 0, 3);
    return 0;
  }
  if (!Colour_Map::Adjust_Brightness(t.base_colour[0], t.base_colour[1], t.base_colour[2], t.brightness, &t.colour[0],
                                     &t.colour[1], &t.colour[2]) ||
      (t.mesh_letters && !Colour_Map::Adjust_Brightness(t.base_colour_2[0], t.base_colour_2[1], t.base_colour_2[2],
                                                        t.brightness, &t.colour_2[0], &t.colour_2[1], &t.colour_2[2])))
    return Fail("Text::Fade - D3DColour_Map.Adjust_Brightness FAILED");
  // A text with no target has no exit to reach, so its last fade ends it. One with a target lives
  // on until it has left.
  if (!t.target_motion && t.fade_cycles_done >= t.fade_cycles) t.dead = 1;
  return 1;
}

// Scales a mode 1 text up after arrival and down again once its hold is over. The angle runs from
// 0 to 90 degrees, with speed_in and speed_out serving as degrees a second.
int Text::Grow(Text_Slot &t, float dt) {
  if (t.arrived && t.grow_angle < 90.0f) {
    t.grow_angle = std::min(t.grow_angle + dt * t.speed_in, 90.0f);
  } else if (t.hold_time <= 0.0f && t.grow_angle > 0.0f) {
    t.grow_angle -= dt * t.speed_out;
    if (t.grow_angle <= 0.0f) {
      t.grow_angle = 0.0f;
      // Shrinking to nothing is how a growing text ends.
      t.dead = 1;
    }
  } else {
    return 1;
  }
  // The sine eases the change near full size: 30 degrees already gives half the size, 90 the
  // whole.
  const float s = std::sin(t.grow_angle * kDegrees);
  t.scale = {s * t.full_scale.x, s * t.full_scale.y, s * t.full_scale.z};
  return 1;
}

int Text::Collision(Text_Slot &t, float dt) {
  // The test takes the first letter's shape, so it suits texts spawned one letter per record; a text
  // that starts with a blank or a '+' has no letter mesh to hit.
  if (t.length <= 0 || !Is_Mesh_Code(t.codes[0])) return 1;
  const int mesh_number = t.codes[0] + TEXT_FIRST_LETTER_MESH;
  const CD3DFile_Mesh *mesh = D3DMesh.GetMesh(mesh_number);
  // Without a loaded mesh there is no shape to test, which isn't an error.
  if (!mesh) return 1;
  // Placed where this frame draws it, not where the last frame did.
  Letter_Matrix(t, 0, t.position.x - (t.centred ? Centre_Offset(t) : 0.0f));
  // The model box turned and moved with the letter: the hit tests take world boxes.
  const Vec3 corners[2] = {t.box_min, t.box_max};
  // The three low bits of c choose the low or high side on x, y and z: c = 5 takes the high x, the
  // low y and the high z.
  for (int c = 0; c < 8; ++c) {
    const Vec3 corner{corners[c & 1].x, corners[(c >> 1) & 1].y, corners[(c >> 2) & 1].z};
    const Vec3 w = Vec3_Transform_Coord(corner, t.char_matrix[0]);
    // The first corner replaces last frame's box and the others widen it.
    t.world_box_min = c == 0 ? w : Vec3{std::min(t.world_box_min.x, w.x), std::min(t.world_box_min.y, w.y),
                                        std::min(t.world_box_min.z, w.z)};
    t.world_box_max = c == 0 ? w : Vec3{std::max(t.world_box_max.x, w.x), std::max(t.world_box_max.y, w.y),
                                        std::max(t.world_box_max.z, w.z)};
  }
  const Letter_Shape letter{mesh, &t.char_matrix[0], &t.world_box_min, &t.world_box_max};
  // Empty hook entries are skipped. The first hook to return false ends the loop and fails the
  // frame.
  for (auto hook : collision_hooks)
    if (hook && !hook(letter, dt)) return Fail("Text::Collision  - Explode FAILED");
  return 1;
}

int Text::Render(Text_Slot &t) {
  // The same starting x as in Collision, so a letter is hit where it is drawn.
  float x = t.position.x - (t.centred ? Centre_Offset(t) : 0.0f);
  for (int i = 0; i < t.length; ++i) {
    const int code = t.codes[i];
    const float advance = Char_Advance(t, i);
    // A blank or an unknown code still takes its room, so the letters after it stay in place.
    if (code == TEXT_CODE_BLANK || code < 0 || code >= TEXT_CODE_COUNT) {
      x += advance;
      continue;
    }
    if (t.mesh_letters) {
      // '+' has no letter mesh: it takes its room and shows nothing.
      if (Is_Mesh_Code(code)) {
        const int mesh_number = code + TEXT_FIRST_LETTER_MESH;
        Letter_Matrix(t, i, x);
        // All letters of the record pass the slot's single box, which belongs to its first letter.
        D3DRender.Enqueue_Mesh({.mesh_number = mesh_number,
                                .mesh = D3DMesh.GetMesh(mesh_number),
                                .world = &t.char_matrix[i],
                                .position = {x, t.position.y, t.position.z},
                                .box_min = &t.box_min,
                                .box_max = &t.box_max,
                                .specular_power = kLetter_Specular_Power,
                                .coloured = 1,
                                .diffuse = {t.colour[0], t.colour[1], t.colour[2]},
                                .specular = {t.colour_2[0], t.colour_2[1], t.colour_2[2]},
                                .fog = 1,
                                .fog_start = D3DGlobals.near_plane,
                                .fog_end = D3DGlobals.far_plane});
      }
    } else if (t.brightness != 0.0f) {
      const std::uint8_t rotate = t.spin_state != 0 ? 1 : 0;
      // Code 37 is '*'. When it spins about z alone in pass 1 it is queued with aspect_height off,
      // unlike every other sprite letter.
      const bool spun_star =
          code == 37 && rotate && t.sprite_pass == 1 && t.axis_1.x == 0.0f && t.axis_1.y == 0.0f && t.axis_1.z != 0.0f;
      const std::uint8_t aspect = spun_star ? 0 : 1;
      // The black copy is queued ahead of the letter and shares its angle and axis, so the two
      // turn together.
      if (t.outline)
        D3DRender.Enqueue_Sprite(
            {.pass = t.sprite_pass,
             .position = {x, t.position.y, t.position.z - kOutline_Depth},
             .scale = {kOutline_Scale * t.scale.x, kOutline_Scale * t.scale.y, kOutline_Scale * t.scale.z},
             .colour = {0.0f, 0.0f, 0.0f},
             .texture = code + TEXT_FIRST_LETTER_TEXTURE,
             .blend_variant = t.keep_z,
             .axis = t.axis_1,
             .angle = t.spin_angle,
             .rotate_about_axis = rotate,
             .billboard = t.billboard,
             .aspect_height = aspect});
      D3DRender.Enqueue_Sprite({.pass = t.sprite_pass,
                                .position = {x, t.position.y, t.position.z},
                                .scale = t.scale,
                                .colour = {t.colour[0], t.colour[1], t.colour[2]},
                                .texture = code + TEXT_FIRST_LETTER_TEXTURE,
                                .blend_variant = t.keep_z,
                                .axis = t.axis_1,
                                .angle = t.spin_angle,
                                .rotate_about_axis = rotate,
                                .billboard = t.billboard,
                                .aspect_height = aspect});
    }
    x += advance;
  }
  return 1;
}

// ------------------------------------------------------------------------------------------------ reservoir

int Text::Enqueue_Text(const Text_Slot &record) {
  // With no pool the text is dropped and the call still succeeds, so a spawn before start-up or
  // after Cleanup doesn't stop the caller.
  if (!reservoir) return 1;
  int probes = 0;
  Text_Slot *slot = Text_Pool::Find_Free_From(reservoir, cursor, probes);
  // A full pool drops the text in the same way: a missing line is accepted where a failure would
  // spread to the caller.
  if (!slot) return 1;
  // The busy slots passed over, not counting the free one.
  if (probes - 1 > kText_Circuit_Breaker) D3DError_Log.Log_Printf("Texts::Enqueue_Text circuit breaker %d", probes - 1);
  Text_Pool::Take(*slot, record, head, tail);
  ++count;
  return 1;
}

// A null record is an error, but a slot that is already free is accepted, so freeing a text twice
// doesn't lower the count twice.
int Text::Dequeue_Text(Text_Slot *record) {
  if (!record) return Fail("Texts::Dequeue_Text NULL Text");
  if (!record->in_use) return 1;
  Text_Pool::Give_Back(record, head, tail);
  if (count > 0) --count;
  return 1;
}

namespace {
// Frees the texts that pick accepts. The next link is read first because freeing a text unlinks
// it. Finding no match is a success.
template <typename Pick> int Dequeue_Where(Text &text, Pick pick) {
  for (Text_Slot *t = text.head; t;) {
    Text_Slot *next = t->next;
    if (pick(*t) && !text.Dequeue_Text(t)) return 0;
    t = next;
  }
  return 1;
}
} // namespace

int Text::Dequeue_All_Texts() {
  return Dequeue_Where(*this, [](const Text_Slot &) { return true; });
}

int Text::Dequeue_Text_Id(int text_id) {
  return Dequeue_Where(*this, [text_id](const Text_Slot &t) { return t.text_id == text_id; });
}

int Text::Dequeue_Ungrouped_Texts() {
  return Dequeue_Where(*this, [](const Text_Slot &t) { return t.group < 0; });
}

// Texts without a group go as well, unless the group asked for is their own negative number.
int Text::Dequeue_Other_Groups(int group) {
  return Dequeue_Where(*this, [group](const Text_Slot &t) { return t.group != group; });
}

// Sends the texts with this id into their fade-out at the given rate. The id -1 does nothing and
// succeeds; an id no text carries returns 0 without a log line.
int Text::Set_Text_Id_Mode(int text_id, float rate) {
  if (text_id == -1) return 1;
  int found = 0;
  for (Text_Slot *t = head; t; t = t->next) {
    if (t->text_id != text_id) continue;
    t->fade_hold_max = 0.0f;
    t->fade_down_rate = rate;
    t->fade_mode = TEXT_FADING_DOWN;
    // One cycle is counted as done, so a targetless text with fade_cycles of 1 is over at once and
    // Frame_Move frees it, while one with 2 fades down first and ends at its minimum.
    t->fade_cycles_done = 1;
    found = 1;
  }
  return found;
}
