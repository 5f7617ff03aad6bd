// The bullets on the recording null device: each kind's card at spawn, the reservoir's slots and limits,
// flight and ageing over frames, the steering, fuse and burst kinds, and the hits on aliens, ships and
// asteroids with the rule of who may hit whom. The aliens and rocks are listed with their own modules and
// the sounds go to the silent sound system, as in the game.
#include "frontend/finale.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "support/bullet_stage.h"
#include "support/cube_model.h"
#include "support/scratch_folder.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/portal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kBullets_Frame = 1.0f / 85.0f;

CD3DFile_Mesh *g_cube = nullptr;

class Bullets_Test : public ::testing::Test {
protected:
  void SetUp() override {
    // The listener is the camera's eye, 25 units in front of the play-field's origin, as it starts.
    Reset_All();
    ASSERT_EQ(Start_Bullet_Stage(96), 1);
    // A sound pack of empty samples: each play is heard by the silent sound system.
    std::string pack;
    for (int id = 0; id < SFX_COUNT; ++id)
      pack += std::string("\x04\0\0\0OggS", 8);
    Scratch_Folder::Write("FMOD_Sfx/FMOD_Sfx.dat", pack);
    D3DSfx.backend = AUDIO_BACKEND_SILENT;
    ASSERT_EQ(D3DSfx.One_Time_Init(), 1);
    D3DBullets.circuit_breaker_clears = 0;
    g_cube = new CD3DFile_Mesh("cube");
    ASSERT_EQ(Load_Cube(*g_cube), GPU_OK);
    std::srand(1234);
  }
  void TearDown() override {
    EXPECT_EQ(End_Bullet_Stage(), 1);
    delete g_cube;
    g_cube = nullptr;
  }

  static Bullet_Record *Spawn(int kind, int owner, Vec3 at = {0, 0, 0}, Vec3 direction = {0, 0.45f, 0},
                              float factor = 1.0f, int colour_index = 10, float size = 1.0f) {
    Bullet_Record *b = nullptr;
    EXPECT_EQ(D3DBullets.Spawn(kind, owner, colour_index, size, factor, at, direction, &b), 1);
    return b;
  }
  static int Frames(int n) {
    for (int i = 0; i < n; ++i) {
      D3DRender.Clear_Queues();
      if (!D3DBullets.Frame_Move(nullptr, kBullets_Frame)) return 0;
      Check_List();
    }
    return 1;
  }
  // The live list agrees with itself: links both ways, the count, every slot linked once and marked.
  static void Check_List() {
    std::vector<char> seen(BULLET_RESERVOIR_SIZE, 0);
    const Bullet_Record *previous = nullptr;
    int n = 0;
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next, ++n) {
      const auto slot = b - D3DBullets.reservoir;
      ASSERT_GE(slot, 0);
      ASSERT_LT(slot, BULLET_RESERVOIR_SIZE);
      ASSERT_FALSE(seen[slot]) << "a slot is linked twice";
      seen[slot] = 1;
      ASSERT_EQ(b->previous, previous);
      ASSERT_TRUE(b->in_use);
      if (previous) {
        ASSERT_LT(previous->ordinal, b->ordinal);
      }
      previous = b;
    }
    ASSERT_EQ(D3DBullets.tail, previous);
    ASSERT_EQ(n, D3DBullets.count);
  }
  static int Count_Kind(int kind) {
    int n = 0;
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
      n += b->kind == kind;
    return n;
  }
  // The sound system's retrigger lock holds a played sound until its frame clears it, which these tests
  // never run: a sound is heard when its slot is held.
  static bool Heard(int id) { return D3DSfx.slot[id].busy != 0; }
  static bool Nothing_Heard() {
    return std::none_of(std::begin(D3DSfx.slot), std::end(D3DSfx.slot), [](const Sfx_Slot &s) { return s.busy; });
  }
  static void Forget_Sounds() {
    for (Sfx_Slot &s : D3DSfx.slot)
      s.busy = 0;
  }
  // An alien listed with the aliens module, hit within 3 units of its centre by the bullets' smaller
  // reach: its hit scale is 0.5, its reach 75 times that.
  static Alien_Record &Alien(Vec3 at, float energy, float score_value = 250.0f) {
    Alien_Record a{};
    a.active = 1;
    a.position = at;
    a.energy = a.max_energy = energy;
    a.id = 777;
    a.solid = 1;
    a.scale = 0.5f / ALIENS_HIT_SCALE;
    a.score_value = score_value;
    a.force_field_id = -1;
    a.turret_id = -1;
    a.explosion_ramp = a.killing_kind = -1;
    a.killer = 4;
    Alien_Record *made = nullptr;
    EXPECT_EQ(D3DAliens.Enqueue_Alien(a, &made), 1);
    return *made;
  }
  // A rock of side 2 listed with the asteroids module.
  static Asteroid_Record &Rock(Vec3 at, float energy, float age, float value = 1000.0f) {
    Asteroid_Record a{};
    a.position = at;
    a.energy = energy;
    a.age = age;
    a.value = value;
    a.colour_ramp = 14;
    a.light_slot = -1;
    a.mesh = g_cube;
    a.world_matrix = Mat_Translation(at.x, at.y, at.z);
    a.world_box_min = Vec3_Subtract(at, Vec3{1, 1, 1});
    a.world_box_max = Vec3_Add(at, Vec3{1, 1, 1});
    EXPECT_EQ(D3DAsteroids.Enqueue_Asteroid(a), 1);
    return *D3DAsteroids.tail;
  }
  static Player_Record &Ship(int id, Vec3 at) {
    Player_Record &p = D3DPlayer.players[id];
    p.active = 1;
    p.energy = p.max_energy = 10.0f;
    p.score_multiplier = 1.0f;
    p.mesh = g_cube;
    p.position = at;
    p.world_matrix = Mat_Translation(at.x, at.y, at.z);
    p.box_min = Vec3_Subtract(at, Vec3{1, 1, 1});
    p.box_max = Vec3_Add(at, Vec3{1, 1, 1});
    return p;
  }
  Scratch_Folder folder_;
};

