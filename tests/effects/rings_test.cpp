// Rings: growth, drift, spin and fading over frames, the kinds' looks, the refusals under load, the
// extended spawns that must touch only the ring they made, and the jet wash that draws smoke along.
#include "effects_support.h"

#include <set>

namespace {

class Rings_Test : public Effects_Test {
protected:
  int Frame(float dt) {
    D3DRender.Clear_Queues();
    return D3DRings.Frame_Move(device_.get(), dt);
  }
  static int Spawn(int kind, float size = 1.0f, float x = 0.0f) {
    return D3DRings.Spawn({.kind = kind, .size = size, .colour_map = 2, .colour_index = 90, .position = {x, 0, 0}});
  }
};

TEST_F(Rings_Test, KindsOutsideTheTableAreFaults) {
  EXPECT_EQ(Spawn(41), 0);
  EXPECT_TRUE(Logged("Rings::Spawn - INVALID type 41"));
  EXPECT_EQ(Spawn(-1), 0);
  EXPECT_EQ(D3DRings.Spawn({.kind = 41, .colour_map = 2, .colour_index = 90}, {.rate = 5}), 0);
  EXPECT_TRUE(Logged("Rings::Spawn_Ex - Spawn FAILED"));
  EXPECT_EQ(D3DRings.num_rings, 0);
  EXPECT_EQ(Spawn(40), 1);
  EXPECT_EQ(D3DRings.num_rings, 1);
  EXPECT_EQ(D3DRings.Spawn({.kind = 3, .colour_map = 53}), 0);
  EXPECT_TRUE(Logged("Rings::Spawn -Map_RGB FAILED"));
  EXPECT_EQ(D3DRings.Dequeue_Ring(nullptr), 0);
  EXPECT_TRUE(Logged("Rings::Dequeue_Ring NULL ring"));
}

// How long a ring lives and what it grows to, for kinds that grow, hold, shrink and brighten.
TEST_F(Rings_Test, RingsGrowDriftAndFadeOutOverTheirLives) {
  struct Case {
    int kind;
    float size;
    float life;       // seconds until it is gone
    float final_size; // just before it goes
  };
  const Case cases[] = {
      {0, 1.0f, 0.5f, 6.0f},   // fade 2, growth 10
      {15, 2.0f, 0.25f, 0.0f}, // shrinks 8 a second: gone with its size
      {9, 1.0f, 1.523f, 1.0f}, // holds its size while it fades at 0.65
      {38, 2.2f, 2.0f, 0.0f},  // shrinks at 1.1 while brightening from black
  };
  constexpr float kDt = 0.001f;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    D3DRings.Dequeue_All_Rings();
    ASSERT_EQ(D3DRings.Spawn({.kind = c.kind,
                              .size = c.size,
                              .colour_map = 2,
                              .colour_index = 90,
                              .position = {0, 0, 0},
                              .drift = {1.0f, 0, 0}}),
              1);
    const Ring_Record &r = *D3DRings.head;
    float t = 0.0f, last_size = c.size;
    while (D3DRings.num_rings && t < 5.0f) {
      last_size = r.size;
      ASSERT_EQ(Frame(kDt), 1);
      t += kDt;
    }
    EXPECT_NEAR(t, c.life, 0.01f);
    EXPECT_NEAR(last_size, c.final_size, 0.06f);
  }
  // Kind 38 starts nearly black and brightens to full at most.
  ASSERT_EQ(Spawn(38, 5.0f), 1);
  ASSERT_EQ(Frame(0.0f), 1);
  EXPECT_NEAR(Sprite(QUEUE_BLEND_ONE, 0).green, 0.011f * 0.25f, 1e-4f);
  for (int f = 0; f < 40; ++f)
    ASSERT_EQ(Frame(0.1f), 1);
  EXPECT_FLOAT_EQ(D3DRings.head->brightness, 1.0f);
}

