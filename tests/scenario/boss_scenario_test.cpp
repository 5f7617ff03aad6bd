// Bosses and Black Mamba raids in the real program on the null device.
#include "game_scenario_fixture.h"

#include "player/bullets.h"
#include "player/missiles.h"
#include "player/powerups.h"
#include "world/asteroids.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/turret.h"
#include "world/zones.h"
#include "world/warp.h"

#include <algorithm>
#include <cstdio>

namespace {

Alien_Record *First_Boss() {
  for (Alien_Record *a = D3DAliens.head; a; a = a->next)
    if (a->boss) return a;
  return nullptr;
}

bool Shot_Of(int owner) {
  for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
    if (b->owner == owner) return true;
  for (const Missile_Record *m = D3DMissiles.head; m; m = m->next)
    if (m->owner == owner) return true;
  return false;
}

} // namespace

// Level 24 gives its pilot 150 s; past that the bosses come. The ship holds its fire key throughout. The
// 150 s are flown, not passed by the time key: by then the level's structures have scrolled by, and a boss
// among them may die on one instead of under the ship's fire.
TEST_F(Game_Scenario_Test, TheBossOfLevelTwentyFourComesAfterItsTimeFightsDiesAndIsCounted) {
  Start_Game();
  Jump_To(24);
  ASSERT_FLOAT_EQ(D3DZones.boss_time, 150.0f);
  const int fire_key = static_cast<int>(D3DSettings.record.key_binding[0]);

  ASSERT_TRUE(Run_Until([] { return First_Boss() != nullptr; }, 260.0)) << "elapsed " << D3DStats.elapsed;
  EXPECT_GT(D3DStats.elapsed, 150.0f);
  EXPECT_TRUE(Logged("Aliens::Spawn_Boss - a boss arrives"));
  EXPECT_EQ(D3DStats.pairs[STATS_PAIR_BOSSES].total, 1);
  const int boss_id = First_Boss()->id;
  const float full = First_Boss()->max_energy;
  {
    // It wears the green sky's tint, lit at full strength: the sky itself is too dark to show a craft.
    const Gpu_Colour &d = First_Boss()->material.diffuse;
    EXPECT_FLOAT_EQ(std::max({d.r, d.g, d.b}), 1.0f);
    EXPECT_FLOAT_EQ(d.g, 1.0f);
    EXPECT_LT(d.r, 0.5f);
  }

  // It fights: bullets, missiles or a ring of children of its own while the ship holds its fire ...
  bool fired = false;
  ASSERT_TRUE(Run_Until(
      [&] {
        const Alien_Record *boss = First_Boss();
        fired = fired || Shot_Of(boss_id) || (boss && boss->children > 0);
        return fired || !boss;
      },
      40.0));
  EXPECT_TRUE(fired);
  ASSERT_NE(First_Boss(), nullptr);
  // It stands on its rapid-fire gun, which shoots at the ship from the boss's top.
  const Turret_Record *gun = nullptr;
  for (const Turret_Record *t = D3DTurret.head; t; t = t->next)
    if (t->owner == boss_id) gun = t;
  ASSERT_NE(gun, nullptr) << "the boss carries no turret";
  EXPECT_EQ(gun->type, 5);
  const int gun_id = gun->id;
  const Bullet_Record *gun_shot = nullptr;
  ASSERT_TRUE(Run_Until(
      [&] {
        for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
          if (b->owner == boss_id && b->kind == BULLET_FLARE) gun_shot = b;
        return gun_shot != nullptr || !First_Boss();
      },
      40.0));
  ASSERT_NE(gun_shot, nullptr) << "the boss's gun never fired";
  gun = D3DTurret.Find(gun_id);
  ASSERT_NE(gun, nullptr);
  EXPECT_LT(Vec3_Length(Vec3_Subtract(gun_shot->position, gun->position)), 10.0f) << "fired from the gun's muzzle";
  ASSERT_NE(First_Boss(), nullptr);
  // ... and loses energy under the ship's fire until it dies.
  float lowest = full;
  D3DInput.Keyboard_State[fire_key] = 0x80;
  const bool gone = Run_Until(
      [&] {
        for (Alien_Record *a = D3DAliens.head; a; a = a->next)
          if (a->id == boss_id) {
            lowest = std::min(lowest, a->energy);
            return false;
          }
        return true;
      },
      150.0);
  D3DInput.Keyboard_State[fire_key] = 0;
  ASSERT_TRUE(gone) << "the boss still flies with " << lowest << " of " << full;
  EXPECT_LT(lowest, full);
  EXPECT_GE(D3DStats.pairs[STATS_PAIR_BOSSES].hits, 1) << "the boss was killed, not sent away";
  EXPECT_GE(D3DStats.pairs[STATS_PAIR_ALIENS].hits, 1);

  // The level ends: the results pickup is awarded as a reactor's meltdown awards it, the results screen
  // works out its figures with the boss kill among them, and the next level loads.
  const int level = D3DMap.map_number;
  ASSERT_EQ(D3DPowerups.Award_Powerup(POWERUP_STATS, 0), 1);
  int boss_kills = 0, boss_percent = 0;
  ASSERT_TRUE(Run_Until(
      [&] {
        if (D3DStats.showing) {
          boss_kills = std::max(boss_kills, D3DStats.pairs[STATS_PAIR_BOSSES].hits);
          boss_percent = std::max(boss_percent, D3DStats.pairs[STATS_PAIR_BOSSES].percent);
        }
        return D3DMap.map_number != level;
      },
      60.0));
  EXPECT_GT(boss_percent, 0);
  EXPECT_GE(boss_kills, 1) << "the results count the boss";
  EXPECT_FALSE(D3DError_Log.first_error_seen) << D3DError_Log.first_error;
}

