// Loading levels: the generated campaign, a table of damaged files, the level count and the
// choice of levels in attract play and after the last level.
#include "level_fixture.h"

#include "effects/energy_bars.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "player/player.h"

#include <cstring>
#include <random>

namespace {

// Writes a 32-bit word at byte offset `at` with no bounds check, so the caller must keep at + 4
// within the vector. The tests aim it at plain level bytes, before they are scrambled again.
void Put_U32(std::vector<unsigned char> &b, std::size_t at, std::uint32_t v) { level_bytes::Put_U32(b.data() + at, v); }

// Where the zone and waypoint length words of a level lie.
std::size_t Zone_Word(const Level_Contents &c) { return 4 + c.objects.size() * LEVEL_MAP_OBJECT_SIZE; }
// Each section is a length word in bytes followed by its records. For Small_Level that puts the
// zone word at 4 + 3 * 1200 = 3604 and the waypoint word at 3604 + 4 + 2 * 372 = 4352. The offsets
// hold only while the file still matches the contents it was built from.
std::size_t Waypoint_Word(const Level_Contents &c) { return Zone_Word(c) + 4 + c.zones.size() * LEVEL_ZONE_SIZE; }

// Adds nothing but the suite name. From Level_Test each test gets emptied modules and a scratch
// level folder, and at its end the check that the memory total is back where it started.
class Map_Test : public Level_Test {};

// Compares what Load puts into the modules with a separate parse of the same file, so the expected
// counts come from the level data and need no update when the levels are generated anew.
TEST_F(Map_Test, EveryGeneratedLevelLoadsWithItsObjectsZonesAndWaypoints) {
  const std::filesystem::path levels = std::filesystem::path(ZORUN_GAME_DIR) / "Classic" / "Levels";
  if (!std::filesystem::is_directory(levels)) GTEST_SKIP() << "no generated levels in " << levels;
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(levels)) {
    // The levels are copied into the scratch folder because the map module looks for them under
    // the relative path Classic/Levels.
    std::filesystem::copy_file(entry.path(), std::filesystem::path("Classic/Levels") / entry.path().filename());
    count += 1;
  }
  // ASSERT, since the loop below relies on the count. It also relies on the files being numbered
  // from 0 without a gap, as it asks for 0 .. count - 1 by name.
  ASSERT_EQ(D3DMap.One_Time_Init(), 1);
  EXPECT_EQ(D3DMap.num_maps, count);
  for (int level = 0; level < count; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::string bytes = Scratch_Folder::Read(Level_Name(level));
    // Descrambles in place, so `bytes` is plain from here on. Load reads the file itself and is
    // not affected.
    Level_Descramble(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
    Level_Contents expected;
    std::string why;
    ASSERT_TRUE(Level_Parse_File(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), expected, why))
        << why;
    int bricks = 0;
    // Types 104 .. 109 and 158 .. 160 go to other modules (105 is an asteroid, 160 a cloud), so
    // they take no brick. They still count towards the capacity checked below, which has one slot
    // per record.
    for (const Level_Map_Object &o : expected.objects)
      if (!(o.type >= 104 && o.type <= 109) && !(o.type >= 158 && o.type <= 160)) bricks += 1;

    // Load takes its level from map_number, so this must be set first. The modules are not reset
    // between levels: exact counts show that each Load also drops what the level before had left.
    D3DMap.map_number = level;
    ASSERT_EQ(D3DMap.Load(), 1);
    EXPECT_EQ(D3DBricks.num_bricks, bricks);
    EXPECT_EQ(D3DBricks.capacity, static_cast<int>(expected.objects.size()));
    EXPECT_EQ(D3DZones.num_zones, static_cast<int>(expected.zones.size()));
    EXPECT_EQ(D3DWaypoints.node_count, static_cast<int>(expected.waypoints.size()));
    EXPECT_EQ(D3DTrainer.training, level == MAP_TRAINING_LEVEL ? 1 : 0);
  }
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << D3DError_Log.first_error;
}

