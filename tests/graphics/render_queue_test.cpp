// The render queues: their bounds, where each request goes, and the end-of-frame sort.
#include "effects/shutters.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics_support.h"

namespace {

// Fills the queues of the shared D3DRender and reads its counts and records back directly, so
// nothing is drawn here. Enqueueing picks the queue and fills in the record; Frame_Move then sorts
// the queues or, behind closed shutters, empties them. The queues outlive a test, so the fixture
// clears them at the start, and tests that need a fresh count clear them again between cases.
class Render_Queues : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_TRUE(D3DRender.One_Time_Init());
    D3DRender.Clear_Queues();
  }
  static void Sprite(int pass, float z, int texture, float r = 1.0f, float g = 1.0f, float b = 1.0f) {
    D3DRender.Enqueue_Sprite({.pass = pass, .position = {0, 0, z}, .colour = {r, g, b}, .texture = texture});
  }
  // Never loaded: these tests need only an address that is not null, since a request with a null
  // mesh is dropped.
  CD3DFile_Mesh mesh_;
  Gpu_Matrix world_ = Mat_Identity();
  Vec3 lo_{0, 0, 0}, hi_{1, 1, 1};
};

TEST_F(Render_Queues, EachPassHoldsAtMost4999AndDropsTheRestQuietly) {
  const struct {
    int pass;
    Render_Queue queue;
  } cases[] = {{0, QUEUE_BLEND_ONE}, {1, QUEUE_TRANSFORMED}, {2, QUEUE_ALPHA}};
  // Taken after SetUp, so only lines logged by the enqueues below can make the comparison at the
  // end fail.
  const std::string log_before = Log_Text();
  for (const auto &c : cases) {
    D3DRender.Clear_Queues();
    // 5100 requests are 101 more than fit. The z of each is its index, so 4998 in the last slot
    // shows that the first 4999 were kept and not overwritten by later ones.
    for (int i = 0; i < 5100; ++i) Sprite(c.pass, static_cast<float>(i), i % 7);
    EXPECT_EQ(D3DRender.counts[c.queue], RENDER_QUEUE_LIMIT) << c.pass;
    EXPECT_EQ(D3DRender.queues[c.queue][4998].z, 4998.0f);
  }
  for (int i = 0; i < 5100; ++i)
    D3DRender.Enqueue_Mesh({.mesh_number = 0, .mesh = &mesh_, .world = &world_, .box_min = &lo_, .box_max = &hi_});
  EXPECT_EQ(D3DRender.counts[QUEUE_OPAQUE_MESH], RENDER_QUEUE_LIMIT);
  EXPECT_EQ(Log_Text(), log_before); // nothing logged for a full queue
}

TEST_F(Render_Queues, RequestsGoWhereTheirKindSays) {
  // Passes 3 and -1 have no queue, so both sprites are dropped, as is the mesh request without a
  // mesh.
  Sprite(3, 0, 0);
  Sprite(-1, 0, 0);
  D3DRender.Enqueue_Mesh({.mesh_number = 5, .mesh = nullptr, .world = &world_, .box_min = &lo_, .box_max = &hi_});
  for (int q = 0; q < QUEUE_COUNT; ++q) EXPECT_EQ(D3DRender.counts[q], 0) << q;

  Gpu_Material material{};
  D3DRender.Enqueue_Mesh({.mesh_number = 7,
                          .mesh = &mesh_,
                          .world = &world_,
                          .position = {1, 2, 3},
                          .box_min = &lo_,
                          .box_max = &hi_,
                          .transparent = 1,
                          .material = &material,
                          .shadow = 1,
                          .fog_start = 5,
                          .fog_end = 6});
  ASSERT_EQ(D3DRender.counts[QUEUE_TRANSPARENT_MESH], 1);
  const Render_Record &m = D3DRender.queues[QUEUE_TRANSPARENT_MESH][0];
  // The record holds the caller's pointer, so a material must stay alive for as long as its record
  // is in use.
  EXPECT_EQ(m.material, &material);
  EXPECT_EQ(m.extended, 1);
  EXPECT_EQ(m.texture_number, 7);
  EXPECT_EQ(m.fog_end, 6.0f);

  // Colours given without a material also make the record extended, but its material stays null
  // and the colours are kept in the record itself.
  D3DRender.Enqueue_Mesh({.mesh_number = 8,
                          .mesh = &mesh_,
                          .world = &world_,
                          .box_min = &lo_,
                          .box_max = &hi_,
                          .specular_power = 12,
                          .coloured = 1,
                          .diffuse = {0.1f, 0.2f, 0.3f},
                          .specular = {0.4f, 0.5f, 0.6f}});
  ASSERT_EQ(D3DRender.counts[QUEUE_OPAQUE_MESH], 1);
  const Render_Record &e = D3DRender.queues[QUEUE_OPAQUE_MESH][0];
  EXPECT_EQ(e.extended, 1);
  EXPECT_EQ(e.material, nullptr);
  EXPECT_FLOAT_EQ(e.green, 0.2f);
  EXPECT_FLOAT_EQ(e.specular_blue, 0.6f);

  D3DRender.Clear_Queues();
  for (int q = 0; q < QUEUE_COUNT; ++q) EXPECT_EQ(D3DRender.counts[q], 0) << q;
}