// What a kind's card gives at spawn, for the kinds whose values depend on the owner or the game's state.
TEST_F(Bullets_Test, Each_Kind_Spawns_With_Its_Card) {
  struct Case {
    int kind, owner;
    float speed;
    int strength;
    float life;
    int ramp, index, brick_sound;
    bool mesh, sprite, gravity, scroll;
  };
  const Case cases[] = {
      {0, 0, 80, 4, 0.85f, 52, 10, 30, true, false, false, true},
      {0, 500, 80, 0, 0.85f, 52, 10, 30, true, false, false, false},
      {1, 500, 100, 1, 2.0f, 18, 10, 30, false, true, false, false},
      {2, 0, 20, 5, 2.0f, 0, 10, 30, false, true, true, false},
      {2, 500, 20, 5, 2.0f, 0, 10, 30, false, true, false, false},
      {9, 0, 30, 20, 5.0f, 13, 10, 30, false, true, true, false},
      {9, 1, 30, 20, 5.0f, 29, 10, 30, false, true, true, false},
      {14, 500, 40, 200, 2.0f, 39, 10, 30, false, true, false, false},
      {20, 0, 30, 20, 3.5f, 14, 180, 30, false, true, true, false},
      {20, 500, 30, 5, 3.5f, 26, 3, 30, false, true, false, false},
      {21, 500, 40, 4, 2.0f, 18, 10, 30, false, true, true, false},
      {22, 900001, 60, 8, 8.0f, 14, 158, 30, false, true, false, false},
      {24, 0, 50, 12, 2.0f, 30, 10, 30, false, true, false, true},
      {45, 500, 75, 1000, 15.0f, 47, 10, 30, true, true, false, false},
      {51, 500, 25, 1, 8.0f, 51, 10, 19, false, true, true, false},
      {62, 500, 140, 1, 0.85f, 48, 10, 30, true, false, false, true},
      {65, 0, 75, 0, 10.0f, 47, 10, 30, true, true, false, false},
      {65, 500, 25, 0, 10.0f, 27, 10, 30, true, true, false, false},
      {68, 200001, 175, 1, 0.5f, 37, 10, 30, true, false, false, false},
      {69, 500, 0, 0, 2.0f, 0, 10, 30, false, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " owner " << c.owner);
    Bullet_Record *b = Spawn(c.kind, c.owner);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, c.kind);
    EXPECT_FLOAT_EQ(b->speed, c.speed);
    EXPECT_EQ(b->strength, c.strength);
    EXPECT_FLOAT_EQ(b->lifespan, c.life);
    EXPECT_EQ(b->colour_ramp, c.ramp);
    EXPECT_EQ(b->colour_index, c.index);
    EXPECT_EQ(b->brick_hit_sound, c.brick_sound);
    EXPECT_EQ(b->mesh_bullet != 0, c.mesh);
    EXPECT_EQ(b->draw_sprite != 0, c.sprite);
    EXPECT_EQ(b->gravity != 0, c.gravity);
    EXPECT_EQ(b->rides_scroll != 0, c.scroll);
    EXPECT_EQ(b->sprite_texture, 19 + (c.kind == 1 || c.kind == 9 || c.kind == 20 ? 90 : 0) + (c.kind == 22 ? 85 : 0));
  }
  // No bullet makes a sound of its own at spawn: the shooter plays the shot.
  EXPECT_TRUE(Nothing_Heard());
}

TEST_F(Bullets_Test, Every_Kind_Spawns_A_Sound_Record_For_Every_Side) {
  for (int owner : {0, 1, 500, 200001}) {
    for (int kind = 0; kind < BULLET_KINDS; ++kind) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " owner " << owner);
      const int before = D3DBullets.count;
      Bullet_Record *b = Spawn(kind, owner, {0, 0, 0}, {0.1f, 0.2f, 0.0f}, 1.0f, 359);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(D3DBullets.count, before + (kind == 3 ? 2 : 1));
      EXPECT_TRUE(b->active);
      EXPECT_GT(b->lifespan, 0.0f);
      EXPECT_GE(b->speed, 0.0f);
      EXPECT_GE(b->strength, 0);
      EXPECT_LE(b->trail_length, BULLET_TRAIL_LIMIT);
      EXPECT_GT(b->max_direction_length, 0.0f);
      EXPECT_EQ(b->mesh_bullet != 0, b->mesh != nullptr);
      EXPECT_TRUE(b->draw_sprite || b->mesh_bullet) << "a bullet nobody can see";
      if (b->incendiary) {
        EXPECT_GE(b->burst_waves, 1) << "an incendiary that never bursts";
      }
      for (const Vec3 &t : b->trail_directions)
        EXPECT_FLOAT_EQ(t.y, 0.2f);
    }
  }
  Check_List();
  // And every one of them flies a frame without failing.
  EXPECT_EQ(Frames(1), 1);
}

