// Missiles and mines against the structures in the real program on the null device: the walls meet them
// in the running frame, as they meet shots and ships.
#include "game_scenario_fixture.h"

#include "player/bullets.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "world/bricks/bricks.h"

#include <algorithm>

namespace {

constexpr int kWall = 135;          // tested against its box alone
constexpr int kForeign_Owner = 777; // neither a ship, a brick nor any alien of the level

// A wall standing through the ships' plane, placed as a level file places one.
Brick_Record *Place_Wall(const Vec3 &at, float energy) {
  Level_Map_Object o{};
  o.type = kWall;
  o.level = D3DMap.map_number;
  o.position = Level_Vec3{at.x, at.y, at.z};
  // Its model is a long, tall slab: a few units of it across the ship's way.
  o.scale = Level_Vec3{0.1f, 0.4f, 0.1f};
  o.energy = o.full_energy = energy;
  o.collidable = 1;
  if (!D3DBricks.Spawn(o)) return nullptr;
  return D3DBricks.tail;
}

Missile_Record *Missile_Of(int owner) {
  for (Missile_Record *m = D3DMissiles.head; m; m = m->next)
    if (m->owner == owner) return m;
  return nullptr;
}

struct Missile_Case {
  const char *name;
  int type, owner;
  float start;   // from the wall's face it flies at
  float heading; // y of the launch direction
  float damage;
};

} // namespace

TEST_F(Game_Scenario_Test, MissilesBurstOnTheWallsTheyMeetAndWearThemDown) {
  Start_Game();
  Cheat();
  Wait_For_Fly_In();
  const Missile_Case cases[] = {
      {"the ship's heat-seeker", MISSILE_PLAYER, 0, 4.0f, 0.75f, 10.0f},
      {"a turret's missile", MISSILE_ALIEN, kForeign_Owner, 4.0f, -2.0f, 4.0f},
      {"a launcher's missile", MISSILE_LAUNCHER, kForeign_Owner, 4.0f, -2.0f, 4.0f},
  };
  for (const Missile_Case &k : cases) {
    SCOPED_TRACE(k.name);
    const Vec3 ship = D3DPlayer.players[0].position;
    const Vec3 centre{ship.x, ship.y + 12.0f, ship.z};
    Brick_Record *wall = Place_Wall(centre, 1000.0f);
    ASSERT_NE(wall, nullptr) << D3DError_Log.first_error;
    const int wall_id = wall->unique_id;
    ASSERT_TRUE(Frame());
    ASSERT_EQ(wall->on_screen, 1);
    const float mid_x = 0.5f * (wall->world_min.x + wall->world_max.x);
    const Vec3 from{mid_x, k.heading > 0.0f ? wall->world_min.y - k.start : wall->world_max.y + k.start, ship.z};
    ASSERT_EQ(D3DMissiles.Spawn(k.type, k.owner, 0.01f, from, {0.0f, k.heading, 0.0f}), 1);
    // How far into the wall the missile ever got, and what the wall lost in the frame it went (shots of the
    // level may chip at it before).
    float deepest = -1e9f, before = wall->energy, after = before;
    ASSERT_TRUE(Run_Until(
        [&] {
          before = after;
          after = wall->energy;
          const Missile_Record *m = Missile_Of(k.owner);
          if (!m) return true;
          const float in = k.heading > 0.0f ? m->position.y - wall->world_min.y : wall->world_max.y - m->position.y;
          deepest = std::max(deepest, in);
          return false;
        },
        3.0))
        << "the missile still flies";
    const float depth = wall->world_max.y - wall->world_min.y;
    EXPECT_LT(deepest, depth) << "it went through the wall";
    ASSERT_EQ(wall->unique_id, wall_id);
    EXPECT_FLOAT_EQ(after, before - k.damage);
    wall->in_use = 0;
    // The burst's fragments fly out before the next wall stands.
    ASSERT_TRUE(Frames(2.0));
  }
  EXPECT_FALSE(D3DError_Log.first_error_seen) << D3DError_Log.first_error;
}

TEST_F(Game_Scenario_Test, AMineDriftingIntoAStructureBurstsOnItAndTakesItDown) {
  Start_Game();
  Cheat();
  Wait_For_Fly_In();
  const Vec3 ship = D3DPlayer.players[0].position;
  const Vec3 centre{ship.x, ship.y + 14.0f, ship.z};
  Brick_Record *wall = Place_Wall(centre, 1000.0f);
  ASSERT_NE(wall, nullptr) << D3DError_Log.first_error;
  ASSERT_TRUE(Frame());
  const float mid_y = 0.5f * (wall->world_min.y + wall->world_max.y);
  ASSERT_EQ(D3DMines.Spawn(0, kForeign_Owner, 0.6f, {wall->world_min.x - 1.0f, mid_y, ship.z}, {4.0f, 0.0f, 0.0f}), 1);
  ASSERT_EQ(D3DMines.count, 1);
  // Long before it would arm and count down by itself.
  ASSERT_TRUE(Run_Until([] { return D3DMines.count == 0; }, 1.5)) << "the mine is still there";
  // A mine takes all a structure has: it goes the way of a broken one.
  EXPECT_EQ(wall->collidable, 0);
  EXPECT_EQ(wall->shrinking, 1);
  bool burst = false;
  for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
    burst = burst || b->owner == kForeign_Owner;
  EXPECT_TRUE(burst) << "the mine's burst flies";
  EXPECT_FALSE(D3DError_Log.first_error_seen) << D3DError_Log.first_error;
}
