// The aliens: spawning from spawner bricks and from other aliens (ids, energy by difficulty, the
// counters), behaviours over frames (path, attack, retreat, parked and woken, leaving the field),
// level data that cannot be flown, the manoeuvre table, contact tests and drawing.
#include "level_fixture.h"

#include "frontend/alerts.h"

#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/globals.h"
#include "support/game_data.h"
#include "world/aliens/aliens.h"
#include "world/autoplay.h"
#include "world/path_points.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// What a spawner brick hands over, with the values most tests want.
struct Spawner {
  int type = 29;
  Vec3 position{0.0f, 0.0f, 0.0f};
  float energy = 3.0f;
  float score = 0.0f;
  int behaviour = ALIEN_FOLLOW_PATH;
  int drop_value = 0;
  int drop_count = 0;
  int path = -1;
  int laps = 1;
  int point_limit = 0;
  float retreat_after = -1.0f;
  std::uint8_t boss = 0;
  float range = 100.0f;
  int accessory = 0;
  std::uint8_t seeks = 0;
  float speed = 10.0f;
};

class Aliens_Test : public Level_Test {
protected:
  void SetUp() override {
    Level_Test::SetUp();
    std::srand(7);
    // Every alien model is a small box; the camera keeps its start view about the origin.
    Give_Every_Model_The_Box(Vec3{-1.0f, -1.0f, -0.5f}, Vec3{1.0f, 1.0f, 0.5f});
    D3DDifficulty.level = 1;
    Place_Ship(Vec3{0.0f, -200.0f, 0.0f});
    D3DPlayer.players[1].active = 0;
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    // Dying aliens and firing ones spawn real bullets.
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
  }
  static void Place_Ship(const Vec3 &at) {
    Player_Record &p = D3DPlayer.players[0];
    p.active = 1;
    p.energy = p.max_energy = 100.0f;
    p.shield_time = 0.0f;
    p.invulnerable = 0;
    p.autoplaying = 0;
    p.score_multiplier = 1.0f;
    D3DAutoplay.on = 0;
    p.position = at;
  }
  static Alien_Record *Spawn_Map(const Spawner &s) {
    Alien_Record *a = nullptr;
    EXPECT_EQ(D3DAliens.Spawn_From_Map({.type = s.type,
                                        .position = s.position,
                                        .energy = s.energy,
                                        .score_value = s.score,
                                        .group_seed = 0,
                                        .speed = s.speed,
                                        .behaviour = s.behaviour,
                                        .drop_value = s.drop_value,
                                        .drop_count = s.drop_count,
                                        .path_number = s.path,
                                        .laps = s.laps,
                                        .point_limit = s.point_limit,
                                        .retreat_after = s.retreat_after,
                                        .boss = s.boss,
                                        .attack_range = s.range,
                                        .material = {{0.7f, 0.7f, 0.7f, 1.0f}, {}, {}, {}, 0.0f},
                                        .effect_colour = {1.0f, 0.5f, 0.0f, 1.0f},
                                        .accessory = s.accessory,
                                        .seeks_player = s.seeks},
                                       &a),
              1);
    return a;
  }
  static Alien_Spawn_Info Child_Info() {
    Alien_Spawn_Info info{};
    info.energy_base = 3;
    info.max_energy_base = 3;
    info.scale = 1.0f;
    info.scale_now = 0.4f;
    info.segments = 1;
    info.behaviour = ALIEN_MAMBA_RUN;
    info.speed = 5.0f;
    info.path_number = -1;
    info.retreat_after = -1.0f;
    return info;
  }
  // A path of points along y at x = 0.
  static void Path(int path, const std::vector<float> &ys) {
    for (int i = 0; i < static_cast<int>(ys.size()); ++i) {
      Level_Waypoint w = Make_Waypoint(path, i, ys[static_cast<std::size_t>(i)]);
      ASSERT_EQ(D3DWaypoints.Spawn(w), 1);
      D3DWaypoints.count[path] += 1;
    }
    ASSERT_EQ(D3DWaypoints.Build_Paths(), 1);
  }
  static int Frames(int n) {
    for (int i = 0; i < n; ++i)
      if (!D3DAliens.Frame_Move(nullptr, kFrame)) return 0;
    return 1;
  }
  static bool Alive(const Alien_Record *record) {
    for (const Alien_Record *a = D3DAliens.head; a; a = a->next)
      if (a == record) return true;
    return false;
  }
};