// With the alien list full the boss is refused with its failure lines, and the game goes on.
TEST_F(Game_Scenario_Test, AFullAlienListRefusesTheBossAndTheGameGoesOn) {
  Start_Game();
  Jump_To(24);
  // The list is filled just before the level's boss time, so the wait runs on an ordinary field.
  ASSERT_NO_FATAL_FAILURE(Skip_To_Before_Boss_Time());
  ASSERT_TRUE(Run_Until([] { return D3DStats.elapsed > D3DZones.boss_time - 2.0f; }, 200.0));
  ASSERT_EQ(D3DAliens.bosses, 0);
  const Gpu_Material material{{0.7f, 0.7f, 0.7f, 1.0f}, {}, {}, {}, 0.0f};
  // Parked far up the level, out of every ship's reach.
  const auto park_map_alien = [&] {
    return D3DAliens.Spawn_From_Map({.type = 29,
                                     .position = {0.0f, 5000.0f, 0.0f},
                                     .energy = 5.0f,
                                     .score_value = 10.0f,
                                     .behaviour = ALIEN_PARKED,
                                     .attack_range = 1.0f,
                                     .material = material,
                                     .effect_colour = {1.0f, 0.5f, 0.0f, 1.0f}});
  };
  while (D3DAliens.count < ALIENS_MAX_LIVE) {
    const int before = D3DAliens.count;
    ASSERT_EQ(park_map_alien(), 1);
    ASSERT_EQ(D3DAliens.count, before + 1);
  }
  ASSERT_EQ(park_map_alien(), 1) << "a spawner's alien past the limit is refused, not a failure";
  ASSERT_EQ(D3DAliens.count, ALIENS_MAX_LIVE);
  // The level's own aliens die and leave all the while, and the boss may be asked for on any frame: the list
  // is topped up after every frame, with the room the raiders' and children's spawns have above the limit as
  // a margin, so a death or two in the next frame's walk still leaves it full when the boss is asked for.
  const auto keep_full = [&] {
    // The level moves on once all its structures have scrolled past, which this one's do soon after its boss
    // time: the ship holds its place on the level for the wait.
    D3DPlayer.scroll_speed = D3DPlayer.target_scroll_speed = 0.0f;
    while (D3DAliens.count < ALIENS_MAX_LIVE && park_map_alien() == 1) {
    }
    Alien_Spawn_Info info{};
    info.position = Vec3{0.0f, D3DWarp.distance + 5000.0f, 0.0f};
    info.direction = Vec3{0.0f, 0.0f, 0.0f};
    info.behaviour = ALIEN_PARKED;
    info.energy_base = info.max_energy_base = 5;
    info.model = 0;
    info.scale = 1.0f;
    info.scale_now = 0.5f;
    info.segments = 1;
    info.segment_shrink = info.tail_shrink = 1.0f;
    info.group_id = -1;
    info.path_number = -1;
    info.retreat_after = -1.0f;
    for (;;) {
      Alien_Record *made = nullptr;
      if (D3DAliens.Spawn(info, &made) != 1 || !made) break;
    }
  };
  keep_full();
  ASSERT_GT(D3DAliens.count, ALIENS_MAX_LIVE);
  ASSERT_TRUE(Run_Until(
      [&] {
        keep_full();
        return D3DAliens.boss_refused != 0;
      },
      260.0))
      << "elapsed " << D3DStats.elapsed << " on level " << D3DMap.map_number;
  EXPECT_EQ(First_Boss(), nullptr);
  EXPECT_TRUE(Logged("Aliens::Spawn_Boss - Spawn From Map FAILED"));
  EXPECT_TRUE(Logged("Aliens::Check_For_Boss - Spawn_Boss FAILED"));
  EXPECT_EQ(D3DStats.pairs[STATS_PAIR_BOSSES].total, 0);
  ASSERT_TRUE(Frames(5.0)) << "the game goes on";
  EXPECT_EQ(First_Boss(), nullptr) << "asked for once a level";
}

