// The bullets: every projectile that is not a missile or a mine, for whoever fired it. One reservoir of
// records with a live list; a spawn builds a record from one of the 69 kinds and links it, and each frame
// moves, steers, ages, bursts and collides the live ones and queues their sprites and meshes.
// bullets.cpp holds the reservoir and the spawn, bullets_kinds.cpp the kind table, bullets_frame.cpp the
// per-frame walk, bullets_hits.cpp the hits on aliens, ships and asteroids, bullets_draw.cpp the drawing.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class CD3DFile_Mesh;
struct Shadow_Edge_Cache;

constexpr int BULLET_RESERVOIR_SIZE = 10000;
constexpr int BULLET_KINDS = 69;
constexpr int BULLET_TRAIL_ENTRIES = 21;
// The trail shift reads one entry past the last used, so one entry of the array stays spare.
constexpr int BULLET_TRAIL_LIMIT = 20;
constexpr int BULLET_SERIAL_LIMIT = 1500;
// Owners: 0 and 1 the two ships, up to 3 the player's side; from 4 hostile: aliens from 4, bricks from
// 200000, force fields from 900001.
constexpr int BULLET_FIRST_ALIEN_OWNER = 4;
constexpr int BULLET_FIRST_HOSTILE_OWNER = BULLET_FIRST_ALIEN_OWNER;
constexpr int BULLET_FIRST_BRICK_OWNER = 200000;
constexpr int BULLET_FIRST_FIELD_OWNER = 900000;

enum Bullet_Kind_Id {
  BULLET_LASER = 0,
  BULLET_FLAME = 1,
  BULLET_TWIN_LASER = 3,
  BULLET_HOMING = 5,
  BULLET_INCENDIARY_BOMB = 6,
  BULLET_DEPTH_CHARGE = 8,
  BULLET_SHIELD = 9,
  BULLET_ASTEROID_SEEKER = 14,
  BULLET_SHRAPNEL = 20,
  BULLET_BOUNCER = 21,
  BULLET_BEAM = 22,
  BULLET_LAUNCHER_POD = 23,
  BULLET_SHRINKING_SPARK = 26,
  BULLET_FAST_DEBRIS = 34,
  BULLET_STAR_BURST = 44,
  BULLET_HOMING_RING = 46,
  BULLET_FALLING_EMBER = 55,
  BULLET_HEALER = 51,
  BULLET_SPARKLER = 53,
  BULLET_BOMB = 65,
  BULLET_HOMING_BURST = 66,
  BULLET_HOMING_CHILD = 67,
  BULLET_FLARE = 68
};

