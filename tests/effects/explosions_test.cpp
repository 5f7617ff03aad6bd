// Explosion particles: what each kind's burst looks like and how it moves, the pool's limits and the
// refusals that keep busy moments cheap, life and fading over frames, tails, fancy tails and
// incendiaries, the shaped bursts and the paused frame.
#include "effects_support.h"
#include "graphics/geometric_shapes.h"

#include <array>
#include <map>
#include <set>

namespace {

// Bursts and single particles are put into the global explosion pool, moved by Frame, and then
// judged from two sides: the records on the pool's linked list, which Live copies out in order,
// and the sprites one frame left in the render queues. The pool, the rings, the player, the warp
// distance and the pause flag are globals, so a test sets the ones it depends on before it spawns.
// Spawning comes before pausing, because a paused pool accepts nothing. Frame rate and live count
// also decide what a burst may add, so the loops over cases empty the pool at the start of each
// round.
class Explosions_Test : public Effects_Test {
protected:
  // One frame of the particles, with this frame's queues.
  int Frame(float dt) {
    // Clearing has to come before the move: the tests compare queue counts with what a single
    // frame draws, and sprites left from the frame before would be added to them.
    D3DRender.Clear_Queues();
    return D3DExplosions.Frame_Move(device_.get(), dt);
  }
  // Gives the particles in list order, the newest last. The pointers lead into the pool's own
  // records, so a test can take them before a frame and still read the same particles after it,
  // checking in_use to see whether they are alive.
  static std::vector<Explosion_Record *> Live() {
    std::vector<Explosion_Record *> out;
    for (Explosion_Record *e = D3DExplosions.head; e; e = e->next)
      out.push_back(e);
    return out;
  }
  // Fills the pool with kind-0 particles that stay still and never shrink away.
  static void Fill(int count) {
    // Spawn returns 1 even when the pool is full, so asking for more than fits passes here, and
    // callers must check num_explosions themselves. Kind 0 is used because it may fill the whole
    // pool, where kind 2 is turned away at a third. A failed assert leaves this helper only, not
    // the test that called it.
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_RING, 5.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  }
};

// The burst of each kind, as the kinds' table describes it: the particles' speed, how fast they shrink,
// their tail and texture, the pass they are drawn in, and the directions the burst sends them.
TEST_F(Explosions_Test, EachKindBurstsMovesShrinksAndDrawsAsItsRowSays) {
  // Each row gets an empty pool, a burst of 8 at size 2 and one frame of 0.01 s. Directions may
  // differ from particle to particle, so they are checked against a box, while speed and shrink
  // are worked out from the starting velocity of that very particle.
  struct Row {
    int kind;
    float speed, shrink;
    int tail;
    float divisor;
    int texture;
    bool overlay;
    Vec3 lo, hi;  // each particle's starting velocity lies in this box
    float length; // and has this length (-1: any)
  };
  const Vec3 c1{-0.1f, -0.1f, -0.1f}, C1{0.1f, 0.1f, 0.1f};
  const Vec3 c05{-0.05f, -0.05f, -0.05f}, C05{0.05f, 0.05f, 0.05f};
  const Vec3 o{0, 0, 0};
  const Row rows[] = {
      {0, 40, 1, 0, 1.5f, 29, false, {-0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, 0.1f},
      {1, 40, 1, 0, 1.5f, 29, false, {-0.1f, 0, 0}, {0.1f, 0.1f, 0}, -1},
      {2, 40, 0.5f, 0, 1.5f, 29, false, {-0.1f, -0.1f, 0}, {0.1f, 0, 0}, -1},
      {3, 150, 2, 3, 1.75f, 29, false, {-1, -1, 0}, {1, 1, 0}, 1.0f},
      {4, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {5, 40, 1.75f, 0, 1.5f, 29, false, o, o, -1},
      {6, 5, 2, 0, 1.5f, 29, false, {-0.025f, -0.05f, 0}, {0.025f, -0.0383f, 0}, -1},
      {7, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {8, 40, 10, 1, 2.0f, 29, false, {-0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, 0.1f},
      {9, 40, 3, 0, 1.5f, 29, false, c1, C1, -1},
      {10, 40, 0.75f, 0, 1.5f, 29, false, o, o, -1},
      {11, 75, 0.4f, 1, 1.2f, 29, false, c1, C1, -1},
      {12, 50, 1, 5, 1.5f, 29, false, c1, C1, -1},
      {13, 40, 1, 0, 1.5f, 11, false, c1, C1, -1},
      {14, 150, 0.5f, 3, 1.75f, 29, false, {-1, -1, 0}, {1, 1, 0}, 1.0f},
      {15, 10, 0.25f, 1, 1.25f, 29, false, c05, C05, -1},
      {16, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {17, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {18, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {19, 40, 1, 0, 1.5f, 29, false, {-1, -1, 0}, {1, 1, 0}, 1.0f},
      {20, 40, 1, 0, 1.5f, 29, false, {-1, -1, 0}, {1, 1, 0}, 1.0f},
      {21, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {22, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {23, 40, 1, 0, 1.5f, 29, false, c1, C1, -1},
      {24, 0, 1, 0, 1.5f, 29, false, o, o, -1},
      {25, 30, 1, 3, 1.5f, 29, false, {-1, -1, -1}, {1, 1, 1}, -1},
      {26, 5, 2, 0, 1.5f, 29, false, {-0.025f, 0.0383f, 0}, {0.025f, 0.05f, 0}, -1},
      {27, 30, 1, 1, 1.5f, 29, false, {-0.1f, 0, -0.1f}, {0.1f, 0, 0.1f}, 0.1f},
      {28, 40, 1, 0, 1.5f, 29, false, {-0.1f, 0, -0.1f}, {0.1f, 0, 0.1f}, 0.1f},
      {29, 40, 0.5f, 0, 1.5f, 29, false, {-0.015f, -0.1f, 0.1f}, {0.015f, 0.1f, 0.1f}, -1},
      {30, 40, 1, 0, 1.5f, 29, false, {-0.0675f, -0.01875f, -0.075f}, {0.0675f, -0.01875f, 0.075f}, -1},
      {31, 40, 1, 0, 1.5f, 29, false, {-0.0675f, -0.0675f, -0.01875f}, {0.0675f, 0.0675f, -0.01875f}, -1},
      {32, 20, 1, 0, 1.5f, 29, false, {-0.07f, -0.1f, -0.035f}, {0.07f, 0.1f, -0.035f}, -1},
      {33, 5, 1, 3, 1.5f, 29, false, o, o, -1},
      {34, 40, 1, 0, 1.5f, 11, true, o, o, -1},
      {35, 40, 1, 0, 1.5f, 29, false, o, o, -1},
      {36, 10, 3, 1, 1.25f, 29, false, c05, C05, -1},
      {37, 10, 0.55f, 0, 1.5f, 19, false, c05, C05, -1},
  };
  // Ties the table to the number of kinds: adding a kind stops the build until it has a row here.
  // It compares the count only, so the kind numbers in the rows are kept right by hand.
  static_assert(std::size(rows) == EXPLOSION_KIND_COUNT);
  const Vec3 at{1.0f, 2.0f, 3.0f};
  // Short enough that even the fastest shrinker outlives the frame: kind 8 loses 10 a second, so
  // it goes from 1.0 to 0.9.
  constexpr float kDt = 0.01f;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.kind);
    D3DExplosions.Dequeue_All();
    ASSERT_EQ(D3DExplosions.Explode(r.kind, 8, 5, 2.0f, at), 1);
    std::vector<Explosion_Record *> burst = Live();
    ASSERT_EQ(burst.size(), 8u);
    std::vector<Vec3> start;
    for (int i = 0; i < 8; ++i) {
      const Explosion_Record &e = *burst[i];
      const Vec3 &v = e.velocity;
      EXPECT_TRUE(v.x >= r.lo.x - 1e-5f && v.x <= r.hi.x + 1e-5f) << v.x;
      EXPECT_TRUE(v.y >= r.lo.y - 1e-5f && v.y <= r.hi.y + 1e-5f) << v.y;
      EXPECT_TRUE(v.z >= r.lo.z - 1e-5f && v.z <= r.hi.z + 1e-5f) << v.z;
      // A length of -1 marks kinds whose particles differ in speed; for them the box is the only
      // check.
      if (r.length > 0) {
        EXPECT_NEAR(Vec3_Length(v), r.length, 1e-4f);
      }
      EXPECT_FLOAT_EQ(e.size, 1.0f); // half the burst's size
      EXPECT_EQ(e.tail_length, r.tail);
      start.push_back(v);
    }
    // A ring is laid out evenly: particle i at i x 45 degrees.
    if (r.kind == 0 || r.kind == 3) {
      // Particle 2 of 8 stands at 90 degrees, straight up, so its y velocity is the full length:
      // 0.1 for kind 0 and 1.0 for kind 3.
      EXPECT_NEAR(burst[2]->velocity.y, r.length, 1e-4f);
    }

    // Counted before the frame, because an incendiary adds its embers to the same list while the
    // frame runs; the difference afterwards is the number of embers.
    const std::size_t before = Live().size();
    ASSERT_EQ(Frame(kDt), 1);
    for (int i = 0; i < 8; ++i) {
      const Explosion_Record &e = *burst[i];
      ASSERT_EQ(e.in_use, 1);
      EXPECT_NEAR(e.size, 1.0f - kDt * r.shrink, 1e-5f);
      // Swirling and swarming particles leave the straight line, so only the others are held to
      // start + dt x speed x velocity. For kind 3 a velocity of 1 along x gives 0.01 x 150 = 1.5
      // units.
      if (!e.swirl_on && !e.swarm) {
        EXPECT_NEAR(e.position.x, at.x + kDt * r.speed * start[i].x, 1e-4f);
        EXPECT_NEAR(e.position.y, at.y + kDt * r.speed * start[i].y, 1e-4f);
      }
    }
    // Every particle is drawn with its tail, in its own pass; the incendiary's embers among them.
    const Render_Queue q = r.overlay ? QUEUE_TRANSFORMED : QUEUE_BLEND_ONE;
    const int embers = static_cast<int>(Live().size() - before);
    EXPECT_EQ(embers, r.kind == 25 ? 8 : 0);
    // A particle is one sprite plus one for each tail point, and an ember, with a tail of 1, makes
    // two. For kind 25 that is 8 x 4 + 8 x 2 = 48.
    EXPECT_EQ(Queued(q), 8 * (1 + r.tail) + embers * 2);
    EXPECT_EQ(Sprite(q, 0).texture_number, r.texture);
    EXPECT_EQ(Sprite(q, 0).billboard, 1);
    EXPECT_NEAR(Sprite(q, 0).scale_x, 1.0f - kDt * r.shrink, 1e-5f);
  }
}

// A count of zero or less is a success that spawns nothing. From two particles up the colour
// indices are spread over the 360 entries, so six of them lie 60 apart: 0, 60, 120 and on to 300.
TEST_F(Explosions_Test, BurstColoursRunRoundTheRampAndASingleSparkTakesAnEarlyOne) {
  ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_BURST, 0, 5, 1.0f, {0, 0, 0}), 1);
  ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_BURST, -3, 5, 1.0f, {0, 0, 0}), 1);
  EXPECT_EQ(D3DExplosions.num_explosions, 0);

  ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_BURST, 6, 5, 0.0f, {0, 0, 0}), 1);
  std::vector<Explosion_Record *> burst = Live();
  ASSERT_EQ(burst.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Colour_Index_Of(burst[i]->colour[1]), i * 60);
    EXPECT_EQ(Ramp_Of(burst[i]->colour[0]), 5);
    EXPECT_FLOAT_EQ(burst[i]->size, 0.05f); // a size below 0.1 is raised to it first
  }
  // A single try would say little about a bound if the index varies, so it is tested fifty times.
  // Emptying the pool each round makes head the new spark.
  for (int n = 0; n < 50; ++n) {
    D3DExplosions.Dequeue_All();
    ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_BURST, 1, 5, 1.0f, {0, 0, 0}), 1);
    ASSERT_EQ(D3DExplosions.num_explosions, 1);
    EXPECT_LT(D3DExplosions.head->colour_index, 40);
  }
  // Kind 37 keeps its own colour whatever the caller asks.
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_FINALE_SPARK, 1.0f, 3, 7, {0, 0, 0}, {0, 0, 0}), 1);
  // Read at the tail, since the last spark of the loop is still at the head. Ramp 3 and index 7
  // were asked for; 14 and 180 are what the kind takes.
  EXPECT_EQ(Ramp_Of(D3DExplosions.tail->colour[0]), 14);
  EXPECT_EQ(Colour_Index_Of(D3DExplosions.tail->colour[1]), 180);
}