TEST_F(Aliens_Test, SpawnerBricksOfAHandBuiltLevelBecomeAliensOnceTheirTriggerIsReached) {
  Level_Contents c = Small_Level(0);
  auto spawner = [](int type, float y, int deck, float trigger) {
    Level_Map_Object o = Make_Object(0, type, y);
    o.deck_id = deck;
    o.spawner_trigger = trigger;
    o.energy = 5.0f;
    o.spawner_attack_range = 100.0f;
    o.spawner_laps = 1;
    o.spawner_path = 40;
    o.spawner_retreat_after = -1.0f;
    return o;
  };
  Level_Map_Object boss = spawner(33, 20.0f, 1, 1e6f);
  boss.behaviour = ALIEN_PARKED_AVOIDING;
  boss.spawner_boss = 1;
  Level_Map_Object path = spawner(30, 40.0f, 1, 1e6f);
  path.behaviour = ALIEN_FOLLOW_PATH;
  Level_Map_Object waiting = spawner(31, 60.0f, 2, -1e6f); // its box never comes below this
  waiting.behaviour = ALIEN_FOLLOW_PATH;
  c.objects.insert(c.objects.end(), {boss, path, waiting});
  Write_Level(0, c);
  D3DDifficulty.level = 3;
  D3DMap.map_number = 0;
  ASSERT_EQ(D3DMap.Load(), 1);
  EXPECT_EQ(D3DAliens.spawner_decks, 2);
  // The bricks' walk releases each spawner whose box has come below its trigger.
  ASSERT_EQ(D3DAliens.One_Time_Init(), 1);
  const auto release = [] {
    for (Brick_Record *b = D3DBricks.head; b; b = b->next) {
      if (b->in_use && b->type >= 29 && b->type <= 43) {
        ASSERT_EQ(D3DBricks.Spawn_Alien(*b), 1);
      }
    }
  };
  release();
  ASSERT_EQ(D3DAliens.Frame_Move(nullptr, kFrame), 1);

  ASSERT_EQ(D3DAliens.count, 2);
  EXPECT_EQ(D3DAliens.map_aliens, 2);
  EXPECT_EQ(D3DAliens.bosses, 1);
  EXPECT_EQ(D3DAliens.parked_bosses, 1);
  const Alien_Record &first = *D3DAliens.head, &second = *D3DAliens.tail;
  EXPECT_EQ(first.id, ALIENS_FIRST_MAP_ID);
  EXPECT_EQ(second.id, ALIENS_FIRST_MAP_ID + 1);
  EXPECT_EQ(first.model, 4);
  EXPECT_EQ(first.behaviour, ALIEN_PARKED);
  EXPECT_EQ(first.avoids_bricks, 1);
  EXPECT_EQ(second.behaviour, ALIEN_FOLLOW_PATH);
  EXPECT_EQ(second.path_number, 40);
  // The spawner's own place on the level, whatever the scroll did meanwhile.
  EXPECT_FLOAT_EQ(second.position.y, 40.0f);
  // Difficulty 3 adds two to the spawner's energy.
  EXPECT_FLOAT_EQ(first.energy, 7.0f);
  EXPECT_FLOAT_EQ(first.max_energy, 7.0f);
  EXPECT_FLOAT_EQ(first.score_value, 35.0f);
  int spawners_left = 0;
  for (const Brick_Record *b = D3DBricks.head; b; b = b->next)
    if (b->in_use && b->type >= 29 && b->type <= 43) spawners_left += 1;
  EXPECT_EQ(spawners_left, 1);
  // A second frame releases nothing more.
  release();
  ASSERT_EQ(D3DAliens.Frame_Move(nullptr, kFrame), 1);
  EXPECT_EQ(D3DAliens.count, 2);
  // A new level empties the list.
  ASSERT_EQ(D3DMap.Load(), 1);
  EXPECT_EQ(D3DAliens.count, 0);
  EXPECT_EQ(D3DAliens.map_aliens, 0);
}

struct Energy_Case {
  int level;
  float spawner_energy, score;
  float energy, score_value;
};

TEST_F(Aliens_Test, MapAlienEnergyGrowsWithTheDifficultyAndIsNeverBelowOne) {
  const Energy_Case cases[] = {
      {1, 0.0f, 0.0f, 1.0f, 5.0f},  {1, 5.0f, 0.0f, 5.0f, 25.0f},  {3, 5.0f, 100.0f, 7.0f, 100.0f},
      {0, 5.0f, 0.0f, 5.0f, 25.0f}, {4, -10.0f, 0.0f, 1.0f, 5.0f}, {2, 2.5f, -1.0f, 3.5f, 17.5f},
  };
  for (const Energy_Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "level " << k.level << " energy " << k.spawner_energy);
    D3DDifficulty.level = k.level;
    Spawner s;
    s.behaviour = ALIEN_PARKED;
    s.energy = k.spawner_energy;
    s.score = k.score;
    const Alien_Record *a = Spawn_Map(s);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->energy, k.energy);
    EXPECT_FLOAT_EQ(a->max_energy, k.energy);
    EXPECT_FLOAT_EQ(a->score_value, k.score_value);
  }
}

