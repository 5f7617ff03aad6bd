// The level descriptions and the level files made from them.
#include "support/source_data.h"
#include "tools/art_models.h"
#include "tools/datagen.h"
#include "tools/level_compiler.h"
#include "tools/level_types.h"
#include "world/level_format.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

namespace {

// Holds one description per level, named by its number, as in "7.lvl". The tests that compile
// inline text pass this folder as well.
const std::string kLevels_Dir = kData_Dir + "/levels";

// A level small enough to check by hand, using sections, offsets, repeats and conditions.
const char *kFixture = R"(
level 3
section pair gap=10 kind=0
  object BRICK_MESH_DUAL_TURRET pos=-$gap/2,0,1 param=$kind energy=40 target
  object BRICK_MESH_DUAL_TURRET pos=$gap/2,5,1 param=$kind energy=40 target
end
zone at=0 space=0.1,0.2,0.3 text="SECTOR 3 - TEST"
zone at=200 asteroids=95 boss=30
use pair at=100 gap=20 kind=4
repeat i 0 2
  path 40 0,$i*50,0
end
path 7 1,2,3 4,5,6
switch path=7 order=1 to=40,2
if $level=3
  object ALIEN_MESH_2 pos=0,150,6 path=7 speed=5 drop=3 drops=2 boss seeks forcefield energy=9 effect=1,0.5,0.25
end
if $level=4
  object ALIEN_MESH_3 pos=0,0,0
end
object STATS_POWERUP pos=0,300,0 value=0
)";

// Compiles the fixture as level 3, which has to agree with its own "level 3" line. The check is an
// EXPECT because ASSERT needs a function returning void, so a failed compile still returns
// whatever was filled in. Callers that index the records should assert the counts first.
Level_Contents Compile_Fixture() {
  Level_Contents level;
  std::string error;
  EXPECT_TRUE(Level_Compile_Text(kLevels_Dir, "fixture.lvl", kFixture, 3, level, error)) << error;
  return level;
}

// Works each expected value out from the fixture text by hand, so a change to the fixture means
// changing these numbers and the file size in the round trip test.
TEST(Level_Compiler, Fixture_Gives_The_Described_Records) {
  const Level_Contents level = Compile_Fixture();
  // Two turrets from the section, one alien and the statistics powerup. The alien under "if
  // $level=4" has to be left out, since $level is 3 here.
  ASSERT_EQ(level.objects.size(), 4u);
  const Level_Map_Object &left = level.objects[0], &right = level.objects[1];
  EXPECT_EQ(left.type, 1);
  // The use line's gap=20 replaces the section's default of 10: -20/2 = -10. With the default it
  // would be -5.
  EXPECT_FLOAT_EQ(left.position.x, -10.0f);
  EXPECT_FLOAT_EQ(left.position.y, 100.0f); // the section's offset
  // The object's own y of 5 is added to the section's offset: 100 + 5 = 105.
  EXPECT_FLOAT_EQ(right.position.y, 105.0f);
  EXPECT_EQ(right.type_parameter, 4);
  EXPECT_EQ(left.target, 1);
  EXPECT_EQ(left.level, 3);

  const Level_Map_Object &alien = level.objects[2];
  EXPECT_EQ(alien.type, 31);
  EXPECT_EQ(alien.behaviour, 4);
  EXPECT_EQ(alien.spawner_path, 7);
  EXPECT_FLOAT_EQ(alien.spawner_speed, 5.0f);
  EXPECT_EQ(alien.spawner_drop_value, 3);
  EXPECT_EQ(alien.spawner_drop_count, 2);
  EXPECT_EQ(alien.spawner_boss, 1);
  EXPECT_EQ(alien.spawner_seeks_player, 1);
  EXPECT_EQ(alien.spawner_accessory, 4);
  // The middle number of effect=1,0.5,0.25 lands in the second diffuse component.
  EXPECT_FLOAT_EQ(alien.material_2.diffuse[1], 0.5f);
  EXPECT_EQ(level.objects[3].type, 22);

  ASSERT_EQ(level.zones.size(), 2u);
  EXPECT_STREQ(level.zones[0].description, "SECTOR 3 - TEST");
  EXPECT_FLOAT_EQ(level.zones[0].space_colour[2], 0.3f);
  EXPECT_EQ(level.zones[1].asteroids, 95);
  EXPECT_FLOAT_EQ(level.zones[1].boss_time, 30.0f);

  // The repeat includes both ends, so i runs 0, 1, 2 and gives three points on path 40. The two
  // points of path 7 follow at indexes 3 and 4.
  ASSERT_EQ(level.waypoints.size(), 5u);
  EXPECT_EQ(level.waypoints[2].path, 40);
  // Orders count from 0 within each path, in the order the points are written. The third point of
  // path 40 has order 2 and y = 2 * 50 = 100.
  EXPECT_EQ(level.waypoints[2].order, 2);
  EXPECT_FLOAT_EQ(level.waypoints[2].position.y, 100.0f);
  EXPECT_EQ(level.waypoints[4].order, 1);
  // The switch line changes a point that already exists, order 1 of path 7, rather than adding
  // one. The other point of that path keeps -1, meaning no branch.
  EXPECT_EQ(level.waypoints[4].branch_path, 40);
  EXPECT_EQ(level.waypoints[4].branch_order, 2);
  EXPECT_EQ(level.waypoints[3].branch_path, -1);
}