// A Black Mamba raid comes on its timer, sweeps past the ship and leaves the field.
TEST_F(Game_Scenario_Test, ABlackMambaRaidComesAndLeaves) {
  Start_Game();
  Cheat();
  // The first level's structures crowd the raiders' lane, and a raider that clips one dies of it before it
  // can leave: they are made intangible for this run, staying in play for the raiders' own look-ahead.
  for (Brick_Record *b = D3DBricks.head; b; b = b->next) b->collidable = 0;
  const Alien_Record *mamba = nullptr;
  ASSERT_TRUE(Run_Until(
      [&] {
        for (const Alien_Record *a = D3DAliens.head; a; a = a->next)
          if (a->model == ALIENS_BLACK_MAMBA_MODEL) mamba = a;
        return mamba != nullptr;
      },
      60.0));
  EXPECT_GT(D3DStats.elapsed, 5.0f) << "never in a level's first seconds";
  EXPECT_TRUE(Logged("Aliens::Spawn_Black_Mamba - a Black Mamba raid"));
  EXPECT_GE(D3DStats.pairs[STATS_PAIR_MAMBAS].total, 1);
  const int id = mamba->id;
  EXPECT_EQ(mamba->behaviour, ALIEN_MAMBA_RUN);
  const float start_y = mamba->position.y - D3DWarp.distance;
  bool passed = false, peeled = false;
  ASSERT_TRUE(Run_Until(
      [&] {
        for (const Alien_Record *a = D3DAliens.head; a; a = a->next)
          if (a->id == id) {
            passed = passed || a->position.y - D3DWarp.distance > start_y + 40.0f;
            peeled = peeled || a->behaviour == ALIEN_RETREAT;
            return false;
          }
        return true;
      },
      60.0))
      << "the raider is still on the field";
  EXPECT_TRUE(passed) << "it swept up past the ship";
  EXPECT_TRUE(peeled) << "it peeled away into the depth";
}

