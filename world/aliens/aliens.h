// The aliens: every enemy ship of the play-field, kept on one list of records appended at the tail.
// An alien comes from a spawner brick or a zone boss (Spawn_From_Map) or from another alien or the
// game's own timers (Spawn). Each frame it steers by its behaviour code, keeps its distance from the
// others, rams the ships, leaves the field or dies, and is drawn.
//
// aliens.cpp holds the list, the counters and the queries other modules make; aliens_spawn.cpp the two
// spawns; aliens_frame.cpp the frame and the behaviours; aliens_draw.cpp the boxes, the trail and the
// drawing; path_points.cpp the manoeuvres of attacking aliens; aliens_fire.cpp the shots and children;
// aliens_death.cpp death, drops, groups and crates; aliens_look.cpp the effects, light, gauge, shield,
// lock-on glow and the turret an alien carries; aliens_boss.cpp the zone bosses and the Black Mamba raids.
// How an alien sidesteps what it would fly into is world/avoid.*.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;
struct Brick_Record;

// Aliens made by Spawn take ids from this range (the counter wraps back to its start) ...
constexpr int ALIENS_FIRST_ID = 4;
constexpr int ALIENS_ID_LIMIT = 99999;
// ... and aliens from spawner bricks and zone bosses from this one.
constexpr int ALIENS_FIRST_MAP_ID = 100000;
constexpr int ALIENS_MAP_ID_LIMIT = 200000;
constexpr int ALIENS_FIRST_MESH = 29; // ALIEN_MESH_0; model n draws mesh 29 + n
constexpr int ALIENS_MODELS = 15;
constexpr int ALIENS_BLACK_MAMBA_MODEL = 5;
constexpr int ALIENS_TRAIL_LENGTH = 100;
constexpr int ALIENS_CRATE_KINDS = 50;
constexpr int ALIENS_MAX_SEGMENTS = 3; // segment matrices kept per alien
// The most aliens the list holds: past it a spawner's alien or a boss is refused, not made.
constexpr int ALIENS_MAX_LIVE = 250;
// Aliens made by Spawn beyond the map aliens: one more than this and Spawn declines.
constexpr int ALIENS_SPAWN_ROOM = 19;
// The drops a spawner may ask for: more would flood the powerup pool.
constexpr int ALIENS_MAX_DROP_COUNT = 50;
constexpr int ALIENS_POWERUP_KINDS = 21;

// Behaviour codes.
enum Alien_Behaviour {
  ALIEN_RETREAT = 2,
  ALIEN_ATTACK = 3,
  ALIEN_FOLLOW_PATH = 4,
  ALIEN_MAMBA_RUN = 6,
  ALIEN_PARKED = 8,
  ALIEN_PARKED_AVOIDING = 9, // only as a spawn value: stored as 8 with avoids bricks
};

// Killer of an alien nobody has shot.
constexpr int ALIENS_NO_KILLER = 4;