TEST_F(Rings_Test, EachFrameDrawsTheRingMovedSpunAndDimmed) {
  ASSERT_EQ(D3DRings.Spawn({.kind = 8,
                            .size = 2.0f,
                            .colour_map = 2,
                            .colour_index = 90,
                            .position = {1, 2, 3},
                            .drift = {1.0f, -2.0f, 0.5f}}),
            1);
  ASSERT_EQ(Frame(0.1f), 1);
  ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 1);
  const Render_Record &s = Sprite(QUEUE_BLEND_ONE, 0);
  // Speed 0.25: drift x dt x speed.
  EXPECT_NEAR(s.x, 1.025f, 1e-5f);
  EXPECT_NEAR(s.y, 1.95f, 1e-5f);
  EXPECT_NEAR(s.z, 3.0125f, 1e-5f);
  EXPECT_NEAR(s.scale_x, 2.1f, 1e-5f);
  // The colour is the ramp's at the brightness before this frame's fade.
  EXPECT_NEAR(s.red, 0.02f * 0.85f, 1e-5f);
  EXPECT_NEAR(s.green, 0.25f * 0.85f, 1e-5f);
  EXPECT_EQ(s.texture_number, 83);
  EXPECT_EQ(s.rotate_about_axis, 1);
  EXPECT_NEAR(s.angle, 0.1f, 1e-5f);
  EXPECT_EQ(s.zoom_depth, 0);
  ASSERT_EQ(Frame(0.1f), 1);
  EXPECT_NEAR(Sprite(QUEUE_BLEND_ONE, 0).red, 0.02f * 0.8f, 1e-5f);

  // Out of view it goes.
  ASSERT_EQ(D3DRings.Spawn({.kind = 8, .size = 2.0f, .colour_map = 2, .colour_index = 90, .position = {0, 300, 0}}), 1);
  ASSERT_EQ(Frame(0.1f), 1);
  EXPECT_EQ(D3DRings.num_rings, 1);
}