TEST_F(Map_Test, SmallLevelFillsEveryModuleAndTheLevelBounds) {
  Level_Contents c = Small_Level(0);
  // At -30 this is the lowest object of the level, and the cloud at 60 is the highest. The bounds
  // checked below therefore have to take in objects that are not bricks, whose own heights run
  // only from 0 to 20.
  c.objects.push_back(Make_Object(0, 105, -30.0f)); // an asteroid: skipped until its module lands
  Level_Map_Object cloud = Make_Object(0, 160, 60.0f);
  cloud.scale = {40.0f, 30.0f, 1.0f};
  cloud.rotation_axis = {0.0f, 0.0f, 1.0f};
  cloud.material_2.diffuse[0] = 0.25f;
  cloud.material_2.diffuse[1] = 0.5f;
  cloud.material_2.diffuse[2] = 0.75f;
  cloud.material_1.diffuse[0] = 0.9f; // not the cloud's colour
  // Becomes the cloud's angle, turned about the rotation axis set above.
  cloud.cloud_value = 30;
  c.objects.push_back(cloud);
  Write_Level(0, c);
  D3DMap.map_number = 0;
  ASSERT_EQ(D3DMap.Load(), 1);
  ASSERT_EQ(D3DClouds.Num_Clouds(), 1);
  const Cloud &made = *D3DClouds.list.head;
  EXPECT_EQ(made.kind, 2);
  EXPECT_EQ(made.texture, 26);
  EXPECT_FLOAT_EQ(made.position.y, 60.0f);
  EXPECT_FLOAT_EQ(made.scale.x, 40.0f);
  EXPECT_FLOAT_EQ(made.scale.y, 30.0f);
  EXPECT_FLOAT_EQ(made.axis.z, 1.0f);
  EXPECT_FLOAT_EQ(made.angle, 30.0f);
  EXPECT_FLOAT_EQ(made.base_colour.x, 0.25f);
  EXPECT_FLOAT_EQ(made.base_colour.z, 0.75f);
  EXPECT_EQ(D3DBricks.num_bricks, 3);
  EXPECT_EQ(D3DBricks.capacity, 5); // one slot per map object, whatever its type
  EXPECT_EQ(D3DZones.num_zones, 2);
  EXPECT_EQ(D3DWaypoints.count[40], 3);
  ASSERT_NE(D3DWaypoints.path[40], nullptr);
  // The third point of the path: order 2 at 5 units a step gives y = 10.
  EXPECT_FLOAT_EQ(D3DWaypoints.path[40][2].position.y, 10.0f);
  EXPECT_FLOAT_EQ(D3DMap.lowest_y, -30.0f);
  EXPECT_FLOAT_EQ(D3DMap.highest_y, 60.0f);
  EXPECT_EQ(D3DBomber.fly_in, 1);
  EXPECT_FLOAT_EQ(D3DWarp.distance, 270.0f);
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << D3DError_Log.first_error;
  // Loading again counts the level's crates afresh and leaves one cloud, not two, and no bar of the
  // last level's owners.
  D3DBricks.stats_crates = 40;
  // A bar and a false crate count are planted so that the second Load has something stale to
  // clear. Without them the checks after it would pass even if Load left both alone.
  ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 17, 0.0f, 0.0f, 0.0f, 5.0f, 10.0f, 1.0f), 1);
  ASSERT_EQ(D3DMap.Load(), 1);
  EXPECT_EQ(D3DEnergy_Bars.num_bars, 0);
  EXPECT_EQ(D3DBricks.stats_crates, 2); // types 3 and 4 are crates
  EXPECT_EQ(D3DClouds.Num_Clouds(), 1);
}

// One way to damage a small level and what must come of it. `patch` gets the plain bytes along
// with the contents they were built from, which it needs to find the later sections.
struct Damage_Case {
  const char *what;
  std::function<void(std::vector<unsigned char> &, const Level_Contents &)> patch;
  int result;         // what Map::Load returns
  const char *logged; // a text the log must hold
  // Also checked when Load fails, because a failed load leaves in place what it had spawned by
  // then. Objects come before zones and waypoints, so a fault in those sections leaves all 3
  // bricks, while one in the map section's length leaves 0.
  int bricks;         // bricks left in place
};

