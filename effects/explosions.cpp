/*
 * Runs a pool of short-lived particles whose behaviour comes from a constant table indexed by
 * kind. Explode and Points_Explosion work out a velocity for each particle and hand it to Spawn,
 * which copies the table row into a record and places that in the reservoir, linked between head
 * and tail. Frame_Move then walks the list once a frame: it ages, shrinks, steers and moves a
 * particle, and either gives its slot back or queues its sprites. One_Time_Init has to run first,
 * because without a reservoir new particles are quietly dropped, and Cleanup empties the list
 * before freeing the block.
 */
#include "effects/explosions.h"

#include "effects/effect_random.h"
#include "effects/rings.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/geometric_shapes.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "world/warp.h"

#include <cmath>
#include <cstring>

Explosions D3DExplosions;

namespace {

using Explosion_Pool = Reservoir<Explosion_Record, EXPLOSION_RESERVOIR_SIZE>;

// The allocation, the wipe on a repeated init and the free all use this size, so they stay in
// agreement.
constexpr std::size_t kExplosion_Bytes = sizeof(Explosion_Record) * EXPLOSION_RESERVOIR_SIZE;
constexpr float kDefault_Speed = 40.0f;
// A particle this small is gone.
constexpr float kMin_Size = 0.05f;
// Ramp steps between the points of a rainbow tail.
constexpr int kRainbow_Step = 30;
// Below 1/45 s between rings a fancy tail would outrun the ring pool for no visible gain.
constexpr float kFancy_Period = 0.022222223f;
// Scales the velocity Swarm adds. With a strength of 6 and a frame of 1/60 s, one neighbour adds
// about 0.00015.
constexpr float kSwarm_Pull = 0.0015384615f;
// A limit on each axis, before the kind's speed is applied: 0.02 at a speed of 75 is 1.5 units a
// second.
constexpr float kSwarm_Max_Velocity = 0.02f;
constexpr int kSwarm_Neighbours = 8;

// How Explode points the particles of a burst.
enum Pattern : std::uint8_t {
  STILL,
  RING_XY,         // evenly round a circle in x-y
  UPPER_HALF,      // (cos b, sin a, 0), a and b random 0..179 degrees
  LOWER_HALF,      // the same with 180..359
  SPOUT,           // the same with 240..299: a downward fan
  RANDOM_ANGLE_XY, // a random direction in x-y
  RING_XZ,         // evenly round a circle in x-z
  SCATTER,         // each axis: spread x scatter + offset
};

// SPIN_Z turns at the row's own rate, while the other two spinning choices pick the sign of the
// rate at random. SPIN_CALLER_AXIS turns about the velocity when there is one; otherwise the axis
// stays (0, 0, 1).
enum Explosion_Spin : std::uint8_t { NO_SPIN, SPIN_CALLER_AXIS, SPIN_Z_EITHER_WAY, SPIN_Z };
// CULL_WITH_PLAYERS is settled in Spawn by whether lives are left at that moment, and the particle
// keeps the answer. A kind with CULL_NEVER stays until it has shrunk away or the list is cleared.
enum Cull : std::int8_t { CULL_WITH_PLAYERS = -1, CULL_NEVER = 0, CULL_ALWAYS = 1 };
// FINALE_GRAVITY takes the finale_gravity member as it stands at the spawn, so a later change to
// it reaches new particles and not those in flight.
enum Gravity_Source : std::uint8_t { NO_GRAVITY, FIXED_GRAVITY, FINALE_GRAVITY };

// One row of the table. Spawn copies what the particle needs into its record, so Frame_Move never
// looks at the row again. The pattern, its scale, scatter and offset are read by Burst_Direction
// for Explode; a direct call to Spawn brings its own velocity and ignores them.
struct Explosion_Kind {
  float speed, shrink_rate;
  int tail_length;
  float tail_divisor;
  std::uint8_t rainbow_tail;
  float swarm_strength;
  std::uint8_t swarm, swirl;
  Explosion_Spin spin;
  float spin_rate;
  int texture;
  Gravity_Source gravity_source;
  float gravity;
  Cull cull;
  std::uint8_t overlay;         // drawn in the screen-overlay pass, and animates while paused
  std::uint8_t harmless;        // bricks ignore it
  int fancy_kind;               // -1: no fancy tail
  std::uint8_t incendiary;      // trails smaller kind-27 particles for a while
  int colour_map, colour_index; // -1: the caller's
  Pattern pattern;
  // Multiplied by speed this gives units per second: 0.1 at a speed of 40 is 4 units a second. A
  // negative scale turns the pattern round, so kind 26 is the downward fan of kind 6 pointed
  // upwards.
  float pattern_scale;
  float scatter[3], offset[3];
};

// Defaults for the columns a row leaves alone.
constexpr Explosion_Kind Explosion_Row(float speed, float shrink, Pattern pattern, float scale) {
  // The values are matched to the members of Explosion_Kind by position, so a field added there
  // needs its default at the same place here. The three -1 entries matter, since 0 is a valid
  // fancy kind, colour map and colour index.
  return {speed,
          shrink,
          0,
          1.5f,
          0,
          0.0f,
          0,
          0,
          NO_SPIN,
          0.0f,
          TEXTURE_EXPLOSION_0,
          NO_GRAVITY,
          0.0f,
          CULL_WITH_PLAYERS,
          0,
          0,
          -1,
          0,
          -1,
          -1,
          pattern,
          scale,
          {0, 0, 0},
          {0, 0, 0}};
}
// The same scatter on each axis, so a velocity component falls within plus or minus `scale`, most
// often near 0. The pattern scale of 1 is just a filler, as SCATTER doesn't read it.
constexpr Explosion_Kind Explosion_Cube(float speed, float shrink, float scale) {
  Explosion_Kind k = Explosion_Row(speed, shrink, SCATTER, 1.0f);
  k.scatter[0] = k.scatter[1] = k.scatter[2] = scale;
  return k;
}
constexpr Explosion_Kind Scatter(float speed, float shrink, float sx, float sy, float sz, float ox, float oy,
                                 float oz) {
  Explosion_Kind k = Explosion_Row(speed, shrink, SCATTER, 1.0f);
  k.scatter[0] = sx, k.scatter[1] = sy, k.scatter[2] = sz;
  k.offset[0] = ox, k.offset[1] = oy, k.offset[2] = oz;
  return k;
}
// Takes the row by value and returns the changed copy, so the builders can be nested inside the
// table.
constexpr Explosion_Kind Tail(Explosion_Kind k, int points, float divisor, bool rainbow = false) {
  k.tail_length = points;
  k.tail_divisor = divisor;
  k.rainbow_tail = rainbow;
  return k;
}
constexpr Explosion_Kind Fancy(Explosion_Kind k, int fancy_kind) {
  k.fancy_kind = fancy_kind;
  return k;
}

constexpr Explosion_Kind Kind_2() {
  Explosion_Kind k = Explosion_Row(40, 0.5f, LOWER_HALF, 0.1f);
  k.swarm_strength = 10.0f; // kept, though the kind never swarms
  return k;
}
// Swarming needs both the flag and a strength above 0: the flag gets the particle into Swarm, and
// the strength scales the pull there.
constexpr Explosion_Kind Kind_11() {
  Explosion_Kind k = Tail(Explosion_Cube(75, 0.4f, 0.1f), 1, 1.2f);
  k.swarm_strength = 6.0f;
  k.swarm = k.swirl = 1;
  return k;
}
constexpr Explosion_Kind Kind_12() {
  Explosion_Kind k = Tail(Explosion_Cube(50, 1, 0.1f), 5, 1.5f);
  k.cull = CULL_NEVER;
  return k;
}
// Under Explode the heading is random, so the particles of one burst tumble about different axes.
constexpr Explosion_Kind Kind_13() {
  Explosion_Kind k = Explosion_Cube(40, 1, 0.1f);
  k.texture = 11;
  k.spin = SPIN_CALLER_AXIS;
  k.spin_rate = 150.0f;
  return k;
}
// The burn lasts 10 s but the particle loses 1 unit of size a second, so one that starts below
// about 10 units trails sparks until it disappears.
constexpr Explosion_Kind Kind_25() {
  Explosion_Kind k = Tail(Explosion_Cube(30, 1, 1.0f), 3, 1.5f);
  k.incendiary = 1;
  return k;
}
constexpr Explosion_Kind Kind_29() {
  Explosion_Kind k = Scatter(40, 0.5f, 0.015f, 0.1f, 0, 0, 0, 0.1f);
  k.swarm_strength = 10.0f;
  return k;
}
// Leaves with a z velocity of -0.035, which gravity then overcomes. The pull adds up to 1.5 * t^3
// / 3, so the particle turns back after about 0.41 s.
constexpr Explosion_Kind Kind_32() {
  Explosion_Kind k = Scatter(20, 1, 0.07f, 0.1f, 0, 0, 0, -0.035f);
  k.gravity_source = FIXED_GRAVITY;
  k.gravity = 1.5f;
  return k;
}
// Explode gives this kind no velocity, so gravity alone sets it moving, along z.
constexpr Explosion_Kind Kind_33() {
  Explosion_Kind k = Tail(Explosion_Row(5, 1, STILL, 0), 3, 1.5f, true);
  k.gravity_source = FIXED_GRAVITY;
  k.gravity = 10.0f;
  return k;
}
// The overlay flag keeps particles already alive moving through a pause, but Spawn makes no new
// ones while the game is paused.
constexpr Explosion_Kind Kind_34() {
  Explosion_Kind k = Explosion_Row(40, 1, STILL, 0);
  k.overlay = 1;
  k.texture = 11;
  k.spin = SPIN_Z_EITHER_WAY;
  k.spin_rate = 150.0f;
  k.cull = CULL_NEVER;
  k.harmless = 1;
  return k;
}
constexpr Explosion_Kind Kind_35() {
  Explosion_Kind k = Explosion_Row(40, 1, STILL, 0);
  k.spin = SPIN_Z_EITHER_WAY;
  k.spin_rate = 150.0f;
  k.gravity_source = FIXED_GRAVITY;
  k.gravity = 1.0f;
  k.cull = CULL_NEVER;
  return k;
}
// Fixes its own colour map and index, so the colours Explode deals out have no effect on this
// kind.
constexpr Explosion_Kind Kind_37() {
  Explosion_Kind k = Explosion_Cube(10, 0.55f, 0.05f);
  k.texture = 19;
  k.colour_map = 14;
  k.colour_index = 180;
  k.spin = SPIN_Z;
  k.spin_rate = 100.0f;
  k.gravity_source = FINALE_GRAVITY;
  k.cull = CULL_ALWAYS;
  return k;
}

// The position in the table is the kind number that callers and kIncendiary_Kind use, so new rows
// go at the end. A row left out would be filled with zeros, and with a shrink rate of 0 and
// CULL_NEVER such a particle would never go away.
constexpr Explosion_Kind kExplosion_Kinds[EXPLOSION_KIND_COUNT] = {
    Explosion_Row(40, 1, RING_XY, 0.1f),                           // 0
    Explosion_Row(40, 1, UPPER_HALF, 0.1f),                        // 1
    Kind_2(),                                                      // 2
    Tail(Explosion_Row(150, 2, RING_XY, 1.0f), 3, 1.75f, true),    // 3
    Explosion_Cube(40, 1, 0.1f),                                   // 4
    Explosion_Row(40, 1.75f, STILL, 0),                            // 5
    Explosion_Row(5, 2, SPOUT, 0.05f),                             // 6
    Explosion_Cube(40, 1, 0.1f),                                   // 7
    Tail(Explosion_Row(40, 10, RANDOM_ANGLE_XY, 0.1f), 1, 2.0f),   // 8
    Explosion_Cube(40, 3, 0.1f),                                   // 9
    Explosion_Row(40, 0.75f, STILL, 0),                            // 10
    Kind_11(),                                                     // 11
    Kind_12(),                                                     // 12
    Kind_13(),                                                     // 13
    Tail(Explosion_Row(150, 0.5f, RING_XY, 1.0f), 3, 1.75f, true), // 14
    Tail(Explosion_Cube(10, 0.25f, 0.05f), 1, 1.25f),              // 15
    Fancy(Explosion_Cube(40, 1, 0.1f), 5),                         // 16
    Fancy(Explosion_Cube(40, 1, 0.1f), 4),                         // 17
    Fancy(Explosion_Cube(40, 1, 0.1f), 2),                         // 18
    Fancy(Explosion_Row(40, 1, RING_XY, 1.0f), 0),                 // 19
    Fancy(Explosion_Row(40, 1, RING_XY, 1.0f), 1),                 // 20
    Fancy(Explosion_Cube(40, 1, 0.1f), 3),                         // 21
    Fancy(Explosion_Cube(40, 1, 0.1f), 6),                         // 22
    Fancy(Explosion_Cube(40, 1, 0.1f), 7),                         // 23
    Explosion_Row(0, 1, STILL, 0),                                 // 24
    Kind_25(),                                                     // 25
    Explosion_Row(5, 2, SPOUT, -0.05f),                            // 26
    Tail(Explosion_Row(30, 1, RING_XZ, 0.1f), 1, 1.5f),            // 27
    Explosion_Row(40, 1, RING_XZ, 0.1f),                           // 28
    Kind_29(),                                                     // 29
    Scatter(40, 1, 0.0675f, 0, 0.075f, 0, -0.01875f, 0),           // 30
    Scatter(40, 1, 0.0675f, 0.0675f, 0, 0, 0, -0.01875f),          // 31
    Kind_32(),                                                     // 32
    Kind_33(),                                                     // 33
    Kind_34(),                                                     // 34
    Kind_35(),                                                     // 35
    Tail(Explosion_Cube(10, 3, 0.05f), 1, 1.25f),                  // 36
    Kind_37(),                                                     // 37
};

// The rings a fancy tail leaves behind, by the particle's fancy kind.
enum Ring_Rate : std::uint8_t { RATE_20, RATE_20_SPREAD_40, RATE_RANDOM_100 };
// Read by Fancy_Tails through the particle's fancy kind. Explosion kind 19 has fancy kind 0, for
// example, and so leaves a ring of kind 8 at 0.05 times its own size every 0.1 s.
struct Fancy_Tail {
  int ring_kind;
  float size;           // times the particle's size
  std::uint8_t scatter; // placed up to 0.5 off the particle on each axis
  std::uint8_t drift;   // drifting up to 5 on each axis
  Ring_Rate rate;
  std::uint8_t tilted_axis;   // spun about (0, 0, spread) rather than (0, 0, 1)
  std::uint8_t random_colour; // any colour of the ramp rather than the particle's
  float timer;                // seconds to the next ring
};
constexpr Fancy_Tail kFancy_Tails[] = {
    {8, 0.05f, 0, 0, RATE_20, 0, 0, 0.1f},            // 0
    {20, 1.75f, 0, 1, RATE_20_SPREAD_40, 0, 0, 0.1f}, // 1
    {24, 1.75f, 1, 1, RATE_RANDOM_100, 1, 1, 0.1f},   // 2
    {13, 1.75f, 0, 1, RATE_20_SPREAD_40, 0, 0, 0.1f}, // 3
    {6, 3.0f, 1, 0, RATE_20, 1, 0, kFancy_Period},    // 4
    {23, 7.0f, 1, 0, RATE_20, 1, 0, kFancy_Period},   // 5
    {25, 7.0f, 1, 0, RATE_20, 1, 0, kFancy_Period},   // 6
    {27, 1.5f, 1, 0, RATE_20, 1, 0, 0.2f},            // 7
};
constexpr int kFancy_Count = static_cast<int>(sizeof kFancy_Tails / sizeof kFancy_Tails[0]);

// Kind 27 must not be incendiary itself, or every spark would start a trail of its own.
constexpr int kIncendiary_Kind = 27;
constexpr float kIncendiary_Seconds = 10.0f;
// A burning particle that starts at size 1 drops sparks of 0.35, which shrink by 1 a second and
// reach kMin_Size after 0.3 s.
constexpr float kIncendiary_Size = 0.35f;

// Gives the velocity of particle `i` before the kind's speed is applied. The ring patterns use `i`
// and `step` for even spacing; the others ignore both and draw at random, or return zero for
// STILL.
Vec3 Burst_Direction(const Explosion_Kind &k, int i, float step) {
  // Whole degrees from `from` up to `from + span - 1`, returned in radians.
  auto degrees = [](int from, int span) { return static_cast<float>(from + Effect_Rand() % span) * kDegrees; };
  const float s = k.pattern_scale;
  switch (k.pattern) {
  case RING_XY: return {std::cos(i * step * kDegrees) * s, std::sin(i * step * kDegrees) * s, 0.0f};
  case RING_XZ: return {std::cos(i * step * kDegrees) * s, 0.0f, std::sin(i * step * kDegrees) * s};
  case UPPER_HALF:
  case LOWER_HALF:
  case SPOUT: {
    const int from = k.pattern == UPPER_HALF ? 0 : k.pattern == LOWER_HALF ? 180 : 240;
    const int span = k.pattern == SPOUT ? 60 : 180;
    // The two angles are drawn separately, so the result doesn't lie on a circle: b = 0 with a =
    // 90 gives (1, 1) times the scale, about 1.41 long. This fills the fan with different speeds.
    const float a = degrees(from, span), b = degrees(from, span);
    return {std::cos(b) * s, std::sin(a) * s, 0.0f};
  }
  case RANDOM_ANGLE_XY: {
    const float a = degrees(0, 360);
    return {std::cos(a) * s, std::sin(a) * s, 0.0f};
  }
  case SCATTER: {
    Vec3 v;
    // An axis with a scatter of 0 still makes its draws, so a particle uses six whatever its row
    // holds. In kind 30 y comes out as exactly -0.01875 while x varies within 0.0675 either way.
    v.x = Effect_Spread() * k.scatter[0] + k.offset[0];
    v.y = Effect_Spread() * k.scatter[1] + k.offset[1];
    v.z = Effect_Spread() * k.scatter[2] + k.offset[2];
    return v;
  }
  case STILL: break;
  }
  return {0.0f, 0.0f, 0.0f};
}

} // namespace

