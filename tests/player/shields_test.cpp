// The shield bubble: the glow of its points, and what it does to what it touches: asteroids ground down,
// hostile shots turned round, mines and hostile missiles set off, and the strength it pays for each.
#include "graphics/geometric_shapes.h"
#include "weapons_fixture.h"

#include <cmath>

namespace {

// Drives the shield bubble directly through two helpers, with no game loop. Draw runs the drawing
// step, which moves the glow and picks the hit point; Touch runs one frame of collisions. The
// tests then read the results from the shared player, bullet, asteroid, mine and missile records.
// A test that needs the hit point or its colour must call Draw before Touch, because the drawing
// step is what sets them.
class Shields_Test : public Weapons_Test {
protected:
  void SetUp() override {
    Weapons_Test::SetUp();
    // The base fixture parks the players at y -20. The ship moves to the origin because Touch
    // passes a fixed centre of zero, so the bubble's centre and the ship coincide.
    ship().position = {0.0f, 0.0f, 0.0f};
    ship().shield = ship().shield_max = 10.0f;
  }
  Player_Record &ship() { return D3DPlayer.players[0]; }
  // The default frame of a whole second lets the glow reach its target in one call; pass a short
  // frame to catch it on the way.
  void Draw(int id = 0, float frame_time = 1.0f) {
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DShields.Point_Sphere(id, 0.4f, D3DPlayer.players[id].position, id == 0 ? 13 : 29, frame_time), 1);
  }
  // The 6.25 is a squared radius, so the bubble reaches 2.5 from the origin.
  void Touch(float frame_time = 0.02f) {
    ASSERT_EQ(D3DShields.Collision(0, 0.0f, 0.0f, 0.0f, 6.25f, 0, frame_time), 1);
  }
};