TEST_F(Bullets_Test, The_Game_State_Shapes_The_Laser_And_Other_Kinds) {
  struct Case {
    const char *what;
    void (*set)();
    int kind, owner;
    float speed;
    int strength;
    float life;
  };
  const Case cases[] = {
      {"game mode 1", [] { D3DSettings.record.game_mode = 1; }, 0, 0, 80, 3, 0.85f},
      {"game mode 2", [] { D3DSettings.record.game_mode = 2; }, 0, 1, 80, 3, 0.85f},
      {"attract play", [] { D3DAutoplay.on = 1; }, 0, 0, 80, 5, 0.85f},
      {"fly-in", [] { D3DBomber.fly_in = 1; }, 0, 0, 80, 4, 1.15f},
      {"overhead view", [] { D3DCamera.overhead = 1; }, 0, 0, 80, 4, 2.0f},
      {"slow bullets", [] { D3DPlayer.players[0].slow_bullets_time = 3.0f; }, 0, 0, 40, 4, 0.85f},
      {"slow bullets spare the bomb", [] { D3DPlayer.players[0].slow_bullets_time = 3.0f; }, 65, 0, 75, 0, 10.0f},
      {"slow bullets are the ship's own", [] { D3DPlayer.players[0].slow_bullets_time = 3.0f; }, 2, 500, 20, 5, 2.0f},
      {"game mode 2 slows kind 16", [] { D3DSettings.record.game_mode = 2; }, 16, 500, 20, 10, 2.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    D3DSettings.record.game_mode = 0;
    D3DAutoplay.on = D3DBomber.fly_in = D3DCamera.overhead = 0;
    D3DPlayer.players[0].slow_bullets_time = -1.0f;
    c.set();
    Bullet_Record *b = Spawn(c.kind, c.owner);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->speed, c.speed);
    EXPECT_EQ(b->strength, c.strength);
    EXPECT_FLOAT_EQ(b->lifespan, c.life);
  }
}

TEST_F(Bullets_Test, Strength_Is_Scaled_Truncated_And_Never_Negative) {
  EXPECT_EQ(Spawn(2, 500, {}, {}, 0.5f)->strength, 2);
  EXPECT_EQ(Spawn(2, 500, {}, {}, 1.9f)->strength, 9);
  EXPECT_EQ(Spawn(2, 500, {}, {}, -3.0f)->strength, 0);
  // A kind-32 cluster hits as hard as it has children.
  for (int i = 0; i < 20; ++i) {
    Bullet_Record *b = Spawn(32, 500);
    EXPECT_EQ(b->strength, b->burst_count);
    EXPECT_GE(b->burst_count, 3);
    EXPECT_LE(b->burst_count, 7);
  }
}

TEST_F(Bullets_Test, Serials_Run_From_0_To_1500_And_Repeat) {
  std::vector<int> serials;
  for (int i = 0; i < 1502; ++i)
    serials.push_back(Spawn(2, 500)->serial);
  EXPECT_EQ(serials.front(), serials.back());
  EXPECT_EQ(*std::max_element(serials.begin(), serials.end()), 1500);
  EXPECT_EQ(*std::min_element(serials.begin(), serials.end()), 0);
}

TEST_F(Bullets_Test, A_Paused_Game_Spawns_Nothing_And_Succeeds) {
  D3DGlobals.paused = 1;
  EXPECT_EQ(Spawn(2, 0), nullptr);
  EXPECT_EQ(D3DBullets.count, 0);
}

TEST_F(Bullets_Test, Kind_3_Is_Two_Heavy_Lasers_On_One_Path) {
  Bullet_Record *last = Spawn(3, 0, {1, 2, 3}, {0, 0.4f, 0});
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(D3DBullets.count, 2);
  for (const Bullet_Record *b = D3DBullets.head; b; b = b->next) {
    EXPECT_EQ(b->kind, 3);
    EXPECT_FLOAT_EQ(b->gravity_factor, 5.0f);
    EXPECT_FLOAT_EQ(b->position.y, 2.0f);
    EXPECT_FLOAT_EQ(b->direction.y, 0.4f);
    EXPECT_FLOAT_EQ(b->speed, 80.0f);
  }
  EXPECT_EQ(last, D3DBullets.tail);
}

TEST_F(Bullets_Test, A_Full_Reservoir_Drops_New_Bullets_And_Reuses_Freed_Slots) {
  for (int i = 0; i < BULLET_RESERVOIR_SIZE; ++i)
    ASSERT_NE(Spawn(2, 500), nullptr);
  EXPECT_EQ(D3DBullets.count, BULLET_RESERVOIR_SIZE);
  EXPECT_EQ(Spawn(2, 500), nullptr);
  EXPECT_EQ(D3DBullets.count, BULLET_RESERVOIR_SIZE);

  Bullet_Record *freed = &D3DBullets.reservoir[4321];
  ASSERT_EQ(D3DBullets.Dequeue_Bullet(freed), 1);
  // Another module ends a bullet by its gameplay flag; its slot stays linked until the bullets' frame.
  Bullet_Record *ended = &D3DBullets.reservoir[1234];
  ended->active = 0;
  EXPECT_EQ(Spawn(13, 500), freed);
  EXPECT_EQ(D3DBullets.count, BULLET_RESERVOIR_SIZE);
  EXPECT_EQ(ended->kind, 2) << "a linked slot was written over";
  Check_List();
  EXPECT_EQ(D3DBullets.circuit_breaker_clears, 0);
  EXPECT_EQ(D3DBullets.Dequeue_Bullet(nullptr), 0);
}

