// The collision table and its queries against hand-checked geometry: boxes along the axes and a unit
// square model placed, scaled and turned by its world matrix.
#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A square of side 2 about the origin in the z = 0 plane, two triangles.
const char kSquare[] = R"(xof 0303txt 0032
Mesh Square {
  4;
  -1.0;-1.0;0.0;,
  1.0;-1.0;0.0;,
  -1.0;1.0;0.0;,
  1.0;1.0;0.0;;
  2;
  3;0,2,1;,
  3;1,2,3;;
}
)";

// Gives each test a cleared table and one shared square model. Bricks differ only in the centre,
// box and world matrix they are spawned with, so expected distances and hit points can be worked
// out by hand.
class Collision_Test : public ::testing::Test {
protected:
  void SetUp() override {
    table.Reset();
    // The length leaves out the terminating null of the literal, so the loader sees only the text.
    // The device is null: the queries need the geometry, not anything that can be drawn.
    ASSERT_EQ(square.Create_From_Memory(nullptr, kSquare, sizeof kSquare - 1), GPU_OK);
  }
  // A brick as the bricks module would add it: a cube of half size h about c, drawn with the square.
  void Add(std::uint32_t id, Vec3 c, float h, const Gpu_Matrix *world = nullptr, std::uint32_t kind = 0) {
    // Without a world matrix the mesh is passed as null too. Such a brick is for the overflow and
    // box tests, which look only at its bounds and centre.
    Vec3 lo = {c.x - h, c.y - h, c.z - h}, hi = {c.x + h, c.y + h, c.z + h};
    ASSERT_EQ(table.Spawn_Brick(id, world, world ? &square : nullptr, &c, &lo, &hi, kind), 1);
  }

  Scratch_Folder folder;
  Collision table;
  CD3DFile_Mesh square;
};

// The outputs start at values no query would set on an empty table. This shows that the hit flag
// is written as 0 on a miss, and that Brick_Ray_Collision leaves the old distance and id in place,
// so a caller must test the flag before it reads them.
TEST_F(Collision_Test, EmptyTableRunsEveryQueryAndReportsNoHit) {
  const Vec3 o = {0, 0, 0}, d = {0, 1, 0};
  Vec3 point;
  std::uint8_t hit = 7;
  float distance = 123.0f;
  std::uint32_t id = 55;
  EXPECT_EQ(table.Brick_Collision(&o, &d, &o, &o, &hit, &distance, &id), 1);
  EXPECT_EQ(hit, 0);
  hit = 7;
  EXPECT_EQ(table.Brick_Collision_Point(&o, &d, &o, &o, &point, &hit, &distance), 1);
  EXPECT_EQ(hit, 0);
  hit = 7;
  EXPECT_EQ(table.Brick_Collision_Box(&o, &d, &o, &o, &hit, &distance, &id), 1);
  EXPECT_EQ(hit, 0);
  Brick_Ray_Hit found;
  found.hit = 7, found.distance = 123.0f, found.id = 55;
  EXPECT_EQ(table.Brick_Ray_Collision(&o, &d, &found), 1);
  EXPECT_EQ(found.hit, 0);
  EXPECT_EQ(found.distance, 123.0f) << "a miss leaves the distance alone";
  EXPECT_EQ(found.id, 55u);
}