struct Alien_Record {
  float shot_strength;
  int tail_effect, spare_effect, home_tail_effect;
  std::uint8_t active;
  float energy, max_energy;
  int id;
  int behaviour, home_behaviour;
  float bulk;
  int fire_class;
  int bullet_kind;
  int sprite_texture;
  int turret_id;      // -1 none, 0 asks for one
  int accessory;      // 0 none, 4 force field, 5 zone boss
  int force_field_id; // 0 asks for a force field next frame; -1 none
  int constant_10, constant_4;
  int colour_ramp, colour_index, tail_ramp;
  Vec3 position;
  Vec3 screen_position; // y taken from the scroll line
  Vec3 direction;
  Vec3 mesh_min, mesh_max;
  Vec3 world_min, world_max;
  float waytack_speed;
  float colour[3], base_colour[3];
  float scale_now, base_scale, swell_scale;
  float speed;
  float score_value;
  int light_id;
  int tail_cursor;
  float tail_spacing;
  Vec3 tail_ring[2];
  Vec3 trail[ALIENS_TRAIL_LENGTH];
  int trail_cursor;
  float tail_timer, tail_interval;
  int tail_count, spare_tail_count;
  float tail_shrink;
  std::uint8_t cycling_tails;
  // Flight pattern (the manoeuvres of an attacker).
  std::uint8_t pattern_active;
  int pattern_code;
  float pattern_angle, pattern_end_angle, pattern_speed, pattern_turn_rate, pattern_clock, pattern_wait;
  int pattern_index;
  int target_player;
  std::uint8_t seeks_player;
  float retreat_clock, retreat_after; // -1: never
  Vec3 light_offset;
  std::uint8_t gone;
  float dodge_cooldown;
  int dodge_shots;
  int drop_kind; // 0 none; k + 1 powerup kind k; negative a random supply
  int drop_count;
  std::uint8_t boss;
  std::uint8_t has_energy_bar;
  std::uint8_t close;
  int children;
  int killer; // player 0 or 1; ALIENS_NO_KILLER
  int explosion_ramp; // the colour ramp of the shot that killed it, for its death burst
  int killing_kind;   // the bullet kind that killed it
  std::uint8_t shrapnel_proof;
  int alien_type;
  std::uint8_t spare_fire_byte, waytacking;
  float fire_clock, child_clock;
  int model;
  float scale;
  int segments;
  float segment_shrink;
  float spin[4]; // rate, then the axis
  float spin_angle[ALIENS_MAX_SEGMENTS];
  Gpu_Matrix segment_matrix[ALIENS_MAX_SEGMENTS];
  Vec3 scale_vector;
  std::uint8_t no_energy_bar; // children
  int crates_carried;
  int crate_kinds[ALIENS_CRATE_KINDS];
  Vec3 path_point;
  int point_number, path_number;
  float last_distance;
  float speed_limit;
  float attack_range;
  std::uint8_t swelling;
  int swell_phase;
  int weapon_code;
  int laps, point_limit, points_flown;
  float attack_acceleration, circle_angle;
  float contact_size;
  float age;
  std::uint8_t invulnerable;
  float invulnerable_time, shield_clock;
  int shield_phase;
  float shield_size;
  int group_id; // -1 none
  std::uint8_t has_light;
  std::uint8_t avoids_bricks;
  std::uint8_t visible;
  std::uint8_t shrinking;
  std::uint8_t solid;
  Vec3 hardpoint_world[4], hardpoint_local[4];
  Gpu_Material material; // emissive red: the lock-on glow
  float effect_colour[4];
  float effect_clock, effect_angle;
  // Counted among the map aliens until it wakes or goes.
  std::uint8_t counted_as_map;
  // Spawned during the frame's walk: its first frame is the next one.
  std::uint8_t born_in_walk;
  // A data fault (bad path or point) was reported for it.
  std::uint8_t fault_logged;
  // The Black Mamba's attitude: its roll as it peels away, its bank into turns and the weave's phase.
  float roll, bank, weave_phase;
  // A boss: seconds since it came, and seconds it has been out of sight.
  float fight_clock, unseen_clock;
  Alien_Record *next;
  Alien_Record *prev;
};

// What a spawn by another alien or a timer asks for; zero it before filling.
struct Alien_Spawn_Info {
  Vec3 position;
  Vec3 direction;
  int tail_effect;
  int energy_base, max_energy_base;
  int colour_index, colour_ramp;
  std::uint8_t cycling_tails;
  int tail_ramp;
  int tail_count;
  float tail_shrink;
  float scale_now;
  float shot_strength;
  float score_value;
  int drop_count;
  std::uint8_t boss;
  int model;
  float scale;
  int segments;
  float segment_shrink;
  int behaviour;
  int spare_effect;
  float speed;
  int path_number;
  int laps, point_limit;
  float retreat_after;
  int group_id;
};

