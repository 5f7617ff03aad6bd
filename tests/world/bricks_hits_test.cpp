// Bricks struck by bullets, ships and the rest of what moves, in their fixed order; rebounds and
// deflectors; destruction with its score, the special bonus, power cubes and reactors; the countdown.
#include "bricks_play_fixture.h"
#include "frontend/stats.h"
#include "graphics/text.h"
#include "player/player.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"

namespace {

// Bricks reach from -2 to 2 in y, so a shot starting at y -2.5 and heading this way is half a unit
// below the underside, within its one unit of look-ahead.
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

using Bricks_Hits_Test = Bricks_Play_Test;

// Three shots of strength 10 take the energy from 25 to 15, to 5, and then to its end. No points
// are given before the last one.
TEST_F(Bricks_Hits_Test, BulletsWearTheBrickDownToExactlyZeroAndItsPointsGoToTheShooter) {
  Ship(0, Vec3{0.0f, -20.0f, 0.0f}, 40.0f);
  Ship(1, Vec3{5.0f, -20.0f, 0.0f}, 40.0f);
  Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 25.0f, 1500.0f);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 1)});
  Frames(1);
  EXPECT_FLOAT_EQ(b.energy, 15.0f);
  EXPECT_EQ(bullets_[0]->active, 0);  // a plain shot ends at the brick
  EXPECT_EQ(D3DBricks.stats_hits, 0); // only the laser counts as a hit
  // The final argument makes this shot a laser, where the first was the default kind, so the hit
  // counter moves from here on.
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 1, 0)});
  Frames(1);
  EXPECT_FLOAT_EQ(b.energy, 5.0f);
  EXPECT_EQ(D3DBricks.stats_hits, 1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 0.0);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 1, 0)});
  Frames(1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 1500.0);
  // A plain brick without a light shrinks away rather than vanishing.
  EXPECT_EQ(b.shrinking, 1);
  EXPECT_EQ(b.collidable, 0);
  // A hostile shot scores nothing.
  Brick_Record &c = Place(60, Vec3{10.0f, 0.0f, 0.0f}, 5.0f, 1500.0f);
  // Owner 4 marks the shot as hostile. The brick breaks just the same, but its 1500 points are not
  // added.
  Shots({Shot(Vec3{10.0f, -2.5f, 0.0f}, kUp, 10, 4)});
  Frames(1);
  EXPECT_EQ(c.shrinking, 1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 1500.0);
}

// Three misses for three reasons: the first shot belongs to the brick itself, the second looks
// ahead from -4 to -3 and falls short of -2, and the third flies along below the underside.
TEST_F(Bricks_Hits_Test, BulletsSkipTheirOwnBrickBricksAlreadyTouchedAndShotsOutOfReach) {
  Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, b.unique_id), Shot(Vec3{0.0f, -4.0f, 0.0f}, kUp, 10),
         Shot(Vec3{0.0f, -2.5f, 0.0f}, kRight, 10)});
  Frames(1);
  EXPECT_FLOAT_EQ(b.energy, 100.0f);
  for (const Bullet_Record *s : bullets_)
    EXPECT_EQ(s->active, 1);
  // Force-field beams pass through emitter bricks.
  b.force_field_id = 3;
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 1, 22)});
  Frames(1);
  EXPECT_FLOAT_EQ(b.energy, 100.0f);
}

// One shot against one brick. Either the brick's own rebound flag or the shot's bounce byte can
// turn it back, and flown is the distance the shot has already covered.
struct Rebound_Case {
  const char *name;
  std::uint8_t rebound, bounce;
  Vec3 from, direction;
  float flown;
  std::uint8_t active;
  Vec3 direction_after;
};

