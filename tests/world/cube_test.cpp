// Power cubes as drawn: the spin, the core glowing in the brick's highlight colour, and a bad slot.
#include "world/cube.h"

#include "fixture_support.h"

namespace {

using Cube_Test = Fixture_Test;

// Slot 2 does the turning while slot 0 is looked at only to see that it stays at zero, so each
// slot keeps its own angle between calls.
TEST_F(Cube_Test, ShellsSpinAtAHundredDegreesASecondAndTheCoreTakesTheHighlight) {
  Gpu_Material brick{};
  brick.diffuse = Gpu_Colour{0.2f, 0.2f, 0.2f, 1.0f};
  brick.specular = Gpu_Colour{0.8f, 0.4f, 0.2f, 1.0f};
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(D3DCube.Render(nullptr, 2, brick, {0, 5, 0}, {0.1f, 0.1f, 0.1f}, {-1, 4, -1}, {1, 6, 1}, 1.0f), 1);
  EXPECT_NEAR(D3DCube.slots[2].spin, 140.0f, 1e-3f) << "500 degrees wrap to 140";
  EXPECT_EQ(D3DCube.slots[0].spin, 0.0f);
  const Cube_Slot &s = D3DCube.slots[2];
  EXPECT_FLOAT_EQ(s.inner.diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(s.inner.specular.g, 0.4f);
  EXPECT_FLOAT_EQ(s.middle.diffuse.r, 0.4f);
  EXPECT_FLOAT_EQ(s.middle.specular.r, 0.2f);
  EXPECT_FLOAT_EQ(s.outer.diffuse.r, 0.2f);
  // The queues are not cleared between the five calls, so each of the four meshes shows once per
  // call. This count has to come before the sixth Render below.
  for (int mesh : {186, 187, 188, 86})
    EXPECT_EQ(Queued_Meshes(mesh), 5) << mesh;
  // A brighter highlight shows in the core at once.
  brick.specular.r = 1.0f;
  // With a time step of zero no turning is asked for, so the new red reaches the core from the
  // material passed in, not from elapsed time.
  ASSERT_EQ(D3DCube.Render(nullptr, 2, brick, {0, 5, 0}, {0.1f, 0.1f, 0.1f}, {-1, 4, -1}, {1, 6, 1}, 0.0f), 1);
  EXPECT_FLOAT_EQ(D3DCube.slots[2].inner.diffuse.r, 1.0f);
}

TEST_F(Cube_Test, ASlotOutsideTheEightFails) {
  // These are the values just outside the valid slots 0 to 7.
  for (int index : {-1, 8}) {
    EXPECT_EQ(D3DCube.Render(nullptr, index, Gpu_Material{}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0.1f), 0);
    EXPECT_TRUE(Logged(("Cube::Render - INVALID cube id " + std::to_string(index)).c_str()));
  }
}

} // namespace