TEST_F(Map_Test, DamagedFilesFailWithTheirMessageAndNeverReadPastTheEnd) {
  // Offsets are the section's start, plus 4 for its length word, plus whole records, plus the byte
  // within the record. The wrong level number is written at 4 + 1200 + 1080, which is byte 1080 of
  // object 1. Object 0 has spawned by then, so 1 brick remains. A length of 1201 gives one whole
  // record of 1200 bytes, and the remainder makes it fail.
  const Damage_Case cases[] = {
      {"empty file", [](auto &b, auto &) { b.clear(); }, 0, "too short for its map object section", 0},
      {"three bytes", [](auto &b, auto &) { b.resize(3); }, 0, "too short for its map object section", 0},
      {"map section not whole records", [](auto &b, auto &) { Put_U32(b, 0, 1201); }, 0,
       "Map::Load - num_objects * sizeof(Map_Object) 1200 != dw_map_size 1201", 0},
      {"map section past the end", [](auto &b, auto &) { Put_U32(b, 0, 1200 * 1000); }, 0,
       "Map::Load - dw_map_size 1200000 overruns the file", 0},
      {"map section of no records", [](auto &b, auto &) { Put_U32(b, 0, 0); }, 0,
       "Bricks::Create_Reservoir - Reservoir num_bricks must be > 0", 0},
      {"file ends inside the objects", [](auto &b, auto &) { b.resize(1500); }, 0, "overruns the file", 0},
      {"zone section not whole records", [](auto &b, auto &c) { Put_U32(b, Zone_Word(c), 373); }, 0,
       "Zones::Load - num_zones * sizeof(Zone) 372 != dw_zone_size 373", 3},
      {"zone section past the end", [](auto &b, auto &c) { Put_U32(b, Zone_Word(c), 372 * 90); }, 0,
       "overruns the file", 3},
      {"file ends before the waypoint length", [](auto &b, auto &c) { b.resize(Waypoint_Word(c) + 2); }, 0,
       "too short for its waypoint section", 3},
      {"waypoint section not whole records", [](auto &b, auto &c) { Put_U32(b, Waypoint_Word(c), 37); }, 0,
       " Waypoints::Load - num_waypoints * sizeof(Editor_Waypoint) 36 != dw_waypoint_size 37", 3},
      {"waypoint section past the end", [](auto &b, auto &c) { Put_U32(b, Waypoint_Word(c), 36 * 4); }, 0,
       "dw_waypoint_size 144 overruns the file", 3},
      {"record of another level", [](auto &b, auto &) { Put_U32(b, 4 + LEVEL_MAP_OBJECT_SIZE + 1080, 9); }, 0,
       "Map::Load - CORRUPT MAP FILE DETECTED 9 != 0 - PLEASE REINSTALL GAME", 1},
      // A damaged object is skipped with one line; the rest of the level loads.
      {"type 0 no module takes", [](auto &b, auto &) { Put_U32(b, 4 + LEVEL_MAP_OBJECT_SIZE + 8, 0); }, 1,
       "Bricks::Spawn - INVALID map type 0 expected 0 .. 202", 2},
      {"type 202", [](auto &b, auto &) { Put_U32(b, 4 + 2 * LEVEL_MAP_OBJECT_SIZE + 8, 202); }, 1,
       "Map::Load - object 2 skipped: type 202 is not 0 .. 201", 2},
      {"negative type", [](auto &b, auto &) { Put_U32(b, 4 + 8, 0xFFFFFFFFu); }, 1,
       "Map::Load - object 0 skipped: type -1 is not 0 .. 201", 2},
      {"position not a number", [](auto &b, auto &) { Put_U32(b, 4 + 16, 0x7FC00000u); }, 1,
       "the number at byte 16 is nan", 2},
      {"scale of infinity", [](auto &b, auto &) { Put_U32(b, 4 + LEVEL_MAP_OBJECT_SIZE + 36, 0x7F800000u); }, 1,
       "Map::Load - object 1 skipped", 2},
      // The device draws point, spot and directional lights only.
      {"light of kind 0",
       [](auto &b, auto &) {
         // Byte 324 of an object says whether it is lit and byte 344 holds the kind of light. Both
         // are written because the kind is checked only on lit objects: the unlit case further
         // down loads with kind 77.
         Put_U32(b, 4 + LEVEL_MAP_OBJECT_SIZE + 324, 1);
         Put_U32(b, 4 + LEVEL_MAP_OBJECT_SIZE + 344, 0);
       },
       1, "Map::Load - object 1 skipped: type 3, light type 0 is not 1 .. 3", 2},
      {"light of kind 4",
       [](auto &b, auto &) {
         Put_U32(b, 4 + 2 * LEVEL_MAP_OBJECT_SIZE + 324, 1);
         Put_U32(b, 4 + 2 * LEVEL_MAP_OBJECT_SIZE + 344, 4);
       },
       1, "Map::Load - object 2 skipped: type 4, light type 4 is not 1 .. 3", 2},
      {"directional light",
       [](auto &b, auto &) {
         // Kind 3 is the top of the accepted range, so the object stays and all 3 bricks are
         // there.
         Put_U32(b, 4 + 324, 1);
         Put_U32(b, 4 + 344, 3);
       },
       1, "", 3},
      {"unlit object with any light kind", [](auto &b, auto &) { Put_U32(b, 4 + 344, 77); }, 1, "", 3},
      {"waypoint path out of range", [](auto &b, auto &c) { Put_U32(b, Waypoint_Word(c) + 4 + 36 + 4, 55); }, 1,
       "Waypoints::Spawn - INVALID path 55 expected 0 .. 54", 3},
      {"waypoint path negative", [](auto &b, auto &c) { Put_U32(b, Waypoint_Word(c) + 4 + 4, 0x80000000u); }, 1,
       "Waypoints::Load - Spawn waypoint 0 FAILED", 3},
      {"gap in a path", [](auto &b, auto &c) { Put_U32(b, Waypoint_Word(c) + 4 + 36, 7); }, 0,
       "Waypoints::Copy_Waypoint - path 40 order 1 NOT FOUND", 3},
  };
  for (const Damage_Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Every case starts from empty modules, otherwise bricks left by the previous case would be
    // counted in this one.
    Start_Level_Modules();
    D3DError_Log.Reset_State();
    std::snprintf(D3DError_Log.file_name, sizeof D3DError_Log.file_name, "%s", "test_log.txt");
    // The old log has to go: several cases look for the same words, such as "overruns the file",
    // and would find the line of an earlier case.
    std::filesystem::remove("test_log.txt");
    D3DError_Log.logging_on = 1;
    const Level_Contents c = Small_Level(0);
    // Write_Level_Patched hands over only the bytes, so the lambda adds the contents. The level is
    // built afresh for each case and damage never adds up.
    Write_Level_Patched(0, c, [&](std::vector<unsigned char> &b) { k.patch(b, c); });
    D3DMap.map_number = 0;
    EXPECT_EQ(D3DMap.Load(), k.result);
    EXPECT_TRUE(Logged(k.logged)) << Scratch_Folder::Log();
    EXPECT_EQ(D3DBricks.num_bricks, k.bricks);
  }
}