TEST_F(Bullets_Test, A_Reservoir_That_Disagrees_With_Its_Count_Is_Cleared_Outside_The_Walk) {
  // Every slot is linked, but the count claims room: the search finds nothing.
  for (int i = 0; i < BULLET_RESERVOIR_SIZE; ++i)
    ASSERT_NE(Spawn(12, 500), nullptr);
  D3DBullets.count = BULLET_RESERVOIR_SIZE - 1;
  ASSERT_EQ(D3DBullets.Spawn(2, 500, 0, 1.0f, 1.0f, {0, 0, 0}, {0, 0, 0}), 1);
  EXPECT_EQ(D3DBullets.count, 0);
  EXPECT_EQ(D3DBullets.head, nullptr);
  EXPECT_EQ(D3DBullets.circuit_breaker_clears, 1);

  // The same inside the frame's walk: kind-12 blasts burst at once into the full reservoir. The walk
  // finishes over a sound list and the clear waits for the next frame.
  for (int i = 0; i < BULLET_RESERVOIR_SIZE; ++i)
    ASSERT_NE(Spawn(12, 500), nullptr);
  D3DBullets.count = BULLET_RESERVOIR_SIZE - 1;
  EXPECT_EQ(D3DBullets.Frame_Move(nullptr, kBullets_Frame), 1);
  EXPECT_EQ(D3DBullets.circuit_breaker_clears, 1);
  EXPECT_EQ(D3DBullets.Frame_Move(nullptr, kBullets_Frame), 1);
  EXPECT_EQ(D3DBullets.circuit_breaker_clears, 2);
  EXPECT_EQ(D3DBullets.count, 0);
  EXPECT_EQ(D3DBullets.head, nullptr);
}

TEST_F(Bullets_Test, Bullets_Fly_Their_Speed_Ride_The_Scroll_And_Fall) {
  D3DPlayer.scroll_speed = 6.0f;
  // Straight: speed x direction, the direction clamped to its maximum length.
  Bullet_Record *straight = Spawn(2, 501, {0, 0, 0}, {0, 0.4f, 0});
  Bullet_Record *clamped = Spawn(2, 502, {0, 0, 0}, {0, 3.0f, 4.0f});
  // Kind 62 rides the scroll for any owner.
  Bullet_Record *scroll = Spawn(62, 500, {0, 0, 0}, {0, 0.5f, 0});
  // Kind 21 falls into the depth with the time it has fallen.
  Bullet_Record *faller = Spawn(21, 500, {0, 0, 0}, {0, 0.2f, 0});
  ASSERT_EQ(Frames(10), 1);
  const float t = 10 * kBullets_Frame;
  EXPECT_NEAR(straight->position.y, 20.0f * 0.4f * t, 1e-4f);
  EXPECT_NEAR(Vec3_Length(clamped->direction), 0.45f, 1e-5f);
  EXPECT_NEAR(clamped->position.y, 20.0f * 0.45f * 0.6f * t, 1e-3f);
  EXPECT_NEAR(clamped->position.z, 20.0f * 0.45f * 0.8f * t, 1e-3f);
  EXPECT_NEAR(scroll->position.y, (140.0f * 0.5f + 6.0f) * t, 1e-3f);
  EXPECT_NEAR(straight->distance, 20.0f * t, 1e-4f);
  float dz = 0.0f, fall = 0.0f, z = 0.0f;
  for (int i = 0; i < 10; ++i) {
    z += 40.0f * dz * kBullets_Frame;
    fall += kBullets_Frame;
    dz += fall * fall * 0.575f * kBullets_Frame;
  }
  EXPECT_NEAR(faller->direction.z, dz, 1e-6f);
  EXPECT_NEAR(faller->position.z, z, 1e-5f);
  EXPECT_GT(faller->direction.z, 0.0f);
}

TEST_F(Bullets_Test, Bullets_Hold_Still_While_Paused_Or_Waiting_For_A_Portal) {
  Bullet_Record *b = Spawn(2, 500, {0, 0, 0}, {0, 0.4f, 0});
  for (auto hold : {+[] { D3DGlobals.paused = 1; }, +[] { D3DPortal.pending = 1; }}) {
    hold();
    ASSERT_EQ(Frames(50), 1);
    EXPECT_EQ(b->position.y, 0.0f);
    EXPECT_EQ(b->age, 0.0f);
    D3DGlobals.paused = D3DPortal.pending = 0;
  }
}

TEST_F(Bullets_Test, Bullets_End_At_Their_Lifespan_Or_When_They_Shrink_Away) {
  Spawn(0, 0);
  Spawn(13, 500, {}, {}, 1.0f, 10, 0.5f); // shrinks 1.0 a second from 0.5
  ASSERT_EQ(Frames(42), 1);
  EXPECT_EQ(Count_Kind(13), 1);
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(Count_Kind(13), 0);
  ASSERT_EQ(Frames(72 - 43), 1); // 72 frames: 0.847 s
  EXPECT_EQ(Count_Kind(0), 1);
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(Count_Kind(0), 0);
  EXPECT_EQ(D3DBullets.count, 0);
}

TEST_F(Bullets_Test, Attraction_Pulls_Players_Bullets_Sideways_Only_When_Abreast) {
  struct Case {
    int owner;
    Vec3 other;
    bool pulled_x, pulled_y;
  };
  const Case cases[] = {
      {0, {1.0f, 3.0f, 0.0f}, false, false},
      {0, {1.0f, 1.0f, 0.0f}, true, false},
      {500, {1.0f, 3.0f, 0.0f}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "owner " << c.owner << " other at y " << c.other.y);
    D3DBullets.Dequeue_All_Bullets();
    Bullet_Record *a = Spawn(2, c.owner, {0, 0, 0}, {0, 0, 0});
    Bullet_Record *b = Spawn(2, c.owner, c.other, {0, 0, 0});
    a->gravity = b->gravity = 0;
    ASSERT_EQ(D3DBullets.Frame_Move(nullptr, kBullets_Frame), 1);
    EXPECT_EQ(a->direction.x > 0.0f, c.pulled_x);
    EXPECT_EQ(b->direction.x < 0.0f, c.pulled_x);
    EXPECT_EQ(a->direction.y > 0.0f, c.pulled_y);
    EXPECT_EQ(a->direction.z, 0.0f);
  }
  // Bullets of different owners leave each other alone; kind-5 homing bullets push their own apart.
  D3DBullets.Dequeue_All_Bullets();
  Bullet_Record *mine = Spawn(2, 500, {0, 0, 0}, {0, 0, 0});
  Spawn(2, 501, {1, 0, 0}, {0, 0, 0});
  Bullet_Record *h1 = Spawn(5, 600, {0, 10, 0}, {0, 0, 0});
  Spawn(5, 600, {1, 10, 0}, {0, 0, 0});
  ASSERT_EQ(D3DBullets.Frame_Move(nullptr, kBullets_Frame), 1);
  EXPECT_EQ(mine->direction.x, 0.0f);
  EXPECT_LT(h1->direction.x, 0.0f);
}

