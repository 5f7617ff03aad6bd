// Alien firing: what each weapon code fires, the swell that leads up to a shot, when an alien may not
// fire at all, how often it fires, and the children bosses launch.
#include "alien_combat_fixture.h"

#include "world/bomber.h"
#include "world/map.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

// Drives alien firing step by step, calling D3DAliens directly with a chosen frame time instead of
// running whole frames. Check_For_Fire decides whether an alien starts to swell, Swell grows it to
// its peak and lets the shot go, and Fire turns weapon_code into bullets; the last tests cover the
// children bosses make. A test sets the alien's fields by hand, then reads the result from the
// alien, the bullets or the alien list. Much of the state is global, so loops over cases clear
// what would spill into the next one.
struct Weapon_Case {
  const char *name;
  int weapon_code;
  float z;
  int map_number;
  std::vector<int> kinds; // bullets it fires, sorted
};

class Aliens_Fire_Test : public Alien_Combat_Test {};

TEST_F(Aliens_Fire_Test, EachWeaponCodeFiresItsOwnShots) {
  const Weapon_Case cases[] = {
      {"depth charge", 150, 0.0f, 0, {BULLET_DEPTH_CHARGE}},
      {"incendiary near the ships' depth", 250, 1.0f, 0, {BULLET_INCENDIARY_BOMB}},
      {"incendiary out of depth", 250, 3.0f, 0, {}},
      {"homing", 350, 0.0f, 0, {BULLET_HOMING}},
      {"beam straight down", 450, 0.0f, 0, {16}},
      {"kind 17", 550, 0.0f, 0, {17}},
      {"mine only (a separate module)", 650, 0.0f, 0, {}},
      {"drone shot of its own bullet kind", 850, 0.0f, 0, {1}},
      {"nothing from 900 on", 950, 0.0f, 0, {}},
      {"missiles only below 100", 50, 0.0f, 0, {}},
      {"wave 0", 700, 0.0f, 5, {BULLET_SHRAPNEL}},
      {"wave 1", 700, 0.0f, 15, {17}},
      {"wave 2", 700, 0.0f, 25, {BULLET_INCENDIARY_BOMB}},
      {"wave 3", 700, 0.0f, 35, {BULLET_HOMING}},
      {"wave 4", 700, 0.0f, 45, {BULLET_DEPTH_CHARGE}},
      {"wave 5", 700, 0.0f, 55, {17}},
      {"wave 6", 700, 0.0f, 65, {19}},
      {"wave 7", 700, 0.0f, 75, {10}},
      {"wave 8 fires a pair", 700, 0.0f, 85, {18, 18}},
      {"later waves as wave 3", 700, 0.0f, 95, {BULLET_HOMING}},
  };
  for (const Weapon_Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Code 700 picks its shot by the tens of the map number: map 25 is wave 2 and map 85 is wave
    // 8, while 95 falls back to the wave 3 shot. The other codes run on map 0.
    D3DMap.map_number = c.map_number;
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, c.z});
    ASSERT_NE(a, nullptr);
    a->weapon_code = c.weapon_code;
    a->bullet_kind = 1;
    a->shot_strength = 1.0f;
    ASSERT_EQ(D3DAliens.Fire(*a, kFrame), 1);
    // The whole sorted list is compared, so a surplus shot fails as surely as a missing one, and
    // wave 8 must give both of its 18s.
    EXPECT_EQ(Kinds_Of(a->id), c.kinds);
    ASSERT_EQ(D3DBullets.Dequeue_All_Bullets(), 1);
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Fire_Test, WaveEightShotsLeaveEitherSideAndAimFromWhereTheyStart) {
  D3DMap.map_number = 80;
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  a->weapon_code = 750;
  ASSERT_EQ(D3DAliens.Fire(*a, kFrame), 1);
  std::vector<float> xs;
  for (const Bullet_Record *b = D3DBullets.head; b; b = b->next) {
    xs.push_back(b->position.x);
    // Each heads for the ship at the origin from its own side: inwards and down.
    EXPECT_LT(b->direction.x * b->position.x, 0.0f);
    EXPECT_LT(b->direction.y, 0.0f);
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{-5.0f, 5.0f}));
}