TEST_F(Explosions_Test, LoadRefusalsSpawnNothingAndStillSucceed) {
  struct Case {
    const char *what;
    double fps;
    bool paused;
    int live;
    bool kind_0_spawns, kind_2_spawns;
  };
  // The pool holds 10000, so a third is 3333.3. With 3334 live, kind 2 is refused; from 3324 a
  // burst of ten just fits, its last particle finding 3333 before it. Kind 0 is held back only by
  // the pause.
  const Case cases[] = {
      {"a busy frame rate", 30.0, false, 0, true, false},
      {"a third of the pool in use", 60.0, false, 3334, true, false},
      {"room for ten more", 60.0, false, 3324, true, true},
      {"paused", 60.0, true, 0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    D3DExplosions.Dequeue_All();
    // The previous case may have left a low frame rate, so it is put back before filling. The
    // case's own rate and pause come after Fill, because a paused pool would refuse the filling
    // too.
    R3AVuzi.frames_per_second = 60.0;
    Fill(c.live);
    R3AVuzi.frames_per_second = c.fps;
    D3DGlobals.paused = c.paused;
    // Kind 2 has to go first. In the 3324 case ten of kind 0 would bring the pool to 3334, and
    // kind 2 would then be refused.
    EXPECT_EQ(D3DExplosions.Explode(EXPLOSION_LOWER_FAN, 10, 1, 1.0f, {0, 0, 0}), 1);
    EXPECT_EQ(D3DExplosions.num_explosions, c.live + (c.kind_2_spawns ? 10 : 0));
    EXPECT_EQ(D3DExplosions.Explode(EXPLOSION_RING, 10, 1, 1.0f, {0, 0, 0}), 1);
    EXPECT_EQ(D3DExplosions.num_explosions, c.live + (c.kind_2_spawns ? 10 : 0) + (c.kind_0_spawns ? 10 : 0));
    // Reset within the loop, or the next Fill would add nothing, and the size checks below would
    // be refused for the pause rather than for their size.
    D3DGlobals.paused = 0;
  }
  D3DExplosions.Dequeue_All();
  EXPECT_EQ(D3DExplosions.Spawn(EXPLOSION_BURST, 0.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  EXPECT_EQ(D3DExplosions.Spawn(EXPLOSION_BURST, -1.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  EXPECT_EQ(D3DExplosions.num_explosions, 0);
  // A refusal is normal under load, so it must leave no failure in the log.
  EXPECT_FALSE(Logged("FAILED"));
}

TEST_F(Explosions_Test, TheWholePoolServesKindZeroAndALongSearchDropsTheParticle) {
  // The five extra spawns report success although no slot is left for them; only the count shows
  // that they were dropped.
  Fill(EXPLOSION_RESERVOIR_SIZE + 5);
  EXPECT_EQ(D3DExplosions.num_explosions, EXPLOSION_RESERVOIR_SIZE);
  EXPECT_EQ(static_cast<int>(Live().size()), EXPLOSION_RESERVOIR_SIZE);

  // Free a slot far from the cursor: the search gives up after 150 probes rather than walk the pool.
  D3DExplosions.Dequeue_Explosion(&D3DExplosions.reservoir[5000]);
  D3DExplosions.cursor = 0;
  EXPECT_EQ(D3DExplosions.Spawn(EXPLOSION_RING, 1.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  EXPECT_EQ(D3DExplosions.num_explosions, EXPLOSION_RESERVOIR_SIZE - 1);
  // From 4900 the free slot is about 100 probes away, inside the limit of 150, so the same call
  // that just lost its particle now places it.
  D3DExplosions.cursor = 4900;
  EXPECT_EQ(D3DExplosions.Spawn(EXPLOSION_RING, 1.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  EXPECT_EQ(D3DExplosions.num_explosions, EXPLOSION_RESERVOIR_SIZE);
  EXPECT_EQ(D3DExplosions.reservoir[5000].in_use, 1);
  // A new particle joins the end of the list whatever slot it lands in, so list order follows
  // spawning, not position in the pool.
  EXPECT_EQ(D3DExplosions.tail, &D3DExplosions.reservoir[5000]);

  D3DExplosions.Dequeue_All();
  EXPECT_EQ(D3DExplosions.num_explosions, 0);
  EXPECT_EQ(D3DExplosions.head, nullptr);
  Fill(10);
  EXPECT_EQ(D3DExplosions.num_explosions, 10);
}

TEST_F(Explosions_Test, FaultsAreLoggedAndFail) {
  EXPECT_EQ(D3DExplosions.Geometric_Explosion(9, EXPLOSION_BURST, 1.0f, 1, {0, 0, 0}, 1.0f), 0);
  EXPECT_TRUE(Logged("Explosion::Geometric_Explosion - INVALID shape 9 expected [0..9]"));
  EXPECT_EQ(D3DExplosions.Geometric_Explosion(-1, EXPLOSION_BURST, 1.0f, 1, {0, 0, 0}, 1.0f), 0);
  // Kinds run from 0 to 37, so 38 is the first number past the end.
  EXPECT_EQ(D3DExplosions.Explode(38, 4, 1, 1.0f, {0, 0, 0}), 0);
  EXPECT_EQ(D3DExplosions.Spawn(-1, 1.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 0);
  // The failure starts in the colour lookup for ramp 53 and is passed up: Spawn logs it and
  // returns 0, then Explode logs its own line and returns 0 as well.
  EXPECT_EQ(D3DExplosions.Explode(EXPLOSION_BURST, 3, 53, 1.0f, {0, 0, 0}), 0);
  EXPECT_TRUE(Logged("Explosions::Spawn - Map_RGB FAILED"));
  EXPECT_TRUE(Logged("Explosions::Explode - Spawn FAILED"));
  // One past the last slot, 9999. The message quotes the live count too, so the 0 in it holds only
  // because none of the calls above left a particle behind.
  D3DExplosions.cursor = EXPLOSION_RESERVOIR_SIZE;
  EXPECT_EQ(D3DExplosions.Spawn(EXPLOSION_BURST, 1.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 0);
  EXPECT_TRUE(Logged("Explosions::Enqueue_Explosion INVALID Reservoir Position 10000 Num_Explosions 0"));
  EXPECT_EQ(D3DExplosions.Dequeue_Explosion(nullptr), 0);
  EXPECT_TRUE(Logged("Explosions::Dequeue_Explosion NULL explosion"));
  EXPECT_EQ(D3DExplosions.num_explosions, 0);
}

TEST_F(Explosions_Test, ShapedBurstsFlyOutAlongThePointsAndSkipTheCentre) {
  const float points[] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 1, -1, 0, 0, 0, 3, 7};
  ASSERT_EQ(D3DExplosions.Points_Explosion(points, 16, EXPLOSION_QUICK_BURST, 2.0f, 4, {10, 20, 30}, 0.5f), 1);
  // (1, -1, 0) sums to 0 as well: it is taken for the centre, and the trailing float is no point.
  std::vector<Explosion_Record *> burst = Live();
  // Sixteen floats make five points and one left over; two of the five are taken for the centre,
  // which leaves three particles.
  ASSERT_EQ(burst.size(), 3u);
  const Vec3 expected[] = {{0.5f, 0, 0}, {0, 1.0f, 0}, {0, 0, 1.5f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(burst[i]->velocity.x, expected[i].x);
    EXPECT_FLOAT_EQ(burst[i]->velocity.y, expected[i].y);
    EXPECT_FLOAT_EQ(burst[i]->velocity.z, expected[i].z);
    // The index counts the particles sent out, starting at 1, not the points read: (0, 0, 3) is
    // the fifth point but gets index 3.
    EXPECT_EQ(burst[i]->colour_index, i + 1);
    // The size is used as given, where Explode halves it.
    EXPECT_FLOAT_EQ(burst[i]->size, 2.0f);
    EXPECT_FLOAT_EQ(burst[i]->position.x, 10.0f);
  }
  for (int shape = 0; shape < kNum_Geometric_Shapes; ++shape)
    EXPECT_EQ(D3DExplosions.Geometric_Explosion(shape, EXPLOSION_BURST, 1.0f, 1, {0, 0, 0}, 1.0f), 1) << shape;
}

TEST_F(Explosions_Test, ParticlesShrinkAwayAndFadeFromTheScreen) {
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_RING, 0.1f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  // Kind 0 loses 1 a second, so these frames leave 0.09, 0.08, 0.07 and 0.06, all still large
  // enough to be drawn.
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(Frame(0.01f), 1);
    ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 1) << f;
    EXPECT_NEAR(Sprite(QUEUE_BLEND_ONE, 0).scale_x, 0.1f - 0.01f * (f + 1), 1e-5f);
  }
  // At 0.05 it is gone (a frame later at most, for the rounding of the steps).
  ASSERT_EQ(Frame(0.01f), 1);
  if (D3DExplosions.num_explosions) {
    ASSERT_EQ(Frame(0.01f), 1);
  }
  EXPECT_EQ(Queued(QUEUE_BLEND_ONE), 0);
  EXPECT_EQ(D3DExplosions.num_explosions, 0);
  EXPECT_EQ(D3DExplosions.reservoir[1].in_use, 0);
}

TEST_F(Explosions_Test, TailsTrailThePathInShrinkingAndRainbowSprites) {
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_RAINBOW_RING, 2.0f, 5, 100, {0, 0, 0}, {0.1f, 0, 0}), 1);
  for (int f = 0; f < 3; ++f)
    ASSERT_EQ(Frame(0.01f), 1);
  ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 4);
  float size = 2.0f - 3 * 0.01f * 2.0f;
  std::set<int> colours;
  for (int i = 0; i < 4; ++i) {
    const Render_Record &s = Sprite(QUEUE_BLEND_ONE, i);
    EXPECT_NEAR(s.scale_x, size, 1e-4f);
    // Each tail sprite is the one before it divided by 1.75: 1.94, 1.109, 0.633, 0.362. The first
    // tail point lies on the head itself, so the x values run 0.45, 0.45, 0.30, 0.15.
    size /= 1.75f;
    // The newest point is where the head is now; the older ones one frame's travel apart
    // (150 x 0.1 x 0.01 = 0.15).
    EXPECT_NEAR(s.x, 0.15f * (i == 0 ? 3 : 4 - i), 1e-4f);
    colours.insert(Colour_Index_Of(s.green));
  }
  EXPECT_EQ(colours.size(), 4u);
}

TEST_F(Explosions_Test, OffScreenParticlesGoOnlyWhileSomeoneIsPlaying) {
  struct Case {
    const char *what;
    int players;
    bool attract;
    float y;
    bool kept;
  };
  const Case cases[] = {
      {"nobody playing", 0, false, 500, true},
      {"a game, out of view", 1, false, 500, false},
      {"a game, in view", 1, false, 0, true},
      {"attract play, above the scroll line's margin", 1, true, 500, true},
      {"attract play, below it", 1, true, 75, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    D3DExplosions.Dequeue_All();
    D3DPlayer.lives_left_counter = c.players;
    D3DPlayer.players[0].autoplaying = c.attract;
    D3DWarp.distance = 100.0f;
    // This kind stands still and shrinks only from 1 to 0.9825 in the frame, so if it is gone, its
    // place on the screen is the reason.
    ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_QUICK_FLASH, 1.0f, 1, 0, {0, c.y, 0}, {0, 0, 0}), 1);
    ASSERT_EQ(Frame(0.01f), 1);
    EXPECT_EQ(D3DExplosions.num_explosions, c.kept ? 1 : 0);
  }
  // Kind 12 never goes for being out of view.
  D3DPlayer.players[0].autoplaying = 0;
  // The last case left a player in the game and an empty pool, so this is the setting and the
  // height at which the flash was removed.
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_TRAILS, 1.0f, 1, 0, {0, 500, 0}, {0, 0, 0}), 1);
  ASSERT_EQ(Frame(0.01f), 1);
  EXPECT_EQ(D3DExplosions.num_explosions, 1);
}

TEST_F(Explosions_Test, APausedFrameHoldsEveryParticleButTheMenusOverlaySparks) {
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_BURST, 1.0f, 1, 0, {0, 0, 0}, {0.1f, 0, 0}), 1);
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_OVERLAY_SHARDS, 1.0f, 1, 0, {0, 0, 0}, {0.1f, 0, 0}), 1);
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_INCENDIARY, 1.0f, 1, 0, {0, 0, 0}, {0.1f, 0, 0}), 1);
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_BURST_SMOKE_TRAIL, 1.0f, 1, 0, {0, 0, 0}, {0.1f, 0, 0}), 1);
  // Set after the four spawns, since a paused pool would have refused them.
  D3DGlobals.paused = 1;
  const int rings = D3DRings.num_rings;
  for (int f = 0; f < 10; ++f)
    ASSERT_EQ(Frame(0.05f), 1);
  std::vector<Explosion_Record *> live = Live();
  ASSERT_EQ(live.size(), 4u); // the incendiary made no embers
  for (Explosion_Record *e : live) {
    SCOPED_TRACE(e->kind);
    if (e->kind == 34) {
      // Ten frames of 0.05 s make half a second: the size falls by 0.5 at 1 a second, and the
      // spark travels 40 x 0.1 x 0.5 = 2 units.
      EXPECT_NEAR(e->size, 0.5f, 1e-4f);
      EXPECT_NEAR(e->position.x, 2.0f, 1e-4f);
      EXPECT_NE(e->angle, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(e->size, 1.0f);
      EXPECT_FLOAT_EQ(e->position.x, 0.0f);
      EXPECT_FLOAT_EQ(e->age, 0.0f);
    }
  }
  EXPECT_EQ(D3DRings.num_rings, rings);
  // Still drawn while paused: three in the scene, the spark over it.
  EXPECT_EQ(Queued(QUEUE_BLEND_ONE), 1 + 4 + 1);
  EXPECT_EQ(Queued(QUEUE_TRANSFORMED), 1);
}