// An empty or full table is a normal state, but a count outside the table is not: a miss returns 1
// with the flag at 0, while a bad count returns 0. Callers can tell "nothing hit" from "query not
// run".
TEST_F(Collision_Test, TableHoldsAtMost999AndACorruptCountFailsEveryQuery) {
  for (int i = 0; i < 999; ++i)
    Add(static_cast<std::uint32_t>(i), {0, static_cast<float>(i), 0}, 0.5f);
  EXPECT_EQ(table.count, 999);
  Vec3 c = {0, 0, 0};
  // The thousandth brick is refused with 0 and the count stays at 999, although the range in the
  // log line goes up to 1000.
  EXPECT_EQ(table.Spawn_Brick(1000, nullptr, nullptr, &c, &c, &c, 0), 0);
  EXPECT_EQ(table.count, 999);
  EXPECT_NE(Scratch_Folder::Read("test_log.txt").find("Collision::Spawn_Brick - Reservoir Overflow 999 range 0..1000"),
            std::string::npos);
  // A screen that stays too full logs the overflow when it starts, not in every frame: the log must not fill up.
  const std::size_t log_size = Scratch_Folder::Read("test_log.txt").size();
  // Each pass refuses 6 of its 1005 bricks. The overflow has already been logged by the spawn of
  // brick 1000 above, so none of these passes may add to the log.
  for (int frame = 0; frame < 3; ++frame) {
    table.Reset();
    for (int i = 0; i < 1005; ++i)
      table.Spawn_Brick(static_cast<std::uint32_t>(i), nullptr, nullptr, &c, &c, &c, 0);
    EXPECT_EQ(table.count, 999);
  }
  EXPECT_EQ(Scratch_Folder::Read("test_log.txt").size(), log_size);
  // The first Reset ends the last overfull frame, the second ends an empty one. That frame without
  // an overflow makes the next overflow new again. Of the 1001 spawns that follow, 2 are refused.
  table.Reset();
  table.Reset();
  table.Spawn_Brick(1, nullptr, nullptr, &c, &c, &c, 0);
  for (int i = 0; i < 1000; ++i)
    table.Spawn_Brick(static_cast<std::uint32_t>(i), nullptr, nullptr, &c, &c, &c, 0);
  EXPECT_GT(Scratch_Folder::Read("test_log.txt").size(), log_size) << "a new overflow after a clear frame is logged";

  // The count is set by hand, since Spawn_Brick stops at 999. 1000 is the first value the queries
  // must refuse, and -3 below shows that a negative one is refused as well.
  table.count = 1000;
  std::uint8_t hit;
  float distance;
  std::uint32_t id;
  Vec3 point, d = {0, 1, 0};
  Brick_Ray_Hit found;
  EXPECT_EQ(table.Brick_Collision(&c, &d, &c, &c, &hit, &distance, &id), 0);
  EXPECT_EQ(table.Brick_Collision_Box(&c, &d, &c, &c, &hit, &distance, &id), 0);
  EXPECT_EQ(table.Brick_Collision_Point(&c, &d, &c, &c, &point, &hit, &distance), 0);
  EXPECT_EQ(table.Brick_Ray_Collision(&c, &d, &found), 0);
  table.count = -3;
  EXPECT_EQ(table.Brick_Collision_Box(&c, &d, &c, &c, &hit, &distance, &id), 0);
  const std::string log = Scratch_Folder::Read("test_log.txt");
  EXPECT_NE(log.find("Collision::Brick_Collision - Reservoir_Position 1000 >= MAX_COLLISION_BRICKS 1000"),
            std::string::npos);
  EXPECT_NE(log.find("Collision::Brick_Collision_Point - Reservoir_Position 1000"), std::string::npos);
  EXPECT_NE(log.find("Collision::Brick_Ray_Collision - Reservoir_Position 1000"), std::string::npos);
}

TEST_F(Collision_Test, BoxQueriesKeepTheNearestCentreAndTheLowerIndexOnATie) {
  // The farther brick is added first, so taking the first match instead of the nearest would give
  // id 10. Brick 13 spans x 4 to 6 and is out of reach of a ray along x = 0.
  Add(10, {0, 20, 0}, 1.0f);
  Add(11, {0, 10, 0}, 1.0f);
  Add(12, {0, -10, 0}, 1.0f); // behind the ray
  Add(13, {5, 10, 0}, 1.0f);  // beside it
  std::uint8_t hit = 0;
  float distance = 0;
  std::uint32_t id = 0;
  const Vec3 o1 = {0, 0, 0}, d = {0, 1, 0}, far = {100, 0, 0};
  ASSERT_EQ(table.Brick_Collision(&o1, &d, &o1, &o1, &hit, &distance, &id), 1);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(id, 11u);
  EXPECT_FLOAT_EQ(distance, 100.0f) << "squared distance to the centre";

  // The second origin finds the brick beside the first ray.
  const Vec3 reference = {5, 0, 0}, off_side = {50, 0, 0};
  // Brick_Collision measures from its first argument but casts its rays from the third and fourth.
  // The ray at x = 50 meets nothing, while the one at x = 5 passes through brick 13.
  ASSERT_EQ(table.Brick_Collision(&reference, &d, &off_side, &reference, &hit, &distance, &id), 1);
  EXPECT_EQ(id, 13u);

  // Two bricks at the same distance: the earlier entry wins.
  table.Reset();
  Add(20, {1, 10, 0}, 1.5f);
  Add(21, {-1, 10, 0}, 1.5f);
  // The boxes span x -0.5 to 2.5 and -2.5 to 0.5, so the ray at x = 0 meets both. Each centre is
  // at a squared distance of 1 + 100 = 101, and only table order can decide.
  ASSERT_EQ(table.Brick_Collision_Box(&o1, &d, &far, &far, &hit, &distance, &id), 1);
  EXPECT_EQ(id, 20u);
  // Any of the three origins qualifies; the distance is still from the first.
  const Vec3 o3 = {-1, 0, 0};
  table.Reset();
  Add(30, {-1, 10, 0}, 0.25f);
  // Only the ray from o3 passes through the small box. The distance is still taken from the first
  // origin at x = 100: 101 across and 10 up, so 10201 + 100 = 10301.
  ASSERT_EQ(table.Brick_Collision_Box(&far, &d, &far, &o3, &hit, &distance, &id), 1);
  EXPECT_EQ(hit, 1);
  EXPECT_FLOAT_EQ(distance, static_cast<float>(101 * 101 + 100));
}

