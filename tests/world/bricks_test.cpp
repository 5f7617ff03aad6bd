// Bricks from map objects: energy from scale, unique ids, set-up by type, the reservoir, and the
// frame walk (world box, view test, collision table, removal).
#include "level_fixture.h"

#include "effects/energy_bars.h"
#include "graphics/collision.h"

#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "player/freeze.h"
#include "player/player.h"
#include "player/rewind.h"
#include "shell/globals.h"

namespace {

class Bricks_Test : public Level_Test {
protected:
  void SetUp() override {
    Level_Test::SetUp();
    Give_Every_Model_The_Box(Vec3{-1.0f, -2.0f, -0.5f}, Vec3{1.0f, 2.0f, 0.5f});
  }
  static Brick_Record &Last() { return *D3DBricks.tail; }
  static int Spawn(const Level_Map_Object &o) { return D3DBricks.Spawn(o); }
};

struct Brick_Energy_Case {
  Level_Vec3 scale;
  float file_energy;
  float energy;
};

TEST_F(Bricks_Test, EnergyComesFromTheFileOrFromTheCubeOfTheScaleSum) {
  const Brick_Energy_Case cases[] = {
      {{1, 1, 1}, 0.0f, 33751.0f}, {{0.5f, 0.5f, 1}, 0.0f, 10001.0f}, {{2, 0, 0}, -5.0f, 10001.0f},
      {{1, 1, 1}, 250.0f, 250.0f}, {{0, 0, 0}, 0.0f, 1.0f},
  };
  ASSERT_EQ(D3DBricks.Create_Reservoir(8), 1);
  for (const Brick_Energy_Case &k : cases) {
    Level_Map_Object o = Make_Object(0, 60, 0.0f);
    o.scale = k.scale;
    o.energy = k.file_energy;
    ASSERT_EQ(Spawn(o), 1);
    EXPECT_FLOAT_EQ(Last().energy, k.energy);
  }
}

TEST_F(Bricks_Test, UniqueIdsRunFromTheBrickRangeAndAreRefusedAtItsEnd) {
  ASSERT_EQ(D3DBricks.Create_Reservoir(4), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  EXPECT_EQ(Last().unique_id, BRICKS_FIRST_UNIQUE_ID);
  ASSERT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  EXPECT_EQ(Last().unique_id, BRICKS_FIRST_UNIQUE_ID + 1);
  // The 700000th brick since the last emptying takes 899999, which the id space no longer holds.
  D3DBricks.unique_id_counter = 899998;
  ASSERT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  EXPECT_EQ(Last().unique_id, 899998);
  EXPECT_EQ(Spawn(Make_Object(0, 60, 0)), 0);
  EXPECT_TRUE(Logged("Bricks::Spawn - INVALID Unique_Brick_Id 900000 expected 200000 .. 900000"));
  EXPECT_EQ(D3DBricks.num_bricks, 3);
  EXPECT_EQ(D3DBricks.Get_Brick_Mesh(BRICKS_FIRST_UNIQUE_ID + 1), 60);
  EXPECT_EQ(D3DBricks.Get_Brick_Mesh(4), -1);
  D3DBricks.Dequeue_All_Bricks();
  EXPECT_EQ(D3DBricks.Get_Brick_Mesh(BRICKS_FIRST_UNIQUE_ID), -1);
  EXPECT_EQ(D3DBricks.unique_id_counter, BRICKS_FIRST_UNIQUE_ID);
  EXPECT_EQ(D3DBricks.num_bricks, 0);
  EXPECT_EQ(D3DBricks.head, nullptr);
}

// Emptying the bricks takes their bars along: the ids start again from the first, and a bar left behind
// would pile up and be driven by the next brick of its id.
TEST_F(Bricks_Test, EmptyingTheBricksRemovesTheirBarsAndOnlyTheirs) {
  D3DEnergy_Bars.Dequeue_All_Energy_Bars();
  ASSERT_EQ(D3DBricks.Create_Reservoir(4), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  const int id = Last().unique_id;
  ASSERT_EQ(D3DEnergy_Bars.Spawn(0, id, 0.0f, 0.0f, 0.0f, 5.0f, 10.0f, 1.0f), 1);
  Last().energy_bar_shown = 1;
  ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 17, 0.0f, 0.0f, 0.0f, 5.0f, 10.0f, 1.0f), 1); // an alien's
  D3DBricks.Dequeue_All_Bricks();
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 1);
  ASSERT_NE(D3DEnergy_Bars.head, nullptr);
  EXPECT_EQ(D3DEnergy_Bars.head->owner_id, 17);
  ASSERT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  EXPECT_EQ(Last().unique_id, id) << "ids start again";
  EXPECT_EQ(D3DEnergy_Bars.Update_Energy_Bar(0, id, 1.0f, 0.0f, 0.0f, 0.0f), 0) << "no old bar answers the new brick";
  D3DEnergy_Bars.Dequeue_All_Energy_Bars();
}