TEST_F(Aliens_Test, SpawnedAliensTakeTheLowRangeAndDeclineOnceTheirRoomIsFull) {
  D3DDifficulty.level = 4;
  D3DAliens.id_counter = 99997;
  Alien_Spawn_Info info = Child_Info();
  info.max_energy_base = 1;
  std::vector<int> ids;
  for (int i = 0; i < 20; ++i) {
    Alien_Record *a = nullptr;
    ASSERT_EQ(D3DAliens.Spawn(info, &a), 1);
    ASSERT_NE(a, nullptr);
    ids.push_back(a->id);
    // Base 3 and maximum base 1 at difficulty 4: the maximum is raised to the energy.
    EXPECT_FLOAT_EQ(a->energy, 6.0f);
    EXPECT_FLOAT_EQ(a->max_energy, 6.0f);
  }
  EXPECT_EQ(ids[0], 99997);
  EXPECT_EQ(ids[1], 99998);
  EXPECT_EQ(ids[2], ALIENS_FIRST_ID); // 99999 is never given
  for (int id : ids)
    EXPECT_TRUE(id >= ALIENS_FIRST_ID && id <= 99998) << id;

  // Twenty made by Spawn: the next is declined, quietly and without touching the others.
  const Alien_Record before = *D3DAliens.tail;
  Alien_Record *made = reinterpret_cast<Alien_Record *>(1);
  EXPECT_EQ(D3DAliens.Spawn(info, &made), 1);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(D3DAliens.count, 20);
  EXPECT_EQ(std::memcmp(&before, D3DAliens.tail, offsetof(Alien_Record, next)), 0);
  // Map aliens are never refused, and do not count against that room.
  D3DAliens.map_id_counter = ALIENS_MAP_ID_LIMIT - 1;
  Spawner parked;
  parked.behaviour = ALIEN_PARKED;
  const Alien_Record *m1 = Spawn_Map(parked);
  const Alien_Record *m2 = Spawn_Map(parked);
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m1->id, ALIENS_MAP_ID_LIMIT - 1);
  EXPECT_EQ(m2->id, ALIENS_FIRST_MAP_ID);
  ASSERT_EQ(D3DAliens.Spawn(info, &made), 1);
  EXPECT_EQ(made, nullptr);
  // One gone makes room for one more, except while paused.
  ASSERT_EQ(D3DAliens.Dequeue_Alien(D3DAliens.head), 1);
  D3DGlobals.paused = 1;
  ASSERT_EQ(D3DAliens.Spawn(info, &made), 1);
  EXPECT_EQ(made, nullptr);
  D3DGlobals.paused = 0;
  ASSERT_EQ(D3DAliens.Spawn(info, &made), 1);
  EXPECT_NE(made, nullptr);
}

TEST_F(Aliens_Test, CountersFollowWakingAndRemovalWhateverTheOrder) {
  Spawner s;
  s.behaviour = ALIEN_PARKED_AVOIDING;
  s.boss = 1;
  Alien_Record *parked_boss = Spawn_Map(s);
  s.behaviour = ALIEN_FOLLOW_PATH;
  s.boss = 0;
  s.position = Vec3{0.0f, 500.0f, 0.0f};
  Alien_Record *flying = Spawn_Map(s); // no waypoints: it retreats
  s.type = ALIENS_FIRST_MESH + ALIENS_BLACK_MAMBA_MODEL;
  s.behaviour = ALIEN_PARKED;
  s.position = Vec3{0.0f, 1000.0f, 0.0f};
  Alien_Record *mamba = Spawn_Map(s);
  ASSERT_TRUE(parked_boss && flying && mamba);
  EXPECT_EQ(D3DAliens.map_aliens, 3);
  EXPECT_EQ(D3DAliens.parked_bosses, 1);
  EXPECT_EQ(D3DAliens.black_mambas, 1);
  EXPECT_EQ(flying->behaviour, ALIEN_RETREAT);

  // A map alien that never parked gives its place back when it goes.
  ASSERT_EQ(D3DAliens.Dequeue_Alien(flying), 1);
  EXPECT_EQ(D3DAliens.map_aliens, 2);
  // A boss removed while still parked leaves no parked boss behind.
  ASSERT_EQ(D3DAliens.Dequeue_Alien(parked_boss), 1);
  EXPECT_EQ(D3DAliens.parked_bosses, 0);
  EXPECT_EQ(D3DAliens.bosses, 0);
  EXPECT_EQ(D3DAliens.map_aliens, 1);
  // A woken alien counts once, not again when it goes.
  Place_Ship(Vec3{0.0f, 1000.0f, 5.0f});
  ASSERT_EQ(Frames(1), 1);
  EXPECT_NE(mamba->behaviour, ALIEN_PARKED);
  EXPECT_EQ(D3DAliens.map_aliens, 0);
  ASSERT_EQ(D3DAliens.Dequeue_Alien(mamba), 1);
  EXPECT_EQ(D3DAliens.map_aliens, 0);
  EXPECT_EQ(D3DAliens.black_mambas, 0);
  EXPECT_EQ(D3DAliens.count, 0);
  EXPECT_EQ(D3DAliens.head, nullptr);
  EXPECT_EQ(D3DAliens.tail, nullptr);
  EXPECT_EQ(D3DAliens.Dequeue_Alien(nullptr), 0);
}