TEST_F(Explosions_Test, FancyTailsLeaveRingsAbout45TimesASecond) {
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_BURST_SMOKE_TRAIL, 3.0f, 2, 10, {0, 0, 0}, {0, 0, 0}), 1);
  const Explosion_Record &e = *D3DExplosions.head;
  constexpr float kDt = 1.0f / 85.0f;
  for (int f = 0; f < 85; ++f)
    ASSERT_EQ(Frame(kDt), 1);
  // At 85 frames a second, 1/45 s is a little under two frames. A ring every second frame gives
  // about 42, and exact timing would give 45, so both ends are allowed.
  EXPECT_GE(D3DRings.kind_count[23], 42);
  EXPECT_LE(D3DRings.kind_count[23], 45);
  EXPECT_EQ(D3DRings.num_rings, D3DRings.kind_count[23]);
  // Each ring turns on from the last by the frame's share of the spin rate, and is 7 times the spark.
  const Ring_Record &first = *D3DRings.head, &second = *first.next;
  EXPECT_FLOAT_EQ(first.rate, 20.0f);
  EXPECT_NEAR(second.angle - first.angle, 20.0f * kDt, 1e-4f);
  // Frame moves the explosions only, so the rings keep the values they were left with. The first
  // dates from the first frame, when the spark had already shrunk once: 7 x (3 - 1/85) = 20.92.
  EXPECT_NEAR(first.size, 7.0f * (3.0f - kDt), 1e-3f);
  EXPECT_NEAR(e.size, 2.0f, 1e-3f);

  // Pattern 0 spawns its small rings every 0.1 s.
  D3DRings.Dequeue_All_Rings();
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_RING_SPARK_TRAIL, 3.0f, 2, 10, {0, 0, 0}, {0, 0, 0}), 1);
  for (int f = 0; f < 85; ++f)
    ASSERT_EQ(Frame(kDt), 1);
  // The first spark is still alive and trailing, so only kind 8 is counted here. One second at 0.1
  // s apart gives ten, with one either way for the rounding of the steps.
  EXPECT_GE(D3DRings.kind_count[8], 9);
  EXPECT_LE(D3DRings.kind_count[8], 11);
}

