// Brick behaviours over frames against hand-worked values: plummet, shrink, gravity, sway, shields,
// emitters spending their shots, crates, and the level ending with its last brick.
#include "bricks_play_fixture.h"
#include "player/player.h"

#include "sound/sfx.h"
#include "support/scratch_folder.h"
#include "world/warp.h"

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using Bricks_Behaviour_Test = Bricks_Play_Test;

// One row of the table: setup alters a freshly placed brick, and any ship or module state the row
// needs, then the frames run and measure reduces the outcome to a single float.
struct Behaviour_Case {
  const char *name;
  std::function<void(Brick_Record &)> setup;
  // The frame count and the frame length are kept apart because some behaviours count frames, not
  // seconds, so the same total time cut up differently can end in another value.
  int frames;
  float dt;
  std::function<float(const Brick_Record &)> measure;
  float expected;
};

// Gravity shows why frame length matters: it falls one unit a second but at most 0.05 a frame, so
// three frames of 0.2 s give 0.15 and not 0.6, while four of 0.01 s give the full 0.04.
TEST_F(Bricks_Behaviour_Test, BehavioursMoveBricksAsWorkedByHand) {
  // Sinking and falling both raise z, so the expected depths are positive.
  auto z = [](const Brick_Record &b) { return b.position.z; };
  const Behaviour_Case cases[] = {
      {"plummet sinks 25 a second", [](Brick_Record &b) { b.plummet = 1; }, 10, 0.1f, z, 25.0f},
      {"plummet turns 250 degrees a second", [](Brick_Record &b) { b.plummet = 1; }, 4, 0.05f,
       [](const Brick_Record &b) { return b.rotation_angle; }, 50.0f},
      {"gravity falls at most 0.05 a frame", [](Brick_Record &b) { b.gravity = 1; }, 3, 0.2f, z, 0.15f},
      {"gravity follows short frames", [](Brick_Record &b) { b.gravity = 1; }, 4, 0.01f, z, 0.04f},
      {"shrink is per frame", [](Brick_Record &b) { D3DBricks.Start_Shrink(b); }, 2, 0.5f,
       [](const Brick_Record &b) { return b.scale.x; }, 0.9389671f * 0.9389671f},
      {"shields weaken with the cubes",
       [](Brick_Record &b) {
         b.type = 194;
         b.energy = b.full_energy = 400.0f;
         // The cube count belongs to the brick module, not to the brick. With three cubes, one
         // frame is enough to bring the energy from 400 down to 25.
         D3DBricks.num_power_cubes = 3;
       },
       1, 0.01f, [](const Brick_Record &b) { return b.energy; }, 25.0f},
      {"sway needs its flag", [](Brick_Record &b) { b.spin_frequency = 2.0f; }, 5, 0.1f,
       [](const Brick_Record &b) { return b.sway_angle; }, 0.0f},
      {"a near ship starts the sway",
       [](Brick_Record &b) {
         // The row before has the same frequency but no flag, and stays at 0. With the flag and a
         // ship close by, the angle becomes 5 x 0.1 s x 2 = 1.0.
         b.sway_flag = 1;
         b.spin_frequency = 2.0f;
         b.trigger_value = 100.0f;
         Ship(0, Vec3{0.0f, 5.0f, -5.0f}, 40.0f);
       },
       5, 0.1f, [](const Brick_Record &b) { return b.sway_angle; }, 1.0f},
      {"colour flash pulses between the second material's colours",
       [](Brick_Record &b) {
         b.flash_rate = 3.0f;
         // Black and white as the two ends make the red channel equal to the blend weight itself:
         // 5 x 0.1 s at rate 3 is a phase of 1.5, hence the sine of 1.5.
         b.material_2.ambient = Gpu_Colour{0.0f, 0.0f, 0.0f, 1.0f};
         b.material_2.diffuse = Gpu_Colour{1.0f, 1.0f, 1.0f, 1.0f};
       },
       5, 0.1f, [](const Brick_Record &b) { return b.material_1.diffuse.r; }, std::sin(1.5f)},
      {"player one's sight lights the brick",
       [](Brick_Record &) {
         Ship(0, Vec3{0.0f, -10.0f, 0.0f}, 40.0f);
       },
       3, 0.1f, [](const Brick_Record &b) { return b.red_target_glow + D3DPlayer.players[0].red_target_lock; }, 1.3f},
      {"the sight glow fades off target",
       [](Brick_Record &b) {
         // The ship stands 5 to the side, outside the brick's x range of -1 to 1. The glow then
         // loses one a second: 0.5 - 2 x 0.1 = 0.3.
         b.red_target_glow = 0.5f;
         Ship(0, Vec3{5.0f, -10.0f, 0.0f}, 40.0f);
       },
       2, 0.1f, [](const Brick_Record &b) { return b.red_target_glow; }, 0.3f},
  };
  for (const Behaviour_Case &k : cases) {
    SCOPED_TRACE(k.name);
    Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
    // Collision is switched off so that the behaviour alone decides the measured value.
    b.collidable = 0;
    // Setup has to follow Place, because it overwrites values that spawning has just filled in.
    k.setup(b);
    Frames(k.frames, k.dt);
    EXPECT_NEAR(k.measure(b), k.expected, 1e-4);
    // Emptying the list ends the life of b, and the count of 1 shows that it worked. The next row
    // then starts with a brick of its own.
    ASSERT_EQ(D3DBricks.Dequeue_All_Bricks(), 1);
    // A ship left over from this row could start a sway or light up the brick of the next one.
    D3DPlayer.players[0] = Player_Record{};
  }
}