// Every accessory stands on a turret of its own number (the force field's a bare base, the zone boss's
// its rapid-fire gun); only "none" asks for no turret.
TEST_F(Aliens_Test, EveryAccessoryButNoneAsksForItsTurret) {
  struct Accessory_Case {
    int accessory, turret_id, force_field_id;
  };
  for (const Accessory_Case &k : {Accessory_Case{0, -1, -1}, Accessory_Case{1, 0, -1}, Accessory_Case{4, 0, 0},
                                  Accessory_Case{5, 0, -1}, Accessory_Case{8, 0, -1}}) {
    SCOPED_TRACE(k.accessory);
    Spawner s;
    s.accessory = k.accessory;
    const Alien_Record *a = Spawn_Map(s);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->accessory, k.accessory);
    EXPECT_EQ(a->turret_id, k.turret_id);
    EXPECT_EQ(a->force_field_id, k.force_field_id);
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Test, BadSpawnerValuesFallBackToSafeOnes) {
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  s.drop_count = 5000;
  s.drop_value = 40;
  s.accessory = 77;
  s.path = 90;
  s.laps = -3;
  s.type = 12; // below the spawner models
  const Alien_Record *a = Spawn_Map(s);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->drop_count, ALIENS_MAX_DROP_COUNT);
  EXPECT_EQ(a->dodge_shots, ALIENS_MAX_DROP_COUNT * 5 + 5);
  EXPECT_EQ(a->drop_kind, 0);
  EXPECT_EQ(a->accessory, 0);
  EXPECT_EQ(a->turret_id, -1);
  EXPECT_EQ(a->path_number, -1);
  EXPECT_EQ(a->laps, 0);
  EXPECT_EQ(a->model, 0);
  s.type = 29 + 40;
  s.drop_value = -1; // a random supply
  EXPECT_EQ(Spawn_Map(s)->model, ALIENS_MODELS - 1);
  EXPECT_EQ(D3DAliens.tail->drop_kind, -2);
}

TEST_F(Aliens_Test, PathAlienVisitsItsPointsInOrderThenRetreats) {
  Path(0, {10.0f, 20.0f, 30.0f});
  Spawner s;
  s.path = 0;
  s.laps = 1;
  Alien_Record *a = Spawn_Map(s);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->behaviour, ALIEN_FOLLOW_PATH);
  std::vector<int> seen{a->point_number};
  for (int i = 0; i < 600 && Alive(a) && a->behaviour == ALIEN_FOLLOW_PATH; ++i) {
    ASSERT_EQ(Frames(1), 1);
    if (Alive(a) && a->behaviour == ALIEN_FOLLOW_PATH && a->point_number != seen.back())
      seen.push_back(a->point_number);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(Alive(a));
  EXPECT_EQ(a->behaviour, ALIEN_RETREAT);
  EXPECT_GT(a->position.y, 25.0f);
  // The retreat dives into the depth until the alien has left and shrunk away.
  for (int i = 0; i < 2000 && Alive(a); ++i)
    ASSERT_EQ(Frames(1), 1);
  EXPECT_FALSE(Alive(a));
  EXPECT_EQ(D3DAliens.count, 0);
}

TEST_F(Aliens_Test, PathAlienGivesUpAfterItsPointLimit) {
  Path(0, {10.0f, 20.0f, 30.0f, 40.0f});
  Spawner s;
  s.path = 0;
  s.laps = 5;
  s.point_limit = 2;
  Alien_Record *a = Spawn_Map(s);
  for (int i = 0; i < 600 && a->behaviour == ALIEN_FOLLOW_PATH; ++i)
    ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(a->behaviour, ALIEN_RETREAT);
  EXPECT_EQ(a->points_flown, 2);
  EXPECT_LT(a->position.y, 25.0f);
}

TEST_F(Aliens_Test, DataThatCannotBeFlownSendsTheAlienAwayWithOneWarning) {
  Path(0, {10.0f, 20.0f});
  Spawner s;
  s.path = 0;
  Alien_Record *a = Spawn_Map(s);
  a->point_number = 9; // beyond the path
  ASSERT_EQ(Frames(3), 1);
  EXPECT_EQ(a->behaviour, ALIEN_RETREAT);
  const std::string log = Scratch_Folder::Log();
  const std::string line = "Aliens::Seek_Waypoint INVALID number 9 expect 0..1 on path 0 b_waytack?not waytacking";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);

  // A spawner naming a path the level lacks: no point to fly to, so it leaves at once.
  s.path = 7;
  const Alien_Record *b = Spawn_Map(s);
  EXPECT_EQ(b->behaviour, ALIEN_RETREAT);
  EXPECT_TRUE(Logged("no waypoint on path 7"));
  // One that hunts the player attacks instead.
  s.seeks = 1;
  EXPECT_EQ(Spawn_Map(s)->behaviour, ALIEN_ATTACK);
}

TEST_F(Aliens_Test, AttackerClosesOnTheShipWeavingOnlyWhileNoSolidBrickLives) {
  Place_Ship(Vec3{0.0f, 0.0f, 0.0f});
  Spawner s;
  s.behaviour = ALIEN_ATTACK;
  s.position = Vec3{0.0f, 40.0f, 0.0f};
  Alien_Record *a = Spawn_Map(s);
  const float start = Vec3_Length(a->position);
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(a->pattern_active, 1); // the first manoeuvre starts at once
  EXPECT_EQ(a->pattern_index, 1);
  ASSERT_EQ(Frames(120), 1);
  EXPECT_LT(Vec3_Length(a->position), start - 10.0f);
  EXPECT_EQ(a->avoids_bricks, 1); // an attacker that does not hunt keeps clear of bricks

  // With a solid brick on the level the attacker steers round bricks instead of weaving.
  ASSERT_EQ(D3DBricks.Create_Reservoir(1), 1);
  Level_Map_Object wall = Make_Object(0, 60, 500.0f);
  wall.collision_byte = 1;
  ASSERT_EQ(D3DBricks.Spawn(wall), 1);
  s.position = Vec3{20.0f, 40.0f, 0.0f};
  Alien_Record *b = Spawn_Map(s);
  ASSERT_EQ(Frames(30), 1);
  EXPECT_EQ(b->pattern_active, 0);
  EXPECT_EQ(b->pattern_index, 0);
}