TEST_F(Bricks_Hits_Test, ReboundsFollowTheBrickTheBounceByteAndTheFaceStruck) {
  // The bounce byte works on a side face but not on the underside, while a rebound brick turns the
  // shot back from below too. After just 0.5 of flight neither flag helps, and the shot ends.
  const Rebound_Case cases[] = {
      {"bounce off a side face", 0, 1, {-1.5f, 0.0f, 0.0f}, kRight, 10.0f, 1, {-1.0f, 0.0f, 0.0f}},
      {"bounce into the underside", 0, 1, {0.0f, -2.5f, 0.0f}, kUp, 10.0f, 0, kUp},
      {"plain shot", 0, 0, {-1.5f, 0.0f, 0.0f}, kRight, 10.0f, 0, kRight},
      {"rebound brick", 1, 0, {0.0f, -2.5f, 0.0f}, kUp, 10.0f, 1, {0.0f, -1.0f, 0.0f}},
      {"point blank", 1, 1, {-1.5f, 0.0f, 0.0f}, kRight, 0.5f, 0, kRight},
  };
  for (const Rebound_Case &k : cases) {
    SCOPED_TRACE(k.name);
    Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 1000.0f);
    b.rebound = k.rebound;
    Bullet_Record shot = Shot(k.from, k.direction, 1, 4);
    shot.bounce = k.bounce;
    shot.distance = k.flown;
    Shots({shot});
    Frames(1);
    EXPECT_EQ(bullets_[0]->active, k.active);
    EXPECT_FLOAT_EQ(bullets_[0]->direction.x, k.direction_after.x);
    EXPECT_FLOAT_EQ(bullets_[0]->direction.y, k.direction_after.y);
    // The shot's strength of 1 is taken from the brick in every row, whether the shot bounces or
    // ends.
    EXPECT_FLOAT_EQ(b.energy, 999.0f);
    // Retiring the brick and running a single frame takes it off the list. A second frame would
    // find the list empty, which is what starts the next level.
    b.in_use = 0;
    Empty_Traffic();
    Frames(1);
  }
}

// The shot enters at the left face, x 2, but leaves from the centre line at x 3. Its heading turns
// from +x to +y, so the position is moved as well as the direction.
TEST_F(Bricks_Hits_Test, DeflectorSendsTheShotAlongItsAngleFromItsCentreLine) {
  Brick_Record &b = Place(58, Vec3{3.0f, 0.0f, 0.0f}, 1000.0f);
  // An invulnerable brick still deflects, and the shot stays active.
  b.invulnerable = 1;
  Shots({Shot(Vec3{1.5f, 0.0f, 0.0f}, kRight, 1)});
  Frames(1);
  const Bullet_Record &s = *bullets_[0];
  EXPECT_EQ(s.active, 1);
  EXPECT_NEAR(s.direction.x, 0.0f, 1e-5);
  EXPECT_NEAR(s.direction.y, 1.0f, 1e-5);
  EXPECT_NEAR(s.position.x, 3.0f, 1e-5);
  EXPECT_GT(s.position.y, 0.0f); // moved off along the new heading
}

// One ramming of a brick by a ship that starts with 40 energy. Whether the ship lives depends on
// the brick's energy and its invulnerable flag.
struct Ship_Case {
  const char *name;
  float brick_energy;
  std::uint8_t invulnerable;
  float ship_energy_after;
  bool destroyed;
};

TEST_F(Bricks_Hits_Test, ShipsTouchingBricksLoseEnergyAndBreakWeakBricks) {
  // Bricks of 60 and 70 break and cost the ship 4 of its 40. One of 100, or an invulnerable one of
  // 60, stands and takes everything.
  const Ship_Case cases[] = {
      {"weak brick", 60.0f, 0, 36.0f, true},
      {"strong brick", 100.0f, 0, 0.0f, false},
      {"tough brick, ship survives", 70.0f, 0, 36.0f, true},
      {"invulnerable brick", 60.0f, 1, 0.0f, false},
  };
  for (const Ship_Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Scores add up from row to row, so both are cleared before each collision.
    D3DPlayer.players[1].score = 0.0;
    D3DPlayer.players[0].score = 0.0;
    Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, k.brick_energy, 700.0f);
    b.invulnerable = k.invulnerable;
    // Player two's ship does the ramming while player one's is out of play, which is why the 700
    // points do not appear in player one's score.
    Player_Record &p = Ship(1, Vec3{0.0f, 0.0f, 0.0f}, 40.0f);
    p.invulnerable = 1; // walls kill whatever the ship's own guards
    Frames(1);
    EXPECT_FLOAT_EQ(p.energy, k.ship_energy_after);
    EXPECT_EQ(b.shrinking == 1, k.destroyed);
    // The points of a brick a ship breaks go to the shared score.
    EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 0.0);
    b.in_use = 0;
    p.active = 0;
    Empty_Traffic(); // the broken brick's sparks
    Frames(1);
  }
  // Scored when player one's ship is in play.
  Ship(0, Vec3{20.0f, 0.0f, 0.0f}, 40.0f);
  // The same kind of collision, now made by player one's ship, does score the 700.
  Place(60, Vec3{20.0f, 0.0f, 0.0f}, 60.0f, 700.0f);
  Frames(1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 700.0);
}