struct Type_Case {
  int type;
  int motion_code;
  int type_parameter;
  int crate_kind;
  std::uint8_t shot_start, moving;
  int shot_budget;
};

TEST_F(Bricks_Test, TypeAndMotionCodeSetUpTheBrick) {
  const Type_Case cases[] = {
      {3, 0, 0, 0, 0, 0, 0},    {23, 0, 0, 20, 0, 0, 0},    {24, 0, 0, -1, 0, 0, 0},    {60, 12, 0, -1, 1, 0, 0},
      {60, 9, 0, -1, 1, 1, 0},  {60, 30, 0, -1, 0, 0, 0},   {60, 35, 0, -1, 0, 1, 0},   {113, 0, 0, -1, 0, 0, 2500},
      {117, 0, 7, -1, 0, 0, 0}, {124, 0, 0, -1, 0, 0, 100}, {127, 0, 0, -1, 0, 0, 150}, {126, 0, 0, -1, 0, 0, 300},
  };
  ASSERT_EQ(D3DBricks.Create_Reservoir(static_cast<int>(std::size(cases))), 1);
  for (const Type_Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.type) + " motion " + std::to_string(k.motion_code));
    Level_Map_Object o = Make_Object(0, k.type, 0);
    o.motion_code = k.motion_code;
    o.type_parameter = k.type_parameter;
    ASSERT_EQ(Spawn(o), 1);
    const Brick_Record &b = Last();
    EXPECT_EQ(b.crate_kind, k.crate_kind);
    EXPECT_EQ(b.collectable, k.crate_kind >= 0);
    EXPECT_EQ(b.shot_start, k.shot_start);
    EXPECT_EQ(b.moving, k.moving);
    EXPECT_EQ(b.shot_budget, k.shot_budget);
    EXPECT_EQ(b.light_slot, -1);
    EXPECT_FLOAT_EQ(b.world_min.x, -100000.0f);
  }
  EXPECT_EQ(D3DBricks.stats_crates, 2);
}

TEST_F(Bricks_Test, ReactorsCubesSpinnersAndGroupsAreRecorded) {
  ASSERT_EQ(D3DBricks.Create_Reservoir(8), 1);
  Level_Map_Object reactor = Make_Object(0, 54, 0);
  reactor.value = 7;
  ASSERT_EQ(Spawn(reactor), 1);
  EXPECT_EQ(Last().reactor_id, 0);
  EXPECT_EQ(Last().swaying, 1);
  EXPECT_EQ(D3DBricks.meltdown_value, 7);
  EXPECT_EQ(D3DBricks.num_reactors, 1);
  EXPECT_EQ(Last().precise_collision, 1); // a turning brick is tested face by face in a widened box
  EXPECT_FLOAT_EQ(Last().mesh_max.x, Last().mesh_max.y);

  Level_Map_Object cube = Make_Object(0, 185, 12.0f);
  ASSERT_EQ(Spawn(cube), 1);
  EXPECT_EQ(D3DBricks.num_power_cubes, 1);
  EXPECT_FLOAT_EQ(D3DBricks.power_cube_position[0].y, 12.0f);

  Level_Map_Object spinner = Make_Object(0, 60, 0);
  spinner.spin = 1;
  spinner.base_angle = 30.0f;
  spinner.rotation_axis = Level_Vec3{1, 0, 0};
  spinner.group = 77; // clamped to the last entry of the group table
  D3DBricks.group_table[LEVEL_MAX_GROUP] = 1;
  ASSERT_EQ(Spawn(spinner), 1);
  EXPECT_EQ(Last().spin, 1);
  EXPECT_FLOAT_EQ(Last().rotation_angle, 30.0f);
  EXPECT_FLOAT_EQ(Last().rotation_axis.x, 1.0f);
  EXPECT_EQ(Last().group_index, LEVEL_MAX_GROUP);
  EXPECT_EQ(D3DBricks.group_table[LEVEL_MAX_GROUP], 0);

  // A full reservoir is no failure: the object is skipped.
  while (D3DBricks.num_bricks < D3DBricks.capacity)
    ASSERT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  EXPECT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  EXPECT_EQ(D3DBricks.num_bricks, 8);
}