TEST_F(Aliens_Test, AliensFlyFasterTheHigherPlayerOnesAlertUpToTwiceAsFast) {
  float moved[4] = {};
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE(level);
    ASSERT_EQ(D3DAliens.Dequeue_All_Aliens(), 1);
    D3DAlerts.slots[0].level = level;
    Alien_Record r{};
    r.active = 1;
    r.id = 50;
    r.energy = r.max_energy = 10.0f;
    r.position = Vec3{0.0f, 10.0f, 0.0f};
    r.direction = Vec3{0.0f, 1.0f, 0.0f};
    r.speed = 5.0f;
    r.speed_limit = 2.5f;
    r.retreat_after = -1.0f;
    r.force_field_id = r.turret_id = -1;
    Alien_Record *a = nullptr;
    ASSERT_EQ(D3DAliens.Enqueue_Alien(r, &a), 1);
    ASSERT_EQ(Frames(1), 1) << D3DError_Log.first_error;
    moved[level] = a->position.y - 10.0f;
  }
  D3DAlerts.slots[0].level = 0;
  EXPECT_NEAR(moved[0], 5.0f * kFrame, 1e-4f);
  for (int level = 1; level <= 3; ++level)
    EXPECT_NEAR(moved[level], moved[0] * (1.0f + static_cast<float>(level) / 3.0f), 1e-4f) << level;
}

TEST_F(Aliens_Test, ParkedAlienWaitsUnagedUntilAShipComesWithinRange) {
  Path(0, {40.0f, 70.0f});
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  s.position = Vec3{0.0f, 50.0f, 0.0f};
  s.range = 100.0f; // squared
  Alien_Record *a = Spawn_Map(s);
  s.behaviour = ALIEN_PARKED_AVOIDING;
  s.position = Vec3{10.0f, 50.0f, 0.0f};
  Alien_Record *b = Spawn_Map(s);
  Place_Ship(Vec3{0.0f, 0.0f, 0.0f});
  ASSERT_EQ(Frames(120), 1);
  EXPECT_EQ(a->behaviour, ALIEN_PARKED);
  EXPECT_FLOAT_EQ(a->age, 0.0f);
  EXPECT_FLOAT_EQ(a->position.y, 50.0f);
  EXPECT_EQ(D3DAliens.map_aliens, 2);

  Place_Ship(Vec3{5.0f, 45.0f, 0.0f});
  ASSERT_EQ(Frames(1), 1);
  // The plain one joins the nearest path point; the brick-avoiding one attacks at once.
  EXPECT_EQ(a->behaviour, ALIEN_FOLLOW_PATH);
  EXPECT_EQ(a->path_number, 0);
  EXPECT_EQ(a->point_number, 0);
  EXPECT_EQ(b->behaviour, ALIEN_ATTACK);
  EXPECT_EQ(b->fire_class, 5);
  EXPECT_EQ(b->target_player, 0);
  EXPECT_EQ(b->weapon_code, 850); // the armed wake-up is for those that do not avoid bricks
  EXPECT_EQ(D3DAliens.map_aliens, 0);
  ASSERT_EQ(Frames(1), 1);
  EXPECT_GT(a->age, 0.0f);
}

TEST_F(Aliens_Test, WokenAlienWithoutAPathAttacksArmed) {
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  s.position = Vec3{0.0f, 50.0f, 0.0f};
  Alien_Record *a = Spawn_Map(s);
  Place_Ship(Vec3{0.0f, 45.0f, 0.0f});
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(a->behaviour, ALIEN_ATTACK);
  EXPECT_EQ(a->weapon_code, 350);
  EXPECT_FLOAT_EQ(a->max_energy, 23.0f);
  EXPECT_EQ(a->drop_kind, -1);
  EXPECT_EQ(a->drop_count, 2);
}

TEST_F(Aliens_Test, LeavingTheFieldShrinksTheAlienAwayButNotWhilePaused) {
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  s.position = Vec3{0.0f, 0.0f, -101.0f};
  Alien_Record *a = Spawn_Map(s);
  ASSERT_EQ(Frames(1), 1);
  ASSERT_TRUE(Alive(a));
  EXPECT_EQ(a->shrinking, 1);
  EXPECT_EQ(a->solid, 0);
  const Vec3 scale = a->scale_vector;
  D3DGlobals.paused = 1;
  ASSERT_EQ(Frames(200), 1);
  ASSERT_TRUE(Alive(a));
  EXPECT_FLOAT_EQ(a->scale_vector.x, scale.x);
  D3DGlobals.paused = 0;
  int frames = 0;
  while (Alive(a) && frames < 500) {
    ASSERT_EQ(Frames(1), 1);
    ++frames;
  }
  EXPECT_FALSE(Alive(a));
  // 3 x 0.9389671^n falls below 0.01 after 91 frames.
  EXPECT_EQ(frames, 91);
}