// The ship brings 400 energy, ten times that of the other ramming tests, and still ends at exactly
// zero.
TEST_F(Bricks_Hits_Test, ReactorsThatStillCountTakeAllOfAShipsEnergy) {
  Place(54, Vec3{0.0f, 0.0f, 0.0f}, 500.0f);
  Player_Record &p = Ship(0, Vec3{0.0f, 0.0f, 0.0f}, 400.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(p.energy, 0.0f);
}

// The tests run in a fixed order and end for a brick once it is destroyed: whatever comes later is
// left alone that frame.
TEST_F(Bricks_Hits_Test, HitTestsRunInOrderAndEndWithTheBrick) {
  // The enumerators follow the order of the hit tests and also index the names below, so the two
  // lists must be changed together.
  enum Thing { ASTEROID, BULLET, SHIP, POWERUP, ALIEN, MINE, MISSILE, PARTICLE };
  const char *names[] = {"asteroid", "bullet", "ship", "powerup", "alien", "mine", "missile", "particle"};
  const Vec3 at{0.0f, 0.0f, 0.0f};
  // The lambda returns a bool, so the checks inside it are EXPECTs: an ASSERT returns without a
  // value and would not compile here.
  auto run = [&](Thing killer, Thing witness, bool kill) -> bool {
    // The brick's 50 energy is below the strength of 100 given to most killers, and low enough for
    // a ship of 40 energy to break, so one contact is enough.
    Brick_Record &b = Place(60, at, 50.0f);
    b.invulnerable = kill ? 0 : 1; // everything still strikes an invulnerable brick
    Empty_Traffic();
    for (Thing th : {killer, witness}) {
      switch (th) {
      case ASTEROID: {
        Asteroid_Record a{};
        a.position = at;
        a.world_box_min = Vec3{-0.5f, -0.5f, -0.5f};
        a.world_box_max = Vec3{0.5f, 0.5f, 0.5f};
        a.energy = 10.0f;
        a.ram_strength = 100.0f;
        a.speed_factor = 1.0f;
        a.light_slot = -1;
        EXPECT_EQ(D3DAsteroids.Enqueue_Asteroid(a), 1);
        break;
      }
      case BULLET: Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 100, 4)}); break;
      case SHIP: Ship(0, at, 40.0f); break;
      case POWERUP: {
        Powerup_Record u{};
        u.position = at;
        u.drift = Vec3{0.0f, 0.0f, 1.0f};
        u.old_box_min = Vec3{-0.2f, -0.2f, -0.2f};
        u.old_box_max = Vec3{0.2f, 0.2f, 0.2f};
        u.depth_speed = 1.0f;
        u.alive = 1;
        EXPECT_EQ(D3DPowerups.Enqueue_Powerup(u), 1);
        break;
      }
      case ALIEN: {
        Alien_Record a{};
        a.active = a.visible = a.solid = 1;
        a.position = at;
        a.direction = Vec3{0.0f, 0.0f, 1.0f};
        a.world_min = Vec3{-0.2f, -0.2f, -0.2f};
        a.world_max = Vec3{0.2f, 0.2f, 0.2f};
        a.speed = 1.0f;
        a.energy = 10.0f;
        a.shot_strength = 100.0f;
        a.behaviour = 3;
        a.light_id = a.turret_id = a.force_field_id = -1;
        EXPECT_EQ(D3DAliens.Enqueue_Alien(a), 1);
        break;
      }
      case MINE: EXPECT_EQ(D3DMines.Spawn(0, 4, 0.6f, at, {0.0f, 0.0f, 0.0f}), 1); break;
      case MISSILE: {
        EXPECT_EQ(D3DMissiles.Spawn(MISSILE_ALIEN, 4, 0.01f, at, {0.0f, 0.0f, 1.0f}), 1);
        // The strength is set on the stored missile because Spawn takes no such argument in this
        // call.
        D3DMissiles.tail->strength = 100;
        break;
      }
      case PARTICLE: {
        Explosion_Record e{};
        e.position = at;
        e.velocity = Vec3{0.0f, 0.0f, 1.0f};
        e.speed = 1.0f;
        e.size = 2.0f;
        e.damage = 1;
        EXPECT_EQ(D3DExplosions.Enqueue_Explosion(e), 1);
        break;
      }
      }
    }
    Frames(1);
    bool touched = false;
    // Each kind shows contact in its own way, such as a speed or an energy set to zero, so each is
    // compared with the value it was given above.
    switch (witness) {
    case ASTEROID: touched = D3DAsteroids.head->speed_factor == 0.0f; break;
    case BULLET: touched = bullets_[0]->brick_touched != 0; break;
    case SHIP: touched = D3DPlayer.players[0].energy < 40.0f; break;
    case POWERUP: touched = D3DPowerups.head->depth_speed == 0.0f; break;
    case ALIEN: touched = D3DAliens.head->energy == 0.0f; break;
    case MINE: touched = D3DMines.head->exploded != 0; break;
    case MISSILE: touched = D3DMissiles.head->lifespan < 0.0f; break;
    case PARTICLE: touched = D3DExplosions.head->speed == 0.0f; break;
    }
    b.in_use = 0;
    // The ship is not part of the traffic that gets emptied, so its record is reset separately.
    // Otherwise it would strike the brick of the next run.
    D3DPlayer.players[0] = Player_Record{};
    Empty_Traffic();
    Frames(1);
    return touched;
  };
  // Each thing that can destroy the brick, with the one tested after it.
  const Thing order[] = {ASTEROID, BULLET, SHIP, POWERUP, ALIEN, MINE, MISSILE, PARTICLE};
  for (int i = 0; i + 1 < 8; ++i) {
    // A pickup cannot destroy a brick, so it appears as a witness and never as a killer. For the
    // alien that follows it, the ship stands in, and the half with the destroyed brick is skipped.
    const Thing killer = order[i] == POWERUP ? order[i - 1] : order[i];
    const Thing witness = order[i + 1];
    SCOPED_TRACE(std::string(names[killer]) + " before " + names[witness]);
    EXPECT_TRUE(run(killer, witness, false)) << "the witness reaches a brick that stands";
    if (order[i] != POWERUP) {
      EXPECT_FALSE(run(killer, witness, true)) << "a destroyed brick tests nothing more";
    }
  }
}

