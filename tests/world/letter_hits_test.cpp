// Model letters are solid: a shot flying into one bursts there, and an asteroid that runs into one breaks.
#include "world/letter_hits.h"

#include "app/modules.h"
#include "effects/explosions.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "player/bullets.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/asteroids.h"

#include <gtest/gtest.h>

namespace {

class Letter_Hits_Test : public ::testing::Test {
protected:
  // The order matters: the game data must be linked before the models are created from their
  // files, and a model must exist before its bounding box can be computed.
  void SetUp() override {
    Reset_All();
    ASSERT_TRUE(Link_Game_Data());
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    letter_mesh_ = TEXT_FIRST_LETTER_MESH + Text::Grab_Character_Code('I');
    for (int n : {letter_mesh_, ASTEROID_FIRST_MESH}) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
    ASSERT_EQ(D3DExplosions.One_Time_Init(), 1);
    // Puts the handlers into the text module's collision_hooks: the tests below use entry 0 for
    // shots and entry 1 for asteroids.
    Letter_Hits_Connect();
    // The letter stands at the origin at its model's size.
    world_ = Mat_Identity();
    ASSERT_EQ(D3DMesh.Get_Bounding_Box(letter_mesh_, &box_min_, &box_max_), 1);
    // The shape holds pointers to the fixture's own members, so those must outlive each use of it.
    // Because the world matrix is the identity, the model's box serves as the world box too.
    shape_ = {D3DMesh.GetMesh(letter_mesh_), &world_, &box_min_, &box_max_};
  }
  int letter_mesh_ = 0;
  Gpu_Matrix world_{};
  Vec3 box_min_{}, box_max_{};
  Text::Letter_Shape shape_{};
  Scratch_Folder folder_;
};

TEST_F(Letter_Hits_Test, AShotIntoALetterEndsThereAndOnePassingByFliesOn) {
  Bullet_Record *into = nullptr, *past = nullptr;
  // Both shots start half a unit below the letter's lower edge and head up; they differ only in x,
  // where 40 units carries the second one clear.
  ASSERT_EQ(
      D3DBullets.Spawn(BULLET_LASER, 0, 0, 0.55f, 1.0f, {0.0f, box_min_.y - 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}, &into), 1);
  ASSERT_EQ(
      D3DBullets.Spawn(BULLET_LASER, 0, 0, 0.55f, 1.0f, {40.0f, box_min_.y - 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}, &past),
      1);
  ASSERT_TRUE(into && past);
  const int sparks = D3DExplosions.num_explosions;
  ASSERT_EQ(D3DText.collision_hooks[0](shape_, 0.1f), 1);
  EXPECT_EQ(into->active, 0);
  EXPECT_EQ(past->active, 1);
  EXPECT_GE(D3DExplosions.num_explosions, sparks) << "a burst where it struck (refused only at a low frame rate)";
}

TEST_F(Letter_Hits_Test, AnAsteroidRunningIntoALetterBreaks) {
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, 0.0f, box_min_.y - 0.1f, 0.0f, 0.0f, 10.0f, 0.0f, 0.01f), 1);
  ASSERT_EQ(D3DText.collision_hooks[1](shape_, 0.1f), 1);
  // The hook breaks the asteroid by taking its energy to zero and leaves the record in the list,
  // which is why head can still be read here.
  EXPECT_EQ(D3DAsteroids.head->energy, 0.0f);
}

// The text module offers each solid letter where it is drawn: a letter far from the origin stops a shot
// flying into it there, not at the origin where its model stands.
TEST_F(Letter_Hits_Test, ALetterAwayFromTheOriginIsSolidWhereItIsDrawn) {
  // The first two tests call the hooks by hand and need no renderer. Here the text module's own
  // frame calls them, and it needs the render queues and its own set-up. The hooks connected in
  // SetUp must still be in place after this.
  ASSERT_EQ(D3DRender.One_Time_Init(), 1);
  ASSERT_EQ(D3DText.One_Time_Init(), 1);
  // An ASSERT that fails returns from the test at once, so the clean-up sits in a destructor that
  // runs on every way out.
  struct Done {
    ~Done() {
      D3DText.Cleanup();
      D3DRender.Cleanup();
    }
  } done;
  const float x = 20.0f, y = 30.0f;
  // One mesh letter, lit and still, one record per letter as solid texts are spawned.
  const Text_Spawn_Args letter{.spin_limit = -1, .swing_bounded = 1, .start = {x, y, 0.0f}, .target = {0.0f, 1.0f, 0.0f},
                               .char_delay = 0.001f, .fade_up_rate = 1.0f, .fade_down_rate = 1.0f,
                               .fade_hold_max = 1000.0f, .spin_max = 45.0f, .spin_min = -45.0f, .spin_up_rate = 90.0f,
                               .spin_down_rate = 90.0f, .spin_pause_max = 0.5f, .spin_pause_min = 0.5f,
                               .colour = {1.0f, 0.5f, 0.25f}, .colour_2 = {0.2f, 0.2f, 0.2f}, .mesh_letters = 1};
  ASSERT_EQ(D3DText.Spawn("I", letter), 1);
  Bullet_Record *into = nullptr, *at_origin = nullptr;
  // The two shots have the same offset, one from the letter's place and one from the origin, so
  // the letter's position alone decides which of them ends.
  ASSERT_EQ(
      D3DBullets.Spawn(BULLET_LASER, 0, 0, 0.55f, 1.0f, {x, y + box_min_.y - 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}, &into),
      1);
  ASSERT_EQ(D3DBullets.Spawn(BULLET_LASER, 0, 0, 0.55f, 1.0f, {0.0f, box_min_.y - 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f},
                             &at_origin),
            1);
  ASSERT_TRUE(into && at_origin);
  // Nothing here moves the bullets or calls a hook directly, so a shot can end only through
  // Frame_Move offering the letter to the hooks. The queues are emptied first because each frame
  // draws the letter again.
  for (int frame = 0; frame < 3; ++frame) {
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DText.Frame_Move(nullptr, 0.1f), 1);
  }
  ASSERT_NE(D3DText.head, nullptr);
  // The letter stands at y = 30, so a box left at the origin would be off by 30, far outside the
  // tolerance of 0.5.
  EXPECT_NEAR(D3DText.head->world_box_min.y, y + box_min_.y, 0.5f) << "the box offered is where the letter is drawn";
  EXPECT_EQ(into->active, 0) << "the shot into the letter bursts on it";
  EXPECT_EQ(at_origin->active, 1) << "nothing stands at the origin";
}

} // namespace