TEST_F(Aliens_Test, DyingAlienIsRemovedInTheSameWalkAndChildrenWaitForTheNextFrame) {
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  Alien_Record *a = Spawn_Map(s);
  s.position = Vec3{0.0f, 100.0f, 0.0f};
  Alien_Record *b = Spawn_Map(s);
  a->energy = 0.0f;
  ASSERT_EQ(Frames(1), 1);
  EXPECT_FALSE(Alive(a));
  EXPECT_EQ(D3DAliens.head, b);
  EXPECT_EQ(D3DAliens.count, 1);
  // An alien made while the list is walked starts on the next frame.
  D3DAliens.walking = 1;
  Alien_Record *child = nullptr;
  ASSERT_EQ(D3DAliens.Spawn(Child_Info(), &child), 1);
  D3DAliens.walking = 0;
  ASSERT_EQ(Frames(1), 1);
  EXPECT_FLOAT_EQ(child->age, 0.0f);
  ASSERT_EQ(Frames(1), 1);
  EXPECT_GT(child->age, 0.0f);
}

// Headings after each frame of a manoeuvre, worked by hand from the table (speed 5 throughout).
struct Pattern_Case {
  int entry;
  float frame_time;
  int frames;
  float x, y;  // direction pushed so far
  float angle; // degrees after the last frame
  std::uint8_t active;
};

TEST_F(Aliens_Test, ManoeuvresSweepTheirHeadingFromTheTable) {
  const Pattern_Case cases[] = {
      // 0..360 at 350 deg/s: pushed along 0 deg, then along 35 deg.
      {0, 0.1f, 1, 0.5f, 0.0f, 35.0f, 1},
      {0, 0.1f, 2, 0.5f + 0.5f * 0.819152f, 0.5f * 0.573576f, 70.0f, 1},
      // 360..0 at -350 deg/s: 360 is 0 again, then 325 deg.
      {1, 0.1f, 2, 0.5f + 0.5f * 0.819152f, -0.5f * 0.573576f, 290.0f, 1},
      // 0..90 at 100 deg/s in 0.25 s steps: 0, 25, 50, 75 and over the end.
      {4, 0.25f, 4, 1.25f * (1.0f + 0.906308f + 0.642788f + 0.258819f), 1.25f * (0.422618f + 0.766044f + 0.965926f),
       100.0f, 0},
      // 270..180 at -500 deg/s: pushed along 270 (straight down), then 220.
      {19, 0.1f, 2, 0.5f * -0.766044f, -0.5f + 0.5f * -0.642788f, 170.0f, 0},
  };
  for (const Pattern_Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << k.entry << " frames " << k.frames);
    Alien_Record a{};
    a.pattern_index = k.entry;
    for (int i = 0; i < k.frames; ++i)
      ASSERT_EQ(D3DAliens.Follow_Flight_Pattern(a, k.frame_time), 1);
    EXPECT_NEAR(a.direction.x, k.x, 1e-4f);
    EXPECT_NEAR(a.direction.y, k.y, 1e-4f);
    EXPECT_FLOAT_EQ(a.direction.z, 0.0f);
    EXPECT_NEAR(a.pattern_angle, k.angle, 1e-3f);
    EXPECT_EQ(a.pattern_active, k.active);
    EXPECT_EQ(a.pattern_index, k.entry + 1);
    EXPECT_TRUE(a.pattern_wait >= 0.0f && a.pattern_wait <= 14.0f);
  }
}

TEST_F(Aliens_Test, ManoeuvresWaitBetweenThemAndWrapPastTheLastEntry) {
  Alien_Record a{};
  a.pattern_index = PATH_POINTS_COUNT - 1;
  ASSERT_EQ(D3DAliens.Follow_Flight_Pattern(a, 0.1f), 1);
  EXPECT_FLOAT_EQ(a.pattern_turn_rate, 500.0f);
  EXPECT_EQ(a.pattern_index, PATH_POINTS_COUNT);
  // 180..360 at 500 deg/s ends within 0.4 s; the next starts only once the clock passes the wait.
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(D3DAliens.Follow_Flight_Pattern(a, 0.1f), 1);
  ASSERT_EQ(a.pattern_active, 0);
  a.pattern_wait = 2.0f;
  a.pattern_clock = 1.0f;
  const Vec3 held = a.direction;
  ASSERT_EQ(D3DAliens.Follow_Flight_Pattern(a, 0.5f), 1);
  EXPECT_EQ(a.pattern_active, 0);
  EXPECT_FLOAT_EQ(a.direction.x, held.x);
  ASSERT_EQ(D3DAliens.Follow_Flight_Pattern(a, 0.6f), 1);
  // Past the table: entry 0 again.
  EXPECT_EQ(a.pattern_active, 1);
  EXPECT_FLOAT_EQ(a.pattern_turn_rate, 350.0f);
  EXPECT_FLOAT_EQ(a.pattern_clock, 0.0f);
  EXPECT_EQ(a.pattern_index, 1);
}