struct Bullet_Record {
  std::int32_t sprite_texture, trail_texture;
  std::int32_t owner;
  std::int32_t strength;
  std::int32_t target_player;
  std::int32_t kind;
  std::uint8_t active;
  std::int32_t serial;
  std::int32_t homing_target_id;
  float attraction_weight;
  std::uint8_t gravity, attracts, shadow, draw_sprite;
  Vec3 position, direction;
  Vec3 mesh_box_min, mesh_box_max;
  Vec3 world_box_min, world_box_max;
  Vec3 sprite_axis;
  float sprite_angle, spin_rate;
  std::uint8_t rotate_sprite;
  float red, green, blue;
  float size, speed, max_direction_length, distance;
  Vec3 trail_directions[BULLET_TRAIL_ENTRIES];
  float trail_clock, trail_interval;
  std::int32_t trail_length, trail_length_copy;
  float trail_divisor, trail_start_scale;
  std::uint8_t trail_colour_cycles;
  std::int32_t brick_hit_sound;
  std::int32_t spawn_clock;
  std::int32_t colour_ramp, colour_index, base_ramp, base_index;
  float trail_colour_step;
  std::uint8_t bounce;
  std::int32_t explosion_ramp;
  std::uint8_t brick_touched;
  std::uint8_t homes_on_player;
  std::uint8_t incendiary;
  float fuse_clock, fuse_time;
  std::int32_t burst_count;
  float burst_size;
  std::int32_t smoke_ramp, burst_waves, burst_kind, burst_pattern, bursts_left, incendiary_smoke_type;
  float age, lifespan, shrink_rate;
  std::uint8_t shrinks, smokes;
  std::uint8_t brick_fixture;
  std::uint8_t spent;
  std::uint8_t billboard, additive;
  std::int32_t light_slot;
  std::uint8_t has_light;
  float tail_ring_angle, tail_ring_spin, tail_clock;
  float gravity_factor, fall_time;
  std::uint8_t rides_scroll;
  std::int32_t smoke_type;
  Gpu_Matrix mesh_world_matrix;
  CD3DFile_Mesh *mesh;
  Gpu_Material mesh_material;
  std::uint8_t mesh_bullet;
  std::int32_t mesh_id;
  float mesh_scale, mesh_scale_copy;
  float mesh_spin_angle, mesh_spin_rate, mesh_tilt_angle;
  Vec3 mesh_tilt_axis, mesh_spin_axis;
  std::uint8_t glow;
  std::int32_t glow_texture;
  float glow_angle, glow_spin, glow_scale;
  std::int32_t glow_ramp, glow_index;
  std::uint8_t glow_rotates;
  float line_length;
  std::int32_t line_colour_1, line_colour_2;
  std::uint8_t draw_line;
  Shadow_Edge_Cache *shadow_edge_list;
  std::uint8_t has_edge_list;
  // The slot is linked into the live list. Only Enqueue_Bullet sets it and only Dequeue_Bullet clears it:
  // `active` is a gameplay flag that other modules clear while the record is still linked, so a free slot
  // must not be judged by it.
  std::uint8_t in_use;
  // Place in the live list, rising from head to tail, for walkers that must keep list order.
  std::uint32_t ordinal;
  Bullet_Record *next, *previous;
};

// An alien as the bullet hits see it: its fields by the aliens module's names, and its two segment tests.
struct Bullet_Alien_Target {
  void *alien;
  float *energy;
  std::int32_t id;
  std::uint8_t solid, invulnerable, shrapnel_proof;
  std::int32_t force_field_id;
  float scale;
  float *score_value;
  Vec3 *velocity;
  std::int32_t *explosion_ramp, *killing_kind, *killer;
  // Aliens::Tail_Segment_Hit and Aliens::Ray_Hits_Tail_Segment: a segment's slot, 0 for none.
  int (*tail_segment_hit)(void *alien, const Vec3 &point, float radius_factor);
  int (*ray_hits_tail_segment)(void *alien, const Vec3 &origin, const Vec3 &direction, float speed, float frame_time,
                               Vec3 *hit_point);
};

// An asteroid as the bullet hits see it.
struct Bullet_Asteroid_Target {
  float *energy;
  float age;
  const CD3DFile_Mesh *mesh;
  const Gpu_Matrix *world_matrix;
  Vec3 box_min, box_max;
  Vec3 position;
  std::int32_t model;
  float value;
  std::int32_t colour_ramp;
};

// The live aliens and asteroids as targets (world/aliens/aliens_death.cpp, world/asteroids.cpp).
int Aliens_Bullet_Targets(Bullet_Alien_Target *out, int capacity);
int Asteroids_Bullet_Targets(Bullet_Asteroid_Target *out, int capacity);

constexpr int BULLET_MAX_ALIEN_TARGETS = 512;
constexpr int BULLET_MAX_ASTEROID_TARGETS = 256;