TEST_F(Aliens_Fire_Test, BlackMambaFiresBothGunsAlongItsOwnCourse) {
  for (float heading : {1.0f, -1.0f}) {
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
    a->weapon_code = 0;
    // The sideways 0.3 must not reach the shots, which are expected to go straight up or down by
    // the sign of y.
    a->direction = Vec3{0.3f, heading, 0.0f};
    a->hardpoint_world[0] = Vec3{-2.0f, 10.0f, 0.0f};
    a->hardpoint_world[1] = Vec3{2.0f, 10.0f, 0.0f};
    // Enough enemy shots about that the extra homing shot stays away.
    D3DBullets.hostile_count = 8;
    ASSERT_EQ(D3DAliens.Fire(*a, kFrame), 1);
    ASSERT_EQ(Kinds_Of(a->id), (std::vector<int>{62, 62}));
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next) {
      EXPECT_EQ(std::fabs(b->position.x), 2.0f);
      EXPECT_EQ(b->direction.x, 0.0f);
      // Multiplying by the heading covers both passes: with heading -1 the shot's y must be
      // negative for the product to be positive.
      EXPECT_GT(b->direction.y * heading, 0.0f);
    }
    ASSERT_EQ(D3DBullets.Dequeue_All_Bullets(), 1);
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Fire_Test, TheShotLeavesOnceAtTheTopOfTheSwellAndTheAlienShrinksBack) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  a->weapon_code = 150;
  // Swelling is started by hand, which skips the random roll in Check_For_Fire; the goal of three
  // times the base scale is the one that roll sets too.
  a->swelling = 1;
  a->swell_phase = 0;
  a->swell_scale = a->base_scale * 3.0f;
  int fired_at = -1, frames = 0;
  while (a->swelling && frames < 100) {
    ASSERT_EQ(D3DAliens.Swell(*a, kFrame), 1);
    ++frames;
    if (fired_at < 0 && D3DBullets.count > 0) fired_at = frames;
    // A step is 7/60, about 0.117, so seven full steps from 0.4 would give about 1.217; the scale
    // has to be cut to 1.2 at the top.
    EXPECT_LE(a->scale_now, a->swell_scale);
  }
  // 0.4 grows to 1.2 at 7 a second: the seventh frame reaches the top, and as long again goes back.
  EXPECT_EQ(fired_at, 7);
  EXPECT_EQ(frames, 14);
  // fired_at notes just the first shot; this total shows that no second one left on the way back
  // down.
  EXPECT_EQ(D3DBullets.count, 1);
  EXPECT_FLOAT_EQ(a->scale_now, a->base_scale);
}

TEST_F(Aliens_Fire_Test, AnAlienTheRulesHoldBackNeverStartsToSwell) {
  struct Gate {
    const char *name;
    std::function<void(Alien_Record &)> set;
    bool fires;
  };
  const Gate gates[] = {
      {"free to fire", [](Alien_Record &) {}, true},
      {"parked", [](Alien_Record &a) { a.behaviour = ALIEN_PARKED; }, false},
      {"carrying a turret", [](Alien_Record &a) { a.accessory = 1; }, false},
      {"a boss carrying its accessory", [](Alien_Record &a) { a.accessory = 5, a.boss = 1; }, true},
      {"deeper than -15", [](Alien_Record &a) { a.position.z = -16.0f; }, false},
      {"a boss deeper than -15", [](Alien_Record &a) { a.position.z = -16.0f, a.boss = 1; }, true},
      {"beyond 100", [](Alien_Record &a) { a.position.z = 101.0f; }, false},
      {"shutters", [](Alien_Record &) { D3DShutters.running = 1; }, false},
      {"nine enemy shots about", [](Alien_Record &) { D3DBullets.hostile_count = 9; }, false},
      {"frozen", [](Alien_Record &) { D3DFreeze.frozen = 1; }, false},
      {"portal jump", [](Alien_Record &) { D3DPortal.pending = 1; }, false},
      {"fly-in, far from the ship's depth", [](Alien_Record &a) { D3DBomber.fly_in = 1, a.position.z = -30.0f; },
       false},
      {"fly-in, at the ship's depth", [](Alien_Record &a) { D3DBomber.fly_in = 1, a.position.z = -4.0f; }, true},
  };
  D3DAlerts.slots[0].level = 3;
  for (const Gate &g : gates) {
    SCOPED_TRACE(g.name);
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_ATTACK);
    a->fire_class = 5;
    g.set(*a);
    // 600 frames are ten seconds, which at six checks a second gives about 60 rolls. One success
    // is enough, so the loop stops at the first swell.
    for (int i = 0; i < 600 && !a->swelling; ++i)
      ASSERT_EQ(D3DAliens.Check_For_Fire(*a, kFrame), 1);
    EXPECT_EQ(a->swelling != 0, g.fires);
    // The clock runs only for an alien that may fire.
    if (!g.fires) {
      EXPECT_EQ(a->fire_clock, 0.0f);
    }
    // The globals a gate may have switched on are put back, or they would hold back the aliens of
    // later cases too. The alien's own fields need no such care, since the next case makes a new
    // alien.
    D3DShutters.running = 0;
    D3DBullets.hostile_count = 0;
    D3DFreeze.frozen = 0;
    D3DPortal.pending = 0;
    D3DBomber.fly_in = 0;
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Fire_Test, TheChanceIsCheckedSixTimesASecond) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  for (int i = 0; i < 9; ++i)
    ASSERT_EQ(D3DAliens.Check_For_Fire(*a, kFrame), 1);
  EXPECT_NEAR(a->fire_clock, 9.0f * kFrame, 1e-5f);
  ASSERT_EQ(D3DAliens.Check_For_Fire(*a, kFrame), 1);
  EXPECT_EQ(a->fire_clock, 0.0f);
}

