// What aliens wear: the trailing effects by kind and their pace, the energy gauge of a hurt alien, the
// shield bubble's life and the red glow of a targeted alien.
#include "alien_combat_fixture.h"

#include "effects/energy_bars.h"
#include "effects/explosions.h"
#include "graphics/camera.h"
#include "graphics/lights.h"

#include <cmath>

namespace {

// Checks the per-frame steps that give an alien its looks, calling them one at a time with
// hand-picked time steps so that pace and size can be worked out beforehand. The alien record
// keeps the phases and flags, while the rings, explosions, gauges and lights it brings about live
// in modules of their own, so a test often drives the alien and then reads the other module. That
// state is global, so loops over cases empty it along with the aliens. Set-up also readies the
// explosions, which some tail effects need.
class Aliens_Look_Test : public Alien_Combat_Test {
protected:
  void SetUp() override {
    Alien_Combat_Test::SetUp();
    ASSERT_EQ(D3DExplosions.One_Time_Init(), 1);
  }
};

struct Tail_Case {
  int effect;
  // Acts as a tail of its own: with effect 0 it must give rings 10 and 13, the same as effect 15.
  std::uint8_t avoids_bricks;
  std::vector<int> rings; // ring kinds, in order of kind
  bool explodes;
};

TEST_F(Aliens_Look_Test, EachTailEffectEmitsItsRingsOrExplosions) {
  const Tail_Case cases[] = {
      {1, 0, {}, true},       {5, 0, {21}, false},    {6, 0, {5}, false},       {15, 0, {10, 13}, false},
      {17, 0, {7}, true},     {22, 0, {17}, false},   {0, 1, {10, 13}, false},  {26, 0, {}, false},
  };
  for (const Tail_Case &c : cases) {
    SCOPED_TRACE(c.effect);
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
    a->tail_effect = c.effect;
    a->avoids_bricks = c.avoids_bricks;
    ASSERT_EQ(D3DAliens.Fancy_Tails(*a, kFrame), 1);
    std::vector<int> rings;
    // Turns the counts into a list in which a kind with n rings appears n times, so two rings of
    // one kind would not pass for one.
    for (int k = 0; k < RING_KIND_COUNT; ++k)
      for (int n = 0; n < D3DRings.kind_count[k]; ++n)
        rings.push_back(k);
    EXPECT_EQ(rings, c.rings);
    EXPECT_EQ(D3DExplosions.num_explosions > 0, c.explodes);
    D3DRings.Dequeue_All_Rings();
    D3DExplosions.Dequeue_All();
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Look_Test, TailEffectsComeAtTheirOwnPace) {
  struct Pace_Case {
    int effect;
    int per_second;
  };
  // About 45 a second; kind 9 every 0.05 s, kind 21 every 0.1 s.
  for (const Pace_Case &c : {Pace_Case{5, 45}, Pace_Case{9, 20}, Pace_Case{21, 10}}) {
    SCOPED_TRACE(c.effect);
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
    a->tail_effect = c.effect;
    int before = 0;
    for (int k = 0; k < RING_KIND_COUNT; ++k)
      before += D3DRings.kind_count[k];
    // A thousand steps of 0.001 s make one second, so the number of new rings is the rate itself.
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(D3DAliens.Fancy_Tails(*a, 0.001f), 1);
    int made = -before;
    for (int k = 0; k < RING_KIND_COUNT; ++k)
      made += D3DRings.kind_count[k];
    EXPECT_NEAR(made, c.per_second, 2);
    D3DRings.Dequeue_All_Rings();
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Look_Test, AHurtAlienShowsAGaugeThatGoesWithIt) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  ASSERT_EQ(D3DAliens.Energy_Bar(*a), 1);
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 0) << "unhurt";
  a->energy = a->max_energy - 1.0f;
  ASSERT_EQ(D3DAliens.Energy_Bar(*a), 1);
  // The second call must find the gauge from the first and not add another.
  ASSERT_EQ(D3DAliens.Energy_Bar(*a), 1);
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 1);
  EXPECT_EQ(a->has_energy_bar, 1);
  // The gauge module lost it: the alien asks again rather than failing.
  D3DEnergy_Bars.Dequeue_All_Energy_Bars();
  ASSERT_EQ(D3DAliens.Energy_Bar(*a), 1);
  ASSERT_EQ(D3DAliens.Energy_Bar(*a), 1);
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 1);
  // Leaving the list takes the gauge along.
  D3DAliens.Dequeue_All_Aliens();
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 0);
  // Children never show one.
  Alien_Record *child = Alien(Vec3{0.0f, 10.0f, 0.0f});
  child->no_energy_bar = 1;
  // Hurt at 2 of 10, so the flag alone is what keeps the gauge away.
  child->energy = 2.0f;
  child->max_energy = 10.0f;
  ASSERT_EQ(D3DAliens.Energy_Bar(*child), 1);
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 0);
}