// What a map spawner asks for: its position's y is measured from the scroll line. A drop value of 1
// drops nothing, a group seed of -1 joins no group, path -1 takes any path and a negative retreat time
// never retreats.
struct Map_Alien_Spawn {
  int type = 0;
  Vec3 position{};
  Vec3 scale{1.0f, 1.0f, 1.0f};
  float energy = 0.0f, score_value = 0.0f;
  int group_seed = -1;
  float speed = 0.0f;
  int behaviour = 0;
  int drop_value = 1, drop_count = 0;
  int path_number = -1;
  int laps = 1, point_limit = 0;
  float retreat_after = -1.0f;
  std::uint8_t boss = 0;
  float attack_range = 0.0f;
  Gpu_Material material{};
  int tail_effect = 0;
  float effect_colour[4] = {};
  int accessory = 0;
  std::uint8_t seeks_player = 0, invulnerable = 0;
};

class Aliens {
public:
  std::uint8_t boss_drums_playing = 0;
  Alien_Record *head = nullptr;
  Alien_Record *tail = nullptr;
  int visible_last_frame = 0;
  int count = 0;
  int bosses = 0;
  int map_aliens = 0;
  int parked_bosses = 0;
  int black_mambas = 0;
  int black_mamba_serial = 0;
  float black_mamba_clock = 0.0f;
  std::uint8_t above_scroll = 0, below_scroll = 0;
  // Distinct spawner decks of the level (the map loader counts them).
  int spawner_decks = 0;
  int id_counter = ALIENS_FIRST_ID;
  int map_id_counter = ALIENS_FIRST_MAP_ID;
  // Set while the frame walks the list: aliens spawned then wait for the next frame.
  std::uint8_t walking = 0;
  // A boss this level could not have (no room for it); no other is asked for until the next level.
  std::uint8_t boss_refused = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // Spawning. Spawn declines (returns 1, makes nothing) while paused or when the aliens it made
  // already fill their room; `made` receives the new record or null, and callers edit only that.
  int Spawn(const Alien_Spawn_Info &info, Alien_Record **made = nullptr);
  int Spawn_From_Map(const Map_Alien_Spawn &spawn, Alien_Record **made = nullptr);
  // A spawner brick's settings handed to Spawn_From_Map (y made relative to the scroll on the way).
  int Spawn_From_Brick(const Brick_Record &brick, Alien_Record **made = nullptr);
  // Releases every spawner brick whose box has come below its trigger.
  int Enqueue_Alien(const Alien_Record &record, Alien_Record **made = nullptr);
  int Dequeue_Alien(Alien_Record *record);
  int Dequeue_All_Aliens();

  // Queries.
  int Kill_Visible_Aliens(int player, std::uint8_t force);
  bool Is_Alien_Alive(int id) const;
  Vec3 Get_Alien_Position(int id) const;
  Vec3 Direction_To_Player(const Vec3 &point, int player) const;
  bool Nearest_Targetable_Alien(int player, Vec3 &position) const;
  // Whether a drawn segment lies within the segment's radius x factor of the point; `slot`
  // receives that segment's tail-ring slot.
  int Tail_Segment_Hit(const Alien_Record &alien, const Vec3 &point, float radius_factor, int *slot = nullptr) const;
  int Ray_Hits_Tail_Segment(const Alien_Record &alien, const Vec3 &origin, const Vec3 &direction, float speed,
                            float frame_time, Vec3 *hit_point, int *slot = nullptr) const;

  // Behaviours.
  int Change_Behaviour(Alien_Record &alien, int behaviour, int fire_class);
  int Retreat(Alien_Record &alien, float frame_time);
  int Attack(Alien_Record &alien, float frame_time);
  int Seek_Waypoint(Alien_Record &alien, float frame_time);
  int Avoid_Bricks(Alien_Record &alien, float frame_time);
  int Will_Alien_Hit_Brick(const Alien_Record &alien, std::uint8_t &hit, float &distance);
  int Waytack(Alien_Record &alien, std::uint8_t &found);
  int Path_To_Player_Is_Clear(const Alien_Record &alien, bool &clear);
  int Parked(Alien_Record &alien);
  int Personal_Space(Alien_Record &alien, float frame_time);
  int Collision(Alien_Record &alien, float frame_time);
  int Follow_Flight_Pattern(Alien_Record &alien, float frame_time);
  int Limit_Speed(Alien_Record &alien);
  int Shrink(Alien_Record &alien);
  int Start_Shrink(Alien_Record &alien);
  // The radar dishes widen the range at which path aliens that hunt the ship turn on it.
  float Attack_Range_Factor() const;