TEST_F(Explosions_Test, AnIncendiaryDropsEmbersForTenSeconds) {
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_INCENDIARY, 100.0f, 6, 0, {0, 0, 0}, {0, 0, 0}), 1);
  Explosion_Record &e = *D3DExplosions.head;
  e.shrink_rate = 0.0f; // outlive the burning
  int frames = 0;
  // The limit of 2000 frames only ends the loop if burn_on is not cleared; the frame count is
  // checked below.
  for (; e.burn_on && frames < 2000; ++frames) {
    const int before = D3DExplosions.num_explosions;
    ASSERT_EQ(Frame(0.1f), 1);
    // One ember a frame, each smaller than the incendiary, in its ramp; older embers burn out.
    const Explosion_Record &ember = *D3DExplosions.tail;
    ASSERT_EQ(ember.kind, 27);
    // start_size is read because size shrinks with age. The incendiary is held at 100, so each
    // ember should begin at the same 35.
    EXPECT_NEAR(ember.start_size, 35.0f, 1e-3f);
    EXPECT_EQ(ember.colour_map, 6);
    // At most one more, not exactly one, because an old ember can die in the same frame that a new
    // one is dropped.
    EXPECT_LE(D3DExplosions.num_explosions, before + 1);
  }
  // Ten seconds in steps of 0.1 s is 100 frames; two more are allowed for the rounding of the
  // added steps.
  EXPECT_GE(frames, 100);
  EXPECT_LE(frames, 102);
}

