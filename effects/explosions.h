// The explosions: every burst of sparks, glowing debris, smoke puff and blast is a set of particles,
// camera-facing sprites that fly, shrink, trail, swirl, fall and die. One reservoir of records serves
// the whole game; a table of kinds fixes each particle's motion, shrink rate, tail and extras.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

constexpr int EXPLOSION_RESERVOIR_SIZE = 10000;
constexpr int EXPLOSION_KIND_COUNT = 38;
constexpr int EXPLOSION_TAIL_POINTS = 20;
// Live particles above which new ones are refused: kind 0 may fill the pool, the others a third of it.
constexpr int EXPLOSION_LIMIT_KIND_0 = 9999;
constexpr int EXPLOSION_LIMIT_OTHERS = 3333;
// Slots tried before a particle is dropped.
constexpr int EXPLOSION_CIRCUIT_BREAKER = 150;
constexpr double EXPLOSION_MIN_FRAME_RATE = 35.0;

// The kinds by name, in the order of the kind table: what a burst of each looks like.
enum Explosion_Kind_Id {
  EXPLOSION_RING = 0,
  EXPLOSION_UPPER_FAN = 1,
  EXPLOSION_LOWER_FAN = 2,
  EXPLOSION_RAINBOW_RING = 3,
  EXPLOSION_BURST = 4,
  EXPLOSION_QUICK_FLASH = 5,
  EXPLOSION_SPOUT_DOWN = 6,
  EXPLOSION_SPARKS = 7,
  EXPLOSION_STREAKS = 8,
  EXPLOSION_QUICK_BURST = 9,
  EXPLOSION_SLOW_FLASH = 10,
  EXPLOSION_SWIRL = 11,
  EXPLOSION_TRAILS = 12,
  EXPLOSION_SPINNING_SHARDS = 13,
  EXPLOSION_SLOW_RAINBOW_RING = 14,
  EXPLOSION_SLOW_SPARKS = 15,
  EXPLOSION_BURST_SMOKE_TRAIL = 16,
  EXPLOSION_BURST_GLOW_TRAIL = 17,
  EXPLOSION_BURST_COLOURED_TRAIL = 18,
  EXPLOSION_RING_SPARK_TRAIL = 19,
  EXPLOSION_RING_SHOCK_TRAIL = 20,
  EXPLOSION_BURST_DRIFT_TRAIL = 21,
  EXPLOSION_BURST_HAZE_TRAIL = 22,
  EXPLOSION_BURST_FLARE_TRAIL = 23,
  EXPLOSION_STILL = 24,
  EXPLOSION_INCENDIARY = 25,
  EXPLOSION_SPOUT_UP = 26,
  EXPLOSION_EMBERS = 27,
  EXPLOSION_FLAT_RING = 28,
  EXPLOSION_THIN_SPRAY = 29,
  EXPLOSION_SPRAY_XZ = 30,
  EXPLOSION_SPRAY_XY = 31,
  EXPLOSION_PUFF = 32,
  EXPLOSION_RAINBOW_DRIP = 33,
  EXPLOSION_OVERLAY_SHARDS = 34,
  EXPLOSION_FALLING_SHARDS = 35,
  EXPLOSION_QUICK_SPARKS = 36,
  EXPLOSION_FINALE_SPARK = 37,
};
static_assert(EXPLOSION_FINALE_SPARK + 1 == EXPLOSION_KIND_COUNT, "one name a kind");

struct Explosion_Record {
  std::int32_t group;
  std::int32_t kind;
  std::int32_t texture;
  std::int32_t one;
  float swarm_strength;
  std::uint8_t swarm;
  std::uint8_t in_use;
  std::uint8_t gravity_on;
  float gravity;
  Vec3 position;
  Vec3 velocity;
  float colour[3];
  float size;
  float start_size;
  float speed; // multiplies the velocity; a brick the particle runs into sets it to 0
  float age;   // seconds since the start delay ended
  float second_age;
  Vec3 axis;
  float angle; // degrees
  float rate;  // degrees per second
  std::uint8_t spin_on;
  Vec3 tail[EXPLOSION_TAIL_POINTS];
  float tail_timer, tail_interval;
  std::int32_t tail_length;
  std::int32_t tail_count;
  float tail_divisor;
  std::uint8_t rainbow_tail;
  std::int32_t also_one;
  float start_delay;
  std::int32_t colour_map, colour_index, rainbow_step;
  float shrink_rate;
  std::uint8_t swirl_on;
  float swirl_angle, swirl_rate;
  std::uint8_t view_cull;
  float ring_angle; // degrees
  float ring_rate;  // degrees per second
  std::uint8_t fancy_tails;
  std::int32_t fancy_kind;
  float fancy_timer;
  std::uint8_t burn_on;
  float burn_time, burn_size;
  std::int32_t burn_colour_map, burn_kind;
  std::uint8_t damage;      // the particle stops at the bricks it runs into
  std::int32_t render_pass; // 0 additive, 1 screen overlay
  std::uint8_t blend_byte;
  Explosion_Record *next, *prev;
};

class Explosions {
public:
  Explosion_Record *reservoir = nullptr;
  std::int32_t cursor = 0;
  Explosion_Record *head = nullptr, *tail = nullptr;
  std::int32_t num_explosions = 0;
  // The pull on the finale's falling sparks (kind 37); the finale sets it.
  float finale_gravity = 0.0f;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // `kind` is an Explosion_Kind_Id; a number outside the table is logged and refused.
  int Spawn(int kind, float size, int colour_map, int colour_index, Vec3 at, Vec3 velocity);
  int Explode(int kind, int count, int colour_map, float size, Vec3 at);
  int Geometric_Explosion(int shape, int kind, float size, int colour_map, Vec3 at, float scale);
  // The shaped burst on any point list (x, y, z triples; `floats` is three times the point count).
  int Points_Explosion(const float *points, int floats, int kind, float size, int colour_map, Vec3 at, float scale);
  int Dequeue_All();

  int Enqueue_Explosion(const Explosion_Record &explosion);
  int Dequeue_Explosion(Explosion_Record *explosion);
  int Incendiary(Explosion_Record &explosion, float frame_time);
  int Fancy_Tails(Explosion_Record &explosion, float frame_time);
  int Gravity(Explosion_Record &explosion, float frame_time);
  int Update_Tail_Position(Explosion_Record &explosion, float frame_time);
  int Enqueue_To_Renderer(const Explosion_Record &explosion);

private:
  void Swarm(Explosion_Record &explosion, float frame_time);
  bool Out_Of_View(const Explosion_Record &explosion) const;
  // The first swarming particles of the list, gathered once a frame: the pull of each swarming
  // particle comes from them.
  static constexpr int kSwarm_Leaders = 9;
  Explosion_Record *swarm_leaders_[kSwarm_Leaders] = {};
  int num_swarm_leaders_ = 0;
};

extern Explosions D3DExplosions;