TEST_F(Collision_Test, RayIntersectFindsTheModelThroughItsWorldMatrix) {
  // Scaled by 2, turned a quarter about y and moved: the square now stands in the x = 10 plane.
  Gpu_Matrix world =
      Mat_Multiply(Mat_Multiply(Mat_Scaling(2, 2, 2), Mat_Rotation_Y(1.5707964f)), Mat_Translation(10, 20, 5));
  struct Case {
    const char *what;
    Vec3 origin, direction;
    bool hit;
    float distance;
    Vec3 point;
  };
  // The turned square covers y 18 to 22 and z 3 to 7, so 21.9 is just inside and 22.1 just
  // outside. The distance is a multiple of the direction, not a length: 10 units along a direction
  // of 4 give 2.5, and the slanted ray gives 10 though it travels about 14.1.
  const Case cases[] = {
      {"straight on", {0, 20, 5}, {1, 0, 0}, true, 10.0f, {10, 20, 5}},
      {"long direction gives the distance in its units", {0, 20, 5}, {4, 0, 0}, true, 2.5f, {10, 20, 5}},
      {"near a corner", {0, 21.9f, 6.9f}, {1, 0, 0}, true, 10.0f, {10, 21.9f, 6.9f}},
      {"past the scaled edge", {0, 22.1f, 5}, {1, 0, 0}, false, 0, {}},
      {"pointing away", {0, 20, 5}, {-1, 0, 0}, false, 0, {}},
      {"from behind, either side counts", {20, 20, 5}, {-1, 0, 0}, true, 10.0f, {10, 20, 5}},
      {"slanted", {0, 10, 5}, {1, 1, 0}, true, 10.0f, {10, 20, 5}},
  };
  for (const Case &c : cases) {
    float distance = -1.0f;
    Vec3 point = {};
    std::uint8_t hit = Collision::Ray_Intersect(&square, &world, &c.origin, &c.direction, &distance, &point);
    EXPECT_EQ(hit != 0, c.hit) << c.what;
    // The remaining checks apply only to a hit that was both expected and found. A wrong answer
    // has already been reported above.
    if (!c.hit || !hit) continue;
    EXPECT_NEAR(distance, c.distance, 1e-4f) << c.what;
    EXPECT_NEAR(point.x, c.point.x, 1e-4f) << c.what;
    EXPECT_NEAR(point.y, c.point.y, 1e-4f) << c.what;
    EXPECT_NEAR(point.z, c.point.z, 1e-4f) << c.what;
  }
  // A scale of 0 leaves a matrix with no inverse, so no ray can be carried back into the model's
  // space. This, a mesh that was never loaded and a null mesh must all come back as plain misses.
  Gpu_Matrix singular = Mat_Scaling(0, 1, 1);
  const Vec3 o = {0, 20, 5}, d = {1, 0, 0};
  float distance;
  Vec3 point;
  EXPECT_EQ(Collision::Ray_Intersect(&square, &singular, &o, &d, &distance, &point), 0);
  CD3DFile_Mesh empty;
  EXPECT_EQ(Collision::Ray_Intersect(&empty, &world, &o, &d, &distance, &point), 0);
  EXPECT_EQ(Collision::Ray_Intersect(nullptr, &world, &o, &d, &distance, &point), 0);
}

