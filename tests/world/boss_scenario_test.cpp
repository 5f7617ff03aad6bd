// Bosses and Black Mamba raids in the real program on the null device.
#include "game_scenario_fixture.h"

#include "player/bullets.h"
#include "player/missiles.h"
#include "world/zones.h"
#include "world/warp.h"

#include <algorithm>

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

// Level 24 gives its pilot 150 s; past that the bosses come. The ship holds its fire key throughout.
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

  // The level ends (its results pickup, or the field runs out) and the statistics hold the kill.
  const int level = D3DMap.map_number;
  int boss_kills = 0;
  ASSERT_TRUE(Run_Until(
      [&] {
        if (D3DStats.pending || D3DStats.showing) boss_kills = std::max(boss_kills, D3DStats.pairs[STATS_PAIR_BOSSES].hits);
        return D3DMap.map_number != level;
      },
      200.0));
  EXPECT_GE(boss_kills, 1) << "the results count the boss";
  EXPECT_FALSE(D3DError_Log.first_error_seen) << D3DError_Log.first_error;
}