TEST_F(Shields_Test, TheBubbleGlowsAQuarterOfTheShipsGlowOrAQuarterWhileInvulnerable) {
  struct Case {
    float shield_glow;
    std::uint8_t invulnerable;
    float shield_time, glow;
  };
  // The last two cases differ only in shield_time: an invulnerable ship glows at 0.25 without it
  // and not at all while it runs.
  for (const Case &c :
       {Case{1.0f, 0, 1.0f, 0.25f}, Case{0.4f, 0, 1.0f, 0.1f}, Case{0.0f, 1, 0.0f, 0.25f}, Case{0.0f, 1, 1.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.shield_glow << " " << static_cast<int>(c.invulnerable));
    // A fresh module drops the glow left by the case before, which would otherwise be the starting
    // point of this one.
    D3DShields = Shields();
    ship().shield_glow = c.shield_glow;
    ship().invulnerable = c.invulnerable;
    ship().shield_time = c.shield_time;
    Draw();
    EXPECT_FLOAT_EQ(D3DShields.glow[0], c.glow);
  }

  // The glow moves at 20 a second; each player's bubble follows that player's own record.
  D3DShields = Shields();
  ship().invulnerable = 0;
  ship().shield_glow = 1.0f;
  D3DPlayer.players[1].shield_glow = 0.0f;
  // 20 a second for 0.005 s is a step of 0.1, still short of the 0.25 target, so the rate shows
  // and not the limit.
  Draw(0, 0.005f);
  EXPECT_FLOAT_EQ(D3DShields.glow[0], 0.1f);
  Draw(1, 0.005f);
  EXPECT_EQ(D3DShields.glow[1], 0.0f);

  // The ship's own shield step lights its own bubble, not the wingman's.
  D3DShields = Shields();
  ship().shield_time = 1.0f;
  ASSERT_EQ(D3DPlayer.Shields(ship(), 0.005f), 1);
  EXPECT_GT(D3DShields.glow[0], 0.0f);
  EXPECT_EQ(D3DShields.glow[1], 0.0f);
}

TEST_F(Shields_Test, EveryThirdPointOfTheSphereGetsTwoSpritesAndTheLastIsTheHitPoint) {
  ship().shield_glow = 1.0f;
  ship().position = {2.0f, 3.0f, 4.0f};
  Draw();
  // Adding 2 before dividing rounds up, since the count starts with the first point: 10 points
  // give 4, at indices 0, 3, 6 and 9.
  const int points = (Geometric_Shapes[SHIELD_SHAPE].float_count / 3 + 2) / 3;
  ASSERT_GT(points, 10);
  EXPECT_EQ(D3DRender.counts[QUEUE_ALPHA], points);
  EXPECT_EQ(D3DRender.counts[QUEUE_BLEND_ONE], points);
  float farthest = 0.0f;
  for (int i = 0; i < points; ++i) {
    const Render_Record &r = D3DRender.queues[QUEUE_ALPHA][i];
    EXPECT_EQ(r.texture_number, 109);
    EXPECT_FLOAT_EQ(r.scale_x, 0.25f);
    farthest = std::max(farthest, Vec3_Length(Vec3_Subtract({r.x, r.y, r.z}, ship().position)));
  }
  EXPECT_GT(farthest, 0.1f);
  EXPECT_LT(farthest, 4.0f) << "a bubble round the ship";
  const Render_Record &last = D3DRender.queues[QUEUE_ALPHA][points - 1];
  EXPECT_EQ(D3DShields.hit_point[0].x, last.x);
  EXPECT_EQ(D3DShields.hit_point[0].y, last.y);
  EXPECT_GE(D3DShields.hit_colour_index[0], 0);
  EXPECT_LT(D3DShields.hit_colour_index[0], 360);
}

TEST_F(Shields_Test, HostileAndFixtureShotsInsideTheBubbleComeBackAsShieldShots) {
  struct Case {
    int owner;
    std::uint8_t brick_fixture;
    float x;
    bool turned;
  };
  // The radius is compared squared: 2.0 gives 4.0, inside 6.25, while 2.6 gives 6.76, outside.
  const Case cases[] = {
      {7, 0, 2.0f, true},  // hostile
      {1, 1, 2.0f, true},  // the wingman's shot from a brick fixture
      {1, 0, 2.0f, false}, // the wingman's own shot
      {0, 1, 2.0f, false}, // this ship's own shot
      {7, 0, 2.6f, false}, // outside the squared radius
  };
  ship().shield_glow = 1.0f;
  ship().position = {0.0f, 0.0f, 0.0f};
  // Sets the hit point and colour index that the returned shots start from. With the ship at the
  // origin, that point is also the outward direction from the ship.
  Draw();
  const Vec3 from = D3DShields.hit_point[0];
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.owner << " " << static_cast<int>(c.brick_fixture) << " " << c.x);
    // Also removes the shield shot of the case before, so the count below covers this case alone.
    Clear_Bullets();
    Bullet_Record &b = Add_Bullet(5, c.owner, {c.x, 0.0f, 0.0f});
    b.brick_fixture = c.brick_fixture;
    Touch();
    EXPECT_EQ(b.active, c.turned ? 0 : 1);
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), c.turned ? 1u : 0u);
    if (!c.turned) continue;
    const Bullet_Record &s = *shots[0];
    EXPECT_EQ(s.kind, 9);
    EXPECT_EQ(s.owner, 0);
    EXPECT_EQ(s.colour_index, D3DShields.hit_colour_index[0]);
    EXPECT_EQ(s.position.x, from.x);
    EXPECT_EQ(s.position.y, from.y);
    const float largest = std::max({std::fabs(s.direction.x), std::fabs(s.direction.y), std::fabs(s.direction.z)});
    // The direction is scaled until its largest component is 1, not to unit length: (3, 4, 0)
    // would become (0.75, 1, 0).
    EXPECT_FLOAT_EQ(largest, 1.0f);
    EXPECT_GT(Vec3_Dot(s.direction, from), 0.0f) << "outward from the ship through the hit point";
  }
}