TEST_F(Collision_Test, MeshQueriesCountOnlyRealHitsOnTheModel) {
  // Two bricks whose boxes the ray meets; the nearer one's model lies off the ray, so only the far one counts.
  Gpu_Matrix near_world = Mat_Translation(3, 10, 0); // square spans x 2..4: the ray along x = 0 misses it
  // The quarter turn about x lays the square across the ray, in the plane y = 30 with x and z from
  // -1 to 1.
  Gpu_Matrix far_world = Mat_Multiply(Mat_Rotation_X(1.5707964f), Mat_Translation(0, 30, 0));
  Vec3 c1 = {0, 10, 0}, lo1 = {-5, 9, -5}, hi1 = {5, 11, 5};
  Vec3 c2 = {0, 30, 0}, lo2 = {-1, 29, -1}, hi2 = {1, 31, 1};
  ASSERT_EQ(table.Spawn_Brick(1, &near_world, &square, &c1, &lo1, &hi1, 7), 1);
  ASSERT_EQ(table.Spawn_Brick(2, &far_world, &square, &c2, &lo2, &hi2, 9), 1);
  // The direction has length 2, so the hit 30 units away has a ray parameter of 15. A query that
  // returned plain length would give 30.
  const Vec3 o = {0, 0, 0}, d = {0, 2, 0};
  Brick_Ray_Hit found;
  ASSERT_EQ(table.Brick_Ray_Collision(&o, &d, &found), 1);
  EXPECT_EQ(found.hit, 1);
  EXPECT_EQ(found.id, 2u);
  EXPECT_EQ(found.kind, 9u);
  EXPECT_FLOAT_EQ(found.distance, 15.0f) << "ray parameter in units of the direction";
  EXPECT_NEAR(found.point.y, 30.0f, 1e-4f);
  EXPECT_EQ(found.min.y, 29.0f);
  EXPECT_EQ(found.max.y, 31.0f);

  Vec3 point = {};
  std::uint8_t hit = 0;
  float distance = 0;

  const Vec3 far = {100, 0, 0};
  // The first and third origins lie at x = 100 and meet no box, so only the second finds the
  // brick: 30 squared is 900. Measured from the first origin it would be 10900. The length of the
  // direction plays no part in this result.
  ASSERT_EQ(table.Brick_Collision_Point(&far, &d, &o, &far, &point, &hit, &distance), 1);
  EXPECT_EQ(hit, 1);
  EXPECT_NEAR(distance, 900.0f, 1e-2f) << "squared distance from the origin that was used";

  // Obstruction: the far brick stands between the origin and a target beyond it, not before one short of it.
  const Vec3 beyond = {0, 40, 0}, short_of = {0, 25, 0};
  // The target comes before the origin in the arguments. The near brick's box also lies before
  // both targets, but its model is off the ray. The second check would fail if boxes alone could
  // obstruct.
  EXPECT_TRUE(table.Brick_Obstructs_Target(&beyond, &o));
  EXPECT_FALSE(table.Brick_Obstructs_Target(&short_of, &o));
  const Vec3 sideways = {1, 0, 0};
  // The ray now runs along x at y = 0 and meets neither brick, so a brick on the straight line to
  // the target does not count.
  EXPECT_FALSE(table.Brick_Obstructs_Ray_To_Target(&beyond, &o, &sideways));
}

