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
  Gpu_Matrix char_matrix[TEXT_BUFFER_SIZE];
  Text_Slot *next, *prev;
};

// The serial number the next text gets, 1..9999.
extern std::int32_t Text_Id_Counter;

class Text {
public:
  Text_Slot *reservoir = nullptr;
  int cursor = 0;
  Text_Slot *head = nullptr, *tail = nullptr;
  int count = 0;
  std::uint8_t kern_requested = 0;
  float kern[TEXT_CODE_COUNT];
  // Read by the powerup module by index; the text module itself has no use for it.
  float powerup_offsets[6] = {0.0f, 15.5f, 0.0f, 0.0f, -15.5f, 0.0f};

  Text();
  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // Arguments after the string in the order of the record's fields: see the module's callers for the
  // usual sets. text_id_out, when given, receives the new text's id.
  int Spawn(const char *s_text, int group, int sprite_pass, int mode, int arrival_sound, int fade_mode, int fade_cycles,
            int spin_limit, int swing_bounded, int spin_state, int spare, float start_x, float start_y, float start_z,
            float target_x, float target_y, float target_z, float exit_x, float exit_y, float exit_z, float axis_1_x,
            float axis_1_y, float axis_1_z, float axis_2_x, float axis_2_y, float axis_2_z, float scale_x,
            float scale_y, float scale_z, float delay, float spacing, float speed_in, float speed_out, float min_speed,
            float arrive_distance, float char_delay, float move_wait, float hold_time, float start_brightness,
            float fade_max, float fade_min, float fade_up_rate, float fade_down_rate, float fade_hold_max,
            float fade_hold_min, float spin_angle, float spin_max, float spin_min, float spin_wait, float spin_up_rate,
            float spin_down_rate, float spin_pause_max, float spin_pause_min, float red, float green, float blue,
            float red_2, float green_2, float blue_2, std::uint8_t mesh_letters, std::uint8_t centred,
            std::uint8_t billboard, std::uint8_t random_start, std::uint8_t random_exit, std::uint8_t kerned,
            std::uint8_t target_motion, std::uint8_t braking, int *text_id_out, std::uint8_t keep_z,
            std::uint8_t outline);
  // The game's standard message: a line that falls away from the viewer, fading in and out.
  int Falling_Text(const char *s_text, int colour_map, int colour_index, float size, float speed, float delay);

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