TEST_F(Aliens_Test, ContactCountsTheHeadAtTailSlotZero) {
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  s.position = Vec3{3.0f, 4.0f, 0.0f};
  Alien_Record *a = Spawn_Map(s);
  a->tail_cursor = 0;
  int slot = 7;
  // Radius 75 x 0.04 = 3 at scale 1: squared distances below 3 x factor hit.
  EXPECT_EQ(D3DAliens.Tail_Segment_Hit(*a, Vec3{3.0f, 5.0f, 0.0f}, 0.5f, &slot), 1);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(D3DAliens.Tail_Segment_Hit(*a, Vec3{3.0f, 5.3f, 0.0f}, 0.5f, &slot), 0);
  EXPECT_EQ(slot, -1);
  a->tail_cursor = 1;
  EXPECT_EQ(D3DAliens.Tail_Segment_Hit(*a, Vec3{3.0f, 5.0f, 0.0f}, 0.5f, &slot), 1);
  EXPECT_EQ(slot, 1);
}

TEST_F(Aliens_Test, RammingHurtsBothSidesOnlyInFramesThatMove) {
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  s.energy = 10.0f;
  s.position = Vec3{0.0f, 100.0f, 0.0f};
  s.range = 0.0f; // never wakes
  Alien_Record *a = Spawn_Map(s);
  Place_Ship(Vec3{0.0f, 100.5f, 0.0f});
  const float ship = D3DPlayer.players[0].energy;
  D3DGlobals.paused = 1;
  ASSERT_EQ(Frames(10), 1);
  EXPECT_FLOAT_EQ(a->energy, 10.0f);
  EXPECT_FLOAT_EQ(D3DPlayer.players[0].energy, ship);
  D3DGlobals.paused = 0;
  ASSERT_EQ(Frames(6), 1);
  EXPECT_NEAR(a->energy, 10.0f - 6.0f * kFrame * 50.0f, 1e-3f);
  EXPECT_LT(D3DPlayer.players[0].energy, ship);
}

TEST_F(Aliens_Test, AliensInViewQueueTheirModelAndOthersDoNot) {
  ASSERT_TRUE(Link_Game_Data());
  ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
  ASSERT_EQ(D3DMesh.models[32]->Create(nullptr, MESH_FILE_NAMES[32]), GPU_OK);
  Spawner s;
  s.type = 32;
  s.behaviour = ALIEN_PARKED;
  s.position = Vec3{0.0f, 10.0f, 0.0f};
  Alien_Record *near = Spawn_Map(s);
  s.position = Vec3{0.0f, 500.0f, 0.0f};
  Alien_Record *far = Spawn_Map(s);
  D3DRender.Clear_Queues();
  ASSERT_EQ(Frames(1), 1);
  ASSERT_EQ(D3DRender.counts[QUEUE_OPAQUE_MESH], 1);
  const Render_Record &r = D3DRender.queues[QUEUE_OPAQUE_MESH][0];
  EXPECT_EQ(r.texture_number, 32);
  EXPECT_EQ(r.world, &near->segment_matrix[0]);
  EXPECT_EQ(r.material, &near->material);
  EXPECT_FLOAT_EQ(r.y, 10.0f);
  EXPECT_EQ(near->visible, 1);
  EXPECT_EQ(far->visible, 0);
  EXPECT_EQ(D3DAliens.visible_last_frame, 1);
  EXPECT_EQ(D3DRender.counts[QUEUE_BLEND_ONE], 0); // a map alien has no head sprite
  D3DMesh.Cleanup();
}

} // namespace

