// The 3-D text: every word shown inside the scene (menus, titles, messages, countdowns, tables) is a
// text record spawned from a string with one long list of arguments that fixes where it starts, where
// it flies, how long it holds and how it fades, spins and grows, and whether its letters are flat
// sprites or solid meshes that shots collide with. Afterwards a text is reached only by its id or its
// group. Groups 0..9 hold at most one text each (the newest); negative groups are free.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;
class CD3DFile_Mesh;

constexpr int TEXT_RESERVOIR_SIZE = 750;
// Spawning is refused above this many live texts, so two slots always stay free.
constexpr int TEXT_LIVE_LIMIT = 748;
constexpr int TEXT_MAX_CHARS = 99;
constexpr int TEXT_BUFFER_SIZE = TEXT_MAX_CHARS + 1;
constexpr int TEXT_CODE_COUNT = 46;
constexpr int TEXT_CODE_BLANK = 1000;
// A letter's mesh and sprite texture are its character code plus these.
constexpr int TEXT_FIRST_LETTER_MESH = 59;
constexpr int TEXT_FIRST_LETTER_TEXTURE = 31;
// The one code without a letter mesh ('+'): its mesh number lands on an asteroid model.
constexpr int TEXT_CODE_PLUS = 45;
constexpr int TEXT_ID_LIMIT = 10000;
// The music's track-name line, which survives every menu change.
constexpr int TEXT_GROUP_MUSIC = 790471;

// Width of each letter relative to the widest, by character code (0-9, A-Z, ? * / - ! . , ' _ +). The
// letters are laid out by these; the letter art is drawn to match them.
inline constexpr float TEXT_KERN_TABLE[TEXT_CODE_COUNT] = {
    0.8861f, 0.4013f, 0.8914f, 0.8905f, 0.8844f, 0.8879f, 0.8896f, 0.8877f, 0.8844f, 0.8896f, //
    0.8879f, 0.9273f, 0.9091f, 0.9018f, 0.8960f, 0.8767f, 0.9105f, 0.9140f, 0.25f,   0.8983f, //
    0.9080f, 0.8942f, 0.9664f, 0.8948f, 0.9001f, 0.9350f, 0.9518f, 0.9001f, 0.9803f, 0.8966f, //
    0.9193f, 0.8844f, 0.8870f, 0.8975f, 0.8774f, 1.0f,                                        //
    0.9419f, 0.9524f, 0.6558f, 0.3713f, 0.25f,   0.25f,   0.25f,   0.25f,   0.6196f, 0.0f};

// The places on screen where messages come up. Two messages of one anchor never stand on each other: the
// newer either waits for the spot to clear (`anchor_waits`, for messages that drift off their anchor) or
// takes the next free line below (above, at the wingman's anchor on the bottom edge).
enum Text_Anchor { TEXT_ANCHOR_NONE = -1, TEXT_ANCHOR_CENTRE = 0, TEXT_ANCHOR_SHIP_0 = 1, TEXT_ANCHOR_SHIP_1 = 2 };

enum Text_Fade_Mode { TEXT_FADING_UP = 0, TEXT_FADING_DOWN = 1, TEXT_HOLD_MAX = 2, TEXT_HOLD_MIN = 3 };
enum Text_Spin_State {
  TEXT_SPIN_NONE = 0,
  TEXT_SPIN_UP = 1,
  TEXT_SPIN_DOWN = 2,
  TEXT_PAUSE_MAX = 3,
  TEXT_PAUSE_MIN = 4
};