TEST_F(Aliens_Look_Test, TheShieldGrowsHoldsForItsTimeAndShrinksAway) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  a->invulnerable = 1;
  a->invulnerable_time = 2.0f;
  const float full = a->scale * 0.04f * 32.75f;
  float t = 0.0f;
  for (; t < 1.0f; t += 0.01f)
    ASSERT_EQ(D3DAliens.Invulnerable(*a, 0.01f), 1);
  EXPECT_FLOAT_EQ(a->shield_size, full);
  EXPECT_EQ(a->shield_phase, 2);
  for (; t < 2.1f; t += 0.01f)
    ASSERT_EQ(D3DAliens.Invulnerable(*a, 0.01f), 1);
  // The two seconds are up and the bubble is shrinking, but the alien stays invulnerable until the
  // bubble is gone.
  EXPECT_EQ(a->shield_phase, 3);
  EXPECT_EQ(a->invulnerable, 1);
  for (int i = 0; i < 100 && a->invulnerable; ++i)
    ASSERT_EQ(D3DAliens.Invulnerable(*a, 0.01f), 1);
  EXPECT_EQ(a->invulnerable, 0);
  EXPECT_EQ(a->shield_size, 0.0f);
}

TEST_F(Aliens_Look_Test, ATargetedAlienGlowsRedWithinHalfASecondAndFadesInOne) {
  Player_Record &ship = D3DPlayer.players[0];
  ship.box_min = Vec3{-1.0f, -1.0f, -1.0f};
  ship.box_max = Vec3{1.0f, 1.0f, 1.0f};
  Alien_Record *a = Alien(Vec3{0.0f, 15.0f, 0.0f}); // 15 up the field: within the sights' reach
  ASSERT_EQ(D3DAliens.Construct_Bounding_Box(*a), 1);
  for (int i = 0; i < 25; ++i)
    ASSERT_EQ(D3DAliens.Red_Target(*a, 0.01f), 1);
  EXPECT_NEAR(a->material.emissive.r, 0.5f, 1e-4f);
  // Twenty-five steps gave 0.5, a rate of 2 a second; thirty more would reach 1.1, so the glow has
  // to stop at 1.
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(D3DAliens.Red_Target(*a, 0.01f), 1);
  EXPECT_FLOAT_EQ(a->material.emissive.r, 1.0f);
  EXPECT_EQ(ship.red_target_lock, 1);
  a->position.y = 40.0f;
  // The position was changed by hand, which leaves the box where it was until it is built again.
  ASSERT_EQ(D3DAliens.Construct_Bounding_Box(*a), 1);
  // Fading runs at half the pace: 0.9 s leaves about 0.1, and the 0.11 s after it must end at
  // exactly 0.
  for (int i = 0; i < 90; ++i)
    ASSERT_EQ(D3DAliens.Red_Target(*a, 0.01f), 1);
  EXPECT_GT(a->material.emissive.r, 0.0f);
  for (int i = 0; i < 11; ++i)
    ASSERT_EQ(D3DAliens.Red_Target(*a, 0.01f), 1);
  EXPECT_EQ(a->material.emissive.r, 0.0f);
}

// The light a lit alien carries shines on the side the player sees: just above its top, toward the
// camera, not buried behind it.
TEST_F(Aliens_Look_Test, ALitAliensLightRidesJustAboveItsTopTowardTheCamera) {
  ASSERT_EQ(D3DLights.Free_All(nullptr, true), 1);
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  a->has_light = 1;
  ASSERT_EQ(D3DAliens.Construct_Bounding_Box(*a), 1);
  // A box with no depth could not tell the near side from the far one.
  ASSERT_LT(a->world_min.z, a->world_max.z);
  ASSERT_EQ(D3DAliens.Lights(*a), 1);
  ASSERT_GE(a->light_id, 0);
  const Gpu_Vector at = D3DLights.slots[a->light_id].light.position;
  EXPECT_FLOAT_EQ(at.z, a->world_min.z - 0.5f);
  // The half unit is taken off z, which brings the light nearer only if the camera lies on the
  // low-z side; comparing distances to the eye proves that it does.
  EXPECT_LT(std::fabs(D3DCamera.eye.z - at.z), std::fabs(D3DCamera.eye.z - a->world_min.z)) << "nearer the camera";
  EXPECT_FLOAT_EQ(at.x, a->position.x);
  EXPECT_FLOAT_EQ(at.y, a->position.y);
  D3DAliens.Dequeue_All_Aliens();
  EXPECT_EQ(D3DLights.Free_All(nullptr, true), 1);
}

} // namespace