TEST_F(Collision_Test, SweptHitNeedsTheModelWithinTwoSteps) {
  Gpu_Matrix world = Mat_Multiply(Mat_Rotation_X(1.5707964f), Mat_Translation(0, 10, 0));
  // The square lies flat at y = 10, in the middle of a box from y 9.5 to 10.5. Box and model
  // answers therefore differ by half a unit for a point coming from below.
  const Mesh_Target target = {&square, &world, {-1, 9.5f, -1}, {1, 10.5f, 1}};
  const Vec3 d = {0, 1, 0};
  Vec3 point = {};
  float distance = 0;
  const Vec3 far = {0, 0, 0}, close = {0, 8, 0}, inside = {0, 9.9f, 0};
  // 10 units away, 2 x 10 x 0.1 = 2 units of reach: the box is still ahead of the step's end.
  EXPECT_FALSE(Collision::Swept_Mesh_Hit(target, &far, &d, &point, &distance, 10, 0.1f, 1));
  // Already inside the box: the in-box answer, whatever lies ahead.
  EXPECT_TRUE(Collision::Swept_Mesh_Hit(target, &inside, &d, &point, &distance, 0.1f, 0.1f, 0));
  // Within reach: the box answer, then the model's.
  EXPECT_TRUE(Collision::Swept_Mesh_Hit(target, &close, &d, &point, &distance, 10, 0.2f, 0));
  // The last argument asks for the model as well as the box. The reach is 2 x 10 x 0.2 = 4 units,
  // and the model is 2 units ahead of y = 8, which gives the squared distance of 4.
  ASSERT_TRUE(Collision::Swept_Mesh_Hit(target, &close, &d, &point, &distance, 10, 0.2f, 1));
  EXPECT_NEAR(distance, 4.0f, 1e-3f) << "squared distance to the model";
  EXPECT_NEAR(point.y, 10.0f, 1e-4f);
  const Vec3 up = {0, -1, 0};
  // The point is as near as before but heads away from the model, so being within reach is not
  // enough.
  EXPECT_FALSE(Collision::Swept_Mesh_Hit(target, &close, &up, &point, &distance, 10, 0.2f, 1));
}

TEST_F(Collision_Test, StruckFaceNamesTheFaceAMovingPointEnters) {
  const Vec3 lo = {0, 0, 0}, hi = {2, 2, 2};
  struct Case {
    const char *what;
    Vec3 position, velocity;
    int face;
    Vec3 point;
  };
  // Each expected point is where the path crosses the plane of the face. From x = 5 to the face at
  // x = 2 takes 3 units of time, in which y climbs by 3 x 0.1 from 1 to 1.3.
  const Case cases[] = {
      {"falling onto the top", {1, 5, 1}, {0, -1, 0}, FACE_MAX_Y, {1, 2, 1}},
      {"rising into the bottom", {1, -5, 1}, {0, 1, 0}, FACE_MIN_Y, {1, 0, 1}},
      {"from the right", {5, 1, 1}, {-1, 0.1f, 0}, FACE_MAX_X, {2, 1.3f, 1}},
      {"from the left", {-4, 1, 1}, {1, 0.1f, 0}, FACE_MIN_X, {0, 1.4f, 1}},
      {"from the near side in depth", {1, 1, -5}, {0, 0.1f, 1}, FACE_MIN_Z, {1, 1.5f, 0}},
      {"into the far side", {1, 1, 5}, {0, 0.1f, -1}, FACE_MAX_Z, {1, 1.3f, 2}},
  };
  for (const Case &c : cases) {
    int face = -1;
    Vec3 p = Collision::Struck_Face(lo, hi, c.position, c.velocity, &face);
    EXPECT_EQ(face, c.face) << c.what;
    EXPECT_NEAR(p.x, c.point.x, 1e-3f) << c.what;
    EXPECT_NEAR(p.y, c.point.y, 1e-3f) << c.what;
    EXPECT_NEAR(p.z, c.point.z, 1e-3f) << c.what;
  }
  // No slab met and no motion in depth: no face, and the position comes back unchanged.
  int face = -1;
  // The point is already beyond x = 2 and y = 2 and moves further out on both axes.
  Vec3 p = Collision::Struck_Face(lo, hi, {5, 5, 1}, {1, 1, 0}, &face);
  EXPECT_EQ(face, FACE_NONE);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, 5.0f);
}