// May be called again: the block is then kept and wiped rather than allocated anew. Returns 0 only
// when the allocation fails.
int Explosions::One_Time_Init() {
  TRACE_METHOD("Explosions::One_Time_Init");
  if (!reservoir) {
    // Zeroed lazily by the system: only the pages of slots that explosions reach cost memory.
    reservoir = static_cast<Explosion_Record *>(R3AVuzi.Calloc(static_cast<int>(kExplosion_Bytes)));
    if (!reservoir) {
      D3DError_Log.Error_Printf("Explosions::One_Time_Init - R3AVuzi.Calloc FAILED");
      return 0;
    }
  } else {
    std::memset(static_cast<void *>(reservoir), 0, kExplosion_Bytes);
  }
  // The wipe also cleared the links of particles still in the list, so the list and its count have
  // to start again from nothing.
  head = tail = nullptr;
  num_explosions = cursor = 0;
  return 1;
}

// The list has to be emptied first because its nodes lie inside the block being freed. With the
// pointer null, a later Spawn makes nothing and still returns 1, and One_Time_Init allocates
// afresh.
int Explosions::Cleanup() {
  TRACE_METHOD("Explosions::Cleanup");
  Dequeue_All();
  if (reservoir) R3AVuzi.Free(reservoir, static_cast<std::uint32_t>(kExplosion_Bytes));
  reservoir = nullptr;
  return 1;
}