// Shrinking multiplies the scale once a frame, so a frame length a hundred times longer must not
// change the number of frames a brick lasts.
TEST_F(Bricks_Behaviour_Test, ShrinkingBricksGoAfterTheSameNumberOfFramesWhateverTheirLength) {
  Place(60, Vec3{50.0f, 0.0f, 0.0f}, 100.0f); // the level goes on
  for (float dt : {0.001f, 0.1f}) {
    SCOPED_TRACE(dt);
    Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
    D3DBricks.Start_Shrink(b);
    // 3 x 0.9389671^n < 0.01 from n = 91.
    Frames(90, dt);
    EXPECT_EQ(b.in_use, 1);
    Frames(1, dt);
    EXPECT_EQ(b.in_use, 0);
    // A freed brick is still counted until the following frame takes it off the list, which leaves
    // the one that keeps the level going.
    Frames(1, dt);
    EXPECT_EQ(D3DBricks.num_bricks, 1);
  }
}

// The floor lies at z 500. At 25 a second a frame of 0.04 s sinks one unit, so the brick goes from
// 499 to exactly 500 and lives, then to 501 and is freed.
TEST_F(Bricks_Behaviour_Test, PlummetingBricksAreFreedPastTheFloorAndFallingOnesRestOnOthers) {
  Place(60, Vec3{50.0f, 0.0f, 0.0f}, 100.0f); // the level goes on
  Brick_Record &falling = Place(60, Vec3{0.0f, 0.0f, 499.0f}, 100.0f);
  falling.plummet = 1;
  Frames(1, 0.04f);
  EXPECT_EQ(falling.in_use, 1); // at 500, not past it
  Frames(1, 0.04f);
  EXPECT_EQ(falling.in_use, 0);
  ASSERT_EQ(D3DBricks.Dequeue_All_Bricks(), 1);
  // A 1-deep brick on another whose top is 0.04 below its bottom stays put; moved aside it falls.
  Brick_Record &top = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
  // Boxes reach 0.5 either side in z, so the top brick ends at 0.5 and this one begins at 0.54.
  Brick_Record &floor = Place(60, Vec3{0.0f, 0.0f, 1.04f}, 100.0f);
  Frames(1, 0.02f); // both world boxes built
  // Gravity is turned on only after a frame has built both boxes, since the resting test needs the
  // lower brick's box to be in place.
  top.gravity = 1;
  Frames(3, 0.02f);
  EXPECT_FLOAT_EQ(top.position.z, 0.0f);
  // The spawn position is moved along with the position so that the two agree. The box now starts
  // at x 0.98, while the top brick reaches 1.0.
  floor.position.x = floor.spawn_position.x = 1.98f; // overlaps by only 0.02 in x
  Frames(2, 0.02f);                                  // the top sees the moved box a frame later
  // Of the two frames just one falls, by 1 x 0.02 s. In the first, the top brick was handled
  // before the lower one had rebuilt its box.
  EXPECT_FLOAT_EQ(top.position.z, 0.02f);
}