// One setting of the things that feed the fire chance, with the chance expected from them. A
// chance of 27 means that 28 of the 3500 possible rolls fire, since 0 counts too.
struct Chance_Case {
  int alert, fire_class, level;
  float elapsed;
  int behaviour;
  int chance; // fires on rand() % 3500 <= chance
};

TEST_F(Aliens_Fire_Test, FireChanceGrowsWithAlertClassDifficultyTimeAndAttackAndIsCapped) {
  const Chance_Case cases[] = {
      {0, 1, 1, 0.0f, ALIEN_RETREAT, 27},
      {1, 3, 1, 200.0f, ALIEN_RETREAT, 220},   // (20 + 89 + 1) x 2
      {0, 2, 3, 250.0f, ALIEN_RETREAT, 240},   // (57 + 3) x 4
      {0, 9, 1, 0.0f, ALIEN_ATTACK, 104},      // an unknown class takes 25; attack x 4
      {3, 5, 1, 300.0f, ALIEN_ATTACK, 750},    // far past the cap
  };
  constexpr int kChecks = 20000;
  for (const Chance_Case &c : cases) {
    SCOPED_TRACE(c.chance);
    D3DAlerts.slots[0].level = c.alert;
    D3DDifficulty.level = c.level;
    D3DStats.elapsed = c.elapsed;
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f}, c.behaviour);
    a->fire_class = c.fire_class;
    int fired = 0;
    for (int i = 0; i < kChecks; ++i) {
      // A step as long as the check interval makes each call one roll, so 20000 calls give 20000
      // samples.
      ASSERT_EQ(D3DAliens.Check_For_Fire(*a, 1.0f / 6.0f), 1);
      fired += a->swelling;
      a->swelling = 0;
    }
    const double expected = (c.chance + 1) / 3500.0;
    // For chance 27 the expected rate is 28/3500 = 0.008 with a margin of about 0.004; for 750 it
    // is about 0.215 with a margin of about 0.029. Both margins are several times the random
    // spread of 20000 rolls.
    EXPECT_NEAR(static_cast<double>(fired) / kChecks, expected, 0.003 + expected * 0.12);
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Fire_Test, SwellingBossesAndMambasTakeTheirOwnWeapons) {
  D3DAlerts.slots[0].level = 3;
  Alien_Record *boss = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_ATTACK, 1, 0, -1, 1);
  Alien_Record *mamba = Alien(Vec3{5.0f, 10.0f, 0.0f}, ALIEN_ATTACK, 1, 0, -1, 0, 29 + ALIENS_BLACK_MAMBA_MODEL);
  for (Alien_Record *a : {boss, mamba}) {
    a->fire_class = 5;
    a->target_player = 7; // none: a new one is picked
    for (int i = 0; i < 600 && !a->swelling; ++i)
      ASSERT_EQ(D3DAliens.Check_For_Fire(*a, kFrame), 1);
    ASSERT_TRUE(a->swelling);
    EXPECT_FLOAT_EQ(a->swell_scale, a->base_scale * 3.0f);
    EXPECT_EQ(a->target_player, 0);
  }
  EXPECT_EQ(boss->weapon_code, 99);
  EXPECT_EQ(mamba->weapon_code, 0);
}