// A return of 1 doesn't mean that a particle was made: over the limits, while paused, with no size
// or with a full pool the request is dropped without an error. It returns 0 for a bad kind, a
// colour that can't be looked up or an invalid cursor.
int Explosions::Spawn(int kind, float size, int colour_map, int colour_index, Vec3 at, Vec3 velocity) {
  if (kind < 0 || kind >= EXPLOSION_KIND_COUNT) {
    D3DError_Log.Error_Printf("Explosions::Spawn - INVALID kind %d", kind);
    return 0;
  }
  // Kind 0 has its own limit and is made even at a low frame rate; the other kinds give way when
  // frames run slow. Both tests use `>`, so the count can reach one more than the limit.
  if (kind == 0) {
    if (num_explosions > EXPLOSION_LIMIT_KIND_0) return 1;
  } else if (num_explosions > EXPLOSION_LIMIT_OTHERS || R3AVuzi.frames_per_second < EXPLOSION_MIN_FRAME_RATE) {
    return 1;
  }
  if (size <= 0.0f || D3DGlobals.paused) return 1;

  const Explosion_Kind &k = kExplosion_Kinds[kind];
  Explosion_Record e;
  // Fields not set below rely on this zero. A start_delay of 0 means no wait, a tail_interval of 0
  // moves the tail on every frame, and a fancy_timer of 0 lets the first ring out on the first
  // frame that takes time.
  std::memset(static_cast<void *>(&e), 0, sizeof e);
  e.kind = kind;
  e.one = e.also_one = 1;
  e.position = at;
  e.velocity = velocity;
  e.size = e.start_size = size;
  // A colour fixed in the table wins over the caller's.
  e.colour_map = k.colour_map >= 0 ? k.colour_map : colour_map;
  e.colour_index = k.colour_index >= 0 ? k.colour_index : colour_index;
  e.texture = k.texture;
  e.speed = k.speed;
  e.shrink_rate = k.shrink_rate;
  // The loops over `tail` run to tail_length, so the cap holds them within EXPLOSION_TAIL_POINTS.
  e.tail_length = k.tail_length < EXPLOSION_TAIL_POINTS ? k.tail_length : EXPLOSION_TAIL_POINTS;
  e.tail_count = e.tail_length;
  e.tail_divisor = k.tail_divisor;
  e.rainbow_tail = k.rainbow_tail;
  e.rainbow_step = kRainbow_Step;
  e.render_pass = k.overlay ? 1 : 0;
  e.blend_byte = 1;
  e.damage = k.harmless ? 0 : 1;
  e.view_cull = k.cull == CULL_WITH_PLAYERS ? D3DPlayer.lives_left_counter > 0 : k.cull == CULL_ALWAYS;
  e.ring_rate = 50.0f;
  e.swarm_strength = k.swarm_strength;
  e.swarm = k.swarm;
  if (k.swirl) {
    e.swirl_on = 1;
    // A random start keeps the particles of one burst from swirling in step.
    e.swirl_angle = static_cast<float>(Effect_Rand() % 360);
    e.swirl_rate = 3.0f;
  }
  e.axis = {0.0f, 0.0f, 1.0f};
  if (k.spin != NO_SPIN) {
    e.spin_on = 1;
    e.rate = k.spin == SPIN_Z ? k.spin_rate : (Effect_Rand() % 2 ? k.spin_rate : -k.spin_rate);
    // A still particle has no heading to turn about: it turns in the picture's plane.
    if (k.spin == SPIN_CALLER_AXIS && (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f))
      e.axis = velocity;
  }
  if (k.gravity_source != NO_GRAVITY) {
    e.gravity_on = 1;
    e.gravity = k.gravity_source == FINALE_GRAVITY ? finale_gravity : k.gravity;
  }
  if (k.fancy_kind >= 0) {
    e.fancy_tails = 1;
    e.fancy_kind = k.fancy_kind;
  }
  if (k.incendiary) {
    e.burn_on = 1;
    e.burn_time = kIncendiary_Seconds;
    e.burn_size = kIncendiary_Size * size;
    // Uses the map chosen above, after any override from the table, so the sparks match the
    // particle they come from.
    e.burn_colour_map = e.colour_map;
    e.burn_kind = kIncendiary_Kind;
  }
  // Looked up once and kept, so the particle's own sprite holds its colour for life; a rainbow
  // tail looks its colours up again at each draw.
  if (!Colour_Map::Map_RGB(e.colour_map, e.colour_index, &e.colour[0], &e.colour[1], &e.colour[2])) {
    D3DError_Log.Error_Printf("Explosions::Spawn - Map_RGB FAILED");
    return 0;
  }
  // Every tail point starts at the birthplace. Left at zero, the points not yet filled by the
  // shift would be drawn at the world's origin during the first frames.
  for (int i = 0; i < e.tail_length; ++i)
    e.tail[i] = e.position;
  if (!Enqueue_Explosion(e)) {
    D3DError_Log.Error_Printf("Explosions::Spawn - Enqueue Explosion FAILED");
    return 0;
  }
  return 1;
}