TEST_F(Bullets_Test, Homing_Bullets_Change_Target_When_Theirs_Is_Gone) {
  Ship(1, {0, 0, 0});
  D3DPlayer.players[0].active = 0;
  Bullet_Record *b = Spawn(5, 500, {0, 20, 0});
  b->target_player = 0;
  ASSERT_EQ(Frames(40), 1); // not before half a second
  EXPECT_EQ(b->target_player, 0);
  ASSERT_EQ(Frames(10), 1);
  EXPECT_EQ(b->target_player, 1);
  EXPECT_EQ(D3DBullets.hostile_homing_count, 1);
}

TEST_F(Bullets_Test, Kind_14_Steers_To_The_Nearest_Asteroid) {
  Rock({-4, 8, 0}, 10.0f, 5.0f);
  Rock({0, -30, 0}, 10.0f, 5.0f);
  Bullet_Record *b = Spawn(14, 500, {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(D3DBullets.Frame_Move(nullptr, kBullets_Frame), 1);
  const Vec3 h = D3DBullets.Heading_To_Target(0, 0, 0);
  EXPECT_FLOAT_EQ(h.x, -0.5f);
  EXPECT_FLOAT_EQ(h.y, 1.0f);
  EXPECT_NEAR(b->direction.x, -0.5f * 1.4f * kBullets_Frame, 1e-6f);
  D3DAsteroids.Dequeue_All_Asteroids();
  ASSERT_EQ(D3DBullets.Frame_Move(nullptr, kBullets_Frame), 1);
  const Vec3 none = D3DBullets.Heading_To_Target(0, 0, 0);
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.y, 0.0f);
}

TEST_F(Bullets_Test, An_Incendiary_Bomb_Bursts_Into_A_Ring_When_Its_Fuse_Runs_Out) {
  Bullet_Record *bomb = Spawn(6, 500, {5, 5, 0}, {0, 0, 0});
  const int children = bomb->burst_count;
  EXPECT_GE(children, 5);
  EXPECT_LE(children, 10);
  ASSERT_EQ(Frames(250), 1); // the fuse is 3.0 s: 255 frames
  EXPECT_EQ(Count_Kind(6), 1);
  EXPECT_FALSE(Heard(32));
  ASSERT_EQ(Frames(10), 1);
  EXPECT_EQ(Count_Kind(6), 0);
  EXPECT_EQ(Count_Kind(7), children);
  EXPECT_TRUE(Heard(32));
  for (const Bullet_Record *c = D3DBullets.head; c; c = c->next) {
    EXPECT_EQ(c->owner, 500);
    EXPECT_EQ(c->bursts_left, 0);
    EXPECT_NEAR(std::hypot(c->trail_directions[1].x, c->trail_directions[1].y), 0.1f, 1e-5f);
  }
}

TEST_F(Bullets_Test, An_Expiring_Homing_Bullet_Leaves_A_Burst_Of_Three) {
  Bullet_Record *b = Spawn(5, 500, {0, 50, 0}, {0, 0, 0});
  EXPECT_GE(b->lifespan, 5.0f);
  EXPECT_LE(b->lifespan, 13.9f + 1e-4f);
  b->lifespan = 0.0f;
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(Count_Kind(5), 0);
  EXPECT_EQ(Count_Kind(66), 1);
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(Count_Kind(66), 0);
  EXPECT_EQ(Count_Kind(67), 3);
  EXPECT_TRUE(Heard(32));
  // A mine blast bursts on its first frame into sixteen homing bullets.
  D3DBullets.Dequeue_All_Bullets();
  Spawn(12, 500, {0, 90, 0}, {0, 0, 0});
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(Count_Kind(12), 0);
  EXPECT_EQ(Count_Kind(5), 16);
}

TEST_F(Bullets_Test, Pressing_Fire_Detonates_The_Players_Bombs) {
  Bullet_Record *own = Spawn(65, 0, {0, 0, 0}, {0, 0.3f, 0});
  Bullet_Record *hostile = Spawn(65, 500, {0, 0, 0}, {0, 0.3f, 0});
  ASSERT_EQ(Frames(5), 1);
  EXPECT_EQ(D3DBullets.player_bomb_count, 1);
  EXPECT_FALSE(Heard(32));
  D3DInput.Keyboard_State[D3DSettings.record.key_binding[0] & 0xFF] = 0x80;
  D3DGlobals.paused = 1; // fire in the pause menu leaves them be
  ASSERT_EQ(Frames(3), 1);
  EXPECT_EQ(Count_Kind(65), 2);
  D3DGlobals.paused = 0;
  ASSERT_EQ(Frames(1), 1);
  D3DInput.Keyboard_State[D3DSettings.record.key_binding[0] & 0xFF] = 0;
  EXPECT_TRUE(Heard(32));
  EXPECT_TRUE(Heard(71)); // the shrapnel burst
  EXPECT_EQ(Count_Kind(65), 1);
  bool hostile_left = false;
  for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
    hostile_left = hostile_left || (b == hostile && b->kind == 65);
  EXPECT_TRUE(hostile_left) << "only the player's own bomb went off";
  (void)own;
}

TEST_F(Bullets_Test, A_Shaped_Burst_Skips_Centre_Points_And_Partial_Triples) {
  const float points[] = {0, 5, 0, 1, -1, 0, 0, 0, 1, 2, 2};
  ASSERT_EQ(D3DBullets.Spawn_On_Points(points, 11, BULLET_SHRAPNEL, 0, 358, 0.3f, {1, 2, 3}, 2.0f), 1);
  ASSERT_EQ(D3DBullets.count, 2);
  EXPECT_FLOAT_EQ(D3DBullets.head->direction.y, 10.0f);
  EXPECT_EQ(D3DBullets.head->colour_index, 180); // owner 0's shrapnel card
  EXPECT_FLOAT_EQ(D3DBullets.tail->direction.z, 2.0f);
  EXPECT_TRUE(Heard(71));
  EXPECT_EQ(D3DBullets.Geometric_Bullet(9, BULLET_SHRAPNEL, 0, 0, 0.3f, {0, 0, 0}, 1.0f), 0);
  EXPECT_EQ(D3DBullets.Geometric_Bullet(-1, BULLET_SHRAPNEL, 0, 0, 0.3f, {0, 0, 0}, 1.0f), 0);
}

// Who may hit whom: the ships' side and the structures shoot aliens, aliens shoot the ships.
TEST_F(Bullets_Test, Aliens_Are_Hit_By_The_Players_Side_And_The_Structures_Only) {
  struct Case {
    int owner, kind;
    float energy;
    bool hit;
    float energy_after;
    int killer;
  };
  const Case cases[] = {
      {0, 0, 10.0f, true, 6.0f, 4},      // the laser
      {1, 0, 3.0f, true, 0.0f, 0},       // the wingman's kill is credited to the shared score
      {3, 2, 10.0f, true, 5.0f, 4},      // the player's side
      {200001, 2, 10.0f, true, 5.0f, 4}, // a structure's round
      {500, 2, 10.0f, false, 10.0f, 4},  // another alien's
      {777, 2, 10.0f, false, 10.0f, 4},  // its own
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "owner " << c.owner);
    D3DBullets.Dequeue_All_Bullets();
    D3DStats.laser_hits = 0;
    D3DAliens.Dequeue_All_Aliens();
    Alien_Record &alien = Alien({0, 3, 0}, c.energy);
    Spawn(c.kind, c.owner, {0, 0, 0}, {0, 0.45f, 0});
    ASSERT_EQ(Frames(20), 1);
    EXPECT_FLOAT_EQ(alien.energy, c.energy_after);
    EXPECT_EQ(alien.killer, c.killer);
    EXPECT_EQ(D3DStats.laser_hits, c.hit && c.kind == 0 ? 1 : 0);
    if (c.hit) {
      EXPECT_EQ(D3DBullets.count, 0) << "a bullet that hits is spent";
      EXPECT_GT(alien.direction.y + (c.energy_after <= 0.0f ? 1.0f : 0.0f), 0.0f);
    }
    if (c.energy_after <= 0.0f) {
      EXPECT_EQ(alien.killing_kind, c.kind);
      EXPECT_EQ(alien.explosion_ramp, 31);
    }
  }
  // Shrapnel barely scratches a shrapnel-proof alien; an invulnerable one takes nothing but stops the shot.
  D3DBullets.Dequeue_All_Bullets();
  D3DAliens.Dequeue_All_Aliens();
  Alien_Record &proof = Alien({0, 3, 0}, 10.0f);
  proof.shrapnel_proof = 1;
  Spawn(20, 0, {0, 0, 0}, {0, 0.45f, 0});
  ASSERT_EQ(Frames(20), 1);
  EXPECT_FLOAT_EQ(proof.energy, 9.5f);
  proof.invulnerable = 1;
  Spawn(2, 0, {0, 1, 0}, {0, 0.45f, 0});
  ASSERT_EQ(Frames(20), 1);
  EXPECT_FLOAT_EQ(proof.energy, 9.5f);
  EXPECT_EQ(D3DBullets.count, 0);
}