// Description -> file -> descrambled records -> the same values.
TEST(Level_Compiler, Round_Trip_Through_The_Scrambled_File) {
  const Level_Contents level = Compile_Fixture();
  std::vector<unsigned char> bytes = Level_Build_File(level);
  // The 12 bytes beyond the records are a four-byte length for each of the three sections:
  // objects, zones and waypoints.
  ASSERT_EQ(bytes.size(), 12 + 4 * LEVEL_MAP_OBJECT_SIZE + 2 * LEVEL_ZONE_SIZE + 5 * LEVEL_WAYPOINT_SIZE);

  // Stored bytes are the plain bytes plus the table: the first u32 is 4 x 1200 = 4800 = 0x12C0.
  const unsigned char plain_start[4] = {0xC0, 0x12, 0x00, 0x00};
  // The sum is made as an int and cut back to a byte, so it wraps as the stored bytes do: 0xC0
  // plus a table value of 0x50 would be 0x110, stored as 0x10.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(bytes[i], static_cast<unsigned char>(plain_start[i] + kLevel_Descramble_Table[i]));

  // Works in place, so from here on the buffer holds plain bytes. The check of the scrambled start
  // has to come before this, and the offset checks at the end rely on coming after it.
  Level_Descramble(bytes.data(), bytes.size());
  Level_Contents back;
  std::string error;
  ASSERT_TRUE(Level_Parse_File(bytes.data(), bytes.size(), back, error)) << error;
  ASSERT_EQ(back.objects.size(), level.objects.size());
  ASSERT_EQ(back.zones.size(), level.zones.size());
  ASSERT_EQ(back.waypoints.size(), level.waypoints.size());
  // Every field the layout names comes back exactly: compare the records' file images.
  for (std::size_t i = 0; i < level.objects.size(); ++i) {
    // Writing both records back out compares the whole layout at once, and leaves out any padding
    // the structs have in memory.
    unsigned char a[LEVEL_MAP_OBJECT_SIZE], b[LEVEL_MAP_OBJECT_SIZE];
    Level_Write_Map_Object(level.objects[i], a);
    Level_Write_Map_Object(back.objects[i], b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "object " << i;
  }
  for (std::size_t i = 0; i < level.zones.size(); ++i) {
    unsigned char a[LEVEL_ZONE_SIZE], b[LEVEL_ZONE_SIZE];
    Level_Write_Zone(level.zones[i], a);
    Level_Write_Zone(back.zones[i], b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "zone " << i;
  }
  for (std::size_t i = 0; i < level.waypoints.size(); ++i) {
    unsigned char a[LEVEL_WAYPOINT_SIZE], b[LEVEL_WAYPOINT_SIZE];
    Level_Write_Waypoint(level.waypoints[i], a);
    Level_Write_Waypoint(back.waypoints[i], b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "waypoint " << i;
  }
  EXPECT_FLOAT_EQ(back.objects[1].position.y, 105.0f);
  EXPECT_EQ(back.objects[2].spawner_path, 7);
  EXPECT_STREQ(back.zones[0].description, "SECTOR 3 - TEST");

  // The record offsets the loader reads: type at +8 and the level number at +1080 of the first object.
  const unsigned char *first = bytes.data() + 4;
  EXPECT_EQ(level_bytes::Get_U32(first + 8), 1u);
  EXPECT_EQ(level_bytes::Get_U32(first + 1080), 3u);
}

// Damages the length at the front of an otherwise good file. It must be descrambled first, or the
// plain number written over it would not be what the parser reads.
TEST(Level_Compiler, Parse_Rejects_Bad_Section_Lengths) {
  std::vector<unsigned char> bytes = Level_Build_File(Compile_Fixture());
  Level_Descramble(bytes.data(), bytes.size());
  Level_Contents back;
  std::string error;
  // One more than a single record of 1200 bytes, so not a whole number of records.
  level_bytes::Put_U32(bytes.data(), 1201);
  EXPECT_FALSE(Level_Parse_File(bytes.data(), bytes.size(), back, error));
  // This value is 3579136 * 1200, an exact number of records, so it passes a divisibility test and
  // only a check against the file's size can reject it.
  level_bytes::Put_U32(bytes.data(), 0xFFFFF000u); // a length past the end of the file
  EXPECT_FALSE(Level_Parse_File(bytes.data(), bytes.size(), back, error));
  // Two bytes cannot hold even the first four-byte length.
  EXPECT_FALSE(Level_Parse_File(bytes.data(), 2, back, error));
}

// pick takes an index and then its choices, and the index wraps both ways: with three choices, 4
// gives the second and -1 the last. Comparisons give 1 or 0, so weights of 1, 10 and 100 show each
// result as its own digit: 1 + 0*10 + 1*100 = 101.
TEST(Level_Compiler, Expressions_Choose_Among_Models_And_Compare) {
  // Each row places a wall at x = the expression; the wall's type is the second expression.
  struct Case {
    const char *x, *type;
    float want_x;
    int want_type;
  } cases[] = {
      {"pick(0,5,6,7)", "WALL_MESH_0", 5, 135},
      {"pick(4,5,6,7)", "WALL_MESH_0", 6, 135}, // wraps round
      {"pick(-1,5,6,7)", "WALL_MESH_0", 7, 135},
      {"(3<>4)+(3<>3)*10", "WALL_MESH_0", 1, 135},
      {"(3<=3)+(4<=3)*10+(5>=5)*100", "WALL_MESH_0", 101, 135},
      {"DECK_MESH_0", "$m", 119, 131}, // a model name is its number; $m below is CHAMFERBOX_MESH_0
      {"1", "pick(1,WALL_MESH_0,$m)", 1, 131},
  };
  for (const Case &c : cases) {
    // The level has just enough to pass the whole-level checks: two zones, path 40 and one
    // structure. m is set before t because a row's type may use $m.
    const std::string text = std::string("level 1\nzone at=0\nzone at=10\npath 40 0,0,0\nset m=CHAMFERBOX_MESH_0\n") +
                             "set t=" + c.type + "\nobject $t pos=" + c.x + ",0,0\n";
    Level_Contents level;
    std::string error;
    ASSERT_TRUE(Level_Compile_Text(kLevels_Dir, "t.lvl", text, 1, level, error)) << error << "\nfor: " << text;
    ASSERT_EQ(level.objects.size(), 1u);
    EXPECT_FLOAT_EQ(level.objects[0].position.x, c.want_x) << c.x;
    EXPECT_EQ(level.objects[0].type, c.want_type) << c.type;
  }
  Level_Contents level;
  std::string error;
  // An index with nothing to choose from. This text also lacks zones and a path, so the message is
  // checked to be sure that pick caused the failure.
  EXPECT_FALSE(Level_Compile_Text(kLevels_Dir, "t.lvl", "level 1\nset a=pick(1)\n", 1, level, error));
  EXPECT_NE(error.find("pick takes"), std::string::npos) << error;
}

// The texts are borrowed pointers, so any string built at run time must outlive the table that
// holds it.
struct Bad_Description {
  const char *text;
  const char *expected; // part of the error message
};

TEST(Level_Compiler, Wrong_Descriptions_Fail_With_Their_Line) {
  // The smallest level that compiles, as the end of this test confirms. Cases can then add a
  // single mistake to it.
  const std::string base = "level 1\nzone at=0\nzone at=10\npath 40 0,0,0\nobject WALL_MESH_0 pos=0,0,0\n";
  // Kept in a named string because the table stores its c_str(), which has to stay valid until the
  // loop ends.
  const std::string lost_alien = base + "object ALIEN_MESH_0 pos=0,0,0 path=9\n";
  // Many rows are unfinished levels, yet expect the message for their bad line: errors in a line
  // are reported before the level as a whole is checked. Rows about missing zones, path or
  // structure are complete except for that one thing.
  const Bad_Description cases[] = {
      {"zone at=0\nzone at=10\npath 40 0,0,0\nobject WALL_MESH_0 pos=0,0,0\n", "lacks its 'level N'"},
      {"level 2\n", "not 1"},
      {"level 1\nobject NO_SUCH_MESH pos=0,0,0\n", "t.lvl:2: unknown object type"},
      {"level 1\nobject WALL_MESH_0 pos=0,0,0 colour=1,2\n", "a colour is"},
      {"level 1\nobject WALL_MESH_0 wobble=3\n", "unknown key wobble"},
      {"level 1\nobject WALL_MESH_0 shiny\n", "unknown flag shiny"},
      {"level 1\nobject WALL_MESH_0 pos=0,$nothing,0\n", "unknown variable $nothing"},
      {"level 1\nobject WALL_MESH_0 pos=0,1/0,0\n", "division by zero"},
      {"level 1\nzone at=0 text=\"50% OFF\"\n", "cannot show the character '%'"},
      {"level 1\nuse nowhere\n", "no section named nowhere"},
      {"level 1\nsection s a=1\nend\nuse s b=2\n", "has no parameter b"},
      {"level 1\nrepeat i 0 3\n", "without its 'end'"},
      {"level 1\nobject ALIEN_MESH_0 pos=0,0,0 deck=500\n", "deck id outside"},
      {"level 1\npath 55 0,0,0\n", "path number outside"},
      {"level 1\nswitch path=3 order=0 to=40,0\n", "no point 0 on path 3"},
      {"level 1\nzone at=0\nzone at=0\npath 40 0,0,0\nobject WALL_MESH_0 pos=0,0,0\n", "zone distances must rise"},
      {"level 1\nzone at=0\npath 40 0,0,0\nobject WALL_MESH_0 pos=0,0,0\n", "fewer than 2 zones"},
      {"level 1\nzone at=0\nzone at=10 overhead\npath 40 0,0,0\nobject WALL_MESH_0 pos=0,0,0\n", "only the first zone"},
      {"level 1\nzone at=0\nzone at=10\nobject WALL_MESH_0 pos=0,0,0\n", "no attract path 40"},
      {"level 1\nzone at=0\nzone at=10\npath 40 0,0,0\n", "no structure"},
      {lost_alien.c_str(), "an alien follows path 9"},
      {"level 1\ngravity from=0 to=10 pull=2\n", "zones laid out before"},
      {"level 1\nzone at=0\ngravity from=5 to=6 pull=2\n", "at least 2 apart"},
      {"level 1\nzone at=0\nobject WALL_MESH_0 grip=1\n", "grip takes 2..255"},
  };
  for (const Bad_Description &c : cases) {
    Level_Contents level;
    std::string error;
    EXPECT_FALSE(Level_Compile_Text(kLevels_Dir, "t.lvl", c.text, 1, level, error)) << c.text;
    // Matching only part of the message lets its wording change around the key phrase, while still
    // proving that the intended rule rejected the text.
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nfor: " << c.text;
  }
  // Nine power cubes and a gap in a path's orders break the game's limits.
  std::string cubes = base;
  for (int i = 0; i < 9; ++i) cubes += "object POWER_CUBE_MESH pos=0,0,0\n";
  Level_Contents level;
  std::string error;
  EXPECT_FALSE(Level_Compile_Text(kLevels_Dir, "t.lvl", cubes, 1, level, error));
  EXPECT_NE(error.find("more than 8 power cubes"), std::string::npos) << error;
  // Clears whatever the failed compile left behind, so that the next one starts from an empty
  // level.
  level = Level_Contents{};
  ASSERT_TRUE(Level_Compile_Text(kLevels_Dir, "t.lvl", base, 1, level, error)) << error;
  // The path lines have no order of their own, so a gap cannot be written in a description. The
  // compiled level is altered instead and validated directly: path 40 then has orders 0 and 2,
  // with 1 missing.
  level.waypoints.push_back(level.waypoints.back());
  level.waypoints.back().order = 2;
  EXPECT_FALSE(Level_Validate(level, 1, error));
  EXPECT_NE(error.find("gap"), std::string::npos) << error;
}

// A gravity stretch: the pull and the hold hold from its start to its end and fall away within a unit
// outside, the zones it adds look like the blend they sit in, and zones laid out later join it.
TEST(Level_Compiler, Gravity_Stretch_Holds_The_Pull_Between_Its_Ends) {
  // The gravity line's distances are local to the section, so use at=100 moves 0..100 to 100..200.
  // The zonetext names the zone that the stretch adds at 100, and the zone at 150 is written after
  // the one at 400 to show that text order need not follow distance.
  const std::string text = "level 1\nzone at=0 space=0,0,0 stars=100\nzone at=400 space=0.4,0.8,0 stars=500\n"
                           "section run\n  gravity from=0 to=100 pull=2.5\nend\nuse run at=100\n"
                           "zonetext at=100 text=\"RUN\"\nzone at=150 space=0.1,0.2,0\n"
                           "path 40 0,0,0\nobject PLATE_MESH_0 pos=0,0,0 scenery grip=100\n";
  Level_Contents level;
  std::string error;
  ASSERT_TRUE(Level_Compile_Text(kLevels_Dir, "t.lvl", text, 1, level, error)) << error;
  ASSERT_EQ(level.objects.size(), 1u);
  EXPECT_EQ(level.objects[0].collision_byte, 100) << "the grip outlasts the scenery flag";
  // Finds zones whatever their order in the level. Exact float keys work because these distances
  // are small whole numbers, and the pointers hold as long as level.zones is not changed.
  std::map<float, const Level_Zone *> by_distance;
  for (const Level_Zone &z : level.zones)
    by_distance[z.distance] = &z;
  struct Case {
    float distance, gravity, hold;
  } cases[] = {{0, 0, 0}, {99, 0, 0}, {100, 2.5f, 1}, {150, 2.5f, 1}, {200, 2.5f, 1}, {201, 0, 0}, {400, 0, 0}};
  // Three zones are written out and the stretch adds four, at 99, 100, 200 and 201. Counting the
  // vector, not the map, also catches two zones at one distance.
  ASSERT_EQ(level.zones.size(), std::size(cases));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    // Must come before the lookups below, since operator[] would insert a null pointer for a
    // missing distance.
    ASSERT_TRUE(by_distance.count(c.distance));
    EXPECT_FLOAT_EQ(by_distance[c.distance]->gravity, c.gravity);
    EXPECT_FLOAT_EQ(by_distance[c.distance]->scroll_hold, c.hold);
  }
  EXPECT_STREQ(by_distance[100.0f]->description, "RUN");
  // The added zone at 99 sits a quarter of the way from the zone at 0 to the one at 400.
  EXPECT_NEAR(by_distance[99.0f]->space_colour[1], 0.8f * 99.0f / 400.0f, 1e-5);
  // Stars blend the same way: 100 + (500 - 100) * 99/400 = 199. The tolerance of 1 leaves room for
  // rounding to whole stars.
  EXPECT_NEAR(by_distance[99.0f]->stars, 100 + 99, 1);
}

// The campaign as shipped: every level compiles, and the levels the game treats specially hold what
// it needs.
TEST(Level_Compiler, Every_Campaign_Level_Compiles) {
  for (int n = 0; n <= 50; ++n) {
    Level_Contents level;
    std::string error;
    ASSERT_TRUE(Level_Compile_File(kLevels_Dir, n, level, error)) << error;
    for (const Level_Map_Object &o : level.objects) ASSERT_EQ(o.level, n);
    ASSERT_FALSE(level.objects.empty());
    // Each level can be finished: a statistics crate ends it.
    bool stats_crate = false;
    // 22 is the type that STATS_POWERUP compiles to in the fixture.
    for (const Level_Map_Object &o : level.objects) stats_crate = stats_crate || o.type == 22;
    EXPECT_TRUE(stats_crate) << "level " << n;
    EXPECT_NE(level.zones[0].description[0], '\0') << "level " << n << " has no title";
  }
  Level_Contents training;
  std::string error;
  ASSERT_TRUE(Level_Compile_File(kLevels_Dir, 7, training, error)) << error;
  EXPECT_NE(std::string(training.zones[0].description).find('*'), std::string::npos);
  // The loops over the campaign stop at 50, so adding a level 51 fails here until they are
  // extended.
  EXPECT_FALSE(std::filesystem::exists(kLevels_Dir + "/51.lvl"));
}

TEST(Level_Compiler, Structures_Keep_To_The_Play_Field_Under_The_Camera) {
  // Scales multiply the generated models. A deck plate or wall sized for a model 25 times smaller
  // spans hundreds of units and hides the whole field; one sized 25 times too small vanishes.
  std::map<int, glm::vec3> model_size;
  for (int n = 0; n <= 50; ++n) {
    Level_Contents level;
    std::string error;
    ASSERT_TRUE(Level_Compile_File(kLevels_Dir, n, level, error)) << error;
    for (const Level_Map_Object &o : level.objects) {
      const bool own_scale = (o.type >= 29 && o.type <= 43) || (o.type >= 104 && o.type <= 109) ||
                             (o.type >= 158 && o.type <= 160) || o.type == 112;
      // Objects deeper than 50 are left out because scenery far behind the field may be wide
      // without hiding it.
      if (own_scale || o.position.z > 50.0f) continue; // aliens, rocks, clouds, mines; far scenery
      // The unscaled size is kept per type, so each model is built once however many levels and
      // objects use it.
      if (!model_size.count(o.type)) {
        Art_Mesh mesh;
        ASSERT_TRUE(Art_Build_Model(Level_Type_Name(o.type), mesh, error)) << error;
        // The bounds start inside out, so the first vertex sets both. A mesh without vertices
        // keeps a hugely negative size and, at a positive scale, fails the lower limit below.
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (const Art_Vertex &v : mesh.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        model_size[o.type] = hi - lo;
      }
      // Scales each axis by itself and ignores any rotation. A model 2 units wide at scale 30
      // spans 60 and passes, while one 50 wide at that scale would span 1500.
      const glm::vec3 size = model_size[o.type] * glm::vec3(o.scale.x, o.scale.y, o.scale.z);
      SCOPED_TRACE("level " + std::to_string(n) + " " + Level_Type_Name(o.type));
      // Only x and y are limited from above, as depth does not cover the field. The lower limit
      // takes the largest of all three axes, so a thin plate still passes.
      EXPECT_LT(std::max(size.x, size.y), 70.0f); // the field is 62.5 across
      EXPECT_GT(std::max({size.x, size.y, size.z}), 0.5f);
    }
  }
}

TEST(Level_Compiler, Step_Writes_Every_Level_And_The_Marker_The_Same_Each_Time) {
  const Datagen_Step *step = nullptr;
  for (const Datagen_Step &s : Datagen_Steps())
    if (std::string(s.name) == "levels") step = &s;
  ASSERT_NE(step, nullptr);
  const std::filesystem::path out = Scratch_Dir("zorun_level_step_test");
  // Removes what an earlier, interrupted run may have left, which would upset the file count at
  // the end.
  std::filesystem::remove_all(out);
  std::vector<std::string> first(51);
  // The first run stores the bytes of every level and the second is compared with them. Both write
  // to the same folder, so the step must also cope with files that already exist.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(step->run({kData_Dir, out.string()}));
    for (int n = 0; n <= 50; ++n) {
      std::ifstream in(out / "Classic" / "Levels" / (std::to_string(n) + ".dat"), std::ios::binary);
      ASSERT_TRUE(in) << n;
      std::stringstream bytes;
      bytes << in.rdbuf();
      if (run == 0)
        first[n] = bytes.str();
      else
        EXPECT_EQ(first[n], bytes.str()) << "level " << n << " differs between runs";
    }
  }
  EXPECT_TRUE(std::filesystem::exists(out / "Classic" / "Select Me To Change Game Folder.txt"));
  // Levels 0 to 50 have each been opened above, so a count of exactly 51 means the folder holds
  // nothing else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out / "Classic" / "Levels"), {}), 51);
  std::filesystem::remove_all(out);
}

} // namespace