// Whatever a damaged file holds, loading it either succeeds or fails with a logged error; the
// sanitizer build checks that no byte outside the file is read.
TEST_F(Map_Test, RandomlyDamagedFilesLoadOrFailCleanly) {
  // The fixed seed makes a failing round repeatable. The engine's raw numbers are used with %, as
  // the standard fixes their sequence but not the results of its distributions.
  std::mt19937 random(1234);
  const Level_Contents c = Small_Level(0);
  for (int round = 0; round < 300; ++round) {
    Write_Level_Patched(0, c, [&](std::vector<unsigned char> &b) {
      // One to four changes, made on the plain bytes so that they land directly in the lengths and
      // records Load will read.
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const std::size_t at = random() % b.size();
        // Length words and small numbers do the most damage, so write whole words there often.
        if (random() % 2) {
          // A word that would run over the end is dropped, so a round can end up with fewer
          // changes than drawn.
          if (at + 4 <= b.size()) level_bytes::Put_U32(b.data() + at, static_cast<std::uint32_t>(random()));
        } else {
          b[at] = static_cast<unsigned char>(random());
        }
      }
      // One round in four also cuts the file to 0 .. size - 1 bytes. This comes after the changes
      // because an empty vector would make the % b.size() above divide by zero.
      if (random() % 4 == 0) b.resize(random() % b.size());
    });
    Start_Level_Modules();
    D3DMap.map_number = 0;
    // Cleared each round, so that an error from an earlier round cannot stand in for the one this
    // round must log.
    D3DError_Log.first_error_seen = 0;
    const int loaded = D3DMap.Load();
    // Only a failure has to log an error. A load that succeeds may log too, as it does when it
    // skips a damaged object.
    if (!loaded) {
      EXPECT_TRUE(Scratch_Folder::Error_Seen()) << "round " << round;
    }
    EXPECT_LE(D3DBricks.num_bricks, D3DBricks.capacity);
  }
}