// An alien with an asteroid ahead sidesteps it and fires a clearing shot at it, once.
TEST_F(Game_Scenario_Test, AnAlienInAnAsteroidsPathDodgesAndClearsIt) {
  Start_Game();
  Cheat();
  Wait_For_Fly_In();
  ASSERT_TRUE(Frames(1.0));
  Alien_Spawn_Info info{};
  const Vec3 ship = D3DPlayer.players[0].position;
  info.position = Vec3{ship.x + 10.0f, ship.y + 18.0f, 0.0f};
  info.direction = Vec3{0.0f, -1.0f, 0.0f};
  info.behaviour = 0; // no steering of its own
  info.energy_base = info.max_energy_base = 50;
  info.speed = 2.0f;
  info.model = 0;
  info.scale = 1.0f;
  info.scale_now = 0.5f;
  info.segments = 1;
  info.segment_shrink = info.tail_shrink = 1.0f;
  info.shot_strength = 1.0f;
  info.group_id = -1;
  info.path_number = -1;
  info.retreat_after = -1.0f;
  Alien_Record *alien = nullptr;
  ASSERT_EQ(D3DAliens.Spawn(info, &alien), 1);
  ASSERT_NE(alien, nullptr);
  const int id = alien->id;
  const Vec3 rock_at{info.position.x, info.position.y - 3.0f, 0.0f};
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, rock_at.x, rock_at.y, rock_at.z, 0.0f, 0.0f, 0.0f, 0.5f), 1);
  Asteroid_Record *rock = D3DAsteroids.tail;
  ASSERT_TRUE(Frame());
  alien = nullptr;
  for (Alien_Record *a = D3DAliens.head; a; a = a->next)
    if (a->id == id) alien = a;
  ASSERT_NE(alien, nullptr);
  EXPECT_NE(alien->direction.x, 0.0f) << "it stepped aside";
  EXPECT_GT(alien->direction.y, -1.0f) << "and checked its dive";
  EXPECT_TRUE(rock->targeted);
  int clearing = 0;
  for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
    clearing += b->owner == id && b->kind == 14;
  EXPECT_EQ(clearing, 1);
  const int shots_left = alien->dodge_shots;
  ASSERT_TRUE(Frames(0.5));
  for (Alien_Record *a = D3DAliens.head; a; a = a->next)
    if (a->id == id) {
      EXPECT_EQ(a->dodge_shots, shots_left) << "one rock is fired at once";
    }
}

// An alien with a gun accessory carries a turret, and its shots come from the turret, not the alien.
TEST_F(Game_Scenario_Test, ATurretCarryingAlienFiresFromItsTurret) {
  Start_Game();
  Cheat();
  Wait_For_Fly_In();
  ASSERT_TRUE(Frames(1.0));
  const Gpu_Material material{{0.7f, 0.7f, 0.7f, 1.0f}, {}, {}, {}, 0.0f};
  const Vec3 ship = D3DPlayer.players[0].position;
  Alien_Record *alien = nullptr;
  // Accessory 6: the double-shot gun. Behaviour 0 leaves it hanging where it is.
  ASSERT_EQ(D3DAliens.Spawn_From_Map({.type = 29,
                                      .position = {ship.x + 4.0f, ship.y - D3DWarp.distance + 20.0f, 0.0f},
                                      .scale = {2.0f, 2.0f, 2.0f},
                                      .energy = 200.0f,
                                      .score_value = 100.0f,
                                      .attack_range = 100.0f,
                                      .material = material,
                                      .effect_colour = {1.0f, 0.5f, 0.0f, 1.0f},
                                      .accessory = 6},
                                     &alien),
            1);
  ASSERT_NE(alien, nullptr);
  const int id = alien->id;
  ASSERT_TRUE(Frame());
  const Turret_Record *turret = nullptr;
  for (const Turret_Record *t = D3DTurret.head; t; t = t->next)
    if (t->owner == id) turret = t;
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(turret->type, 6);
  const int turret_id = turret->id;
  const Bullet_Record *shot = nullptr;
  ASSERT_TRUE(Run_Until(
      [&] {
        for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
          if (b->owner == id) shot = b;
        return shot != nullptr;
      },
      15.0)) << "turret yaw " << D3DTurret.Find(turret_id)->yaw << " target " << D3DTurret.Find(turret_id)->target_yaw
             << " idle " << int(D3DTurret.Find(turret_id)->idle) << " visible " << int(D3DTurret.Find(turret_id)->visible)
             << " can " << int(D3DTurret.Find(turret_id)->can_target) << " fly-in " << int(D3DBomber.fly_in);
  EXPECT_EQ(shot->kind, 1) << "the double-shot turret's bullet";
  turret = D3DTurret.Find(turret_id);
  ASSERT_NE(turret, nullptr);
  // Fired from the muzzle, about a barrel's length from the mount, which stands on the alien's top.
  for (const Alien_Record *a = D3DAliens.head; a; a = a->next)
    if (a->id == id) {
      EXPECT_LT(turret->position.z, a->position.z);
    }
  const Vec3 d = Vec3_Subtract(shot->position, turret->position);
  EXPECT_LT(Vec3_Length(d), 6.0f);
  EXPECT_GE(D3DStats.pairs[STATS_PAIR_TURRETS].total, 1);
}