// Spawns `count` particles from one point with the directions of the kind's pattern; a count below
// 1 makes none and returns 1. The first Spawn that fails ends the burst, and the particles already
// made stay.
int Explosions::Explode(int kind, int count, int colour_map, float size, Vec3 at) {
  if (kind < 0 || kind >= EXPLOSION_KIND_COUNT) {
    D3DError_Log.Error_Printf("Explosions::Explode - INVALID kind %d", kind);
    return 0;
  }
  if (size < 0.1f) size = 0.1f;
  // The lower bound of 1 avoids dividing by zero when there is nothing to spawn. For a count of 8
  // the step is 45 degrees, so particle 3 of a ring leaves at 135.
  const float step = 360.0f / static_cast<float>(count < 1 ? 1 : count);
  const Explosion_Kind &k = kExplosion_Kinds[kind];
  for (int i = 0; i < count; ++i) {
    // Spreads the burst evenly over the colour ramp: 8 particles get 0, 45, 90 and so on up to
    // 315. A lone particle would get 0 each time, so it draws one of the first 40 entries instead.
    int index = count == 1 ? Effect_Rand() % 40 : i * 360 / count;
    if (index >= 360) index = 0;
    const Vec3 v = Burst_Direction(k, i, step);
    if (!Spawn(kind, 0.5f * size, colour_map, index, at, v)) {
      D3DError_Log.Error_Printf("Explosions::Explode - Spawn FAILED");
      return 0;
    }
  }
  return 1;
}