TEST_F(Bullets_Test, A_Kill_Scores_For_The_Player) {
  Player_Record &ship = Ship(0, {30, 0, 0});
  ship.score = 0.0;
  Alien({0, 3, 0}, 2.0f);
  Spawn(2, 0, {0, 0, 0}, {0, 0.45f, 0});
  ASSERT_EQ(Frames(20), 1);
  EXPECT_DOUBLE_EQ(ship.score, 250.0);
}

TEST_F(Bullets_Test, Ships_Are_Hit_By_Hostile_Bullets_Only) {
  struct Case {
    int owner, kind;
    float energy;
    std::uint8_t invulnerable;
    float energy_after;
    int sound;
  };
  const Case cases[] = {
      {500, 34, 10.0f, 0, 9.0f, 51},   // an alien's shot
      {200001, 2, 10.0f, 0, 5.0f, 51}, // a turret's
      {500, 14, 8.0f, 0, 6.0f, 51},    // the seeker bites a quarter off
      {500, 51, 10.0f, 0, 10.0f, 50},  // a healer at full energy leaves it full
      {500, 51, 4.0f, 0, 5.0f, 50},    // and mends a damaged ship
      {3, 2, 10.0f, 0, 10.0f, -1},     // the player's side
      {0, 0, 10.0f, 0, 10.0f, -1},     // the ship's own laser
      {500, 34, 10.0f, 1, 10.0f, -1},  // an invulnerable ship
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "owner " << c.owner << " kind " << c.kind);
    D3DBullets.Dequeue_All_Bullets();
    Forget_Sounds();
    Player_Record &ship = Ship(0, {0, 10, 0});
    ship.energy = c.energy;
    ship.invulnerable = c.invulnerable;
    Spawn(c.kind, c.owner, {0, 6, 0}, {0, 0.45f, 0});
    ASSERT_EQ(Frames(60), 1);
    EXPECT_FLOAT_EQ(ship.energy, c.energy_after);
    if (c.sound >= 0) {
      EXPECT_TRUE(Heard(c.sound));
      EXPECT_EQ(D3DBullets.count, 0);
    } else {
      EXPECT_FALSE(Heard(50) || Heard(51));
    }
  }
}