struct Text_Slot {
  std::uint8_t in_use;
  char text[TEXT_BUFFER_SIZE];
  std::int32_t text_id;
  std::int32_t group;
  std::int32_t sprite_pass; // 0 additive, 1 screen overlay, 2 alpha
  std::int32_t mode;        // 1 grow mode
  std::int32_t arrival_sound;
  std::int32_t fade_mode;
  std::int32_t fade_cycles_done;
  std::int32_t spin_count;
  std::int32_t swing_bounded;
  std::int32_t spin_state;
  std::int32_t spare;
  Vec3 start, target, exit_point, direction, axis_1, axis_2, scale, full_scale, position;
  Vec3 box_min, box_max; // the first letter's model box
  // The first letter's box where this frame draws it: what moving objects are tested against.
  Vec3 world_box_min, world_box_max;
  Vec3 work_1, work_2;
  float grow_angle; // degrees
  float delay, spacing, speed_in, speed_out, min_speed, arrive_distance, char_delay, move_wait, hold_time;
  float start_brightness;
  float fade_max, fade_min, fade_up_rate, fade_down_rate, fade_hold_max, fade_hold_min;
  float spin_angle, spin_max, spin_min, spin_wait, spin_up_rate, spin_down_rate, spin_pause_max, spin_pause_min;
  float colour[3], colour_2[3];
  std::uint8_t mesh_letters, centred, billboard, random_start, random_exit, kerned, target_motion, braking;
  float base_colour[3], base_colour_2[3];
  std::int32_t length;
  std::int32_t codes[TEXT_BUFFER_SIZE];
  std::int32_t fade_cycles;
  std::int32_t spin_limit;
  float fade_timer, brightness, speed, width, last_distance, spin_timer;
  std::uint8_t arrived, dead, leaving, braking_started;
  Vec3 brake_point;
  std::uint8_t keep_z;
  std::uint8_t outline;
  std::int32_t anchor;       // Text_Anchor
  std::uint8_t anchor_waits; // wait for the spot rather than take the next line
  std::uint8_t placed;       // its line is chosen: it has started
  Gpu_Matrix char_matrix[TEXT_BUFFER_SIZE];
  Text_Slot *next, *prev;
};

// A hold that outlasts any screen: the text stays until it is removed.
constexpr float TEXT_FOREVER = 1.0e9f;
// How fast a menu line swells to its size: in about a third of a second.
constexpr float TEXT_GROW_RATE = 270.0f;

// Everything a text is spawned with. The defaults make a still, lit, centred and kerned line of sprite
// letters on the screen overlay, one unit high, holding where it stands; the named constructors give
// the usual sets, and a caller sets the few fields it needs beyond them.
struct Text_Spawn_Args {
  int group = -1;
  int sprite_pass = 1; // 0 additive, 1 screen overlay, 2 alpha
  int mode = 0;        // 1 grows from nothing to its scale
  int arrival_sound = -1;
  int fade_mode = TEXT_HOLD_MAX;
  int fade_cycles = 1;
  int spin_limit = 0;
  int swing_bounded = 0;
  int spin_state = TEXT_SPIN_NONE;
  int spare = -1;
  Vec3 start{0.0f, 0.0f, 0.0f};
  Vec3 target{0.0f, 0.0f, 0.0f}; // a direction unless `target_motion`
  Vec3 exit_point{0.0f, 0.0f, 0.0f};
  Vec3 axis_1{0.0f, 1.0f, 0.0f};
  Vec3 axis_2{0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f, 1.0f, 1.0f};
  float delay = 0.0f;
  float spacing = 0.9f;
  float speed_in = 0.0f, speed_out = 0.0f, min_speed = 0.0f;
  float arrive_distance = 0.01f;
  float char_delay = 0.0f; // above 0, each letter is a text of its own, spawned that much after the last
  float move_wait = -1.0f;
  float hold_time = 0.0f;
  float start_brightness = 1.0f;
  float fade_max = 1.0f, fade_min = 0.0f, fade_up_rate = 0.0f, fade_down_rate = 0.0f;
  float fade_hold_max = 0.0f, fade_hold_min = 0.0f;
  float spin_angle = 0.0f, spin_max = 0.0f, spin_min = 0.0f, spin_wait = 0.0f;
  float spin_up_rate = 0.0f, spin_down_rate = 0.0f, spin_pause_max = 0.0f, spin_pause_min = 0.0f;
  Vec3 colour{1.0f, 1.0f, 1.0f};
  Vec3 colour_2{0.0f, 0.0f, 0.0f};
  std::uint8_t mesh_letters = 0, centred = 1, billboard = 0, random_start = 0, random_exit = 0, kerned = 1;
  std::uint8_t target_motion = 0, braking = 0, keep_z = 0, outline = 0;
  int anchor = TEXT_ANCHOR_NONE;
  std::uint8_t anchor_waits = 0;

  // Letters `size` high, spaced as the kerning table expects.
  Text_Spawn_Args &Sized(float size) {
    scale = {size, size, size};
    spacing = 0.9f * size;
    return *this;
  }