int Explosions::Geometric_Explosion(int shape, int kind, float size, int colour_map, Vec3 at, float scale) {
  if (shape < 0 || shape >= kNum_Geometric_Shapes) {
    D3DError_Log.Error_Printf("Explosion::Geometric_Explosion - INVALID shape %d expected [0..%d]", shape,
                              kNum_Geometric_Shapes);
    return 0;
  }
  const Geometric_Shape &s = Geometric_Shapes[shape];
  return Points_Explosion(s.points, s.float_count, kind, size, colour_map, at, scale);
}

// Uses the points as velocities, not places: every particle starts at `at` and flies towards its
// own point, so the burst keeps the shape as it grows. `scale` sets how fast it opens.
int Explosions::Points_Explosion(const float *points, int floats, int kind, float size, int colour_map, Vec3 at,
                                 float scale) {
  if (!points) return 1;
  int index = 0;
  // Takes whole x, y, z triples and leaves a partial one at the end alone: 7 floats give two
  // points.
  for (int i = 0; i + 2 < floats; i += 3) {
    const float px = points[i], py = points[i + 1], pz = points[i + 2];
    if (px + py + pz == 0.0f) continue; // the centre point would only sit there
    // Neighbouring points get neighbouring colours. The first point that isn't skipped has index
    // 1, and the 360th wraps to 0.
    index = index + 1 < 360 ? index + 1 : 0;
    if (!Spawn(kind, size, colour_map, index, at, {px * scale, py * scale, pz * scale})) {
      D3DError_Log.Error_Printf("Explosions::Geometric_Explosion - Spawn FAILED");
      return 0;
    }
  }
  return 1;
}