TEST_F(Map_Test, SpawnerDecksAreCountedOnceAndBadDeckIdsBecomeZero) {
  Level_Contents c = Small_Level(0);
  // Decks 3 and 4 are good and 3 comes twice, so two decks are counted. 500 and -1 lie just
  // outside 0 .. 499 and turn into 0, which does not add a third deck.
  for (int deck : {3, 3, 4, 500, -1}) {
    Level_Map_Object o = Make_Object(0, 30, 5.0f);
    o.deck_id = deck;
    c.objects.push_back(o);
  }
  Write_Level(0, c);
  D3DMap.map_number = 0;
  ASSERT_EQ(D3DMap.Load(), 1);
  EXPECT_EQ(D3DAliens.spawner_decks, 2);
  EXPECT_TRUE(Logged("object->deck_id 500 out of expected range 0 .. 499"));
  EXPECT_TRUE(Logged("object->deck_id -1 out of expected range 0 .. 499"));
  int zero_decks = 0;
  // The type is tested as well, because Make_Object leaves the deck of the three ordinary bricks
  // at 0 too.
  for (Brick_Record *b = D3DBricks.head; b; b = b->next)
    zero_decks += b->type == 30 && b->deck_id == 0;
  EXPECT_EQ(zero_decks, 2);
}

TEST_F(Map_Test, LevelCountNeedsAtLeastOneFile) {
  // SetUp has made the level folder but put nothing in it, so this fails on the count of files and
  // not on a missing folder.
  EXPECT_EQ(D3DMap.One_Time_Init(), 0);
  EXPECT_TRUE(Logged("Map::Count_Maps - Num_Maps = 0 Should be > 0 in folder Classic\\"));
  EXPECT_TRUE(Logged("Map::One_Time_Init - Count Maps FAILED"));
  Write_Level(0, Small_Level(0));
  Write_Level(1, Small_Level(1));
  EXPECT_EQ(D3DMap.One_Time_Init(), 1);
  EXPECT_EQ(D3DMap.num_maps, 2);
  EXPECT_EQ(D3DMap.count_maps, 0);
}

TEST_F(Map_Test, AttractOrderVisitsEachLevelOncePerPassAndFallsBackInSmallFolders) {
  // The count is set by hand, as choosing a level needs no files.
  D3DMap.num_maps = 51;
  std::vector<int> seen;
  for (int i = 0; i < MAP_ATTRACT_LEVELS; ++i) {
    ASSERT_EQ(D3DMap.Select_Random_Map(), 1);
    seen.push_back(D3DMap.map_number);
  }
  // The order is random, so the levels are sorted before comparing. A level chosen twice would
  // still show, since it would push another out of the five.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{10, 12, 13, 14, 15}));
  EXPECT_EQ(D3DMap.reshuffle, 1); // the sixth call shuffles again
  // With 11 levels the last is 10, so of the attract levels only 10 exists. The other four choices
  // fall back to level 0.
  D3DMap.num_maps = 11;
  for (int i = 0; i < MAP_ATTRACT_LEVELS; ++i) {
    D3DMap.Select_Random_Map();
    EXPECT_TRUE(D3DMap.map_number == 10 || D3DMap.map_number == 0) << D3DMap.map_number;
  }
}