// The two shots stand for one bullet because they share a spawn clock. The first cube gives its
// 1000 points and the second has its value replaced by 50000, making 51000.
TEST_F(Bricks_Hits_Test, OneBulletTakingTwoPowerCubesMakesTheSecondAMultiKill) {
  Ship(0, Vec3{0.0f, -30.0f, 0.0f}, 40.0f);
  Place(185, Vec3{0.0f, 0.0f, 0.0f}, 10.0f, 1000.0f);
  Brick_Record &second = Place(185, Vec3{10.0f, 0.0f, 0.0f}, 10.0f, 1000.0f);
  Place(60, Vec3{40.0f, 0.0f, 0.0f}, 10.0f); // the level goes on
  Bullet_Record first = Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 0, 0, 20), second_shot = first;
  second_shot.position.x = 10.0f;
  // The equal clocks are what link the two kills; the value itself just has to be the same on
  // both.
  first.spawn_clock = second_shot.spawn_clock = 77;
  Shots({first, second_shot});
  Frames(1);
  EXPECT_FLOAT_EQ(second.points, 50000.0f);
  EXPECT_EQ(D3DBricks.stats_multi_kills, 2);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 51000.0);
}

// Shooting all three targets in one frame gives a single 25000, not one for each. The fourth brick
// is worth no points, so any change in the score after it would be a second bonus.
TEST_F(Bricks_Hits_Test, EveryTargetDestroyedGivesTheSpecialBonusOnce) {
  Ship(0, Vec3{0.0f, -30.0f, 0.0f}, 40.0f);
  for (int i = 0; i < 3; ++i) {
    Level_Map_Object o = Make_Object(0, 60, 0.0f);
    o.position = Level_Vec3{10.0f * static_cast<float>(i), 0.0f, 0.0f};
    o.energy = 5.0f;
    o.collidable = 1;
    o.target = 1;
    ASSERT_EQ(D3DBricks.Spawn(o), 1);
  }
  // Spawning is what counts the targets, so this confirms the starting number before the shots
  // bring it down.
  ASSERT_EQ(D3DBricks.stats_targets, 3);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10), Shot(Vec3{10.0f, -2.5f, 0.0f}, kUp, 10),
         Shot(Vec3{20.0f, -2.5f, 0.0f}, kUp, 10)});
  Frames(1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 25000.0);
  // Further kills give nothing more.
  Place(60, Vec3{40.0f, 0.0f, 0.0f}, 5.0f);
  Shots({Shot(Vec3{40.0f, -2.5f, 0.0f}, kUp, 10)});
  Frames(1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 25000.0);
}