// A missing or full reservoir, or a search that finds no slot, drops the particle and returns 1,
// so a crowded screen isn't taken for a failure. Only a cursor outside the pool returns 0.
int Explosions::Enqueue_Explosion(const Explosion_Record &explosion) {
  if (!reservoir || num_explosions > EXPLOSION_RESERVOIR_SIZE - 1) return 1;
  if (cursor < 0 || cursor > EXPLOSION_RESERVOIR_SIZE - 1) {
    D3DError_Log.Error_Printf(
        "Explosions::Enqueue_Explosion INVALID Reservoir Position %d Num_Explosions %d EXPLOSION_RESERVOIR_SIZE-1 %d",
        cursor, num_explosions, EXPLOSION_RESERVOIR_SIZE - 1);
    return 0;
  }
  int probes = 0;
  Explosion_Record *slot = Explosion_Pool::Find_Free_After(reservoir, cursor, probes, EXPLOSION_CIRCUIT_BREAKER + 1);
  if (!slot) return 1;
  Explosion_Pool::Take(*slot, explosion, head, tail);
  // Spawn's limits go by this count, so it has to change together with Take here and Give_Back in
  // Dequeue_Explosion.
  num_explosions += 1;
  return 1;
}

int Explosions::Dequeue_Explosion(Explosion_Record *explosion) {
  if (!explosion) {
    D3DError_Log.Error_Printf("Explosions::Dequeue_Explosion NULL explosion");
    return 0;
  }
  Explosion_Pool::Give_Back(explosion, head, tail);
  if (num_explosions > 0) num_explosions -= 1;
  return 1;
}

int Explosions::Dequeue_All() {
  while (head)
    Dequeue_Explosion(head);
  return 1;
}

// Pulls the particle towards at most kSwarm_Neighbours of the leaders that Frame_Move gathered at
// the start of the frame.
void Explosions::Swarm(Explosion_Record &e, float dt) {
  int pulled = 0;
  for (int i = 0; i < num_swarm_leaders_ && pulled < kSwarm_Neighbours; ++i) {
    const Explosion_Record *o = swarm_leaders_[i];
    // A leader may have been removed earlier in this same walk, and its slot may already hold a
    // new particle of another kind, so both flags are checked again.
    if (o == &e || !o->in_use || !o->swarm) continue;
    ++pulled;
    const Vec3 d = Vec3_Subtract(o->position, e.position);
    // Dividing by the distance makes the pull about equally strong from near and far. The small
    // addition avoids a division by zero when two particles share a place.
    const float k = e.swarm_strength * dt * kSwarm_Pull / (Vec3_Length(d) + 0.001f);
    e.velocity = Vec3_Add(e.velocity, Vec3_Scale(d, k));
  }
  auto clamp = [](float &v) {
    v = v > kSwarm_Max_Velocity ? kSwarm_Max_Velocity : v < -kSwarm_Max_Velocity ? -kSwarm_Max_Velocity : v;
  };
  // Each axis is held separately, so a diagonal velocity can reach about 0.035. A kind 11 particle
  // from Explode may start with up to 0.1 on an axis and is cut to 0.02 on its first frame.
  clamp(e.velocity.x);
  clamp(e.velocity.y);
  clamp(e.velocity.z);
}