TEST_F(Collision_Test, VectorUtilities) {
  Vec3 lo = {0, 0, 0}, hi = {2, 4, 6};
  // The box becomes a cube about its old centre, as wide as its longest side. The centre is (1, 2,
  // 3) and the longest side 6, so each axis runs 3 either way: x -2 to 4, y -1 to 5, z 0 to 6.
  ASSERT_EQ(Collision::Maximise_Bounding_Box(&lo, &hi), 1);
  EXPECT_EQ(lo.x, -2.0f);
  EXPECT_EQ(lo.y, -1.0f);
  EXPECT_EQ(lo.z, 0.0f);
  EXPECT_EQ(hi.x, 4.0f);
  EXPECT_EQ(hi.y, 5.0f);
  EXPECT_EQ(hi.z, 6.0f);
  EXPECT_EQ(Collision::Maximise_Bounding_Box(nullptr, &hi), 0);
  EXPECT_NE(Scratch_Folder::Read("test_log.txt").find("Collision::Maximise_Bounding_Box - v_min or v_max or both NULL"),
            std::string::npos);

  const Vec3 a = {0, 0, 0}, b = {1, 1, 1}, c = {1, 1, 1}, d = {2, 2, 2}, e = {1.0001f, 0, 0};
  EXPECT_TRUE(Collision::Boxes_Overlap(&a, &b, &c, &d)) << "touching counts";
  // The corner e lies 0.0001 past the first box in x while y and z still overlap, so a gap on a
  // single axis must be enough to part two boxes.
  EXPECT_FALSE(Collision::Boxes_Overlap(&a, &b, &e, &d));
  EXPECT_TRUE(Collision::Point_In_Box(&a, &b, &b)) << "bounds are inclusive";
  EXPECT_FALSE(Collision::Point_In_Box(&a, &b, &e));
  // Large coordinates keep their precision: the sum is taken in doubles.
  EXPECT_EQ(Collision::Distance_Squared(100000, 0, 0, 100001, 0, 0), 1.0);
  EXPECT_EQ(Collision::Distance_Squared_V(&a, &d), 12.0);
}