class Bullets {
public:
  Bullet_Record *reservoir = nullptr;
  std::int32_t cursor = 0;
  Bullet_Record *head = nullptr, *tail = nullptr;
  std::int32_t count = 0;
  // Rebuilt by every frame and read by other modules.
  std::int32_t hostile_count = 0, hostile_homing_count = 0, player_bomb_count = 0, shrapnel_count = 0;
  // Tests and long gameplay runs read these to see what the walk spawned and ended.
  std::int32_t circuit_breaker_clears = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // Builds and links one bullet (two for kind 3). Returns 1 on success and 0 on a failure; a spawn the
  // game's state refuses (paused, a full reservoir) succeeds without adding a bullet. The newest record,
  // or null when none was added, is handed back through `spawned` for callers that adjust it.
  int Spawn(int kind, int owner, int colour_index, float size, float strength_factor, Vec3 at, Vec3 direction,
            Bullet_Record **spawned = nullptr);
  int Spawn_Homing(int kind, int owner, int homing_target_id, int colour_index, float size, float strength_factor,
                   Vec3 at, Vec3 direction);
  static int Alien_Bullet_Kind(int alien_type);
  int Geometric_Bullet(int shape, int kind, int owner, int colour_index, float size, Vec3 at, float scale);
  // The spawning half of Geometric_Bullet, over any list of x, y, z triples.
  int Spawn_On_Points(const float *points, int float_count, int kind, int owner, int colour_index, float size, Vec3 at,
                      float scale);
  int Enqueue_Bullet(const Bullet_Record &record, Bullet_Record **stored = nullptr);
  int Dequeue_Bullet(Bullet_Record *record);
  int Dequeue_All_Bullets();

  // The frame's steps, in the order Frame_Move runs them.
  int Spin(Bullet_Record &b, float frame_time);
  int Attract(Bullet_Record &b, float frame_time);
  int Homing_Missile(Bullet_Record &b, float frame_time);
  int Clamp_Direction(Bullet_Record &b);
  int Fancy_Tails(Bullet_Record &b, float frame_time);
  int Gravity(Bullet_Record &b, float frame_time);
  int Update_Trail(Bullet_Record &b, float frame_time);
  int Incendiary(Bullet_Record &b, float frame_time);
  int Incendiary_Burst(Bullet_Record &b);
  int Depth_Charge(Bullet_Record &b);
  int Lifespan(Bullet_Record &b, float frame_time);
  int Construct_Bounding_Box(Bullet_Record &b);
  int Collision(Bullet_Record &b, float frame_time);
  int Enqueue_To_Renderer(Bullet_Record &b, float frame_time);
  int Render_Mesh(Bullet_Record &b, const Vec3 &position, float mesh_scale, float frame_time);
  Vec3 Heading_To_Target(float x, float y, float z);

  // Bricks, mines, shields, force fields and texts test the live list after this module's frame. So that
  // each need look only at the bullets that may reach it, the frame ends by indexing every bullet's path
  // (its position to the point 2 x frame time x speed along its direction, the look-ahead those tests use)
  // over the play-field. Bullets spawned after that are looked at by every query.
  int Index_Live_Bullets(float frame_time);
  // The live bullets whose path may meet the box, in list order; writes at most `capacity` and returns how
  // many it wrote. A bullet moved by another module after the index is found where the index saw it.
  int Gather_Bullets_Near_Box(const Vec3 &box_min, const Vec3 &box_max, Bullet_Record **out, int capacity);
  // The structures' test of a bullet against a box: the ray along its direction meets the box, and the
  // look-ahead point lies inside it or beyond it.
  static bool Path_Meets_Box(const Bullet_Record &b, const Vec3 &box_min, const Vec3 &box_max, float frame_time);