// Asks for one spark per frame, so the trail is denser at a higher frame rate. The burn time runs
// down even when Spawn drops the spark.
int Explosions::Incendiary(Explosion_Record &e, float dt) {
  // The random draws keep the order they have always been made in, so recorded games play back the same.
  const float vz = Effect_Spread() * 0.1f, vy = Effect_Spread() * 0.1f, vx = Effect_Spread() * 0.1f;
  const int colour_index = Effect_Rand() % 360;
  if (!Spawn(e.burn_kind, e.burn_size, e.burn_colour_map, colour_index, e.position, {vx, vy, vz})) {
    D3DError_Log.Error_Printf("Explosion::Incendiary - Spawn FAILED");
    return 0;
  }
  e.burn_time -= dt;
  if (e.burn_time < 0.0f) e.burn_on = 0;
  return 1;
}

// Leaves at most one ring a frame. The timer is set anew rather than added to, so time lost in a
// slow frame isn't made up with extra rings.
int Explosions::Fancy_Tails(Explosion_Record &e, float dt) {
  e.fancy_timer -= dt;
  if (e.fancy_timer >= 0.0f) return 1;
  // Holds for a fancy kind outside the table, which leaves no ring; otherwise the row's own timer
  // replaces it after the spawn.
  e.fancy_timer = kFancy_Period;
  if (e.fancy_kind < 0 || e.fancy_kind >= kFancy_Count) return 1;
  const Fancy_Tail &f = kFancy_Tails[e.fancy_kind];
  switch (f.rate) {
  case RATE_20: e.ring_rate = 20.0f; break;
  // Ranges from -20 to 60, so some of these rings turn backwards.
  case RATE_20_SPREAD_40: e.ring_rate = 20.0f + Effect_Spread() * 40.0f; break;
  case RATE_RANDOM_100: e.ring_rate = static_cast<float>(Effect_Rand() % 100); break;
  }
  Vec3 at = e.position;
  if (f.scatter) {
    at.x += Effect_Spread() * 0.5f;
    at.y += Effect_Spread() * 0.5f;
    at.z += Effect_Spread() * 0.5f;
  }
  Vec3 drift{0.0f, 0.0f, 0.0f};
  if (f.drift) drift = {Effect_Spread() * 5.0f, Effect_Spread() * 5.0f, Effect_Spread() * 5.0f};
  const float axis_z = f.tilted_axis ? Effect_Spread() : 1.0f;
  const int index = f.random_colour ? Effect_Rand() % 360 : e.colour_index;
  if (!D3DRings.Spawn({.kind = f.ring_kind,
                       .size = f.size * e.size,
                       .colour_map = e.colour_map,
                       .colour_index = index,
                       .position = at,
                       .drift = drift},
                      {.rate = e.ring_rate, .start_angle = e.ring_angle, .axis = {0.0f, 0.0f, axis_z}})) {
    D3DError_Log.Error_Printf("Explosions::Fancy_Tails -- Rings Spawn FAILED");
    return 0;
  }
  // Carries the angle over to the next ring, so that successive rings start slightly turned from
  // one another.
  e.ring_angle += dt * e.ring_rate;
  e.fancy_timer = f.timer;
  return 1;
}

// The pull grows with the square of the age, so a particle drifts gently and then rushes off along
// z. With a gravity of 10 the velocity gains about 3.3 in the first second, which at kind 33's
// speed of 5 is some 17 units a second.
int Explosions::Gravity(Explosion_Record &e, float dt) {
  e.velocity.z += e.age * e.age * e.gravity * dt;
  return 1;
}

// Runs after the move, so tail[0] takes the place just reached. With the interval of 0 that Spawn
// leaves, that point is drawn over the particle itself, and a tail of 3 reaches two frames back.
int Explosions::Update_Tail_Position(Explosion_Record &e, float dt) {
  e.tail_timer += dt;
  if (e.tail_timer < e.tail_interval) return 1;
  // Goes from the far end towards the front; the other way round, tail[0] would be copied into
  // every point.
  for (int i = e.tail_length - 1; i > 0; --i)
    e.tail[i] = e.tail[i - 1];
  if (e.tail_length > 0) e.tail[0] = e.position;
  e.tail_timer = 0.0f;
  return 1;
}

int Explosions::Enqueue_To_Renderer(const Explosion_Record &e) {
  float size = e.size;
  float r = e.colour[0], g = e.colour[1], b = e.colour[2];
  // Index -1 stands for the particle itself, drawn at full size in its own colour before the tail
  // points.
  for (int i = -1; i < e.tail_length; ++i) {
    const Vec3 &p = i < 0 ? e.position : e.tail[i];
    if (i >= 0) {
      // The division builds up from point to point: a divisor of 1.75 takes a size of 1 to about
      // 0.57, 0.33 and 0.19.
      size /= e.tail_divisor;
      if (e.rainbow_tail) {
        // Moves further along the ramp at each point and wraps at its end: a particle at index 100
        // has tail points at 130, 160 and 190.
        const int index = (e.colour_index + (i + 1) * e.rainbow_step) % COLOUR_MAP_ENTRIES;
        if (!Colour_Map::Map_RGB(e.colour_map, index < 0 ? 0 : index, &r, &g, &b)) return 0;
      }
    }
    D3DRender.Enqueue_Sprite({.pass = e.render_pass,
                              .position = p,
                              .scale = {size, size, size},
                              .colour = {r, g, b},
                              .texture = e.texture,
                              .blend_variant = e.blend_byte,
                              .axis = e.axis,
                              .angle = e.angle,
                              .rotate_about_axis = e.spin_on,
                              .billboard = 1,
                              .zoom_depth = 1});
  }
  return 1;
}