TEST_F(Bricks_Test, ACubeDestroyedBeforeTheRestartPointStaysGoneAndBombsInAttractPlaySpareCubeHeights) {
  D3DPlayer.players[0].autoplaying = 0;
  ASSERT_EQ(D3DRewind.Reset(), 1);
  ASSERT_EQ(D3DBricks.Create_Reservoir(8), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 185, 12.0f)), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 185, 40.0f)), 1);
  const std::uint32_t lost = static_cast<std::uint32_t>(D3DBricks.head->unique_id);
  ASSERT_EQ(D3DRewind.Log_Crate(lost), 1);

  // The level is rebuilt at the restart point: the same objects get the same ids.
  ASSERT_EQ(D3DBricks.Dequeue_All_Bricks(), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 185, 12.0f)), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 185, 40.0f)), 1);
  EXPECT_EQ(D3DBricks.num_power_cubes, 1);
  ASSERT_NE(D3DBricks.head, nullptr);
  EXPECT_FLOAT_EQ(D3DBricks.head->position.y, 40.0f);

  // Attract play flies every level whole.
  D3DPlayer.players[0].autoplaying = 1;
  ASSERT_EQ(D3DBricks.Dequeue_All_Bricks(), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 185, 12.0f)), 1);
  EXPECT_EQ(D3DBricks.num_power_cubes, 1);

  // The heights near a cube, where the attract player's bombs go out at once.
  EXPECT_TRUE(D3DBricks.Near_Power_Cube_Height({30.0f, 16.9f, 0.0f}));
  EXPECT_FALSE(D3DBricks.Near_Power_Cube_Height({0.0f, 17.1f, 0.0f}));
}

TEST_F(Bricks_Test, ReservoirIsMadeOnceWithSlotsAndReusesFreedOnes) {
  EXPECT_EQ(D3DBricks.Create_Reservoir(0), 0);
  EXPECT_TRUE(Logged("Bricks::Create_Reservoir - Reservoir num_bricks must be > 0"));
  ASSERT_EQ(D3DBricks.Create_Reservoir(2), 1);
  EXPECT_EQ(D3DBricks.Create_Reservoir(2), 0);
  EXPECT_TRUE(Logged("Bricks::Create_Reservoir - Reservoir must be NULL"));
  ASSERT_EQ(Spawn(Make_Object(0, 60, 0)), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 61, 0)), 1);
  Brick_Record *first = D3DBricks.head;
  ASSERT_EQ(D3DBricks.Dequeue_Brick(first), 1);
  EXPECT_EQ(D3DBricks.num_bricks, 1);
  ASSERT_EQ(Spawn(Make_Object(0, 62, 0)), 1);
  EXPECT_EQ(D3DBricks.tail, first); // the freed slot is taken again
  EXPECT_EQ(D3DBricks.head->next, D3DBricks.tail);
  EXPECT_EQ(D3DBricks.Dequeue_Brick(nullptr), 0);
}