  // The side a bullet fights for.
  static bool Players_Side(int owner) { return owner >= 0 && owner < BULLET_FIRST_ALIEN_OWNER; }
  static bool Ship_Owned(int owner) { return owner == 0 || owner == 1; }
  static bool Hostile(int owner) { return owner >= BULLET_FIRST_HOSTILE_OWNER; }

private:
  struct Path_Index;
  Path_Index *index_ = nullptr;
  void Note_Late_Spawn(const Bullet_Record &b);
  int Allocate_Index();
  void Free_Index();
  int Play_Sound(int id, float x, float y, float z);
  int Collide_Aliens(Bullet_Record &b, float frame_time, bool &hit);
  int Collide_Players(Bullet_Record &b, float frame_time, bool &hit);
  int Collide_Asteroids(Bullet_Record &b, float frame_time, bool &hit);
  int Apply_Kind(Bullet_Record &b, int owner, int colour_index, float size);
  int End_Of_Life(Bullet_Record &b);
  int Effect_Flash(const Bullet_Record &b);
  // The same-owner attractors of this frame, grouped by owner so that each one looks only at its own
  // group instead of the whole list.
  void Gather_Attractors();
  void Clear_Attractors();
  Bullet_Record **attractors_ = nullptr;
  std::int32_t attractor_count_ = 0;
  // Group of each attractor, in the order gathered: [first, first + length) of attractors_.
  struct Attractor_Group {
    std::int32_t owner, first, length;
  };
  Attractor_Group *groups_ = nullptr;
  std::int32_t group_count_ = 0;
  bool attractors_dirty_ = false;
  Bullet_Alien_Target aliens_[BULLET_MAX_ALIEN_TARGETS] = {};
  int alien_count_ = 0;
  Bullet_Asteroid_Target asteroids_[BULLET_MAX_ASTEROID_TARGETS] = {};
  int asteroid_count_ = 0;
  std::uint32_t next_ordinal_ = 0;
  bool walking_ = false;
  bool clear_requested_ = false;
  bool bad_kind_logged_ = false;
};

extern Bullets D3DBullets;

// One row of the kind table: what a kind sets on top of the defaults every spawn gives. Rules that depend
// on the owner, the game mode or the moment live in the spawn beside the table.
struct Bullet_Kind {
  std::int32_t sprite_texture = 19; // 0: none (the bullet draws no sprite)
  float sprite_size = 0.0f;         // 0: the size argument
  std::int32_t mesh_id = -1;        // -1: no mesh
  float mesh_scale = 0.0f;
  std::uint8_t mesh_scale_by_size = 0; // mesh scale x the size argument
  float speed = 0.0f;
  std::int32_t strength = 0;
  float lifespan = 2.0f;
  std::int32_t ramp = 0;
  std::int32_t ramp_index = -1; // -1: the colour index argument
  std::int32_t trail_length = 0;
  float trail_divisor = 1.0f;
  std::int32_t explosion_ramp = 0;
  std::int32_t smoke_ramp = 0;
  enum Gravity_Rule : std::uint8_t { OWNER_RULE, ON, OFF } gravity = OWNER_RULE;
  float gravity_factor = -1.0f; // below 0: the default
  enum Scroll_Rule : std::uint8_t { NO_SCROLL, PLAYERS_SIDE, EVERY_OWNER } scroll = NO_SCROLL;
  std::uint8_t alpha = 0, no_billboard = 0;
  std::uint8_t shrinks = 0;
  float shrink_rate = 0.0f; // 0: the default
  std::uint8_t no_smoke = 0;
  std::int32_t smoke_type = 0; // 0: the default
  float max_direction = 0.0f;  // 0: the default
  float attraction = 0.0f;     // 0: does not attract
  float spin = 0.0f;           // 0: the sprite does not turn
  std::int32_t glow_texture = 0;
  std::int32_t glow_ramp = 0, glow_index = 0; // glow index -1: the colour index argument
  float glow_scale = 0.0f;                    // below 0: the size argument times its magnitude
  std::uint8_t light = 0;
  // Incendiary: fuse, child count (plus rand() % spread), child kind, pattern, child size.
  std::uint8_t incendiary = 0;
  float fuse = 0.0f;
  std::int32_t burst_count = 0, burst_spread = 0, burst_kind = 0, burst_pattern = 0;
  float burst_size_factor = 1.0f, burst_size_add = 0.0f;
  std::uint8_t trail_colour_cycles = 0;
  float trail_colour_step = 0.0f;
  enum Material : std::uint8_t { NO_MATERIAL, LASER, HOMING, INCENDIARY, DEPTH_CHARGE, BOMB, HOMING_CHILD, FLARE };
  Material material = NO_MATERIAL;
  std::uint8_t shadow = 0;
};

extern const Bullet_Kind Bullet_Kinds[BULLET_KINDS];