// Two bricks share a frequency and differ in the flag, so the angle of 3 x 0.1 s x 1 = 0.3 on one
// and 0 on the other shows that the flag decides during a pause.
TEST_F(Bricks_Behaviour_Test, WhilePausedBricksWithASwayFlagSwayOnRealTime) {
  Brick_Record &swayer = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
  swayer.sway_flag = swayer.sway_wrap = 1;
  swayer.spin_frequency = 1.0f;
  Brick_Record &still = Place(60, Vec3{10.0f, 0.0f, 0.0f}, 100.0f);
  still.spin_frequency = 1.0f;
  D3DGlobals.paused = 1;
  Frames(3, 0.1f);
  EXPECT_NEAR(swayer.sway_angle, 0.3f, 1e-5);
  EXPECT_EQ(still.sway_angle, 0.0f);
  // Unpaused, the sway runs out once its time is over and it swings back near zero.
  // Unpaused, it swings on until its time is over and it comes round near zero (at 2 pi).
  D3DGlobals.paused = 0;
  // The angle carries on from 0.3 to 5.8, still short of a full turn of about 6.28. Five more
  // frames bring it to 6.3, and the sway ends.
  Frames(55, 0.1f);
  EXPECT_EQ(swayer.swaying, 1);
  Frames(5, 0.1f);
  EXPECT_EQ(swayer.swaying, 0);
}

// One emitter with its surroundings. The budget left over tells how many shots were fired, and the
// parameter shows whether running dry switched the emitter to another mode.
struct Emitter_Case {
  const char *name;
  int type, parameter;
  bool ship_near;
  int frames;
  float dt;
  int budget_after;
  int parameter_after;
};