TEST_F(Aliens_Fire_Test, ARingOfChildrenFansOutEvenlyAndStopsWhenTheRoomIsFull) {
  Alien_Record *boss = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_ATTACK, 0, 10, -1, 1, 33);
  boss->score_value = 10000.0f;
  boss->energy = 100.0f;
  ASSERT_EQ(D3DAliens.Spawn_Linear_Child(*boss, 8), 1);
  ASSERT_EQ(D3DAliens.count, 9);
  std::vector<float> angles;
  for (const Alien_Record *c = boss->next; c; c = c->next) {
    EXPECT_NEAR(std::hypot(c->direction.x, c->direction.y), 1.5f, 1e-4f);
    angles.push_back(std::atan2(c->direction.x, c->direction.y) * 180.0f / 3.14159265f);
    EXPECT_EQ(c->model, 0);
    EXPECT_EQ(c->no_energy_bar, 1);
    EXPECT_EQ(c->tail_effect, 5);
    EXPECT_EQ(c->drop_kind, 0);
    EXPECT_EQ(c->group_id, -1);
    EXPECT_EQ(c->boss, 0);
    EXPECT_EQ(c->fire_class, 1);
    EXPECT_FLOAT_EQ(c->retreat_after, 4.0f);
    EXPECT_FLOAT_EQ(c->base_scale, boss->base_scale * 0.5f);
    EXPECT_FLOAT_EQ(c->score_value, 1000.0f);
    EXPECT_FLOAT_EQ(c->energy, 2.0f); // 100 x 0.04 = 4 at most, half of it to start
  }
  // remainder brings the step into the range -180 to 180, so where the angles wrap, a step of -315
  // still reads as 45, which is 360 shared by eight.
  for (std::size_t i = 1; i < angles.size(); ++i)
    EXPECT_NEAR(std::remainder(angles[i] - angles[i - 1], 360.0f), 45.0f, 1e-2f);
  // Ring children do not use up the boss's own children.
  EXPECT_EQ(boss->children, 0);

  // A second ring finds room for only twelve more aliens of its kind: the rest are not made, and nothing
  // that is already there changes.
  ASSERT_EQ(D3DAliens.Spawn_Linear_Child(*boss, 8), 1);
  // Eight were made first and eight more by the call before, so this one has room for four and
  // stops at 20. It still returns 1: a full room is not a failure.
  ASSERT_EQ(D3DAliens.Spawn_Linear_Child(*boss, 8), 1);
  EXPECT_EQ(D3DAliens.count - D3DAliens.map_aliens, 20);
  EXPECT_EQ(boss->model, 4);
  EXPECT_EQ(boss->boss, 1);
  EXPECT_EQ(boss->drop_kind, -1);
  EXPECT_EQ(boss->drop_count, 10);
}

TEST_F(Aliens_Fire_Test, ABossLaunchesAtMostFourChildrenOneEveryFiveSeconds) {
  Alien_Record *boss = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_ATTACK, 1, 0, -1, 1);
  D3DDifficulty.level = 70000; // every check makes a child
  // Exactly 5.0 s makes no child; the clock has to go beyond it, as the steps of 5.01 below do.
  ASSERT_EQ(D3DAliens.Spawn_Child(*boss, 5.0f), 1);
  EXPECT_EQ(boss->children, 0) << "the clock must pass five seconds";
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(D3DAliens.Spawn_Child(*boss, 5.01f), 1);
  EXPECT_EQ(boss->children, 4);
  EXPECT_EQ(D3DAliens.count, 5);
  Alien_Record *plain = Alien(Vec3{5.0f, 10.0f, 0.0f}, ALIEN_ATTACK);
  // Six seconds at the same difficulty would bring a child from a boss with none yet, so being no
  // boss is what stops it here.
  ASSERT_EQ(D3DAliens.Spawn_Child(*plain, 6.0f), 1);
  EXPECT_EQ(plain->children, 0);
}

} // namespace