  // A line standing at `at` until it is removed. A growing one swells from nothing at `grow_rate`.
  static Text_Spawn_Args Standing(Vec3 at, float size, Vec3 colour, float grow_rate = 0.0f, bool grow = false) {
    Text_Spawn_Args a{.mode = grow ? 1 : 0, .start = at, .target = at, .exit_point = at, .speed_in = grow_rate,
                      .speed_out = grow_rate, .hold_time = TEXT_FOREVER, .fade_hold_max = TEXT_FOREVER,
                      .colour = colour, .target_motion = 1};
    return a.Sized(size);
  }

  // A line at `at` that fades up from dark after `delay`, stays lit for `hold` seconds and fades out.
  static Text_Spawn_Args Fading(Vec3 at, float size, Vec3 colour, float delay, float hold, float fade_in_rate,
                                float fade_out_rate) {
    Text_Spawn_Args a{.fade_mode = TEXT_FADING_UP, .start = at, .exit_point = at, .delay = delay,
                      .start_brightness = 0.0f, .fade_up_rate = fade_in_rate, .fade_down_rate = fade_out_rate,
                      .fade_hold_max = hold, .colour = colour};
    return a.Sized(size);
  }
};

class Text {
public:
  std::int32_t id_counter = 1; // the serial number the next text gets, 1..9999
  Text_Slot *reservoir = nullptr;
  int cursor = 0;
  Text_Slot *head = nullptr, *tail = nullptr;
  int count = 0;
  std::uint8_t kern_requested = 0;
  float kern[TEXT_CODE_COUNT];
  // Read by the powerup module by index; the text module itself has no use for it.
  float powerup_offsets[6] = {0.0f, 15.5f, 0.0f, 0.0f, -15.5f, 0.0f};
  // The id of the screens' message line, whose end the frame logs ("Message gone"); -1 when none shows.
  std::int32_t message_id = -1;

  Text();
  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // text_id_out, when given, receives the new text's id.
  int Spawn(const char *s_text, const Text_Spawn_Args &args, int *text_id_out = nullptr);
  // The game's standard message: a line that falls away from the viewer, fading in and out. It comes up in
  // the middle of the screen, on the next free line there unless told otherwise.
  int Falling_Text(const char *s_text, int colour_map, int colour_index, float size, float speed, float delay,
                   int anchor = TEXT_ANCHOR_CENTRE);

  // Removal.
  int Dequeue_All_Texts();
  int Dequeue_Text_Id(int text_id);
  int Dequeue_Ungrouped_Texts();
  int Dequeue_Other_Groups(int group);
  // Starts fading out every text of the id; 1 when one was found.
  int Set_Text_Id_Mode(int text_id, float rate);

  int Enqueue_Text(const Text_Slot &record);
  int Dequeue_Text(Text_Slot *record);

  // Character code of c (digits 0..9, letters 10..35, then ? * / - ! . , ' _ +), TEXT_CODE_BLANK for a
  // blank, -1 (logged) for anything else.
  static int Grab_Character_Code(char c);
  float Char_Advance(const Text_Slot &t, int i) const;
  float Text_Width(const Text_Slot &t) const;
  // How far left of its position a centred text's first letter stands.
  float Centre_Offset(const Text_Slot &t) const;
  int Kern();
  int Cull();
  bool Line_Is_Free(const Text_Slot &t) const;
  // Where a text stands on screen once it has come to rest (its target, for a text flying to one), as
  // the box its letters cover: x and y of the lower left and upper right corners.
  struct Footprint {
    float x0, y0, x1, y1;
  };
  Footprint Rest_Footprint(const Text_Slot &t) const;
  // An older started text of the same anchor whose footprint meets this one's, or null.
  const Text_Slot *Anchor_Clash(const Text_Slot &t) const;
  // Moves a text that takes the next line off every line of its anchor that is taken.
  void Place_On_Free_Line(Text_Slot &t);
  int Spawn_Char(Text_Slot &record);
  int Move(Text_Slot &t, float dt);
  int Spin(Text_Slot &t, float dt);
  int Fade(Text_Slot &t, float dt);
  int Grow(Text_Slot &t, float dt);
  int Collision(Text_Slot &t, float dt);
  int Render(Text_Slot &t);

  // The moving objects that solid letters stop live in modules of their own. Each such module sets its
  // hook, which tests its live records against the letter and ends the ones it hits; null: nothing to test.
  struct Letter_Shape {
    const CD3DFile_Mesh *mesh;
    const Gpu_Matrix *world;
    const Vec3 *box_min, *box_max;
  };
  int (*collision_hooks[4])(const Letter_Shape &letter, float frame_time) = {};
};

extern Text D3DText;