TEST_F(Render_Queues, SpriteColoursAreScaledByTheCurrentBrightness) {
  // The scaling happens while enqueueing, as no Frame_Move runs before the record is read: green
  // 0.4 x 0.5 = 0.2.
  D3DSettings.record.brightness_current = 0.5f;
  Sprite(2, 0, 0, 1.0f, 0.4f, 0.0f);
  const Render_Record &r = D3DRender.queues[QUEUE_ALPHA][0];
  EXPECT_FLOAT_EQ(r.red, 0.5f);
  EXPECT_FLOAT_EQ(r.green, 0.2f);
  EXPECT_FLOAT_EQ(r.blue, 0.0f);
  EXPECT_EQ(r.mesh, nullptr);
  EXPECT_EQ(r.pass, 2);
}

TEST_F(Render_Queues, SortByDepthThenTextureWithinRunsOfOneDepth) {
  struct Case {
    float z1, z2;
    int first_texture;
  };
  // Within 0.005 of each other the higher texture number goes first; beyond, depth order holds.
  const Case cases[] = {{10.004f, 10.000f, 9}, {10.006f, 10.000f, 5}};
  // The sort puts the smaller z first. At 10.004 and 10.000 the gap is 0.004, so texture 9 leads
  // in spite of its larger z; at 10.006 the gap is 0.006 and the record at 10.000, texture 5,
  // leads.
  for (const Case &c : cases) {
    for (int pass : {1, 2}) {
      D3DRender.Clear_Queues();
      Sprite(pass, c.z1, 9);
      Sprite(pass, c.z2, 5);
      D3DRender.Frame_Move(device_.get(), 0.01f);
      Render_Queue q = pass == 1 ? QUEUE_TRANSFORMED : QUEUE_ALPHA;
      EXPECT_EQ(D3DRender.queues[q][0].texture_number, c.first_texture) << c.z1 << " pass " << pass;
    }
  }
  // The blend-one queue keeps its order.
  D3DRender.Clear_Queues();
  // By depth the second sprite would come first, so z 3 in slot 0 shows that enqueue order stands.
  Sprite(0, 3, 1);
  Sprite(0, 1, 2);
  D3DRender.Frame_Move(device_.get(), 0.01f);
  EXPECT_EQ(D3DRender.queues[QUEUE_BLEND_ONE][0].z, 3.0f);
  // Meshes go by depth too.
  float depths[] = {5, -2, 9};
  for (float z : depths)
    D3DRender.Enqueue_Mesh(
        {.mesh_number = 0, .mesh = &mesh_, .world = &world_, .position = {0, 0, z}, .box_min = &lo_, .box_max = &hi_});
  D3DRender.Frame_Move(device_.get(), 0.01f);
  EXPECT_EQ(D3DRender.queues[QUEUE_OPAQUE_MESH][0].z, -2.0f);
  EXPECT_EQ(D3DRender.queues[QUEUE_OPAQUE_MESH][2].z, 9.0f);
}

TEST_F(Render_Queues, ClosedShuttersEmptyEveryQueue) {
  Sprite(0, 1, 1);
  Sprite(2, 1, 1);
  D3DRender.Enqueue_Mesh(
      {.mesh_number = 0, .mesh = &mesh_, .world = &world_, .box_min = &lo_, .box_max = &hi_, .transparent = 1});
  D3DShutters.running = 1;
  D3DShutters.state = 1; // closing: still drawn
  // The same records go through both calls, so they must survive state 1 for the check after state
  // 2 to mean anything.
  D3DRender.Frame_Move(device_.get(), 0.01f);
  EXPECT_EQ(D3DRender.counts[QUEUE_ALPHA], 1);
  D3DShutters.state = 2;
  D3DRender.Frame_Move(device_.get(), 0.01f);
  for (int q = 0; q < QUEUE_COUNT; ++q) EXPECT_EQ(D3DRender.counts[q], 0) << q;
}

} // namespace