// During attract play a particle goes once it is more than 20 units behind the scroll line,
// whatever the camera sees. In the overhead view nothing is culled here, and shrinking alone ends
// a particle.
bool Explosions::Out_Of_View(const Explosion_Record &e) const {
  if (!e.view_cull) return false;
  if (D3DPlayer.Attract_Play()) return e.position.y < D3DWarp.distance - 20.0f;
  if (D3DCamera.overhead) return false;
  return !D3DCamera.Point_Visible_V(e.position);
}

// The effects that change velocity come before the move, and the tail update after it. A return of
// 0 leaves the walk at once, so particles further down the list are neither moved nor drawn in
// that frame.
int Explosions::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Explosions::Frame_Move");
  // Gathered afresh each frame because the pointers lead into pool slots that may since have been
  // given back.
  num_swarm_leaders_ = 0;
  for (Explosion_Record *e = head; e && num_swarm_leaders_ < kSwarm_Leaders; e = e->next)
    if (e->swarm) swarm_leaders_[num_swarm_leaders_++] = e;

  for (Explosion_Record *e = head, *next; e; e = next) {
    // Screen-overlay sparks belong to the menus and keep moving while the game is paused.
    const float dt = D3DGlobals.paused && e->render_pass != 1 ? 0.0f : frame_time;
    e->second_age += dt;
    // While the delay lasts, the particle doesn't age, shrink, move or get drawn; second_age alone
    // counts the wait.
    e->start_delay -= dt;
    // A delay of exactly 0 has run out: a paused frame must not hide a particle that never waited.
    if (e->start_delay > 0.0f) {
      next = e->next;
      continue;
    }
    e->age += dt;
    // Shrinking sets the lifetime: (size - kMin_Size) / shrink_rate seconds. Size 1 at a rate of 1
    // lasts 0.95 s, and at a rate of 3 about 0.32 s.
    e->size -= dt * e->shrink_rate;
    if (e->swarm) Swarm(*e, dt);
    if (e->spin_on) {
      e->angle += dt * e->rate;
      // One correction is enough while a frame turns the particle by less than a full circle; at
      // 150 degrees a second that would take a frame of 2.4 s.
      if (e->angle >= 360.0f) e->angle -= 360.0f;
      if (e->angle < 0.0f) e->angle += 360.0f;
    }
    if (e->swirl_on) {
      // An extra movement on top of the ordinary one below. The sine weights x and z and the
      // cosine y, so at an angle of 0 only y gets a push, and the path bends slowly as the angle
      // advances.
      const float s = e->swirl_angle * kDegrees;
      e->position.x += std::sin(s) * e->velocity.x * dt * 100.0f;
      e->position.y += std::cos(s) * e->velocity.y * dt * 100.0f;
      e->position.z += std::sin(s) * e->velocity.z * dt * 100.0f;
      e->swirl_angle += dt * e->swirl_rate;
      if (e->swirl_angle >= 360.0f) e->swirl_angle -= 360.0f;
    }
    if (e->burn_on && !Incendiary(*e, dt)) {
      D3DError_Log.Error_Printf("Explosions::Frame Move - Incendiary FAILED");
      return 0;
    }
    if (e->fancy_tails && !Fancy_Tails(*e, dt)) {
      D3DError_Log.Error_Printf("Explosions::Frame_Move - Fancy_Tail FAILED");
      return 0;
    }
    if (e->gravity_on && !Gravity(*e, dt)) {
      D3DError_Log.Error_Printf("Explosions::Frame Move - Gravity FAILED");
      return 0;
    }
    // Comes after Incendiary and Fancy_Tails, so sparks and rings start where the particle was
    // before this step and trail behind it.
    e->position = Vec3_Add(e->position, Vec3_Scale(e->velocity, dt * e->speed));
    if (!Update_Tail_Position(*e, dt)) {
      D3DError_Log.Error_Printf("Explosions::Frame Move - Update_Tail_Position FAILED");
      return 0;
    }
    // Read after this particle's own spawns, so the particles it just made are walked this frame too.
    next = e->next;
    // Tested before drawing, so a particle that has just run out is never shown. `next` is already
    // read, as the links can't be relied on once the slot is given back.
    if (e->size <= kMin_Size || Out_Of_View(*e)) {
      Dequeue_Explosion(e);
      continue;
    }
    if (e->tail_length > 0) {
      if (!Enqueue_To_Renderer(*e)) {
        D3DError_Log.Error_Printf("Explosions::Frame_Move - Enqueue_To_Renderer FAILED");
        return 0;
      }
    } else {
      // The same sprite that Enqueue_To_Renderer queues for index -1; a change to one has to be
      // made in the other, or particles with and without tails will look different.
      D3DRender.Enqueue_Sprite({.pass = e->render_pass,
                                .position = e->position,
                                .scale = {e->size, e->size, e->size},
                                .colour = {e->colour[0], e->colour[1], e->colour[2]},
                                .texture = e->texture,
                                .blend_variant = e->blend_byte,
                                .axis = e->axis,
                                .angle = e->angle,
                                .rotate_about_axis = e->spin_on,
                                .billboard = 1,
                                .zoom_depth = 1});
    }
  }
  return 1;
}