// The table keeps a grid so that a query looks only along its ray; whatever the layout, every answer must be
// the one a plain scan of the whole table in table order gives.
TEST_F(Collision_Test, EveryQueryAgreesWithAPlainScanOfTheTable) {
  // The seed is fixed so that a failing layout and query, named by the trace below, come up again
  // on the next run.
  std::mt19937 random(99);
  auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  for (int layout = 0; layout < 6; ++layout) {
    table.Reset();
    // Sized in full before any brick is spawned, so that the addresses handed to the table stay
    // put. The matrices must last until the queries of this layout are done.
    std::vector<Gpu_Matrix> worlds(999);
    // The first layout is almost empty and the others fill the table to its limit.
    const int bricks = layout == 0 ? 3 : 999;
    for (int i = 0; i < bricks; ++i) {
      // Mostly small blocks on a lattice (so equal distances happen), some long decks and one huge slab.
      float s = layout % 2 ? uniform(0.5f, 3.0f) : 1.0f;
      Vec3 c = {std::round(uniform(-30, 30)), std::round(uniform(-50, 350)), std::round(uniform(0, 6))};
      Vec3 half = {s, s, s};
      if (i % 97 == 0) half.x = 40.0f;
      // This slab is 400 by 1000 units and the decks above are 80 wide. They cover large parts of
      // the layout, so a grid that files a brick only near its centre would lose them.
      if (i == 500) half = {200.0f, 500.0f, 1.0f};
      // The model reaches from -1 to 1, so scaling by the half sizes makes it fill its box in x
      // and y, halfway through the depth. A ray along x or y runs parallel to it and can meet a
      // box without hitting the model.
      worlds[i] = Mat_Multiply(Mat_Scaling(half.x, half.y, half.z), Mat_Translation(c.x, c.y, c.z));
      Vec3 lo = {c.x - half.x, c.y - half.y, c.z - half.z}, hi = {c.x + half.x, c.y + half.y, c.z + half.z};
      ASSERT_EQ(table.Spawn_Brick(static_cast<std::uint32_t>(i), &worlds[i], &square, &c, &lo, &hi, 1000u + i), 1);
    }
    for (int q = 0; q < 300; ++q) {
      Vec3 o1 = {uniform(-40, 40), uniform(-80, 400), uniform(-5, 8)};
      // In every third query the second origin equals the first, and otherwise it is up to 3 units
      // to the side.
      Vec3 o2 = q % 3 ? Vec3{o1.x + uniform(-3, 3), o1.y, o1.z} : o1;
      Vec3 o3 = {uniform(-40, 40), uniform(-80, 400), uniform(-5, 8)};
      const Vec3 directions[] = {{0, 1, 0},
                                 {0, -1, 0},
                                 {0, 0, 1},
                                 {1, 0, 0},
                                 {0.3f, 1, 0.1f},
                                 {-1, -0.2f, 0.5f},
                                 {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}};
      const Vec3 d = directions[q % 7];
      const Vec3 point = {uniform(-40, 40), uniform(-80, 400), 0};

      // The plain scan.
      float best_c = -1, best_b = -1, best_p = -1, best_r = -1;
      std::uint32_t id_c = 0, id_b = 0, id_r = 0, kind_r = 0;
      Vec3 point_p = {}, point_r = {};
      for (int i = 0; i < table.count; ++i) {
        const Collision_Brick &b = table.bricks[i];
        // The scan relies on Box_Bound_Probe and Ray_Intersect, so this test is about which brick
        // is chosen. The geometry itself is checked by the tests above.
        const bool h1 = Box_Bound_Probe(b.min, b.max, o1, d), h2 = Box_Bound_Probe(b.min, b.max, o2, d),
                   h3 = Box_Bound_Probe(b.min, b.max, o3, d);
        if (h1 || h2) {
          float dist = static_cast<float>(Collision::Distance_Squared_V(&point, &b.centre));
          // A negative best means nothing found yet. The strict comparison keeps the earlier entry
          // on a tie, which the rounded centres make likely.
          if (best_c < 0 || dist < best_c) best_c = dist, id_c = b.id;
        }
        if (h1 || h2 || h3) {
          float dist = static_cast<float>(Collision::Distance_Squared_V(&o1, &b.centre));
          if (best_b < 0 || dist < best_b) best_b = dist, id_b = b.id;
          // The model is tried from one origin only, the first whose ray meets the box. If that
          // ray misses the model, the brick is dropped even when another origin would have hit it.
          const Vec3 *used = h1 ? &o1 : h2 ? &o2 : &o3;
          float along;
          Vec3 at;
          if (Collision::Ray_Intersect(b.mesh, b.world_matrix, used, &d, &along, &at)) {
            float dist2 = static_cast<float>(Collision::Distance_Squared_V(used, &at));
            if (best_p < 0 || dist2 < best_p) best_p = dist2, point_p = at;
          }
        }
        float along;
        Vec3 at;
        // Only the first origin counts here, and hits are ranked by ray parameter. All bricks
        // share one direction, so the parameters can be compared directly.
        if (h1 && Collision::Ray_Intersect(b.mesh, b.world_matrix, &o1, &d, &along, &at) &&
            (best_r < 0 || along < best_r))
          best_r = along, point_r = at, id_r = b.id, kind_r = b.kind;
      }

      SCOPED_TRACE(testing::Message() << "layout " << layout << " query " << q);
      std::uint8_t hit;
      float distance = -7;
      std::uint32_t id = 0;
      Vec3 at = {};
      ASSERT_EQ(table.Brick_Collision(&point, &d, &o1, &o2, &hit, &distance, &id), 1);
      // The flag is checked first because the best values mean nothing without a hit. Distances
      // are then compared exactly: a query must arrive at the same float as the scan, not just a
      // close one.
      ASSERT_EQ(hit, best_c >= 0);
      if (hit) {
        EXPECT_EQ(id, id_c);
        EXPECT_EQ(distance, best_c);
      }
      ASSERT_EQ(table.Brick_Collision_Box(&o1, &d, &o2, &o3, &hit, &distance, &id), 1);
      ASSERT_EQ(hit, best_b >= 0);
      if (hit) {
        EXPECT_EQ(id, id_b);
        EXPECT_EQ(distance, best_b);
      }
      ASSERT_EQ(table.Brick_Collision_Point(&o1, &d, &o2, &o3, &at, &hit, &distance), 1);
      ASSERT_EQ(hit, best_p >= 0);
      if (hit) {
        EXPECT_EQ(distance, best_p);
        EXPECT_EQ(at.y, point_p.y);
      }
      Brick_Ray_Hit found;
      ASSERT_EQ(table.Brick_Ray_Collision(&o1, &d, &found), 1);
      ASSERT_EQ(found.hit, best_r >= 0);
      if (found.hit) {
        EXPECT_EQ(found.id, id_r);
        EXPECT_EQ(found.kind, kind_r);
        EXPECT_EQ(found.distance, best_r);
        EXPECT_EQ(found.point.x, point_r.x);
      }
    }
  }
}

} // namespace