namespace {

struct Limit_Case {
  int behaviour;
  Vec3 direction;
  float length;
};

TEST_F(Aliens_Test, SpeedLimitOnlyEverSlowsAndSparesRetreats) {
  const Limit_Case cases[] = {
      {ALIEN_ATTACK, {2.0f, 0.0f, 0.0f}, 2.0f}, // under the limit of 2.5: kept, never raised
      {ALIEN_ATTACK, {3.0f, 4.0f, 0.0f}, 2.5f}, // over: cut to the limit
      {ALIEN_FOLLOW_PATH, {0.0f, 0.0f, -9.0f}, 2.5f},
      {ALIEN_RETREAT, {3.0f, 4.0f, 0.0f}, 5.0f}, // a dive is never held back
  };
  for (const Limit_Case &k : cases) {
    Alien_Record a{};
    a.behaviour = k.behaviour;
    a.speed_limit = 2.5f;
    a.direction = k.direction;
    ASSERT_EQ(D3DAliens.Limit_Speed(a), 1);
    EXPECT_NEAR(Vec3_Length(a.direction), k.length, 1e-5f) << k.behaviour;
  }
}

TEST_F(Aliens_Test, CrowdedAliensPushApartAndTheDyingOneIsFinished) {
  Spawner s;
  s.behaviour = 0; // keeps its heading: only the push moves it
  s.speed = 0.0f;
  Alien_Record *a = Spawn_Map(s);
  s.position = Vec3{1.0f, 0.0f, 0.0f};
  Alien_Record *b = Spawn_Map(s);
  b->killer = 1;
  a->energy = -0.5f; // dying, and touching b
  ASSERT_EQ(D3DAliens.Personal_Space(*a, kFrame), 1);
  EXPECT_FLOAT_EQ(a->energy, 0.0f);
  EXPECT_EQ(a->killer, 1);
  EXPECT_NEAR(a->direction.x, -kFrame * 10.0f, 1e-6f);
  ASSERT_EQ(D3DAliens.Personal_Space(*b, kFrame), 1);
  EXPECT_FLOAT_EQ(b->direction.x, 0.0f); // a has no energy left: it pushes nobody
  a->energy = 1.0f;
  ASSERT_EQ(D3DAliens.Personal_Space(*b, kFrame), 1);
  EXPECT_NEAR(b->direction.x, kFrame * 10.0f, 1e-6f);
}

TEST_F(Aliens_Test, SmartBombPaysEachVisibleAlienOnceAndHalvesBosses) {
  Spawner s;
  s.behaviour = ALIEN_PARKED;
  s.score = 100.0f;
  Alien_Record *a = Spawn_Map(s);
  s.boss = 1;
  s.energy = 40.0f;
  Alien_Record *boss = Spawn_Map(s);
  ASSERT_EQ(Frames(1), 1);
  const double score = D3DPlayer.players[0].score;
  ASSERT_EQ(D3DAliens.Kill_Visible_Aliens(0, 0), 1);
  EXPECT_FLOAT_EQ(a->energy, 0.0f);
  EXPECT_EQ(a->killer, 0);
  EXPECT_FLOAT_EQ(boss->energy, 20.0f);
  const double paid = D3DPlayer.players[0].score - score;
  EXPECT_DOUBLE_EQ(paid, 100.0);
  ASSERT_EQ(D3DAliens.Kill_Visible_Aliens(0, 1), 1);
  EXPECT_FLOAT_EQ(boss->energy, 0.0f);
  // The second bomb pays for the boss only: the first alien was already dying.
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score - score, 2.0 * paid);
}

} // namespace

namespace {

// Detours: the search walks the detour path away from the brick in the way, and gives up rather
// than pace between two bricks for ever.
TEST_F(Aliens_Test, DetourSearchStepsPastABlockingBrickAndEndsBetweenTwo) {
  Level_Waypoint low = Make_Waypoint(LEVEL_WAYTACK_PATH, 0, -1.0f), high = Make_Waypoint(LEVEL_WAYTACK_PATH, 1, 1.0f);
  low.position.x = high.position.x = 5.0f;
  ASSERT_EQ(D3DWaypoints.Spawn(low), 1);
  ASSERT_EQ(D3DWaypoints.Spawn(high), 1);
  D3DWaypoints.count[LEVEL_WAYTACK_PATH] = 2;
  ASSERT_EQ(D3DWaypoints.Build_Paths(), 1);
  const Gpu_Matrix identity = Mat_Identity();
  // Across the way to the low point; its centre lies above the alien, so the walk goes forward.
  const Vec3 a_min{2.0f, -0.6f, -1.0f}, a_max{3.0f, -0.4f, 1.0f}, a_centre{2.5f, 0.5f, 0.0f};
  // Across the way to the high point, centred below: the walk would go back again.
  const Vec3 b_min{2.0f, 0.4f, -1.0f}, b_max{3.0f, 0.6f, 1.0f}, b_centre{2.5f, -0.5f, 0.0f};
  const Vec3 at{0.0f, 0.0f, 0.0f};
  int path = -1, point = -1;
  Vec3 found_at{0.0f, 0.0f, 0.0f};
  std::uint8_t found = 9;

  ASSERT_EQ(D3DCollision.Reset(), 1);
  ASSERT_EQ(D3DCollision.Spawn_Brick(1, &identity, nullptr, &a_centre, &a_min, &a_max, 1), 1);
  ASSERT_EQ(D3DWaypoints.Find_Path_Waytack_Point(at, at, at, path, point, found_at, found), 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(path, LEVEL_WAYTACK_PATH);
  EXPECT_EQ(point, 1);
  EXPECT_FLOAT_EQ(found_at.y, 1.0f);

  ASSERT_EQ(D3DCollision.Spawn_Brick(2, &identity, nullptr, &b_centre, &b_min, &b_max, 1), 1);
  ASSERT_EQ(D3DWaypoints.Find_Path_Waytack_Point(at, at, at, path, point, found_at, found), 1);
  EXPECT_EQ(found, 0);

  // An attacker hunting the ship from too far circles when no detour is found.
  Spawner s;
  s.behaviour = ALIEN_ATTACK;
  s.seeks = 1;
  s.range = 1.0f;
  Alien_Record *hunter = Spawn_Map(s);
  Place_Ship(Vec3{0.0f, 100.0f, 0.0f});
  ASSERT_EQ(D3DAliens.Attack(*hunter, 0.5f), 1);
  EXPECT_EQ(hunter->behaviour, ALIEN_ATTACK);
  EXPECT_FLOAT_EQ(hunter->circle_angle, 11.25f);
  EXPECT_EQ(hunter->path_number, LEVEL_WAYTACK_PATH);
  D3DCollision.Reset();
}

} // namespace