TEST_F(Map_Test, NewAdvancesWrapsAndFallsBackToLevelsThatExist) {
  for (int level : {0, 1, 2, 4})
    Write_Level(level, Small_Level(level));
  ASSERT_TRUE(D3DText.One_Time_Init());
  // The fixture starts in attract play, where a wrap does not raise the difficulty, so a played
  // game has to be set up first.
  D3DPlayer.players[0].autoplaying = 0;
  D3DDifficulty.level = 1;

  ASSERT_EQ(D3DZones.New(1), 1);
  EXPECT_EQ(D3DMap.map_number, 1);
  EXPECT_EQ(D3DBricks.num_bricks, 3);
  // Four files, so level 4 lies past the count: the game wraps to level 0 with stronger aliens.
  ASSERT_EQ(D3DZones.New(4), 1);
  EXPECT_EQ(D3DMap.map_number, 0);
  EXPECT_EQ(D3DDifficulty.level, 2);
  EXPECT_EQ(Texts_On_Screen(), (std::vector<std::string>{"THE ALIENS GROW STRONGER"}));
  // A level inside the count whose file is missing goes on with level 0, without the rise.
  ASSERT_EQ(D3DZones.New(3), 1);
  EXPECT_EQ(D3DMap.map_number, 0);
  EXPECT_EQ(D3DDifficulty.level, 2);
  // A negative level also ends at level 0 and is not taken for a finished campaign, so the
  // difficulty stays at 2.
  ASSERT_EQ(D3DZones.New(-5), 1);
  EXPECT_EQ(D3DMap.map_number, 0);
  EXPECT_EQ(D3DDifficulty.level, 2);
  // In attract play the wrap neither strengthens the aliens nor shows the text.
  D3DPlayer.game_over = 0, D3DPlayer.players[0].autoplaying = 1;
  ASSERT_EQ(D3DZones.New(100), 1);
  EXPECT_EQ(D3DDifficulty.level, 2);
  // The one text is still that of the first wrap.
  EXPECT_EQ(Texts_On_Screen().size(), 1u);
  // Pairs with One_Time_Init above, before TearDown compares the memory totals.
  D3DText.Cleanup();
}

TEST_F(Map_Test, EmptyPlayFieldStartsTheNextLevel) {
  for (int level : {0, 1, 2})
    Write_Level(level, Small_Level(level));
  D3DPlayer.players[0].autoplaying = 0;
  // The bricks are neither in view nor gone by behind it.
  Look_Away();
  D3DMap.map_number = 0;
  ASSERT_EQ(D3DMap.Load(), 1);
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1);
  // Bricks out of view still count as part of the level, so it goes on.
  EXPECT_EQ(D3DMap.map_number, 0);
  // Only marks the bricks. They stay linked until Frame_Move walks the list, which is why the next
  // level takes two calls: one to remove them and one to find the field empty.
  for (Brick_Record *b = D3DBricks.head; b; b = b->next)
    b->in_use = 0;
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1); // the walk removes them
  EXPECT_EQ(D3DBricks.num_bricks, 0);
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1); // the empty field asks for the next level
  EXPECT_EQ(D3DMap.map_number, 1);
  EXPECT_EQ(D3DBricks.num_bricks, 3);
  // Not while the statistics screen is on its way.
  for (Brick_Record *b = D3DBricks.head; b; b = b->next)
    b->in_use = 0;
  // The same two frames that moved on from level 0 now leave level 1 in place, although level 2 is
  // there to be loaded.
  D3DStats.pending = 1;
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1);
  ASSERT_EQ(D3DBricks.Frame_Move(nullptr, 0.01f), 1);
  EXPECT_EQ(D3DMap.map_number, 1);
}

} // namespace
