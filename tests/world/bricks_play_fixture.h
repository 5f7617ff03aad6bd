// Bricks in play: a small level of hand-placed bricks on an always-visible field, with both player
// ships, and real shots, pickups, rocks, aliens, mines, missiles and blast particles placed in their
// owners' lists, where the bricks' frame finds them.
#pragma once
#include "level_fixture.h"

#include "effects/energy_bars.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/vapours.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "player/bullets.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/rewind.h"
#include "shell/globals.h"
#include "support/game_data.h"
#include "world/autoplay.h"
#include "world/force_field.h"
#include "world/reactor.h"

#include <cstring>
#include <initializer_list>
#include <vector>

class Bricks_Play_Test : public Level_Test {
protected:
  void SetUp() override {
    Level_Test::SetUp();
    // A real game, points counting, with no ship flying near the bricks.
    D3DPlayer.players[0].active = 0;
    D3DPlayer.players[0].autoplaying = 0;
    D3DPlayer.players[0].position = Vec3{0.0f, -1000.0f, 0.0f};
    ASSERT_EQ(D3DExplosions.One_Time_Init(), 1);
    // Crates and struck power cubes drop real pickups, and shots are real bullets.
    ASSERT_TRUE(Link_Game_Data());
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    for (int n = 3; n < 3 + POWERUP_KINDS; ++n) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
    }
    // Bricks and pickups alike are the size of one small stand-in model.
    Give_Every_Model_The_Box(Vec3{-1.0f, -2.0f, -0.5f}, Vec3{1.0f, 2.0f, 0.5f});
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
    ASSERT_EQ(D3DReactor.One_Time_Init(), 1);
    ASSERT_EQ(D3DForce_Field.One_Time_Init(), 1);
    // Bricks here are tested against their boxes, not their meshes.
    for (std::uint8_t &f : D3DMesh.flags)
      f = 1;
    for (Player_Record &p : D3DPlayer.players)
      p.score_multiplier = 1.0f;
    ASSERT_EQ(D3DBricks.Create_Reservoir(16), 1);
  }

  // A brick of the type at (x, y, z) with the given energy (0: from its scale).
  static Brick_Record &Place(int type, Vec3 at, float energy, float points = 0.0f) {
    Level_Map_Object o = Make_Object(0, type, 0.0f);
    o.position = Level_Vec3{at.x, at.y, at.z};
    o.energy = energy;
    o.full_energy = energy;
    o.points = points;
    o.collidable = 1;
    o.ship_solid = 1;
    EXPECT_EQ(D3DBricks.Spawn(o), 1);
    // Turning bricks (reactors, deflectors) are tested against their meshes; these tests have none.
    D3DBricks.tail->precise_collision = 0;
    return *D3DBricks.tail;
  }
  // An active ship whose every point is at `at`.
  static Player_Record &Ship(int id, Vec3 at, float energy) {
    Player_Record &p = D3DPlayer.players[id];
    p.active = 1;
    p.energy = energy;
    p.position = at;
    p.box_min = Vec3{at.x - 0.5f, at.y - 0.5f, at.z - 0.5f};
    p.box_max = Vec3{at.x + 0.5f, at.y + 0.5f, at.z + 0.5f};
    for (Vec3 &h : p.hard_points.world)
      h = at;
    return p;
  }
  // What moves about the field, gone: the lists the bricks gather from.
  void Empty_Traffic() {
    bullets_.clear();
    if (D3DBullets.reservoir) D3DBullets.Dequeue_All_Bullets();
    D3DPowerups.Dequeue_All();
    D3DAliens.Dequeue_All_Aliens();
    D3DAsteroids.Dequeue_All_Asteroids();
    D3DMines.Dequeue_All();
    D3DMissiles.Dequeue_All();
    if (D3DExplosions.reservoir) D3DExplosions.Dequeue_All();
  }
  // A shot as the bullets module keeps it: `speed` gives one unit of look-ahead at the tests' frame time.
  static Bullet_Record Shot(Vec3 at, Vec3 direction, int strength, int owner = 0, int kind = 1) {
    Bullet_Record s;
    std::memset(static_cast<void *>(&s), 0, sizeof s);
    s.kind = kind;
    s.owner = owner;
    s.position = at;
    s.direction = direction;
    s.speed = 50.0f;
    s.strength = strength;
    s.distance = 10.0f;
    s.active = 1;
    s.light_slot = -1;
    return s;
  }
  // These shots, and no others, fly: bullets_ holds them as listed with the bullets module.
  void Shots(std::initializer_list<Bullet_Record> shots) {
    bullets_.clear();
    ASSERT_EQ(D3DBullets.Dequeue_All_Bullets(), 1);
    for (const Bullet_Record &s : shots) {
      Bullet_Record *stored = nullptr;
      ASSERT_EQ(D3DBullets.Enqueue_Bullet(s, &stored), 1);
      ASSERT_NE(stored, nullptr);
      bullets_.push_back(stored);
    }
  }
  // A new frame: the bullets may strike again.
  void Frames(int n, float dt = 0.01f) {
    for (int i = 0; i < n; ++i) {
      for (Bullet_Record *s = D3DBullets.head; s; s = s->next)
        s->brick_touched = 0;
      ASSERT_EQ(D3DBricks.Frame_Move(nullptr, dt), 1) << D3DError_Log.first_error;
    }
  }
  std::vector<Bullet_Record *> bullets_;
};