TEST_F(Rings_Test, KindsChooseTheirTextureFacingAndBlend) {
  struct Case {
    int kind;
    std::set<int> textures;
    int billboard_flat_view, billboard_overhead;
    int blend;
  };
  const Case cases[] = {
      {0, {78}, 0, 1, 1},
      {1, {79}, 0, 0, 1},
      {31, {90}, 1, 1, 1},
      {32, {107}, 1, 1, 0},
      {36, {107}, 1, 1, 0},
      {40, {83}, 0, 0, 1},
      {14, {101, 110, 81, 85, 89}, 0, 1, 1},
      {39, {101, 110, 81, 85, 89}, 0, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    for (int overhead = 0; overhead < 2; ++overhead) {
      D3DCamera.overhead = static_cast<std::uint8_t>(overhead);
      std::set<int> seen;
      for (int n = 0; n < 40; ++n) {
        D3DRings.Dequeue_All_Rings();
        ASSERT_EQ(Spawn(c.kind), 1);
        ASSERT_EQ(Frame(0.0f), 1);
        ASSERT_EQ(Queued(QUEUE_BLEND_ONE), 1);
        const Render_Record &s = Sprite(QUEUE_BLEND_ONE, 0);
        seen.insert(s.texture_number);
        EXPECT_EQ(s.billboard, overhead ? c.billboard_overhead : c.billboard_flat_view);
        EXPECT_EQ(s.blend_variant, c.blend);
      }
      EXPECT_EQ(seen, c.textures);
    }
  }
  D3DCamera.overhead = 0;
  // Kind 39 varies its growth and fade a little from ring to ring.
  std::set<float> growth;
  for (int n = 0; n < 10; ++n) {
    ASSERT_EQ(Spawn(39), 1);
    growth.insert(D3DRings.tail->growth);
    EXPECT_NEAR(D3DRings.tail->growth, 0.7f, 0.1f);
    EXPECT_NEAR(D3DRings.tail->fade, 0.65f, 0.25f);
  }
  EXPECT_GT(growth.size(), 5u);
}

TEST_F(Rings_Test, LoadRefusalsSucceedWithoutARingAndTheColourFormMindsOnlyTheFrameRate) {
  const Rgb white{1, 1, 1};
  for (int i = 0; i < RINGS_SPAWN_LIMIT; ++i)
    ASSERT_EQ(Spawn(3), 1);
  EXPECT_EQ(Spawn(3), 1);
  EXPECT_EQ(D3DRings.Spawn({.kind = 3, .colour_map = 2, .colour_index = 90}, {.rate = 5}), 1);
  EXPECT_EQ(D3DRings.num_rings, RINGS_SPAWN_LIMIT);
  EXPECT_EQ(D3DRings.kind_count[3], RINGS_SPAWN_LIMIT);
  // The colour form hands on to Spawn, which keeps its own limit.
  EXPECT_EQ(D3DRings.Spawn({.kind = 3}, {.rate = 5}, white), 1);
  EXPECT_EQ(D3DRings.num_rings, RINGS_SPAWN_LIMIT);

  D3DRings.Dequeue_All_Rings();
  EXPECT_EQ(D3DRings.kind_count[3], 0);
  R3AVuzi.frames_per_second = 34.0;
  EXPECT_EQ(Spawn(3), 1);
  EXPECT_EQ(D3DRings.Spawn({.kind = 3}, {.rate = 5}, white), 1);
  EXPECT_EQ(D3DRings.num_rings, 0);
  R3AVuzi.frames_per_second = 60.0;
  D3DGlobals.paused = 1;
  EXPECT_EQ(Spawn(3), 1);
  EXPECT_EQ(D3DRings.num_rings, 0);
  EXPECT_FALSE(Logged("FAILED"));
}

// A spinning spawn used to re-spin "the newest ring" after Spawn, which a refused spawn left pointing at an
// older ring or at nothing.
TEST_F(Rings_Test, ExtendedSpawnsSpinOnlyTheRingTheyMade) {
  const Rgb colour{0.2f, 0.4f, 0.6f};
  D3DGlobals.paused = 1;
  EXPECT_EQ(D3DRings.Spawn({.kind = 5, .colour_map = 2, .colour_index = 90},
                           {.rate = 77, .start_angle = 33, .axis = {1, 0, 0}}),
            1);
  EXPECT_EQ(D3DRings.Spawn({.kind = 5}, {.rate = 77, .start_angle = 33, .axis = {1, 0, 0}}, colour), 1);
  EXPECT_EQ(D3DRings.num_rings, 0);
  D3DGlobals.paused = 0;

  ASSERT_EQ(Spawn(5), 1);
  Ring_Record &old = *D3DRings.head;
  D3DGlobals.paused = 1;
  EXPECT_EQ(D3DRings.Spawn({.kind = 5, .colour_map = 2, .colour_index = 90},
                           {.rate = 77, .start_angle = 33, .axis = {1, 0, 0}}),
            1);
  EXPECT_EQ(D3DRings.Spawn({.kind = 5}, {.rate = 77, .start_angle = 33, .axis = {1, 0, 0}}, colour), 1);
  D3DGlobals.paused = 0;
  EXPECT_EQ(D3DRings.num_rings, 1);
  EXPECT_FLOAT_EQ(old.rate, 1.0f);
  EXPECT_FLOAT_EQ(old.angle, 0.0f);
  EXPECT_FLOAT_EQ(old.base_colour[1], 0.25f);

  ASSERT_EQ(D3DRings.Spawn({.kind = 1}, {.rate = 77, .start_angle = 33, .axis = {1, 0, 0}}, colour), 1);
  const Ring_Record &made = *D3DRings.tail;
  ASSERT_NE(&made, &old);
  EXPECT_EQ(made.spin_on, 1);
  EXPECT_FLOAT_EQ(made.rate, 77.0f);
  EXPECT_FLOAT_EQ(made.angle, 33.0f);
  EXPECT_FLOAT_EQ(made.axis.x, 1.0f);
  EXPECT_FLOAT_EQ(made.axis.z, 0.0f);
  EXPECT_FLOAT_EQ(made.base_colour[2], 0.6f);
  ASSERT_EQ(Frame(0.0f), 1);
  EXPECT_FLOAT_EQ(Sprite(QUEUE_BLEND_ONE, 1).blue, 0.6f);
}

TEST_F(Rings_Test, JetWashDrawsSmokeAlongBehindANearbyShip) {
  D3DWarp.speed = -10.0f;
  Player_Record &ship = D3DPlayer.players[0];
  ship.active = 1;
  ship.position = {4.0f, 2.0f, 0.0f}; // 20 squared units away
  ASSERT_EQ(D3DRings.Spawn({.kind = 34, .colour_map = 2, .colour_index = 90}), 1);
  ASSERT_EQ(D3DRings.Spawn({.kind = 32, .colour_map = 2, .colour_index = 90}), 1); // smoke that is no jet wash
  ASSERT_EQ(D3DRings.Spawn({.kind = 35, .colour_map = 2, .colour_index = 90, .position = {-6, 0, 0}}),
            1); // 104 squared units: too far
  ASSERT_EQ(Frame(0.1f), 1);
  Ring_Record &wash = *D3DRings.head;
  // Towards the ship, largest component 1, x 2 x |scroll speed| x dt.
  EXPECT_NEAR(wash.drift.x, 2.0f, 1e-4f);
  EXPECT_NEAR(wash.drift.y, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(wash.next->drift.x, 0.0f);
  EXPECT_FLOAT_EQ(wash.next->next->drift.x, 0.0f);
  ship.active = 0;
  ASSERT_EQ(Frame(0.1f), 1);
  EXPECT_NEAR(wash.drift.x, 2.0f, 1e-4f);
}

} // namespace