// A boss fight ends even when the ship never fights back (its pilot may die under it): the boss breaks
// off after its time, or is cleared with the lost game; its doors open again and its drums stop, and the
// program runs on.
TEST_F(Game_Scenario_Test, AnUnfoughtBossEndsAndTheGameGoesOn) {
  Start_Game();
  Wait_For_Fly_In();
  // The level's structures stand close by the ship, and a boss that flies into one dies of it as any alien
  // does; that is a death of another sort than the ending this scenario is about, so they are made
  // intangible. They stay in play, so the boss still steers around them as it would.
  for (Brick_Record *b = D3DBricks.head; b; b = b->next) b->collidable = 0;
  const Vec3 ship = D3DPlayer.players[0].position;
  ASSERT_EQ(D3DAliens.Spawn_Boss(33, ship.x + 60.0f, ship.y + 60.0f, -18.0f, 2.5f, 2.5f, 3.75f, 500.0f), 1);
  ASSERT_TRUE(D3DAliens.Boss_Alive());
  ASSERT_TRUE(Frames(1.0));
  EXPECT_EQ(D3DAliens.boss_drums_playing, 1);
  ASSERT_TRUE(Run_Until([] { return D3DAliens.bosses == 0; }, 170.0)) << "the boss still holds the level";
  EXPECT_FALSE(D3DAliens.Boss_Alive());
  ASSERT_TRUE(Frames(0.5));
  EXPECT_EQ(D3DAliens.boss_drums_playing, 0);
  EXPECT_EQ(D3DStats.pairs[STATS_PAIR_BOSSES].hits, 0) << "nobody killed it";
}

// The asteroid storm of level 33 ends the level once 180 s of it have passed: the results come, and the
// next level loads.
TEST_F(Game_Scenario_Test, AnAsteroidStormEndsItsLevelAfterThreeMinutes) {
  Start_Game();
  Jump_To(33);
  ASSERT_TRUE(Run_Until([] { return D3DAsteroids.storm != 0; }, 120.0)) << "the storm never began";
  // Half-minutes of level time pass by the developer's key until the storm's length is reached.
  for (int i = 0; i < 10 && D3DStats.elapsed < 181.0f; ++i) ASSERT_TRUE(Press({DIK_LCONTROL, DIK_T}));
  ASSERT_TRUE(Run_Until([] { return D3DStats.pending || D3DStats.showing; }, 5.0)) << "elapsed " << D3DStats.elapsed;
  EXPECT_GT(D3DStats.pairs[STATS_PAIR_ASTEROIDS].total, 0);
  ASSERT_TRUE(Run_Until([] { return D3DMap.map_number != 33; }, 30.0));
  EXPECT_FALSE(D3DError_Log.first_error_seen) << D3DError_Log.first_error;
}