TEST_F(Shields_Test, StrengthFallsOncePerHittingFrameAndNotWhileShieldTimeLasts) {
  struct Case {
    float shield_time, shield;
    std::uint8_t invulnerable;
    float shield_after, invulnerable_time_after;
  };
  // A hit costs 1 of strength, 10 to 9. In the third case the last point goes, and that ends the
  // remaining invulnerable time too; in the fourth a running shield_time keeps both.
  for (const Case &c : {Case{1.0f, 10.0f, 0, 10.0f, 50.0f}, Case{0.0f, 10.0f, 0, 9.0f, 50.0f},
                        Case{0.0f, 1.0f, 1, 0.0f, 0.0f}, Case{0.5f, 1.0f, 1, 1.0f, 50.0f}}) {
    SCOPED_TRACE(testing::Message() << c.shield_time << " " << c.shield);
    ship().shield_time = c.shield_time;
    ship().shield = c.shield;
    ship().invulnerable = c.invulnerable;
    ship().invulnerable_time = 50.0f;
    Clear_Bullets();
    Add_Bullet(5, 8, {1.0f, 0.0f, 0.0f});
    Add_Bullet(5, 9, {0.0f, 1.0f, 0.0f});
    Touch();
    EXPECT_EQ(ship().shield, c.shield_after) << "two shots, one frame";
    EXPECT_EQ(ship().invulnerable_time, c.invulnerable_time_after);
  }
  Clear_Bullets();
  ship().shield_time = 0.0f;
  ship().shield = 5.0f;
  Touch();
  EXPECT_EQ(ship().shield, 5.0f) << "nothing touched";
}

TEST_F(Shields_Test, RocksBreakAtOnceWhileMapPlacedSpheresAreGroundDown) {
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  // Spawn appends to the list, so the tail must be taken before the next spawn moves it on.
  Asteroid_Record &rock = *D3DAsteroids.tail;
  rock.energy = 50.0f;
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_B, 0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  Asteroid_Record &tough = *D3DAsteroids.tail;
  tough.energy = 10.0f;
  // The toughness is what sets this one apart: it wears down by frame time, 150 * 0.02 = 3,
  // instead of losing all its energy at the first touch.
  tough.shield_toughness = 40.0f;
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_B, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f), 1);
  Asteroid_Record &beyond = *D3DAsteroids.tail;
  beyond.energy = 10.0f;
  // Asteroids ignore the 6.25 passed here and use their own limit of 0.5: the squared distances
  // are 0.25, 0.36 and 0.64, so the third stays untouched.
  ASSERT_EQ(D3DShields.Collision(0, 0.0f, 0.0f, 0.0f, 6.25f, 2, 0.02f), 1);
  EXPECT_EQ(rock.energy, 0.0f);
  EXPECT_EQ(rock.colour_ramp, 2) << "the bubble's ramp";
  EXPECT_EQ(ship().score, 500.0) << "size 0.2 scores 500";
  EXPECT_FLOAT_EQ(tough.energy, 7.0f) << "150 a second";
  EXPECT_EQ(beyond.energy, 10.0f) << "only the squared distance 0.5 of the centre counts";
  // Two asteroids were touched, yet one frame takes a single point.
  EXPECT_EQ(ship().shield, 9.0f);
}

TEST_F(Shields_Test, MinesScoreHalfOnceAndHostileMissilesBurst) {
  ASSERT_EQ(D3DMines.Spawn(0, 9, 0.6f, {1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  ASSERT_EQ(D3DMissiles.Spawn(MISSILE_ALIEN, 9, 0.01f, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  ASSERT_EQ(D3DMissiles.Spawn(MISSILE_PLAYER, 0, 0.01f, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 1);
  Touch();
  // The mine is still inside the bubble on this second frame, so a score given per touch would
  // double.
  Touch();
  EXPECT_TRUE(D3DMines.head->triggered);
  EXPECT_LT(D3DMines.head->countdown, 0.0f);
  EXPECT_EQ(ship().score, 500.0) << "half the mine's points, once";
  // Missiles join the list in spawn order: the head is the hostile one, the tail the ship's.
  EXPECT_EQ(D3DMissiles.head->lifespan, -1.0f);
  EXPECT_EQ(D3DMissiles.tail->lifespan, 10.0f) << "the ship's own missile flies on";
}

} // namespace