TEST_F(Bullets_Test, Hostile_Counters_Follow_The_Owner_Rule) {
  Spawn(2, 3);
  Spawn(2, 4);
  Spawn(5, 500);
  Spawn(2, 900001);
  Spawn(65, 0);
  Spawn(65, 1);
  Spawn(65, 500);
  Spawn(20, 0);
  Spawn(20, 500);
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(D3DBullets.hostile_count, 5);
  EXPECT_EQ(D3DBullets.hostile_homing_count, 1);
  EXPECT_EQ(D3DBullets.player_bomb_count, 2);
  EXPECT_EQ(D3DBullets.shrapnel_count, 2);
}

TEST_F(Bullets_Test, Shrapnel_Beyond_A_Thousand_Ends_At_Once_When_The_Frame_Rate_Collapses) {
  for (int i = 0; i < 1200; ++i)
    Spawn(20, 0, {0, 0, 0}, {0, 0, 0});
  R3AVuzi.frames_per_second = 9.0;
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(Count_Kind(20), 1000);
}

TEST_F(Bullets_Test, Asteroids_Take_Hits_Once_Old_Enough) {
  Player_Record &ship = Ship(0, {30, 0, 0});
  ship.score = 0.0;
  Asteroid_Record &rock = Rock({0, 3, 0}, 10.0f, 0.5f, 1200.0f);
  Spawn(2, 0, {0, 0, 0}, {0, 0.45f, 0});
  ASSERT_EQ(Frames(30), 1);
  EXPECT_FLOAT_EQ(rock.energy, 10.0f) << "a fresh piece was hit";
  EXPECT_FALSE(Heard(9));
  D3DBullets.Dequeue_All_Bullets();
  rock.age = 2.0f;
  for (float expected : {5.0f, 0.0f}) {
    Spawn(2, 0, {0, 0, 0}, {0, 0.45f, 0});
    ASSERT_EQ(Frames(30), 1);
    EXPECT_FLOAT_EQ(rock.energy, expected);
  }
  EXPECT_TRUE(Heard(9));
  EXPECT_DOUBLE_EQ(ship.score, 1200.0);
}

TEST_F(Bullets_Test, Sprites_Glows_Trails_And_Meshes_Go_To_Their_Passes) {
  struct Case {
    int kind;
    int blend_one, alpha, meshes;
  };
  const Case cases[] = {
      {2, 1 + 20, 0, 0}, // twenty trail sprites, each a tenth smaller, none below 0.1
      {4, 1 + 1, 0, 0},  // one trail sprite
      {1, 1, 1, 0},      // the flame in the alpha pass, its glow added
      {0, 0, 0, 1},      // the laser is a capsule mesh only
      {5, 0, 1, 1},      // homing: mesh and sprite
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    D3DBullets.Dequeue_All_Bullets();
    Spawn(c.kind, 500, {0, 0, 0}, {0, 0.3f, 0});
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(D3DRender.counts[QUEUE_BLEND_ONE], c.blend_one);
    EXPECT_EQ(D3DRender.counts[QUEUE_ALPHA], c.alpha);
    EXPECT_EQ(D3DRender.counts[QUEUE_OPAQUE_MESH] + D3DRender.counts[QUEUE_TRANSPARENT_MESH], c.meshes);
  }
}

// A bomb's blast over a lit deck: every sprite of the burst that is drawn in the alpha pass blends by its
// texture's alpha. The darkening variant multiplies the deck by one minus the texture colour, and the
// bullet textures are white over their whole square, so each one left an opaque black square behind.
TEST_F(Bullets_Test, A_Bomb_Blast_Darkens_Nothing_Behind_It) {
  Ship(0, {0, 0, 0});
  Spawn(65, 0, {0, 0, 0}, {0, 1.0f, 0});
  // The ring of flames a blast throws out, and a homing round among them.
  ASSERT_EQ(D3DBullets.Geometric_Bullet(2, BULLET_FLAME, 0, 140, 0.75f, {0.0f, 10.0f, 0.0f}, 0.25f), 1);
  Spawn(5, 0, {0, 5, 0}, {0, 0.3f, 0});
  int alpha_sprites = 0;
  for (int frame = 0; frame < 240; ++frame) {
    ASSERT_EQ(Frames(1), 1);
    for (int i = 0; i < D3DRender.counts[QUEUE_ALPHA]; ++i) {
      const Render_Record &r = D3DRender.queues[QUEUE_ALPHA][i];
      if (r.mesh) continue;
      ++alpha_sprites;
      EXPECT_EQ(r.blend_variant, 0) << "frame " << frame << ", texture " << r.texture_number;
    }
  }
  EXPECT_GT(alpha_sprites, 0) << "the burst drew nothing in the alpha pass: the test saw no blast";
}