  // Boxes, trail and drawing.
  int Construct_Bounding_Box(Alien_Record &alien);
  int Calculate_Tail_Position(Alien_Record &alien, float frame_time);
  int Update_Direction_Vectors(Alien_Record &alien);
  int Tighten_Tail(Alien_Record &alien);
  int Enqueue_To_Renderer(Alien_Record *alien, float frame_time);
  int Enqueue_Droid_To_Renderer(Alien_Record &alien, const Vec3 &position, float scale, int segment, float frame_time);

  // Steps that belong to firing, death and drops, bosses and effects.
  int Check_For_Fire(Alien_Record &alien, float frame_time);
  int Swell(Alien_Record &alien, float frame_time);
  int Fire(Alien_Record &alien, float frame_time);
  int Fire_By_Wave_Number(Alien_Record &alien, float frame_time);
  int Spawn_Child(Alien_Record &alien, float frame_time);
  // A child of the parent; `made` receives it, or null when Spawn declined.
  int Child(Alien_Record &parent, Alien_Record **made = nullptr);
  int Spawn_Linear_Child(Alien_Record &parent, int children, float frame_time = 0.0f);
  int Mamba(Alien_Record &alien, float frame_time);
  int Death(Alien_Record &alien);
  int Drop_Powerup(Alien_Record &alien);
  int Eject_Crates(Alien_Record &alien);
  // An alien touching a crate takes it along (the pickups module calls this).
  int Scoop_Crate(Alien_Record &alien, int kind);
  bool Is_Last_Of_Group(const Alien_Record &alien) const;
  int No_Last_Survivor(Alien_Record &alien);
  // The boss fight's clock: a boss that outstays its fight, or the game's clock, or its sight, leaves.
  int Countdown(float frame_time);
  int Check_For_Black_Mamba(float frame_time);
  int Spawn_Black_Mamba(int target_player, const Vec3 &position, const Vec3 &direction);
  int Check_For_Boss(float frame_time);
  // A boss of the given alien type at a world position; scale in the units of the level's own aliens.
  int Spawn_Boss(int type, float x, float y, float z, float scale_x, float scale_y, float scale_z, float energy);
  // A boss is on the field (not one shrinking away): doors held for a boss stay shut.
  bool Boss_Alive() const;
  int Update_Hardpoints(Alien_Record &alien);
  int Fancy_Tails(Alien_Record &alien, float frame_time);
  int Invulnerable(Alien_Record &alien, float frame_time);
  int Lights(Alien_Record &alien);
  int Energy_Bar(Alien_Record &alien);
  int Turret(Alien_Record &alien);
  int Red_Target(Alien_Record &alien, float frame_time);
  int Animate(Alien_Record &alien);
  // Gives back the force field, energy bar and turret an alien carries.
  int Remove_Accessories(Alien_Record &alien);

private:
  int Walk(float frame_time, float raw_frame_time);
  int Frame_Alien(Alien_Record &alien, float frame_time);
  int Boss_Drums();
  // An alien with a force-field accessory asks for its field and carries it along.
  int Carry_Force_Field(Alien_Record &alien);
  int Fill_Path_Point(Alien_Record &alien, int path);
  int Wake(Alien_Record &alien, int player, bool attack);
  int Leave_Map_Count(Alien_Record &alien);
  bool Solid_Brick_Live() const;
  Vec3 drum_position_{10000.0f, 10000.0f, 10000.0f};
  float nearest_boss_ = -1.0f;
  int visible_ = 0;
};

extern Aliens D3DAliens;

// The aliens as the player's shots see them, handed to the bullets each frame.
struct Bullet_Alien_Target;
int Aliens_Bullet_Targets(Bullet_Alien_Target *out, int capacity);