// Both bricks are struck in the same frame and differ by the light flag. The lit one is out of use
// at once, while the plain one stays in use until its shrinking ends.
TEST_F(Bricks_Hits_Test, ALitBrickIsFreedAtOnceAndAPlainOneShrinksAway) {
  Brick_Record &plain = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 5.0f);
  Brick_Record &lit = Place(60, Vec3{10.0f, 0.0f, 0.0f}, 5.0f);
  Brick_Record &other = Place(60, Vec3{20.0f, 0.0f, 0.0f}, 5.0f);
  lit.has_light = 1;
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 4), Shot(Vec3{10.0f, -2.5f, 0.0f}, kUp, 10, 4)});
  Frames(1);
  EXPECT_EQ(lit.in_use, 0);
  EXPECT_FLOAT_EQ(lit.energy, 0.0f);
  EXPECT_EQ(plain.in_use, 1);
  EXPECT_EQ(plain.shrinking, 1);
  // Only the bricks that went stop colliding.
  EXPECT_EQ(other.collidable, 1);
}

// Destroying the one reactor makes its position the centre from which the fade spreads.
TEST_F(Bricks_Hits_Test, TheLastReactorStartsTheMeltdownAndItsFadeSpreads) {
  Brick_Record &reactor = Place(54, Vec3{0.0f, 0.0f, 0.0f}, 5.0f);
  Level_Map_Object o = Make_Object(0, 60, 0.0f);
  o.position = Level_Vec3{5.0f, 0.0f, 0.0f};
  o.melt = 1;
  ASSERT_EQ(D3DBricks.Spawn(o), 1);
  Brick_Record &melting = *D3DBricks.tail;
  ASSERT_EQ(D3DBricks.num_reactors, 1);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 0, 0)});
  Frames(1);
  EXPECT_EQ(D3DBricks.num_reactors, 0);
  EXPECT_FLOAT_EQ(D3DBricks.meltdown_centre.x, reactor.position.x);
  Empty_Traffic();
  // 12.5 units a second: the fade reaches the brick 5 units away after 0.4 s, and takes 2.5 s more.
  Frames(30, 0.1f);
  // The 30 frames last 3.0 s, just over the 0.4 + 2.5 = 2.9 s needed. The fade stops at 0.5, not
  // at zero, and the brick is then inactive.
  EXPECT_FLOAT_EQ(melting.brightness_2, 0.5f);
  EXPECT_EQ(melting.active, 0);
  EXPECT_LT(melting.brightness_1, 1.0f);
}