// A crowded stretch of play, seeded: incendiaries, homing swarms, bombs, cluster bursts and a hostile stream
// that fills the reservoir, with a ship and aliens to hit. The list stays sound every frame and the reservoir
// fills without overflowing or tripping its breaker.
TEST_F(Bullets_Test, A_Crowded_Stretch_Keeps_The_List_Sound) {
  Player_Record &ship = Ship(0, {0, 40, 0});
  ship.energy = ship.max_energy = 1.0e6f;
  Alien_Record &first = Alien({0, 60, 0}, 1.0e6f, 0.0f);
  Alien({-10, 30, 0}, 1.0e6f, 0.0f);
  Alien({12, 50, 0}, 1.0e6f, 0.0f);
  const int burst_kinds[] = {6, 12, 18, 26, 30, 32, 46, 66, 23, 5, 65};
  int peak = 0;
  for (int frame = 0; frame < 250; ++frame) {
    for (int i = 0; i < 3; ++i)
      Spawn(burst_kinds[(frame * 3 + i) % 11], i == 0 ? 0 : 500 + i, {float(i * 7 - 7), 20.0f + float(frame % 40), 0},
            {0.1f * float(i - 1), 0.3f, 0.0f});
    // The stream: hostile rounds aimed up the ship's column until the reservoir is full.
    for (int i = 0; i < 120; ++i)
      Spawn(i % 4 ? 22 : 34, 600, {0.0f, 10.0f + float(i % 5), 0.0f},
            i % 4 == 1 ? Vec3{0.0f, 0.45f, 0.0f} : Vec3{0.3f, 0.0f, 0.1f});
    if (frame == 120) D3DInput.Keyboard_State[D3DSettings.record.key_binding[0] & 0xFF] = 0x80;
    if (frame == 121) D3DInput.Keyboard_State[D3DSettings.record.key_binding[0] & 0xFF] = 0;
    ASSERT_EQ(Frames(1), 1) << "frame " << frame;
    ASSERT_LE(D3DBullets.count, BULLET_RESERVOIR_SIZE);
    peak = std::max(peak, D3DBullets.count);
  }
  EXPECT_EQ(peak, BULLET_RESERVOIR_SIZE);
  EXPECT_EQ(D3DBullets.circuit_breaker_clears, 0);
  EXPECT_LT(ship.energy, 1.0e6f);
  EXPECT_TRUE(Heard(51));
  EXPECT_LT(first.energy, 1.0e6f);
  EXPECT_TRUE(Heard(32)); // bursts and the bombs set off at frame 120
}

// The structures ask for the bullets near each of their boxes instead of walking the whole list: the
// answer must be exactly the bullets whose path meets the box, in list order, also for bullets spawned or
// removed since the index was built.
TEST_F(Bullets_Test, The_Path_Index_Finds_What_A_Walk_Of_The_List_Finds) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> across(-31.0f, 31.0f), along(0.0f, 300.0f), depth(-4.0f, 4.0f),
      heading(-0.45f, 0.45f), size(0.5f, 4.0f);
  const int kinds[] = {0, 2, 5, 13, 20, 34, 62, 65};
  auto scatter = [&](int n) {
    for (int i = 0; i < n; ++i)
      Spawn(kinds[i % 8], i % 3 ? 500 : 0, {across(random), along(random), depth(random)},
            {heading(random), heading(random), heading(random) * 0.2f});
  };
  scatter(4000);
  ASSERT_EQ(D3DBullets.Frame_Move(nullptr, kBullets_Frame), 1);

  std::vector<Gpu_Matrix> worlds(300);
  ASSERT_EQ(D3DCollision.Reset(), 1);
  for (int i = 0; i < 300; ++i) {
    const Vec3 centre{across(random), along(random), depth(random)};
    const Vec3 half{size(random), size(random), size(random)};
    const Vec3 lo = Vec3_Subtract(centre, half), hi = Vec3_Add(centre, half);
    worlds[i] = Mat_Translation(centre.x, centre.y, centre.z);
    ASSERT_EQ(D3DCollision.Spawn_Brick(200000 + i, &worlds[i], g_cube, &centre, &lo, &hi, 0), 1);
  }
  std::vector<Bullet_Record *> near(BULLET_RESERVOIR_SIZE);
  auto compare = [&](const char *when) {
    SCOPED_TRACE(when);
    int hits = 0;
    for (int i = 0; i < D3DCollision.count; ++i) {
      const Collision_Brick &brick = D3DCollision.bricks[i];
      std::vector<const Bullet_Record *> walked, indexed;
      for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
        if (Bullets::Path_Meets_Box(*b, brick.min, brick.max, kBullets_Frame)) walked.push_back(b);
      const int n = D3DBullets.Gather_Bullets_Near_Box(brick.min, brick.max, near.data(), BULLET_RESERVOIR_SIZE);
      for (int k = 0; k < n; ++k)
        if (Bullets::Path_Meets_Box(*near[k], brick.min, brick.max, kBullets_Frame)) indexed.push_back(near[k]);
      ASSERT_EQ(indexed, walked) << "brick " << i;
      hits += static_cast<int>(walked.size());
    }
    EXPECT_GT(hits, 20) << "the scene tests nothing";
  };
  compare("after the frame");
  // Other modules spawn and end bullets between the bullets' frame and the structures' tests.
  for (int i = 0; i < 500; ++i)
    ASSERT_EQ(D3DBullets.Dequeue_Bullet(&D3DBullets.reservoir[(i * 7919) % BULLET_RESERVOIR_SIZE]), 1);
  scatter(800);
  compare("after spawns and removals");
}

} // namespace