// Shots are counted by the budget each emitter spends.
TEST_F(Bricks_Behaviour_Test, EmittersFireOnTheirClocksWhileAShipIsNearAndRunDry) {
  // The flame thrower shows the clock at work: in steps of 0.01 s it first passes 0.025 at 0.03,
  // so 0.1 s holds three shots and 2500 becomes 2497. The launcher's 2.5 s holds one shot, 100 to
  // 99.
  const Emitter_Case cases[] = {
      {"geyser below its clock", 125, 0, true, 10, 0.01f, 148, 0},
      {"geyser asleep without a ship", 125, 0, false, 10, 0.01f, 150, 0},
      {"geyser 3 never spends", 127, 3, true, 10, 0.01f, 150, 3},
      {"geyser runs dry", 125, 2, true, 3, 0.2f, 0, 5},
      {"flame thrower 0 past 0.025 s", 113, 0, true, 10, 0.01f, 2497, 0},
      {"launcher every 2 s", 124, 0, true, 5, 0.5f, 99, 0},
      {"spent launcher", 124, 2, true, 5, 0.5f, 100, 2},
  };
  for (const Emitter_Case &k : cases) {
    SCOPED_TRACE(k.name);
    Brick_Record &b = Place(k.type, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
    b.collidable = 0;
    b.trigger_value = 400.0f;
    D3DBricks.speed_factor = 1.0f;
    // Each kind of emitter keeps its parameter in a field of its own, so the value must go into
    // the one that matches the type. The read after the frames makes the same choice.
    if (k.type == 125 || k.type == 127) b.geyser_parameter = k.parameter;
    if (k.type == 124) b.launcher_parameter = k.parameter;
    if (k.type >= 113 && k.type <= 117) b.fire_parameter = k.parameter;
    // The std::string makes this compare the characters; two plain char pointers would be compared
    // by address. The text must match the row's name exactly, or the budget stays at its full
    // value.
    if (k.name == std::string("geyser runs dry")) b.shot_budget = 2;
    if (k.ship_near) Ship(0, Vec3{0.0f, 5.0f, 0.0f}, 40.0f);
    for (int i = 0; i < k.frames; ++i) {
      D3DBricks.num_power_cubes = 8; // the flame thrower's clock runs at full speed
      Frames(1, k.dt);
    }
    EXPECT_EQ(b.shot_budget, k.budget_after);
    const int parameter = k.type == 124 ? b.launcher_parameter : k.type >= 125 ? b.geyser_parameter : b.fire_parameter;
    EXPECT_EQ(parameter, k.parameter_after);
    ASSERT_EQ(D3DBricks.Dequeue_All_Bricks(), 1);
    // The rows without a ship depend on this, as an active ship would wake their emitter.
    D3DPlayer.players[0].active = 0;
  }
}

// The index counts in degrees of a circle: three volleys take 358 to 361, which wraps to 1.
TEST_F(Bricks_Behaviour_Test, FirewheelOfParameterThreeTurnsItsColourOnEachVolley) {
  Brick_Record &b = Place(126, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
  b.collidable = 0;
  b.firewheel_parameter = 3;
  b.trigger_value = 400.0f;
  b.colour_index = 358;
  Ship(0, Vec3{0.0f, 5.0f, 0.0f}, 40.0f);
  Frames(25, 0.01f); // volleys at 0.01, 0.11, 0.21
  EXPECT_EQ(b.colour_index, 1);
}

// Both ships overlap the first crate in the same frame, which is how a double award would show.
// The second crate differs by its melt flag, and so plummets instead of being freed.
TEST_F(Bricks_Behaviour_Test, CratesAreTakenOnceScoredAndFreedOrSentPlummeting) {
  Ship(0, Vec3{0.0f, 0.0f, 0.0f}, 40.0f);
  Ship(1, Vec3{0.5f, 0.0f, 0.0f}, 40.0f);
  Level_Map_Object o = Make_Object(0, 8, 0.0f);
  o.points = 300.0f;
  ASSERT_EQ(D3DBricks.Spawn(o), 1);
  // Spawn appends to the list, so the tail is the brick just made. It must be read before the next
  // Spawn.
  Brick_Record &crate = *D3DBricks.tail;
  o.position.x = 20.0f;
  o.melt = 1;
  ASSERT_EQ(D3DBricks.Spawn(o), 1);
  Brick_Record &melting = *D3DBricks.tail;
  Frames(1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 300.0); // once, though both ships touched it
  EXPECT_EQ(D3DBricks.stats_crates_collected, 1);
  EXPECT_EQ(crate.in_use, 0);
  Ship(0, Vec3{20.0f, 0.0f, 0.0f}, 40.0f);
  Frames(1);
  EXPECT_DOUBLE_EQ(D3DPlayer.players[0].score, 600.0);
  EXPECT_EQ(melting.in_use, 1);
  EXPECT_EQ(melting.plummet, 1);
  // The crate is still in use while it sinks, so clearing this flag is what stops it from being
  // collected again.
  EXPECT_EQ(melting.collectable, 0);
}

// The change of level takes three frames: the shot frees the brick, the next frame drops it from
// the list, and the one after finds the list empty and loads level 1 with its three bricks.
TEST_F(Bricks_Behaviour_Test, TheLastBrickGoneStartsTheNextLevel) {
  Write_Level(0, Small_Level(0));
  Write_Level(1, Small_Level(1));
  D3DMap.map_number = 0;
  Ship(0, Vec3{0.0f, -30.0f, 0.0f}, 40.0f);
  Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 5.0f);
  b.has_light = 1; // freed at once
  Shots({Shot(Vec3{0.0f, -2.5f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, 10)});
  Frames(1);
  EXPECT_EQ(D3DMap.map_number, 0);
  Frames(1); // the brick leaves the list
  EXPECT_EQ(D3DMap.map_number, 0);
  EXPECT_EQ(D3DBricks.num_bricks, 0);
  Frames(1);
  EXPECT_EQ(D3DMap.map_number, 1);
  EXPECT_EQ(D3DBricks.num_bricks, 3);
}

// The radius is set by hand so that it already covers the melting brick. The living reactor is
// then what keeps the brightness at 1.
TEST_F(Bricks_Behaviour_Test, MeltdownFadeHoldsOffWhileReactorsRemain) {
  Place(54, Vec3{30.0f, 0.0f, 0.0f}, 5000.0f);
  Level_Map_Object o = Make_Object(0, 60, 0.0f);
  o.melt = 1;
  ASSERT_EQ(D3DBricks.Spawn(o), 1);
  Brick_Record &b = *D3DBricks.tail;
  D3DBricks.meltdown_radius = 100.0f;
  Frames(10, 0.1f);
  EXPECT_FLOAT_EQ(b.brightness_2, 1.0f);
}

} // namespace

namespace {

// The distance is measured to the front of the spawner's box, not its centre. At z 10 the box
// begins at 9.5, beyond the trigger of 5; at 5.2 it begins at 4.7 and the alien comes out.
TEST_F(Bricks_Behaviour_Test, SpawnersReleaseTheirAlienOnceTheyComeNearEnough) {
  Place(60, Vec3{50.0f, 0.0f, 0.0f}, 100.0f); // the level goes on
  Brick_Record &spawner = Place(31, Vec3{0.0f, 40.0f, 10.0f}, 100.0f);
  spawner.spawner_trigger = 5.0f;
  D3DWarp.distance = 25.0f;
  Frames(2);
  EXPECT_EQ(D3DAliens.head, nullptr); // its box starts at z 9.5
  spawner.position.z = spawner.spawn_position.z = 5.2f;
  Frames(2);
  ASSERT_NE(D3DAliens.head, nullptr);
  EXPECT_EQ(D3DAliens.head, D3DAliens.tail) << "one alien, released once";
  // The spawner itself is gone after the release, leaving the brick that keeps the level going.
  EXPECT_EQ(D3DBricks.num_bricks, 1);
}

// A jump shows in the ship's energy, which is filled from 10 to its maximum of 90. Level 250
// leaves it at 10, yet the crate is used up all the same.
TEST_F(Bricks_Behaviour_Test, ATeleportCrateSendsThePlayersOnlyToALevelThatExists) {
  Place(60, Vec3{50.0f, 0.0f, 0.0f}, 100.0f);
  for (int level : {7, 250}) {
    SCOPED_TRACE(level);
    Brick_Record &b = Place(60, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
    b.collidable = 0;
    b.value = level;
    b.trigger_value = 100.0f;
    Player_Record &p = Ship(0, Vec3{0.0f, 5.0f, 0.0f}, 10.0f);
    p.max_energy = 90.0f;
    Frames(1);
    EXPECT_EQ(b.value, 0); // used up either way
    EXPECT_FLOAT_EQ(p.energy, level == 7 ? 90.0f : 10.0f);
    // The brick is retired by hand and one frame takes it off the list, since emptying the whole
    // list would also remove the brick that keeps the level going.
    b.in_use = 0;
    p.active = 0;
    Frames(1);
  }
}

// An antiwarp brick in reach holds a boost back, and its rush (the looping warp sound) stops with it.
TEST_F(Bricks_Play_Test, AnAntiwarpBrickInReachStopsTheWarpSoundOnlyDuringABoost) {
  std::string pack;
  // The length 8 is passed because the text contains zero bytes, at which the constructor would
  // otherwise stop.
  for (int id = 0; id < SFX_COUNT; ++id) pack += std::string("\x04\0\0\0OggS", 8);
  // The linked pack of the program folder is replaced, never written through.
  std::filesystem::remove("FMOD_Sfx/FMOD_Sfx.dat");
  Scratch_Folder::Write("FMOD_Sfx/FMOD_Sfx.dat", pack);
  D3DSfx.backend = AUDIO_BACKEND_SILENT;
  ASSERT_EQ(D3DSfx.One_Time_Init(), 1);
  // The destructor also runs when a failed ASSERT returns early, so the sound module is closed and
  // the boost flag cleared whatever the outcome.
  struct Done {
    ~Done() {
      D3DWarp.running = 0;
      D3DSfx.Cleanup();
    }
  } done;
  Place(51, Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
  ASSERT_EQ(D3DSfx.Play(80, true, 1.0f, 0.0f), 1);
  ASSERT_FALSE(D3DSfx.slot[80].channel.Is_Null());
  // The looping sound is playing in both halves of the test, so the boost flag is the one thing
  // that differs between them.
  D3DWarp.running = 0;
  Frames(1);
  EXPECT_EQ(D3DBricks.antiwarp, 1);
  EXPECT_EQ(D3DSfx.slot[80].fading, 0) << "no boost: nothing of the warp's is playing to stop";
  D3DWarp.running = 1;
  Frames(1);
  EXPECT_EQ(D3DSfx.slot[80].fading, 1);
}

} // namespace