TEST_F(Bricks_Test, FrameBuildsWorldBoxesAndTheCollisionTableOfVisibleBricks) {
  D3DPlayer.players[0].autoplaying = 0;
  // Without a zone's margin the camera sees 25 units either side of the scroll line at the bricks' depth;
  // behind the view is below that.
  D3DZones.view_margin = 0.0f;
  ASSERT_EQ(D3DBricks.Create_Reservoir(3), 1);
  for (float y : {0.0f, 50.0f, 100.0f}) {
    Level_Map_Object o = Make_Object(0, 60, y);
    o.scale = Level_Vec3{2.0f, 1.0f, 1.0f};
    o.position.x = 5.0f;
    ASSERT_EQ(Spawn(o), 1);
  }
  D3DWarp.distance = 0.0f;
  Aim_Camera();
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1) << D3DError_Log.first_error;
  const Collision &table = D3DCollision;
  ASSERT_EQ(table.count, 1);
  EXPECT_EQ(table.bricks[0].id, static_cast<std::uint32_t>(BRICKS_FIRST_UNIQUE_ID));
  EXPECT_FLOAT_EQ(table.bricks[0].min.x, 3.0f); // mesh box x -1..1 scaled by 2 about x = 5
  EXPECT_FLOAT_EQ(table.bricks[0].max.x, 7.0f);
  EXPECT_FLOAT_EQ(table.bricks[0].max.y, 2.0f);
  EXPECT_EQ(D3DBricks.head->on_screen, 1);
  EXPECT_EQ(D3DBricks.tail->on_screen, 0);
  EXPECT_EQ(D3DBricks.view_count, 0);
  EXPECT_EQ(D3DBricks.above, 1);

  // As the level scrolls the first brick passes behind the view and the later ones come in.
  D3DWarp.distance = 90.0f;
  Aim_Camera();
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1) << D3DError_Log.first_error;
  ASSERT_EQ(table.count, 1);
  EXPECT_EQ(table.bricks[0].id, static_cast<std::uint32_t>(BRICKS_FIRST_UNIQUE_ID + 2));
  EXPECT_EQ(D3DBricks.view_count, 2);
  EXPECT_EQ(D3DBricks.num_bricks, 3);
  EXPECT_FLOAT_EQ(D3DBricks.speed_factor, 0.0f); // no power cubes: the machinery runs at its floor
}

TEST_F(Bricks_Test, GlobesRideTheScroll) {
  ASSERT_EQ(D3DBricks.Create_Reservoir(1), 1);
  ASSERT_EQ(Spawn(Make_Object(0, 46, 5.0f)), 1);
  D3DWarp.distance = 300.0f;
  Look_Away();
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1) << D3DError_Log.first_error;
  EXPECT_FLOAT_EQ(D3DBricks.head->position.y, 305.0f);
  EXPECT_EQ(D3DBricks.head->on_screen, 1); // globes are never out of view
}

} // namespace