// The shot is strong enough to destroy the reactor, 10 against 5, but a power cube is spent in its
// place and the reactor keeps its energy.
TEST_F(Bricks_Hits_Test, ALinkedReactorSurvivesAndAPowerCubeGoesInstead) {
  Brick_Record &reactor = Place(54, Vec3{0.0f, 0.0f, 0.0f}, 5.0f);
  Brick_Record &cube = Place(185, Vec3{10.0f, 0.0f, 0.0f}, 50.0f, 900.0f);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 0, 1)});
  Frames(1);
  EXPECT_FLOAT_EQ(reactor.energy, 5.0f);
  EXPECT_EQ(D3DBricks.num_reactors, 1);
  Empty_Traffic();
  // The cube goes in this later frame, by which time the request flag is clear again. Its 900
  // points are wiped, so the exchange earns nothing.
  Frames(1);
  EXPECT_EQ(cube.shrinking, 1);
  EXPECT_FLOAT_EQ(cube.points, 0.0f);
  EXPECT_EQ(D3DBricks.cube_explode, 0);
}

// The same shot is fired at the reactor twice. With the shield up it takes nothing; once the
// shield is blown it takes its 10, from 50 to 40.
TEST_F(Bricks_Hits_Test, ShieldsGuardTheReactorUntilTheyAreBlown) {
  Brick_Record &reactor = Place(54, Vec3{0.0f, 0.0f, 0.0f}, 50.0f);
  Brick_Record &shield = Place(195, Vec3{10.0f, 0.0f, 0.0f}, 4.0f);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 0, 0)});
  Frames(1);
  EXPECT_FLOAT_EQ(reactor.energy, 50.0f);
  Shots({Shot(Vec3{10.0f, -2.5f, 0.0f}, kUp, 10, 0, 0)});
  Frames(1);
  EXPECT_EQ(shield.collidable, 0);
  EXPECT_EQ(D3DBricks.inner_shield_hit, 1);
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, kUp, 10, 0, 0)});
  Frames(1);
  EXPECT_FLOAT_EQ(reactor.energy, 40.0f);
}

// The count as the screen shows it: the text the bricks keep, "<gone>" when there is none.
std::string Countdown_Shown() {
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    if (t->text_id == D3DBricks.countdown_text_id) return t->text;
  return "<gone>";
}

// The level clock is set by hand at each stage. 9.5 shows as whole seconds in two digits, "09",
// and 0.2 has no whole second left, so the text goes and the ship loses its energy and all its
// lives.
TEST_F(Bricks_Hits_Test, CountdownShowsTheLastMinuteAndTheClockRunningOutEndsTheGame) {
  ASSERT_TRUE(D3DText.One_Time_Init());
  // The reactor has energy to spare and lies away from the ship. It also shows the alarm, as its
  // flash rate goes to 3 once the count appears.
  Brick_Record &reactor = Place(54, Vec3{0.0f, 50.0f, 0.0f}, 5000.0f);
  Player_Record &p = Ship(0, Vec3{0.0f, -30.0f, 0.0f}, 40.0f);
  p.lives = 3;
  D3DZones.boss_time = 30.0f; // a boss level has no countdown
  D3DStats.level_clock = 9.5f;
  Frames(1);
  EXPECT_EQ(Countdown_Shown(), "<gone>");
  D3DZones.boss_time = 0.0f;
  Frames(1);
  EXPECT_EQ(Countdown_Shown(), "09");
  EXPECT_EQ(D3DText.count, 1);
  EXPECT_FLOAT_EQ(reactor.flash_rate, 3.0f);
  Frames(1); // the same second shows once
  EXPECT_EQ(Countdown_Shown(), "09");
  // A count still at 1 shows that the repeated second added no second text on top of the first.
  EXPECT_EQ(D3DText.count, 1);
  D3DStats.level_clock = 0.2f;
  Frames(1);
  EXPECT_EQ(Countdown_Shown(), "<gone>");
  EXPECT_FLOAT_EQ(p.energy, 0.0f);
  EXPECT_EQ(p.lives, 0);
  D3DText.Cleanup();
}

} // namespace