TEST_F(Explosions_Test, GravityPullsTheFallingKindsDeeperFasterAndFaster) {
  D3DExplosions.finale_gravity = 4.0f;
  // Size 50 keeps them all alive for the one second of the test, as none of these kinds loses even
  // 2 a second.
  for (int kind : {32, 33, 35, 37})
    ASSERT_EQ(D3DExplosions.Spawn(kind, 50.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  ASSERT_EQ(D3DExplosions.Spawn(EXPLOSION_QUICK_FLASH, 50.0f, 1, 0, {0, 0, 0}, {0, 0, 0}), 1);
  for (int f = 0; f < 20; ++f)
    ASSERT_EQ(Frame(0.05f), 1);
  // vz gains age^2 x g x dt each frame: 0.05^3 x g x (1 + 4 + ... + 400).
  const float sum = 0.05f * 0.05f * 0.05f * 2870.0f;
  // The sum is 0.000125 x 2870 = 0.35875, so kind 33 ends at 3.5875 and kind 37 at 1.435, its 4
  // being the finale_gravity set above. Kind 5 is the control that must not fall. A kind missing
  // from this map makes at() throw.
  const std::map<int, float> gravity = {{32, 1.5f}, {33, 10.0f}, {35, 1.0f}, {37, 4.0f}, {5, 0.0f}};
  for (Explosion_Record *e : Live()) {
    SCOPED_TRACE(e->kind);
    EXPECT_NEAR(e->velocity.z, gravity.at(e->kind) * sum, 1e-4f);
  }
}

} // namespace