namespace {

class Bricks_Motion_Test : public Bricks_Test {
protected:
  Brick_Record &Place(int motion_code, float amplitude, float rate) {
    Level_Map_Object o = Make_Object(0, 60, 10.0f);
    o.motion_code = motion_code;
    o.amplitude = amplitude;
    o.motion_rate = rate;
    o.trigger_distance = 20.0f;
    EXPECT_EQ(Spawn(o), 1);
    return Last();
  }
  static void Frames(int n, float dt = 0.01f) {
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(D3DBricks.Frame_Move(nullptr, dt), 1);
  }
  void SetUp() override {
    Bricks_Test::SetUp();
    D3DPlayer.players[0].autoplaying = 0;
    // The camera's start view takes in the bricks these tests place about the origin.
    D3DPlayer.players[0].position = Vec3{0.0f, -1000.0f, 0.0f};
    ASSERT_EQ(D3DBricks.Create_Reservoir(4), 1);
  }
};

TEST_F(Bricks_Motion_Test, ShotStartedSlideEndsAtItsAmplitudeAndStops) {
  Brick_Record &b = Place(11, 5.0f, 900.0f);
  D3DBricks.speed_factor = 1.0f;
  Frames(5);
  EXPECT_FLOAT_EQ(b.position.x, 0.0f); // waits for a player's bullet
  b.moving = 1;                        // the hit
  Frames(200);
  EXPECT_FLOAT_EQ(b.position.x, 5.0f);
  EXPECT_EQ(b.motion_code, 0);
}

TEST_F(Bricks_Motion_Test, DoorOpensAsTheScrollComesNearAndClosesOnceItIsPast) {
  Brick_Record &b = Place(18, 4.0f, 1000.0f); // one degree a frame at the speed floor
  D3DWarp.distance = -50.0f;
  Frames(10);
  EXPECT_EQ(b.moving, 0);
  D3DWarp.distance = 0.0f; // within 20 of the door's y
  Frames(300);
  EXPECT_NEAR(b.position.y, 14.0f, 0.05f); // held open at full displacement
  D3DWarp.distance = 60.0f;
  Frames(300);
  EXPECT_EQ(b.moving, 0);
  EXPECT_NEAR(b.position.y, 10.0f, 0.1f);
}

TEST_F(Bricks_Motion_Test, WithoutPowerCubesTheMachineryRunsAtItsFloor) {
  Brick_Record &b = Place(1, 1.0f, 1.0f);
  Frames(1, 0.5f); // the first frame sets the speed factor from the cubes: none
  const float phase = b.motion_phase;
  Frames(1, 0.5f);
  EXPECT_NEAR(b.motion_phase - phase, 0.1f * 0.5f, 1e-6);
}

TEST_F(Bricks_Motion_Test, PausedOrFrozenMachineryHoldsStill) {
  Brick_Record &b = Place(1, 1.0f, 1.0f);
  D3DGlobals.paused = 1;
  Frames(10, 0.05f);
  EXPECT_FLOAT_EQ(b.motion_phase, 0.0f);
  D3DGlobals.paused = 0;
  D3DFreeze.frozen = 1;
  Frames(10, 0.05f);
  EXPECT_FLOAT_EQ(b.motion_phase, 0.0f);
  D3DFreeze.frozen = 0;
  Frames(1, 0.05f);
  EXPECT_GT(b.motion_phase, 0.0f);
}

TEST_F(Bricks_Motion_Test, SpinSwingsAboutTheBaseAngle) {
  Level_Map_Object o = Make_Object(0, 194, 0.0f);
  o.spin = 1;
  o.spin_amplitude = 30.0f;
  o.spin_frequency = 3.14159265f;
  o.base_angle = 10.0f;
  ASSERT_EQ(Spawn(o), 1);
  Brick_Record &b = Last();
  Frames(50); // half a second of a shield's spin, whatever the speed factor
  EXPECT_NEAR(b.rotation_angle, 40.0f, 0.01f);
}

} // namespace

namespace {

TEST_F(Bricks_Test, LightsShineNearTheScrollLineInTheBricksColours) {
  D3DLights.Set_Limit(8);
  D3DLights.Free_All(nullptr, true);
  ASSERT_EQ(D3DBricks.Create_Reservoir(2), 1);
  for (float y : {0.0f, 60.0f}) {
    Level_Map_Object o = Make_Object(0, 60, y);
    o.has_light = 1;
    o.light.type = GPU_LIGHT_POINT;
    o.light.range = 10.0f;
    o.light_offset = Level_Vec3{0.0f, 0.0f, -2.0f};
    o.material_1.diffuse[0] = 0.8f;
    o.material_1.ambient[0] = 0.2f;
    ASSERT_EQ(Spawn(o), 1);
  }
  D3DWarp.distance = 0.0f;
  Aim_Camera(); // both bricks in view: the far one is left dark for its distance alone
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1) << D3DError_Log.first_error; // the slot is asked for
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1) << D3DError_Log.first_error; // and the light placed
  Brick_Record &near = *D3DBricks.head, &far = *D3DBricks.tail;
  ASSERT_NE(near.light_slot, -1);
  EXPECT_EQ(far.light_slot, -1); // 60 units up the level is beyond 2.3 x the camera's distance
  EXPECT_FLOAT_EQ(near.material_1.emissive.r, 0.8f);
  EXPECT_FLOAT_EQ(near.material_2.emissive.r, 0.8f);
  // Without the brick-lights setting the slot goes back.
  D3DSettings.record.brick_lights = 0;
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1) << D3DError_Log.first_error;
  EXPECT_EQ(near.light_slot, -1);
  D3DLights.Free_All(nullptr, true);
}

} // namespace
